/*
 * Checks LoadStudentAttempts, which gathers one student's lines from the present term's results
 * log and pairs each with its answers from answers.log. The helpers write lines in both formats
 * using the test's own PictureFormats. shifted moves a time by whole years, which places lines
 * before or after the account's registration. The results show that names match without regard to
 * case, that lines of an earlier account of the same name are dropped, that torn lines are ignored
 * and that each attempt gets the answers of its own moment.
 */
#include "accounts/users.h"
#include "platform/codec.h"
#include "progress/answerslog.h"
#include "progress/csv.h"
#include "progress/studentattempts.h"
#include "support/checked.h"
#include "support/stored.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

using namespace progress;

namespace {

const PictureFormats kFormats("H:mm:ss", "dd.MM.yyyy");

std::string logLine(const std::string& user, const LocalTime& t, const std::string& test,
                    int mark) {
    // Fields are joined by " | " and the line ends in CRLF, the same layout the results log uses.
    return user + " | " + kFormats.longTime(t).bytes() + " | " + kFormats.shortDate(t).bytes() +
           " | " + test + " | " + std::to_string(mark) + "\r\n";
}

std::string answersLine(const std::string& user, const LocalTime& t, const std::string& test,
                        const std::string& answers) {
    // Answers lines carry the time as IsoDateTime, not in the regional pictures.
    return user + " | " + IsoDateTime(t) + " | " + test + " | " + answers + "\r\n";
}

LocalTime shifted(LocalTime t, int years, int seconds = 0) {
    t.year += years;
    t.second += seconds; // the tests stay within the minute's room
    return t;
}

// Bolat registered now; an earlier Bolat's lines stand a year before, his own
// a year after; Aigul's lines are hers alone.
TEST(StudentAttempts, EveryAttemptOfThePresentAccountWithItsAnswers) {
    testsupport::TempDir dir;
    const LocalTime at = LocalTimeOf(testsupport::registeredNow("Bolat"_st));
    LocalTime before = shifted(at, -1);
    // The seconds are fixed at 10, so the +30 and +1 shifts below stay inside the minute and need
    // no carry.
    before.second = 10;
    LocalTime after = shifted(at, 1);
    after.second = 10;
    const LocalTime later = shifted(after, 0, 30);

    testsupport::spit(dir.path() / "report.txt",
                      logLine("Bolat", before, "test1", 5) + logLine("Aigul", after, "test1", 2) +
                          logLine("BOLAT", after, "test1", 3) +
                          logLine("Bolat", later, "test1", 4) +
                          logLine("Bolat", later, "test2", 2) + "torn line\r\n");
    testsupport::spit(dir.path() / "answers.log",
                      // The earlier account's, of the same minute of another year.
                      answersLine("Bolat", before, "test1", "1:2:2:00000001") +
                          answersLine("Aigul", after, "test1", "1:1:2:00000001") +
                          answersLine("Bolat", shifted(after, 0, 1), "test1",
                                      "1:2:2:00000001 2:3:1:00000002 3:0:4:00000003") +
                          answersLine("Bolat", shifted(later, 0, 1), "test1",
                                      "1:2:2:00000001 2:1:1:00000002 3:4:4:00000003"));

    const StudentAttempts got =
        LoadStudentAttempts("bolat"_st, PresentTermFiles("report.txt"_st), kFormats);
    // The three kept lines are BOLAT's and the two later Bolat lines. The year-before line,
    // Aigul's line and the torn line are dropped.
    ASSERT_EQ(got.attempts.size(), 3u);
    const struct {
        const char* test;
        const char* mark;
        bool answers;
        int correct;
        int asked;
    } expected[] = {
        {"test1", "3", true, 1, 3}, {"test1", "4", true, 3, 3}, {"test2", "2", false, 0, 0}};
    for (std::size_t i = 0; i < got.attempts.size(); ++i) {
        const StudentAttempt& a = got.attempts[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(a.test.bytes(), expected[i].test);
        EXPECT_EQ(a.mark.bytes(), expected[i].mark);
        EXPECT_EQ(a.answers.has_value(), expected[i].answers);
        EXPECT_EQ(a.correct, expected[i].correct);
        EXPECT_EQ(a.asked, expected[i].asked);
        ASSERT_TRUE(a.when.has_value());
        EXPECT_EQ(a.when->year, after.year);
    }
    EXPECT_EQ(got.attempts[0].testNumber, 1);
    EXPECT_EQ(got.attempts[2].testNumber, 2);
    // The answers found are those of the line's own attempt.
    std::vector<LoggedAnswer> answers;
    // answers holds an index into got.log.attempts. Attempt 1's second entry is "2:1:1", so chosen
    // is 1, not the 3 logged for the earlier attempt.
    ASSERT_TRUE(AttemptAnswers(got.log, got.log.attempts[*got.attempts[1].answers], answers));
    EXPECT_EQ(answers[1].chosen, 1);
}

TEST(StudentAttempts, MissingFilesAndNoLogName) {
    testsupport::TempDir dir;
    // A results log that does not exist yet gives no attempts rather than an error.
    EXPECT_TRUE(LoadStudentAttempts("Bolat"_st, PresentTermFiles("report.txt"_st), kFormats)
                    .attempts.empty());
    testsupport::spit(dir.path() / "report.txt",
                      logLine("Bolat", {2026, 9, 1, 10, 0, 0}, "test3", 4));
    // An empty log name gives nothing, even though report.txt now exists.
    EXPECT_TRUE(LoadStudentAttempts("Bolat"_st, PresentTermFiles(platform::StoredView()), kFormats)
                    .attempts.empty());
    // No section at all: every line of the name is shown.
    const auto got = LoadStudentAttempts("Bolat"_st, PresentTermFiles("report.txt"_st), kFormats);
    ASSERT_EQ(got.attempts.size(), 1u);
    EXPECT_EQ(got.attempts[0].testNumber, 3);
    // No answers.log was written in this test, so the attempt carries no answers.
    EXPECT_FALSE(got.attempts[0].answers.has_value());
}

} // namespace
