// Attempts with options: draws and orders from a seeded generator, the
// session through them, the time limit, and the options in the built file.
#include "accounts/scrambled.h"
#include "support/checked.h"
#include "support/stored.h"
#include "support/tempdir.h"
#include "testfiles.h"
#include "testing/attempt.h"
#include "testing/builder.h"
#include "testing/session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>

using namespace quiz;
using namespace std::chrono_literals;

namespace {

// Only digits with no sign, blank or point count, leading zeros included; anything else reads as
// 0, and so does the ten-digit "1234567890", while the nine-digit "999999999" is taken.
TEST(TestOptionsText, OnlyAPlainDecimalCounts) {
    const struct {
        const char* text;
        int value;
    } cases[] = {{"1", 1},   {"0", 0},      {"15", 15},       {"007", 7},
                 {"", 0},    {"-1", 0},     {"+1", 0},        {" 1", 0},
                 {"1 ", 0},  {"x", 0},      {"1.5", 0},       {"999999999", 999999999},
                 {"1e3", 0}, {"::::::", 0}, {"1234567890", 0}};
    for (const auto& c : cases)
        EXPECT_EQ(OptionValue(c.text), c.value) << '"' << c.text << '"';
}

// Options are scrambled keys in the "inf" section of the test file, beside the question count.
void writeOption(const char* key, const std::string& value, const std::string& test = "test1") {
    accounts::WriteScrambled("inf"_st, key, testsupport::stored(value), TestFileName(test));
}

class Attempts : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    accounts::SessionState state;
    TestRecord record;

    // Questions "1. Q1" ... with the right answers 1, 2, 3, 4, 5, 1, 2, ...
    void writeTest(int questions, const std::string& vsego) {
        // Question n is "n. Qn" with the right answer (n-1)%5+1, so question 7 has key 2;
        // CurrentTest lets the session functions find the file.
        std::vector<testsupport::QuestionSpec> questionsOfFile;
        for (int n = 1; n <= questions; ++n)
            questionsOfFile.push_back(
                {std::to_string(n) + ". Q" + std::to_string(n), std::to_string((n - 1) % 5 + 1)});
        testsupport::writeTestFile("test1", questionsOfFile, vsego);
        state.CurrentTest = "test1";
    }
    // The question number that a shown text names ("Q7" or "7. Q7").
    static int numberOf(const Question& q) {
        // The digits after the last 'Q' give the number, whether or not the "n. " place has been
        // left out; stoi throws when none follow.
        const std::string& t = q.text.bytes();
        return std::stoi(t.substr(t.rfind('Q') + 1));
    }
    // The button (1 to 5) that shows the right answer of the question.
    static int rightButton(const Question& q) {
        // The answer text ends with "answer k", so it is matched as a suffix and a letter place
        // before it does not matter; after a failure, button 1 lets the attempt go on.
        const std::string right = "answer " + std::to_string((numberOf(q) - 1) % 5 + 1);
        for (int k = 1; k <= 5; ++k) {
            const std::string& a = q.answers[static_cast<std::size_t>(k - 1)].bytes();
            if (a.size() >= right.size() &&
                a.compare(a.size() - right.size(), right.size(), right) == 0)
                return k;
        }
        ADD_FAILURE() << "no right answer shown for " << q.text.bytes();
        return 1;
    }
    // Takes the test through the attempt, answering right except at the
    // given positions; the questions as shown, in order.
    std::vector<Question> take(const Attempt* attempt, std::set<int> wrongAt = {}) {
        // StartTest shows the first question and each Answer puts the next one into asked, until
        // Finished. A wrong answer is right%5+1, never the right one (right 5 gives 1), and
        // positions count from 1.
        ShownQuestion asked = StartTest(state, &record, attempt);
        std::vector<Question> shown{asked};
        for (int position = 1;; ++position) {
            const int right = rightButton(shown.back());
            const int button = wrongAt.count(position) ? right % 5 + 1 : right;
            if (Answer(state, button, asked, &record, attempt) == AnswerResult::Finished)
                return shown;
            shown.push_back(asked);
        }
    }
};

// With no options there is no plan. "yes" and "-3" are not plain decimals, so every key reads as
// off, and the options compare as shuffle questions, shuffle answers, draw, minutes.
TEST_F(Attempts, AFileWithoutOptionsHasNoAttemptAndOddValuesAreOff) {
    writeTest(5, "5");
    AttemptRandom random(1);
    EXPECT_FALSE(PlanAttempt(TestFileName("test1"), random));
    EXPECT_FALSE(ReadTestOptions(TestFileName("test1")).any());
    for (const char* key : kOptionKeys)
        writeOption(key, "yes");
    writeOption("draw", "-3");
    EXPECT_FALSE(PlanAttempt(TestFileName("test1"), random)) << "no integer, no option";
    writeOption("shufflea", "1");
    writeOption("minutes", "15");
    EXPECT_EQ(ReadTestOptions(TestFileName("test1")), (TestOptions{false, true, 0, 15}));
}

TEST_F(Attempts, ShuffledDrawnAttemptAsksEachDrawnQuestionOnceAndFindsTheRightAnswers) {
    writeTest(12, "12");
    writeOption("shuffleq", "1");
    writeOption("shufflea", "1");
    writeOption("draw", "5");
    std::set<std::vector<int>> orders;
    // Twenty seeds: each attempt must ask 5 different questions of the 12, all answered right for
    // mark 5, and more than 15 of the 20 orders must differ.
    for (std::uint32_t seed = 1; seed <= 20; ++seed) {
        AttemptRandom random(seed);
        const auto attempt = PlanAttempt(TestFileName("test1"), random);
        ASSERT_TRUE(attempt);
        const auto shown = take(&*attempt);
        std::vector<int> asked;
        for (const Question& q : shown) {
            asked.push_back(numberOf(q));
            // Shuffled questions lose their "n. " place and shuffled answers their letter place,
            // since both would show the wrong position.
            EXPECT_EQ(q.text.bytes().substr(0, 1), "Q") << "its own number is left out";
            for (const auto& a : q.answers)
                EXPECT_EQ(a.bytes().substr(0, 7), "answer ") << "its own letter is left out";
        }
        EXPECT_EQ(std::set<int>(asked.begin(), asked.end()).size(), 5u) << "seed " << seed;
        EXPECT_EQ(state.QuestionTotal, 5);
        EXPECT_EQ(state.CorrectCount, 5);
        GradeTest(state);
        EXPECT_EQ(state.Mark, 5);
        EXPECT_EQ(state.UserMarks[1], 5);
        orders.insert(asked);
    }
    EXPECT_GT(orders.size(), 15u) << "attempts differ from one another";
}

TEST_F(Attempts, MarkComesFromTheAskedQuestionsAndTheReviewFollowsTheShownOrder) {
    writeTest(10, "10");
    writeOption("shuffleq", "1");
    writeOption("draw", "5");
    AttemptRandom random(7);
    const auto attempt = PlanAttempt(TestFileName("test1"), random);
    // Wrong at positions 2 and 5 gives 3 right of 5, 60 percent and mark 4; missed questions carry
    // their position in the attempt and the text that was shown there.
    const auto shown = take(&*attempt, {2, 5});
    GradeTest(state);
    EXPECT_DOUBLE_EQ(state.Percent, 60.0) << "3 right of the 5 asked, not of the 10 in the file";
    EXPECT_EQ(state.Mark, 4);
    const auto missed = record.missed();
    ASSERT_EQ(missed.size(), 2u);
    EXPECT_EQ(missed[0].number, 2);
    EXPECT_EQ(missed[0].text, shown[1].text);
    EXPECT_EQ(missed[1].number, 5);
    EXPECT_EQ(missed[1].text, shown[4].text);
}

TEST_F(Attempts, WhatIsShuffledDecidesWhichPlacesAreLeftOut) {
    const struct {
        const char* name;
        TestOptions options;
        bool questionPlaces, answerPlaces, fileOrder;
    } cases[] = {
        {"time limit only", {false, false, 0, 10}, true, true, true},
        {"answers shuffled", {false, true, 0, 0}, true, false, true},
        {"drawn", {false, false, 3, 0}, false, true, true},
        {"questions shuffled", {true, false, 0, 0}, false, true, false},
        {"draw of all", {false, false, 6, 0}, true, true, true},
    };
    writeTest(6, "6");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AttemptRandom random(3);
        // This overload plans from options and a question count and gives the attempt directly.
        const Attempt attempt = PlanAttempt(c.options, 6, random);
        const auto shown = take(&attempt);
        // Every asked question is answered right, so the right count equals the attempt's size,
        // not the file's 6.
        EXPECT_EQ(state.CorrectCount, attempt.total());
        std::vector<int> asked;
        for (const Question& q : shown) {
            asked.push_back(numberOf(q));
            EXPECT_EQ(q.text.bytes()[0] != 'Q', c.questionPlaces) << q.text.bytes();
            EXPECT_EQ(q.answers[0].bytes().substr(0, 3) == "A) ", c.answerPlaces);
        }
        EXPECT_EQ(std::is_sorted(asked.begin(), asked.end()), c.fileOrder);
    }
}

// Largest distance of any share from its expected value.
double worstShareError(const TestOptions& options, int attempts) {
    // Three shares are set against their expected value. A question is asked in drawn/total of the
    // attempts, e.g. 4/10 = 0.4. Each position holds a given question in 1/10 of them. Each letter
    // place shows a given stored answer in 0.2 of the shown questions.
    constexpr int total = 10;
    AttemptRandom random(2024);
    std::map<int, int> asked;                   // question -> attempts that asked it
    std::map<std::pair<int, int>, int> placed;  // (position, question) -> count
    std::map<std::pair<int, int>, int> letters; // (letter, stored answer) -> count
    int shownQuestions = 0;
    for (int i = 0; i < attempts; ++i) {
        const Attempt a = PlanAttempt(options, total, random);
        for (int p = 0; p < a.total(); ++p) {
            const int q = a.questions[static_cast<std::size_t>(p)];
            ++asked[q];
            ++placed[{p, q}];
            for (int k = 0; k < 5; ++k)
                ++letters[{k, a.letters[static_cast<std::size_t>(p)][static_cast<std::size_t>(k)]}];
            ++shownQuestions;
        }
    }
    // Without a draw every question is asked, so drawn is the whole total.
    const int drawn = options.draw > 0 ? options.draw : total;
    double worst = 0;
    for (int q = 1; q <= total; ++q) {
        worst = std::max(worst, std::abs(double(asked[q]) / attempts - double(drawn) / total));
        for (int p = 0; p < drawn; ++p)
            worst = std::max(worst, std::abs(double(placed[{p, q}]) / attempts - 1.0 / total));
    }
    for (int k = 0; k < 5; ++k) {
        for (int s = 1; s <= 5; ++s)
            worst = std::max(worst, std::abs(double(letters[{k, s}]) / shownQuestions - 0.2));
    }
    return worst;
}

TEST(AttemptPlans, QuestionsPositionsAndLettersComeOutUniformly) {
    // 10,000 attempts: a share's standard error is at most 0.005, so 0.02 is
    // four of them and more, while a fixed order misses by 0.1 or more.
    constexpr double bound = 0.02;
    EXPECT_LT(worstShareError({true, true, 4, 0}, 10000), bound);
    EXPECT_LT(worstShareError({true, true, 0, 0}, 10000), bound);
    // Without shuffled answers a place always shows the same stored answer, a share of 1 or 0
    // against 0.2. With questions in file order, position p always holds the same question, 1
    // against 0.1.
    EXPECT_GT(worstShareError({false, false, 4, 0}, 10000), 5 * bound) << "a fixed order fails";
    EXPECT_GT(worstShareError({false, true, 0, 0}, 10000), 5 * bound)
        << "questions in file order fail";
}

TEST(AttemptPlans, TheSameSeedGivesTheSameAttempt) {
    // Equal seeds must give equal questions and letters; seed 43 must give a different order of 6
    // from 30.
    AttemptRandom a(42), b(42), c(43);
    const TestOptions options{true, true, 6, 0};
    const Attempt x = PlanAttempt(options, 30, a);
    const Attempt y = PlanAttempt(options, 30, b);
    const Attempt z = PlanAttempt(options, 30, c);
    EXPECT_EQ(x.questions, y.questions);
    EXPECT_EQ(x.letters, y.letters);
    EXPECT_NE(x.questions, z.questions);
}

TEST_F(Attempts, RunningOutCountsTheUnansweredAsWrongOverTheAttemptsTotal) {
    // Three right answers, then the time runs out with the fourth on screen. QuestionNo ends one
    // past the 5 asked, and 3 of 5 gives 60 percent and mark 4.
    writeTest(8, "8");
    writeOption("shuffleq", "1");
    writeOption("draw", "5");
    writeOption("minutes", "1");
    AttemptRandom random(11);
    const auto attempt = PlanAttempt(TestFileName("test1"), random);
    ASSERT_TRUE(attempt);
    EXPECT_EQ(attempt->limit, 1min);
    ShownQuestion asked = StartTest(state, &record, &*attempt);
    std::vector<Question> shown{asked};
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(Answer(state, rightButton(shown.back()), asked, &record, &*attempt),
                  AnswerResult::NextQuestion);
        shown.push_back(asked);
    }
    RunOut(state, *attempt, asked, &record);
    EXPECT_EQ(state.QuestionNo, 6);
    GradeTest(state);
    EXPECT_DOUBLE_EQ(state.Percent, 60.0);
    EXPECT_EQ(state.Mark, 4);
    const auto missed = record.missed();
    ASSERT_EQ(missed.size(), 2u);
    EXPECT_EQ(missed[0].number, 4);
    EXPECT_EQ(missed[0].text, shown[3].text) << "the question on screen";
    EXPECT_EQ(missed[1].number, 5);
    // The fifth question was never shown, so its expected text comes from AskedQuestion for
    // position 5 of the same attempt.
    EXPECT_EQ(missed[1].text, AskedQuestion(TestFileName("test1"), 5, &*attempt).text)
        << "the question never reached";
    // The answers log keeps each of them as unanswered, with its section and key.
    for (const auto& m : missed) {
        EXPECT_EQ(m.chosen, 0) << m.number;
        EXPECT_EQ(m.section, AskedSection(m.number, &*attempt)) << m.number;
        // The key comes from the file section, by the same rule writeTest uses: (section-1)%5+1.
        EXPECT_EQ(m.rightAnswer, (m.section - 1) % 5 + 1) << m.number;
    }
}

// A question whose answers are present as the pattern says ("x" present, "."
// empty, "_" blank).
Question withAnswers(const std::string& pattern) {
    Question q;
    // 'x' gives the text "answer k", '_' a single blank, any other character an empty answer.
    for (std::size_t k = 0; k < 5; ++k)
        q.answers[k] =
            platform::StoredText::fromBytes(pattern[k] == 'x'   ? "answer " + std::to_string(k + 1)
                                            : pattern[k] == '_' ? " "
                                                                : "");
    return q;
}

TEST(Letters, TheAnswersFillThePlacesFromAWhateverTheOrder) {
    const struct {
        const char* name;
        std::array<int, 5> order;
        const char* present;
        std::array<int, 5> places;
    } cases[] = {
        {"five answers keep the order", {3, 1, 5, 2, 4}, "xxxxx", {3, 1, 5, 2, 4}},
        {"two answers shuffled to C and E", {4, 5, 1, 3, 2}, "xx...", {1, 2, 0, 0, 0}},
        {"two answers the other way round", {5, 2, 4, 1, 3}, "xx...", {2, 1, 0, 0, 0}},
        {"four answers with a gap at C", {1, 2, 5, 3, 4}, "xxxx.", {1, 2, 3, 4, 0}},
        {"a blank answer is no answer", {2, 1, 3, 4, 5}, "xx_..", {2, 1, 0, 0, 0}},
        {"as stored, a gap in the file", {1, 2, 3, 4, 5}, "x.x.x", {1, 3, 5, 0, 0}},
        {"no answers at all", {1, 2, 3, 4, 5}, ".....", {0, 0, 0, 0, 0}},
    };
    // The order lists stored answers in their shuffled sequence. Absent ones, blank included, drop
    // out and the rest fill places from A, with zeros after. E.g. order 4,5,1,3,2 with answers 1
    // and 2 present gives 1, 2, 0, 0, 0.
    for (const auto& c : cases)
        EXPECT_EQ(ShownPlaces(c.order, withAnswers(c.present)), c.places) << c.name;
}

TEST(Letters, TheChosenPlaceStandsForTheAnswerShownThere) {
    ShownQuestion q;
    q.places = {4, 2, 0, 0, 0};
    const struct {
        const char* name;
        int button, stored;
    } cases[] = {
        {"A", 1, 4},
        {"B", 2, 2},
        {"a place not shown", 3, 0},
        {"E, not shown", 5, 0},
        {"no answer", 0, 0},
        {"no such button", 6, 0},
    };
    // Buttons 1 to 5 map through places to stored answers; an unshown place, button 0 or button 6
    // gives 0.
    for (const auto& c : cases)
        EXPECT_EQ(StoredAnswer(c.button, q), c.stored) << c.name;
}

TEST_F(Attempts, ShuffledQuestionsOfFewAnswersShowThemFromAAndResumeAlike) {
    // Two questions of a bank: two answers (the right one second), then four
    // (the right one last).
    std::filesystem::create_directories("data/tests");
    // The file is written directly: question 1 has two answers and question 2 four, and ap holds
    // the key, the last answer, 2 and 4.
    const std::string file = TestFileName("test1");
    const auto write = [&](const char* section, const char* key, const std::string& value) {
        accounts::WriteScrambled(testsupport::stored(section), key, testsupport::stored(value),
                                 file);
    };
    const int counts[] = {2, 4};
    for (int n = 1; n <= 2; ++n) {
        const std::string s = std::to_string(n);
        write(s.c_str(), "q", "Q" + s);
        for (int k = 1; k <= 5; ++k)
            write(s.c_str(), ("a" + std::to_string(k)).c_str(),
                  k <= counts[n - 1] ? "answer " + std::to_string(k) : "");
        write(s.c_str(), "ap", std::to_string(counts[n - 1]));
    }
    write("inf", "vsego", "2");
    writeOption("shufflea", "1");
    state.CurrentTest = "test1";
    std::set<std::array<int, 5>> seen;
    for (std::uint32_t seed = 1; seed <= 12; ++seed) {
        AttemptRandom random(seed);
        const auto attempt = PlanAttempt(file, random);
        ASSERT_TRUE(attempt);
        ShownQuestion asked = StartTest(state, &record, &*attempt);
        std::vector<int> buttons;
        for (int n = 1; n <= 2; ++n) {
            const int count = counts[n - 1];
            // Over the 12 seeds more than three different place layouts must turn up.
            seen.insert(asked.places);
            // The shown answers fill places 1 to count and leave the rest empty, however they were
            // shuffled.
            for (int k = 1; k <= 5; ++k)
                EXPECT_EQ(asked.answers[static_cast<std::size_t>(k - 1)].bytes().empty(), k > count)
                    << "seed " << seed << ", question " << n << ", place " << k;
            int right = 0;
            for (int k = 1; k <= count; ++k) {
                if (asked.answers[static_cast<std::size_t>(k - 1)].bytes() ==
                    "answer " + std::to_string(count))
                    right = k;
            }
            EXPECT_NE(right, 0) << "the right answer is shown";
            buttons.push_back(right);
            // Whatever place the right answer sits in, the log must record the stored numbers 2
            // and 4.
            Answer(state, right, asked, &record, &*attempt);
        }
        EXPECT_EQ(state.CorrectCount, 2) << "seed " << seed;
        // The answers log keeps the file's own numbers.
        ASSERT_EQ(record.answers.size(), 2u);
        EXPECT_EQ(record.answers[0].chosen, 2);
        EXPECT_EQ(record.answers[1].chosen, 4);
        // Taken up again, the same places stand for the same answers.
        TestRecord again;
        bool finished = false;
        // Replaying the first button with the same attempt must count it right; one of two answers
        // leaves the test unfinished.
        ResumeTest(state, {buttons[0]}, finished, &again, &*attempt);
        EXPECT_FALSE(finished);
        ASSERT_EQ(again.answers.size(), 1u);
        EXPECT_TRUE(again.answers[0].right) << "seed " << seed;
    }
    EXPECT_GT(seen.size(), 3u) << "the orders differ from one attempt to another";
}

TEST_F(Attempts, TheShownQuestionCarriesItsSectionAndKey) {
    writeTest(6, "6");
    AttemptRandom random(5);
    const Attempt attempt = PlanAttempt({true, true, 3, 0}, 6, random);
    for (int position = 1; position <= attempt.total(); ++position) {
        // Each position carries its file section and the key as stored, and the button showing the
        // right answer maps back to that key.
        const ShownQuestion q = AskedQuestion(TestFileName("test1"), position, &attempt);
        const int section = attempt.questions[static_cast<std::size_t>(position - 1)];
        EXPECT_EQ(q.section, section);
        EXPECT_EQ(numberOf(q), section);
        EXPECT_EQ(q.right, (section - 1) % 5 + 1) << "the key as the file holds it";
        EXPECT_EQ(StoredAnswer(rightButton(q), q), q.right)
            << "the button that shows the right answer stands for the key";
    }
}

TEST(TimeLimit, CountdownTextAndColour) {
    // The shown time rounds up to the whole second, so 1 ms gone shows 10:00. At 539999 ms 60.001
    // s are left, showing 01:01 and red only from exactly 60 s. Past the limit it stays 00:00.
    Attempt a;
    a.limit = 10min;
    // The next look comes when the text would change, and not before.
    const struct {
        std::chrono::milliseconds now;
        const char* text;
        bool red;
        std::chrono::milliseconds nextLook;
    } cases[] = {
        {0ms, "10:00", false, 1000ms},     {1ms, "10:00", false, 999ms},
        {1000ms, "09:59", false, 1000ms},  {1001ms, "09:59", false, 999ms},
        {539999ms, "01:01", false, 1ms},   {540000ms, "01:00", true, 1000ms},
        {599001ms, "00:01", true, 999ms},  {600000ms, "00:00", true, 1000ms},
        {700000ms, "00:00", true, 1000ms},
    };
    const auto start = 5000ms;
    for (const auto& c : cases) {
        const auto left = TimeLeft(a, start, start + c.now);
        EXPECT_EQ(TimeLeftText(left), std::string("Қалған уақыт / Осталось: ") + c.text)
            << c.now.count();
        EXPECT_EQ(InLastMinute(left), c.red) << c.now.count();
        // Once no time is left there is no next look, so the check is skipped.
        if (left.count() > 0) {
            EXPECT_EQ(UntilNextSecond(left), c.nextLook) << c.now.count();
            // Waiting exactly UntilNextSecond must change the text, so the wait is never too
            // short.
            EXPECT_NE(TimeLeftText(left - UntilNextSecond(left)), TimeLeftText(left))
                << c.now.count();
        }
    }
    // Limits over an hour stay in the minute field, as 90:00.
    a.limit = 90min;
    EXPECT_EQ(TimeLeftText(TimeLeft(a, 0ms, 0ms)), "Қалған уақыт / Осталось: 90:00");
}

TEST(Places, OnlyAWholePlacePrefixBeforeSomeTextIsLeftOut) {
    const struct {
        const char* text;
        const char* answer;
        const char* question;
    } cases[] = {
        {"A) four ", "four ", "A) four "},
        {"E) x", "x", "E) x"},
        {"F) x", "F) x", "F) x"},
        {"A)x", "A)x", "A)x"},
        {"a) x", "a) x", "a) x"},
        {"A) ", "A) ", "A) "},
        {"A)   ", "A)   ", "A)   "},
        {"3. Where?", "3. Where?", "Where?"},
        {"12. Q", "12. Q", "Q"},
        {"3.Q", "3.Q", "3.Q"},
        {"3. ", "3. ", "3. "},
        {". Q", ". Q", ". Q"},
        {"Q 3. x", "Q 3. x", "Q 3. x"},
        {"2) Q", "2) Q", "2) Q"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WithoutAnswerPlace(testsupport::stored(c.text)).bytes(), c.answer) << c.text;
        EXPECT_EQ(WithoutQuestionPlace(testsupport::stored(c.text)).bytes(), c.question) << c.text;
    }
}

class BuiltOptions : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    BuilderScratch scratch;

    // Each question is "n. Q" with CR LF lines, and its first answer is marked right with '*'; the
    // options go straight to BuildTestFile.
    BuildResult build(int questions, const TestOptions& options) {
        std::string source;
        for (int n = 1; n <= questions; ++n)
            source += std::to_string(n) + ". Q\r\nA) a*\r\nB) b\r\nC) c\r\nD) d\r\nE) e\r\n";
        testsupport::spit(dir.path() / "source.txt", source);
        return BuildTestFile(dir.file("source.txt"), testsupport::testName("Test1"_st), scratch,
                             options);
    }
};

TEST_F(BuiltOptions, TheBuiltFileCarriesTheOptionsAndARebuildWithoutThemTurnsThemOff) {
    // A build without options writes no shuffle keys. One with options must read back whole, the
    // draw stored as "10", and a rebuild without them must read back as all off.
    ASSERT_FALSE(build(30, {}).optionsFault);
    const std::string plain = testsupport::slurp(dir.path() / "Test1.ini");
    EXPECT_EQ(plain.find("shuffle"), std::string::npos) << "no options, no keys";

    const TestOptions exam{true, true, 10, 15};
    ASSERT_FALSE(build(30, exam).optionsFault);
    EXPECT_EQ(ReadTestOptions("\\Test1.ini"), exam);
    EXPECT_EQ(accounts::ReadScrambled("inf"_st, "draw", "\\Test1.ini"), "10"_st);

    ASSERT_FALSE(build(30, {}).optionsFault);
    EXPECT_EQ(ReadTestOptions("\\Test1.ini"), TestOptions{});
}

TEST_F(BuiltOptions, ADrawOfMoreQuestionsThanTheSourceHoldsIsRefused) {
    // A draw of 4 from 3 questions is refused before anything is written, while a draw equal to
    // the count is accepted.
    const auto r = build(3, {false, false, 4, 0});
    ASSERT_TRUE(r.optionsFault);
    EXPECT_EQ(*r.optionsFault, "Вопросов в попытке (4) больше, чем вопросов в файле теста (3)!");
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "Test1.ini")) << "nothing written";
    EXPECT_FALSE(build(3, {false, false, 3, 0}).optionsFault) << "a draw of all is fine";
}

} // namespace
