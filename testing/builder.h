#pragma once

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
    std::array<std::string, 8> values = {"Edit1", "Edit2", "Edit3", "Edit4",
                                         "Edit5", "Edit6", "Edit7", "Edit8"};
};

inline constexpr std::string_view kBuildDoneMessage = "Создание тестов успешно завершено.";

struct SourceFault {
    int line = 0; // 1-based
    std::string message;
};

// What keeps a source from making a test file, or nothing: no question line
// at all, an answer line before the first question, a question without all
// five answers or without a marked right answer.
std::optional<SourceFault> CheckSource(const std::vector<std::string>& lines);

struct BuildResult {
    int questions = 0;
    std::optional<SourceFault> fault; // set when nothing was written
};

// Builds the test file current directory + "\" + name + ".ini" from the
// source file (stored text, one line a line), in one replacement of the file.
// The name is stored text, the source's path UTF-8.
// Throws the run time's error when the source cannot be read, and "Unable to
// write to ..." when the file cannot be written (it then stays as it was).
BuildResult BuildTestFile(const std::string& sourcePath, std::string_view name,
                          BuilderScratch& scratch);

} // namespace quiz
