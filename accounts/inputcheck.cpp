/*
 * Holds the checks that turn typed stored text into UserName, Password, GroupName and NewAccount
 * values. Each parse tests its refusals in a fixed order and returns the first message met, or
 * else the value. FirstControlCharacter is the shared test for bytes that would break a stored
 * line.
 */
#include "accounts/inputcheck.h"

namespace accounts {

namespace {

bool isBlank(char c) {
    // Only space and tab count as blanks at a name's or a group's ends.
    return c == ' ' || c == '\t';
}

} // namespace

std::string LongerThanLongest(std::string_view what) {
    return std::string(what) + " длиннее " + std::to_string(kLongestText) + " символов";
}

std::optional<unsigned char> FirstControlCharacter(platform::StoredView text,
                                                   std::string_view allowed) {
    for (const char c : text.bytes()) {
        const auto byte = static_cast<unsigned char>(c);
        // Bytes from 0x80 up pass, so letters of the stored code page are never taken for control
        // characters. The byte comes back in an optional, so a zero byte still counts as found.
        if ((byte < 0x20 || byte == 0x7F) && allowed.find(c) == std::string_view::npos)
            return byte;
    }
    return std::nullopt;
}

Checked<UserName> UserName::parse(platform::StoredView stored) {
    const std::string_view name = stored.bytes();
    // Emptiness is tested first, so an empty name gets its own message rather than the bad-name
    // one.
    if (name.empty())
        return Refusal{kEmptyNameMessage};
    if (FirstControlCharacter(stored))
        return Refusal{kBadNameMessage};
    // " anna" would look exactly like "anna" in every list.
    if (isBlank(name.front()) || isBlank(name.back()))
        return Refusal{kBadNameMessage};
    // A bracket would end the section's header in the users file.
    if (name.find_first_of("[]") != std::string_view::npos)
        return Refusal{kBadNameMessage};
    // "|" separates the fields of a results log line.
    if (name.find('|') != std::string_view::npos)
        return Refusal{kNameBarMessage};
    // The limit counts stored bytes: kLongestText bytes pass, and one more is refused.
    if (name.size() > kLongestText)
        return Refusal{kNameTooLongMessage};
    return UserName(stored);
}

Checked<Password> Password::parse(platform::StoredView password) {
    // The scrambling turns some control characters into a zero byte or a
    // line end, which the users file cannot hold.
    if (FirstControlCharacter(password))
        return Refusal{kPasswordControlMessage};
    if (password.size() > kLongestText)
        return Refusal{kPasswordTooLongMessage};
    return Password(password);
}

Checked<Password> Password::parseRepeated(platform::StoredView password,
                                          platform::StoredView again) {
    // The two entries are compared before either is checked, so a mismatch is reported even when
    // both would be refused.
    if (password != again)
        return Refusal{kPasswordCheckMessage};
    return parse(password);
}

Checked<GroupName> GroupName::parse(platform::StoredView stored) {
    const std::string_view group = stored.bytes();
    // An empty group passes, because the blank tests run only when there is a first and a last
    // byte.
    if (FirstControlCharacter(stored) ||
        (!group.empty() && (isBlank(group.front()) || isBlank(group.back()))))
        return Refusal{kBadGroupMessage};
    if (group.size() > kLongestText)
        return Refusal{kGroupTooLongMessage};
    return GroupName(stored);
}

Checked<NewAccount> NewAccount::parse(platform::StoredView name, platform::StoredView password) {
    auto checkedName = UserName::parse(name);
    if (!checkedName)
        return Refusal{checkedName.refusal()};
    auto checkedPassword = Password::parse(password);
    if (!checkedPassword)
        return Refusal{checkedPassword.refusal()};
    return NewAccount{*std::move(checkedName), *std::move(checkedPassword)};
}

} // namespace accounts
