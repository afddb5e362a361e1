#pragma once

#include "testing/exchange.h"

#include <string>
#include <string_view>

// The multiple-choice questions of GIFT banks; questions of other types are
// named and left out.
namespace quiz {

// A byte-order mark at the start is skipped. A question that cannot be read
// is named among the broken ones and the reading goes on.
ImportResult ReadGift(std::string_view utf8, const ReadProgress& progress = {});

// Whether a question with its answers in braces makes the bytes a GIFT bank.
bool LooksLikeGift(std::string_view bytes);

// Appends the question in GIFT to out, its special characters escaped.
void WriteGift(const bank::PlainQuestion& question, std::string& out);

} // namespace quiz
