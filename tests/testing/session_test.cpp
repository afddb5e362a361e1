/*
 * Tests the run of a test and what it keeps. Covered are mark bands, which button names count as
 * an answer, and runs of StartTest, Answer and GradeTest over test files in a temporary directory.
 * The TestRecord of answers, TestNumber, unlocking menu rows from marks and saving them are also
 * checked. So are CheckTestFile's refusal messages and ReadQuestionTexts. Each Answer call scores
 * the shown question against the key read when it was shown, then replaces asked with the next
 * question.
 */
#include "accounts/users.h"
#include "platform/rtlerror.h"
#include "support/stored.h"
#include "support/tempdir.h"
#include "testfiles.h"
#include "testing/session.h"

#include <gtest/gtest.h>

using namespace quiz;

namespace {

// The cases fit bands by share, counted upward at their edges: 80 percent or more gives 5, 60
// gives 4, 40 gives 3, 20 gives 2, anything lower 1. So 4 of 5 gives 5, 7 of 9 (77.8) gives 4, 14
// of 35 gives 3, and 1 of 10 gives 1.
TEST(Grading, BandsAndBoundaries) {
    const struct {
        int correct, total, mark;
    } cases[] = {
        {5, 5, 5},   {4, 5, 5},  {3, 5, 4},   {2, 5, 3},  {1, 5, 2},  {0, 5, 1},  {9, 9, 5},
        {8, 9, 5},   {7, 9, 4},  {6, 9, 4},   {5, 9, 3},  {4, 9, 3},  {3, 9, 2},  {2, 9, 2},
        {1, 9, 1},   {0, 9, 1},  {10, 10, 5}, {8, 10, 5}, {7, 10, 4}, {6, 10, 4}, {5, 10, 3},
        {4, 10, 3},  {3, 10, 2}, {2, 10, 2},  {1, 10, 1}, {0, 10, 1}, {1, 1, 5},  {0, 1, 1},
        {21, 35, 4}, {7, 35, 2}, {14, 35, 3},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MarkFor(c.correct, c.total), c.mark) << c.correct << " of " << c.total;
}

// Keeps the names of enabled items in call order; disabling calls are ignored.
struct FakeMenu : MenuItems {
    std::vector<std::string> enabled;
    void setItemEnabled(std::string_view name, bool on) override {
        if (on)
            enabled.emplace_back(name);
    }
};

class Session : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    accounts::SessionState state;
    ShownQuestion asked; // the question on screen

    // Answers the running test with the given buttons; the last result.
    AnswerResult answer(const std::vector<int>& buttons, TestRecord* record = nullptr) {
        // An empty button list answers nothing and gives NextQuestion.
        AnswerResult r = AnswerResult::NextQuestion;
        for (int b : buttons)
            r = Answer(state, b, asked, record);
        return r;
    }
};

// Only "RadioButton" followed by a single digit from 1 to 5 gives that number. Anything else,
// including a trailing space or lower case, gives 0.
TEST(ChosenAnswers, OnlyTheFiveButtonsNamesAreAnAnswer) {
    const struct {
        const char* name;
        int number;
    } cases[] = {{"RadioButton1", 1},  {"RadioButton5", 5},
                 {"RadioButton0", 0},  {"RadioButton6", 0},
                 {"RadioButton", 0},   {"RadioButton12", 0},
                 {"RadioButton1 ", 0}, {"radiobutton1", 0},
                 {"Button1", 0},       {"", 0}};
    for (const auto& c : cases)
        EXPECT_EQ(ChosenAnswerNumber(c.name), c.number) << '"' << c.name << '"';
}

// There are five sections, but the count of 3 stops the test after three answers, leaving
// QuestionNo one past the last. Two of three is 66.67 percent, mark 4, kept under the test's
// number 3.
TEST_F(Session, AsksUpToVsegoAndGradesOutOfIt) {
    testsupport::writeTestFile(
        "test3", {{"Q1", "1"}, {"Q2", "2"}, {"Q3", "5"}, {"Q4", "1"}, {"Q5", "1"}}, "3");
    state.CurrentTest = "test3";
    asked = StartTest(state);
    EXPECT_EQ(asked.text, "Q1"_st);
    EXPECT_EQ(asked.answers[4], "E) answer 5"_st);
    EXPECT_EQ(asked.section, 1);
    EXPECT_EQ(asked.right, 1);
    ASSERT_EQ(Answer(state, 1, asked), AnswerResult::NextQuestion);
    EXPECT_EQ(asked.text, "Q2"_st);
    EXPECT_EQ(answer({3}), AnswerResult::NextQuestion) << "wrong answer to Q2";
    EXPECT_EQ(answer({5}), AnswerResult::Finished) << "\"ap\" 5: only the fifth button is right";
    EXPECT_EQ(state.CorrectCount, 2);
    EXPECT_EQ(state.QuestionNo, 4);
    GradeTest(state);
    EXPECT_NEAR(state.Percent, 66.67, 0.01);
    EXPECT_EQ(state.Mark, 4);
    EXPECT_EQ(state.UserMarks[3], 4);
}

// Starting the test again resets CorrectCount, and the second run's mark 1 overwrites the earlier
// 5.
TEST_F(Session, SecondTestCountsOnlyItsOwnAnswersAndTheLastMarkCounts) {
    testsupport::writeTestFile("test2", {{"Q1", "1"}, {"Q2", "1"}}, "2");
    state.CurrentTest = "test2";
    asked = StartTest(state);
    answer({1, 1});
    GradeTest(state);
    EXPECT_EQ(state.UserMarks[2], 5);
    asked = StartTest(state);
    EXPECT_EQ(state.CorrectCount, 0);
    answer({2, 2});
    GradeTest(state);
    EXPECT_EQ(state.Mark, 1);
    EXPECT_EQ(state.UserMarks[2], 1) << "a retake replaces even a better mark";
}

// Keys are 1, 2 and 3, answered 2, 2 and 1, so only Q2 is right. missed lists the other two with
// their numbers and texts. Only three of the four sections are asked, as the count says.
TEST_F(Session, RecordKeepsEachAnsweredQuestionWithItsTextAndOnlyTheLastTest) {
    testsupport::writeTestFile("test2", {{"Q1", "1"}, {"Q2", "2"}, {"Q3", "3"}, {"Q4", "4"}}, "3");
    state.CurrentTest = "test2";
    TestRecord record;
    asked = StartTest(state, &record);
    answer({2, 2, 1}, &record);
    EXPECT_EQ(record.test, "test2");
    ASSERT_EQ(record.answers.size(), 3u);
    const auto missed = record.missed();
    ASSERT_EQ(missed.size(), 2u);
    EXPECT_EQ(missed[0].number, 1);
    EXPECT_EQ(missed[0].text, "Q1"_st);
    EXPECT_EQ(missed[1].number, 3);
    EXPECT_EQ(missed[1].text, "Q3"_st);
    EXPECT_TRUE(record.answers[1].right);
    EXPECT_EQ(state.CorrectCount, 1) << "the record counts nothing itself";
    // What the answers file keeps: section, the answer chosen and the key.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(record.answers[i].section, i + 1);
        EXPECT_EQ(record.answers[i].rightAnswer, i + 1);
    }
    EXPECT_EQ(record.answers[0].chosen, 2);
    EXPECT_EQ(record.answers[2].chosen, 1);

    // A new test starts a clean record.
    asked = StartTest(state, &record);
    EXPECT_TRUE(record.answers.empty());
    answer({1}, &record);
    EXPECT_TRUE(record.missed().empty());
}

// Button 0 records no answer. The key "x" has no digit, so its rightAnswer is 0, and choosing
// nothing still does not match it.
TEST_F(Session, NoAnswerIsNeverRightAndIsKeptAsNone) {
    testsupport::writeTestFile("test1", {{"Q1", "1"}, {"Q2", "x"}, {"Q3", "2"}}, "3");
    state.CurrentTest = "test1";
    TestRecord record;
    asked = StartTest(state, &record);
    answer({0, 0, 2}, &record);
    EXPECT_EQ(state.CorrectCount, 1);
    ASSERT_EQ(record.answers.size(), 3u);
    EXPECT_EQ(record.answers[0].chosen, 0) << "none";
    EXPECT_EQ(record.answers[1].chosen, 0);
    EXPECT_EQ(record.answers[1].rightAnswer, 0) << "\"ap\" no digit: no key, none matches it";
    EXPECT_FALSE(record.answers[1].right);
    EXPECT_TRUE(record.answers[2].right);
}

// The key is read with the question, when it is shown: one read of its
// section, none when it is answered.
TEST_F(Session, TheKeyComesWithTheQuestionShown) {
    // Rewriting the file after the start leaves the first answer scored against the key read when
    // it was shown. The second question, read after the rewrite, carries key 4.
    testsupport::writeTestFile("test1", {{"Q1", "1"}, {"Q2", "2"}}, "2");
    state.CurrentTest = "test1";
    TestRecord record;
    asked = StartTest(state, &record);
    testsupport::writeTestFile("test1", {{"Q1", "3"}, {"Q2", "4"}}, "2");
    answer({1}, &record);
    EXPECT_TRUE(record.answers[0].right) << "the key of the question as it was shown";
    EXPECT_EQ(record.answers[0].rightAnswer, 1);
    EXPECT_EQ(asked.right, 4) << "the next question is read afresh";
}

// Only lower-case "test" followed by one or two digits gives a number; anything else gives 0.
TEST(TestNames, NumberOfTheTestItem) {
    const struct {
        const char* name;
        int number;
    } cases[] = {{"test1", 1}, {"test7", 7}, {"test12", 12}, {"Test1", 0},
                 {"test", 0},  {"testx", 0}, {"test123", 0}, {"", 0}};
    for (const auto& c : cases)
        EXPECT_EQ(TestNumber(c.name), c.number) << c.name;
}

// The first answer is counted and moves QuestionNo to 2, and then an RtlError is thrown out of
// Answer.
TEST_F(Session, VsegoThatIsNoIntegerFailsAtEveryAnswer) {
    testsupport::writeTestFile("test1", {{"Q1", "1"}, {"Q2", "1"}}, "two");
    state.CurrentTest = "test1";
    asked = StartTest(state);
    EXPECT_THROW(answer({1}), platform::RtlError);
    EXPECT_EQ(state.QuestionNo, 2);
    EXPECT_EQ(state.CorrectCount, 1);
}

// UnlockPassed enables menu rows from the marks, and the exact names and order are checked.
// SaveMarks, with every mark flagged, must write all thirteen entries so that ReadStoredMarks
// returns them unchanged.
TEST_F(Session, UnlockingEnablesEveryPassedRowAndMarksAreSaved) {
    state.CurrentUser = "Aigul"_st;
    state.UserMarks = {0, 3, 2, 5, 0, 0, 0, 4, 0, 0, 0, 0, 9};
    FakeMenu menu;
    UnlockPassed(state, menu);
    EXPECT_EQ(menu.enabled, (std::vector<std::string>{"n2", "test2", "n33", "test4"}));
    EXPECT_TRUE(state.UnlockValue);
    state.UnsavedMarks.set(); // every mark a change of this run
    EXPECT_EQ(SaveMarks(state), SaveResult::Saved);
    std::array<std::uint8_t, 13> read{};
    // The callback ignores what it is given.
    accounts::ReadStoredMarks("Aigul"_st, read, 12, [](int) {});
    EXPECT_EQ(read, state.UserMarks);
}

// CheckTestFile returns a message naming test1.ini and its fault, or nothing. Sections beyond the
// count are not checked, so an "x" key there passes. A count past the sections names the first
// section without a "q" key. An "ap" must be a single digit from 1 to 5 with no blank.
TEST_F(Session, FilesThatCannotServeATestAreRefusedNamingTheFault) {
    const struct {
        const char* name;
        std::vector<testsupport::QuestionSpec> questions;
        const char* vsego;
        const char* fault; // part of the message, or "" when the file serves
    } cases[] = {
        {"good", {{"Q1", "1"}, {"Q2", "5"}}, "2", ""},
        {"more sections than vsego", {{"Q1", "1"}, {"Q2", "x"}}, "1", ""},
        {"vsego not an integer", {{"Q1", "1"}}, "one", "не является целым числом"},
        {"vsego zero", {{"Q1", "1"}}, "0", "меньше 1"},
        {"vsego beyond the sections", {{"Q1", "1"}}, "2", "в вопросе 2 нет ключа \"q\""},
        {"ap a letter", {{"Q1", "A"}}, "1", "от 1 до 5"},
        {"ap with a blank", {{"Q1", " 1"}}, "1", "от 1 до 5"},
        {"ap six", {{"Q1", "6"}}, "1", "от 1 до 5"},
        {"ap empty", {{"Q1", ""}}, "1", "от 1 до 5"},
    };
    for (const auto& c : cases) {
        std::filesystem::remove_all("data");
        testsupport::writeTestFile("test1", c.questions, c.vsego);
        const auto fault = CheckTestFile(TestFileName("test1"));
        // An empty fault text marks a case whose file must be accepted.
        if (*c.fault == '\0') {
            EXPECT_FALSE(fault) << c.name << ": " << *fault;
        } else {
            ASSERT_TRUE(fault) << c.name;
            EXPECT_NE(fault->find(c.fault), std::string::npos) << c.name << ": " << *fault;
            EXPECT_NE(fault->find("test1.ini"), std::string::npos) << c.name;
        }
    }
    // A test whose file does not exist is refused as not found.
    EXPECT_NE(CheckTestFile(TestFileName("test6"))->find("не найден"), std::string::npos);
}

// ReadQuestionTexts returns the count plus one entry, entry 0 always empty and sections that were
// never written empty. A count that is not an integer, or a negative one, gives entry 0 alone, and
// 1500 is cut to 1000, giving 1001 entries.
TEST(QuestionTexts, AsManyAsTheFilesCountSays) {
    // Three questions; the count decides how many sections are read.
    const struct {
        const char* name;
        std::string vsego;
        std::size_t size; // section 0 too
    } cases[] = {
        {"the count of the file", "3", 4}, {"fewer than there are", "2", 3},
        {"more than there are", "5", 6},   {"no integer", "x", 1},
        {"a negative count", "-2", 1},     {"beyond a thousand", "1500", 1001},
    };
    testsupport::TempDir dir;
    // The second question's text is raw bytes that are not UTF-8, and it must come back as exactly
    // the same bytes.
    testsupport::writeTestFile("test4", {{"Q1", "1"}, {"\xA3\xBC", "2"}, {"Q3", "3"}}, "3");
    const char* const written[] = {"", "Q1", "\xA3\xBC", "Q3"};
    for (const auto& c : cases) {
        // Only the count is rewritten for each case; the three sections stay as written.
        accounts::WriteScrambled("inf"_st, "vsego", testsupport::stored(c.vsego),
                                 TestFileName("test4"));
        const auto texts = ReadQuestionTexts(TestFileName("test4"));
        ASSERT_EQ(texts.size(), c.size) << c.name;
        for (std::size_t s = 0; s < texts.size(); ++s)
            EXPECT_EQ(texts[s].bytes(), s < 4 ? written[s] : "") << c.name << ", " << s;
    }
    // A test file that does not exist still gives entry 0.
    EXPECT_EQ(ReadQuestionTexts(TestFileName("test5")).size(), 1u) << "no file";
}

} // namespace
