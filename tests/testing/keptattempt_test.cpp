// Attempts kept in the shared folder while they run: the file's form, the
// resume with the same order and answers, the deadline by the folder's clock,
// the takeover by another copy, the single end, and the limit of attempts.
#include "accounts/users.h"
#include "platform/files.h"
#include "platform/rtlerror.h"
#include "support/checked.h"
#include "support/stored.h"
#include "support/tempdir.h"
#include "testfiles.h"
#include "testing/attemptlimit.h"
#include "testing/keptattempt.h"
#include "testing/options.h"
#include "testing/session.h"

#include <gtest/gtest.h>

#include <atomic>
#ifndef _WIN32
#include <sys/stat.h>
#endif
#include <filesystem>
#include <thread>

using namespace quiz;
using namespace std::chrono_literals;

namespace {

// Every field is set: a plan of three questions asked in the order 4, 1, 3, each with its own
// letter order, one answer per question, and a deadline 600'000 ms after the start, matching the
// 10-minute limit.
KeptAttempt sampleAttempt() {
    KeptAttempt a;
    a.user = testsupport::stored("\xC0\xEB\xE8\xFF Bob"); // "Алия Bob"
    a.registration = testsupport::stored("1700000000-abc");
    a.test = "test3";
    a.holder = "00ff";
    Attempt plan;
    plan.questions = {4, 1, 3};
    plan.letters = {{2, 1, 3, 4, 5}, {1, 2, 3, 4, 5}, {5, 4, 3, 2, 1}};
    plan.stripQuestionPlaces = true;
    plan.limit = 10min;
    a.plan = plan;
    a.answers = {1, 0, 5};
    a.start = 1'780'000'000'123;
    a.deadline = a.start + 600'000;
    return a;
}

// Composing and parsing must give back each field. The second half covers the empty forms, where
// no registration, no plan, no answers and a zero deadline read back as untimed.
TEST(KeptAttemptFile, HoldsEverythingAResumeNeeds) {
    const KeptAttempt a = sampleAttempt();
    const auto back = ParseKeptAttempt(ComposeKeptAttempt(a));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->user, a.user);
    EXPECT_EQ(back->registration, a.registration);
    EXPECT_EQ(back->test, a.test);
    EXPECT_EQ(back->holder, a.holder);
    ASSERT_TRUE(back->plan);
    EXPECT_EQ(back->plan->questions, a.plan->questions);
    EXPECT_EQ(back->plan->letters, a.plan->letters);
    EXPECT_TRUE(back->plan->stripQuestionPlaces);
    EXPECT_FALSE(back->plan->stripAnswerPlaces);
    EXPECT_EQ(back->plan->limit, 10min);
    EXPECT_EQ(back->answers, a.answers);
    EXPECT_EQ(back->start, a.start);
    EXPECT_EQ(back->deadline, a.deadline);

    // An attempt of the administrator (no registration) at a test without
    // options, nothing answered yet.
    KeptAttempt plain = a;
    plain.registration.reset();
    plain.plan.reset();
    plain.answers.clear();
    plain.deadline = 0;
    const auto plainBack = ParseKeptAttempt(ComposeKeptAttempt(plain));
    ASSERT_TRUE(plainBack);
    EXPECT_FALSE(plainBack->registration);
    EXPECT_FALSE(plainBack->plan);
    EXPECT_TRUE(plainBack->answers.empty());
    EXPECT_FALSE(plainBack->timed());
}

// Each text is either cut short or has one field changed, and each must be rejected as a whole
// rather than half-read.
TEST(KeptAttemptFile, ATornOrEditedFileIsNoAttempt) {
    const std::string whole = ComposeKeptAttempt(sampleAttempt());
    // Replaces the first occurrence of from in a copy, so each case changes exactly one field of
    // the composed text.
    const auto replaced = [&](const std::string& from, const std::string& to) {
        std::string s = whole;
        return s.replace(s.find(from), from.size(), to);
    };
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"empty", ""},
        {"cut before its last line", whole.substr(0, whole.rfind("end="))},
        {"cut in the middle", whole.substr(0, whole.size() / 2)},
        {"answer beyond E", replaced("answers=1,0,5", "answers=1,0,6")},
        {"answer not a number", replaced("answers=1,0,5", "answers=1,x,5")},
        {"letters short of a row", replaced("letters=2,1,3,4,5,", "letters=2,1,3,4,")},
        {"user not hex", replaced("user=", "user=zz")},
        {"negative deadline", replaced("deadline=", "deadline=-")},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(ParseKeptAttempt(c.text)) << c.name;
}

// A test of eight questions with the right answers 1, 2, 3, 4, 5, 1, 2, 3.
class KeptAttempts : public ::testing::Test {
protected:
    testsupport::TempDir dir;

    // Question n's right answer is (n - 1) % 5 + 1: question 5 gets 5, and question 6 wraps around
    // to 1.
    void SetUp() override {
        std::vector<testsupport::QuestionSpec> questions;
        for (int n = 1; n <= 8; ++n)
            questions.push_back({"Q" + std::to_string(n), std::to_string((n - 1) % 5 + 1)});
        testsupport::writeTestFile("test1", questions, "8");
    }

    // Each call gives a new session, with the user set and test1 as its current test.
    static accounts::SessionState testState() {
        accounts::SessionState state;
        state.CurrentUser = testsupport::stored("bob");
        state.CurrentTest = "test1";
        return state;
    }
};

// The plan draws 6 of the 8 questions with a fixed seed, and both questions and answers are
// shuffled. Four answers are given, then the kept form is handed to a second session to resume.
TEST_F(KeptAttempts, AResumeAsksTheSameQuestionsWithTheAnswersGiven) {
    AttemptRandom random(7);
    TestOptions options;
    options.shuffleQuestions = true;
    options.shuffleAnswers = true;
    options.draw = 6;
    const Attempt plan = PlanAttempt(options, 8, random);
    const std::vector<GivenAnswer> given = {1, 2, 3, 0};

    for (const bool withPlan : {true, false}) {
        SCOPED_TRACE(withPlan ? "drawn and shuffled" : "as stored");
        // When p is null the attempt runs over the questions as stored.
        const Attempt* p = withPlan ? &plan : nullptr;
        // The copy that crashed: four answers given one by one.
        accounts::SessionState first = testState();
        TestRecord firstRecord;
        ShownQuestion asked = StartTest(first, &firstRecord, p);
        for (const GivenAnswer& chosen : given)
            ASSERT_EQ(Answer(first, chosen, asked, &firstRecord, p), AnswerResult::NextQuestion);

        // The attempt as the folder kept it, taken up in another copy.
        KeptAttempt kept;
        kept.user = first.CurrentUser;
        kept.test = "test1";
        kept.holder = "a";
        if (withPlan)
            kept.plan = plan;
        kept.answers = given;
        // Passing through compose and parse checks the resume against what the folder would
        // actually hold.
        const auto back = ParseKeptAttempt(ComposeKeptAttempt(kept));
        ASSERT_TRUE(back);
        accounts::SessionState second = testState();
        TestRecord secondRecord;
        // finished starts as true, so the EXPECT_FALSE below proves that ResumeTest itself set it.
        bool finished = true;
        const ShownQuestion resumed = ResumeTest(second, back->answers, finished, &secondRecord,
                                                 back->plan ? &*back->plan : nullptr);
        EXPECT_FALSE(finished);
        // Four answers given means the resume asks the fifth question. It must be the same
        // question with the same answers the crashed copy was showing.
        EXPECT_EQ(second.QuestionNo, 5);
        EXPECT_EQ(second.CorrectCount, first.CorrectCount);
        EXPECT_EQ(resumed.text, asked.text);
        EXPECT_EQ(resumed.answers, asked.answers);
        ASSERT_EQ(secondRecord.answers.size(), firstRecord.answers.size());
        for (std::size_t i = 0; i < given.size(); ++i) {
            EXPECT_EQ(secondRecord.answers[i].section, firstRecord.answers[i].section);
            EXPECT_EQ(secondRecord.answers[i].chosen, firstRecord.answers[i].chosen);
        }
    }
}

TEST_F(KeptAttempts, EndedAsItStandsTheRestCountsWrong) {
    // Questions 1 to 8 as stored; the right buttons are 1, 2, 3, 4, 5, 1, 2, 3.
    const struct {
        const char* name;
        std::vector<GivenAnswer> given;
        int correct;
        int mark;
    } cases[] = {
        {"nothing answered", {}, 0, 1},
        {"three right, five left", {1, 2, 3}, 3, 2},
        {"all answered", {1, 2, 3, 4, 5, 1, 2, 1}, 7, 5},
    };
    for (const auto& c : cases) {
        accounts::SessionState state = testState();
        TestRecord record;
        // Questions with no given answer count as wrong before grading.
        EndAsItStands(state, c.given, &record);
        GradeTest(state);
        EXPECT_EQ(state.CorrectCount, c.correct) << c.name;
        EXPECT_EQ(state.QuestionTotal, 8) << c.name;
        EXPECT_EQ(state.Mark, c.mark) << c.name;
        EXPECT_EQ(record.answers.size(), 8u) << c.name;
    }
}

TEST_F(KeptAttempts, TheFolderKeepsEachAnswerForItsHolderOnly) {
    KeptAttempt a = sampleAttempt();
    a.answers.clear();
    // The kept attempt starts with no answers, so each KeepAnswer appends one.
    KeepAttempt(a);
    EXPECT_EQ(KeepAnswer(a.user, a.holder, 2), KeptStep::Kept);
    // The same student in other letter case is the same attempt.
    EXPECT_EQ(KeepAnswer(testsupport::stored("\xE0\xEB\xE8\xFF bob"), a.holder, 0), KeptStep::Kept);
    EXPECT_EQ(LoadKeptAttempt(a.user)->answers, (std::vector<GivenAnswer>{2, 0}));

    // Another computer takes it over: the first copy's next answer is refused.
    const auto taken = TakeOverAttempt(a.user, "beef");
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->answers, (std::vector<GivenAnswer>{2, 0}));
    EXPECT_EQ(KeepAnswer(a.user, a.holder, 3), KeptStep::TakenOver);
    // The record callback fails the test if called, so a refused close must never write a record.
    EXPECT_EQ(CloseKeptAttempt(a.user, std::string_view(a.holder), {}, [](auto&) { FAIL(); }),
              KeptStep::TakenOver);
    EXPECT_EQ(KeepAnswer(a.user, "beef", 4), KeptStep::Kept);
    EXPECT_EQ(LoadKeptAttempt(a.user)->answers, (std::vector<GivenAnswer>{2, 0, 4}));

    // Ended by the new holder: gone for both.
    EXPECT_EQ(CloseKeptAttempt(a.user, std::string_view("beef"), {}, [](auto&) {}), KeptStep::Kept);
    EXPECT_FALSE(LoadKeptAttempt(a.user));
    EXPECT_EQ(KeepAnswer(a.user, "beef", 1), KeptStep::Gone);
    EXPECT_FALSE(TakeOverAttempt(a.user, "beef"));
}

// When the record callback throws, the error reaches the caller and the attempt stays kept, so the
// end can be tried again.
TEST_F(KeptAttempts, ARecordThatFailsLeavesTheAttemptOpen) {
    const KeptAttempt a = sampleAttempt();
    KeepAttempt(a);
    EXPECT_THROW(CloseKeptAttempt(a.user, std::nullopt, {},
                                  [](auto&) { throw platform::RtlError("Disk full"); }),
                 platform::RtlError);
    EXPECT_TRUE(LoadKeptAttempt(a.user));
}

// Both threads close the same attempt at once, over 20 rounds. The atomic counter must show a
// single record per round.
TEST_F(KeptAttempts, TwoCopiesEndAnAttemptOnce) {
    const KeptAttempt a = sampleAttempt();
    for (int round = 0; round < 20; ++round) {
        KeepAttempt(a);
        std::atomic<int> records{0};
        const auto end = [&] {
            CloseKeptAttempt(a.user, std::nullopt, {}, [&](auto&) { ++records; });
        };
        std::thread other(end);
        end();
        other.join();
        EXPECT_EQ(records.load(), 1);
    }
}

TEST_F(KeptAttempts, TheFolderClockIsTheTimeOfAWriteThere) {
    SharedFolderClock clock;
    const auto before = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
    // Each reading comes from a write in the shared folder, in milliseconds like the system clock
    // read above.
    const std::int64_t first = clock.now();
    const std::int64_t second = clock.now();
    // This folder lies on this machine, so its time is this machine's.
    EXPECT_GE(first, before - 2000);
    EXPECT_LE(first, before + 2000);
    EXPECT_GE(second, first);
    // Each reading's file is gone again.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path() / kAttemptsFolder));
}

#ifndef _WIN32
// Without a umask of 077, group and other rights would not be tested at all; the old umask is
// restored so later tests are unaffected.
TEST_F(KeptAttempts, TheFolderIsOpenToEveryAccountThatMayWriteBesideIt) {
    // The first copy to keep an attempt runs under a narrow umask; the
    // folder takes the rights of the course folder, not the umask's.
    namespace fs = std::filesystem;
    fs::permissions(dir.path(), fs::perms::all);
    const mode_t before = ::umask(077);
    KeepAttempt(sampleAttempt());
    ::umask(before);
    EXPECT_EQ(fs::status(dir.path() / kAttemptsFolder).permissions(), fs::perms::all);
}
#endif

// left is the deadline minus the folder's time, never below zero. For example, 1'120'000 −
// 1'040'000 gives 80 s, and the attempt is overdue from the deadline itself.
TEST(KeptAttemptTime, TheDeadlineAloneSaysWhatIsLeft) {
    KeptAttempt a;
    a.start = 1'000'000;
    a.deadline = a.start + 120'000;
    const struct {
        const char* name;
        std::int64_t folderNow;
        std::chrono::milliseconds left;
        bool overdue;
    } cases[] = {
        {"at the start", 1'000'000, 120s, false},
        {"40 s later, after a crash", 1'040'000, 80s, false},
        {"a moment before the deadline", 1'119'999, 1ms, false},
        {"at the deadline", 1'120'000, 0ms, true},
        {"an hour later", 4'600'000, 0ms, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(a.left(c.folderNow), c.left) << c.name;
        EXPECT_EQ(a.overdue(c.folderNow), c.overdue) << c.name;
    }
    // A zero deadline means the attempt has no time limit, so it is never overdue however late the
    // clock.
    a.deadline = 0;
    EXPECT_FALSE(a.overdue(99'000'000));
}

class AttemptLimits : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    platform::StoredText name = testsupport::stored("bob");
    platform::StoredText stamp;

    // Registers the user and keeps the registration stamp, which every counted start must carry.
    void SetUp() override {
        accounts::SessionState state;
        std::vector<platform::StoredText> list;
        ASSERT_EQ(accounts::RegisterUser(state, list, testsupport::userName(name),
                                         testsupport::password(testsupport::stored("pw"))),
                  accounts::RegisterResult::Registered);
        stamp = *state.Registration;
    }
    // Reads the started and granted counts for test n from the user's section of the users file.
    AttemptCount count(int n) const {
        return ReadAttemptCount(accounts::ScrambledSection(name, accounts::kUsersFile), n);
    }
};

TEST_F(AttemptLimits, CountAtTheStartAndAGrantAddsOne) {
    EXPECT_EQ(CountAttemptStart(name, stamp, 2, 2), StartCheck::Started);
    EXPECT_EQ(CountAttemptStart(name, stamp, 2, 2), StartCheck::Started);
    // The third start is refused at the limit of 2 and not counted, so started stays at 2.
    EXPECT_EQ(CountAttemptStart(name, stamp, 2, 2), StartCheck::AtLimit);
    EXPECT_EQ(count(2).started, 2);
    // Another test has a count of its own, and no limit counts all the same.
    EXPECT_EQ(CountAttemptStart(name, stamp, 3, 0), StartCheck::Started);
    EXPECT_EQ(count(3).started, 1);

    // A grant raises the allowance by one: one more start passes, the next is refused, and started
    // ends at 3.
    EXPECT_TRUE(GrantAttempt(name, 2));
    EXPECT_EQ(count(2).granted, 1);
    EXPECT_EQ(CountAttemptStart(name, stamp, 2, 2), StartCheck::Started);
    EXPECT_EQ(CountAttemptStart(name, stamp, 2, 2), StartCheck::AtLimit);
    EXPECT_EQ(count(2).started, 3);
    // Marks and password stay.
    EXPECT_TRUE(accounts::PasswordMatches(name, testsupport::stored("pw")));
}

TEST_F(AttemptLimits, AnotherRegistrationOrNoneCountsNothing) {
    // A stamp that does not match the registration counts nothing. A grant for an unknown user
    // fails without registering anyone.
    EXPECT_EQ(CountAttemptStart(name, testsupport::stored("an earlier stamp"), 1, 0),
              StartCheck::AccountRemoved);
    EXPECT_EQ(count(1).started, 0);
    EXPECT_FALSE(GrantAttempt(testsupport::stored("nobody"), 1));
    EXPECT_FALSE(accounts::IsRegistered(testsupport::stored("nobody")));
}

TEST(AttemptLimitOption, TheBuilderWritesItAndTheTestReadsIt) {
    testsupport::TempDir dir;
    testsupport::writeTestFile("test1", {{"Q1", "1"}}, "1");
    // Without an attempts entry the limit reads as 0.
    EXPECT_EQ(ReadTestOptions(TestFileName("test1")).attempts, 0);
    accounts::WriteScrambled("inf"_st, "attempts", testsupport::stored("3"), TestFileName("test1"));
    const TestOptions options = ReadTestOptions(TestFileName("test1"));
    EXPECT_EQ(options.attempts, 3);
    // A limit alone changes nothing in how the test is asked.
    EXPECT_FALSE(options.any());
}

} // namespace
