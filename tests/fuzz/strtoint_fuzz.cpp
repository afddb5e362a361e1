// Text-to-integer against the standard library's conversions of the same
// rules: leading blanks, a sign, decimal digits or "$" and hexadecimal
// digits, within 32 bits; anything else is the conversion error naming the
// text.
#include "fuzzsupport.h"
#include "platform/codec.h"
#include "platform/rtlerror.h"
#include "platform/strtoint.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <optional>

namespace {

std::optional<std::int32_t> reference(std::string_view text) {
    std::size_t i = text.find_first_not_of(' ');
    if (i == std::string_view::npos)
        return std::nullopt;
    const bool negative = text[i] == '-';
    if (text[i] == '-' || text[i] == '+')
        ++i;
    const bool hex = i < text.size() && text[i] == '$';
    if (hex)
        ++i;
    std::string digits(text.substr(i));
    const auto isDigit = [hex](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u < 0x80 && (hex ? std::isxdigit(u) : std::isdigit(u));
    };
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), isDigit))
        return std::nullopt;
    digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size() - 1));
    if (digits.size() > (hex ? 8u : 10u))
        return std::nullopt;
    const unsigned long long magnitude = std::strtoull(digits.c_str(), nullptr, hex ? 16 : 10);
    if (!hex && magnitude > (negative ? 2147483648ull : 2147483647ull))
        return std::nullopt;
    const auto bits = static_cast<std::uint32_t>(magnitude);
    return static_cast<std::int32_t>(negative ? 0u - bits : bits);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto expected = reference(text);
    try {
        const int value = platform::StrToInt(text);
        FUZZ_CHECK(expected && *expected == value);
        FUZZ_CHECK(platform::StrToInt(std::to_string(value)) == value);
    } catch (const platform::RtlError& e) {
        FUZZ_CHECK(!expected);
        // The message is a C string: a zero byte in the text ends it there.
        const std::string message = "'" +
                                    platform::codec::decode(platform::StoredView::fromBytes(text)) +
                                    "' is not a valid integer value";
        FUZZ_CHECK(e.what() == message.substr(0, message.find('\0')));
    }
    return 0;
}
