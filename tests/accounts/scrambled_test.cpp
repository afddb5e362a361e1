/*
 * These tests check the reversible byte scrambling and the per-user ini storage built on it.
 * Scramble and Unscramble are inverses that keep the length. Some input bytes never scramble to
 * zero, CR or LF, and the missing-key value is not a number. WriteScrambled, ReadScrambled and
 * EraseUserSection store plain section and key names with scrambled values, in a file found
 * relative to the current directory at each call. A zero byte after unscrambling cuts the value
 * short.
 */
#include "accounts/scrambled.h"
#include "platform/rtlerror.h"
#include "platform/strtoint.h"
#include "support/stored.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

using namespace accounts;

namespace {

TEST(Crypt, UnscrambleUndoesScrambleAndKeepsTheLength) {
    // An empty input scrambles to an empty string.
    EXPECT_EQ(Scramble(""_st), "");
    const platform::StoredText text = testsupport::stored("password 123 \xC0\xFF");
    const std::string scrambled = Scramble(text);
    // The scrambled text keeps the input's length, even with high bytes, and differs from the
    // input.
    EXPECT_EQ(scrambled.size(), text.bytes().size());
    EXPECT_NE(scrambled, text.bytes());
    EXPECT_EQ(Unscramble(scrambled), text);
}

// Bytes 0x20 to 0xFF and the tab never scramble to a zero byte, CR or LF, so a typed value stays
// on one line of the ini file. The missing-key value must scramble to "!!!!!!" and fail StrToInt,
// so a lookup that finds nothing is never taken for a number.
TEST(Crypt, KeyKeepsPrintableTextOnOneLineAndTheMissingValueNotANumber) {
    const auto scrambled = [](int c) {
        return static_cast<unsigned char>(
            Scramble(platform::StoredView::fromBytes(std::string(1, static_cast<char>(c))))[0]);
    };
    for (int c = 0x20; c < 0x100; ++c) {
        const auto s = scrambled(c);
        EXPECT_TRUE(s != 0 && s != '\r' && s != '\n') << "character " << c;
    }
    const auto tab = scrambled('\t');
    EXPECT_TRUE(tab != 0 && tab != '\r' && tab != '\n');
    EXPECT_EQ(missingKeyValue(), Unscramble(std::nullopt));
    EXPECT_EQ(Scramble(missingKeyValue()), "!!!!!!");
    EXPECT_THROW(platform::StrToInt(missingKeyValue()), platform::RtlError);
}

// Takes the scrambled text directly and gives back a number for "5" and "257". It gives nothing
// for "1000", for "-1" and for an empty string.
TEST(Crypt, ShortNumbersAreReadWithoutUnscramblingWhole) {
    EXPECT_EQ(UnscrambleShortNumber(Scramble("5"_st)), 5u);
    EXPECT_EQ(UnscrambleShortNumber(Scramble("257"_st)), 257u);
    EXPECT_FALSE(UnscrambleShortNumber(Scramble("1000"_st)));
    EXPECT_FALSE(UnscrambleShortNumber(Scramble("-1"_st)));
    EXPECT_FALSE(UnscrambleShortNumber(""));
}

// Section and key names are written as given and matched regardless of case, as the
// "asel"/"PASSWORD" lookup shows. A missing key, a missing section or a missing file each read
// back as missingKeyValue().
TEST(Scrambled, ValuesAreStoredScrambledUnderPlainNames) {
    testsupport::TempDir dir;
    WriteScrambled("Asel"_st, "password", "secret"_st, "\\users.ini");
    EXPECT_EQ(testsupport::slurp(dir.path() / "users.ini"),
              "[Asel]\r\npassword=" + Scramble("secret"_st) + "\r\n");
    EXPECT_EQ(ReadScrambled("asel"_st, "PASSWORD", "\\users.ini"), "secret"_st);
    EXPECT_EQ(ReadScrambled("Asel"_st, "test1", "\\users.ini"), missingKeyValue());
    EXPECT_EQ(ReadScrambled("Nobody"_st, "password", "\\users.ini"), missingKeyValue());
    EXPECT_EQ(ReadScrambled("Asel"_st, "password", "\\missing.ini"), missingKeyValue());
}

// A path such as "\\t.ini" is resolved against the current directory at each call, so the same
// name reaches a different file after current_path changes.
TEST(Scrambled, PathFollowsTheCurrentDirectoryOfEachCall) {
    testsupport::TempDir dir;
    std::filesystem::create_directories(dir.path() / "sub");
    WriteScrambled("s"_st, "k", "top"_st, "\\t.ini");
    std::filesystem::current_path(dir.path() / "sub");
    EXPECT_EQ(ReadScrambled("s"_st, "k", "\\t.ini"), missingKeyValue());
    WriteScrambled("s"_st, "k", "sub"_st, "\\t.ini");
    EXPECT_EQ(ReadScrambled("s"_st, "k", "\\t.ini"), "sub"_st);
    std::filesystem::current_path(dir.path());
    EXPECT_EQ(ReadScrambled("s"_st, "k", "\\t.ini"), "top"_st);
}

// EraseUserSection("A") removes section "a", so matching ignores case, and it leaves section "b"
// alone.
TEST(Scrambled, EraseRemovesTheUserAndAKeyCharacterCutsTheValue) {
    testsupport::TempDir dir;
    WriteScrambled("a"_st, "password", "x"_st, "\\u.ini");
    WriteScrambled("b"_st, "password", "y"_st, "\\u.ini");
    EraseUserSection("A"_st, "\\u.ini");
    EXPECT_EQ(ReadScrambled("a"_st, "password", "\\u.ini"), missingKeyValue());
    EXPECT_EQ(ReadScrambled("b"_st, "password", "\\u.ini"), "y"_st);
    // A plain byte equal to the key scrambles to a zero byte: the value ends there.
    WriteScrambled("b"_st, "note",
                   platform::StoredView::fromBytes(
                       std::string("ab") +
                       Scramble(platform::StoredView::fromBytes(std::string(1, '\0'))) + "cd"),
                   "\\u.ini");
    EXPECT_EQ(ReadScrambled("b"_st, "note", "\\u.ini"), "ab"_st);
}

} // namespace
