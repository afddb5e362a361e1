// Registration and deletion by several copies of the program sharing one
// folder: each copy loaded the list at its start and never again.
#include "accounts/scrambled.h"
#include "accounts/users.h"
#include "platform/paths.h"
#include "platform/rtlerror.h"
#include "support/processes.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <set>

using namespace accounts;
namespace fs = std::filesystem;

namespace {

std::string failure(const std::function<void()>& call) {
    try {
        call();
    } catch (const platform::RtlError& e) {
        return e.what();
    }
    return "no failure";
}

std::vector<std::string> listAtStart() {
    try {
        return LoadUsersList();
    } catch (const platform::RtlError&) {
        return {}; // the show handler's error box; the list stays empty
    }
}

class Registry : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    SessionState state;
    std::vector<std::string> list;

    std::string usersFile() { return testsupport::slurp(dir.path() / "users.ini"); }
    std::string usersList() { return testsupport::slurp(dir.path() / "users"); }
};

TEST_F(Registry, CopiesMergeTheirChangesIntoTheListFile) {
    std::vector<std::string> first = listAtStart(), second = listAtStart();
    SessionState firstState, secondState;
    ASSERT_EQ(RegisterUser(firstState, first, "anna", "a"), RegisterResult::Registered);
    ASSERT_EQ(RegisterUser(secondState, second, "boris", "b"), RegisterResult::Registered);
    EXPECT_EQ(usersList(), "anna\r\nboris\r\n");
    EXPECT_EQ(second, (std::vector<std::string>{"anna", "boris"}));

    ASSERT_EQ(DeleteUser(first, "anna", "a"), DeleteResult::Deleted);
    EXPECT_EQ(usersList(), "boris\r\n");
    EXPECT_EQ(first, std::vector<std::string>{"boris"});
    EXPECT_EQ(RegisterUser(secondState, second, "ANNA", "c"), RegisterResult::Registered);
    EXPECT_EQ(usersList(), "boris\r\nANNA\r\n");
}

#ifndef _WIN32

// Each copy registers its names and notes those it was told are registered.
int registerAll(int copy, const std::vector<std::string>& names) {
    std::vector<std::string> mine = listAtStart();
    SessionState own;
    std::ofstream won("won-" + std::to_string(copy), std::ios::binary);
    for (const auto& name : names) {
        if (RegisterUser(own, mine, name, "pw" + std::to_string(copy)) ==
            RegisterResult::Registered)
            won << name << '\n';
    }
    return 0;
}

TEST(RegistryCopies, NoNameIsLostAndEachHasOneWinner) {
    const struct {
        const char* name;
        int copies;
        bool sameNames;
    } cases[] = {
        {"two copies, different names", 2, false},
        {"two copies, the same names", 2, true},
        {"four copies, different names", 4, false},
        {"four copies, the same names", 4, true},
    };
    const int perCopy = 20;
    for (const auto& c : cases) {
        testsupport::TempDir dir;
        std::vector<pid_t> copies;
        std::set<std::string> expected;
        for (int copy = 0; copy < c.copies; ++copy) {
            std::vector<std::string> names;
            for (int k = 0; k < perCopy; ++k) {
                names.push_back(c.sameNames ? "n" + std::to_string(k)
                                            : "c" + std::to_string(copy) + "-" + std::to_string(k));
                expected.insert(names.back());
            }
            copies.push_back(testsupport::startCopy([&] { return registerAll(copy, names); }));
        }
        for (const pid_t pid : copies)
            ASSERT_EQ(testsupport::waitCopy(pid), 0) << c.name;

        const std::vector<std::string> listed = LoadUsersList();
        EXPECT_EQ(listed.size(), expected.size()) << c.name;
        EXPECT_EQ(std::set<std::string>(listed.begin(), listed.end()), expected) << c.name;
        std::map<std::string, int> winner;
        for (int copy = 0; copy < c.copies; ++copy) {
            for (const auto& name : platform::splitLines(
                     testsupport::slurp(dir.path() / ("won-" + std::to_string(copy))))) {
                EXPECT_TRUE(winner.emplace(name, copy).second)
                    << c.name << ": two winners " << name;
            }
        }
        EXPECT_EQ(winner.size(), expected.size()) << c.name;
        for (const auto& [name, copy] : winner) {
            EXPECT_EQ(ReadScrambled(name, "password", kUsersFile), "pw" + std::to_string(copy))
                << c.name << ": " << name;
            EXPECT_EQ(ReadScrambled(name, "test12", kUsersFile), "0") << c.name << ": " << name;
        }
    }
}

TEST_F(Registry, RollBackLeavesAnotherCopysWrites) {
    // Another copy registered a name and saved its marks after this copy
    // loaded the (empty) list.
    {
        SessionState other;
        std::vector<std::string> otherList;
        ASSERT_EQ(RegisterUser(other, otherList, "Aigul", "pw"), RegisterResult::Registered);
        WriteScrambledKeys("Aigul", {{"test1", "5"}, {"test2", "4"}}, kUsersFile);
    }
    const std::string before = usersFile();
    testsupport::makeReadOnly(dir.path() / "users.ini"); // the section's write will fail
    EXPECT_EQ(failure([&] { RegisterUser(state, list, "Bolat", "x"); }),
              "Unable to write to " + platform::profilePath(kUsersFile));
    EXPECT_EQ(usersFile(), before);
    EXPECT_EQ(usersList(), "Aigul\r\n");
    EXPECT_EQ(list, std::vector<std::string>{"Aigul"});
}

TEST_F(Registry, KilledRegistrationIsCompletedOrRefusedNextTime) {
    const struct {
        const char* name;
        RegistryStep step;
        RegisterResult next;
        const char* password;
    } cases[] = {
        {"killed holding the lock", RegistryStep::Locked, RegisterResult::Registered, "second"},
        {"killed after listing", RegistryStep::Listed, RegisterResult::Registered, "second"},
        {"killed after the section", RegistryStep::SectionWritten,
         RegisterResult::AlreadyRegistered, "first"},
    };
    for (const auto& c : cases) {
        fs::remove(dir.path() / "users");
        fs::remove(dir.path() / "users.ini");
        const int ended = testsupport::runCopy([&] {
            std::vector<std::string> mine = listAtStart();
            SessionState own;
            RegisterUser(own, mine, "Aigul", "first", [&](RegistryStep step) {
                if (step == c.step)
                    testsupport::killSelf();
            });
            return 0;
        });
        ASSERT_EQ(ended, -SIGKILL) << c.name;

        list = listAtStart();
        EXPECT_EQ(RegisterUser(state, list, "Aigul", "second"), c.next) << c.name;
        EXPECT_EQ(usersList(), "Aigul\r\n") << c.name;
        EXPECT_EQ(list, std::vector<std::string>{"Aigul"}) << c.name;
        EXPECT_EQ(ReadScrambled("Aigul", "password", kUsersFile), c.password) << c.name;
        EXPECT_EQ(ReadScrambled("Aigul", "test1", kUsersFile), "1") << c.name;
    }
}

TEST_F(Registry, KilledDeletionLeavesTheNameRegistrable) {
    const struct {
        const char* name;
        RegistryStep step;
        RegisterResult next;
    } cases[] = {
        {"killed holding the lock", RegistryStep::Locked, RegisterResult::AlreadyRegistered},
        {"killed after erasing the section", RegistryStep::SectionErased,
         RegisterResult::Registered},
        {"killed after unlisting", RegistryStep::Unlisted, RegisterResult::Registered},
    };
    for (const auto& c : cases) {
        fs::remove(dir.path() / "users");
        fs::remove(dir.path() / "users.ini");
        list.clear();
        ASSERT_EQ(RegisterUser(state, list, "Aigul", "pw"), RegisterResult::Registered);
        const int ended = testsupport::runCopy([&] {
            std::vector<std::string> mine = listAtStart();
            RemoveUserLocked(mine, "Aigul", std::string_view("pw"), [&](RegistryStep step) {
                if (step == c.step)
                    testsupport::killSelf();
            });
            return 0;
        });
        ASSERT_EQ(ended, -SIGKILL) << c.name;

        list = listAtStart();
        EXPECT_EQ(RegisterUser(state, list, "Aigul", "new"), c.next) << c.name;
        EXPECT_EQ(usersList(), "Aigul\r\n") << c.name;
        EXPECT_TRUE(IsRegistered("Aigul")) << c.name;
    }
}

#endif

TEST_F(Registry, RefusedListWriteNamesTheFullPathAndWritesNoSection) {
    ASSERT_EQ(RegisterUser(state, list, "Aigul", "pw"), RegisterResult::Registered);
    const std::string before = usersFile();
    testsupport::makeReadOnly(dir.path() / "users");
    EXPECT_EQ(failure([&] { RegisterUser(state, list, "Bolat", "x"); }),
              "Cannot create file \"" + dir.file("users") + "\". Access is denied");
    EXPECT_EQ(usersFile(), before);
    EXPECT_EQ(list, std::vector<std::string>{"Aigul"});
}

TEST_F(Registry, UnreadableListRefusesAndWritesNothing) {
    ASSERT_EQ(RegisterUser(state, list, "Aigul", "pw"), RegisterResult::Registered);
    const std::string before = usersFile();
    // A list that exists but cannot be read.
    fs::remove(dir.path() / "users");
    fs::create_directory(dir.path() / "users");
    const std::string refusal = "Cannot open file \"" + dir.file("users") + "\". ";

    EXPECT_EQ(failure([&] { LoadUsersList(); }).rfind(refusal, 0), 0u);
    EXPECT_EQ(failure([&] { RegisterUser(state, list, "Bolat", "x"); }).rfind(refusal, 0), 0u);
    EXPECT_EQ(failure([&] { DeleteUser(list, "Aigul", "pw"); }).rfind(refusal, 0), 0u);
    EXPECT_EQ(failure([&] { RemoveUserLocked(list, "Aigul", std::nullopt); }).rfind(refusal, 0),
              0u);
    EXPECT_EQ(usersFile(), before);
    EXPECT_TRUE(fs::is_directory(dir.path() / "users"));
}

} // namespace
