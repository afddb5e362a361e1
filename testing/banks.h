#pragma once

#include "testing/exchange.h"

#include <string>
#include <string_view>
#include <vector>

// The bank formats side by side: which one a source is written in, and a
// built test going out in the one asked for.
namespace quiz {

// Tells a source by its content: a line "ANSWER: ..." makes it Aiken, a
// question with its answers in braces GIFT, anything else is the builder's
// own format.
SourceFormat DetectSourceFormat(std::string_view bytes);

// The questions in the format, one choice for each answer that is not empty,
// the "A) " prefix and the right answer's blank taken off again.
ExportResult ExportQuestions(const std::vector<StoredQuestion>& questions, ExchangeFormat format);

// Writes the questions that a built test file asks (its full path) to the
// target file as UTF-8. Throws "Cannot create file ..." when the target
// cannot be written.
ExportResult ExportTestFile(const std::string& testFile, const std::string& target,
                            ExchangeFormat format);

} // namespace quiz
