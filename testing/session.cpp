/*
 * Runs a test through a SessionState: StartTest asks the first question, Answer scores each
 * answer, records it and moves to the next, and GradeTest turns right answers plus partial points
 * into a percent and a mark from 1 to 5. ResumeTest replays kept answers through the same Answer
 * path, and EndAsItStands closes an unfinished attempt, with RunOut recording the questions left
 * as unanswered. SaveMarks and RecordTest write the marks flagged in UnsavedMarks to the users
 * file.
 */
#include "testing/session.h"

#include "accounts/scrambled.h"
#include "accounts/users.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "platform/rtlerror.h"
#include "platform/strtoint.h"

#include <algorithm>

namespace quiz {

// "RadioButton3" passes "3" to AnswerNumber; a name without that prefix gives 0.
int ChosenAnswerNumber(std::string_view componentName) {
    constexpr std::string_view button = "RadioButton";
    if (componentName.substr(0, button.size()) != button)
        return 0;
    return AnswerNumber(componentName.substr(button.size()));
}

// Compares in integers to avoid division: 12 of 15 gives 1200 >= 1200, mark 5; 11 of 15 gives
// 1100, below 1200 but above 900, mark 4.
int MarkFor(int correct, int total) {
    const long long share = 100LL * correct;
    if (share >= 80LL * total)
        return 5;
    if (share >= 60LL * total)
        return 4;
    if (share >= 40LL * total)
        return 3;
    if (share >= 20LL * total)
        return 2;
    return 1;
}

// The same thresholds as MarkFor (mark 5 needs 20*4 = 80 percent): 7.5 points of 10 gives 750, at
// least 600, so mark 4.
int MarkForPoints(double points, int total) {
    const double share = 100.0 * points;
    for (const int mark : {5, 4, 3, 2}) {
        if (share >= 20.0 * (mark - 1) * total)
            return mark;
    }
    return 1;
}

std::string CurrentTestFile(const accounts::SessionState& state) {
    return TestFileName(state.CurrentTest);
}

std::vector<AnsweredQuestion> TestRecord::missed() const {
    std::vector<AnsweredQuestion> wrong;
    for (const auto& a : answers) {
        if (!a.right)
            wrong.push_back(a);
    }
    return wrong;
}

// Only one or two digits after "test": "test7" gives 7, "test12" gives 12, and "test", "test123"
// or "Test1" give 0.
int TestNumber(std::string_view testName) {
    constexpr std::string_view prefix = "test";
    if (testName.substr(0, prefix.size()) != prefix || testName.size() == prefix.size() ||
        testName.size() > prefix.size() + 2)
        return 0;
    int n = 0;
    for (const char c : testName.substr(prefix.size())) {
        if (c < '0' || c > '9')
            return 0;
        n = n * 10 + (c - '0');
    }
    return n;
}

namespace {

[[noreturn]] void throwNoQuestions(const std::string& file) {
    throw platform::RtlError("Файл теста \"" + platform::profilePath(file) +
                             "\": число вопросов меньше 1!");
}

} // namespace

// Without an attempt QuestionTotal is left as it was; Answer reads it from the file. The record is
// reset only after the first question is read, so a failing read leaves it untouched.
ShownQuestion StartTest(accounts::SessionState& state, TestRecord* record, const Attempt* attempt) {
    state.QuestionNo = 1;
    state.CorrectCount = 0;
    state.PartialPoints = 0;
    if (attempt != nullptr)
        state.QuestionTotal = attempt->total();
    ShownQuestion first = AskedQuestion(CurrentTestFile(state), 1, attempt);
    if (record != nullptr)
        *record = TestRecord{state.CurrentTest, {}};
    return first;
}

namespace {

// A question as the record keeps it, answered or not.
AnsweredQuestion recorded(int number, const ShownQuestion& q) {
    // Types that list answers keep the right ones as digits; other types keep the stored right
    // text. Pairs are kept only for matchings.
    AnsweredQuestion a;
    a.number = number;
    a.text = q.text;
    a.section = q.section;
    a.type = q.key.type;
    a.several = q.key.type == QuestionType::Several;
    a.rightAnswer = ListsAnswers(q.key.type) ? AnswerDigits(q.key.right) : q.right;
    if (q.key.type == QuestionType::Matching)
        a.pairs = q.key.right;
    return a;
}

// The answers of a set (numbers in the file) as the student saw them.
platform::StoredText givenWords(const ShownQuestion& q, unsigned set) {
    // places[k] is the file number of the answer shown at k, and bit n-1 of set stands for number
    // n: set 0b101 picks answers 1 and 3, in screen order, joined by "; ".
    platform::StoredText words;
    for (std::size_t k = 0; k < q.places.size(); ++k) {
        const int n = q.places[k];
        if (n == 0 || (set & (1u << (n - 1))) == 0)
            continue;
        if (!words.empty())
            words += platform::asciiStored("; ");
        words += WithoutAnswerPlace(q.answers[k]);
    }
    return words;
}

platform::StoredText matchedWords(const ShownQuestion& q, const std::array<int, 5>& matched) {
    // Only left items marked in key.right and given a place are written, each left text joined to
    // the answer at its chosen place by the separator bytes.
    platform::StoredText words;
    for (std::size_t k = 0; k < matched.size(); ++k) {
        if ((q.key.right & (1u << k)) == 0 || matched[k] == 0)
            continue;
        if (!words.empty())
            words += platform::asciiStored("; ");
        words += q.lefts[k] + platform::StoredText::fromBytes(" \x97 ") +
                 givenWords(q, 1u << (matched[k] - 1));
    }
    return words;
}

} // namespace

AnswerResult Answer(accounts::SessionState& state, const GivenAnswer& given, ShownQuestion& asked,
                    TestRecord* record, const Attempt* attempt) {
    // A score of 1 or more counts as right; a lower score is added to PartialPoints, so a wrong
    // answer scoring 0 adds nothing.
    const double score = ScoreGiven(asked, given);
    const bool right = score >= 1.0;
    if (right)
        ++state.CorrectCount;
    else
        state.PartialPoints += score;
    if (record != nullptr) {
        AnsweredQuestion a = recorded(state.QuestionNo, asked);
        a.right = right;
        a.score = score;
        // Each branch turns what was chosen on screen into the file's numbering before writing the
        // words given.
        switch (asked.key.type) {
        case QuestionType::Several:
            a.chosen = AnswerDigits(StoredAnswers(AnswerSet(given.chosen), asked));
            a.given = givenWords(asked, AnswerSet(a.chosen));
            break;
        case QuestionType::Typed:
        case QuestionType::Number:
            a.typed = given.typed;
            a.given = given.typed;
            break;
        case QuestionType::Matching:
            a.matched = StoredMatches(given.matched, asked);
            a.given = matchedWords(asked, a.matched);
            break;
        case QuestionType::OneChoice:
        case QuestionType::TrueFalse:
            a.chosen = StoredAnswer(given.chosen, asked);
            a.given =
                a.chosen == 0 ? platform::StoredText() : givenWords(asked, 1u << (a.chosen - 1));
            break;
        }
        record->answers.push_back(std::move(a));
    }
    ++state.QuestionNo;
    const std::string file = CurrentTestFile(state);
    // The total is read again after each answer, from the attempt or the file; a total below 1
    // throws.
    state.QuestionTotal = attempt != nullptr ? attempt->total() : ReadQuestionTotal(file);
    if (state.QuestionTotal < 1)
        throwNoQuestions(file);
    // With 10 questions, the tenth answer makes QuestionNo 11 and returns Finished, leaving asked
    // unchanged.
    if (state.QuestionNo <= state.QuestionTotal) {
        asked = AskedQuestion(file, state.QuestionNo, attempt);
        return AnswerResult::NextQuestion;
    }
    return AnswerResult::Finished;
}

void RunOut(accounts::SessionState& state, const Attempt& attempt, const ShownQuestion& onScreen,
            TestRecord* record) {
    if (record != nullptr) {
        const std::string file = CurrentTestFile(state);
        // Starts at the question on screen (at least 1) and reuses it rather than asking it again;
        // QuestionNo is then set past the end so grading counts every question.
        for (int position = std::max(state.QuestionNo, 1); position <= attempt.total();
             ++position) {
            const ShownQuestion q =
                position == state.QuestionNo ? onScreen : AskedQuestion(file, position, &attempt);
            // Unanswered: no answer chosen, kept for the review and the answers log.
            record->answers.push_back(recorded(position, q));
        }
    }
    state.QuestionTotal = attempt.total();
    state.QuestionNo = attempt.total() + 1;
}

ShownQuestion ResumeTest(accounts::SessionState& state, const std::vector<GivenAnswer>& answers,
                         bool& finished, TestRecord* record, const Attempt* attempt) {
    // Answers past the last question are ignored once Answer says Finished.
    ShownQuestion asked = StartTest(state, record, attempt);
    finished = false;
    for (const GivenAnswer& given : answers) {
        if (Answer(state, given, asked, record, attempt) == AnswerResult::Finished) {
            finished = true;
            break;
        }
    }
    return asked;
}

void EndAsItStands(accounts::SessionState& state, const std::vector<GivenAnswer>& answers,
                   TestRecord* record, const Attempt* attempt) {
    bool finished = false;
    const ShownQuestion onScreen = ResumeTest(state, answers, finished, record, attempt);
    if (finished)
        return;
    if (attempt != nullptr) {
        RunOut(state, *attempt, onScreen, record);
        return;
    }
    // A test without options is asked as stored: its questions in order.
    Attempt asStored;
    const std::string file = CurrentTestFile(state);
    const int total = ReadQuestionTotal(file);
    if (total < 1)
        throwNoQuestions(file);
    for (int n = 1; n <= total; ++n) {
        asStored.questions.push_back(n);
        // Letters 1 to 5 keep each question's answers in the stored order.
        asStored.letters.push_back({1, 2, 3, 4, 5});
    }
    RunOut(state, asStored, onScreen, record);
}

void GradeTest(accounts::SessionState& state) {
    const double points = state.CorrectCount + state.PartialPoints;
    // 7 right plus 0.5 partial of 10 gives 75 percent. The test number comes from after "test",
    // and only marks 1 to 12 are stored and flagged unsaved.
    state.Percent = points / state.QuestionTotal * 100.0;
    // Whole points are compared exactly, as they always were.
    state.Mark = state.PartialPoints > 0 ? MarkForPoints(points, state.QuestionTotal)
                                         : MarkFor(state.CorrectCount, state.QuestionTotal);
    const int n = platform::StrToInt(std::string_view(state.CurrentTest).substr(4));
    if (n >= 1 && n <= 12) {
        state.UserMarks[static_cast<std::size_t>(n)] = static_cast<std::uint8_t>(state.Mark);
        state.UnsavedMarks.set(static_cast<std::size_t>(n));
    }
}

void UnlockPassed(accounts::SessionState& state, MenuItems& menu) {
    // Every test with a mark of 3 or more gets its menu item enabled.
    for (int n = 1; n <= 12; ++n) {
        if (state.UserMarks[static_cast<std::size_t>(n)] >= 3) {
            state.UnlockValue = true;
            enable(menu, TestName(n), state.UnlockValue);
        }
    }
}

namespace {

std::vector<std::pair<int, std::uint8_t>> changedMarks(const accounts::SessionState& state) {
    std::vector<std::pair<int, std::uint8_t>> changed;
    for (int n = 1; n <= 12; ++n) {
        const auto i = static_cast<std::size_t>(n);
        if (state.UnsavedMarks.test(i))
            changed.emplace_back(n, state.UserMarks[i]);
    }
    return changed;
}

} // namespace

SaveResult SaveMarks(accounts::SessionState& state) {
    // Only marks flagged in UnsavedMarks are written; the flags are cleared whether the account
    // was found or not.
    const bool written =
        accounts::WriteUserMarks(state.CurrentUser, state.Registration, changedMarks(state));
    state.UnsavedMarks.reset();
    return written ? SaveResult::Saved : SaveResult::AccountRemoved;
}

SaveResult RecordTest(accounts::SessionState& state,
                      const std::vector<std::function<void()>>& appendToLogs,
                      std::vector<std::string>& logFailures) {
    bool logged = false;
    // Passed to WriteUserMarks; logged keeps the logs from being appended twice when the write
    // throws after running it. Only RtlError from a log is caught, each message collected in
    // logFailures.
    const auto appendAll = [&] {
        logged = true;
        for (const auto& append : appendToLogs) {
            // The mark is never lost because of a log.
            try {
                append();
            } catch (const platform::RtlError& e) {
                logFailures.emplace_back(e.what());
            }
        }
    };
    bool written = false;
    try {
        written = accounts::WriteUserMarks(state.CurrentUser, state.Registration,
                                           changedMarks(state), appendAll);
    } catch (const platform::RtlError&) {
        // The users file refused even its look (its lock, say): the logs
        // still keep the attempt, and the marks wait for the next save.
        if (!logged)
            appendAll();
        // Rethrown before the flags are cleared, so the marks stay unsaved for the next save.
        throw;
    }
    state.UnsavedMarks.reset();
    return written ? SaveResult::Saved : SaveResult::AccountRemoved;
}

} // namespace quiz
