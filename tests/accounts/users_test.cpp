/*
 * Tests the accounts layer against real files in a temporary directory: how sign-in answers
 * students and the administrator, which menu rows a student's marks leave locked, and how
 * registration, deletion, removal, password reset and groups change the users list and users.ini.
 * The Users fixture gives each test a SessionState whose administrator login "admin" and password
 * "root" count as loaded settings, a FakeMenu that records every enable call passed to it through
 * quiz::LockRowsOf, and an in-memory users list that the registration and deletion calls keep in
 * step with the "users" file. storeMarks writes a password "pw" and numbered marks into a user's
 * scrambled section. usersFile and usersList return the raw bytes of both files so that tests can
 * compare them whole before and after a call.
 */
#include "accounts/scrambled.h"
#include "accounts/users.h"
#include "platform/codec.h"
#include "platform/rtlerror.h"
#include "support/checked.h"
#include "support/stored.h"
#include "support/tempdir.h"
#include "testing/unlock.h"

#include <gtest/gtest.h>

#include <map>

using namespace accounts;

namespace {

// Records enable's calls as the menu sees them.
struct FakeMenu : quiz::MenuItems {
    // Every setItemEnabled call, in the order made, with its flag, so tests can check both the
    // order of rows and whether each was enabled or disabled.
    std::vector<std::pair<std::string, bool>> calls;
    void setItemEnabled(std::string_view name, bool enabled) override {
        calls.emplace_back(std::string(name), enabled);
    }
    // Names passed with false, in call order; a name disabled and later enabled again would still
    // be listed.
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
    // Tests that run several cases copy this state per case, so each sign-in starts from the same
    // settings and an earlier CurrentUser cannot leak in.
    SessionState state;
    FakeMenu menu;
    // Starts empty; RegisterUser appends to it as it appends to the "users" file, and tests
    // compare it with storedList.
    std::vector<platform::StoredText> list;

    // Setting AdminSettingsLoaded marks the settings as read; the broken-settings test builds its
    // own SessionState instead of using this one.
    void SetUp() override {
        state.AdminLogin = "admin"_st;
        state.AdminPassword = "root"_st;
        state.AdminSettingsLoaded = true;
    }
    void storeMarks(const std::string& name, const std::vector<std::string>& marks) {
        // The password is always "pw". marks[i] goes to key test(i+1), so {"5", "4"} writes
        // test1=5 and test2=4. Keys past marks.size() keep whatever they held before.
        WriteScrambled(testsupport::stored(name), "password", "pw"_st, kUsersFile);
        for (std::size_t i = 0; i < marks.size(); ++i)
            WriteScrambled(testsupport::stored(name), "test" + std::to_string(i + 1),
                           testsupport::stored(marks[i]), kUsersFile);
    }
    // Raw bytes, so line endings and key order are compared exactly.
    std::string usersFile() { return testsupport::slurp(dir.path() / "users.ini"); }
    std::string usersList() { return testsupport::slurp(dir.path() / "users"); }
};

// Student names match in any letter case ("aIGUL"), but the administrator login only matches
// exactly: "Admin" signs in as the stored student with that name. Passwords are case-sensitive,
// and a trailing blank makes a different name.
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
        // A copy per case, so the CurrentUser set by one sign-in does not carry into the next.
        SessionState s = state;
        EXPECT_EQ(SignIn(s, testsupport::stored(c.user), testsupport::stored(c.password),
                         quiz::LockRowsOf(menu)),
                  c.expected)
            << c.name;
        // CurrentUser takes the typed text in every outcome, refusals included, and keeps its
        // letter case.
        EXPECT_EQ(s.CurrentUser, testsupport::stored(c.user)) << c.name;
    }
}

// A settings file that was empty, "\r\n", "|" or unreadable, or that lacks a
// login or a password, names no administrator: the administrator's sign-in
// is refused with its own answer, students still sign in.
TEST_F(Users, UnusableSettingsLetNobodyInAsTheAdministrator) {
    storeMarks("Aigul", {"5", "5", "5", "5", "5", "5", "5", "5", "5", "5"});
    const struct {
        const char* name;
        bool loaded;
        const char* login;
        const char* adminPassword;
        const char* user;
        const char* password;
        SignInResult expected;
    } cases[] = {
        {"empty settings, empty name and password", true, "", "", "", "",
         SignInResult::AdminSettingsBroken},
        {"empty settings, a student", true, "", "", "Aigul", "pw", SignInResult::Student},
        {"no password: the login", true, "admin", "", "admin", "",
         SignInResult::AdminSettingsBroken},
        {"no password: an empty name", true, "admin", "", "", "",
         SignInResult::AdminSettingsBroken},
        {"no login: the password", true, "", "root", "", "root", SignInResult::AdminSettingsBroken},
        {"unread file, empty name", false, "", "", "", "", SignInResult::AdminSettingsBroken},
        {"unread file, a student", false, "", "", "Aigul", "pw", SignInResult::Student},
        {"usable settings: an empty name is nobody", true, "admin", "root", "", "",
         SignInResult::WrongNameOrPassword},
    };
    for (const auto& c : cases) {
        // A fresh SessionState, so only the three fields set below describe the administrator
        // settings for the case.
        SessionState s;
        s.AdminSettingsLoaded = c.loaded;
        s.AdminLogin = testsupport::stored(c.login);
        s.AdminPassword = testsupport::stored(c.adminPassword);
        EXPECT_EQ(SignIn(s, testsupport::stored(c.user), testsupport::stored(c.password),
                         quiz::LockRowsOf(menu)),
                  c.expected)
            << c.name;
    }
}

// Each mark decides only the row after it. In these cases 0, 1 and 2 lock that row and 3 or more
// leave it open. For 5,4,2,0… the first two marks keep n2 and n3 open, and 2 locks n33/test4
// onward. Marks keep only their low eight bits: 258 becomes 2 and locks n2, -1 becomes 255, and
// 300 becomes 44.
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
        // Every case gives ten marks, so reusing the section "s" overwrites all of test1 to test10
        // and no mark from an earlier case remains.
        storeMarks("s", c.marks);
        SessionState s = state;
        // A new menu per case, so disabled() holds only this sign-in's calls.
        FakeMenu m;
        ASSERT_EQ(SignIn(s, "s"_st, "pw"_st, quiz::LockRowsOf(m)), SignInResult::Student) << c.name;
        EXPECT_EQ(m.disabled(), c.disabled) << c.name;
        for (int n = 1; n <= 10; ++n)
            EXPECT_EQ(s.UserMarks[n], c.loaded[n - 1]) << c.name << " mark " << n;
        EXPECT_FALSE(s.UnlockValue);
    }
}

// Marks are read and applied in order. The first mark, 1, has already locked n2/test2, and the
// second, 4, has locked nothing, when "x" under test3 throws. The exception leaves those two marks
// loaded and no later row touched.
TEST_F(Users, MarkThatIsNotAnIntegerStopsTheSignInThere) {
    storeMarks("s", {"1", "4", "x", "0"});
    try {
        SignIn(state, "s"_st, "pw"_st, quiz::LockRowsOf(menu));
        FAIL() << "signed in";
    } catch (const platform::RtlError& e) {
        EXPECT_STREQ(e.what(), "'x' is not a valid integer value");
    }
    EXPECT_EQ(state.UserMarks[1], 1);
    EXPECT_EQ(state.UserMarks[2], 4);
    EXPECT_EQ(menu.disabled(), (std::vector<std::string>{"n2", "test2"}));
}

// A new section holds the password, test1=1 and the later marks as "0" (test12 included). With
// marks 1 and 0, sign-in disables all six rows.
TEST_F(Users, NewUserIsRegisteredAndSignsIn) {
    EXPECT_EQ(RegisterUser(state, list, testsupport::userName("Aigul"_st),
                           testsupport::password("pw"_st)),
              RegisterResult::Registered);
    EXPECT_EQ(list, testsupport::storedList({"Aigul"}));
    EXPECT_EQ(usersList(), "Aigul\r\n");
    EXPECT_EQ(ReadScrambled("Aigul"_st, "password", kUsersFile), "pw"_st);
    EXPECT_EQ(ReadScrambled("Aigul"_st, "test12", kUsersFile), "0"_st);

    ASSERT_EQ(SignIn(state, "Aigul"_st, "pw"_st, quiz::LockRowsOf(menu)), SignInResult::Student);
    std::vector<std::pair<std::string, bool>> expected;
    for (const char* item : {"n2", "test2", "n3", "test3", "n33", "test4", "n34", "test5", "n39",
                             "test6", "n312", "test7"})
        expected.emplace_back(item, false);
    // The exact call list shows that sign-in only disables rows, once each, in row order, and
    // never enables any.
    EXPECT_EQ(menu.calls, expected);
    EXPECT_EQ(state.UserMarks[1], 1);
    EXPECT_EQ(state.UserMarks[2], 0);
}

// The taken-name check ignores letter case; a refusal leaves users.ini byte-identical and the list
// unchanged.
TEST_F(Users, RegisteringATakenNameWritesNothing) {
    ASSERT_EQ(RegisterUser(state, list, testsupport::userName("Aigul"_st),
                           testsupport::password("pw"_st)),
              RegisterResult::Registered);
    const std::string before = usersFile();
    for (const char* name : {"Aigul", "AIGUL"}) {
        EXPECT_EQ(RegisterUser(state, list, testsupport::userName(testsupport::stored(name)),
                               testsupport::password("x"_st)),
                  RegisterResult::AlreadyRegistered)
            << name;
        EXPECT_EQ(usersFile(), before) << name;
        EXPECT_EQ(list, testsupport::storedList({"Aigul"})) << name;
    }
}

TEST_F(Users, RegistrationIsAllOrNothing) {
    // A directory where the list file belongs makes writing the list fail.
    std::filesystem::create_directory(dir.path() / "users"); // the list cannot be written
    EXPECT_THROW(RegisterUser(state, list, testsupport::userName("Aigul"_st),
                              testsupport::password("pw"_st)),
                 platform::RtlError);
    // After the throw, neither the in-memory list nor users.ini shows the new user: no section is
    // left behind.
    EXPECT_TRUE(list.empty());
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "users.ini"));

    std::filesystem::remove(dir.path() / "users");
    ASSERT_EQ(RegisterUser(state, list, testsupport::userName("Aigul"_st),
                           testsupport::password("pw"_st)),
              RegisterResult::Registered);
    const std::string before = usersFile();
    // The second failure comes after a successful registration: users.ini must keep Aigul's
    // section and nothing of Bolat's.
    testsupport::makeReadOnly(dir.path() / "users");
    EXPECT_THROW(RegisterUser(state, list, testsupport::userName("Bolat"_st),
                              testsupport::password("pw"_st)),
                 platform::RtlError);
    EXPECT_EQ(usersFile(), before);
    EXPECT_EQ(list, testsupport::storedList({"Aigul"}));
}

TEST_F(Users, DeletionRemovesTheSectionAndTheFirstEqualName) {
    RegisterUser(state, list, testsupport::userName("Aigul"_st), testsupport::password("pw"_st));
    RegisterUser(state, list, testsupport::userName("Bolat"_st), testsupport::password("x"_st));
    // The list now holds a lower-case duplicate ahead of "Aigul", while users.ini still has only
    // the two sections written above.
    list = testsupport::storedList({"aigul", "Bolat", "Aigul"});
    SaveUsersList(list);
    const std::string fileBefore = usersFile();

    EXPECT_EQ(DeleteUser(list, "Aigul"_st, "wrong"_st), DeleteResult::WrongNameOrPassword);
    EXPECT_EQ(DeleteUser(list, "Nobody"_st, "::::::"_st), DeleteResult::WrongNameOrPassword);
    EXPECT_EQ(usersFile(), fileBefore);
    EXPECT_EQ(usersList(), "aigul\r\nBolat\r\nAigul\r\n");

    // With the right password the match ignores case, so the first entry, "aigul", is the one
    // removed and the later "Aigul" stays.
    EXPECT_EQ(DeleteUser(list, "Aigul"_st, "pw"_st), DeleteResult::Deleted);
    EXPECT_EQ(list, testsupport::storedList({"Bolat", "Aigul"}));
    EXPECT_EQ(usersList(), "Bolat\r\nAigul\r\n");
    // "Aigul" is still in the list but no longer registered, so IsRegistered goes by the section,
    // not by the list.
    EXPECT_FALSE(IsRegistered("Aigul"_st));
    EXPECT_TRUE(IsRegistered("Bolat"_st));
}

TEST_F(Users, ListKeepsEmptyLinesAndDuplicates) {
    testsupport::spit(dir.path() / "users", "a\r\n\r\nb\nb\r");
    // CRLF, a lone LF and a lone CR each end a line. Empty lines and duplicates are kept, and the
    // final terminator adds no empty entry.
    EXPECT_EQ(LoadUsersList(), testsupport::storedList({"a", "", "b", "b"}));
    std::filesystem::remove(dir.path() / "users");
    EXPECT_THROW(LoadUsersList(), platform::RtlError);
}

TEST_F(Users, RemovalReadsBothFilesAfresh) {
    RegisterUser(state, list, testsupport::userName("Aigul"_st), testsupport::password("pw"_st));
    RegisterUser(state, list, testsupport::userName("Bolat"_st), testsupport::password("x"_st));
    // Another copy of the program registers a name meanwhile; this copy's
    // list still lacks it.
    std::vector<platform::StoredText> otherCopy = LoadUsersList();
    SessionState other;
    RegisterUser(other, otherCopy, testsupport::userName("Dana"_st), testsupport::password("d"_st));
    ASSERT_EQ(list, testsupport::storedList({"Aigul", "Bolat"}));

    // RemoveUser reloads the list from the file, so Dana, whom this list lacked, survives. The
    // lower-case "aigul" still removes Aigul's section.
    RemoveUser(list, "aigul"_st);
    EXPECT_EQ(usersList(), "Bolat\r\nDana\r\n");
    EXPECT_EQ(list, testsupport::storedList({"Bolat", "Dana"}));
    EXPECT_FALSE(IsRegistered("Aigul"_st));
    EXPECT_TRUE(IsRegistered("Dana"_st));
    EXPECT_EQ(SignIn(other, "Dana"_st, "d"_st, quiz::LockRowsOf(menu)), SignInResult::Student);

    // Without a list file the removal still erases the section and writes
    // an empty list.
    std::filesystem::remove(dir.path() / "users");
    // The list file is gone here, so the reload has nothing to read, yet no exception escapes.
    RemoveUser(list, "Bolat"_st);
    EXPECT_FALSE(IsRegistered("Bolat"_st));
    EXPECT_EQ(usersList(), "");
    EXPECT_TRUE(list.empty());
}

TEST_F(Users, PasswordResetWritesOnlyThePassword) {
    RegisterUser(state, list, testsupport::userName("Aigul"_st), testsupport::password("old"_st));
    storeMarks("Aigul", {"5", "4"});
    // Puts the password back to "old", since storeMarks wrote "pw".
    WriteScrambled("Aigul"_st, "password", "old"_st, kUsersFile);
    const std::string before = usersFile();

    const platform::StoredText fresh = platform::codec::encode("жаңа");
    // The name matches in any letter case.
    EXPECT_TRUE(ResetUserPassword("AIGUL"_st, testsupport::password(fresh)));
    std::string expected = before;
    const std::string oldValue = Scramble("old"_st);
    // The offset 9 is the length of "password=", so only the scrambled value after the key is
    // swapped. Every other byte of the file must stay as before.
    expected.replace(expected.find("password=" + oldValue) + 9, oldValue.size(), Scramble(fresh));
    EXPECT_EQ(usersFile(), expected);
    EXPECT_EQ(SignIn(state, "Aigul"_st, fresh, quiz::LockRowsOf(menu)), SignInResult::Student);
    EXPECT_EQ(SignIn(state, "Aigul"_st, "old"_st, quiz::LockRowsOf(menu)),
              SignInResult::WrongNameOrPassword);

    // A user removed meanwhile gets no section back.
    EXPECT_FALSE(ResetUserPassword("Nobody"_st, testsupport::password("x"_st)));
    EXPECT_EQ(usersFile(), expected);
}

} // namespace

namespace {

TEST_F(Users, GroupIsKeptWithTheAccount) {
    RegisterUser(state, list, testsupport::userName("Aigul"_st), testsupport::password("pw"_st));
    RegisterUser(state, list, testsupport::userName("Bolat"_st), testsupport::password("b"_st));
    // A section from before groups, or of a student registered by hand: no group.
    EXPECT_EQ(UserGroup(ScrambledSection("Aigul"_st, kUsersFile)), ""_st);
    const std::string before = usersFile();

    const platform::StoredText group = platform::codec::encode("ИС-21");
    // The name matches in any letter case.
    ASSERT_TRUE(SetUserGroup("aigul"_st, testsupport::accepted<GroupName>(group)));
    EXPECT_EQ(UserGroup(ScrambledSection("Aigul"_st, kUsersFile)), group);
    // Only the key is added: the password, the stamp, the marks and the other
    // section stay as they were.
    std::string expected = before;
    const std::string bolat = "[Bolat]";
    // Aigul was registered first, so her section ends right before "[Bolat]". The new key goes
    // there, as the last line of her section.
    expected.insert(expected.find(bolat), "group=" + Scramble(group) + "\r\n");
    EXPECT_EQ(usersFile(), expected);
    EXPECT_EQ(SignIn(state, "Aigul"_st, "pw"_st, quiz::LockRowsOf(menu)), SignInResult::Student);

    // Cleared again, then a user removed meanwhile gets no section back.
    ASSERT_TRUE(SetUserGroup("Aigul"_st, testsupport::accepted<GroupName>(""_st)));
    EXPECT_EQ(UserGroup(ScrambledSection("Aigul"_st, kUsersFile)), ""_st);
    const std::string cleared = usersFile();
    // A name with no section returns false and leaves the file as it was.
    EXPECT_FALSE(SetUserGroup("Nobody"_st, testsupport::accepted<GroupName>(group)));
    EXPECT_EQ(usersFile(), cleared);
}

TEST(GroupName, Checks) {
    const struct {
        const char* group;
        std::string_view refusal;
    } cases[] = {
        {"", ""},
        {"ИС-21", ""},
        {"3D [a]|b", ""},
        {" ИС-21", kBadGroupMessage},
        {"ИС-21\t", kBadGroupMessage},
        {"ИС\n21", kBadGroupMessage},
    };
    for (const auto& c : cases) {
        const auto checked = GroupName::parse(platform::codec::encode(c.group));
        // An empty refusal means the group was accepted. Blank, brackets and a bar inside are
        // allowed; a leading blank, a trailing tab or a line feed is refused.
        EXPECT_EQ(checked.refusal(), c.refusal) << c.group;
    }
    // One byte over kLongestText gets its own length message.
    EXPECT_EQ(GroupName::parse(platform::StoredText::fromBytes(std::string(kLongestText + 1, 'a')))
                  .refusal(),
              kGroupTooLongMessage);
}

} // namespace
