#pragma once

#include "accounts/sessionstate.h"
#include "testing/attempt.h"
#include "testing/testfile.h"
#include "testing/unlock.h"

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace quiz {

// 80 and above 5, 60 4, 40 3, 20 2, below 1; a boundary takes the higher
// mark. The share is compared exactly, so 4 of 5 is 80 and gives 5.
int MarkFor(int correct, int total);
// The same for a number of points, each question scoring 0 to 1.
int MarkForPoints(double points, int total);

// The running test's file, from CurrentTest.
std::string CurrentTestFile(const accounts::SessionState& state);

// One asked question of a test, for the review of what was missed and for
// the answers file.
struct AnsweredQuestion {
    int number = 0;
    platform::StoredText text; // as the test file holds it
    bool right = false;
    int section = 0;     // the question's section in the test file
    int chosen = 0;      // the answer's number in the file, 1 to 5; 0 for none
    int rightAnswer = 0; // "ap" of the section, 1 to 5; 0 when it is no such digit
    // Several right answers: chosen and rightAnswer are sets in their digits'
    // form (13 for 1 and 3), as AnswerDigits gives them.
    double score = 0.0; // 0 to 1
    bool several = false;
    QuestionType type = QuestionType::OneChoice;
    platform::StoredText typed; // a typed answer or number, as typed
    // Matching: the right item chosen (its number in the file) for each
    // pair's left item, 0 for none; pairs the set of the pairs asked.
    std::array<int, 5> matched{};
    unsigned pairs = 0;
    // The answer in the words the student saw: the answers chosen without
    // their places ("; " between them), the text typed, or each pair as
    // "left — right"; empty for none.
    platform::StoredText given;
};

// The answer chosen, from the component name that ChosenAnswer holds:
// "RadioButton1" to "RadioButton5" give 1 to 5, anything else 0 (no answer).
int ChosenAnswerNumber(std::string_view componentName);

// The answers of the last test started in this run, in the order given.
struct TestRecord {
    std::string test; // CurrentTest of that test
    std::vector<AnsweredQuestion> answers;

    std::vector<AnsweredQuestion> missed() const;
};

// The number n of "testn", or 0 for any other name.
int TestNumber(std::string_view testName);

// Start of a test (CurrentTest set): question 1, nothing counted yet. The
// record, when given, starts afresh. With an attempt, its questions are asked
// in its order and QuestionTotal is its number of questions.
ShownQuestion StartTest(accounts::SessionState& state, TestRecord* record = nullptr,
                        const Attempt* attempt = nullptr);

enum class AnswerResult { NextQuestion, Finished };

// A double-click on an answer button: `chosen` (1 to 5 for A to E, 0 for
// none; for several right answers the places ticked in AnswerDigits' form) answers `asked`, the
// question on screen as StartTest or the last answer gave it, which is right when it stands for the
// key read with it. Counts it, moves to the next question, which replaces `asked`, and reads
// "vsego" anew. Throws the conversion error when "vsego" is no integer, after
// QuestionNo and CorrectCount have moved. The record, when given, keeps the
// answer. With an attempt, the chosen letter is matched through its order
// and "vsego" is not read.
// A typed answer or number, or the lists of a matching question, answer in
// `given` as well.
AnswerResult Answer(accounts::SessionState& state, const GivenAnswer& given, ShownQuestion& asked,
                    TestRecord* record = nullptr, const Attempt* attempt = nullptr);

// The time is up: the questions not answered, `onScreen` the one being asked,
// count as wrong (the record keeps them as missed, in the order they would
// have come) and the test is over, ready to be graded out of the attempt's
// total.
void RunOut(accounts::SessionState& state, const Attempt& attempt, const ShownQuestion& onScreen,
            TestRecord* record = nullptr);

// An attempt taken up again after a crash or on another computer: StartTest
// and the answers kept (the buttons chosen, 0 to 5) given again in order, the
// record keeping them as it did. Returns the question now on screen; finished
// tells whether the answers kept ended the test.
ShownQuestion ResumeTest(accounts::SessionState& state, const std::vector<GivenAnswer>& answers,
                         bool& finished, TestRecord* record = nullptr,
                         const Attempt* attempt = nullptr);

// An attempt ended as it stands: resumed, and the questions not answered
// count as wrong, as when the time runs out; ready to be graded.
void EndAsItStands(accounts::SessionState& state, const std::vector<GivenAnswer>& answers,
                   TestRecord* record = nullptr, const Attempt* attempt = nullptr);

// End of a test: Percent and Mark, stored as the test's entry of UserMarks,
// which is then a change of this run to save.
void GradeTest(accounts::SessionState& state);

// Enables the rows of every test whose mark is 3 or more.
void UnlockPassed(accounts::SessionState& state, MenuItems& menu);

enum class SaveResult { Saved, AccountRemoved };

// Writes the marks that this run changed and has not saved yet into the
// section of CurrentUser, in one locked replacement, so that another copy of
// the same student loses none of its own; with none changed nothing is
// written. A student's marks go only into the section of the registration
// read at sign-in: when it has been removed, or the name registered anew,
// nothing is written and the result says so. Either way the changes are
// dealt with; a refused write throws, leaves the stored marks as they were
// and keeps the changes for the next save.
SaveResult SaveMarks(accounts::SessionState& state);

// The end of a graded test written as one step under the users file's lock,
// so that the account cannot be removed between the check and the writes:
// for a student whose registration has gone nothing is written anywhere, and
// the result says so; otherwise each log is appended, then the changed marks
// are saved as SaveMarks does. A log that fails does not keep the others or
// the marks from being written: its message is added to logFailures for the
// caller to show once the lock is released. A refused save of the marks
// throws, the logs' lines standing; when the users file cannot even be
// looked at, the logs are written without the check before the throw.
SaveResult RecordTest(accounts::SessionState& state,
                      const std::vector<std::function<void()>>& appendToLogs,
                      std::vector<std::string>& logFailures);

} // namespace quiz
