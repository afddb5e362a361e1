// Saving a student's marks: only this run's changes, and only into the
// section of the registration that signed in.
#include "accounts/scrambled.h"
#include "accounts/users.h"
#include "support/checked.h"
#include "support/failure.h"
#include "support/processes.h"
#include "support/stored.h"
#include "support/tempdir.h"
#include "testing/session.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace quiz;
using accounts::SessionState;

namespace {

// A sign-in whose menu rows are of no concern here.
void noRows(int) {}

class MarksSave : public ::testing::Test {
protected:
    testsupport::TempDir dir;

    std::string usersFile() const { return testsupport::slurp(dir.path() / "users.ini"); }

    static void registerStudent(const platform::StoredText& name,
                                const platform::StoredText& password) {
        SessionState state;
        std::vector<platform::StoredText> list;
        ASSERT_EQ(accounts::RegisterUser(state, list, testsupport::userName(name),
                                         testsupport::password(password)),
                  accounts::RegisterResult::Registered);
    }

    // A copy of the program in which the student has signed in.
    static SessionState signedIn(const platform::StoredText& name,
                                 const platform::StoredText& password) {
        SessionState state;
        EXPECT_EQ(accounts::SignIn(state, name, password, noRows), accounts::SignInResult::Student);
        state.SignedIn = true;
        return state;
    }

    // The end of test n with so many right answers of five, graded.
    static void finishTest(SessionState& state, int n, int rightOfFive) {
        state.CurrentTest = TestName(n);
        state.QuestionTotal = 5;
        state.CorrectCount = rightOfFive;
        GradeTest(state);
    }

    static std::string stored(const char* name, int n) {
        return accounts::ReadScrambled(testsupport::stored(name), TestName(n), accounts::kUsersFile)
            .bytes();
    }
};

TEST_F(MarksSave, GoOnlyIntoTheRegistrationThatSignedIn) {
    enum class Meanwhile { Nothing, Removed, RegisteredAnew, RegisteredAnewInOtherCase };
    const struct {
        const char* name;
        bool fromBeforeStamps; // the section was written without a stamp
        Meanwhile meanwhile;
        SaveResult result;
    } cases[] = {
        {"still registered", false, Meanwhile::Nothing, SaveResult::Saved},
        {"removed", false, Meanwhile::Removed, SaveResult::AccountRemoved},
        {"registered anew", false, Meanwhile::RegisteredAnew, SaveResult::AccountRemoved},
        {"registered anew in other letter case", false, Meanwhile::RegisteredAnewInOtherCase,
         SaveResult::AccountRemoved},
        {"section from before stamps", true, Meanwhile::Nothing, SaveResult::Saved},
        {"section from before stamps, removed", true, Meanwhile::Removed,
         SaveResult::AccountRemoved},
        {"section from before stamps, registered anew", true, Meanwhile::RegisteredAnew,
         SaveResult::AccountRemoved},
    };
    for (const auto& c : cases) {
        testsupport::TempDir own;
        if (c.fromBeforeStamps) {
            accounts::SaveUsersList(testsupport::storedList({"anna"}));
            accounts::ScrambledValues values = {{"password", "pw"_st}, {"test1", "1"_st}};
            for (int n = 2; n <= 12; ++n)
                values.emplace_back(TestName(n), "0"_st);
            accounts::WriteScrambledKeys("anna"_st, values, accounts::kUsersFile);
        } else {
            registerStudent("anna"_st, "pw"_st);
        }
        SessionState copy = signedIn("anna"_st, "pw"_st);
        std::vector<platform::StoredText> adminList = accounts::LoadUsersList();
        if (c.meanwhile != Meanwhile::Nothing)
            accounts::RemoveUser(adminList, "anna"_st);
        if (c.meanwhile == Meanwhile::RegisteredAnew)
            registerStudent("anna"_st, "new"_st);
        if (c.meanwhile == Meanwhile::RegisteredAnewInOtherCase)
            registerStudent("ANNA"_st, "new"_st);

        finishTest(copy, 1, 5);
        finishTest(copy, 2, 5);
        const std::string before = testsupport::slurp(own.path() / "users.ini");
        EXPECT_EQ(SaveMarks(copy), c.result) << c.name;
        EXPECT_TRUE(copy.UnsavedMarks.none()) << c.name;
        if (c.result == SaveResult::Saved) {
            EXPECT_EQ(stored("anna", 1), "5") << c.name;
            EXPECT_EQ(stored("anna", 2), "5") << c.name;
            continue;
        }
        EXPECT_EQ(testsupport::slurp(own.path() / "users.ini"), before) << c.name;
        if (c.meanwhile == Meanwhile::Removed) {
            EXPECT_FALSE(accounts::IsRegistered("anna"_st)) << c.name;
        } else {
            // The newcomer keeps the marks of a new registration.
            EXPECT_EQ(stored("anna", 1), "1") << c.name;
            EXPECT_EQ(stored("anna", 2), "0") << c.name;
            EXPECT_EQ(accounts::ReadScrambled("anna"_st, "password", accounts::kUsersFile),
                      "new"_st)
                << c.name;
        }
        // A later save (the close) still writes nothing.
        EXPECT_EQ(SaveMarks(copy), SaveResult::AccountRemoved) << c.name;
        EXPECT_EQ(testsupport::slurp(own.path() / "users.ini"), before) << c.name;
    }
}

TEST_F(MarksSave, EachRegistrationHasAStampOfItsOwn) {
    registerStudent("anna"_st, "pw"_st);
    const SessionState first = signedIn("anna"_st, "pw"_st);
    ASSERT_TRUE(first.Registration.has_value());
    EXPECT_FALSE(first.Registration->empty());
    std::vector<platform::StoredText> list;
    accounts::RemoveUser(list, "anna"_st);
    registerStudent("anna"_st, "pw"_st);
    const SessionState second = signedIn("anna"_st, "pw"_st);
    ASSERT_TRUE(second.Registration.has_value());
    EXPECT_NE(*first.Registration, *second.Registration);
}

TEST_F(MarksSave, NothingChangedWritesNothing) {
    registerStudent("anna"_st, "pw"_st);
    SessionState copy = signedIn("anna"_st, "pw"_st);
    // Another copy of the same student saved a mark meanwhile.
    SessionState other = signedIn("anna"_st, "pw"_st);
    finishTest(other, 1, 5);
    ASSERT_EQ(SaveMarks(other), SaveResult::Saved);
    const std::string before = usersFile();
    const auto modified = std::filesystem::last_write_time(dir.path() / "users.ini");
    EXPECT_EQ(SaveMarks(copy), SaveResult::Saved);
    EXPECT_EQ(usersFile(), before);
    EXPECT_EQ(std::filesystem::last_write_time(dir.path() / "users.ini"), modified);
    EXPECT_EQ(stored("anna", 1), "5");
}

TEST_F(MarksSave, TwoCopiesOfOneStudentLoseNothing) {
    const struct {
        const char* name;
        int secondTest; // 0: the second copy takes none
        int secondRight;
        const char* test1;
        const char* test2;
    } cases[] = {
        {"second copy changed nothing", 0, 0, "5", "0"},
        {"second copy took test 2", 2, 3, "5", "4"},
        {"second copy took test 1 later", 1, 0, "1", "0"},
    };
    for (const auto& c : cases) {
        testsupport::TempDir own;
        registerStudent("anna"_st, "pw"_st);
        SessionState first = signedIn("anna"_st, "pw"_st);
        SessionState second = signedIn("anna"_st, "pw"_st);
        finishTest(first, 1, 5);
        ASSERT_EQ(SaveMarks(first), SaveResult::Saved) << c.name; // the end of the test
        if (c.secondTest != 0) {
            finishTest(second, c.secondTest, c.secondRight);
            ASSERT_EQ(SaveMarks(second), SaveResult::Saved) << c.name;
        }
        // Both copies exit, the first one last.
        ASSERT_EQ(SaveMarks(second), SaveResult::Saved) << c.name;
        ASSERT_EQ(SaveMarks(first), SaveResult::Saved) << c.name;
        EXPECT_EQ(stored("anna", 1), c.test1) << c.name;
        EXPECT_EQ(stored("anna", 2), c.test2) << c.name;
        for (int n = 3; n <= 12; ++n)
            EXPECT_EQ(stored("anna", n), "0") << c.name << " test" << n;
    }
}

#ifndef _WIN32
TEST_F(MarksSave, ForkedCopiesOfOneStudentLoseNoMark) {
    // Each copy keeps taking its own test and saving; the others' saves run
    // in between, and every copy's last mark must stand.
    registerStudent("anna"_st, "pw"_st);
    const int copies = 4;
    const int rounds = 40;
    std::vector<pid_t> pids;
    for (int copy = 0; copy < copies; ++copy) {
        pids.push_back(testsupport::startCopy([copy] {
            SessionState state = signedIn("anna"_st, "pw"_st);
            for (int round = 0; round < rounds; ++round) {
                finishTest(state, copy + 1, round % 5);
                if (SaveMarks(state) != SaveResult::Saved)
                    return 1;
            }
            finishTest(state, copy + 1, 5);
            return SaveMarks(state) == SaveResult::Saved ? 0 : 1;
        }));
    }
    for (const pid_t pid : pids)
        ASSERT_EQ(testsupport::waitCopy(pid), 0);
    for (int copy = 0; copy < copies; ++copy)
        EXPECT_EQ(stored("anna", copy + 1), "5") << "copy " << copy;
    EXPECT_EQ(accounts::ReadScrambled("anna"_st, "password", accounts::kUsersFile), "pw"_st);
}
#endif

TEST_F(MarksSave, AdministratorsChoiceOfAUserIsNoChange) {
    registerStudent("anna"_st, "pw"_st);
    {
        SessionState anna = signedIn("anna"_st, "pw"_st);
        finishTest(anna, 1, 3);
        finishTest(anna, 2, 2);
        ASSERT_EQ(SaveMarks(anna), SaveResult::Saved);
    }
    SessionState admin;
    admin.AdminSettingsLoaded = true;
    admin.AdminLogin = "admin"_st;
    admin.AdminPassword = "secret"_st;
    ASSERT_EQ(accounts::SignIn(admin, "admin"_st, "secret"_st, noRows),
              accounts::SignInResult::Admin);
    admin.SignedIn = true;
    EXPECT_FALSE(admin.Registration.has_value());
    finishTest(admin, 1, 5);                         // the administrator takes test 1 ...
    accounts::LoadChosenUserMarks(admin, "anna"_st); // ... then looks at Anna's marks
    EXPECT_EQ(admin.UserMarks[1], 4);
    EXPECT_EQ(admin.UserMarks[2], 3);
    EXPECT_TRUE(admin.UnsavedMarks.none());
    const std::string before = usersFile();
    EXPECT_EQ(SaveMarks(admin), SaveResult::Saved);
    EXPECT_EQ(usersFile(), before) << "Anna's marks are not written under the login";

    // A change after the choice is the administrator's own, saved under the
    // login into a section made for it.
    finishTest(admin, 3, 5);
    EXPECT_EQ(SaveMarks(admin), SaveResult::Saved);
    EXPECT_EQ(stored("admin", 3), "5");
    EXPECT_FALSE(accounts::ScrambledSection("admin"_st, accounts::kUsersFile).has("test1"));
    EXPECT_EQ(stored("anna", 3), "0");
}

TEST_F(MarksSave, RefusedWriteKeepsTheChangesForTheNextSave) {
    registerStudent("anna"_st, "pw"_st);
    SessionState copy = signedIn("anna"_st, "pw"_st);
    finishTest(copy, 1, 5);
    const std::string before = usersFile();
    std::filesystem::rename(dir.path() / "users.ini", dir.path() / "aside");
    std::filesystem::create_directory(dir.path() / "users.ini"); // cannot be written as a file
    EXPECT_EQ(testsupport::failure([&] { SaveMarks(copy); }).rfind("Unable to write to ", 0), 0u);
    EXPECT_TRUE(copy.UnsavedMarks.test(1));
    std::filesystem::remove(dir.path() / "users.ini");
    std::filesystem::rename(dir.path() / "aside", dir.path() / "users.ini");
    EXPECT_EQ(usersFile(), before);
    EXPECT_EQ(SaveMarks(copy), SaveResult::Saved);
    EXPECT_EQ(stored("anna", 1), "5");
}

} // namespace
