#pragma once

#include "testing/exchange.h"

#include <optional>
#include <string>
#include <string_view>

// Aiken banks: the stem on one line, the choices "A) " or "A. " on the lines
// after it, and a line "ANSWER: B".
namespace quiz {

// A byte-order mark at the start is skipped. A question that cannot be read
// is named among the broken ones and the reading goes on.
ImportResult ReadAiken(std::string_view utf8, const ReadProgress& progress = {});

// Whether a line "ANSWER: ..." makes the bytes an Aiken bank.
bool LooksLikeAiken(std::string_view bytes);

// Appends the question in Aiken to out, or says why Aiken cannot hold it.
std::optional<std::string> WriteAiken(const bank::PlainQuestion& question, std::string& out);

} // namespace quiz
