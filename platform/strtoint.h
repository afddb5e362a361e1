#pragma once

#include <string_view>

namespace platform {

// The run time's text-to-integer conversion: optional leading blanks, an
// optional sign, then decimal digits or "$" and hexadecimal digits, nothing
// after them, within 32 bits. Anything else throws RtlError
// "'%s' is not a valid integer value". The text is stored (single-byte) text.
int StrToInt(std::string_view text);

} // namespace platform
