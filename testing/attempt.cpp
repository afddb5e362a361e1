/*
 * Plans and runs one test attempt. PlanAttempt picks which sections are asked, in what order, and
 * how each question's five answers are rearranged, using AttemptRandom's own uniform draws.
 * AskedQuestion then maps a 1-based position in the attempt to its stored section and builds what
 * the student sees, and StoredAnswer, StoredAnswers and StoredMatches turn the shown buttons back
 * into the file's answer numbers so that ScoreGiven can score them. A null Attempt, or a position
 * outside it, shows the file's sections as they stand. The timer helpers format and pace the
 * countdown.
 */
#include "testing/attempt.h"

#include "platform/codec.h"

#include <algorithm>
#include <exception>
#include <numeric>

namespace quiz {

// Four words from the random device feed a seed_seq, so the engine's whole state is seeded, not
// from one 32-bit number.
AttemptRandom::AttemptRandom() {
    std::uint32_t words[4] = {};
    try {
        std::random_device device;
        for (auto& w : words)
            w = device();
    } catch (const std::exception&) {
        // No random device: the time still differs from one run to the next.
        words[0] = static_cast<std::uint32_t>(
            std::chrono::high_resolution_clock::now().time_since_epoch().count());
    }
    std::seed_seq seeds(std::begin(words), std::end(words));
    engine_.seed(seeds);
}

// A fixed seed gives the same sequence of draws, and so the same plan, on every run.
AttemptRandom::AttemptRandom(std::uint32_t seed) : engine_(seed) {}

// Returns a uniform number from 0 to n-1, and n must be at least 1. For n = 3 the range 2^32
// leaves remainder 1, so limit is 4294967295 and only that single top value is drawn again.
int AttemptRandom::below(int n) {
    // The engine's own numbers, cut to a whole multiple of n so that no
    // remainder is favoured; the distributions of the library differ between
    // run times, this does not.
    const std::uint64_t range = std::uint64_t{std::mt19937::max()} - std::mt19937::min() + 1;
    const std::uint64_t bound = static_cast<std::uint64_t>(n);
    const std::uint64_t limit = range - range % bound;
    std::uint64_t x = 0;
    do
        x = engine_() - std::mt19937::min();
    while (x >= limit);
    return static_cast<int>(x % bound);
}

std::chrono::milliseconds SteadyAttemptClock::now() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
}

Attempt PlanAttempt(const TestOptions& options, int total, AttemptRandom& random) {
    Attempt a;
    // A draw counts only when it is positive and smaller than the total; otherwise every section
    // is asked. With total 10 and draw 3, three sections are asked.
    const int asked = options.draw > 0 && options.draw < total ? options.draw : total;
    std::vector<int> numbers(static_cast<std::size_t>(std::max(total, 0)));
    // Section numbers are 1-based, as AskedSection returns them.
    std::iota(numbers.begin(), numbers.end(), 1);
    if (asked < total || options.shuffleQuestions) {
        // The first `asked` steps of a Fisher-Yates shuffle: a draw in random order.
        for (int i = 0; i < asked; ++i)
            std::swap(numbers[static_cast<std::size_t>(i)],
                      numbers[static_cast<std::size_t>(i + random.below(total - i))]);
    }
    numbers.resize(static_cast<std::size_t>(std::max(asked, 0)));
    // Without shuffling, a draw still comes back in the file's order: drawn 7, 2, 9 becomes 2, 7,
    // 9.
    if (!options.shuffleQuestions)
        std::sort(numbers.begin(), numbers.end());
    a.questions = std::move(numbers);
    for (std::size_t q = 0; q < a.questions.size(); ++q) {
        std::array<int, 5> order = {1, 2, 3, 4, 5};
        if (options.shuffleAnswers) {
            // A full backward Fisher-Yates over the five answer numbers; without shuffling each
            // order stays 1 to 5.
            for (int i = 4; i > 0; --i)
                std::swap(order[static_cast<std::size_t>(i)],
                          order[static_cast<std::size_t>(random.below(i + 1))]);
        }
        a.letters.push_back(order);
    }
    // Numbering in the texts is stripped whenever the order shown differs from the file's, so a
    // "3. " prefix cannot mislead.
    a.stripQuestionPlaces = options.shuffleQuestions || asked < total;
    a.stripAnswerPlaces = options.shuffleAnswers;
    // A negative minute count gives a zero limit.
    a.limit = std::chrono::minutes(std::max(options.minutes, 0));
    return a;
}

std::optional<Attempt> PlanAttempt(std::string_view file, AttemptRandom& random) {
    const TestOptions options = ReadTestOptions(file);
    // Without any option set there is no plan; callers then pass a null Attempt and the questions
    // are shown unchanged.
    if (!options.any())
        return std::nullopt;
    return PlanAttempt(options, ReadQuestionTotal(file), random);
}

namespace {

bool blank(std::string_view rest) {
    return rest.find_first_not_of(" \t") == std::string_view::npos;
}

bool inAttempt(int position, const Attempt* attempt) {
    return attempt != nullptr && position >= 1 && position <= attempt->total();
}

} // namespace

platform::StoredText WithoutAnswerPlace(platform::StoredView text) {
    const std::string_view t = text.bytes();
    // Strips "A) " to "E) " only when text follows: "B) Paris" becomes "Paris", while "B) " alone
    // is kept.
    if (t.size() >= 3 && t[0] >= 'A' && t[0] <= 'E' && t[1] == ')' && t[2] == ' ' &&
        !blank(t.substr(3)))
        return platform::StoredText::fromBytes(std::string(t.substr(3)));
    return platform::StoredText(text);
}

platform::StoredText WithoutQuestionPlace(platform::StoredView text) {
    const std::string_view t = text.bytes();
    std::size_t digits = 0;
    while (digits < t.size() && t[digits] >= '0' && t[digits] <= '9')
        ++digits;
    // Needs digits, a dot, a blank and then text: "12. Capital?" becomes "Capital?", but "12.5" or
    // "12. " is kept.
    if (digits > 0 && t.size() >= digits + 2 && t[digits] == '.' && t[digits + 1] == ' ' &&
        !blank(t.substr(digits + 2)))
        return platform::StoredText::fromBytes(std::string(t.substr(digits + 2)));
    return platform::StoredText(text);
}

int AskedSection(int position, const Attempt* attempt) {
    // Outside the attempt, a position is its own section number.
    if (!inAttempt(position, attempt))
        return position;
    return attempt->questions[static_cast<std::size_t>(position - 1)];
}

std::array<int, 5> ShownPlaces(const std::array<int, 5>& order, const Question& question) {
    std::array<int, 5> places{};
    std::size_t next = 0;
    for (const int number : order) {
        // Places hold stored answer numbers in shown order, skipping empty answers and leaving
        // zeros at the end: order {3,1,5,2,4} with only answers 1 to 3 filled gives {3,1,2,0,0}.
        if (number >= 1 && number <= 5 &&
            HoldsAnswer(question.answers[static_cast<std::size_t>(number - 1)]))
            places[next++] = number;
    }
    return places;
}

ShownQuestion AskedQuestion(std::string_view file, int position, const Attempt* attempt) {
    ShownQuestion shown;
    shown.section = AskedSection(position, attempt);
    StoredQuestion stored = ReadQuestion(file, shown.section);
    shown.right = stored.right;
    shown.key = stored.key;
    shown.picture = stored.question.picture;
    // Typed and number questions have no choices to arrange; their accepted answers go along for
    // scoring.
    if (IsTyped(stored.key.type)) {
        shown.text = stored.question.text;
        shown.accepted = stored.question.answers;
        return shown;
    }
    if (stored.key.type == QuestionType::Matching) {
        // The left items stay in the file's order, the lists beside them are shuffled.
        for (std::size_t k = 0; k < shown.lefts.size(); ++k) {
            // Only the left items whose bit is set in the key are shown, and the rest stay empty;
            // matching then goes on below, where its answers are arranged like choices.
            if ((stored.key.right & (1u << k)) != 0)
                shown.lefts[k] = stored.question.lefts[k];
        }
    }
    if (stored.key.type == QuestionType::TrueFalse) {
        // Never shuffled, and in words the student reads, whatever the file holds.
        shown.text = stored.question.text;
        // Two fixed places, so button 1 always stores answer 1 and button 2 always stores answer
        // 2.
        shown.places = {1, 2, 0, 0, 0};
        shown.answers[0] = platform::codec::encode(kTrueCaption);
        shown.answers[1] = platform::codec::encode(kFalseCaption);
        return shown;
    }
    // The attempt's order is used only for a position inside it; otherwise the places follow the
    // file.
    const bool ordered = inAttempt(position, attempt);
    const Question& q = stored.question;
    shown.places = ShownPlaces(ordered ? attempt->letters[static_cast<std::size_t>(position - 1)]
                                       : std::array<int, 5>{1, 2, 3, 4, 5},
                               q);
    shown.text = ordered && attempt->stripQuestionPlaces ? WithoutQuestionPlace(q.text) : q.text;
    for (std::size_t k = 0; k < shown.answers.size(); ++k) {
        if (shown.places[k] == 0)
            continue;
        const auto& a = q.answers[static_cast<std::size_t>(shown.places[k] - 1)];
        shown.answers[k] = ordered && attempt->stripAnswerPlaces ? WithoutAnswerPlace(a) : a;
    }
    return shown;
}

int StoredAnswer(int button, const ShownQuestion& shown) {
    // The button is a 1-based shown place; out of range or an empty place gives 0, meaning no
    // answer.
    return button >= 1 && button <= 5 ? shown.places[static_cast<std::size_t>(button - 1)] : 0;
}

unsigned StoredAnswers(unsigned places, const ShownQuestion& shown) {
    unsigned set = 0;
    for (int place = 1; place <= 5; ++place) {
        // Translates shown-place bits into stored-answer bits: with places {3,1,2,0,0}, buttons 1
        // and 2 (0b011) give answers 3 and 1 (0b101).
        const int n = (places & (1u << (place - 1))) != 0 ? StoredAnswer(place, shown) : 0;
        if (n != 0)
            set |= 1u << (n - 1);
    }
    return set;
}

unsigned ShownAnswers(const ShownQuestion& shown) {
    // All five places at once: the set of stored answers the student could see.
    return StoredAnswers(0x1f, shown);
}

std::array<int, 5> StoredMatches(const std::array<int, 5>& places, const ShownQuestion& shown) {
    std::array<int, 5> matched{};
    for (std::size_t k = 0; k < matched.size(); ++k) {
        // Each shown left item's chosen place becomes its stored answer; hidden left items stay 0.
        if ((shown.key.right & (1u << k)) != 0)
            matched[k] = StoredAnswer(places[k], shown);
    }
    return matched;
}

double ScoreGiven(const ShownQuestion& shown, const GivenAnswer& given) {
    switch (shown.key.type) {
    case QuestionType::Typed:
        return ScoreTyped(shown.accepted, shown.key.right, given.typed);
    case QuestionType::Number:
        return ScoreNumber(shown.accepted, shown.key.right, given.typed);
    case QuestionType::Matching:
        return ScoreMatching(shown.key.right, StoredMatches(given.matched, shown));
    case QuestionType::Several:
        return Score(shown.key, StoredAnswers(AnswerSet(given.chosen), shown), ShownAnswers(shown));
    case QuestionType::OneChoice:
    case QuestionType::TrueFalse:
        break;
    }
    // One-choice and true-false questions take a single button; any other value counts as none
    // chosen.
    const int button = given.chosen >= 1 && given.chosen <= 5 ? given.chosen : 0;
    return Score(shown.key, StoredAnswers(button == 0 ? 0 : 1u << (button - 1), shown),
                 ShownAnswers(shown));
}

std::chrono::milliseconds TimeLeft(const Attempt& attempt, std::chrono::milliseconds start,
                                   std::chrono::milliseconds now) {
    // Clamped so that an expired attempt shows zero, never a negative time.
    return std::max(std::chrono::milliseconds(0), start + attempt.limit - now);
}

std::string MinutesAndSeconds(std::chrono::milliseconds left) {
    // Rounds up to whole seconds, so the display reads 00:00 only at zero: 59001 ms gives 60 s,
    // "01:00", and 1 ms gives "00:01".
    const long long seconds = (std::max(static_cast<long long>(left.count()), 0LL) + 999) / 1000;
    const auto twoDigits = [](long long n) { return (n < 10 ? "0" : "") + std::to_string(n); };
    return twoDigits(seconds / 60) + ":" + twoDigits(seconds % 60);
}

std::string TimeLeftText(std::chrono::milliseconds left) {
    return "Қалған уақыт / Осталось: " + MinutesAndSeconds(left);
}

bool InLastMinute(std::chrono::milliseconds left) {
    // Includes zero, so an expired attempt also counts as being in its last minute.
    return left <= std::chrono::minutes(1);
}

std::chrono::milliseconds UntilNextSecond(std::chrono::milliseconds left) {
    // The wait until the rounded-up display changes: with 59001 ms left, 1 ms brings "00:59"; an
    // exact second, or a negative time, waits a full 1000 ms.
    const auto rest = left % std::chrono::seconds(1);
    return rest.count() > 0 ? rest : std::chrono::milliseconds(1000);
}

} // namespace quiz
