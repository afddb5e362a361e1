#pragma once

#include "platform/storedtext.h"

#include <string_view>

namespace platform {

// The run time's text-to-integer conversion: optional leading blanks, an
// optional sign, then decimal digits or "$" and hexadecimal digits, nothing
// after them, within 32 bits. Anything else throws RtlError
// "'%s' is not a valid integer value".
int StrToInt(StoredView text);
// The same on bytes read from a file, which are stored text too.
int StrToInt(std::string_view bytes);

// A hexadecimal digit's value (either case), -1 for any other byte.
int HexDigitValue(char c);

} // namespace platform
