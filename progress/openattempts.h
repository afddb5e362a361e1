#pragma once

#include "platform/storedtext.h"
#include "progress/resultslog.h"
#include "testing/keptattempt.h"
#include "testing/session.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace progress {

// An open attempt ended without its window: by a student who would rather not
// go on with it, by the teacher in the register, or by any copy that finds it
// overdue.
struct EndedAttempt {
    quiz::KeptStep step = quiz::KeptStep::Gone; // Kept: this call ended it
    std::string test;
    int mark = 0;
    quiz::SaveResult saved = quiz::SaveResult::Saved;
    std::vector<std::string> logFailures; // to be shown, as at the end of any test
};

// The time that a windowless end writes into the logs.
using EndTime = std::function<LocalTime(const quiz::KeptAttempt&)>;

// The moment an overdue attempt ran out: its deadline, in local time.
LocalTime DeadlineTime(const quiz::KeptAttempt& attempt);

// Ends the user's open attempt as it stands (answers kept, the rest wrong),
// graded and recorded as any test is: its results log line and answers log
// line at the time given, its mark into the account of its registration. Once
// whichever copies try together; with a holder only the attempt it still
// runs, with shouldEnd only one that it accepts. A mark that cannot be saved
// throws once the attempt is over and its logs written.
EndedAttempt EndOpenAttempt(platform::StoredView user, std::optional<std::string_view> holder,
                            const std::function<bool(const quiz::KeptAttempt&)>& shouldEnd,
                            platform::StoredView reportFile, const RegionalFormats& formats,
                            const EndTime& when);

// The open attempt ended only when its deadline has passed by the folder's
// time now, at its deadline.
EndedAttempt EndIfOverdue(platform::StoredView user, std::int64_t folderNow,
                          platform::StoredView reportFile, const RegionalFormats& formats);

} // namespace progress
