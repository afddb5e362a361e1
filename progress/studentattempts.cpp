/*
 * Gathers one user's attempts from the results log and pairs each with an attempt of the answers
 * file. Log lines are filtered by user name and by the user's registration time from the users
 * file. Each kept line with a readable time and a numbered test then takes the nearest unused
 * answers attempt of the same test and user within a minute, and its right answers are counted.
 * The times of both files are turned into a single second count so that their gap can be measured.
 */
#include "progress/studentattempts.h"

#include "accounts/scrambled.h"
#include "accounts/users.h"
#include "platform/codec.h"
#include "platform/files.h"
#include "platform/profile.h"
#include "testing/session.h"

#include <cstdlib>
#include <string>

namespace progress {

namespace {

// A line's end and its answers are written a moment apart; further apart
// they are two attempts.
constexpr long long kSameEndSeconds = 60;

// Seconds on one count for any two local times, for their difference.
long long countOf(const LocalTime& t) {
    // Days from the civil date (the proleptic Gregorian calendar).
    const int y = t.year - (t.month <= 2 ? 1 : 0);
    // Years are counted from March, so a leap day falls last in the year and each 400-year era has
    // 146097 days. mp is 0 for March and 11 for February, and y is one less for January and
    // February.
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = y - era * 400;
    const int mp = (t.month + 9) % 12;
    const int doy = (153 * mp + 2) / 5 + t.day - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    const long long days = static_cast<long long>(era) * 146097 + doe;
    return ((days * 24 + t.hour) * 60 + t.minute) * 60 + t.second;
}

// "2026-09-01 10:05:00" as the answers file writes it.
std::optional<LocalTime> readIso(std::string_view text) {
    if (text.size() != 19)
        return std::nullopt;
    // Only the digit positions are read: the fields start at 0, 5, 8, 11, 14 and 17, the year has
    // four digits and the rest two, and any non-digit there gives none.
    int v[6];
    const std::size_t at[6] = {0, 5, 8, 11, 14, 17};
    const std::size_t length[6] = {4, 2, 2, 2, 2, 2};
    for (int i = 0; i < 6; ++i) {
        v[i] = 0;
        for (std::size_t k = 0; k < length[i]; ++k) {
            const char c = text[at[i] + k];
            if (c < '0' || c > '9')
                return std::nullopt;
            v[i] = v[i] * 10 + (c - '0');
        }
    }
    return LocalTime{v[0], v[1], v[2], v[3], v[4], v[5]};
}

// When the user's present section was registered; none for a section from
// before stamps or no section at all.
std::optional<LocalTime> registeredAt(std::string_view usersFile, platform::StoredView user) {
    std::optional<LocalTime> at;
    const platform::ProfileScan scan(
        usersFile, {accounts::kRegistrationKey},
        [&](std::size_t, std::string_view name, const platform::ProfileScan::Values& values) {
            // Sections without a registration value are passed over; when several sections match
            // the name, the last one with a readable stamp decides.
            if (values[0] && platform::codec::equalsIgnoreCase(name, user.bytes())) {
                if (const auto time = accounts::RegistrationTime(accounts::Unscramble(*values[0])))
                    at = LocalTimeOf(*time);
            }
        });
    return at;
}

void countAnswers(StudentAttempt& attempt, const AnswersLog& log, std::size_t index) {
    std::vector<LoggedAnswer> answers;
    // The index is set even when the attempt's answers cannot be read; asked and correct then stay
    // 0.
    attempt.answers = index;
    if (!AttemptAnswers(log, log.attempts[index], answers))
        return;
    attempt.asked = static_cast<int>(answers.size());
    for (const auto& a : answers)
        attempt.correct += LoggedRight(a) ? 1 : 0;
}

} // namespace

StudentAttempts LoadStudentAttempts(platform::StoredView user, const TermFiles& term,
                                    const RegionalFormats& formats) {
    StudentAttempts result;
    const platform::WholeFile usersFile(term.usersFile);
    const std::optional<LocalTime> since = registeredAt(usersFile.text(), user);
    const auto ofThisAccount = [&](const std::optional<LocalTime>& when) {
        // A line is kept when there is no stamp, when its time cannot be read, or when it is not
        // earlier than the stamp. With a registration at 10:00:00, a line at 09:59:59 is dropped
        // and one at 10:00:00 is kept.
        return !since || !when || !(*when < *since);
    };

    if (!term.resultsLog.empty()) {
        const platform::WholeFile log(term.resultsLog);
        const LogTimeReader times(formats);
        const std::string_view text = log.text();
        for (std::size_t start = 0; start < text.size();) {
            const std::size_t end = platform::lineEnd(text, start);
            const auto fields = SplitLogLine(text.substr(start, end - start));
            start = platform::nextLine(text, end);
            if (!fields || !platform::codec::equalsIgnoreCase(fields->user, user.bytes()))
                continue;
            const auto when = times.read(fields->time, fields->date);
            if (!ofThisAccount(when))
                continue;
            StudentAttempt& a = result.attempts.emplace_back();
            a.time = platform::StoredText::fromBytes(std::string(fields->time));
            a.date = platform::StoredText::fromBytes(std::string(fields->date));
            a.when = when;
            a.test = platform::StoredText::fromBytes(std::string(fields->test));
            a.testNumber = quiz::TestNumber(fields->test);
            a.mark = platform::StoredText::fromBytes(std::string(fields->mark));
        }
    }

    const platform::WholeFile answers(term.answersLog);
    // The earlier accounts are told by the time here, as the log's lines are.
    result.log = ParseAnswersLog(std::string(answers.text()));
    // Each answers attempt goes to one line at most. Lines claim attempts in the log's order, so
    // an earlier line can take an entry that a later line is nearer to.
    std::vector<bool> used(result.log.attempts.size(), false);
    for (StudentAttempt& a : result.attempts) {
        if (!a.when || a.testNumber == 0)
            continue;
        std::optional<std::size_t> best;
        // Starting one past the limit accepts gaps of up to 60 seconds; when two gaps are equal,
        // the strict comparison keeps the earlier entry of the answers file.
        long long bestGap = kSameEndSeconds + 1;
        for (std::size_t i = 0; i < result.log.attempts.size(); ++i) {
            const LoggedAttempt& logged = result.log.attempts[i];
            if (used[i] || logged.test != a.testNumber ||
                !platform::codec::equalsIgnoreCase(result.log.users[logged.user], user))
                continue;
            const auto when = readIso(logged.whenText());
            if (!when)
                continue;
            const long long gap = std::llabs(countOf(*when) - countOf(*a.when));
            if (gap < bestGap) {
                bestGap = gap;
                best = i;
            }
        }
        if (best) {
            used[*best] = true;
            countAnswers(a, result.log, *best);
        }
    }
    return result;
}

} // namespace progress
