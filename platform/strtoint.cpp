/*
 * Parses a 32-bit integer from stored bytes: leading spaces, at most one sign, "$" for
 * hexadecimal, then digits only. Anything else, trailing spaces included, throws RtlError quoting
 * the text decoded through codec.
 */
#include "platform/strtoint.h"

#include "platform/codec.h"
#include "platform/rtlerror.h"

#include <cstdint>

namespace platform {

namespace {

[[noreturn]] void notAnInteger(std::string_view text) {
    throw RtlError("'" + codec::decode(StoredView::fromBytes(text)) +
                   "' is not a valid integer value");
}

} // namespace

int HexDigitValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

int StrToInt(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // The sign comes before "$", so "-$10" gives -16.
    const bool hex = i < text.size() && text[i] == '$';
    if (hex)
        ++i;
    // Empty text, spaces alone, a lone sign or a lone "$" have no digits and are refused.
    if (i == text.size())
        notAnInteger(text);

    std::uint64_t magnitude = 0;
    // The decimal limit admits "-2147483648". The hexadecimal limit admits every 32-bit pattern,
    // so "-$1" gives -1.
    const std::uint64_t limit = hex ? 0xFFFFFFFFull : (negative ? 0x80000000ull : 0x7FFFFFFFull);
    for (; i < text.size(); ++i) {
        const int digit =
            hex ? HexDigitValue(text[i]) : (text[i] >= '0' && text[i] <= '9' ? text[i] - '0' : -1);
        if (digit < 0)
            notAnInteger(text);
        magnitude = magnitude * (hex ? 16 : 10) + static_cast<std::uint64_t>(digit);
        // Checking after each digit keeps magnitude at most 0xFFFFFFFF * 16 + 15, far below 64-bit
        // overflow.
        if (magnitude > limit)
            notAnInteger(text);
    }
    // Hexadecimal text gives the 32 bits as they stand ("$FFFFFFFF" is -1).
    const auto bits = static_cast<std::uint32_t>(negative ? (~magnitude + 1) : magnitude);
    return static_cast<std::int32_t>(bits);
}

int StrToInt(StoredView text) {
    return StrToInt(text.bytes());
}

} // namespace platform
