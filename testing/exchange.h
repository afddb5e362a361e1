#pragma once

#include "testing/builder.h"
#include "testing/testfile.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Question banks of the large learning platforms in their plain-text
// exchange formats: Aiken, and the multiple-choice questions of GIFT. Both
// are UTF-8 files; what they hold becomes the questions of a test file, and a
// built test file goes back out in either.
namespace quiz {

enum class SourceFormat { Own, Aiken, Gift };

// Tells a source by its content: a line "ANSWER: ..." makes it Aiken, a
// question with its answers in braces GIFT, anything else is the builder's
// own format.
SourceFormat DetectSourceFormat(std::string_view bytes);

// A question of a bank as a test file holds it: the answers carry their
// "A) " prefix, and the right one ends with a blank, as the builder stores the
// answer that its source marks with "*". Answers past the bank's last choice
// are empty.
struct ImportedQuestion {
    int line = 0; // where the question starts in the bank
    StoredQuestion stored;
};

struct ImportResult {
    std::vector<ImportedQuestion> questions;
    std::vector<SkippedQuestion> skipped;
    std::optional<SourceFault> fault; // the first one; nothing else counts then
};

// Told along the reading how far it has come (done of total); false stops
// it, and what was read so far is no bank to use.
using ReadProgress = std::function<bool(std::size_t done, std::size_t total)>;

// A byte-order mark at the start is skipped.
ImportResult ReadAiken(std::string_view utf8, const ReadProgress& progress = {});
ImportResult ReadGift(std::string_view utf8, const ReadProgress& progress = {});

enum class ExchangeFormat { Aiken, Gift };

struct ExportResult {
    std::string text; // UTF-8
    int questions = 0;
    std::optional<std::string> refusal; // "Вопрос N: ...", nothing written then
};

// The questions in the format, one choice for each answer that is not empty,
// the "A) " prefix and the right answer's blank taken off again.
ExportResult ExportQuestions(const std::vector<StoredQuestion>& questions, ExchangeFormat format);

// Writes the questions that a built test file asks (its full path) to the
// target file as UTF-8. Throws "Cannot create file ..." when the target
// cannot be written.
ExportResult ExportTestFile(const std::string& testFile, const std::string& target,
                            ExchangeFormat format);

} // namespace quiz
