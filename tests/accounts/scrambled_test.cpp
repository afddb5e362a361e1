#include "accounts/scrambled.h"
#include "platform/rtlerror.h"
#include "platform/strtoint.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

using namespace accounts;

namespace {

TEST(Crypt, IsItsOwnInverseAndKeepsTheLength) {
    EXPECT_EQ(crypt("", kScrambleKey), "");
    const std::string text = "password 123 \xC0\xFF";
    const std::string scrambled = crypt(text, kScrambleKey);
    EXPECT_EQ(scrambled.size(), text.size());
    EXPECT_NE(scrambled, text);
    EXPECT_EQ(crypt(scrambled, kScrambleKey), text);
}

TEST(Crypt, KeyKeepsPrintableTextOnOneLineAndTheMissingValueNotANumber) {
    for (int c = 0x20; c < 0x100; ++c) {
        const auto s = static_cast<unsigned char>(c ^ kScrambleKey);
        EXPECT_TRUE(s != 0 && s != '\r' && s != '\n') << "character " << c;
    }
    const auto tab = static_cast<unsigned char>('\t' ^ kScrambleKey);
    EXPECT_TRUE(tab != 0 && tab != '\r' && tab != '\n');
    EXPECT_EQ(missingKeyValue(), crypt("!!!!!!", kScrambleKey));
    EXPECT_THROW(platform::StrToInt(missingKeyValue()), platform::RtlError);
}

TEST(Scrambled, ValuesAreStoredScrambledUnderPlainNames) {
    testsupport::TempDir dir;
    WriteScrambled("Asel", "password", "secret", "\\users.ini");
    EXPECT_EQ(testsupport::slurp(dir.path() / "users.ini"),
              "[Asel]\r\npassword=" + crypt("secret", kScrambleKey) + "\r\n");
    EXPECT_EQ(ReadScrambled("asel", "PASSWORD", "\\users.ini"), "secret");
    EXPECT_EQ(ReadScrambled("Asel", "test1", "\\users.ini"), missingKeyValue());
    EXPECT_EQ(ReadScrambled("Nobody", "password", "\\users.ini"), missingKeyValue());
    EXPECT_EQ(ReadScrambled("Asel", "password", "\\missing.ini"), missingKeyValue());
}

TEST(Scrambled, PathFollowsTheCurrentDirectoryOfEachCall) {
    testsupport::TempDir dir;
    std::filesystem::create_directories(dir.path() / "sub");
    WriteScrambled("s", "k", "top", "\\t.ini");
    std::filesystem::current_path(dir.path() / "sub");
    EXPECT_EQ(ReadScrambled("s", "k", "\\t.ini"), missingKeyValue());
    WriteScrambled("s", "k", "sub", "\\t.ini");
    EXPECT_EQ(ReadScrambled("s", "k", "\\t.ini"), "sub");
    std::filesystem::current_path(dir.path());
    EXPECT_EQ(ReadScrambled("s", "k", "\\t.ini"), "top");
}

TEST(Scrambled, EraseRemovesTheUserAndAKeyCharacterCutsTheValue) {
    testsupport::TempDir dir;
    WriteScrambled("a", "password", "x", "\\u.ini");
    WriteScrambled("b", "password", "y", "\\u.ini");
    EraseUserSection("A", "\\u.ini");
    EXPECT_EQ(ReadScrambled("a", "password", "\\u.ini"), missingKeyValue());
    EXPECT_EQ(ReadScrambled("b", "password", "\\u.ini"), "y");
    // A plain byte equal to the key scrambles to a zero byte: the value ends there.
    WriteScrambled("b", "note", std::string("ab") + char(kScrambleKey) + "cd", "\\u.ini");
    EXPECT_EQ(ReadScrambled("b", "note", "\\u.ini"), "ab");
}

} // namespace
