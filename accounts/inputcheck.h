#pragma once

#include "platform/profile.h"
#include "platform/storedtext.h"

#include <optional>
#include <string_view>

// Checks of typed text before it becomes stored data: what passes reads back
// exactly as it was typed and cannot break the line or the file it goes into.
// Messages are UTF-8.
namespace accounts {

// The longest text that a profile read gives back whole.
inline constexpr std::size_t kLongestText = platform::kProfileBufferSize - 1;
static_assert(kLongestText == 2047, "the messages below name the limit");

inline constexpr std::string_view kNameTooLongMessage =
    "Имя пользователя не должно быть длиннее 2047 символов!";
inline constexpr std::string_view kPasswordControlMessage = "Пароль содержит недопустимый символ!";
inline constexpr std::string_view kPasswordTooLongMessage =
    "Пароль не должен быть длиннее 2047 символов!";

// The first control character (a byte below 0x20, or 0x7F) that is not one of
// the allowed ones (ASCII).
std::optional<unsigned char> FirstControlCharacter(platform::StoredView text,
                                                   std::string_view allowed = {});

// Why a name cannot be registered, or nothing: a control character or a
// blank at either end ("Недопустимое имя пользователя!"), or more than
// kLongestText bytes. Names stored before keep working: only registration
// asks.
std::optional<std::string_view> CheckNewUserName(platform::StoredView name);
// Why a password cannot be registered: a control character, or more than
// kLongestText bytes.
std::optional<std::string_view> CheckNewPassword(platform::StoredView password);

} // namespace accounts
