/*
 * Exercises the answers log end to end: ComposeAnswersLine builds one text line per attempt,
 * AppendToAnswersLog adds it to answers.log in the current temporary folder or a given path, and
 * LoadAnswersLog or ParseAnswersLog read the lines back into attempts plus a shared users table.
 * AttemptAnswers then expands one attempt into its answers, refilling the caller's vector. The
 * tests cover names that hold the field separator, a torn last line, several processes appending
 * at once, and a full disk that must leave the file untouched.
 */
#include "platform/files.h"
#include "progress/analysis.h"
#include "progress/answerslog.h"
#include "support/failure.h"
#include "support/processes.h"
#include "support/stored.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>

#ifndef _WIN32
#include <sys/mount.h>
#endif

using namespace progress;
using testsupport::failure;

namespace {

const LocalTime kWhen{2026, 9, 1, 10, 5, 7};

// Builds one answered question; number and section both take the section value, and right is
// derived rather than passed, so asked(4, 2, 2, ...) is right and asked(2, 0, 1, ...) is not, with
// chosen 0 standing for a question left without an answer.
quiz::AnsweredQuestion asked(int section, int chosen, int right, const char* text) {
    quiz::AnsweredQuestion q;
    q.number = section;
    q.section = section;
    q.chosen = chosen;
    q.rightAnswer = right;
    q.text = platform::StoredText::fromBytes(text);
    q.right = chosen == right;
    return q;
}

TEST(AnswersLog, QuestionHashIsFnv1aOfTheStoredBytes) {
    EXPECT_EQ(QuestionHash(""_st), 0x811c9dc5u);
    EXPECT_EQ(QuestionHash("a"_st), 0xe40c292cu);
    EXPECT_EQ(QuestionHash("foobar"_st), 0xbf9cf968u);
}

TEST(AnswersLog, LineHoldsEveryQuestionAskedInOrder) {
    // "Әсел" as stored bytes; the third question ran out of time.
    const auto user = "\xA3\xF1\xE5\xEB"_st;
    const auto line = ComposeAnswersLine(
        user, kWhen, "test3", {asked(4, 2, 2, "a"), asked(1, 5, 3, ""), asked(2, 0, 1, "foobar")});
    // Each answer is written as section:chosen:right:hash with the hash as eight lowercase hex
    // digits, space separated and kept in the order asked (4, 1, 2), not sorted by section.
    EXPECT_EQ(line, "\xA3\xF1\xE5\xEB | 2026-09-01 10:05:07 | test3 | 4:2:2:e40c292c "
                    "1:5:3:811c9dc5 2:0:1:bf9cf968"_st);
}

TEST(AnswersLog, AppendsLinesAndReadsThemBack) {
    testsupport::TempDir dir;
    // The first name holds " | " itself, so reading back cannot simply split on the separator from
    // the left.
    AppendToAnswersLog("ann | x"_st, kWhen, "test1", {asked(1, 1, 1, "Q1"), asked(2, 3, 4, "Q2")});
    AppendToAnswersLog("bob"_st, {2026, 12, 31, 23, 59, 59}, "test7", {asked(1, 0, 5, "Z")});
    const std::string text = testsupport::slurp(dir.path() / "answers.log");
    // Two appends give exactly two line breaks, so each call writes one line and nothing more.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2);
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");

    const AnswersLog log = LoadAnswersLog();
    EXPECT_EQ(log.skippedLines, 0u);
    ASSERT_EQ(log.attempts.size(), 2u);
    // Attempts hold an index into log.users rather than the name itself.
    EXPECT_EQ(log.users[log.attempts[0].user], "ann | x"_st) << "a name with the separator";
    EXPECT_EQ(log.attempts[0].whenText(), "2026-09-01 10:05:07");
    // The test field is stored as "test1" and read back as the number 1.
    EXPECT_EQ(log.attempts[0].test, 1);
    std::vector<LoggedAnswer> answers;
    ASSERT_TRUE(AttemptAnswers(log, log.attempts[0], answers));
    ASSERT_EQ(answers.size(), 2u);
    const LoggedAnswer& second = answers[1];
    EXPECT_EQ(second.section, 2);
    EXPECT_EQ(second.chosen, 3);
    EXPECT_EQ(second.right, 4);
    EXPECT_EQ(second.hash, QuestionHash("Q2"_st));
    EXPECT_EQ(log.attempts[1].test, 7);
    // The vector from the first attempt is reused; the size of 1 below shows AttemptAnswers
    // replaces its contents rather than adding to them.
    ASSERT_TRUE(AttemptAnswers(log, log.attempts[1], answers));
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].chosen, 0);
}

TEST(AnswersLog, NamesThatLookLikeTheFieldsReadBackWhole) {
    // A name may hold the separator, and even what the rest of a line holds
    // after it: the line still gives back the name, the time and the answers.
    const struct {
        const char* name;
        platform::StoredText user;
    } cases[] = {
        {"a bar inside", "ann | x"_st},
        {"a bar at the end", "ann |"_st},
        {"a time and a test after it", "u | 2026-09-01 10:00:00 | test3"_st},
        {"a whole head and an answer after it",
         "u | 2026-09-01 10:00:00 | test3 | 1:1:1:00000000"_st},
    };
    for (const auto& c : cases) {
        // Each case is parsed from memory with the CRLF that an append would add, so no file is
        // involved.
        const AnswersLog log = ParseAnswersLog(
            ComposeAnswersLine(c.user, kWhen, "test2", {asked(4, 2, 2, "a"), asked(1, 0, 3, "b")})
                .bytes() +
            "\r\n");
        ASSERT_EQ(log.attempts.size(), 1u) << c.name;
        const LoggedAttempt& a = log.attempts[0];
        EXPECT_EQ(log.users[a.user], c.user) << c.name;
        EXPECT_EQ(a.whenText(), "2026-09-01 10:05:07") << c.name;
        EXPECT_EQ(a.test, 2) << c.name;
        std::vector<LoggedAnswer> answers;
        EXPECT_TRUE(AttemptAnswers(log, a, answers)) << c.name;
        EXPECT_EQ(answers.size(), 2u) << c.name;
    }
}

TEST(AnswersLog, AttemptAfterATornLineReadsBack) {
    testsupport::TempDir dir;
    AppendToAnswersLog("ann"_st, kWhen, "test1", {asked(1, 1, 1, "Q1")});
    // A copy killed in the middle of its line left it without its end.
    const auto file = dir.path() / "answers.log";
    // The fragment has no line end, so the next append lands right after it in the file.
    testsupport::spit(file, testsupport::slurp(file) + "bob | 2026-09-01 10:0");
    AppendToAnswersLog("cid"_st, kWhen, "test2", {asked(1, 3, 3, "Q2")});

    const AnswersLog log = LoadAnswersLog();
    // The fragment counts as one skipped line, while cid's attempt after it still reads back whole
    // with its test and answer hash, so the fragment does not swallow the next line.
    EXPECT_EQ(log.skippedLines, 1u) << "the torn line";
    ASSERT_EQ(log.attempts.size(), 2u);
    EXPECT_EQ(log.users[log.attempts[1].user], "cid"_st);
    EXPECT_EQ(log.attempts[1].test, 2);
    std::vector<LoggedAnswer> answers;
    ASSERT_TRUE(AttemptAnswers(log, log.attempts[1], answers));
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].hash, QuestionHash("Q2"_st));
}

#ifndef _WIN32

// Six processes each append 150 lines at once; every one of the 900 lines must come back readable
// and credited to the copy that wrote it.
TEST(AnswersLog, CopiesAppendingAtOnceLoseNothing) {
    testsupport::TempDir dir;
    constexpr int kCopies = 6;
    constexpr int kLines = 150;
    std::vector<pid_t> copies;
    for (int c = 0; c < kCopies; ++c) {
        copies.push_back(testsupport::startCopy([c] {
            // Long lines, so that a torn write would show.
            std::vector<quiz::AnsweredQuestion> questions;
            for (int s = 1; s <= 40; ++s)
                questions.push_back(asked(s, 1 + (s + c) % 5, 1 + s % 5, "Q"));
            for (int i = 0; i < kLines; ++i)
                AppendToAnswersLog(platform::StoredText::fromBytes("copy" + std::to_string(c)),
                                   kWhen, "test1", questions);
            return 0;
        }));
    }
    for (const pid_t pid : copies)
        EXPECT_EQ(testsupport::waitCopy(pid), 0);
    const AnswersLog log = LoadAnswersLog();
    EXPECT_EQ(log.skippedLines, 0u);
    ASSERT_EQ(log.attempts.size(), static_cast<std::size_t>(kCopies * kLines));
    std::map<std::string, int> perCopy;
    std::vector<LoggedAnswer> answers;
    for (const auto& a : log.attempts) {
        EXPECT_TRUE(AttemptAnswers(log, a, answers));
        EXPECT_EQ(answers.size(), 40u);
        // Counting per user name catches lines lost or merged between copies, which a total count
        // alone could miss.
        ++perCopy[log.users[a.user].bytes()];
    }
    for (int c = 0; c < kCopies; ++c)
        EXPECT_EQ(perCopy["copy" + std::to_string(c)], kLines) << c;
}

TEST(AnswersLog, FullDiskLeavesTheFileAsItWas) {
    if (!testsupport::isRoot())
        GTEST_SKIP() << "needs root to mount a small disk";
    testsupport::TempDir dir;
    const auto disk = dir.path() / "disk";
    std::filesystem::create_directory(disk);
    // A 16 KiB tmpfs gives a disk that can really fill up; without the mount the test is skipped
    // rather than failed.
    if (::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=16k") != 0)
        GTEST_SKIP() << "no tmpfs can be mounted here";
    struct Unmount {
        std::string at;
        // MNT_DETACH unmounts even while the folder is still in use, and the destructor runs on
        // every exit from the test, including failed assertions.
        ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
    } unmount{disk.string()};
    const std::string file = dir.file("disk/answers.log");
    AppendToAnswersLog("first"_st, kWhen, "test1", {asked(1, 1, 1, "Q")}, file);
    const std::string before = testsupport::slurp(file);
    {
        std::ofstream out(disk / "filler", std::ios::binary);
        const std::string block(1024, 'f');
        // Writes 1 KiB blocks until a write fails, leaving the small disk with almost no free
        // space.
        while (out.write(block.data(), static_cast<std::streamsize>(block.size())))
            out.flush();
    }
    // Four hundred answers make one line far longer than whatever space is left, so the append
    // cannot succeed.
    std::vector<quiz::AnsweredQuestion> many(400, asked(1, 2, 3, "Q"));
    EXPECT_EQ(failure([&] { AppendToAnswersLog("second"_st, kWhen, "test1", many, file); }),
              "Disk full");
    // After the failure the file matches its earlier bytes exactly, so no partial line was left
    // behind.
    EXPECT_EQ(testsupport::slurp(file), before);
    std::filesystem::remove(disk / "filler");
    AppendToAnswersLog("third"_st, kWhen, "test1", {asked(1, 1, 1, "Q")}, file);
    const AnswersLog log = ParseAnswersLog(testsupport::slurp(file));
    EXPECT_EQ(log.skippedLines, 0u);
    ASSERT_EQ(log.attempts.size(), 2u);
    // AnalyseTest over test 1 finds no unreadable attempt, confirming that the failed append left
    // nothing for later reads to trip over.
    EXPECT_EQ(AnalyseTest(log, 1, AttemptChoice::All).unreadable, 0);
    EXPECT_EQ(log.users[log.attempts[1].user], "third"_st);
}

#endif

} // namespace
