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
    std::string_view refusal; // empty: accepted
};

// What a check gives back: the text as typed, or nothing but the refusal.
template <typename T> void expectChecked(const TextCase& c) {
    const auto checked = T::parse(testsupport::stored(c.text));
    EXPECT_EQ(checked.refusal(), c.refusal) << c.name;
    EXPECT_EQ(bool(checked), c.refusal.empty()) << c.name;
    if (checked) {
        EXPECT_EQ(checked->text(), testsupport::stored(c.text)) << c.name;
    }
}

TEST(InputCheck, NewUserNames) {
    const TextCase cases[] = {
        {"plain", "anna", ""},
        {"Kazakh letters (stored bytes)", "\x8d\xe0\xe7\xe0\xf0", ""},
        {"blank inside", "anna maria", ""},
        {"empty", "", kEmptyNameMessage},
        {"blanks only", "   ", kBadNameMessage},
        {"leading blank", " anna", kBadNameMessage},
        {"trailing blank", "anna ", kBadNameMessage},
        {"leading tab", "\tanna", kBadNameMessage},
        {"tab inside", "an\tna", kBadNameMessage},
        {"line feed", "an\nna", kBadNameMessage},
        {"carriage return", "anna\r", kBadNameMessage},
        {"escape", "an\x1bna", kBadNameMessage},
        {"zero byte", std::string("an\0na", 5), kBadNameMessage},
        {"delete", "anna\x7f", kBadNameMessage},
        {"opening bracket", "a[b", kBadNameMessage},
        {"closing bracket", "a]", kBadNameMessage},
        {"bar would split a results log line", "ann | 12:00:00", kNameBarMessage},
        {"bar alone", "|", kNameBarMessage},
        {"formula-looking names are names", "=1+2", ""},
        {"2047 bytes", kLongest, ""},
        {"2048 bytes", kTooLong, kNameTooLongMessage},
    };
    for (const auto& c : cases)
        expectChecked<UserName>(c);
}

TEST(InputCheck, NewPasswords) {
    const TextCase cases[] = {
        {"plain", "secret", ""},
        {"empty", "", ""},
        {"blanks at both ends are kept", " se cret ", ""},
        {"escape scrambles to a zero byte",
         "ab\x1b"
         "cd",
         kPasswordControlMessage},
        {"0x11 scrambles to a line feed", "ab\x11", kPasswordControlMessage},
        {"0x16 scrambles to a carriage return", "\x16", kPasswordControlMessage},
        {"tab", "a\tb", kPasswordControlMessage},
        {"delete", "\x7f", kPasswordControlMessage},
        {"high bytes", "\xff\x80\x98\xa0", ""},
        {"2047 bytes", kLongest, ""},
        {"3000 bytes", std::string(3000, 'p'), kPasswordTooLongMessage},
    };
    for (const auto& c : cases)
        expectChecked<Password>(c);
}

TEST(InputCheck, NewPasswordsTypedTwice) {
    const struct {
        const char* name;
        std::string password, again;
        std::string_view refusal;
    } cases[] = {
        {"alike", "жаңа", "жаңа", ""},
        {"empty twice", "", "", ""},
        {"different", "p1", "p2", kPasswordCheckMessage},
        {"letter case differs", "pw", "PW", kPasswordCheckMessage},
        {"differ and a control character: the difference first", "a", "b", kPasswordCheckMessage},
        {"alike with a control character", "a", "a", kPasswordControlMessage},
        {"alike and too long", std::string(3000, 'p'), std::string(3000, 'p'),
         kPasswordTooLongMessage},
    };
    for (const auto& c : cases) {
        const auto checked =
            Password::parseRepeated(testsupport::stored(c.password), testsupport::stored(c.again));
        EXPECT_EQ(checked.refusal(), c.refusal) << c.name;
        EXPECT_EQ(bool(checked), c.refusal.empty()) << c.name;
        if (checked) {
            EXPECT_EQ(checked->text(), testsupport::stored(c.password)) << c.name;
        }
    }
}

TEST(InputCheck, NewAccountsTheNameFirst) {
    const struct {
        const char* name;
        std::string user, password;
        std::string_view refusal;
    } cases[] = {
        {"both good", "anna", "secret", ""},
        {"bad name", "a]b", "secret", kBadNameMessage},
        {"bad password", "anna", "ab", kPasswordControlMessage},
        {"both bad: the name's", "", "ab", kEmptyNameMessage},
    };
    for (const auto& c : cases) {
        const auto checked =
            NewAccount::parse(testsupport::stored(c.user), testsupport::stored(c.password));
        EXPECT_EQ(checked.refusal(), c.refusal) << c.name;
        if (checked) {
            EXPECT_EQ(checked->name.text(), testsupport::stored(c.user)) << c.name;
            EXPECT_EQ(checked->password.text(), testsupport::stored(c.password)) << c.name;
        }
    }
}

TEST(InputCheck, SettingsFields) {
    const TextCase cases[] = {
        {"plain", "admin", ""},
        {"empty", "", ""},
        {"blanks", " a b ", ""},
        {"bar", "a|b", kSettingsBarMessage},
        {"CR LF", "admin\r\nx", kSettingsControlMessage},
        {"line feed only", "admin\n", kSettingsControlMessage},
        {"carriage return only", "\radmin", kSettingsControlMessage},
        {"tab", "a\tb", kSettingsControlMessage},
        {"zero byte", std::string("a\0", 2), kSettingsControlMessage},
        {"2047 bytes", kLongest, ""},
        {"2048 bytes", kTooLong, kSettingsTooLongMessage},
    };
    for (const auto& c : cases)
        expectChecked<SettingsField>(c);
}

// The screen's four texts: a line break pasted into any field would end the
// settings line there and leave the password empty at the next start; an
// empty login or password would leave nobody able to sign in as the
// administrator.
TEST(InputCheck, NewAdminSettings) {
    const struct {
        const char* name;
        std::string login, password, again, log;
        std::string_view refusal;
    } cases[] = {
        {"plain", "admin", "pw", "pw", "log.txt", ""},
        {"empty log name", "admin", "pw", "pw", "", ""},
        {"passwords differ", "admin", "p1", "p2", "log.txt", kPasswordCheckMessage},
        {"passwords differ in letter case", "admin", "pw", "PW", "log.txt", kPasswordCheckMessage},
        {"empty login", "", "pw", "pw", "log.txt", kEmptyLoginMessage},
        {"empty password", "admin", "", "", "log.txt", kEmptyAdminPasswordMessage},
        {"all empty", "", "", "", "", kEmptyLoginMessage},
        {"login beginning with the bytes of a byte-order mark",
         "\xEF\xBB\xBF"
         "admin",
         "pw", "pw", "log.txt", kLoginMarkMessage},
        {"those bytes later in the login", "a\xEF\xBB\xBF", "pw", "pw", "log.txt", ""},
        {"CR LF in the login", "admin\r\nx", "pw", "pw", "log.txt", kSettingsControlMessage},
        {"line feed in the password", "admin", "p\nw", "p\nw", "log.txt", kSettingsControlMessage},
        {"carriage return in the log name", "admin", "pw", "pw", "log\r.txt",
         kSettingsControlMessage},
        {"bar in the login", "a|b", "pw", "pw", "log.txt", kSettingsBarMessage},
        {"bar in the password", "admin", "p|", "p|", "log.txt", kSettingsBarMessage},
        {"bar in the log name", "admin", "pw", "pw", "a|b", kSettingsBarMessage},
        {"long password", "admin", kTooLong, kTooLong, "log.txt", kSettingsTooLongMessage},
    };
    for (const auto& c : cases) {
        const auto checked =
            NewAdminSettings::parse(testsupport::stored(c.login), testsupport::stored(c.password),
                                    testsupport::stored(c.again), testsupport::stored(c.log));
        EXPECT_EQ(checked.refusal(), c.refusal) << c.name;
        if (!checked)
            continue;
        EXPECT_EQ(checked->login().text(), testsupport::stored(c.login)) << c.name;
        EXPECT_EQ(checked->password().text(), testsupport::stored(c.again)) << c.name;
        EXPECT_EQ(checked->reportFile().text(), testsupport::stored(c.log)) << c.name;
    }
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

TEST_F(SettingsSave, SavedFieldsLoadBackUnchanged) {
    const auto settings = NewAdminSettings::parse(" boss "_st, testsupport::stored(kLongest),
                                                  testsupport::stored(kLongest), "\xc0\x8d.txt"_st);
    ASSERT_TRUE(settings) << settings.refusal();
    SaveAdminSettings(*settings);
    SessionState state;
    LoadAdminSettings(state);
    EXPECT_EQ(state.AdminLogin, " boss "_st);
    EXPECT_EQ(state.AdminPassword, testsupport::stored(kLongest));
    EXPECT_EQ(state.ReportFile, "\xc0\x8d.txt"_st);
    EXPECT_TRUE(AdminSettingsUsable(state));
}

TEST(InputCheck, RefusalMessages) {
    EXPECT_EQ(kPasswordCheckMessage, "Проверьте пароль!");
    EXPECT_EQ(kSettingsControlMessage,
              "Логин, пароль и имя файла отчета не должны содержать переводов строки и других "
              "управляющих символов!");
    EXPECT_EQ(kSettingsTooLongMessage,
              "Логин, пароль и имя файла отчета не должны быть длиннее 2047 символов!");
}

} // namespace
