/*
 * Builds the teacher's register from the users file, the users list and the results log.
 * LoadRegister scans the profile's sections and reads each account's scrambled marks, registration
 * stamp and group. It orders rows as the users list names them, then adds any accounts the list
 * missed, in file order. A test-1 mark of 1 is flagged as set at registration unless the results
 * log shows a test-1 line for that user no earlier than the registration. SummarizeGroup,
 * CountMarks and FormatMean turn the rows into means, pass counts and mark tallies, using only
 * marks whose counted() is true.
 */
#include "progress/register.h"

#include "accounts/scrambled.h"
#include "accounts/users.h"
#include "platform/codec.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "platform/rtlerror.h"
#include "platform/strtoint.h"
#include "progress/answerslog.h"

#include <cmath>
#include <optional>
#include <string_view>

namespace progress {

namespace {

using platform::codec::folded;

// The keys a row reads: the password, whose presence makes a section an
// account, then the marks "test1" ... "test7", the registration stamp and
// the group.
std::vector<std::string_view> registerKeys() {
    // LoadRegister indexes the scanned values by this order: 0 is the password, t + 1 the mark of
    // test t, then reg and the group after the marks.
    return {"password", "test1", "test2", "test3", "test4",
            "test5",    "test6", "test7", "reg",   accounts::kGroupKey};
}

RegisterMark readMark(std::optional<std::string_view> value) {
    RegisterMark mark;
    // The common case without the conversion's exception path: a few digits.
    if (value) {
        // Only the low byte is kept: 259 becomes 3.
        if (const auto number = accounts::UnscrambleShortNumber(*value)) {
            mark.integer = true;
            mark.value = static_cast<std::uint8_t>(*number & 0xFFu);
            return mark;
        }
    }
    // A value that Unscramble or StrToInt rejects leaves the mark as it was constructed, with
    // integer unset.
    try {
        mark.value = static_cast<std::uint8_t>(
            static_cast<unsigned>(platform::StrToInt(accounts::Unscramble(value))) & 0xFFu);
        mark.integer = true;
    } catch (const platform::RtlError&) {
    }
    return mark;
}

constexpr std::string_view kLogSeparator = " | ";

// Calls f for each line of a text as the users list reads it, without copies.
template <typename F> void forEachListLine(std::string_view text, F&& f) {
    // Calls f once per line, without the line's end; an empty text calls it never.
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = platform::lineEnd(text, start);
        f(text.substr(start, end - start));
        start = platform::nextLine(text, end);
    }
}

} // namespace

// Only counted marks enter the mean: 5, 4 and 3 give 4.0. A row with none gives no mean.
std::optional<double> RegisterRow::mean() const {
    int sum = 0;
    int count = 0;
    for (const auto& m : marks) {
        if (m.counted()) {
            sum += m.value;
            ++count;
        }
    }
    if (count == 0)
        return std::nullopt;
    return static_cast<double>(sum) / count;
}

int RegisterRow::testsPassed() const {
    int count = 0;
    for (const auto& m : marks)
        count += m.counted() && m.value >= 3 ? 1 : 0;
    return count;
}

GroupSummary SummarizeGroup(const std::vector<RegisterRow>& rows) {
    GroupSummary summary;
    std::array<int, kRegisterTests> sums{};
    std::array<int, kRegisterTests> counts{};
    for (const auto& row : rows) {
        for (std::size_t t = 0; t < row.marks.size(); ++t) {
            if (row.marks[t].counted()) {
                sums[t] += row.marks[t].value;
                ++counts[t];
            }
        }
    }
    int sum = 0;
    int count = 0;
    // The overall mean weights every counted mark equally rather than averaging the test means.
    // Test A with 5, 5, 5 and test B with 2 give 17/4 = 4.25, where the test means would average
    // 3.5.
    for (std::size_t t = 0; t < sums.size(); ++t) {
        if (counts[t] > 0)
            summary.testMeans[t] = static_cast<double>(sums[t]) / counts[t];
        sum += sums[t];
        count += counts[t];
    }
    if (count > 0)
        summary.mean = static_cast<double>(sum) / count;
    if (!rows.empty()) {
        int passed = 0;
        for (const auto& row : rows)
            passed += row.testsPassed();
        // Averaged over all rows, including rows with no counted mark: rows passing 3 and 0 tests
        // give 1.5.
        summary.testsPassed = static_cast<double>(passed) / static_cast<double>(rows.size());
    }
    return summary;
}

// Searches backwards for four separators, so a user name holding " | " stays whole in the first
// field. "a | b | c | d | e" gives user a, time b, date c, test d, mark e. A line with fewer than
// four separators gives nullopt.
std::optional<LogLineFields> SplitLogLine(std::string_view line) {
    std::size_t end = line.size();
    std::size_t at[4];
    for (std::size_t& a : at) {
        // The size check keeps end - size from wrapping below zero when the line's start is
        // reached.
        if (end < kLogSeparator.size() ||
            (a = line.rfind(kLogSeparator, end - kLogSeparator.size())) == std::string_view::npos)
            return std::nullopt;
        end = a;
    }
    const auto between = [&](std::size_t from, std::size_t to) {
        from += kLogSeparator.size();
        return line.substr(from, to - from);
    };
    // at[0] ends the test's field, at[3] the user's.
    return LogLineFields{line.substr(0, at[3]), between(at[3], at[2]), between(at[2], at[1]),
                         between(at[1], at[0]), line.substr(at[0] + kLogSeparator.size())};
}

std::unordered_map<std::string, std::optional<LocalTime>>
UsersWithTest1(std::string_view logText, const LogTimeReader& times) {
    std::unordered_map<std::string, std::optional<LocalTime>> users;
    forEachListLine(logText, [&](std::string_view line) {
        const auto fields = SplitLogLine(line);
        if (!fields || fields->test != "test1")
            return;
        const auto when = times.read(fields->time, fields->date);
        // Keeps each user's latest test-1 time. A line whose time cannot be read stores nullopt,
        // which then replaces any time and is never replaced itself.
        const auto [it, added] = users.emplace(folded(fields->user), when);
        if (!added && it->second && (!when || *it->second < *when))
            it->second = when;
    });
    return users;
}

TermFiles PresentTermFiles(platform::StoredView reportFile) {
    TermFiles files;
    files.usersFile = platform::profilePath(accounts::kUsersFile);
    files.usersList = platform::nativeName(accounts::kUsersList);
    // An empty report name leaves resultsLog empty, so LoadRegister reads no log.
    if (!reportFile.empty())
        files.resultsLog = platform::nativeName(platform::codec::decode(reportFile));
    files.answersLog = platform::nativeName(kAnswersFile);
    return files;
}

std::vector<RegisterRow> LoadRegister(platform::StoredView reportFile,
                                      const RegionalFormats& formats) {
    return LoadRegister(PresentTermFiles(reportFile), formats);
}

std::vector<RegisterRow> LoadRegister(const TermFiles& term, const RegionalFormats& formats) {
    const platform::WholeFile usersFile(term.usersFile);
    const platform::WholeFile usersList(term.usersList);
    // An empty name is no log at all: every "1" of test 1 is registration's.
    std::unordered_map<std::string, std::optional<LocalTime>> tookTest1;
    if (!term.resultsLog.empty()) {
        const platform::WholeFile log(term.resultsLog);
        tookTest1 = UsersWithTest1(log.text(), LogTimeReader(formats));
    }

    // Sections in file order; a section with no password is no account.
    struct Section {
        bool account = false;
        bool shown = false;
        std::array<RegisterMark, kRegisterTests> marks{};
        std::optional<std::int64_t> registered;
        platform::StoredText group;
    };
    std::vector<Section> sections;
    const platform::ProfileScan scan(
        usersFile.text(), registerKeys(),
        [&](std::size_t, std::string_view, const platform::ProfileScan::Values& values) {
            // Every section gets an entry, even one that is no account, so the indices here match
            // the scan's.
            Section& s = sections.emplace_back();
            s.account = values[0].has_value();
            if (!s.account)
                return;
            for (std::size_t t = 0; t < s.marks.size(); ++t)
                s.marks[t] = readMark(values[t + 1]);
            // The value after the marks is the registration stamp, and the one after it the group.
            if (const auto& stamp = values[kRegisterTests + 1])
                s.registered = accounts::RegistrationTime(accounts::Unscramble(*stamp));
            if (const auto& group = values[kRegisterTests + 2])
                s.group = accounts::Unscramble(*group);
        });
    // Whether the user's latest line for test 1 is of this registration.
    const auto tookTest1Since = [&](std::string_view name, const Section& s) {
        const auto it = tookTest1.find(folded(name));
        if (it == tookTest1.end())
            return false;
        // True when there is no stamp, when the line's time is unknown, or when the line is not
        // earlier than the registration. Registered at 10:00 with a test-1 line at 09:59 gives
        // false, so a mark of 1 is flagged.
        return !s.registered || !it->second || !(*it->second < LocalTimeOf(*s.registered));
    };

    std::vector<RegisterRow> rows;
    rows.reserve(sections.size());
    const auto add = [&](std::size_t i) {
        Section& s = sections[i];
        // shown keeps a user named twice in the list, and the final pass, from adding a row again.
        if (s.shown || !s.account)
            return;
        s.shown = true;
        RegisterRow& row = rows.emplace_back();
        row.name = platform::StoredText::fromBytes(std::string(scan.name(i)));
        row.marks = s.marks;
        row.group = s.group;
        RegisterMark& first = row.marks[0];
        // Only an integer mark of exactly 1 can be flagged; any other value is left as read.
        if (first.integer && first.value == 1 && !tookTest1Since(scan.name(i), s))
            first.registration = true;
    };
    // The list and the file are mostly in the same order: the section after
    // the last one found is tried before the lookup.
    std::size_t next = 0;
    forEachListLine(usersList.text(), [&](std::string_view name) {
        // The next section is compared first, ignoring case; only when it differs is the name
        // looked up.
        std::size_t i =
            next < scan.size() && platform::codec::equalsIgnoreCase(scan.name(next), name)
                ? next
                : scan.find(name);
        // A listed name with no section adds nothing and leaves next where it was.
        if (i != platform::ProfileScan::npos) {
            add(i);
            next = i + 1;
        }
    });
    // Adds, in file order, the accounts that the list never named.
    for (std::size_t i = 0; i < sections.size(); ++i)
        add(i);
    return rows;
}

MarkCounts CountMarks(const std::vector<RegisterRow>& rows) {
    MarkCounts counts{};
    for (const auto& row : rows) {
        for (std::size_t t = 0; t < row.marks.size(); ++t) {
            if (row.marks[t].counted())
                ++counts[t][row.marks[t].value];
        }
    }
    return counts;
}

std::string FormatMean(double mean) {
    // Rounds to tenths and writes a decimal comma: 4.25 gives lround(42.5) = 43, so "4,3"; 3.04
    // gives 30, so "3,0".
    const long tenths = std::lround(mean * 10);
    return std::to_string(tenths / 10) + "," + std::to_string(tenths % 10);
}

} // namespace progress
