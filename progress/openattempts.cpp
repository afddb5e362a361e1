/*
 * Ends a user's kept open attempt outside its window. CloseKeptAttempt picks and closes the
 * attempt. Its callback rebuilds a session from it, ends it as it stands, grades it, and records
 * it through both logs with a clock frozen at the time EndTime gives. An RtlError from recording
 * is held until CloseKeptAttempt has returned and only then rethrown, so the close completes
 * first. EndIfOverdue is the case that ends only an overdue attempt, stamped with its deadline.
 */
#include "progress/openattempts.h"

#include "platform/rtlerror.h"
#include "progress/answerslog.h"

namespace progress {

namespace {

// Returns the one time it was built with, so the results log line and the answers log line carry
// the same moment.
class FixedClock : public Clock {
public:
    explicit FixedClock(LocalTime t) : t_(t) {}
    LocalTime now() const override { return t_; }

private:
    LocalTime t_;
};

} // namespace

LocalTime DeadlineTime(const quiz::KeptAttempt& attempt) {
    // Rounded down: the line says the second in which the time ran out.
    const std::int64_t ms = attempt.deadline;
    // The deadline is in milliseconds, and plain division truncates toward zero. Subtracting 999
    // first floors negative values: -1 ms gives (-1000)/1000 = -1 s, not 0. 1999 ms gives 1 s.
    return LocalTimeOf(ms >= 0 ? ms / 1000 : (ms - 999) / 1000);
}

EndedAttempt EndOpenAttempt(platform::StoredView user, std::optional<std::string_view> holder,
                            const std::function<bool(const quiz::KeptAttempt&)>& shouldEnd,
                            platform::StoredView reportFile, const RegionalFormats& formats,
                            const EndTime& when) {
    EndedAttempt ended;
    std::optional<std::string> refusal;
    ended.step = quiz::CloseKeptAttempt(user, holder, shouldEnd, [&](const quiz::KeptAttempt& a) {
        accounts::SessionState state;
        state.CurrentUser = a.user;
        state.Registration = a.registration;
        state.CurrentTest = a.test;
        quiz::TestRecord record;
        // Null when the kept attempt holds no plan.
        const quiz::Attempt* plan = a.plan ? &*a.plan : nullptr;
        quiz::EndAsItStands(state, a.answers, &record, plan);
        quiz::GradeTest(state);
        ended.test = a.test;
        ended.mark = state.Mark;
        const FixedClock clock(when(a));
        try {
            ended.saved = quiz::RecordTest(
                state,
                {[&] {
                     AppendToResultsLog(reportFile,
                                        ComposeLogLine(a.user, clock, formats, a.test, state.Mark));
                 },
                 [&] { AppendToAnswersLog(a.user, clock.now(), a.test, record.answers); }},
                ended.logFailures);
        } catch (const platform::RtlError& e) {
            // The logs hold the attempt now: it is over, whatever the marks.
            refusal = e.what();
        }
    });
    // Rethrown here, outside the callback, once CloseKeptAttempt has finished with the attempt.
    if (refusal)
        throw platform::RtlError(*refusal);
    return ended;
}

EndedAttempt EndIfOverdue(platform::StoredView user, std::int64_t folderNow,
                          platform::StoredView reportFile, const RegionalFormats& formats) {
    return EndOpenAttempt(
        user, std::nullopt, [&](const quiz::KeptAttempt& a) { return a.overdue(folderNow); },
        reportFile, formats, DeadlineTime);
}

} // namespace progress
