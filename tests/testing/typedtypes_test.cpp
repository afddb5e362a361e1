/*
 * Checks how typed, number and matching answers are scored, how test files using these question
 * types are read or refused, and a whole attempt with one question of each type. The score tests
 * run tables of cases through ScoreTyped, ScoreNumber and ScoreMatching. The file tests write
 * sections into a temporary directory with writeSections and read them back with
 * ReadWholeTestFile. The attempt test answers every question through StartTest and Answer, then
 * checks the marks, the answers log line and a kept attempt that ends with the same marks.
 */
#include "accounts/sessionstate.h"
#include "platform/codec.h"
#include "platform/profile.h"
#include "progress/answerslog.h"
#include "support/stored.h"
#include "support/tempdir.h"
#include "testfiles.h"
#include "testing/keptattempt.h"
#include "testing/session.h"

#include <gtest/gtest.h>

using namespace quiz;

namespace {

// Test texts are written in UTF-8 and encoded to stored text, the form that the scoring functions
// and test files take.
platform::StoredText st(std::string_view utf8) {
    return platform::codec::encode(utf8);
}

// Fills the accepted answers in list order; places after the list's end stay default-constructed.
std::array<platform::StoredText, 5> answersOf(std::initializer_list<std::string_view> utf8) {
    std::array<platform::StoredText, 5> out;
    std::size_t k = 0;
    for (const auto a : utf8)
        out[k++] = st(a);
    return out;
}

// In listed, bit k-1 set means answer k is accepted. With 1 | 8, answers 1 and 4 count, so "X"
// matches "x" ignoring case. With 1 alone, the same "x" scores 0.
TEST(TypedAnswers, BlanksAndCaseDoNotCountLettersDo) {
    const auto accepted = answersOf({"Әліпби", "куб  фигура", "", "x"});
    // The cases show the rules of the typed comparison. Case and blanks around the text are
    // ignored, and a run of blanks inside equals a single one. A letter that differs (the
    // look-alike), a missing blank, or an empty or blank-only answer scores 0.
    const struct {
        const char* name;
        const char* typed;
        unsigned listed;
        double score;
    } cases[] = {
        {"as written", "Әліпби", 1, 1},
        {"lower case", "әліпби", 1, 1},
        {"upper case", "ӘЛІПБИ", 1, 1},
        {"blanks around", "  Әліпби\t", 1, 1},
        {"Russian look-alike letter", "Аліпби", 1, 0},
        {"doubled blanks in the typed", "Куб    фигура", 2, 1},
        {"single blank against doubled accepted", "куб фигура", 2, 1},
        {"no blank at all", "кубфигура", 2, 0},
        {"second accepted", "X", 1 | 8, 1},
        {"an answer not listed", "x", 1, 0},
        {"empty", "", 1 | 2, 0},
        {"only blanks", "   ", 1 | 2, 0},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(ScoreTyped(accepted, c.listed, st(c.typed)), c.score) << c.name;
}

// An accepted number is a value, a value:tolerance pair or a low..high range, with a comma or a
// point before the decimals. The ends of a tolerance and of a range count as right: 3:0.1 takes
// 2.9 and 3.1. The "sum of tenths" case shows that a difference too small for a double to hold
// exactly is not a miss.
TEST(NumberAnswers, ValuesTolerancesAndRanges) {
    const struct {
        const char* name;
        const char* accepted;
        const char* typed;
        double score;
    } cases[] = {
        {"exact", "3.5", "3.5", 1},
        {"exact, comma typed", "3.5", "3,5", 1},
        {"exact, another", "3.5", "3.6", 0},
        {"whole", "42", " 42 ", 1},
        {"plus sign", "42", "+42", 1},
        {"tolerance inside", "3:0.1", "3.08", 1},
        {"tolerance edge", "3:0.1", "2.9", 1},
        {"tolerance outside", "3:0.1", "3.11", 0},
        {"tolerance edge above, comma typed", "3:0.1", "3,1", 1},
        {"range written with commas", "1,5..2,5", "2,5", 1},
        {"range with commas, outside", "1,5..2,5", "1.49", 0},
        {"sum of tenths", "0.3", "0.30000000000000004", 1},
        {"negative value", "-2:0.5", "-2.4", 1},
        {"range inside", "1..5", "4.99", 1},
        {"range edges", "1..5", "5", 1},
        {"range outside", "1..5", "5.01", 0},
        {"negative range", "-5..-1", "-3", 1},
        {"no number", "3", "three", 0},
        {"two numbers", "3", "3 4", 0},
        {"empty", "3", "", 0},
    };
    for (const auto& c : cases) {
        const auto accepted = answersOf({c.accepted});
        EXPECT_DOUBLE_EQ(ScoreNumber(accepted, 1, st(c.typed)), c.score) << c.name;
    }
    // NumberRangeOf returns nothing for an empty text, a word, a negative tolerance, a backwards
    // range, an open end, an exponent or a third part.
    for (const char* bad : {"", "x", "3:-1", "5..1", "1..", "..2", "3:", "1e3", "3:0.1:2"})
        EXPECT_FALSE(NumberRangeOf(bad)) << bad;
}

// In pairs, bit i marks left item i + 1 as having a pair. matched[i] is the right item chosen for
// it, and it is right when it equals i + 1. The score is the right pairs over the pairs. So 2 | 16
// with matched[1] = 2 and matched[4] = 5 gives 2 / 2 = 1, and {1, 2, 5} over three pairs gives
// 2/3.
TEST(Matching, ScoresTheShareOfPairsRight) {
    const struct {
        const char* name;
        unsigned pairs;
        std::array<int, 5> matched;
        double score;
    } cases[] = {
        {"all right", 1 | 2 | 4, {1, 2, 3, 0, 0}, 1},
        {"two of three", 1 | 2 | 4, {1, 2, 5, 0, 0}, 2.0 / 3},
        {"swapped", 1 | 2, {2, 1, 0, 0, 0}, 0},
        {"unanswered pair", 1 | 2 | 4 | 8, {1, 0, 3, 4, 0}, 0.75},
        {"nothing", 1 | 2, {0, 0, 0, 0, 0}, 0},
        {"pairs not in order", 2 | 16, {0, 2, 0, 0, 5}, 1},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(ScoreMatching(c.pairs, c.matched), c.score) << c.name;
}

// A section of a test file as its keys.
using Keys = std::vector<std::pair<std::string, std::string>>;

// Writes a placeholder test (text "q", ap "1", one question per section, vsego the section count)
// and then writes each section's own keys into section i + 1. A key that a section does not give,
// such as q in the refused cases, is left as the placeholder wrote it.
void writeSections(const std::vector<Keys>& sections) {
    std::vector<testsupport::QuestionSpec> plain(sections.size(), {"q", "1"});
    testsupport::writeTestFile("test1", plain, std::to_string(sections.size()));
    for (std::size_t i = 0; i < sections.size(); ++i) {
        for (const auto& [key, value] : sections[i])
            accounts::WriteScrambled(testsupport::stored(std::to_string(i + 1)), key, st(value),
                                     TestFileName("test1"));
    }
}

// ap "12" accepts a1 and a2; the empty a3 to a5 are outside ap.
const Keys kTyped = {{"q", "Пішін / Форма?"},
                     {"type", "typed"},
                     {"a1", "Сфера"},
                     {"a2", "шар"},
                     {"a3", ""},
                     {"a4", ""},
                     {"a5", ""},
                     {"ap", "12"}};
// Both accepted answers count: 8 within 0.5 and the range 20 to 22.
const Keys kNumber = {{"q", "Қанша? / Сколько?"},
                      {"type", "number"},
                      {"a1", "8:0.5"},
                      {"a2", "20..22"},
                      {"a3", ""},
                      {"a4", ""},
                      {"a5", ""},
                      {"ap", "12"}};
// Each m-k pairs with a-k. a4 has an empty m4, so it is a distractor. ap "123" names pairs 1, 2
// and 3, which the reader turns into right = 1 | 2 | 4 = 7.
const Keys kMatching = {{"q", "Сәйкестендіріңіз"}, {"type", "matching"}, {"m1", "Куб"},
                        {"a1", "6 граней"},        {"m2", "Тетраэдр"},   {"a2", "4 грани"},
                        {"m3", "Октаэдр"},         {"a3", "8 граней"},   {"m4", ""},
                        {"a4", "12 граней"},       {"a5", ""},           {"ap", "123"}};

TEST(TypedFiles, TheNewTypesAreReadAndTheirKeysChecked) {
    testsupport::TempDir dir;
    writeSections({kTyped, kNumber, kMatching});
    const WholeTestFile whole = ReadWholeTestFile(platform::profilePath(TestFileName("test1")));
    ASSERT_FALSE(whole.refusal) << *whole.refusal;
    ASSERT_EQ(whole.questions.size(), 3u);
    EXPECT_EQ(whole.questions[0].key.type, QuestionType::Typed);
    EXPECT_EQ(whole.questions[1].key.type, QuestionType::Number);
    EXPECT_EQ(whole.questions[2].key.type, QuestionType::Matching);
    EXPECT_EQ(whole.questions[2].key.right, 7u);
    EXPECT_EQ(whole.questions[2].question.lefts[1], st("Тетраэдр"));

    // Each section is refused on its own. "left empty" has ap 12 but no m2. "equal right items"
    // shows that right items differing only in case count as equal.
    const struct {
        const char* name;
        Keys section;
    } refused[] = {
        {"typed, accepted answer empty",
         {{"type", "typed"}, {"a1", "x"}, {"a3", " "}, {"ap", "13"}}},
        {"typed, no accepted answer", {{"type", "typed"}, {"ap", ""}}},
        {"number, not a number", {{"type", "number"}, {"a1", "три"}, {"ap", "1"}}},
        {"number, range backwards", {{"type", "number"}, {"a1", "5..1"}, {"ap", "1"}}},
        {"matching, one pair", {{"type", "matching"}, {"m1", "x"}, {"a1", "y"}, {"ap", "1"}}},
        {"matching, left empty",
         {{"type", "matching"}, {"m1", "x"}, {"a1", "y"}, {"a2", "z"}, {"ap", "12"}}},
        {"matching, equal right items",
         {{"type", "matching"}, {"m1", "x"}, {"a1", "Y"}, {"m2", "z"}, {"a2", "y"}, {"ap", "12"}}},
        {"unknown type", {{"type", "essay"}}},
    };
    for (const auto& c : refused) {
        // A fresh temporary directory per case keeps the files of earlier cases from mixing in.
        testsupport::TempDir again;
        writeSections({c.section});
        EXPECT_TRUE(ReadWholeTestFile(platform::profilePath(TestFileName("test1"))).refusal)
            << c.name;
    }
}

// Each test runs in its own temporary directory with a fresh session state and test record.
class TypedTest : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    accounts::SessionState state;
    TestRecord record;
};

TEST_F(TypedTest, EveryTypeAnsweredScoresAndIsLoggedAndKept) {
    writeSections({kTyped, kNumber, kMatching, kMatching});
    state.CurrentTest = "test1";
    // The lists of the matching questions shuffled: right items 4, 3, 1, 2.
    Attempt attempt;
    attempt.questions = {1, 2, 3, 4};
    // Place p in a question's list shows item letters[q][p-1]. The two matching questions show
    // items 4, 3, 1, 2 and then 5.
    attempt.letters = {{1, 2, 3, 4, 5}, {1, 2, 3, 4, 5}, {4, 3, 1, 2, 5}, {4, 3, 1, 2, 5}};
    attempt.stripAnswerPlaces = true;
    ShownQuestion asked = StartTest(state, &record, &attempt);
    EXPECT_TRUE(asked.answers[0].empty()) << "accepted answers are never shown";
    // "  ШАР " matches the accepted "шар" ignoring case and blanks around it, and "21,5" falls
    // inside 20..22, so both score 1.
    const std::vector<GivenAnswer> given = {
        GivenAnswer::Typed(st("  ШАР ")),
        GivenAnswer::Typed(st("21,5")),
        // Places in the list 4 3 1 2: the third, fourth and second give 1, 2, 3.
        GivenAnswer::Matched({3, 4, 2, 0, 0}),
        // The distractor for the first pair, nothing for the third.
        GivenAnswer::Matched({1, 4, 0, 0, 0}),
    };
    // Answer moves asked on to the next question in place, so after two answers it holds the first
    // matching question.
    EXPECT_EQ(asked.key.type, QuestionType::Typed);
    Answer(state, given[0], asked, &record, &attempt);
    Answer(state, given[1], asked, &record, &attempt);
    EXPECT_EQ(asked.key.type, QuestionType::Matching);
    EXPECT_EQ(asked.lefts[0], st("Куб"));
    EXPECT_TRUE(asked.lefts[3].empty()) << "a distractor has no left item";
    // Place 1 shows item 4 by letters, so the first right text shown is the distractor.
    EXPECT_EQ(asked.answers[0], st("12 граней"));
    Answer(state, given[2], asked, &record, &attempt);
    EXPECT_EQ(Answer(state, given[3], asked, &record, &attempt), AnswerResult::Finished);
    // Questions 1 to 3 are fully right and count in CorrectCount. Question 4 has 1 of its 3 pairs
    // right, so it adds 1/3 to PartialPoints and is not counted correct.
    EXPECT_EQ(state.CorrectCount, 3);
    EXPECT_DOUBLE_EQ(state.PartialPoints, 1.0 / 3);
    ASSERT_EQ(record.answers.size(), 4u);
    EXPECT_EQ(record.answers[0].typed, st("  ШАР "));
    // The record keeps chosen items, not places: places 1 and 4 of the list 4 3 1 2 give items 4
    // and 2.
    EXPECT_EQ(record.answers[3].matched, (std::array<int, 5>{4, 2, 0, 0, 0}));
    // The review's words: the pairs chosen, the distractor's text included.
    EXPECT_EQ(record.answers[3].given, st("Куб — 12 граней; Тетраэдр — 4 грани"));
    EXPECT_EQ(record.answers[1].given, st("21,5"));

    // In the log line, a typed answer is written after T and matched items after M, one digit per
    // left item with 0 for no choice. "M420" is question 4's choice and "M123" the pairs that are
    // right.
    const std::string line(
        progress::ComposeAnswersLine("ivan"_st, {2026, 1, 2, 3, 4, 5}, "test1", record.answers)
            .bytes());
    EXPECT_NE(line.find(" 1:T%20%20%D8%C0%D0%20:1:"), std::string::npos) << line;
    EXPECT_NE(line.find(" 2:T21,5:1:"), std::string::npos) << line;
    EXPECT_NE(line.find(" 3:M123:M123:"), std::string::npos) << line;
    EXPECT_NE(line.find(" 4:M420:M123:"), std::string::npos) << line;
    // The escaped typed text reads back to the exact bytes, and a cut-off escape such as "%2"
    // gives nothing.
    EXPECT_EQ(progress::UnescapedAnswer("%20%20%D8%C0%D0%20"), st("  ШАР "));
    EXPECT_FALSE(progress::UnescapedAnswer("%2"));

    // A copy killed after these answers takes the attempt up with the same marks.
    KeptAttempt kept;
    kept.user = "ivan"_st;
    kept.test = "test1";
    kept.holder = "h";
    kept.plan = attempt;
    kept.answers = given;
    // Composing and parsing the kept attempt must give back the same answers and plan, so that the
    // attempt can be taken up again.
    const auto back = ParseKeptAttempt(ComposeKeptAttempt(kept));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->answers, given);
    accounts::SessionState again;
    again.CurrentTest = "test1";
    // Replaying the kept answers into a fresh state with no record gives the same marks as
    // answering live.
    EndAsItStands(again, back->answers, nullptr, &*back->plan);
    EXPECT_EQ(again.CorrectCount, 3);
    EXPECT_DOUBLE_EQ(again.PartialPoints, 1.0 / 3);
    // Each bad value replaces the text after "answers=" up to the line's CRLF. A type letter with
    // no value, one that cannot be read, or a matched list that is too short or too long makes the
    // parse fail.
    for (const char* bad : {"answers=t", "answers=tzz", "answers=m12", "answers=m123456"}) {
        std::string text = ComposeKeptAttempt(kept);
        const auto at = text.find("answers=");
        text.replace(at, text.find("\r\n", at) - at, bad);
        EXPECT_FALSE(ParseKeptAttempt(text)) << bad;
    }
}

} // namespace
