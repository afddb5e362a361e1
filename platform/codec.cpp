/*
 * Converts between UTF-8 and the one-byte stored text, which is Windows-1251 with sixteen Kazakh
 * letters put on some of its bytes, and folds the case of those bytes. One Tables object, built on
 * first use, holds the byte-to-code-point array, its reverse map and the fold table, and every
 * public function reads it. encode() throws RtlError on malformed UTF-8 or on a character with no
 * byte. fromUtf16() instead stops at the first bad unit and reports whether it got through.
 */
#include "platform/codec.h"

#include "platform/rtlerror.h"

#include <array>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <utility>

namespace platform::codec {

namespace {

// Windows-1251, bytes 0x80 to 0xBF (0xC0 to 0xFF are А to я in order); 0x98 is unassigned there and
// kept as the C1 control of the same number so that every byte reads back.
constexpr std::array<char16_t, 64> kCp1251High = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, // 80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F, // 88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 90
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, // 98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7, // A0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, // A8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7, // B0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457, // B8
};

// The Kazakh letters that Windows-1251 lacks, at their Kazakh code page bytes.
struct KazakhLetter {
    unsigned char byte;
    char16_t cp;
};
// These overwrite the table at their bytes, so the Windows-1251 characters that stood there get no
// byte in fromUnicode.
constexpr std::array<KazakhLetter, 16> kKazakh = {{
    {0x8D, 0x049A}, // Қ
    {0x8E, 0x04BA}, // Һ
    {0x9D, 0x049B}, // қ
    {0x9E, 0x04BB}, // һ
    {0xA1, 0x04B0}, // Ұ
    {0xA2, 0x04B1}, // ұ
    {0xA3, 0x04D8}, // Ә
    {0xA5, 0x04E8}, // Ө
    {0xAA, 0x0492}, // Ғ
    {0xAF, 0x04AE}, // Ү
    {0xB4, 0x04E9}, // ө
    {0xBA, 0x0493}, // ғ
    {0xBC, 0x04D9}, // ә
    {0xBD, 0x04A2}, // Ң
    {0xBE, 0x04A3}, // ң
    {0xBF, 0x04AF}, // ү
}};

// toUnicode gives each byte's code point, fromUnicode reverses it, and fold maps each byte to the
// byte of its small letter.
struct Tables {
    std::array<char32_t, 256> toUnicode{};
    std::unordered_map<char32_t, unsigned char> fromUnicode;
    std::array<unsigned char, 256> fold{};
};

// А to Я (0x0410 to 0x042F) go to а to я. Ѐ to Џ (0x0400 to 0x040F) go to 0x0450 to 0x045F; for
// example Ё 0x0401 becomes ё 0x0451. Any other code point is returned as it is.
char32_t lowerCase(char32_t cp) {
    if (cp >= U'A' && cp <= U'Z')
        return cp + 0x20;
    if (cp >= 0x0410 && cp <= 0x042F)
        return cp + 0x20;
    if (cp >= 0x0400 && cp <= 0x040F)
        return cp + 0x50;
    if (cp == 0x0490)
        return 0x0491;
    // Kazakh capitals stand on even code points, their small letters after them.
    switch (cp) {
    case 0x0492:
    case 0x049A:
    case 0x04A2:
    case 0x04AE:
    case 0x04B0:
    case 0x04BA:
    case 0x04D8:
    case 0x04E8:
        return cp + 1;
    default:
        return cp;
    }
}

Tables makeTables() {
    Tables t;
    for (unsigned b = 0; b < 128; ++b)
        t.toUnicode[b] = b;
    for (unsigned b = 0x80; b < 0xC0; ++b)
        t.toUnicode[b] = kCp1251High[b - 0x80];
    for (unsigned b = 0xC0; b < 0x100; ++b)
        t.toUnicode[b] = 0x0410 + (b - 0xC0);
    // Runs after the Windows-1251 fill so that the Kazakh letters win at their bytes.
    for (const auto& k : kKazakh)
        t.toUnicode[k.byte] = k.cp;
    // Emplace keeps an existing entry, so should two bytes share a code point, the lower byte is
    // the one stored.
    for (unsigned b = 0; b < 256; ++b)
        t.fromUnicode.emplace(t.toUnicode[b], static_cast<unsigned char>(b));
    // at() throws when a small letter has no byte, so the table is built only if every capital's
    // small letter is present.
    for (unsigned b = 0; b < 256; ++b)
        t.fold[b] = t.fromUnicode.at(lowerCase(t.toUnicode[b]));
    return t;
}

const Tables& tables() {
    // Built once, on first use; the language makes this static's initialisation run only once even
    // across threads.
    static const Tables t = makeTables();
    return t;
}

// Above U+10FFFF, so no real code point equals it.
constexpr char32_t kInvalid = 0xFFFFFFFF;

// Next code point of a UTF-8 text, or kInvalid for a sequence that is not
// well-formed UTF-8: a stray or missing continuation byte, an overlong form
// (C0 80 would become a zero byte), a surrogate, or more than U+10FFFF.
char32_t nextCodePoint(std::string_view s, std::size_t& i) {
    // i moves past the lead byte even when the result is kInvalid. On a bad continuation byte i
    // stops at that byte, so the caller goes on from there. The caller must ensure i < s.size().
    const auto c = static_cast<unsigned char>(s[i++]);
    if (c < 0x80)
        return c;
    int extra = 0;
    char32_t cp = 0;
    char32_t least = 0;
    if ((c & 0xE0) == 0xC0) {
        extra = 1;
        cp = c & 0x1F;
        least = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
        extra = 2;
        cp = c & 0x0F;
        least = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
        extra = 3;
        cp = c & 0x07;
        least = 0x10000;
    } else {
        return kInvalid;
    }
    for (int k = 0; k < extra; ++k) {
        if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80)
            return kInvalid;
        cp = (cp << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
    }
    // least rejects overlong forms: for example E0 80 80 gives 0, below 0x800. F4 90 80 80 gives
    // 0x110000 and fails the last test.
    if (cp < least || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF)
        return kInvalid;
    return cp;
}

// Writes one to four bytes and does not check cp; its callers in this file pass only code points
// that nextCodePoint, fromUtf16 or the tables gave.
void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

} // namespace

char32_t toUnicode(unsigned char byte) {
    return tables().toUnicode[byte];
}

std::optional<unsigned char> fromUnicode(char32_t cp) {
    const auto& map = tables().fromUnicode;
    const auto it = map.find(cp);
    if (it == map.end())
        return std::nullopt;
    return it->second;
}

std::optional<char32_t> firstUnencodable(std::string_view utf8) {
    for (std::size_t i = 0; i < utf8.size();) {
        const char32_t cp = nextCodePoint(utf8, i);
        // A malformed sequence is reported as U+FFFD, not as the bytes found.
        if (cp == kInvalid)
            return 0xFFFD;
        if (!fromUnicode(cp))
            return cp;
    }
    return std::nullopt;
}

Utf8Count countUtf8(std::string_view text) {
    Utf8Count count;
    // Each call consumes at least one byte, so the loop ends even on malformed input. For example,
    // "я" (D1 8F) adds one to multibyte.
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t start = i;
        const char32_t cp = nextCodePoint(text, i);
        if (cp == kInvalid)
            ++count.invalid;
        else if (i - start > 1)
            ++count.multibyte;
    }
    return count;
}

FromUtf16 fromUtf16(std::string_view bytes, bool bigEndian) {
    FromUtf16 out;
    out.utf8.reserve(bytes.size());
    const auto unit = [&](std::size_t at) {
        const auto a = static_cast<unsigned char>(bytes[at]);
        const auto b = static_cast<unsigned char>(bytes[at + 1]);
        return static_cast<char32_t>(bigEndian ? (a << 8) | b : (b << 8) | a);
    };
    std::size_t at = 0;
    // Each step reads one 16-bit unit. An odd last byte is never read, so at stays short of the
    // size.
    for (; at + 1 < bytes.size(); at += 2) {
        char32_t cp = unit(at);
        if (cp >= 0xDC00 && cp <= 0xDFFF)
            break;
        if (cp >= 0xD800 && cp <= 0xDBFF) {
            // A high surrogate needs four bytes here, its own two and its low surrogate's two.
            if (at + 3 >= bytes.size())
                break;
            const char32_t low = unit(at + 2);
            if (low < 0xDC00 || low > 0xDFFF)
                break;
            // Example: D83D then DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
            at += 2;
        }
        appendUtf8(out.utf8, cp);
    }
    // True only when every byte was used, which an empty input also satisfies. A stop at a bad
    // surrogate or an odd trailing byte leaves it false.
    out.complete = at == bytes.size();
    return out;
}

StoredText encode(std::string_view utf8) {
    std::string out;
    // Each code point gives one byte from at least one, so the input length is enough.
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const std::size_t start = i;
        const char32_t cp = nextCodePoint(utf8, i);
        if (cp == kInvalid) {
            std::string bytes;
            // Lists the bytes the failed sequence used. For C0 80 both are shown as "C0 80", since
            // the continuation byte was valid; a bad continuation byte is not included.
            for (std::size_t b = start; b < i; ++b) {
                char hex[4];
                std::snprintf(hex, sizeof hex, "%02X", static_cast<unsigned char>(utf8[b]));
                bytes.append(bytes.empty() ? "" : " ").append(hex);
            }
            throw RtlError("The text is not valid UTF-8 (bytes " + bytes + " at offset " +
                           std::to_string(start) + ")");
        }
        const auto byte = fromUnicode(cp);
        if (!byte) {
            std::string shown;
            appendUtf8(shown, cp);
            char code[16];
            std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(cp));
            throw RtlError("The character \"" + shown + "\" (" + code +
                           ") cannot be stored in the Windows-1251 code page");
        }
        out += static_cast<char>(*byte);
    }
    return StoredText::fromBytes(std::move(out));
}

std::string utf8Of(char32_t cp) {
    std::string out;
    appendUtf8(out, cp);
    return out;
}

std::string decode(StoredView text) {
    std::string out;
    // Most bytes above 0x7F take two or three UTF-8 bytes, so this is only a first guess.
    out.reserve(text.size() * 2);
    for (const char c : text.bytes())
        appendUtf8(out, toUnicode(static_cast<unsigned char>(c)));
    return out;
}

unsigned char foldCase(unsigned char byte) {
    return tables().fold[byte];
}

const std::array<unsigned char, 256>& foldTable() {
    return tables().fold;
}

std::string folded(std::string_view text) {
    const auto& fold = tables().fold;
    // Folding maps byte to byte, so the result has the input's length.
    std::string out(text.size(), '\0');
    for (std::size_t i = 0; i < text.size(); ++i)
        out[i] = static_cast<char>(fold[static_cast<unsigned char>(text[i])]);
    return out;
}

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
    // Folding never changes a length, so texts of different lengths cannot match.
    if (a.size() != b.size())
        return false;
    const auto& fold = tables().fold;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (fold[static_cast<unsigned char>(a[i])] != fold[static_cast<unsigned char>(b[i])])
            return false;
    }
    return true;
}

} // namespace platform::codec
