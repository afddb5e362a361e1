#include "accounts/scrambled.h"
#include "accounts/users.h"
#include "platform/codec.h"
#include "platform/rtlerror.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <map>

using namespace accounts;

namespace {

// Records enable's calls as the menu sees them.
struct FakeMenu : quiz::MenuItems {
    std::vector<std::pair<std::string, bool>> calls;
    void setItemEnabled(std::string_view name, bool enabled) override {
        calls.emplace_back(std::string(name), enabled);
    }
    std::vector<std::string> disabled() const {
        std::vector<std::string> out;
        for (const auto& c : calls)
            if (!c.second)
                out.push_back(c.first);
        return out;
    }
};

class Users : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    SessionState state;
    FakeMenu menu;
    std::vector<std::string> list;

    void SetUp() override {
        state.AdminLogin = "admin";
        state.AdminPassword = "root";
        state.AdminSettingsLoaded = true;
    }
    void storeMarks(const std::string& name, const std::vector<std::string>& marks) {
        WriteScrambled(name, "password", "pw", kUsersFile);
        for (std::size_t i = 0; i < marks.size(); ++i)
            WriteScrambled(name, "test" + std::to_string(i + 1), marks[i], kUsersFile);
    }
    std::string usersFile() { return testsupport::slurp(dir.path() / "users.ini"); }
    std::string usersList() { return testsupport::slurp(dir.path() / "users"); }
};

TEST_F(Users, SignInOutcomes) {
    storeMarks("Aigul", {"5", "5", "5", "5", "5", "5", "5", "5", "5", "5"});
    storeMarks("Admin", {"5", "5", "5", "5", "5", "5", "5", "5", "5", "5"});
    const struct {
        const char* name;
        const char* user;
        const char* password;
        SignInResult expected;
    } cases[] = {
        {"student", "Aigul", "pw", SignInResult::Student},
        {"student, name in another case", "aIGUL", "pw", SignInResult::Student},
        {"administrator", "admin", "root", SignInResult::Admin},
        {"administrator, wrong password", "admin", "pw", SignInResult::AdminWrongPassword},
        {"login in another case takes the student path", "Admin", "pw", SignInResult::Student},
        {"wrong password", "Aigul", "PW", SignInResult::WrongNameOrPassword},
        {"unknown name", "Bolat", "pw", SignInResult::WrongNameOrPassword},
        {"unknown name with the absent-value text", "Bolat",
         "::::::", SignInResult::WrongNameOrPassword},
        {"blank makes another name", "Aigul ", "pw", SignInResult::WrongNameOrPassword},
    };
    for (const auto& c : cases) {
        SessionState s = state;
        EXPECT_EQ(SignIn(s, c.user, c.password, menu), c.expected) << c.name;
        EXPECT_EQ(s.CurrentUser, c.user) << c.name;
    }
}

TEST_F(Users, EmptyAdministratorLogin) {
    state.AdminLogin = "";
    state.AdminPassword = "";
    EXPECT_EQ(SignIn(state, "", "", menu), SignInResult::Admin)
        << "the file's first field is empty";
    state.AdminSettingsLoaded = false;
    EXPECT_EQ(SignIn(state, "", "", menu), SignInResult::WrongNameOrPassword)
        << "an unread settings file opens no administrator path";
}

TEST_F(Users, StudentSignInLocksWhatTheMarksHaveNotUnlocked) {
    const struct {
        const char* name;
        std::vector<std::string> marks;
        std::vector<std::string> disabled;
        std::vector<int> loaded;
    } cases[] = {
        {"5,4,2,0,0,0,0",
         {"5", "4", "2", "0", "0", "0", "0", "0", "0", "0"},
         {"n33", "test4", "n34", "test5", "n39", "test6", "n312", "test7"},
         {5, 4, 2, 0, 0, 0, 0, 0, 0, 0}},
        {"rows do not chain",
         {"5", "1", "4", "3", "3", "3", "3", "0", "0", "0"},
         {"n3", "test3"},
         {5, 1, 4, 3, 3, 3, 3, 0, 0, 0}},
        {"low eight bits",
         {"258", "-1", "300", "3", "3", "3", "3", "3", "3", "3"},
         {"n2", "test2"},
         {2, 255, 44, 3, 3, 3, 3, 3, 3, 3}},
    };
    for (const auto& c : cases) {
        storeMarks("s", c.marks);
        SessionState s = state;
        FakeMenu m;
        ASSERT_EQ(SignIn(s, "s", "pw", m), SignInResult::Student) << c.name;
        EXPECT_EQ(m.disabled(), c.disabled) << c.name;
        for (int n = 1; n <= 10; ++n)
            EXPECT_EQ(s.UserMarks[n], c.loaded[n - 1]) << c.name << " mark " << n;
        EXPECT_FALSE(s.UnlockValue);
    }
}

TEST_F(Users, MarkThatIsNotAnIntegerStopsTheSignInThere) {
    storeMarks("s", {"1", "4", "x", "0"});
    try {
        SignIn(state, "s", "pw", menu);
        FAIL() << "signed in";
    } catch (const platform::RtlError& e) {
        EXPECT_STREQ(e.what(), "'x' is not a valid integer value");
    }
    EXPECT_EQ(state.UserMarks[1], 1);
    EXPECT_EQ(state.UserMarks[2], 4);
    EXPECT_EQ(menu.disabled(), (std::vector<std::string>{"n2", "test2"}));
}

TEST_F(Users, NewUserIsRegisteredAndSignsIn) {
    EXPECT_EQ(RegisterUser(state, list, "Aigul", "pw"), RegisterResult::Registered);
    EXPECT_EQ(list, std::vector<std::string>{"Aigul"});
    EXPECT_EQ(usersList(), "Aigul\r\n");
    EXPECT_EQ(ReadScrambled("Aigul", "password", kUsersFile), "pw");
    EXPECT_EQ(ReadScrambled("Aigul", "test12", kUsersFile), "0");

    ASSERT_EQ(SignIn(state, "Aigul", "pw", menu), SignInResult::Student);
    std::vector<std::pair<std::string, bool>> expected;
    for (const char* item : {"n2", "test2", "n3", "test3", "n33", "test4", "n34", "test5", "n39",
                             "test6", "n312", "test7"})
        expected.emplace_back(item, false);
    EXPECT_EQ(menu.calls, expected);
    EXPECT_EQ(state.UserMarks[1], 1);
    EXPECT_EQ(state.UserMarks[2], 0);
}

TEST_F(Users, RegistrationRefusalsWriteNothing) {
    ASSERT_EQ(RegisterUser(state, list, "Aigul", "pw"), RegisterResult::Registered);
    const std::string before = usersFile();
    const struct {
        const char* name;
        std::string user;
        RegisterResult expected;
    } cases[] = {
        {"empty name", "", RegisterResult::EmptyName},
        {"blanks only", "   ", RegisterResult::BadName},
        {"bracket", "a[b", RegisterResult::BadName},
        {"closing bracket", "a]", RegisterResult::BadName},
        {"zero byte", std::string("a\0b", 3), RegisterResult::BadName},
        {"registered already", "Aigul", RegisterResult::AlreadyRegistered},
        {"registered already, other case", "AIGUL", RegisterResult::AlreadyRegistered},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RegisterUser(state, list, c.user, "x"), c.expected) << c.name;
        EXPECT_EQ(usersFile(), before) << c.name;
        EXPECT_EQ(list, std::vector<std::string>{"Aigul"}) << c.name;
    }
}

TEST_F(Users, RegistrationIsAllOrNothing) {
    std::filesystem::create_directory(dir.path() / "users"); // the list cannot be written
    EXPECT_THROW(RegisterUser(state, list, "Aigul", "pw"), platform::RtlError);
    EXPECT_TRUE(list.empty());
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "users.ini"));

    std::filesystem::remove(dir.path() / "users");
    ASSERT_EQ(RegisterUser(state, list, "Aigul", "pw"), RegisterResult::Registered);
    const std::string before = usersFile();
    testsupport::makeReadOnly(dir.path() / "users");
    EXPECT_THROW(RegisterUser(state, list, "Bolat", "pw"), platform::RtlError);
    EXPECT_EQ(usersFile(), before);
    EXPECT_EQ(list, std::vector<std::string>{"Aigul"});
}

TEST_F(Users, DeletionRemovesTheSectionAndTheFirstEqualName) {
    RegisterUser(state, list, "Aigul", "pw");
    RegisterUser(state, list, "Bolat", "x");
    list = {"aigul", "Bolat", "Aigul"};
    SaveUsersList(list);
    const std::string fileBefore = usersFile();

    EXPECT_EQ(DeleteUser(list, "Aigul", "wrong"), DeleteResult::WrongNameOrPassword);
    EXPECT_EQ(DeleteUser(list, "Nobody", "::::::"), DeleteResult::WrongNameOrPassword);
    EXPECT_EQ(usersFile(), fileBefore);
    EXPECT_EQ(usersList(), "aigul\r\nBolat\r\nAigul\r\n");

    EXPECT_EQ(DeleteUser(list, "Aigul", "pw"), DeleteResult::Deleted);
    EXPECT_EQ(list, (std::vector<std::string>{"Bolat", "Aigul"}));
    EXPECT_EQ(usersList(), "Bolat\r\nAigul\r\n");
    EXPECT_FALSE(IsRegistered("Aigul"));
    EXPECT_TRUE(IsRegistered("Bolat"));
}

TEST_F(Users, ListKeepsEmptyLinesAndDuplicates) {
    testsupport::spit(dir.path() / "users", "a\r\n\r\nb\nb\r");
    EXPECT_EQ(LoadUsersList(), (std::vector<std::string>{"a", "", "b", "b"}));
    std::filesystem::remove(dir.path() / "users");
    EXPECT_THROW(LoadUsersList(), platform::RtlError);
}

TEST_F(Users, RemovalReadsBothFilesAfresh) {
    RegisterUser(state, list, "Aigul", "pw");
    RegisterUser(state, list, "Bolat", "x");
    // Another copy of the program registers a name meanwhile; this copy's
    // list still lacks it.
    std::vector<std::string> otherCopy = LoadUsersList();
    SessionState other;
    RegisterUser(other, otherCopy, "Dana", "d");
    ASSERT_EQ(list, (std::vector<std::string>{"Aigul", "Bolat"}));

    RemoveUser(list, "aigul");
    EXPECT_EQ(usersList(), "Bolat\r\nDana\r\n");
    EXPECT_EQ(list, (std::vector<std::string>{"Bolat", "Dana"}));
    EXPECT_FALSE(IsRegistered("Aigul"));
    EXPECT_TRUE(IsRegistered("Dana"));
    EXPECT_EQ(SignIn(other, "Dana", "d", menu), SignInResult::Student);

    // Without a list file the removal still erases the section and writes
    // an empty list.
    std::filesystem::remove(dir.path() / "users");
    RemoveUser(list, "Bolat");
    EXPECT_FALSE(IsRegistered("Bolat"));
    EXPECT_EQ(usersList(), "");
    EXPECT_TRUE(list.empty());
}

TEST_F(Users, PasswordResetWritesOnlyThePassword) {
    RegisterUser(state, list, "Aigul", "old");
    storeMarks("Aigul", {"5", "4"});
    WriteScrambled("Aigul", "password", "old", kUsersFile);
    const std::string before = usersFile();

    const std::string fresh = platform::codec::encode("жаңа");
    EXPECT_TRUE(ResetUserPassword("AIGUL", fresh));
    std::string expected = before;
    const std::string oldValue = crypt("old", kScrambleKey);
    expected.replace(expected.find("password=" + oldValue) + 9, oldValue.size(),
                     crypt(fresh, kScrambleKey));
    EXPECT_EQ(usersFile(), expected);
    EXPECT_EQ(SignIn(state, "Aigul", fresh, menu), SignInResult::Student);
    EXPECT_EQ(SignIn(state, "Aigul", "old", menu), SignInResult::WrongNameOrPassword);

    // A user removed meanwhile gets no section back.
    EXPECT_FALSE(ResetUserPassword("Nobody", "x"));
    EXPECT_EQ(usersFile(), expected);
}

} // namespace
