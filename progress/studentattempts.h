#pragma once

#include "platform/storedtext.h"
#include "progress/analysis.h"
#include "progress/register.h"
#include "progress/resultslog.h"

#include <optional>
#include <vector>

// One student's attempts for the register: every line of the results log of
// the present account, each with its answers where the answers file has them.
namespace progress {

struct StudentAttempt {
    platform::StoredText time; // as the log line has them
    platform::StoredText date;
    std::optional<LocalTime> when; // none when the formats cannot read them back
    platform::StoredText test;     // "test3"
    int testNumber = 0;            // 3; 0 for a test name of another form
    platform::StoredText mark;
    // The attempt of the answers file that this line's end wrote, and its
    // count of right answers out of those asked.
    std::optional<std::size_t> answers; // index into StudentAttempts::log.attempts
    int correct = 0;
    int asked = 0;
};

struct StudentAttempts {
    std::vector<StudentAttempt> attempts; // in the log's order
    AnswersLog log;
};

// The attempts of the user (letter case ignored) in the term's results log,
// leaving out the lines written before the user's present registration:
// they are an earlier account's of the same name. A line whose time cannot
// be read counts, as in the register. An attempt of the answers file belongs
// to a line of the same test ended within a minute of it, the nearest. A
// missing file reads as empty; throws the run time's I/O error when one that
// exists cannot be read.
StudentAttempts LoadStudentAttempts(platform::StoredView user, const TermFiles& term,
                                    const RegionalFormats& formats = SystemFormats());

} // namespace progress
