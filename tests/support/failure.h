#pragma once

#include "platform/rtlerror.h"

#include <functional>
#include <string>

namespace testsupport {

// The text of the error that the call raises, or "no failure".
inline std::string failure(const std::function<void()>& call) {
    try {
        call();
    } catch (const platform::RtlError& e) {
        return e.what();
    }
    return "no failure";
}

} // namespace testsupport
