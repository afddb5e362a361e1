#pragma once

#include "platform/storedtext.h"
#include "progress/answerslog.h"
#include "progress/csv.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The question analysis over the answers file: how each question of a test
// fared, and which look broken.
namespace progress {

inline constexpr int kAnalysisTests = 7;
// The discrimination index says little below this many attempts.
inline constexpr int kDiscriminationMinimum = 30;
// Nor does a question's share right below this many: a remark on it waits
// for them.
inline constexpr int kFlagMinimum = 10;

struct LoggedAnswer {
    int section = 0;
    std::uint8_t chosen = 0; // 0 for none
    std::uint8_t right = 0;
    std::uint32_t hash = 0;
    // Several right answers: the sets (bits 0 to 4 for answers 1 to 5) of
    // the answers ticked and of the right ones; chosen and right stay 0.
    std::uint8_t chosenSet = 0;
    std::uint8_t rightSet = 0;
    // A typed answer or number: its text as the file writes it (see
    // EscapedAnswer), empty for none, and whether it was right; the fields
    // above stay 0.
    bool typed = false;
    bool typedRight = false;
    std::string_view typedText = {};
    // Matching: the set of its pairs, and for each pair (by its number in
    // the file) the right item chosen, 0 for none.
    std::uint8_t pairSet = 0;
    std::array<std::uint8_t, 5> matched{};
};

// Whether a logged answer was right (all of several right answers ticked).
bool LoggedRight(const LoggedAnswer& a);
// A matching question's pairs as answered, or as they are right: each pair's
// letter and the right item's chosen for it, "A→C B→—".
std::string MatchedText(const LoggedAnswer& a, bool right);

struct LoggedAttempt {
    std::uint32_t user = 0;      // index into AnswersLog::users
    int test = 0;                // 1 to 7
    std::array<char, 19> when{}; // "2026-09-01 10:05:00"
    // Where its answers stand in the file's text; they are read when a test
    // is analysed, so the file opens at the cost of its lines' heads.
    std::size_t answersAt = 0;
    std::size_t answersLength = 0;

    std::string_view whenText() const { return {when.data(), when.size()}; }
};

// The file as read once, kept whole: attempts in the order they ended.
struct AnswersLog {
    std::vector<platform::StoredText> users;
    std::vector<LoggedAttempt> attempts;
    std::size_t skippedLines = 0; // not in the form of a line, or of no test 1 to 7
    std::string_view text;        // the file's bytes, held by owner
    std::shared_ptr<const void> owner;
};

// The users file's text, when given, tells the attempts of a name made
// before its present registration: they count as another user's.
AnswersLog ParseAnswersLog(std::string text, std::string_view usersFile = {});
// One read of the file, and of the users file; a missing file reads as
// empty. Throws the run time's I/O error when it exists but cannot be read.
AnswersLog LoadAnswersLog(const std::string& file = kAnswersFile);

// The attempt's answers in the order asked; false (and nothing) when the
// list is not in the form the program writes, one that names a section twice
// included.
bool AttemptAnswers(const AnswersLog& log, const LoggedAttempt& attempt,
                    std::vector<LoggedAnswer>& into);

enum class AttemptChoice {
    LastOfEach, // each user's last attempt, as the register counts the last mark
    All,
};

// How many of an attempt's questions, in the order asked, it put before the
// student. The line keeps every question of the attempt, the unanswered ones
// with no answer (chosen 0); answers are given in order, so those after the
// last answer were never shown but for the first of them, which was on the
// screen when the time ran out or the attempt was ended as it stood.
std::size_t QuestionsReached(const std::vector<LoggedAnswer>& answers);

// One question as the attempts met it. A section whose text (or key) changed
// in a rebuilt test gives a row of its own for each form.
struct QuestionStats {
    int section = 0;
    std::uint32_t hash = 0;
    int right = 0; // the key, 1 to 5
    // Several right answers: their set (bits 0 to 4), and right is 0.
    unsigned rightSet = 0;
    int version = 1; // 1, 2, ... among the forms of the section, by first appearance
    int versions = 1;
    int asked = 0; // the attempts that put it before the student
    int correct = 0;
    std::array<int, 6> chosen{}; // [0] unanswered, [1] to [5] A to E
    // A typed answer or number: the wrong answers given most often, as first
    // typed, with how many gave them (the same once trimmed and case folded,
    // or the same number); most often first, kWrongTypedShown of them at most.
    bool typed = false;
    std::vector<std::pair<platform::StoredText, int>> wrongTyped;
    // Matching: its pairs (bits 0 to 4), and how often each pair was matched
    // right; chosen[0] counts the attempts that chose in no list.
    unsigned pairs = 0;
    std::array<int, 5> pairsRight{};
    // 100 * correlation of the question's score with the share right on the
    // rest of the attempt; none below kDiscriminationMinimum attempts or when
    // either side never varies.
    std::optional<double> discrimination;

    double facility() const { return asked == 0 ? 0.0 : 100.0 * correct / asked; }
    // A wrong answer chosen more often than the right one (the most chosen;
    // of several right answers, than the least chosen of them), or 0.
    int strongerDistractor() const;
};

inline constexpr std::size_t kWrongTypedShown = 3;

// "Частые неверные ответы: «шар» — 4, «круг» — 2"; empty when there are none.
std::string WrongTypedNote(const QuestionStats& q);

struct TestAnalysis {
    int attempts = 0;
    double meanShare = 0;                      // percent right, the mean over the attempts
    std::array<int, 6> marks{};                // [1] to [5]
    std::vector<QuestionStats> questions;      // by section, then by form
    std::vector<std::uint32_t> attemptIndexes; // the attempts counted, in file order
    int unreadable = 0; // attempts left out: their answers are not in the form
};

TestAnalysis AnalyseTest(const AnswersLog& log, int test, AttemptChoice choice);

// What the answers' table says in the answer's cell of a question the
// attempt never reached.
inline constexpr std::string_view kNotReached = "не показан";

// The answers of the attempts given (indexes into log.attempts) as a table:
// one row per question of each attempt, in the order asked. A question never
// put before the student (see QuestionsReached) says kNotReached and leaves
// its "right" cell empty: the attempt's rows still sum to its right answers,
// and a column's mean per question is the analysis' share right.
CsvRows AnswersCsvRows(const AnswersLog& log, const std::vector<std::uint32_t>& attemptIndexes);

// The question texts of test n's file as it stands, as quiz::ReadQuestionTexts
// gives them (indexed by section): a row whose hash matches one of them shows it.
std::vector<platform::StoredText> CurrentQuestionTexts(int test);

// The reasons a question looks wrong, joined by "; "; empty when none, and
// below kFlagMinimum attempts.
std::string QuestionFlags(const QuestionStats& q);
// What the remark's and the discrimination's cells tell besides the figure:
// from how many attempts they are given, when the question has fewer.
std::string FlagsNote(const QuestionStats& q);
std::string DiscriminationNote(const QuestionStats& q);
// "Пара B сопоставлена верно в 7 попытках из 10": a matching question's
// pair (1 to 5) as its answer column's tooltip tells it; empty for no pair.
std::string PairNote(const QuestionStats& q, int pair);
// "Вопрос задан в 3 попытках; без ответа — 1": the count of the answers'
// column, the questions left unanswered included.
std::string AskedNote(const QuestionStats& q);
// The same said of the columns, for their headers.
std::string FlagsColumnNote();
std::string AskedColumnNote();
std::string DiscriminationColumnNote();
// "Попыток: 12; верных в среднем: 63,4%; оценки: 5 — 3, 4 — 4, ..."
std::string AnalysisSummary(const TestAnalysis& a);
// "A" to "E"; empty for none.
std::string AnswerLetter(int number);
// The letters of a set of answers (bits 0 to 4), "AC"; empty for none.
std::string AnswerLetters(unsigned set);
// One decimal with a comma, as the settings write it: "63,4".
std::string FormatPercent(double value);

} // namespace progress
