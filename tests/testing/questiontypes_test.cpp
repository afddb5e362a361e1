/*
 * Tests the three question types. Covered are Score for one-choice, true/false and several-answer
 * keys, with and without weights, and the text forms of answer sets, type names and weights. A
 * session runs over a test of mixed types. True/false answers stay in place, and type and weight
 * keys can make ReadWholeTestFile refuse a file. Several-answer choices go into the answers log as
 * letters and are read back. Answer sets are bit masks with A the lowest bit; in files they are
 * digits 1 to 5, and kept numbers hold those digits in increasing order.
 */
#include "accounts/sessionstate.h"
#include "platform/codec.h"
#include "platform/profile.h"
#include "progress/analysis.h"
#include "progress/answerslog.h"
#include "support/stored.h"
#include "support/tempdir.h"
#include "testfiles.h"
#include "testing/keptattempt.h"
#include "testing/session.h"

#include <gtest/gtest.h>

using namespace quiz;

namespace {

// One bit per answer, so A | C is 5, the set of answers 1 and 3.
constexpr unsigned A = 1, B = 2, C = 4, D = 8, E = 16;

// Each case is a key, the ticked set, the shown set and the expected score. Without weights a key
// scores 1 only on an exact match. With weights the ticked shares add up as percent, kept from
// falling below 0: halves with A ticked gives 50 / 100 = 0.5, and A | C gives 50 - 100, held at 0.
// Ticking every shown box scores 0 unless every shown box is right.
TEST(QuestionTypes, ScoresPerTypeAndAnswer) {
    // A and B share the points; ticking C costs the whole question.
    const std::array<double, 5> halves{50, 50, -100, 0, 0};
    const std::array<double, 5> thirds{33.333, 33.333, 33.334, -100, 0};
    // No penalty at all, so only the all-boxes rule can cost points here.
    const std::array<double, 5> noPenalty{50, 50, 0, 0, 0};
    // As the platforms export a third, a sixth: the shares fall short of 100.
    const std::array<double, 5> exportedThirds{33.33333, 33.33333, 33.33333, -100, 0};
    const struct {
        const char* name;
        AnswerKey key;
        unsigned ticked;
        unsigned shown;
        double score;
    } cases[] = {
        {"one choice right", {QuestionType::OneChoice, C, {}}, C, A | B | C | D | E, 1},
        {"one choice wrong", {QuestionType::OneChoice, C, {}}, B, A | B | C | D | E, 0},
        {"one choice none", {QuestionType::OneChoice, C, {}}, 0, A | B | C | D | E, 0},
        {"true/false right", {QuestionType::TrueFalse, B, {}}, B, A | B, 1},
        {"true/false wrong", {QuestionType::TrueFalse, B, {}}, A, A | B, 0},
        {"several exactly right", {QuestionType::Several, A | C, {}}, A | C, A | B | C | D, 1},
        {"several one missing", {QuestionType::Several, A | C, {}}, A, A | B | C | D, 0},
        {"several one too many", {QuestionType::Several, A | C, {}}, A | B | C, A | B | C | D, 0},
        {"several all ticked", {QuestionType::Several, A | C, {}}, A | B | C | D, A | B | C | D, 0},
        {"several all right ticked all", {QuestionType::Several, A | B, {}}, A | B, A | B, 1},
        {"weights half", {QuestionType::Several, A | B, halves}, A, A | B | C | D | E, 0.5},
        {"weights both", {QuestionType::Several, A | B, halves}, A | B, A | B | C | D | E, 1},
        {"weights never below 0", {QuestionType::Several, A | B, halves}, C, A | B | C | D | E, 0},
        {"weights right and wrong", {QuestionType::Several, A | B, halves}, A | C, A | B | C, 0},
        {"weights thirds sum to one",
         {QuestionType::Several, A | B | C, thirds},
         A | B | C,
         A | B | C | D,
         1},
        {"weights of exported thirds sum to one",
         {QuestionType::Several, A | B | C, exportedThirds},
         A | B | C,
         A | B | C | D,
         1},
        {"weights of exported thirds, two of three",
         {QuestionType::Several, A | B | C, exportedThirds},
         A | B,
         A | B | C | D,
         0.6666666},
        {"weights all ticked without penalty",
         {QuestionType::Several, A | B, noPenalty},
         A | B | C,
         A | B | C,
         0},
        {"weights wrong unticked kept",
         {QuestionType::Several, A | B, noPenalty},
         A | B | C,
         A | B | C | D,
         1},
        {"several nothing ticked", {QuestionType::Several, A | C, {}}, 0, A | B | C, 0},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(Score(c.key, c.ticked, c.shown), c.score) << c.name;
}

// AnswerSetOf reads digit text in any order, but a repeated digit, a 6 or empty text gives 0.
// AnswerSet reads the kept number form: 13 gives A | C, 5 gives E, and 31 gives 0. AnswerDigits
// writes B | D | E as 245. An empty type name means one choice.
TEST(QuestionTypes, SetsAndWeightsInTheirStoredForms) {
    EXPECT_EQ(AnswerSetOf("135"), A | C | E);
    EXPECT_EQ(AnswerSetOf("31"), A | C) << "the file's order does not matter";
    EXPECT_EQ(AnswerSetOf("11"), 0u);
    EXPECT_EQ(AnswerSetOf("16"), 0u);
    EXPECT_EQ(AnswerSetOf(""), 0u);
    EXPECT_EQ(AnswerSet(13), A | C);
    EXPECT_EQ(AnswerSet(31), 0u) << "kept answers are written in increasing order only";
    EXPECT_EQ(AnswerSet(5), E);
    EXPECT_EQ(AnswerDigits(B | D | E), 245);
    EXPECT_EQ(TypeNamed("several"), QuestionType::Several);
    EXPECT_EQ(TypeNamed("truefalse"), QuestionType::TrueFalse);
    EXPECT_EQ(TypeNamed(""), QuestionType::OneChoice);
    // Weights are exactly five numbers separated by semicolons and written in their shortest form.
    ASSERT_TRUE(WeightsOf("50;50;-100;0;0"));
    EXPECT_EQ(*WeightsOf("50;50;-100;0;0"), (std::array<double, 5>{50, 50, -100, 0, 0}));
    EXPECT_EQ(WeightsText({33.5, 66.5, -100, 0, 0}), "33.5;66.5;-100;0;0");
    // Refused are four or six values, 150, a letter, empty text and exponent notation.
    for (const char* bad :
         {"50;50;0;0", "50;50;0;0;0;0", "150;0;0;0;0", "a;0;0;0;0", "", "1e1;0;0;0;0"})
        EXPECT_FALSE(WeightsOf(bad)) << bad;
}

// A question of any type: its "type" and "w" written only when given.
struct Typed {
    // Question text and its "ap" key, then the optional type name and weights text.
    Typed(std::string t, std::string a, std::string ty = {}, std::string weights = {})
        : text(std::move(t)), ap(std::move(a)), type(std::move(ty)), w(std::move(weights)) {}
    std::string text, ap, type, w;
};

// Writes a plain test of the questions with a count equal to their number. The "type" and "w" keys
// are then added to sections numbered from 1, and only for fields that are not empty.
void writeTyped(const std::vector<Typed>& questions) {
    std::vector<testsupport::QuestionSpec> plain;
    for (const auto& q : questions)
        plain.push_back({q.text, q.ap});
    testsupport::writeTestFile("test1", plain, std::to_string(questions.size()));
    for (std::size_t i = 0; i < questions.size(); ++i) {
        const platform::StoredText s = testsupport::stored(std::to_string(i + 1));
        if (!questions[i].type.empty())
            accounts::WriteScrambled(s, "type", testsupport::stored(questions[i].type),
                                     TestFileName("test1"));
        if (!questions[i].w.empty())
            accounts::WriteScrambled(s, "w", testsupport::stored(questions[i].w),
                                     TestFileName("test1"));
    }
}

// start writes the questions as test1, makes it current and starts it. The first question lands in
// asked, and each Answer call replaces it with the next, recording into record.
class Types : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    accounts::SessionState state;
    ShownQuestion asked;
    TestRecord record;

    void start(const std::vector<Typed>& questions) {
        writeTyped(questions);
        state.CurrentTest = "test1";
        asked = StartTest(state, &record);
    }
};

// The answers are 2 to the key 2 (right), 13 to the key 13 (right), A alone to weighted A | B
// (0.5), 2 to the true/false key 2 (right), and every box to the key 24 (0). CorrectCount counts
// the three exact answers, and the half point is kept apart. (3 + 0.5) / 5 gives 70 percent, mark
// 4.
TEST_F(Types, ATestOfEveryTypeScoresPointsAndTheMarkFromTheirShare) {
    start({{"one", "2"},
           {"several", "13", "several"},
           {"weighted", "12", "several", "50;50;-100;0;0"},
           {"tf", "2", "truefalse"},
           {"several again", "24", "several"}});
    EXPECT_EQ(asked.key.type, QuestionType::OneChoice);
    Answer(state, 2, asked, &record);
    EXPECT_EQ(asked.key.type, QuestionType::Several);
    Answer(state, 13, asked, &record); // A and C: right
    Answer(state, 1, asked, &record);  // half of the weighted one
    EXPECT_EQ(asked.key.type, QuestionType::TrueFalse);
    // True/false shows fixed captions in the first two slots and leaves the other three empty.
    EXPECT_EQ(asked.answers[0], platform::codec::encode(kTrueCaption));
    EXPECT_EQ(asked.answers[1], platform::codec::encode(kFalseCaption));
    EXPECT_TRUE(asked.answers[2].empty());
    Answer(state, 2, asked, &record);
    // 12345 ticks all five boxes, A to E.
    EXPECT_EQ(Answer(state, 12345, asked, &record), AnswerResult::Finished) << "every box";
    EXPECT_EQ(state.CorrectCount, 3);
    EXPECT_DOUBLE_EQ(state.PartialPoints, 0.5);
    GradeTest(state);
    EXPECT_DOUBLE_EQ(state.Percent, 70.0);
    EXPECT_EQ(state.Mark, 4);
    ASSERT_EQ(record.answers.size(), 5u);
    // Chosen and right sets are kept as their digit numbers.
    EXPECT_EQ(record.answers[1].chosen, 13);
    EXPECT_EQ(record.answers[1].rightAnswer, 13);
    EXPECT_TRUE(record.answers[1].several);
    EXPECT_DOUBLE_EQ(record.answers[2].score, 0.5);
    EXPECT_FALSE(record.answers[2].right);
    EXPECT_EQ(record.answers[4].chosen, 12345);
    // The answers in the words shown, without their places.
    EXPECT_EQ(record.answers[0].given, "answer 2"_st);
    EXPECT_EQ(record.answers[1].given, "answer 1; answer 3"_st);
    EXPECT_EQ(record.answers[3].given, platform::codec::encode(kFalseCaption));
    // Ticking every box earned nothing on a key of two answers.
    EXPECT_EQ(record.answers[4].score, 0.0);
}

// Even with a reversed letter order and stripAnswerPlaces set, true/false keeps its two answers in
// places 1 and 2 with the true caption first. The three unused places are 0.
TEST_F(Types, TrueFalseIsNeverShuffled) {
    start({{"tf", "1", "truefalse"}});
    Attempt attempt;
    // The attempt asks section 1 only.
    attempt.questions = {1};
    attempt.letters = {{5, 4, 3, 2, 1}};
    attempt.stripAnswerPlaces = true;
    const ShownQuestion shown = AskedQuestion(TestFileName("test1"), 1, &attempt);
    EXPECT_EQ(shown.places, (std::array<int, 5>{1, 2, 0, 0, 0}));
    EXPECT_EQ(shown.answers[0], platform::codec::encode(kTrueCaption));
}

// A file without a "type" key reads as one choice with its "ap" digit as the right answer. Each
// case then writes a single question: several needs distinct digits and valid weights, true/false
// accepts the key 2 but not 3, an unknown type name is refused, and a one-choice key of two digits
// is refused.
TEST_F(Types, OldFilesReadAsOneChoiceAndNewKeysAreChecked) {
    testsupport::writeTestFile("test1", {{"old", "3"}}, "1");
    WholeTestFile whole = ReadWholeTestFile(platform::profilePath(TestFileName("test1")));
    ASSERT_FALSE(whole.refusal) << *whole.refusal;
    EXPECT_EQ(whole.questions[0].key.type, QuestionType::OneChoice);
    EXPECT_EQ(whole.questions[0].right, 3);
    const struct {
        const char* name;
        Typed q;
        bool refused;
    } cases[] = {
        {"several", {"q", "135", "several"}, false},
        {"several weighted", {"q", "12", "several", "50;50;-100;0;0"}, false},
        {"several repeated", {"q", "11", "several"}, true},
        {"several bad weights", {"q", "12", "several", "50;50"}, true},
        {"true/false 2", {"q", "2", "truefalse"}, false},
        {"true/false 3", {"q", "3", "truefalse"}, true},
        {"unknown type", {"q", "1", "essay"}, true},
        {"one choice of two digits", {"q", "12"}, true},
    };
    for (const auto& c : cases) {
        // Removes the data folder the previous case wrote, so each case reads its own file only.
        std::filesystem::remove_all("data");
        writeTyped({c.q});
        whole = ReadWholeTestFile(platform::profilePath(TestFileName("test1")));
        EXPECT_EQ(whole.refusal.has_value(), c.refused) << c.name;
    }
}

// Builds a logged answer; the type follows the several flag, Several or OneChoice.
AnsweredQuestion answered(int number, platform::StoredText text, bool right, int section,
                          int chosen, int rightAnswer, double score, bool several) {
    AnsweredQuestion a;
    a.number = number;
    a.text = std::move(text);
    a.right = right;
    a.section = section;
    a.chosen = chosen;
    a.rightAnswer = rightAnswer;
    a.score = score;
    a.several = several;
    a.type = several ? QuestionType::Several : QuestionType::OneChoice;
    return a;
}

// Several-answer fields are written as letters, "0" meaning nothing chosen. Chosen 13 and right 12
// become "AC" and "AB", and right 245 becomes "BDE". One-choice fields stay digits. Parsing then
// restores chosenSet and rightSet as masks, beside an older line of digits only.
TEST_F(Types, SeveralAnswersGoToTheLogAsLettersAndBackIntoTheCounts) {
    const AnsweredQuestion several = answered(1, "q"_st, false, 3, 13, 12, 0.0, true);
    const AnsweredQuestion none = answered(2, "r"_st, false, 4, 0, 245, 0.0, true);
    const AnsweredQuestion one = answered(3, "s"_st, true, 5, 2, 2, 1.0, false);
    const std::string line =
        std::string(progress::ComposeAnswersLine("ivan"_st, {2026, 1, 2, 3, 4, 5}, "test1",
                                                 {several, none, one})
                        .bytes());
    EXPECT_NE(line.find(" 3:AC:AB:"), std::string::npos) << line;
    EXPECT_NE(line.find(" 4:0:BDE:"), std::string::npos) << line;
    EXPECT_NE(line.find(" 5:2:2:"), std::string::npos) << line;
    // The old line's first answer chose its key, 3, and its second chose nothing.
    const std::string old = "petr | 2026-01-02 03:04:05 | test1 | 1:3:3:0000abcd 2:0:1:0000abce";
    const progress::AnswersLog log = progress::ParseAnswersLog(old + "\r\n" + line + "\r\n");
    ASSERT_EQ(log.attempts.size(), 2u);
    std::vector<progress::LoggedAnswer> answers;
    ASSERT_TRUE(progress::AttemptAnswers(log, log.attempts[0], answers)) << "an old line";
    EXPECT_TRUE(progress::LoggedRight(answers[0]));
    EXPECT_EQ(answers[1].chosen, 0);
    answers.clear();
    ASSERT_TRUE(progress::AttemptAnswers(log, log.attempts[1], answers));
    ASSERT_EQ(answers.size(), 3u);
    EXPECT_EQ(answers[0].chosenSet, A | C);
    EXPECT_EQ(answers[0].rightSet, A | B);
    EXPECT_FALSE(progress::LoggedRight(answers[0]));
    EXPECT_EQ(answers[1].chosenSet, 0);
    EXPECT_EQ(answers[1].rightSet, B | D | E);
    EXPECT_TRUE(progress::LoggedRight(answers[2]));
    // A letter set out of order, a letter set against a digit key, and a letter past E: each line
    // either yields no attempt or AttemptAnswers refuses it.
    for (const char* bad : {" | 3:CA:AB:0000abcd", " | 3:A:2:0000abcd", " | 3:AF:AB:0000abcd"}) {
        answers.clear();
        const progress::AnswersLog badLog =
            progress::ParseAnswersLog("ivan | 2026-01-02 03:04:05 | test1" + std::string(bad));
        EXPECT_TRUE(badLog.attempts.empty() ||
                    !progress::AttemptAnswers(badLog, badLog.attempts[0], answers))
            << bad;
    }
}

// Kept answers 1, 135, 0 and 5 survive composing and parsing. A 6, a sixth answer, is refused, and
// so is 31, whose digits do not increase.
TEST(KeptAnswers, TickedPlacesAreKeptAndOtherNumbersRefused) {
    KeptAttempt a;
    a.user = "ivan"_st;
    a.test = "test1";
    a.holder = "pc";
    a.start = 1;
    a.answers = {1, 135, 0, 5};
    const auto back = ParseKeptAttempt(ComposeKeptAttempt(a));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->answers, a.answers);
    a.answers = {6};
    EXPECT_FALSE(ParseKeptAttempt(ComposeKeptAttempt(a)));
    a.answers = {31};
    EXPECT_FALSE(ParseKeptAttempt(ComposeKeptAttempt(a)));
}

} // namespace
