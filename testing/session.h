#pragma once

#include "accounts/sessionstate.h"
#include "testing/testfile.h"
#include "testing/unlock.h"

#include <string_view>

namespace quiz {

// 80 and above 5, 60 4, 40 3, 20 2, below 1; a boundary takes the higher
// mark. The share is compared exactly, so 4 of 5 is 80 and gives 5.
int MarkFor(int correct, int total);

// The running test's file, from CurrentTest.
std::string CurrentTestFile(const accounts::SessionState& state);

// Start of a test (CurrentTest set): question 1, nothing counted yet.
Question StartTest(accounts::SessionState& state);

enum class AnswerResult { NextQuestion, Finished };

// A double-click on an answer button (ChosenAnswer set): counts it, moves to
// the next question and reads "vsego" anew. Throws the conversion error when
// "vsego" is no integer, after QuestionNo and CorrectCount have moved.
AnswerResult Answer(accounts::SessionState& state, Question& next);

// End of a test: Percent and Mark, stored as the test's entry of UserMarks.
void GradeTest(accounts::SessionState& state);

// Enables the rows of every test whose mark is 3 or more.
void UnlockPassed(accounts::SessionState& state, MenuItems& menu);

// Writes "test1" to "test12" of CurrentUser into the users file in one
// replacement, so a refused write leaves the stored marks as they were.
void SaveMarks(const accounts::SessionState& state);

} // namespace quiz
