#pragma once

#include "accounts/sessionstate.h"
#include "testing/testfile.h"
#include "testing/unlock.h"

#include <string>
#include <string_view>
#include <vector>

namespace quiz {

// 80 and above 5, 60 4, 40 3, 20 2, below 1; a boundary takes the higher
// mark. The share is compared exactly, so 4 of 5 is 80 and gives 5.
int MarkFor(int correct, int total);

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
};

// The answers of the last test started in this run, in the order given.
struct TestRecord {
    std::string test; // CurrentTest of that test
    std::vector<AnsweredQuestion> answers;
    platform::StoredText onScreen; // text of the question being asked

    std::vector<AnsweredQuestion> missed() const;
};

// The number n of "testn", or 0 for any other name.
int TestNumber(std::string_view testName);

// Start of a test (CurrentTest set): question 1, nothing counted yet. The
// record, when given, starts afresh.
Question StartTest(accounts::SessionState& state, TestRecord* record = nullptr);

enum class AnswerResult { NextQuestion, Finished };

// A double-click on an answer button (ChosenAnswer set): counts it, moves to
// the next question and reads "vsego" anew. Throws the conversion error when
// "vsego" is no integer, after QuestionNo and CorrectCount have moved. The
// record, when given, keeps whether the answer was right.
AnswerResult Answer(accounts::SessionState& state, Question& next, TestRecord* record = nullptr);

// End of a test: Percent and Mark, stored as the test's entry of UserMarks.
void GradeTest(accounts::SessionState& state);

// Enables the rows of every test whose mark is 3 or more.
void UnlockPassed(accounts::SessionState& state, MenuItems& menu);

// Writes "test1" to "test12" of CurrentUser into the users file in one
// replacement, so a refused write leaves the stored marks as they were.
void SaveMarks(const accounts::SessionState& state);

} // namespace quiz
