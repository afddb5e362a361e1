#pragma once

#include "accounts/users.h"
#include "progress/resultslog.h"
#include "support/checked.h"
#include "support/stored.h"

#include <stdexcept>
#include <vector>

namespace testsupport {

// Registers the name (password "pw") in the current folder and gives the
// local time its registration stamp holds, for tests of what the attempts
// and marks made before it count as.
inline progress::LocalTime registeredAt(platform::StoredView name) {
    accounts::SessionState state;
    std::vector<platform::StoredText> list;
    if (accounts::RegisterUser(state, list, userName(name), password("pw"_st)) !=
        accounts::RegisterResult::Registered)
        throw std::logic_error("not registered");
    const auto registered = accounts::RegistrationTime(*state.Registration);
    if (!registered)
        throw std::logic_error("no registration stamp");
    return progress::LocalTimeOf(*registered);
}

} // namespace testsupport
