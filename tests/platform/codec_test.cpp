/*
 * Checks the single-byte code page codec: its byte table against iconv's CP1251 and RK1048 where
 * iconv exists, and round trips of Kazakh and Russian text. It also checks refusal of text the
 * code page lacks, naming the character, and of malformed UTF-8, naming its bytes and offset.
 * UTF-16 decoding up to its first fault, counting of UTF-8 sequences and case-insensitive
 * comparison in the code page are covered as well.
 */
#include "platform/codec.h"
#include "platform/rtlerror.h"
#include "support/stored.h"

#include <gtest/gtest.h>

#include <set>

#ifndef _WIN32
#include <iconv.h>
#endif

using namespace platform;

namespace {

// Code points for which RK1048, not CP1251, is the reference for a byte.
const std::set<char32_t> kKazakhLetters = {0x04D8, 0x04D9, 0x0492, 0x0493, 0x049A, 0x049B,
                                           0x04A2, 0x04A3, 0x04E8, 0x04E9, 0x04B0, 0x04B1,
                                           0x04AE, 0x04AF, 0x04BA, 0x04BB};

#ifndef _WIN32
// The code point that iconv gives for one byte of a code page, or 0 when the
// code page leaves the byte unassigned.
char32_t iconvByte(const char* codePage, unsigned char byte) {
    // UTF-32LE output lets the four bytes be put together as one little-endian code point.
    iconv_t cd = iconv_open("UTF-32LE", codePage);
    EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1)) << codePage;
    char in[1] = {static_cast<char>(byte)};
    unsigned char out[4] = {};
    char* inp = in;
    auto* outp = reinterpret_cast<char*>(out);
    size_t inLeft = 1;
    size_t outLeft = 4;
    const size_t r = iconv(cd, &inp, &inLeft, &outp, &outLeft);
    iconv_close(cd);
    // iconv gives (size_t)-1 for a byte it cannot convert.
    if (r == static_cast<size_t>(-1))
        return 0;
    return char32_t(out[0]) | char32_t(out[1]) << 8 | char32_t(out[2]) << 16 |
           char32_t(out[3]) << 24;
}

TEST(Codec, TableMatchesIconvByteForByte) {
    for (unsigned b = 0; b < 256; ++b) {
        const auto byte = static_cast<unsigned char>(b);
        const char32_t cp1251 = iconvByte("CP1251", byte);
        const char32_t rk1048 = iconvByte("RK1048", byte);
        const char32_t ours = codec::toUnicode(byte);
        // A byte that RK1048 maps into the set must match RK1048. Any other byte must match CP1251
        // where CP1251 assigns it, and byte 0 is checked apart, since iconv's answer for it is
        // also 0. A byte assigned by neither meets only the round trip below.
        if (kKazakhLetters.count(rk1048)) {
            EXPECT_EQ(ours, rk1048) << "byte " << b;
        } else if (cp1251 != 0 || b == 0) {
            EXPECT_EQ(ours, cp1251) << "byte " << b;
        }
        // fromUnicode must give each byte back from the table's value, so no two bytes share a
        // code point.
        EXPECT_EQ(codec::fromUnicode(ours), byte) << "byte " << b;
    }
}
#endif

TEST(Codec, KazakhAndRussianTextRoundTrips) {
    const std::string text = "Әә Ғғ Ққ Ңң Өө Ұұ Үү Һһ Іі Ёё Жанар Қолданушы ЖЯ";
    const platform::StoredText bytes = codec::encode(text);
    // 48 characters, spaces included, at one byte each.
    EXPECT_EQ(bytes.size(), 48u);
    EXPECT_EQ(codec::decode(bytes), text);
    EXPECT_EQ(static_cast<unsigned char>(codec::encode("Ә")[0]), 0xA3);
    EXPECT_EQ(static_cast<unsigned char>(codec::encode("қ")[0]), 0x9D);
}

TEST(Codec, RefusesWhatTheCodePageLacksNamingTheCharacter) {
    // The last text has plain ASCII first, so the refusal must come from the four-byte sequence
    // after it; the message must name the character in U+ form.
    for (const std::string text : {"中", "Ў", "ß", "ab\xF0\x9F\x98\x80"}) {
        EXPECT_TRUE(codec::firstUnencodable(text).has_value()) << text;
        try {
            codec::encode(text);
            ADD_FAILURE() << "accepted " << text;
        } catch (const RtlError& e) {
            EXPECT_NE(std::string(e.what()).find("U+"), std::string::npos) << e.what();
        }
    }
    // Letters and signs beyond ASCII that the code page holds must all be accepted.
    EXPECT_FALSE(codec::firstUnencodable("Мәтін № 1 — «тест» €").has_value());
}

TEST(Codec, RefusesTextThatIsNotWellFormedUtf8) {
    const struct {
        const char* name;
        std::string text;
        const char* shown; // the bytes the message names
    } cases[] = {
        {"overlong zero byte", "ab\xC0\x80", "bytes C0 80 at offset 2"},
        {"overlong letter", "\xC1\x81", "bytes C1 81 at offset 0"},
        {"overlong in three bytes", "\xE0\x80\xAF", "bytes E0 80 AF"},
        {"overlong in four bytes", "\xF0\x8F\xBF\xBF", "bytes F0 8F BF BF"},
        {"high surrogate", "\xED\xA0\x80", "bytes ED A0 80"},
        {"low surrogate", "\xED\xBF\xBF", "bytes ED BF BF"},
        {"truncated at the end", "x\xD0", "bytes D0 at offset 1"},
        {"truncated before ASCII", "\xE2\x82z", "bytes E2 82 at offset 0"},
        {"stray continuation byte", "\x80", "bytes 80"},
        {"above U+10FFFF", "\xF4\x90\x80\x80", "bytes F4 90 80 80"},
        {"five-byte lead", "\xF8\x88\x80\x80\x80", "bytes F8 at"},
        {"byte FF", "\xFF", "bytes FF"},
    };
    for (const auto& c : cases) {
        // For malformed input firstUnencodable gives U+FFFD, not a code point taken from the
        // bytes.
        EXPECT_EQ(codec::firstUnencodable(c.text), char32_t(0xFFFD)) << c.name;
        try {
            codec::encode(c.text);
            ADD_FAILURE() << "accepted " << c.name;
        } catch (const RtlError& e) {
            const std::string message = e.what();
            EXPECT_NE(message.find("not valid UTF-8"), std::string::npos)
                << c.name << ": " << message;
            // The message names the bytes in hex and, where shown, their offset; for the five-byte
            // lead only F8 is named.
            EXPECT_NE(message.find(c.shown), std::string::npos) << c.name << ": " << message;
        }
    }
    // The edges that are well-formed still encode.
    EXPECT_EQ(codec::encode(std::string("\0\x7F", 2)),
              testsupport::stored(std::string("\0\x7F", 2)));
    // A two-byte and a three-byte sequence each become a single byte.
    EXPECT_EQ(codec::encode("\xD0\x90\xE2\x84\x96"), "\xC0\xB9"_st); // "А№"
}

// UTF-16 as a file holds it after its byte-order mark: whole, or up to the
// code unit that is cut off or a surrogate without its pair.
TEST(Codec, Utf16ReadsAsUtf8UpToItsFirstFault) {
    // bytes is what follows the byte-order mark; complete is false when decoding stopped at a
    // fault.
    const struct {
        const char* name;
        std::string bytes;
        bool bigEndian;
        std::string utf8;
        bool complete;
    } cases[] = {
        {"little-endian", std::string("Q\0\x19\x04\n\0", 6), false, "QЙ\n", true},
        {"big-endian", std::string("\0Q\x04\x19", 4), true, "QЙ", true},
        {"a surrogate pair", std::string("\x3D\xD8\x00\xDE", 4), false, "😀", true},
        {"a high surrogate alone",
         std::string("a\0\x3D\xD8"
                     "b\0",
                     6),
         false, "a", false},
        {"a low surrogate alone", std::string("a\0\x00\xDE", 4), false, "a", false},
        {"an odd byte at the end", std::string("a\0b", 3), false, "a", false},
        {"nothing", "", false, "", true},
    };
    for (const auto& c : cases) {
        // Output stops before the fault, so the "b" after a lone high surrogate is dropped.
        const auto out = platform::codec::fromUtf16(c.bytes, c.bigEndian);
        EXPECT_EQ(out.utf8, c.utf8) << c.name;
        EXPECT_EQ(out.complete, c.complete) << c.name;
    }
}

TEST(Codec, CountsWhatReadsAsUtf8) {
    // multibyte counts sequences, not bytes: six two-byte letters give 6.
    const auto utf8 = platform::codec::countUtf8("Вопрос? a");
    EXPECT_EQ(utf8.multibyte, 6u);
    EXPECT_EQ(utf8.invalid, 0u);
    // "Вопрос" in the code page.
    const auto codePage = platform::codec::countUtf8("\xC2\xEE\xEF\xF0\xEE\xF1 \xFF");
    EXPECT_EQ(codePage.multibyte, 0u);
    // Code-page letters do not form UTF-8, so at least some of them must count as invalid.
    EXPECT_GE(codePage.invalid, 4u);
}

TEST(Codec, LetterCaseFoldsLatinCyrillicAndKazakh) {
    // Both texts are encoded first, so the comparison folds letter case on code-page bytes.
    const auto same = [](const char* a, const char* b) {
        return codec::equalsIgnoreCase(codec::encode(a), codec::encode(b));
    };
    EXPECT_TRUE(same("Student", "sTUDENT"));
    EXPECT_TRUE(same("АЙГҮЛ", "айгүл"));
    EXPECT_TRUE(same("ӘҒҚҢӨҰҮҺІЁ", "әғқңөұүһіё"));
    // Distinct letters are not folded together, and texts of different lengths never compare
    // equal.
    EXPECT_FALSE(same("Айгүл", "Айгул"));
    EXPECT_FALSE(same("abc", "abcd"));
}

} // namespace
