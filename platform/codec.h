#pragma once

#include "platform/storedtext.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

// Stored text is single-byte: Windows-1251, with the Kazakh letters that it
// lacks (Ә Ғ Қ Ң Ө Ұ Ү Һ, both cases) at the bytes of the Kazakh code page.
// Core texts hold these bytes (StoredText); the windows hold UTF-8 / QString,
// and these two functions are the only way between the two.
namespace platform::codec {

// Unicode code point of a stored byte. Every byte decodes.
char32_t toUnicode(unsigned char byte);
// Stored byte of a code point, or nothing when the code page lacks it.
std::optional<unsigned char> fromUnicode(char32_t cp);

// UTF-8 -> stored bytes. Throws RtlError naming the first character that the
// code page lacks, or the first bytes that are not well-formed UTF-8 (overlong
// forms, surrogates, truncated sequences, beyond U+10FFFF); nothing is ever
// replaced silently.
StoredText encode(std::string_view utf8);
// The first character of a UTF-8 text that the code page lacks, if any;
// U+FFFD for bytes that are not well-formed UTF-8.
std::optional<char32_t> firstUnencodable(std::string_view utf8);
// Stored bytes -> UTF-8.
std::string decode(StoredView text);
// How much of a text reads as UTF-8: its well-formed sequences of more than
// one byte, and the sequences that are not well-formed.
struct Utf8Count {
    std::size_t multibyte = 0;
    std::size_t invalid = 0;
};
Utf8Count countUtf8(std::string_view text);

// UTF-16 bytes, without their byte-order mark, as UTF-8: whole when
// complete, else up to the first code unit that is cut off or a surrogate
// without its pair.
struct FromUtf16 {
    std::string utf8;
    bool complete = true;
};
FromUtf16 fromUtf16(std::string_view bytes, bool bigEndian);
// One code point as UTF-8, for messages that name a character.
std::string utf8Of(char32_t cp);

// Letter case as a Windows system with the Cyrillic code page sees it:
// Latin, Cyrillic and the Kazakh letters fold to lower case.
unsigned char foldCase(unsigned char byte);
// The same for every byte at once, for scans that fold many bytes.
const std::array<unsigned char, 256>& foldTable();
// The text with every byte folded: a key under which letter case is one.
std::string folded(std::string_view text);
bool equalsIgnoreCase(std::string_view a, std::string_view b);
inline bool equalsIgnoreCase(StoredView a, StoredView b) {
    return equalsIgnoreCase(a.bytes(), b.bytes());
}

} // namespace platform::codec
