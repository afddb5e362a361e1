#include "accounts/inputcheck.h"

#include "accounts/users.h"

namespace accounts {

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

} // namespace

std::optional<unsigned char> FirstControlCharacter(platform::StoredView text,
                                                   std::string_view allowed) {
    for (const char c : text.bytes()) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 || byte == 0x7F) && allowed.find(c) == std::string_view::npos)
            return byte;
    }
    return std::nullopt;
}

std::optional<std::string_view> CheckNewUserName(platform::StoredView stored) {
    const std::string_view name = stored.bytes();
    if (FirstControlCharacter(stored))
        return kBadNameMessage;
    // " anna" would look exactly like "anna" in every list.
    if (!name.empty() && (isBlank(name.front()) || isBlank(name.back())))
        return kBadNameMessage;
    if (name.size() > kLongestText)
        return kNameTooLongMessage;
    return std::nullopt;
}

std::optional<std::string_view> CheckNewPassword(platform::StoredView password) {
    // The scrambling turns some control characters into a zero byte or a
    // line end, which the users file cannot hold.
    if (FirstControlCharacter(password))
        return kPasswordControlMessage;
    if (password.size() > kLongestText)
        return kPasswordTooLongMessage;
    return std::nullopt;
}

} // namespace accounts
