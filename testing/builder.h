#pragma once

#include "platform/storedtext.h"

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quiz {

// The scratch values of the question being built, kept by the builder
// window from one build to the next: 0 question text, 1 to 5 answers A to E,
// 6 right answer, 7 question number. They start as the names of the window's
// hidden edits.
struct BuilderScratch {
    std::array<platform::StoredText, 8> values = {
        platform::asciiStored("Edit1"), platform::asciiStored("Edit2"),
        platform::asciiStored("Edit3"), platform::asciiStored("Edit4"),
        platform::asciiStored("Edit5"), platform::asciiStored("Edit6"),
        platform::asciiStored("Edit7"), platform::asciiStored("Edit8")};
};

inline constexpr std::string_view kBuildDoneMessage = "Создание тестов успешно завершено.";

struct SourceFault {
    int line = 0; // 1-based
    std::string message;
};

inline constexpr std::string_view kTestNameControlMessage =
    "Название теста содержит недопустимый символ!";
inline constexpr std::string_view kTestNameTooLongMessage =
    "Название теста не должно быть длиннее 2047 символов!";

// Why the typed test name cannot name the output file, or nothing: a control
// character, or more than 2047 bytes.
std::optional<std::string_view> CheckTestName(platform::StoredView name);

// Why one source line cannot be stored as it stands, or nothing: a control
// character other than a tab, or more text than a read gives back whole.
std::optional<SourceFault> CheckSourceLine(platform::StoredView line, int number);

// What keeps a source from making a test file, or nothing: a line that
// cannot be stored, no question line at all (numbered by the last line, 1 for
// an empty source), an answer line before the first question, a question
// without all five answers or without a marked right answer.
std::optional<SourceFault> CheckSource(const std::vector<platform::StoredText>& lines);

struct BuildResult {
    int questions = 0;
    std::optional<SourceFault> fault; // set when nothing was written
    std::string file;                 // the path written, as the system names it
};

// Builds the test file current directory + "\" + name + ".ini" from the
// source file (stored text, one line a line), in one replacement of the file.
// Throws the run time's error when the source cannot be read, and "Unable to
// write to ..." when the file cannot be written (it then stays as it was).
BuildResult BuildTestFile(const std::string& sourcePath, platform::StoredView name,
                          BuilderScratch& scratch);

} // namespace quiz
