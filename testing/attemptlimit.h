#pragma once

#include "accounts/scrambled.h"
#include "platform/storedtext.h"

#include <string>

namespace quiz {

// A student's attempts at test n, kept in the student's section of the users
// file: those started (counted as each starts, so that quitting and starting
// again is no way round the limit) and those the teacher granted beyond the
// test's limit. Nothing is ever taken off either.
inline std::string StartedKey(int n) {
    return "tries" + std::to_string(n);
}
inline std::string GrantedKey(int n) {
    return "grants" + std::to_string(n);
}

struct AttemptCount {
    int started = 0;
    int granted = 0;

    // Whether another attempt may start under a limit (0: none).
    bool mayStart(int limit) const { return limit <= 0 || started < limit + granted; }
};

AttemptCount ReadAttemptCount(const accounts::ScrambledSection& user, int n);

enum class StartCheck { Started, AtLimit, AccountRemoved };

// Counts an attempt at test n as it starts, in one locked step of the users
// file and only into the section of that registration: refused, writing
// nothing, when the student has started all that the limit and the grants
// allow.
StartCheck CountAttemptStart(platform::StoredView user, const platform::StoredText& registration,
                             int n, int limit);

// One more attempt at test n for the student, on top of the limit; false,
// writing nothing, when the section has gone.
bool GrantAttempt(platform::StoredView user, int n);

inline constexpr std::string_view kAtLimitMessage =
    "Бұл тестке талпыныстар таусылды (%1). Оқытушыға хабарласыңыз.\n"
    "Попытки этого теста исчерпаны (%1). Обратитесь к преподавателю.";

} // namespace quiz
