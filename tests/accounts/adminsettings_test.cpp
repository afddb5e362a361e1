/*
 * Checks how the administrator's settings line is split into login, password and report file, how
 * LoadAdminSettings reads it from the settings file into a SessionState, when AdminSettingsUsable
 * accepts what was read, and how SaveAdminSettings writes it back. The fixture's cases put real
 * bytes in a file under a temporary directory, so byte-order marks, line ends and read-only files
 * are tried as a disk gives them.
 */
#include "accounts/adminsettings.h"
#include "platform/rtlerror.h"
#include "support/stored.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

using namespace accounts;

namespace {

// Fields are cut at each bar with no trimming; missing fields come out empty, and anything after
// the third bar is lost, so "a|b|c|d|e" gives a, b and c.
TEST(AdminSettings, SettingsLineFields) {
    const struct {
        const char* name;
        platform::StoredText line;
        AdminSettings expected;
    } cases[] = {
        {"three fields", "admin|secret|log.txt"_st, {"admin"_st, "secret"_st, "log.txt"_st}},
        {"two fields", "admin|secret"_st, {"admin"_st, "secret"_st, ""_st}},
        {"one field", "admin"_st, {"admin"_st, ""_st, ""_st}},
        {"no fields", ""_st, {""_st, ""_st, ""_st}},
        {"bar at the start", "|secret|log"_st, {""_st, "secret"_st, "log"_st}},
        {"two bars at the start", "||log"_st, {""_st, ""_st, "log"_st}},
        {"bar after the third field", "a|b|c|"_st, {"a"_st, "b"_st, "c"_st}},
        {"text after a third bar is dropped", "a|b|c|d|e"_st, {"a"_st, "b"_st, "c"_st}},
        {"blanks kept", " admin | pass |log "_st, {" admin "_st, " pass "_st, "log "_st}},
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
    // Only the folders are made here, so each test decides whether the file itself exists.
    void SetUp() override { std::filesystem::create_directories(file.parent_path()); }
};

TEST_F(SettingsFile, OnlyTheFirstLineIsRead) {
    // There are two CRLF lines: only the first reaches the state, and the load is marked as done.
    testsupport::spit(file, "root|pw|report.txt\r\nother|x|y\r\n");
    SessionState state;
    LoadAdminSettings(state);
    EXPECT_EQ(state.AdminLogin, "root"_st);
    EXPECT_EQ(state.AdminPassword, "pw"_st);
    EXPECT_EQ(state.ReportFile, "report.txt"_st);
    EXPECT_TRUE(state.AdminSettingsLoaded);
}

// The inner catch checks the message and rethrows, so EXPECT_THROW still sees the RtlError type;
// afterwards the state must show no load and an empty login.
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
    EXPECT_EQ(state.AdminLogin, ""_st);
}

// The settings as a text editor or a damaged disk leaves them: only a file
// with a login and a password names an administrator.
TEST_F(SettingsFile, WhatAFileGives) {
    // A byte-order mark is dropped only at the very start. A file is usable only when both login
    // and password are non-empty; the report file is not needed.
    const struct {
        const char* name;
        std::string bytes;
        AdminSettings expected;
        bool usable;
    } cases[] = {
        {"plain", "root|pw|report.txt\r\n", {"root"_st, "pw"_st, "report.txt"_st}, true},
        {"byte-order mark of a text editor",
         "\xEF\xBB\xBFroot|pw|report.txt\r\n",
         {"root"_st, "pw"_st, "report.txt"_st},
         true},
        {"byte-order mark only", "\xEF\xBB\xBF", {""_st, ""_st, ""_st}, false},
        {"a mark's bytes elsewhere stay",
         "r\xEF\xBB\xBFoot|pw|x",
         {"r\xEF\xBB\xBFoot"_st, "pw"_st, "x"_st},
         true},
        {"empty", "", {""_st, ""_st, ""_st}, false},
        {"an empty line", "\r\n", {""_st, ""_st, ""_st}, false},
        {"a bar only", "|", {""_st, ""_st, ""_st}, false},
        {"two bars", "||report.txt\r\n", {""_st, ""_st, "report.txt"_st}, false},
        {"no password", "root||report.txt\r\n", {"root"_st, ""_st, "report.txt"_st}, false},
        {"no login", "|pw|report.txt\r\n", {""_st, "pw"_st, "report.txt"_st}, false},
    };
    for (const auto& c : cases) {
        testsupport::spit(file, c.bytes);
        SessionState state;
        LoadAdminSettings(state);
        EXPECT_EQ(state.AdminLogin, c.expected.login) << c.name;
        EXPECT_EQ(state.AdminPassword, c.expected.password) << c.name;
        EXPECT_EQ(state.ReportFile, c.expected.reportFile) << c.name;
        EXPECT_EQ(AdminSettingsUsable(state), c.usable) << c.name;
    }
    EXPECT_FALSE(AdminSettingsUsable(SessionState{})) << "a file that was not read";
}

// The saved line keeps the blanks around the login, ends in CRLF and replaces the old line whole.
TEST_F(SettingsFile, SavingWritesOneLine) {
    testsupport::spit(file, "old|old|old.txt\r\n");
    const auto settings = NewAdminSettings::parse(" boss "_st, "Pw"_st, "Pw"_st, "log.txt"_st);
    ASSERT_TRUE(settings) << settings.refusal();
    SaveAdminSettings(*settings);
    EXPECT_EQ(testsupport::slurp(file), " boss |Pw|log.txt\r\n");
}

// With the file read-only the save throws, and the old bytes stay exactly as they were.
TEST_F(SettingsFile, RefusedSaveKeepsTheOldFile) {
    testsupport::spit(file, "old|old|old.txt\r\n");
    testsupport::makeReadOnly(file);
    const auto settings = NewAdminSettings::parse("a"_st, "p"_st, "p"_st, "r"_st);
    ASSERT_TRUE(settings);
    EXPECT_THROW(SaveAdminSettings(*settings), platform::RtlError);
    EXPECT_EQ(testsupport::slurp(file), "old|old|old.txt\r\n");
}

} // namespace
