/*
 * Checks the results log. ComposeLogLine builds one line from a user name, a clock reading, the
 * regional time and date pictures, a test name and a mark. AppendToResultsLog adds a CRLF-ended
 * line to a file named either relative to the working folder or absolutely. LoadResultsLog reads
 * the file back for UsersWithTest1. FakeClock supplies fixed readings so the expected lines are
 * exact, and each test runs inside its own TempDir.
 */
#include "platform/codec.h"
#include "platform/rtlerror.h"
#include "progress/register.h"
#include "progress/resultslog.h"
#include "support/stored.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <unordered_set>

using namespace progress;

namespace {

// Each reading of the clock moves it on by the given seconds.
struct FakeClock : Clock {
    // Mutable because now() is const, yet each reading must move the time on.
    mutable LocalTime t;
    int step = 0;
    explicit FakeClock(LocalTime start, int stepSeconds = 0) : t(start), step(stepSeconds) {}
    LocalTime now() const override {
        const LocalTime r = t;
        t.second += step;
        if (t.second >= 60) { // only what the midnight case needs
            // Trace for 23:59:59 with step 1: the first call returns 23:59:59 and t.second becomes
            // 60. t then turns into the next day at 0:00:00, which the second call returns.
            t = {t.year, t.month, t.day + 1, 0, 0, t.second - 60};
        }
        return r;
    }
};

TEST(ResultsLog, LineFieldsForAKnownClockAndLocale) {
    const PictureFormats russian("H:mm:ss", "dd.MM.yyyy");
    const PictureFormats us("h:mm:ss tt", "M/d/yyyy");
    const struct {
        const char* name;
        const RegionalFormats& formats;
        LocalTime at;
        int step;
        std::string user;
        const char* expected;
    } cases[] = {
        {"regional 24-hour",
         russian,
         {2026, 3, 7, 9, 5, 3},
         0,
         "student1",
         "student1 | 9:05:03 | 07.03.2026 | test3 | 4"},
        {"12-hour with designator",
         us,
         {2026, 12, 1, 15, 0, 59},
         0,
         "student1",
         "student1 | 3:00:59 PM | 12/1/2026 | test3 | 4"},
        {"midnight pairs the last time with the next date",
         russian,
         {2026, 1, 1, 23, 59, 59},
         1,
         "student1",
         "student1 | 23:59:59 | 02.01.2026 | test3 | 4"},
        {"name holding the separator",
         russian,
         {2026, 1, 1, 0, 0, 0},
         0,
         "a | b",
         "a | b | 0:00:00 | 01.01.2026 | test3 | 4"},
    };
    for (const auto& c : cases) {
        FakeClock clock(c.at, c.step);
        // The midnight case expects the time from the first reading and the date from the second,
        // so the line reads the clock for the time before the date.
        EXPECT_EQ(ComposeLogLine(testsupport::stored(c.user), clock, c.formats, "test3", 4),
                  testsupport::stored(c.expected))
            << c.name;
    }
}

TEST(ResultsLog, AppendCreatesAndAppendsLines) {
    testsupport::TempDir dir;
    AppendToResultsLog("log.txt"_st, "one"_st);
    // Relative names land in the temporary folder, where the expectations read them back, and
    // every line ends in CRLF.
    EXPECT_EQ(testsupport::slurp(dir.path() / "log.txt"), "one\r\n");
    AppendToResultsLog("log.txt"_st, "two"_st);
    EXPECT_EQ(testsupport::slurp(dir.path() / "log.txt"), "one\r\ntwo\r\n");
    // An absolute path, encoded from the temporary folder's own file, is taken as given.
    AppendToResultsLog(platform::codec::encode(dir.file("abs.txt")), "absolute"_st);
    EXPECT_EQ(testsupport::slurp(dir.path() / "abs.txt"), "absolute\r\n");
}

TEST(ResultsLog, LineAfterATornOneReadsBack) {
    testsupport::TempDir dir;
    // A copy killed in the middle of its line left it without its end.
    const std::string before = "Ann | 9:05:00 | 01.09.2026 | test1 | 5\r\nBob | 9:0";
    testsupport::spit(dir.path() / "log.txt", before);
    // The torn tail has no CRLF, so the expected bytes show one added before Dana's line and
    // Dana's line kept whole.
    AppendToResultsLog("log.txt"_st, "Dana | 9:06:00 | 01.09.2026 | test1 | 4"_st);
    EXPECT_EQ(testsupport::slurp(dir.path() / "log.txt"),
              before + "\r\nDana | 9:06:00 | 01.09.2026 | test1 | 4\r\n");
    std::unordered_set<std::string> users;
    const PictureFormats formats("H:mm:ss", "dd.MM.yyyy");
    for (const auto& [user, when] :
         UsersWithTest1(LoadResultsLog("log.txt"_st).bytes(), LogTimeReader(formats)))
        users.insert(user);
    // Names come back in lower case, and the torn Bob fragment yields no user at all.
    EXPECT_EQ(users, (std::unordered_set<std::string>{"ann", "dana"}));
}

TEST(ResultsLog, FailuresAreTheRunTimeErrors) {
    testsupport::TempDir dir;
    // An empty name and a name inside a missing folder both throw, and neither leaves a file
    // behind.
    EXPECT_THROW(AppendToResultsLog(""_st, "x"_st), platform::RtlError);
    EXPECT_THROW(AppendToResultsLog("no-folder/log.txt"_st, "x"_st), platform::RtlError);
    EXPECT_TRUE(std::filesystem::is_empty(dir.path())) << "a failed append leaves no file";
    try {
        LoadResultsLog("log.txt"_st);
        FAIL() << "read a missing log";
    } catch (const platform::RtlError& e) {
        // rfind at position 0 only tests that the message begins with this text, so anything after
        // it is allowed.
        EXPECT_EQ(std::string(e.what()).rfind("Cannot open file \"log.txt\".", 0), 0u) << e.what();
    }
}

} // namespace
