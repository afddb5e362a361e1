#include "accounts/adminsettings.h"
#include "platform/rtlerror.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

using namespace accounts;

namespace {

TEST(AdminSettings, SettingsLineFields) {
    const struct {
        const char* name;
        const char* line;
        AdminSettings expected;
    } cases[] = {
        {"three fields", "admin|secret|log.txt", {"admin", "secret", "log.txt"}},
        {"two fields", "admin|secret", {"admin", "secret", ""}},
        {"one field", "admin", {"admin", "", ""}},
        {"no fields", "", {"", "", ""}},
        {"bar at the start", "|secret|log", {"", "secret", "log"}},
        {"two bars at the start", "||log", {"", "", "log"}},
        {"bar after the third field", "a|b|c|", {"a", "b", "c"}},
        {"text after a third bar is dropped", "a|b|c|d|e", {"a", "b", "c"}},
        {"blanks kept", " admin | pass |log ", {" admin ", " pass ", "log "}},
    };
    for (const auto& c : cases) {
        const AdminSettings s = parseSettingsLine(c.line);
        EXPECT_EQ(s.login, c.expected.login) << c.name;
        EXPECT_EQ(s.password, c.expected.password) << c.name;
        EXPECT_EQ(s.reportFile, c.expected.reportFile) << c.name;
    }
}

class SettingsFile : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    std::filesystem::path file = dir.path() / "data" / "info" / "tumb.db";
    void SetUp() override { std::filesystem::create_directories(file.parent_path()); }
};

TEST_F(SettingsFile, OnlyTheFirstLineIsRead) {
    testsupport::spit(file, "root|pw|report.txt\r\nother|x|y\r\n");
    SessionState state;
    LoadAdminSettings(state);
    EXPECT_EQ(state.AdminLogin, "root");
    EXPECT_EQ(state.AdminPassword, "pw");
    EXPECT_EQ(state.ReportFile, "report.txt");
    EXPECT_TRUE(state.AdminSettingsLoaded);
}

TEST_F(SettingsFile, MissingFileIsTheRunTimeErrorAndChangesNothing) {
    SessionState state;
    EXPECT_THROW(
        {
            try {
                LoadAdminSettings(state);
            } catch (const platform::RtlError& e) {
                EXPECT_STREQ(e.what(), "File not found");
                throw;
            }
        },
        platform::RtlError);
    EXPECT_FALSE(state.AdminSettingsLoaded);
    EXPECT_EQ(state.AdminLogin, "");
}

TEST_F(SettingsFile, SavingWritesOneLineOrNothing) {
    testsupport::spit(file, "old|old|old.txt\r\n");
    EXPECT_EQ(SaveAdminSettings("a", "p1", "p2", "r"), SaveSettingsResult::PasswordsDiffer);
    EXPECT_EQ(SaveAdminSettings("a|b", "p", "p", "r"), SaveSettingsResult::FieldHasBar);
    EXPECT_EQ(SaveAdminSettings("a", "p|", "p|", "r"), SaveSettingsResult::FieldHasBar);
    EXPECT_EQ(SaveAdminSettings("a", "p", "p", "r|"), SaveSettingsResult::FieldHasBar);
    EXPECT_EQ(testsupport::slurp(file), "old|old|old.txt\r\n");
    EXPECT_EQ(SaveAdminSettings(" boss ", "Pw", "Pw", "log.txt"), SaveSettingsResult::Saved);
    EXPECT_EQ(testsupport::slurp(file), " boss |Pw|log.txt\r\n");
    EXPECT_EQ(SaveAdminSettings("", "", "", ""), SaveSettingsResult::Saved);
    EXPECT_EQ(testsupport::slurp(file), "||\r\n");
}

TEST_F(SettingsFile, RefusedSaveKeepsTheOldFile) {
    testsupport::spit(file, "old|old|old.txt\r\n");
    testsupport::makeReadOnly(file);
    EXPECT_THROW(SaveAdminSettings("a", "p", "p", "r"), platform::RtlError);
    EXPECT_EQ(testsupport::slurp(file), "old|old|old.txt\r\n");
}

} // namespace
