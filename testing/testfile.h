#pragma once

#include "platform/storedtext.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quiz {

// "\data\tests\" + test name + ".ini", after the current directory.
std::string TestFileName(std::string_view testName);

// The keys of a question's section, in the order the builder writes them:
// the question, the answers A to E, the right answer's number.
inline constexpr std::array<const char*, 7> kQuestionKeys = {"q",  "a1", "a2", "a3",
                                                             "a4", "a5", "ap"};

struct Question {
    platform::StoredText text;
    std::array<platform::StoredText, 5> answers; // A to E, as stored (with their prefix)
    // Matching: the left item of each pair, "m1" to "m5"; answer k is its right item.
    std::array<platform::StoredText, 5> lefts;
    platform::StoredText picture; // "img": a picture's file name beside the test file, or empty
};

// Whether an answer is one to show: a question of a bank may have fewer
// than five, the rest empty (or blank).
bool HoldsAnswer(platform::StoredView answer);

// Why a picture's name ("img") cannot stand, as the end of a sentence, or
// nothing: it is a file name relative to the test file's folder (subfolders
// with "/" or "\\"), never absolute, no ".." or empty part, no character
// Windows forbids in a name, ending .png, .jpg, .jpeg or .svg in any case.
// Whether the file is there is not asked: a missing one is told on the screen.
std::optional<std::string> PictureNameFault(std::string_view name);
// The path (UTF-8, the system's separators) of a question's picture beside
// the test file ("\\data\\tests\\test1.ini" as the INI functions name it).
std::string PicturePath(std::string_view testFile, platform::StoredView picture);

// What a question asks, from its optional key "type": none is one choice
// of up to five, as every older file holds.
enum class QuestionType { OneChoice, Several, TrueFalse, Typed, Number, Matching };

// "type" values as stored: "several" (any of up to five answers right, "ap"
// then lists their numbers, e.g. "135") and "truefalse" (answer 1 true,
// 2 false, "ap" the right one).
inline constexpr std::string_view kSeveralType = "several";
inline constexpr std::string_view kTrueFalseType = "truefalse";
// "typed" (a word or phrase typed, "a1" to "a5" the accepted ones), "number"
// (a number typed, each accepted one "3.5", "3:0.1" with its tolerance or
// "1..5" a range) and "matching" (the pairs "m1"-"a1" to "m5"-"a5"); "ap"
// lists the answers that count: the accepted ones, or the pairs, while
// another right item of a matching question is offered in every list.
inline constexpr std::string_view kTypedType = "typed";
inline constexpr std::string_view kNumberType = "number";
inline constexpr std::string_view kMatchingType = "matching";
inline constexpr std::array<const char*, 5> kLeftKeys = {"m1", "m2", "m3", "m4", "m5"};
inline constexpr const char* kPictureKey = "img";
// The optional key of partial credit for several right answers: a percentage
// per answer 1 to 5, separated by ";" ("50;50;-100;0;0"); missing, the
// question scores all or nothing.
inline constexpr const char* kWeightsKey = "w";

// The captions of a true/false question's two answers, whatever its file
// holds.
inline constexpr std::string_view kTrueCaption = "Дұрыс / Верно";
inline constexpr std::string_view kFalseCaption = "Қате / Неверно";

QuestionType TypeNamed(std::string_view stored);
// Whether "ap" of the type is a set of digits ("135") rather than one.
bool ListsAnswers(QuestionType type);
// Whether the type is answered by typing.
bool IsTyped(QuestionType type);
std::string_view TypeName(QuestionType type);

// A set of answers (1 to 5) as bits 0 to 4, and its one-number form kept by
// the answers log and the kept attempt: the numbers' digits in increasing
// order (A and C: 13). Digits that are not such a set give 0.
unsigned AnswerSet(int digits);
int AnswerDigits(unsigned set);
// "135" as a set; anything else (repeats, other characters, none) 0.
unsigned AnswerSetOf(std::string_view digits);

// What an answer is scored against.
struct AnswerKey {
    QuestionType type = QuestionType::OneChoice;
    unsigned right = 0; // the right answers' set; empty when "ap" is no such key
    std::optional<std::array<double, 5>> weights; // percent per answer 1 to 5
};

// "50;50;-100;0;0" as percentages; nothing when it is not five numbers of
// -100 to 100.
std::optional<std::array<double, 5>> WeightsOf(std::string_view text);
std::string WeightsText(const std::array<double, 5>& weights);

// The score, 0 to 1, of the answers ticked (a set) among those shown (a set).
// All or nothing without weights; with them their sum, never below 0 nor
// above 1. Ticking every answer shown scores nothing when fewer are right.
double Score(const AnswerKey& key, unsigned ticked, unsigned shown);

// Whether a typed answer is an accepted one: blanks around it and doubled
// inside do not count, nor does letter case; letters do (a Kazakh letter is
// not its Russian look-alike).
bool TypedMatches(platform::StoredView typed, platform::StoredView accepted);
// The typed text as compared: trimmed, blanks single, letters folded.
std::string TypedForm(platform::StoredView typed);

// An accepted number: [low, high].
struct NumberRange {
    double low = 0.0;
    double high = 0.0;
};
// "3.5", "3:0.1" or "1..5" (a comma taken for the point); nothing for
// anything else, a negative tolerance or a range the wrong way round.
std::optional<NumberRange> NumberRangeOf(std::string_view text);
// A number as typed ("3,5" too, blanks around it ignored); nothing when it is none.
std::optional<double> TypedNumber(std::string_view text);

// Scores of the typed types, 0 or 1: the typed text against the answers
// (a1 to a5) that "ap" names.
double ScoreTyped(const std::array<platform::StoredText, 5>& answers, unsigned accepted,
                  platform::StoredView typed);
double ScoreNumber(const std::array<platform::StoredText, 5>& answers, unsigned accepted,
                   platform::StoredView typed);
// Matching scores the share of its pairs matched right: matched[k] is the
// right item chosen (its number in the file) for the left item of pair k + 1.
double ScoreMatching(unsigned pairs, const std::array<int, 5>& matched);

// An answer as the screen gives it: the place chosen (1 to 5 for A to E) or
// the places ticked (AnswerDigits' form), the text typed, or for matching the
// place (1 to 5) chosen in the list beside each pair's left item, 0 for none.
struct GivenAnswer {
    int chosen = 0;
    std::array<int, 5> matched{};
    platform::StoredText typed;

    GivenAnswer() = default;
    GivenAnswer(int choice) : chosen(choice) {} // NOLINT: a choice is an answer
    static GivenAnswer Typed(platform::StoredText text);
    static GivenAnswer Matched(const std::array<int, 5>& places);

    bool operator==(const GivenAnswer& other) const;
    bool operator!=(const GivenAnswer& other) const { return !(*this == other); }
};

// A whole question as a test file holds it.
struct StoredQuestion {
    Question question;
    int right = 1; // "ap", 1 to 5; 0 when a section read alone holds no such digit
    AnswerKey key; // the type and the right answers' set, of every type
};

// "1" to "5", an answer's number as the file gives it, as a number; anything
// else 0.
int AnswerNumber(std::string_view digit);

// Each call is one scrambled read of the file; nothing is cached, so a file
// replaced between two tests is read anew.
// The question of a section with its answers and its right answer.
StoredQuestion ReadQuestion(std::string_view file, int number);
// "vsego" through the run time's conversion; throws when it is no integer.
int ReadQuestionTotal(std::string_view file);

// A test file holds a few dozen questions; more is no test file.
inline constexpr int kMostQuestions = 1000;

// The question texts of the file, indexed by section (0 unused), as many as
// its "vsego" says and at most kMostQuestions, all from one read of the file.
// A section without a question gives an empty text; a file that cannot be
// read, or whose "vsego" is no integer, gives none.
std::vector<platform::StoredText> ReadQuestionTexts(std::string_view file);

// Why a test file cannot serve a test (a sentence that names the file), or
// nothing when it can: the file exists, "vsego" is an integer of at least 1,
// the sections "1" to "vsego" hold all seven keys and each "ap" is one of
// "1" to "5".
std::optional<std::string> CheckTestFile(std::string_view file);

// The same for a file named by its full path, with the questions "1" to
// "vsego" read from that one look at the file when it can serve a test.
struct WholeTestFile {
    std::optional<std::string> refusal;
    std::vector<StoredQuestion> questions;
};
WholeTestFile ReadWholeTestFile(const std::string& path);

} // namespace quiz
