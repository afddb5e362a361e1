#pragma once

#include "platform/storedtext.h"
#include "testing/options.h"
#include "testing/testfile.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace quiz {

// The random source of the attempts' draws and orders: seeded from the
// system's random device, or from a fixed seed where a test needs to know.
class AttemptRandom {
public:
    AttemptRandom();
    explicit AttemptRandom(std::uint32_t seed);
    // A whole number from 0 to n - 1, each equally likely (n at least 1).
    int below(int n);

private:
    std::mt19937 engine_;
};

// The clock of the time limits: monotonic, so that a change of the system
// time neither shortens nor extends an attempt. Tests put their own in place.
class AttemptClock {
public:
    virtual ~AttemptClock() = default;
    virtual std::chrono::milliseconds now() const = 0;
};

class SteadyAttemptClock : public AttemptClock {
public:
    std::chrono::milliseconds now() const override;
};

// One attempt at a test file with options: the questions it asks in the
// order shown, and the stored answer under each letter of each of them.
struct Attempt {
    std::vector<int> questions;              // section numbers, in the order asked
    std::vector<std::array<int, 5>> letters; // per question asked: stored answer (1 to 5) at A to E
    // Places that the texts carry ("3. ", "A) ") are wrong once the order
    // changes: they are then left out.
    bool stripQuestionPlaces = false;
    bool stripAnswerPlaces = false;
    std::chrono::milliseconds limit{0}; // 0: no time limit

    int total() const { return static_cast<int>(questions.size()); }
};

// Draws and orders an attempt over the questions 1 to total. A draw of 0 or
// of total or more asks them all; drawn questions keep the file's order
// unless the questions are shuffled.
Attempt PlanAttempt(const TestOptions& options, int total, AttemptRandom& random);

// The attempt at the file, or nothing when the file has no options: it is then
// asked as stored, question by question. Throws the conversion error when
// "vsego" is no integer.
std::optional<Attempt> PlanAttempt(std::string_view file, AttemptRandom& random);

// A text without the place it carries, or unchanged when it carries none or
// nothing would remain: an answer's "A) " to "E) ", a question's "12. ".
platform::StoredText WithoutAnswerPlace(platform::StoredView text);
platform::StoredText WithoutQuestionPlace(platform::StoredView text);

// The section asked at a 1-based position: the position itself without an
// attempt.
int AskedSection(int position, const Attempt* attempt);

// A question as shown, with what its answer is checked against: kept from
// the one read of its section until it is answered.
struct ShownQuestion : Question {
    int section = 0; // in the test file
    int right = 0;   // "ap": the right answer's number in the file, 1 to 5; 0 when no such digit
    // The answer's number in the file (1 to 5) at each place A to E, 0 at a
    // place left empty: the one map from a place shown to the answer that the
    // logs, the analysis and the review keep.
    std::array<int, 5> places{};
    AnswerKey key; // its type and what its answer is scored against
    // A typed answer or number: the accepted ones, never shown.
    std::array<platform::StoredText, 5> accepted;
};

// The answers' numbers at the places A to E: those of `order` (the file's
// numbers in the attempt's order) that hold an answer, from A down, then 0,
// so that a question of two answers shows A and B whatever the order.
std::array<int, 5> ShownPlaces(const std::array<int, 5>& order, const Question& question);

// The question at a position as shown: its answers in the attempt's order,
// from A down.
ShownQuestion AskedQuestion(std::string_view file, int position, const Attempt* attempt);
// The number (1 to 5) in the file of the answer at the chosen place (1 to 5
// for A to E); 0 for none or for a place left empty.
int StoredAnswer(int button, const ShownQuestion& shown);
// The same for a set of places (bits 0 to 4 for A to E): the set of the
// answers' numbers in the file.
unsigned StoredAnswers(unsigned places, const ShownQuestion& shown);
// The answers shown, as a set of their numbers in the file.
unsigned ShownAnswers(const ShownQuestion& shown);
// Matching: the right item (its number in the file) chosen for each pair's
// left item, from the places chosen in the lists.
std::array<int, 5> StoredMatches(const std::array<int, 5>& places, const ShownQuestion& shown);
// The score (0 to 1) of an answer given to the question shown.
double ScoreGiven(const ShownQuestion& shown, const GivenAnswer& given);

inline constexpr std::string_view kTimeUpMessage =
    "Уақыт бітті: жауап берілмеген сұрақтар қате деп есептелді.\n"
    "Время истекло: вопросы без ответа засчитаны как неверные.";

// Time left of an attempt that started at `start`, never below zero.
std::chrono::milliseconds TimeLeft(const Attempt& attempt, std::chrono::milliseconds start,
                                   std::chrono::milliseconds now);
// "09:59": the minutes and seconds left, rounded up.
std::string MinutesAndSeconds(std::chrono::milliseconds left);
// "Қалған уақыт / Осталось: 09:59": minutes and seconds left, rounded up, so
// that 00:00 shows only when the time is up.
std::string TimeLeftText(std::chrono::milliseconds left);
// The countdown turns red within the last minute.
bool InLastMinute(std::chrono::milliseconds left);
// How long the countdown's text stays as it is: until the time left passes
// its next whole second.
std::chrono::milliseconds UntilNextSecond(std::chrono::milliseconds left);

} // namespace quiz
