/*
 * Turns text typed into a window into the core's checked types in one call. Each text is first
 * converted to stored text. If any text has a character the stored code page lacks, a refusal is
 * returned with storable false, before the core sees anything. Otherwise the core's parse runs on
 * all the texts, and its refusal comes back with storable true. The callers differ only in which
 * texts they pass, which refusal they give for unstorable characters, and which parse they call.
 */
#include "widgets/checked.h"

#include "platform/rtlerror.h"
#include "widgets/text.h"

#include <array>
#include <string_view>
#include <tuple>

namespace widgets {

namespace {

// The texts made stored text and handed to the core's check. A text that
// cannot be stored is refused first: with `unstorable` of the texts that
// cannot (bit i for text i), or when that gives nothing with the codec's
// message naming the first character.
template <typename T, std::size_t N, typename Unstorable, typename Check>
Typed<T> check(const std::array<const QString*, N>& typed, Unstorable unstorable, Check coreCheck) {
    std::array<platform::StoredText, N> texts;
    unsigned failed = 0;
    QString first;
    // Every text is tried even after a failure, so failed holds the bits of all unstorable texts,
    // not only the first.
    for (std::size_t i = 0; i < N; ++i) {
        try {
            texts[i] = stored(*typed[i]);
        } catch (const platform::RtlError& e) {
            // Only the first codec error is kept; it names the character when unstorable gives no
            // message.
            if (failed == 0)
                first = QString::fromUtf8(e.what());
            failed |= 1u << i;
        }
    }
    if (failed != 0) {
        // Example: a storable name and an unstorable password give failed = 2, which
        // accountMessage turns into the password message.
        const std::string_view message = unstorable(failed);
        return Typed<T>::refused(message.empty() ? first : fromUtf8(message), false);
    }
    // std::apply passes the N stored texts as the N arguments of coreCheck, in the order of typed.
    auto checked = std::apply(coreCheck, texts);
    if (!checked)
        return Typed<T>::refused(fromUtf8(checked.refusal()), true);
    return *std::move(checked);
}

// The codec's own message.
std::string_view codecMessage(unsigned) {
    // Empty for any bits, so check falls back to the codec's message about the first unstorable
    // text.
    return {};
}

// A name (bit 0) and a password (bit 1): the refusal names the field.
std::string_view accountMessage(unsigned failed) {
    // 3, both fields failing, falls to default and gets the message naming a character in both.
    switch (failed) {
    case 0:
        return {};
    case 1:
        return accounts::kUnstorableNameMessage;
    case 2:
        return accounts::kUnstorablePasswordMessage;
    default:
        return accounts::kUnstorableCharacterMessage;
    }
}

} // namespace

QString unstorableAccountRefusal(const QString& name, const QString& password) {
    const auto storable = [](const QString& text) {
        try {
            stored(text);
            return true;
        } catch (const platform::RtlError&) {
            return false;
        }
    };
    // Case 0 gives an empty view, so the result is an empty QString when both texts can be stored.
    return fromUtf8(accountMessage((storable(name) ? 0u : 1u) | (storable(password) ? 0u : 2u)));
}

Typed<accounts::NewAccount> checkedAccount(const QString& name, const QString& password) {
    return check<accounts::NewAccount>(
        std::array{&name, &password}, accountMessage,
        [](const auto& n, const auto& p) { return accounts::NewAccount::parse(n, p); });
}

Typed<accounts::Password> checkedNewPassword(const QString& password, const QString& again) {
    return check<accounts::Password>(
        std::array{&password, &again},
        [](unsigned) { return accounts::kUnstorableCharacterMessage; },
        [](const auto& p, const auto& a) { return accounts::Password::parseRepeated(p, a); });
}

Typed<accounts::NewAdminSettings> checkedSettings(const QString& login, const QString& password,
                                                  const QString& passwordAgain,
                                                  const QString& reportFile) {
    return check<accounts::NewAdminSettings>(
        std::array{&login, &password, &passwordAgain, &reportFile}, codecMessage,
        [](const auto& l, const auto& p, const auto& a, const auto& r) {
            return accounts::NewAdminSettings::parse(l, p, a, r);
        });
}

Typed<quiz::NewTestName> checkedTestName(const QString& name) {
    return check<quiz::NewTestName>(std::array{&name}, codecMessage,
                                    [](const auto& n) { return quiz::NewTestName::parse(n); });
}

Typed<progress::ArchiveName> checkedArchiveName(const QString& name) {
    return check<progress::ArchiveName>(
        std::array{&name}, codecMessage, [](const auto& n) { return progress::ArchiveName::parse(n); });
}

} // namespace widgets
