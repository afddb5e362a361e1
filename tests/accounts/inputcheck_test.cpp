#include "accounts/adminsettings.h"
#include "accounts/inputcheck.h"
#include "accounts/users.h"
#include "support/stored.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

using namespace accounts;

namespace {

const std::string kLongest(kLongestText, 'x');
const std::string kTooLong(kLongestText + 1, 'x');

struct TextCase {
    const char* name;
    std::string text;
    std::optional<std::string_view> refusal;
};

TEST(InputCheck, NewUserNames) {
    const TextCase cases[] = {
        {"plain", "anna", std::nullopt},
        {"Kazakh letters (stored bytes)", "\x8d\xe0\xe7\xe0\xf0", std::nullopt},
        {"blank inside", "anna maria", std::nullopt},
        {"empty is left to the registration", "", std::nullopt},
        {"leading blank", " anna", kBadNameMessage},
        {"trailing blank", "anna ", kBadNameMessage},
        {"leading tab", "\tanna", kBadNameMessage},
        {"line feed", "an\nna", kBadNameMessage},
        {"carriage return", "anna\r", kBadNameMessage},
        {"escape", "an\x1bna", kBadNameMessage},
        {"zero byte", std::string("an\0na", 5), kBadNameMessage},
        {"delete", "anna\x7f", kBadNameMessage},
        {"2047 bytes", kLongest, std::nullopt},
        {"2048 bytes", kTooLong, kNameTooLongMessage},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CheckNewUserName(testsupport::stored(c.text)), c.refusal) << c.name;
}

TEST(InputCheck, NewPasswords) {
    const TextCase cases[] = {
        {"plain", "secret", std::nullopt},
        {"empty", "", std::nullopt},
        {"blanks at both ends are kept", " se cret ", std::nullopt},
        {"escape scrambles to a zero byte",
         "ab\x1b"
         "cd",
         kPasswordControlMessage},
        {"0x11 scrambles to a line feed", "ab\x11", kPasswordControlMessage},
        {"0x16 scrambles to a carriage return", "\x16", kPasswordControlMessage},
        {"tab", "a\tb", kPasswordControlMessage},
        {"delete", "\x7f", kPasswordControlMessage},
        {"high bytes", "\xff\x80\x98\xa0", std::nullopt},
        {"2047 bytes", kLongest, std::nullopt},
        {"3000 bytes", std::string(3000, 'p'), kPasswordTooLongMessage},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CheckNewPassword(testsupport::stored(c.text)), c.refusal) << c.name;
}

TEST(InputCheck, SettingsFields) {
    const struct {
        const char* name;
        std::string text;
        SaveSettingsResult result;
    } cases[] = {
        {"plain", "admin", SaveSettingsResult::Saved},
        {"empty", "", SaveSettingsResult::Saved},
        {"blanks", " a b ", SaveSettingsResult::Saved},
        {"bar", "a|b", SaveSettingsResult::FieldHasBar},
        {"CR LF", "admin\r\nx", SaveSettingsResult::FieldHasControlCharacter},
        {"line feed only", "admin\n", SaveSettingsResult::FieldHasControlCharacter},
        {"carriage return only", "\radmin", SaveSettingsResult::FieldHasControlCharacter},
        {"tab", "a\tb", SaveSettingsResult::FieldHasControlCharacter},
        {"zero byte", std::string("a\0", 2), SaveSettingsResult::FieldHasControlCharacter},
        {"2047 bytes", kLongest, SaveSettingsResult::Saved},
        {"2048 bytes", kTooLong, SaveSettingsResult::FieldTooLong},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CheckSettingsField(testsupport::stored(c.text)), c.result) << c.name;
}

class SettingsSave : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    std::filesystem::path file = dir.path() / "data" / "info" / "tumb.db";
    void SetUp() override {
        std::filesystem::create_directories(file.parent_path());
        testsupport::spit(file, "admin|secret|log.txt\r\n");
    }
};

// A line break pasted into any field would end the settings line there and
// leave the password empty at the next start.
TEST_F(SettingsSave, FieldsThatWouldBreakTheLineWriteNothing) {
    const struct {
        const char* name;
        std::string login, password, log;
        SaveSettingsResult result;
    } cases[] = {
        {"CR LF in the login", "admin\r\nx", "pw", "log.txt",
         SaveSettingsResult::FieldHasControlCharacter},
        {"line feed in the password", "admin", "p\nw", "log.txt",
         SaveSettingsResult::FieldHasControlCharacter},
        {"carriage return in the log name", "admin", "pw", "log\r.txt",
         SaveSettingsResult::FieldHasControlCharacter},
        {"bar in the log name", "admin", "pw", "a|b", SaveSettingsResult::FieldHasBar},
        {"long password", "admin", kTooLong, "log.txt", SaveSettingsResult::FieldTooLong},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SaveAdminSettings(testsupport::stored(c.login), testsupport::stored(c.password),
                                    testsupport::stored(c.password), testsupport::stored(c.log)),
                  c.result)
            << c.name;
        EXPECT_EQ(testsupport::slurp(file), "admin|secret|log.txt\r\n") << c.name;
        EXPECT_FALSE(SaveSettingsMessage(c.result).empty()) << c.name;
    }
}

TEST_F(SettingsSave, SavedFieldsLoadBackUnchanged) {
    ASSERT_EQ(SaveAdminSettings(" boss "_st, testsupport::stored(kLongest),
                                testsupport::stored(kLongest), "\xc0\x8d.txt"_st),
              SaveSettingsResult::Saved);
    SessionState state;
    LoadAdminSettings(state);
    EXPECT_EQ(state.AdminLogin, " boss "_st);
    EXPECT_EQ(state.AdminPassword, testsupport::stored(kLongest));
    EXPECT_EQ(state.ReportFile, "\xc0\x8d.txt"_st);
}

TEST(InputCheck, RefusalMessages) {
    EXPECT_EQ(SaveSettingsMessage(SaveSettingsResult::Saved), "");
    EXPECT_EQ(SaveSettingsMessage(SaveSettingsResult::PasswordsDiffer), "Проверьте пароль!");
    EXPECT_EQ(SaveSettingsMessage(SaveSettingsResult::FieldHasControlCharacter),
              "Логин, пароль и имя файла отчета не должны содержать переводов строки и других "
              "управляющих символов!");
    EXPECT_EQ(SaveSettingsMessage(SaveSettingsResult::FieldTooLong),
              "Логин, пароль и имя файла отчета не должны быть длиннее 2047 символов!");
}

} // namespace
