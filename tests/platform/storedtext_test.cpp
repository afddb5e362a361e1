/*
 * Checks at compile time that stored text (StoredText, StoredView) and plain UTF-8 strings never
 * convert into each other implicitly, and then runs one round trip through the codec. The
 * detection templates use std::void_t to test whether accounts::IsRegistered, codec::decode and
 * codec::encode accept a given type. The static_asserts then prove that calls taking stored text
 * refuse std::string and that each codec direction takes only its own kind of text.
 */
#include "accounts/users.h"
#include "platform/codec.h"
#include "platform/storedtext.h"
#include "support/stored.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace {

using platform::StoredText;
using platform::StoredView;

// Neither kind of text turns into the other by itself.
static_assert(!std::is_convertible_v<std::string, StoredText>);
static_assert(!std::is_convertible_v<std::string, StoredView>);
static_assert(!std::is_convertible_v<std::string_view, StoredView>);
static_assert(!std::is_convertible_v<const char*, StoredView>);
static_assert(!std::is_convertible_v<StoredText, std::string>);
static_assert(!std::is_convertible_v<StoredText, std::string_view>);
static_assert(!std::is_convertible_v<StoredView, std::string_view>);
// This is the one conversion allowed, so a StoredText can be passed wherever a StoredView is
// taken.
static_assert(std::is_convertible_v<const StoredText&, StoredView>);

// So a core call that takes stored text refuses UTF-8, and the codec
// refuses stored text where it takes UTF-8.
template <typename Name, typename = void> struct TakenAsUserName : std::false_type {};
// The specialization is picked only when the call is well-formed for Name; otherwise substitution
// fails quietly and the primary false_type applies.
template <typename Name>
struct TakenAsUserName<Name, std::void_t<decltype(accounts::IsRegistered(std::declval<Name>()))>>
    : std::true_type {};
static_assert(TakenAsUserName<StoredText>::value);
static_assert(TakenAsUserName<StoredView>::value);
static_assert(!TakenAsUserName<std::string>::value);
static_assert(!TakenAsUserName<std::string_view>::value);
static_assert(!TakenAsUserName<const char*>::value);

template <typename Text, typename = void> struct Decodable : std::false_type {};
template <typename Text>
struct Decodable<Text, std::void_t<decltype(platform::codec::decode(std::declval<Text>()))>>
    : std::true_type {};
static_assert(Decodable<StoredText>::value);
static_assert(!Decodable<std::string>::value);

template <typename Text, typename = void> struct Encodable : std::false_type {};
template <typename Text>
struct Encodable<Text, std::void_t<decltype(platform::codec::encode(std::declval<Text>()))>>
    : std::true_type {};
static_assert(Encodable<std::string>::value);
static_assert(!Encodable<StoredText>::value);

TEST(StoredText, TheCodecIsTheWayBetweenTheTwo) {
    const std::string utf8 = "Қолданушы Ә";
    const StoredText stored = platform::codec::encode(utf8);
    // The stored form has one byte for each of the eleven characters, so byte offsets match
    // character offsets.
    EXPECT_EQ(stored.bytes(), "\x8d\xee\xeb\xe4\xe0\xed\xf3\xf8\xfb \xa3");
    EXPECT_EQ(platform::codec::decode(stored), utf8);
    EXPECT_EQ(stored, StoredText::fromBytes(stored.bytes()));
    // On the eleven-byte view, substr(10) leaves only the last byte, which is compared with a _st
    // literal.
    EXPECT_EQ(StoredView(stored).substr(10), "\xa3"_st);
}

} // namespace
