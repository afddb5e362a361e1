#include "testing/session.h"

#include "accounts/scrambled.h"
#include "accounts/users.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "platform/rtlerror.h"
#include "platform/strtoint.h"

namespace quiz {

namespace {

// "1" to "5" as a number; anything else 0.
int answerDigit(std::string_view text) {
    return text.size() == 1 && text[0] >= '1' && text[0] <= '5' ? text[0] - '0' : 0;
}

} // namespace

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

Question StartTest(accounts::SessionState& state, TestRecord* record) {
    state.QuestionNo = 1;
    state.CorrectCount = 0;
    Question first = ReadQuestion(CurrentTestFile(state), 1);
    if (record != nullptr)
        *record = TestRecord{state.CurrentTest, {}, first.text};
    return first;
}

AnswerResult Answer(accounts::SessionState& state, Question& next, TestRecord* record) {
    const std::string file = CurrentTestFile(state);
    // The digit after "RadioButton".
    const std::string chosen =
        state.ChosenAnswer.size() >= 12 ? state.ChosenAnswer.substr(11, 1) : std::string();
    const platform::StoredText key = ReadRightAnswer(file, state.QuestionNo);
    const bool right = platform::asciiStored(chosen) == key;
    if (right)
        ++state.CorrectCount;
    if (record != nullptr)
        record->answers.push_back({state.QuestionNo, record->onScreen, right, state.QuestionNo,
                                   answerDigit(chosen), answerDigit(key.bytes())});
    ++state.QuestionNo;
    state.QuestionTotal = ReadQuestionTotal(file);
    if (state.QuestionTotal < 1)
        throw platform::RtlError("Файл теста \"" + platform::profilePath(file) +
                                 "\": число вопросов меньше 1!");
    if (state.QuestionNo <= state.QuestionTotal) {
        next = ReadQuestion(file, state.QuestionNo);
        if (record != nullptr)
            record->onScreen = next.text;
        return AnswerResult::NextQuestion;
    }
    return AnswerResult::Finished;
}

void GradeTest(accounts::SessionState& state) {
    state.Percent = static_cast<double>(state.CorrectCount) / state.QuestionTotal * 100.0;
    state.Mark = MarkFor(state.CorrectCount, state.QuestionTotal);
    const int n = platform::StrToInt(std::string_view(state.CurrentTest).substr(4));
    if (n >= 1 && n <= 12)
        state.UserMarks[static_cast<std::size_t>(n)] = static_cast<std::uint8_t>(state.Mark);
}

void UnlockPassed(accounts::SessionState& state, MenuItems& menu) {
    for (int n = 1; n <= 12; ++n) {
        if (state.UserMarks[static_cast<std::size_t>(n)] >= 3) {
            state.UnlockValue = true;
            enable(menu, TestName(n), state.UnlockValue);
        }
    }
}

void SaveMarks(const accounts::SessionState& state) {
    accounts::ScrambledValues marks;
    for (int n = 1; n <= 12; ++n)
        marks.emplace_back(TestName(n), platform::asciiStored(std::to_string(
                                            state.UserMarks[static_cast<std::size_t>(n)])));
    accounts::WriteScrambledKeys(state.CurrentUser, marks, accounts::kUsersFile);
}

} // namespace quiz
