#pragma once

#include "accounts/inputcheck.h"
#include "accounts/users.h"
#include "platform/storedtext.h"
#include "testing/builder.h"

#include <cstdint>
#include <stdexcept>
#include <string>

// Checked values for tests that are about what happens after the check: a
// text that the check refuses is a fault of the test itself.
namespace testsupport {

template <typename T> T accepted(platform::StoredView text) {
    auto checked = T::parse(text);
    if (!checked)
        throw std::logic_error("refused by its check: " + std::string(checked.refusal()));
    return *std::move(checked);
}

inline accounts::UserName userName(platform::StoredView text) {
    return accepted<accounts::UserName>(text);
}
inline accounts::Password password(platform::StoredView text) {
    return accepted<accounts::Password>(text);
}
inline quiz::NewTestName testName(platform::StoredView text) {
    return accepted<quiz::NewTestName>(text);
}

// Registers the name as the sign-in screen does, with the password "pw";
// the registration's time, in seconds since 1970.
inline std::int64_t registeredNow(platform::StoredView name) {
    accounts::SessionState state;
    std::vector<platform::StoredText> list;
    if (accounts::RegisterUser(state, list, userName(name),
                               password(platform::asciiStored("pw"))) !=
        accounts::RegisterResult::Registered)
        throw std::logic_error("not registered");
    return *accounts::RegistrationTime(*state.Registration);
}

} // namespace testsupport
