#pragma once

#include "platform/storedtext.h"
#include "progress/resultslog.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// The teacher's class register: every user's marks of the seven tests.
namespace progress {

inline constexpr int kRegisterTests = 7;

// A stored mark as the progress screen reads it: the value modulo 256, or
// no integer at all (shown as "?").
struct RegisterMark {
    bool integer = false;
    std::uint8_t value = 0;
    // The "1" that registration writes for test 1, which no finished test
    // stands behind: no mark, shown empty like a test not taken.
    bool registration = false;
    // Only the marks a test gives (1 to 5) count in the mean and the chart;
    // 0 is a test not taken.
    bool counted() const { return integer && !registration && value >= 1 && value <= 5; }
};

struct RegisterRow {
    platform::StoredText name;  // as the section is named
    platform::StoredText group; // empty: none
    std::array<RegisterMark, kRegisterTests> marks{};
    // Mean of the counted marks; none when no test counts.
    std::optional<double> mean() const;
    // How many tests are passed: a mark of 3 or more, which unlocks the next.
    int testsPassed() const;
};

// The group's row under the register: per test the mean of its counted
// marks, the mean number of tests passed per user, and the mean of every
// counted mark of the group; none where nothing counts.
struct GroupSummary {
    std::array<std::optional<double>, kRegisterTests> testMeans{};
    std::optional<double> testsPassed;
    std::optional<double> mean;
};
GroupSummary SummarizeGroup(const std::vector<RegisterRow>& rows);

// Where a term's files lie, as full paths: the present term beside the
// program, or an archived one in its folder. An empty results log is none.
struct TermFiles {
    std::string usersFile;
    std::string usersList;
    std::string resultsLog;
    std::string answersLog;
};
// The present term: the users files, the log the settings name and
// "answers.log", relative to the current directory.
TermFiles PresentTermFiles(platform::StoredView reportFile);

// The fields of a results log line, "user | time | date | test | mark",
// found from the right, since a name may hold the separator itself; none
// for a line not in the form.
struct LogLineFields {
    std::string_view user, time, date, test, mark;
};
std::optional<LogLineFields> SplitLogLine(std::string_view line);

// One row per user section of the users file (a section with a password:
// the administrator's marks are no account), in the order of the users list,
// then the sections that the list lacks in file order. A "test1" of 1 is
// registration's value unless the results log (named as the settings hold
// it; none when empty) has a line of that user (letter case ignored) for
// "test1" written since the section's registration: a name registered again
// does not inherit the lines of the account removed before. A line whose
// time the formats cannot read back counts. One read of each file; a missing
// file reads as empty. Throws the run time's I/O error when a file that
// exists cannot be read.
std::vector<RegisterRow> LoadRegister(platform::StoredView reportFile,
                                      const RegionalFormats& formats = SystemFormats());
// The same from the files of a term.
std::vector<RegisterRow> LoadRegister(const TermFiles& term,
                                      const RegionalFormats& formats = SystemFormats());

// The users (folded to lower case) that have a line for "test1" in the log's
// text: "user | time | date | test | mark", the user being all before the
// last four separators. Each with the time of the latest such line, or none
// when a line's time could not be read.
std::unordered_map<std::string, std::optional<LocalTime>>
UsersWithTest1(std::string_view logText, const LogTimeReader& times);

// counts[t][m]: how many rows have mark m (1 to 5) in test t + 1.
using MarkCounts = std::array<std::array<int, 6>, kRegisterTests>;
MarkCounts CountMarks(const std::vector<RegisterRow>& rows);

// One decimal with a comma, as the Russian and Kazakh settings write it: "4,3".
std::string FormatMean(double mean);

} // namespace progress
