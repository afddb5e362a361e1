// Registration and deletion by several copies of the program sharing one
// folder: each copy loaded the list at its start and never again.
#include "accounts/scrambled.h"
#include "accounts/users.h"
#include "platform/paths.h"
#include "platform/rtlerror.h"
#include "support/checked.h"
#include "support/failure.h"
#include "support/processes.h"
#include "support/registryfiles.h"
#include "support/smalldisk.h"
#include "support/stored.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <optional>
#include <set>

using namespace accounts;
namespace fs = std::filesystem;

namespace {

using testsupport::failure;

// Loads the list as a copy does when it starts. An RtlError from LoadUsersList gives an empty list
// instead of a failure; any other exception still propagates.
std::vector<platform::StoredText> listAtStart() {
    try {
        return LoadUsersList();
    } catch (const platform::RtlError&) {
        return {}; // the show handler's error box; the list stays empty
    }
}

// The tests below use dir, state and list and the helpers usersList and usersFile from the
// RegistryFiles base.
class Registry : public testsupport::RegistryFiles {};

TEST_F(Registry, CopiesMergeTheirChangesIntoTheListFile) {
    // Both copies load the list before either one registers, so both start from the same list.
    std::vector<platform::StoredText> first = listAtStart(), second = listAtStart();
    SessionState firstState, secondState;
    ASSERT_EQ(RegisterUser(firstState, first, testsupport::userName("anna"_st),
                           testsupport::password("a"_st)),
              RegisterResult::Registered);
    ASSERT_EQ(RegisterUser(secondState, second, testsupport::userName("boris"_st),
                           testsupport::password("b"_st)),
              RegisterResult::Registered);
    EXPECT_EQ(usersList(), "anna\r\nboris\r\n");
    // The second copy never reloaded, yet its list now holds anna too, so registering merged the
    // file's entries into memory.
    EXPECT_EQ(second, testsupport::storedList({"anna", "boris"}));

    // The first copy still holds only its own view, but deleting merges as well: afterwards its
    // list is "boris" alone.
    ASSERT_EQ(DeleteUser(first, "anna"_st, "a"_st), DeleteResult::Deleted);
    EXPECT_EQ(usersList(), "boris\r\n");
    EXPECT_EQ(first, testsupport::storedList({"boris"}));
    // The second copy's list still held "anna" from before the deletion, yet "ANNA" registers, so
    // the decision follows the file as it stands now. The new name is appended after boris.
    EXPECT_EQ(RegisterUser(secondState, second, testsupport::userName("ANNA"_st),
                           testsupport::password("c"_st)),
              RegisterResult::Registered);
    EXPECT_EQ(usersList(), "boris\r\nANNA\r\n");
}

#ifndef _WIN32

// Each copy registers its names and notes those it was told are registered.
int registerAll(int copy, const std::vector<std::string>& names) {
    // Each child copy loads the list once at its own start, as a real copy of the program would.
    std::vector<platform::StoredText> mine = listAtStart();
    SessionState own;
    // The relative name lands in the current directory, which the test reads back as dir.path() /
    // "won-<copy>".
    std::ofstream won("won-" + std::to_string(copy), std::ios::binary);
    for (const auto& name : names) {
        // The password "pw<copy>" records which copy wrote the section, so the parent can check
        // that only the winner's write survived.
        if (RegisterUser(own, mine, testsupport::userName(testsupport::stored(name)),
                         testsupport::password(testsupport::stored("pw" + std::to_string(copy)))) ==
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
    // With 20 names per copy, two copies with different names expect 40 names and four expect 80.
    // With the same names, every copy contends for the same 20 names, n0 to n19.
    const int perCopy = 20;
    for (const auto& c : cases) {
        testsupport::TempDir dir;
        std::vector<pid_t> copies;
        std::set<std::string> expected;
        for (int copy = 0; copy < c.copies; ++copy) {
            std::vector<std::string> names;
            for (int k = 0; k < perCopy; ++k) {
                // For example, copy 1 with k = 3 gives "c1-3" when the names differ and "n3" when
                // they are shared.
                names.push_back(c.sameNames ? "n" + std::to_string(k)
                                            : "c" + std::to_string(copy) + "-" + std::to_string(k));
                expected.insert(names.back());
            }
            copies.push_back(testsupport::startCopy([&] { return registerAll(copy, names); }));
        }
        // Each copy must exit with status 0; any other status fails the case before the files are
        // checked.
        for (const pid_t pid : copies)
            ASSERT_EQ(testsupport::waitCopy(pid), 0) << c.name;

        const std::vector<platform::StoredText> listed = LoadUsersList();
        // An equal count means no name was listed twice, because the set below holds each name
        // once.
        EXPECT_EQ(listed.size(), expected.size()) << c.name;
        std::set<std::string> listedNames;
        for (const auto& name : listed)
            listedNames.insert(name.bytes());
        EXPECT_EQ(listedNames, expected) << c.name;
        std::map<std::string, int> winner;
        for (int copy = 0; copy < c.copies; ++copy) {
            for (const auto& name : platform::splitLines(
                     testsupport::slurp(dir.path() / ("won-" + std::to_string(copy))))) {
                // A false from emplace means a second copy was also told it registered this name.
                EXPECT_TRUE(winner.emplace(name, copy).second)
                    << c.name << ": two winners " << name;
            }
        }
        // Together with the emplace check, this gives each listed name exactly one winning copy.
        EXPECT_EQ(winner.size(), expected.size()) << c.name;
        for (const auto& [name, copy] : winner) {
            // The stored password must be the winner's "pw<copy>", so a losing copy did not
            // overwrite the section.
            EXPECT_EQ(ReadScrambled(testsupport::stored(name), "password", kUsersFile),
                      testsupport::stored("pw" + std::to_string(copy)))
                << c.name << ": " << name;
            EXPECT_EQ(ReadScrambled(testsupport::stored(name), "test12", kUsersFile), "0"_st)
                << c.name << ": " << name;
        }
    }
}

// users.ini is already written with Aigul's section and marks, and this fixture's list was loaded
// empty before that.
TEST_F(Registry, RollBackLeavesAnotherCopysWrites) {
    // Another copy registered a name and saved its marks after this copy
    // loaded the (empty) list.
    {
        SessionState other;
        std::vector<platform::StoredText> otherList;
        ASSERT_EQ(RegisterUser(other, otherList, testsupport::userName("Aigul"_st),
                               testsupport::password("pw"_st)),
                  RegisterResult::Registered);
        WriteScrambledKeys("Aigul"_st, {{"test1", "5"_st}, {"test2", "4"_st}}, kUsersFile);
    }
    // The snapshot includes Aigul's test1 and test2 marks, so the rollback must keep those later
    // writes rather than restore an older state.
    const std::string before = usersFile();
    testsupport::makeReadOnly(dir.path() / "users.ini"); // the section's write will fail
    EXPECT_EQ(failure([&] {
                  RegisterUser(state, list, testsupport::userName("Bolat"_st),
                               testsupport::password("x"_st));
              }),
              "Unable to write to " + platform::profilePath(kUsersFile));
    EXPECT_EQ(usersFile(), before);
    // The list keeps Aigul, written by the other copy, while Bolat's list entry is taken back
    // after the section write failed.
    EXPECT_EQ(usersList(), "Aigul\r\n");
    // The in-memory list still picks up Aigul from the file even though the registration failed.
    EXPECT_EQ(list, testsupport::storedList({"Aigul"}));
}

// A child copy registers Aigul with "first" and kills itself at the chosen step. Killed at Locked
// or Listed, the next registration succeeds with "second". Killed after SectionWritten, it is
// refused and "first" stays.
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
        // Each case starts without a list file or users file, so earlier cases leave nothing
        // behind.
        fs::remove(dir.path() / "users");
        fs::remove(dir.path() / "users.ini");
        const int ended = testsupport::runCopy([&] {
            std::vector<platform::StoredText> mine = listAtStart();
            SessionState own;
            RegisterUser(own, mine, testsupport::userName("Aigul"_st),
                         testsupport::password("first"_st), [&](RegistryStep step) {
                             if (step == c.step)
                                 testsupport::killSelf();
                         });
            return 0;
        });
        // -SIGKILL shows the child died at the hook rather than finishing and returning 0.
        ASSERT_EQ(ended, -SIGKILL) << c.name;

        list = listAtStart();
        EXPECT_EQ(RegisterUser(state, list, testsupport::userName("Aigul"_st),
                               testsupport::password("second"_st)),
                  c.next)
            << c.name;
        // In every case the list ends with Aigul exactly once, and test1 reads "1".
        EXPECT_EQ(usersList(), "Aigul\r\n") << c.name;
        EXPECT_EQ(list, testsupport::storedList({"Aigul"})) << c.name;
        EXPECT_EQ(ReadScrambled("Aigul"_st, "password", kUsersFile),
                  testsupport::stored(c.password))
            << c.name;
        EXPECT_EQ(ReadScrambled("Aigul"_st, "test1", kUsersFile), "1"_st) << c.name;
    }
}

// Killed while holding the lock, the deletion changed nothing, so Aigul is still registered.
// Killed after erasing the section or after unlisting, the name registers again. Either way, it
// ends listed once.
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
        // The fixture's list still carries the previous case's entry after the files were removed.
        list.clear();
        ASSERT_EQ(RegisterUser(state, list, testsupport::userName("Aigul"_st),
                               testsupport::password("pw"_st)),
                  RegisterResult::Registered);
        const int ended = testsupport::runCopy([&] {
            std::vector<platform::StoredText> mine = listAtStart();
            RemoveUserLocked(mine, "Aigul"_st, platform::StoredView::fromBytes("pw"),
                             [&](RegistryStep step) {
                                 if (step == c.step)
                                     testsupport::killSelf();
                             });
            return 0;
        });
        // The hook must have killed the child at the chosen step; a normal return fails the case
        // here.
        ASSERT_EQ(ended, -SIGKILL) << c.name;

        list = listAtStart();
        EXPECT_EQ(RegisterUser(state, list, testsupport::userName("Aigul"_st),
                               testsupport::password("new"_st)),
                  c.next)
            << c.name;
        EXPECT_EQ(usersList(), "Aigul\r\n") << c.name;
        EXPECT_TRUE(IsRegistered("Aigul"_st)) << c.name;
    }
}

#endif

TEST_F(Registry, RefusedListWriteNamesTheFullPathAndWritesNoSection) {
    ASSERT_EQ(RegisterUser(state, list, testsupport::userName("Aigul"_st),
                           testsupport::password("pw"_st)),
              RegisterResult::Registered);
    const std::string before = usersFile();
    // Only the list file is read-only. The error names its full path, and users.ini gains no Bolat
    // section.
    testsupport::makeReadOnly(dir.path() / "users");
    EXPECT_EQ(failure([&] {
                  RegisterUser(state, list, testsupport::userName("Bolat"_st),
                               testsupport::password("x"_st));
              }),
              "Cannot create file \"" + dir.file("users") + "\". Access is denied");
    EXPECT_EQ(usersFile(), before);
    EXPECT_EQ(list, testsupport::storedList({"Aigul"}));
}

TEST_F(Registry, UnreadableListRefusesAndWritesNothing) {
    ASSERT_EQ(RegisterUser(state, list, testsupport::userName("Aigul"_st),
                           testsupport::password("pw"_st)),
              RegisterResult::Registered);
    const std::string before = usersFile();
    // A list that exists but cannot be read.
    fs::remove(dir.path() / "users");
    // A directory in place of the list file makes the list exist but fail to open.
    fs::create_directory(dir.path() / "users");
    const std::string refusal = "Cannot open file \"" + dir.file("users") + "\". ";

    // rfind(prefix, 0) returns 0 only when the message starts with the prefix; the reason after it
    // is not compared.
    EXPECT_EQ(failure([&] { LoadUsersList(); }).rfind(refusal, 0), 0u);
    EXPECT_EQ(failure([&] {
                  RegisterUser(state, list, testsupport::userName("Bolat"_st),
                               testsupport::password("x"_st));
              }).rfind(refusal, 0),
              0u);
    EXPECT_EQ(failure([&] { DeleteUser(list, "Aigul"_st, "pw"_st); }).rfind(refusal, 0), 0u);
    // All four entry points refuse in the same way, including RemoveUserLocked called without a
    // password.
    EXPECT_EQ(failure([&] { RemoveUserLocked(list, "Aigul"_st, std::nullopt); }).rfind(refusal, 0),
              0u);
    EXPECT_EQ(usersFile(), before);
    EXPECT_TRUE(fs::is_directory(dir.path() / "users"));
}

// A deletion whose list cannot be written leaves the section too: the
// student can still sign in, as before the attempt.
TEST(RefusedDeletion, ChangesNothing) {
    const struct {
        const char* name;
        bool fullDisk; // else a read-only list
    } cases[] = {
        {"read-only list", false},
        {"full disk, hard-linked users file", true},
    };
    for (const auto& c : cases) {
        testsupport::TempDir dir;
        std::optional<testsupport::SmallDisk> disk;
        // The full-disk case runs only off Windows, as root, and when the mount succeeds;
        // otherwise the case is skipped.
        if (c.fullDisk) {
#ifdef _WIN32
            continue; // no small disk to mount
#else
            if (!testsupport::isRoot())
                continue; // mounting a small disk needs root
#endif
            disk.emplace(dir.path() / "disk");
            if (!disk->mounted())
                continue;
            // Files are then created inside the small disk, so filling it affects them.
            fs::current_path(dir.path() / "disk");
        }
        SessionState state;
        std::vector<platform::StoredText> list;
        for (const char* name : {"anna", "bob"}) {
            ASSERT_EQ(RegisterUser(state, list, testsupport::userName(platform::asciiStored(name)),
                                   testsupport::password("pw"_st)),
                      RegisterResult::Registered)
                << c.name;
        }
        const fs::path here = fs::current_path();
        const std::string usersBefore = testsupport::slurp(here / "users.ini");
        const std::string listBefore = testsupport::slurp(here / "users");
        if (c.fullDisk) {
            // Written in place, the users file shrinks; the list needs a new file.
            fs::create_hard_link(here / "users.ini", here / "second-name");
            // With no space left, the new list file cannot be created.
            disk->fill();
        } else {
            testsupport::makeReadOnly(here / "users");
        }
        // Both cases must fail with the same message, naming the list file under the current
        // directory.
        const std::string refusal = "Cannot create file \"" + platform::utf8Path(here / "users");
        EXPECT_EQ(failure([&] { RemoveUser(list, "bob"_st); }).rfind(refusal, 0), 0u) << c.name;
        EXPECT_EQ(testsupport::slurp(here / "users.ini"), usersBefore) << c.name;
        EXPECT_EQ(testsupport::slurp(here / "users"), listBefore) << c.name;
        EXPECT_EQ(list, testsupport::storedList({"anna", "bob"})) << c.name;
        // bob still signs in as a student with his old password.
        EXPECT_EQ(SignIn(state, "bob"_st, "pw"_st, [](int) {}), SignInResult::Student) << c.name;
        // Leaves the disk directory before disk and dir are destroyed at the end of the iteration.
        fs::current_path(dir.path());
    }
}

} // namespace
