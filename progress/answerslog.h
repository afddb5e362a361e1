#pragma once

#include "platform/storedtext.h"
#include "progress/resultslog.h"
#include "testing/session.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The answers file: every graded attempt as one line, so that the questions
// can be judged afterwards. A line:
//
//   user | 2026-09-01 10:05:00 | test3 | 1:2:2:5f3a09c1 2:0:4:0b77e2a4 ...
//
// the user as stored, the date and time of the end, the test, and for each
// question asked, in the order asked, "section:chosen:right:hash" (chosen 0
// when it was not answered, hash the question text's eight hex digits).
// The user comes first and the rest is found from the line's end, so a name
// that holds " | " reads back whole.
namespace progress {

inline constexpr const char* kAnswersFile = "answers.log";

// A typed answer or number goes into its item as "T" and its bytes, with
// "%", ":", "|", blanks, control bytes and those above 0x7e as "%XX", so
// that no item holds a blank: " 5:T%CA%F3%E1:0:hash", right ones with 1.
// A matching question gives the right item chosen for each pair in order and
// the pairs: " 4:M310:M123:hash".
std::string EscapedAnswer(platform::StoredView typed);
// Nothing for a text that no escaping gave.
std::optional<platform::StoredText> UnescapedAnswer(std::string_view text);

// FNV-1a of the question's stored bytes: a rebuilt test whose question in a
// section differs is told apart by it.
std::uint32_t QuestionHash(platform::StoredView text);

platform::StoredText ComposeAnswersLine(platform::StoredView user, const LocalTime& when,
                                        std::string_view test,
                                        const std::vector<quiz::AnsweredQuestion>& asked);

// Appends the attempt's line under the file's lock, creating the file when
// missing; a failed append leaves the file as it was. Every question asked
// is passed, those left unanswered with chosen 0. Throws the run time's I/O
// error.
void AppendToAnswersLog(platform::StoredView user, const LocalTime& when, std::string_view test,
                        const std::vector<quiz::AnsweredQuestion>& asked,
                        const std::string& file = kAnswersFile);

} // namespace progress
