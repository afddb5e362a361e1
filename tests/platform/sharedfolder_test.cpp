// Data files in a folder that several copies of the program share, under
// different accounts, with kills, full disks and links.
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "platform/rtlerror.h"
#include "support/failure.h"
#include "support/processes.h"
#include "support/smalldisk.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/ptrace.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#endif

namespace fs = std::filesystem;
using namespace platform;

namespace {

using testsupport::failure;

TEST(SharedFolder, EveryPartOfANameIsFoundWhateverItsLetterCase) {
    testsupport::TempDir dir;
    fs::create_directories(dir.path() / "data" / "info");
    testsupport::spit(dir.path() / "report.txt", "log");
    testsupport::spit(dir.path() / "data" / "info" / "tumb.db", "settings");
    const struct {
        const char* name;
        std::string typed;
        std::string found;
    } cases[] = {
        {"relative, one part", "Report.txt", "report.txt"},
        {"relative, every part", "Data/INFO/Tumb.db", "data/info/tumb.db"},
        {"absolute", dir.file("REPORT.TXT"), dir.file("report.txt")},
        {"missing part keeps the rest as typed", "Data/None/X", "data/None/X"},
    };
#ifndef _WIN32 // Windows' own file names ignore letter case already
    for (const auto& c : cases)
        EXPECT_EQ(resolveCase(fsPath(c.typed)), fsPath(c.found)) << c.name;
#endif
    for (const auto& c : cases) {
        if (fs::exists(fsPath(c.found))) {
            EXPECT_TRUE(fs::exists(resolveCase(fsPath(c.typed)))) << c.name;
        }
    }
    EXPECT_EQ(readFile("Report.txt", FileErrors::RunTime), "log");
}

TEST(SharedFolder, EraseInAMissingFolderIsRefused) {
    testsupport::TempDir dir;
    const std::string inMissingFolder = dir.file("none") + "/users.ini";
    EXPECT_EQ(failure([&] { EraseProfileSection("a", inMissingFolder); }),
              "Unable to write to " + inMissingFolder);
    const std::string missingFile = dir.file("users.ini");
    EXPECT_EQ(failure([&] { EraseProfileSection("a", missingFile); }), "no failure");
    EXPECT_FALSE(fs::exists(missingFile));
}

#ifndef _WIN32

struct stat statOf(const fs::path& p) {
    struct stat st {};
    ::lstat(p.c_str(), &st);
    return st;
}

std::vector<std::string> temporariesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) {
        const std::string name = e.path().filename().string();
        if (name.find(".~") != std::string::npos)
            names.push_back(name);
    }
    return names;
}

void age(const fs::path& p) {
    fs::last_write_time(p, fs::file_time_type::clock::now() - std::chrono::minutes(20));
}

// Replaces a file of that mode, owned by another account when asked: the new
// file keeps mode and owner.
void expectReplacementKeepsModeAndOwner(const fs::path& file, mode_t mode, bool otherOwner,
                                        const char* name) {
    testsupport::spit(file, "old");
    ASSERT_EQ(::chmod(file.c_str(), mode), 0);
    if (otherOwner) {
        ASSERT_EQ(::chown(file.c_str(), testsupport::kNobody, testsupport::kNoGroup), 0);
    }
    const struct stat before = statOf(file);

    replaceFile(file.string(), "new", FileErrors::RunTime);
    const struct stat after = statOf(file);
    EXPECT_EQ(testsupport::slurp(file), "new") << name;
    EXPECT_EQ(after.st_mode & 07777, mode) << name;
    EXPECT_EQ(after.st_uid, before.st_uid) << name;
    EXPECT_EQ(after.st_gid, before.st_gid) << name;
    fs::remove(file);
}

TEST(SharedFolder, ReplacementKeepsModeAndOwner) {
    testsupport::TempDir dir;
    const struct {
        const char* name;
        mode_t mode;
    } cases[] = {
        {"scrambled passwords for the owner only", 0600},
        {"group may read", 0640},
    };
    for (const auto& c : cases)
        expectReplacementKeepsModeAndOwner(dir.path() / "users.ini", c.mode, false, c.name);
}

TEST(SharedFolder, ReplacementKeepsTheOwnerOfAnotherAccount) {
    if (!testsupport::isRoot())
        GTEST_SKIP() << "needs root to give the file to another account";
    testsupport::TempDir dir;
    expectReplacementKeepsModeAndOwner(dir.path() / "users.ini", 0640, true,
                                       "owned by another account");
}

TEST(SharedFolder, TemporaryFileIsNeverWiderThanTheTarget) {
    testsupport::TempDir dir;
    const fs::path file = dir.path() / "users.ini";
    testsupport::spit(file, "old");
    ASSERT_EQ(::chmod(file.c_str(), 0600), 0);
    std::vector<mode_t> seen;
    ASSERT_EQ(writeReplacing(file.string(), {"new"},
                             [&](ReplaceStep step) {
                                 if (step != ReplaceStep::TemporaryCreated)
                                     return;
                                 for (const auto& name : temporariesIn(dir.path()))
                                     seen.push_back(statOf(dir.path() / name).st_mode & 07777);
                             }),
              0);
    EXPECT_EQ(seen, std::vector<mode_t>{0600});
}

TEST(SharedFolder, LinksStayLinks) {
    testsupport::TempDir dir;
    const fs::path target = dir.path() / "server" / "users.ini";
    fs::create_directory(target.parent_path());
    testsupport::spit(target, "old");
    fs::create_symlink(fs::path("server") / "users.ini", dir.path() / "users.ini");
    replaceFile("users.ini", "through the link", FileErrors::RunTime);
    EXPECT_TRUE(fs::is_symlink(dir.path() / "users.ini"));
    EXPECT_EQ(testsupport::slurp(target), "through the link");

    const fs::path other = dir.path() / "second-name.ini";
    fs::create_hard_link(target, other);
    const ino_t inode = statOf(target).st_ino;
    replaceFile(target.string(), "for both names", FileErrors::RunTime);
    EXPECT_EQ(statOf(target).st_ino, inode);
    EXPECT_EQ(statOf(target).st_nlink, 2u);
    EXPECT_EQ(testsupport::slurp(other), "for both names");
    EXPECT_EQ(testsupport::slurp(dir.path() / "users.ini"), "for both names");
}

TEST(SharedFolder, AbandonedTemporariesGoAtTheNextWrite) {
    testsupport::TempDir dir;
    const fs::path file = dir.path() / "users.ini";
    testsupport::spit(file, "old");
    const struct {
        const char* name;
        bool old;
        bool stays;
    } cases[] = {
        {"users.ini.~4242-0", true, false},
        {"users.ini.~4242-1", false, true}, // another computer may be writing it
        {"users.ini.~notours", true, true},
        {"users.ini.bak", true, true},
        {"tumb.db.~4242-0", true, true},
    };
    for (const auto& c : cases) {
        testsupport::spit(dir.path() / c.name, "copy");
        if (c.old)
            age(dir.path() / c.name);
    }
    replaceFile(file.string(), "new", FileErrors::RunTime);
    for (const auto& c : cases)
        EXPECT_EQ(fs::exists(dir.path() / c.name), c.stays) << c.name;
}

TEST(SharedFolder, WriterKilledAtEveryStepLeavesOneWholeFile) {
    testsupport::TempDir dir;
    const fs::path file = dir.path() / "users.ini";
    const struct {
        const char* name;
        ReplaceStep step;
        const char* content;
    } cases[] = {
        {"temporary created", ReplaceStep::TemporaryCreated, "old"},
        {"temporary written", ReplaceStep::TemporaryWritten, "old"},
        {"renamed", ReplaceStep::Renamed, "new"},
        {"done", ReplaceStep::Done, "new"},
    };
    for (const auto& c : cases) {
        testsupport::spit(file, "old");
        const int ended = testsupport::runCopy([&] {
            return writeReplacing(file.string(), {"new"}, [&](ReplaceStep step) {
                if (step == c.step)
                    testsupport::killSelf();
            });
        });
        EXPECT_EQ(ended, -SIGKILL) << c.name;
        EXPECT_EQ(testsupport::slurp(file), c.content) << c.name;
        for (const auto& name : temporariesIn(dir.path()))
            age(dir.path() / name);
        replaceFile(file.string(), "next", FileErrors::RunTime);
        EXPECT_EQ(testsupport::slurp(file), "next") << c.name;
        EXPECT_TRUE(temporariesIn(dir.path()).empty()) << c.name;
    }
}

// Copies as the unprivileged user, writing keys of their own section each.
int writeKeys(const std::string& path, const std::string& section, int count) {
    for (int i = 0; i < count; ++i)
        WritePrivateProfileString(section, "k" + std::to_string(i), std::to_string(i), path);
    return 0;
}

void expectAllKeys(const std::string& path, const std::vector<std::string>& sections, int count) {
    for (const auto& section : sections) {
        for (int i = 0; i < count; ++i) {
            ASSERT_EQ(GetPrivateProfileString(section, "k" + std::to_string(i), "lost", path),
                      std::to_string(i))
                << section << " k" << i;
        }
    }
}

// Two such copies at once; neither loses a key.
void twoCopiesLoseNothing(const std::string& path, int writes) {
    const pid_t first =
        testsupport::startCopy([&] { return writeKeys(path, "first", writes); }, true);
    const pid_t second =
        testsupport::startCopy([&] { return writeKeys(path, "second", writes); }, true);
    ASSERT_EQ(testsupport::waitCopy(first), 0);
    ASSERT_EQ(testsupport::waitCopy(second), 0);
    expectAllKeys(path, {"first", "second"}, writes);
}

TEST(SharedFolder, FolderWithoutRightsButWritableFile) {
    if (!testsupport::isRoot())
        GTEST_SKIP() << "needs root to act as another account";
    testsupport::TempDir dir; // root's, 0755: the copies may create nothing in it
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    const std::string path = dir.file("shared.ini");
    testsupport::spit(path, "[old]\r\nk=v\r\n");
    ASSERT_EQ(::chmod(path.c_str(), 0666), 0);
    const ino_t inode = statOf(path).st_ino;

    // No lock file can be made: the copies lock the data file itself and
    // write it in place.
    twoCopiesLoseNothing(path, 100);
    EXPECT_EQ(GetPrivateProfileString("old", "k", "lost", path), "v");
    EXPECT_EQ(statOf(path).st_ino, inode);
    EXPECT_FALSE(fs::exists(dir.path() / ".shared.ini.lock"));

    // A file the copies may write but not read gives no lock: nothing is
    // written and the refusal is shown.
    const std::string blind = dir.file("blind.ini");
    testsupport::spit(blind, "[a]\r\nk=1\r\n");
    ASSERT_EQ(::chmod(blind.c_str(), 0622), 0);
    EXPECT_EQ(testsupport::runCopy(
                  [&] {
                      return failure([&] { WritePrivateProfileString("a", "k", "2", blind); }) ==
                                     "Unable to write to " + blind
                                 ? 0
                                 : 1;
                  },
                  true),
              0);
    EXPECT_EQ(testsupport::slurp(blind), "[a]\r\nk=1\r\n");
}

using testsupport::SmallDisk;

TEST(SharedFolder, FailedLogAppendLeavesTheLogAsItWas) {
    if (!testsupport::isRoot())
        GTEST_SKIP() << "needs root to mount a small disk";
    testsupport::TempDir dir;
    const SmallDisk disk(dir.path() / "disk");
    if (!disk.mounted())
        GTEST_SKIP() << "no tmpfs can be mounted here";
    const std::string log = dir.file("disk/log.txt");
    appendToFile(log, "first | 10:00:00 | 01.09.2026 | test1 | 5\r\n");
    const std::string before = testsupport::slurp(log);

    // Fill the disk; the log's own last block keeps some room, so the next
    // line is written in part before the disk is full.
    const fs::path filler = dir.path() / "disk" / "filler";
    {
        std::ofstream out(filler, std::ios::binary);
        const std::string block(1024, 'f');
        while (out.write(block.data(), static_cast<std::streamsize>(block.size())))
            out.flush();
    }
    const std::string longLine = std::string(6000, 'x') + "\r\n";
    EXPECT_EQ(failure([&] { appendToFile(log, longLine); }), "Disk full");
    EXPECT_EQ(testsupport::slurp(log), before);

    fs::remove(filler);
    appendToFile(log, "second | 10:05:00 | 01.09.2026 | test2 | 4\r\n");
    EXPECT_EQ(testsupport::slurp(log), before + "second | 10:05:00 | 01.09.2026 | test2 | 4\r\n");
}

// A users file just short of one block of the small disk, its last section
// cut, so that a longer value needs a block more.
std::string usersFileOfOneBlock() {
    std::string text;
    for (int i = 1; i <= 30; ++i) {
        text += "[user" + std::to_string(i) + "]\r\npassword=" + std::string(40, 'p') + "\r\n";
        for (int t = 1; t <= 12; ++t)
            text += "test" + std::to_string(t) + "=" + std::to_string(t % 5) + "\r\n";
    }
    return text.substr(0, 4000) + "\r\n";
}

// Writes on a disk with no room left, in place, refused with the file exactly
// as it was; with room again, the same write goes through.
TEST(SharedFolder, RefusedInPlaceWriteLeavesTheFileAsItWas) {
    if (!testsupport::isRoot())
        GTEST_SKIP() << "needs root to mount a small disk and act as another account";
    const std::string longValue(300, 'v');
    const struct {
        const char* name;
        const char* file;
        bool hardLinked;
        bool folderWithoutRights; // written by another account
        bool list;                // the users list, not a profile
    } cases[] = {
        {"hard-linked users file", "users.ini", true, false, false},
        {"users file in a folder without create rights", "users.ini", false, true, false},
        {"hard-linked users list", "users", true, false, true},
    };
    for (const auto& c : cases) {
        testsupport::TempDir dir;
        const SmallDisk disk(dir.path() / "disk");
        if (!disk.mounted())
            GTEST_SKIP() << "no tmpfs can be mounted here";
        ASSERT_EQ(::chmod((dir.path() / "disk").c_str(), 0755), 0);
        const fs::path file = dir.path() / "disk" / c.file;
        const std::string path = file.string();
        const std::string before =
            c.list ? std::string("ann\r\nbob\r\n") + std::string(3900, 'n') : usersFileOfOneBlock();
        testsupport::spit(file, before);
        ASSERT_EQ(::chmod(file.c_str(), 0666), 0);
        if (c.hardLinked)
            fs::create_hard_link(file, dir.path() / "disk" / "second-name");
        // The lock file first, so that the full disk is the only refusal;
        // without create rights there is none, and the data file is locked.
        if (!c.folderWithoutRights) {
            ASSERT_EQ(FileLock(path).error(), 0) << c.name;
        }

        const fs::path filler = dir.path() / "disk" / "filler";
        {
            std::ofstream out(filler, std::ios::binary);
            const std::string block(1024, 'f');
            while (out.write(block.data(), static_cast<std::streamsize>(block.size())))
                out.flush();
        }
        // A longer password for the first user moves every later byte.
        const auto write = [&] {
            if (c.list)
                replaceFile(path, "ann\r\n" + longValue + "\r\n" + before, FileErrors::Stream);
            else
                WritePrivateProfileString("user1", "password", longValue, path);
        };
        const std::string refusal =
            c.list ? "Cannot create file \"" + path + "\". There is not enough space on the disk"
                   : "Unable to write to " + path;
        EXPECT_EQ(testsupport::runCopy([&] { return failure(write) == refusal ? 0 : 1; },
                                       c.folderWithoutRights),
                  0)
            << c.name;
        EXPECT_TRUE(testsupport::slurp(file) == before) << c.name << ": the file changed";

        fs::remove(filler);
        EXPECT_EQ(testsupport::runCopy([&] { return failure(write) == "no failure" ? 0 : 1; },
                                       c.folderWithoutRights),
                  0)
            << c.name;
        EXPECT_FALSE(testsupport::slurp(file) == before) << c.name << ": the write was lost";
        if (!c.list) {
            EXPECT_EQ(GetPrivateProfileString("user1", "password", "", path), longValue) << c.name;
        }
    }
}

// A folder open to every account, holding a data file that every account may
// write: its path.
std::string sharedFile(const testsupport::TempDir& dir, const std::string& content) {
    fs::permissions(dir.path(), fs::perms::all);
    const std::string path = dir.file("shared.ini");
    testsupport::spit(path, content);
    ::chmod(path.c_str(), 0666);
    return path;
}

// Copies of two accounts, each under umask 077, writing keys of their own
// sections: every write is either in the file or refused with its error box.
TEST(SharedFolder, CopiesOfTwoAccountsUnderANarrowUmaskLoseNothing) {
    if (!testsupport::isRoot())
        GTEST_SKIP() << "needs root to act as another account";
    testsupport::TempDir dir;
    const std::string path = sharedFile(dir, "");
    constexpr int kWrites = 120;
    // Each copy's exit code: how many of its writes were refused.
    const auto copy = [&](const std::string& section) {
        ::umask(077);
        int refused = 0;
        for (int i = 0; i < kWrites; ++i) {
            const std::string message = failure([&] {
                WritePrivateProfileString(section, "k" + std::to_string(i), std::to_string(i),
                                          path);
            });
            if (message == "Unable to write to " + path)
                ++refused;
            else if (message != "no failure")
                return 255;
        }
        return refused;
    };
    // The first writer makes the lock file.
    ASSERT_EQ(testsupport::runCopy([&] { return copy("first"); }), 0);
    const pid_t second = testsupport::startCopy([&] { return copy("second"); }, true);
    const pid_t third = testsupport::startCopy([&] { return copy("third"); });
    const int refused[] = {0, testsupport::waitCopy(second), testsupport::waitCopy(third)};
    const char* sections[] = {"first", "second", "third"};
    for (int s = 0; s < 3; ++s) {
        ASSERT_NE(refused[s], 255) << sections[s];
        int missing = 0;
        for (int i = 0; i < kWrites; ++i)
            missing += GetPrivateProfileString(sections[s], "k" + std::to_string(i), "lost",
                                               path) != std::to_string(i);
        EXPECT_EQ(missing - refused[s], 0) << sections[s] << ": writes lost without a word";
    }
    EXPECT_EQ(statOf(dir.path() / ".shared.ini.lock").st_mode & 0777, 0666u);
}

TEST(SharedFolder, LockFileThatCannotBeOpenedRefusesTheWrite) {
    if (!testsupport::isRoot())
        GTEST_SKIP() << "needs root to act as another account";
    // A lock file that the copy may only read is refused too: the lock is a
    // byte-range write lock, as copies on Windows, Wine and file servers see
    // it, and such a lock needs the file open for writing.
    const struct {
        const char* name;
        mode_t mode;
    } cases[] = {
        {"no rights at all", 0000},
        {"another account's, for its owner only", 0600},
        {"another account's, read-only for the others", 0644},
    };
    for (const auto& c : cases) {
        testsupport::TempDir dir;
        const std::string before = "[a]\r\nk=1\r\n";
        const std::string path = sharedFile(dir, before);
        const fs::path lockFile = dir.path() / ".shared.ini.lock";
        testsupport::spit(lockFile, "");
        ASSERT_EQ(::chmod(lockFile.c_str(), c.mode), 0);
        age(lockFile); // no new one that its maker is about to widen

        EXPECT_EQ(testsupport::runCopy(
                      [&] {
                          const std::string refusal = "Unable to write to " + path;
                          return failure([&] { WritePrivateProfileString("a", "k", "2", path); }) ==
                                             refusal &&
                                         failure([&] { EraseProfileSection("a", path); }) ==
                                             refusal &&
                                         FileLock(path).error() == EACCES
                                     ? 0
                                     : 1;
                      },
                      true),
                  0)
            << c.name;
        EXPECT_EQ(testsupport::slurp(path), before) << c.name;
        EXPECT_EQ(statOf(lockFile).st_mode & 07777, c.mode) << c.name;
    }
}

TEST(SharedFolder, StickyFolderFileOfAnotherAccountIsWrittenInPlace) {
    if (!testsupport::isRoot())
        GTEST_SKIP() << "needs root to act as another account";
    const std::string before = "[old]\r\nk=v\r\n";
    const struct {
        const char* name;
        mode_t mode;
        gid_t group;
        bool written;
    } cases[] = {
        {"writable by every account", 0666, 0, true},
        {"writable by the writer's group", 0664, testsupport::kNoGroup, true},
        {"writable by its owner only", 0644, 0, false},
    };
    for (const auto& c : cases) {
        testsupport::TempDir dir;
        ASSERT_EQ(::chmod(dir.path().c_str(), 01777), 0);
        const std::string path = dir.file("users.ini");
        testsupport::spit(path, before);
        ASSERT_EQ(::chown(path.c_str(), 0, c.group), 0);
        ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);
        const ino_t inode = statOf(path).st_ino;

        const std::string expected = c.written ? "no failure" : "Unable to write to " + path;
        EXPECT_EQ(testsupport::runCopy(
                      [&] {
                          return failure([&] {
                                     WritePrivateProfileString("new", "k", "w", path);
                                 }) == expected
                                     ? 0
                                     : 1;
                      },
                      true),
                  0)
            << c.name;
        EXPECT_EQ(testsupport::slurp(path), c.written ? before + "[new]\r\nk=w\r\n" : before)
            << c.name;
        const struct stat after = statOf(path);
        EXPECT_EQ(after.st_ino, inode) << c.name;
        EXPECT_EQ(after.st_uid, 0u) << c.name;
        EXPECT_EQ(after.st_mode & 07777, c.mode) << c.name;
        EXPECT_TRUE(temporariesIn(dir.path()).empty()) << c.name;
    }
}

// Copies of two accounts at once, each under umask 077, lock data files that
// have no lock file yet, each file in turn: none finds a lock file too narrow
// to open.
TEST(SharedFolder, LockFilesBornUnderANarrowUmaskOpenForEveryAccount) {
    if (!testsupport::isRoot())
        GTEST_SKIP() << "needs root to act as another account";
    testsupport::TempDir dir;
    fs::permissions(dir.path(), fs::perms::all);
    constexpr int kFiles = 1000;
    std::vector<std::string> files;
    for (int i = 0; i < kFiles; ++i)
        files.push_back(dir.file("f" + std::to_string(i) + ".ini"));
    int go[2];
    ASSERT_EQ(::pipe(go), 0);
    // Each copy's exit code: how many of its locks were refused, up to 254.
    const auto copy = [&] {
        ::umask(077);
        char byte;
        ::close(go[1]);
        if (::read(go[0], &byte, 1) != 0)
            return 255;
        int refused = 0;
        for (const auto& file : files)
            refused += FileLock(file).error() != 0;
        return std::min(refused, 254);
    };
    std::vector<pid_t> copies;
    for (const bool other : {false, false, true, true})
        copies.push_back(testsupport::startCopy(copy, other));
    ::close(go[0]);
    ::close(go[1]); // all start at once
    int refused = 0;
    for (const pid_t pid : copies) {
        const int code = testsupport::waitCopy(pid);
        ASSERT_GE(code, 0);
        ASSERT_NE(code, 255);
        refused += code;
    }
    EXPECT_EQ(refused, 0) << "locks refused of " << 4 * kFiles;
    for (const auto& file : files) {
        const fs::path lockFile =
            fs::path(file).parent_path() / ("." + fs::path(file).filename().string() + ".lock");
        ASSERT_EQ(statOf(lockFile).st_mode & 0777, 0666u) << file;
    }
    EXPECT_TRUE(temporariesIn(dir.path()).empty());
}

#if defined(__linux__) && defined(PTRACE_GET_SYSCALL_INFO)
// A copy run under trace up to its first call of that system call, where it
// stays until resumed(): the moment between two steps of the copy, held.
class CopyHeldAtCall {
public:
    CopyHeldAtCall(long call, const std::function<int()>& body) {
        pid_ = testsupport::startCopy([&] {
            if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0)
                return 96;
            ::raise(SIGSTOP);
            return body();
        });
        int status = 0;
        if (::waitpid(pid_, &status, 0) != pid_ || !WIFSTOPPED(status))
            return;
        ::ptrace(PTRACE_SETOPTIONS, pid_, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL);
        for (;;) {
            if (::ptrace(PTRACE_SYSCALL, pid_, nullptr, nullptr) != 0 ||
                ::waitpid(pid_, &status, 0) != pid_ || !WIFSTOPPED(status))
                return; // ended before the call
            __ptrace_syscall_info info{};
            if (WSTOPSIG(status) == (SIGTRAP | 0x80) &&
                ::ptrace(PTRACE_GET_SYSCALL_INFO, pid_, sizeof info, &info) > 0 &&
                info.op == PTRACE_SYSCALL_INFO_ENTRY && static_cast<long>(info.entry.nr) == call) {
                held_ = true;
                return;
            }
        }
    }
    ~CopyHeldAtCall() {
        if (held_)
            resumed();
    }
    CopyHeldAtCall(const CopyHeldAtCall&) = delete;
    CopyHeldAtCall& operator=(const CopyHeldAtCall&) = delete;

    bool held() const { return held_; }
    // Lets the copy run on to its end: its exit code.
    int resumed() {
        held_ = false;
        ::ptrace(PTRACE_DETACH, pid_, nullptr, nullptr);
        return testsupport::waitCopy(pid_);
    }

private:
    pid_t pid_ = -1;
    bool held_ = false;
};

// The copy that makes a lock file under umask 077 is held before it widens
// the new file, while a copy of another account writes: that copy finds no
// lock file too narrow to open, and both writes are made.
TEST(SharedFolder, NoCopyFindsALockFileBeforeItIsWidened) {
    if (!testsupport::isRoot())
        GTEST_SKIP() << "needs root to act as another account";
    testsupport::TempDir dir;
    const std::string path = sharedFile(dir, "");
    const auto write = [&](const char* section) {
        ::umask(077);
        return failure([&] { WritePrivateProfileString(section, "k", "v", path); }) == "no failure"
                   ? 0
                   : 1;
    };
    CopyHeldAtCall maker(SYS_fchmod, [&] { return write("maker"); });
    ASSERT_TRUE(maker.held()) << "the maker never widened a file";
    EXPECT_EQ(testsupport::runCopy([&] { return write("other"); }, true), 0)
        << "the other account's write was refused";
    EXPECT_EQ(maker.resumed(), 0);
    EXPECT_EQ(GetPrivateProfileString("maker", "k", "lost", path), "v");
    EXPECT_EQ(GetPrivateProfileString("other", "k", "lost", path), "v");
    EXPECT_EQ(statOf(dir.path() / ".shared.ini.lock").st_mode & 0777, 0666u);
    EXPECT_TRUE(temporariesIn(dir.path()).empty());
}
#endif

// Whether the copy waits in a sleep (a wait between tries) or has ended, as
// the system shows the call it is in.
bool sleepingOrGone(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/syscall");
    std::string call;
    if (!(in >> call))
        return true;
    if (call == "running")
        return false;
    const long number = std::stol(call); // -1 once it has ended
    return number < 0 || number == SYS_nanosleep || number == SYS_clock_nanosleep;
}

// A lock file made narrow and widened at once, as older versions make it,
// may be found in between by another account's copy: that copy waits for
// the widening instead of refusing the write.
TEST(SharedFolder, NewNarrowLockFileIsWaitedForUntilWidened) {
    if (!testsupport::isRoot())
        GTEST_SKIP() << "needs root to act as another account";
    if (!fs::exists("/proc/self/syscall"))
        GTEST_SKIP() << "no /proc/PID/syscall to see the copy wait";
    testsupport::TempDir dir;
    const std::string path = sharedFile(dir, "[a]\r\nk=1\r\n");
    const fs::path lockFile = dir.path() / ".shared.ini.lock";
    testsupport::spit(lockFile, "");
    ASSERT_EQ(::chmod(lockFile.c_str(), 0600), 0);

    const pid_t copy = testsupport::startCopy(
        [&] {
            return failure([&] { WritePrivateProfileString("a", "k", "2", path); }) == "no failure"
                       ? 0
                       : 1;
        },
        true);
    // Widened once the copy has found it narrow and waits, or has given up.
    while (!sleepingOrGone(copy)) {
    }
    ASSERT_EQ(::chmod(lockFile.c_str(), 0666), 0);
    EXPECT_EQ(testsupport::waitCopy(copy), 0);
    EXPECT_EQ(GetPrivateProfileString("a", "k", "lost", path), "2");
}

// What copies on Windows, Wine and file servers see of a held lock: one byte
// locked by a byte-range lock, the byte that copies on Windows lock.
TEST(SharedFolder, HeldLockIsTheByteThatWindowsCopiesLock) {
    const struct {
        const char* name;
        bool dataFile; // taken by another account in a folder it may not add to
        off_t byte;
    } cases[] = {
        {"byte 0 of the lock file", false, 0},
        {"the data file's byte far beyond its data", true, static_cast<off_t>(0x7FFFFFFF) << 32},
    };
    for (const auto& c : cases) {
        if (c.dataFile && !testsupport::isRoot())
            continue; // needs root to act as another account
        testsupport::TempDir dir;
        ASSERT_EQ(::chmod(dir.path().c_str(), c.dataFile ? 0755 : 0777), 0);
        const std::string path = dir.file("shared.ini");
        testsupport::spit(path, "[a]\r\nk=1\r\n");
        ASSERT_EQ(::chmod(path.c_str(), 0666), 0);
        int locked[2], go[2];
        ASSERT_EQ(::pipe(locked), 0);
        ASSERT_EQ(::pipe(go), 0);
        const pid_t holder = testsupport::startCopy(
            [&] {
                const FileLock lock(path);
                char byte = 'x';
                if (::write(locked[1], &byte, 1) != 1 || ::read(go[0], &byte, 1) != 1)
                    return 1;
                return lock.error();
            },
            c.dataFile);
        char byte = 0;
        ASSERT_EQ(::read(locked[0], &byte, 1), 1) << c.name;
        const fs::path held = c.dataFile ? fs::path(path) : dir.path() / ".shared.ini.lock";
        const int fd = ::open(held.c_str(), O_RDWR);
        ASSERT_GE(fd, 0) << c.name;
        for (const off_t at : {c.byte, c.byte + 1}) {
            struct flock probe {};
            probe.l_type = F_WRLCK;
            probe.l_whence = SEEK_SET;
            probe.l_start = at;
            probe.l_len = 1;
            ASSERT_EQ(::fcntl(fd, F_GETLK, &probe), 0) << c.name;
            if (at == c.byte) {
                EXPECT_EQ(probe.l_type, F_WRLCK) << c.name;
                EXPECT_EQ(probe.l_start, c.byte) << c.name;
                EXPECT_EQ(probe.l_len, 1) << c.name;
            } else {
                EXPECT_EQ(probe.l_type, F_UNLCK) << c.name << ": only the one byte";
            }
        }
        ::close(fd);
        ASSERT_EQ(::write(go[1], &byte, 1), 1);
        EXPECT_EQ(testsupport::waitCopy(holder), 0) << c.name;
        for (const int p : {locked[0], locked[1], go[0], go[1]})
            ::close(p);
    }
}

// A copy killed while it appends a line leaves that line torn: the next line
// still starts a line of its own.
TEST(SharedFolder, LineAfterAKilledAppendStartsALine) {
    testsupport::TempDir dir;
    const std::string log = dir.file("answers.log");
    // Long lines, so that a kill lands in the middle of one.
    const std::string longLine = std::string(16 << 20, 'x') + "\r\n";
    bool torn = false;
    for (int attempt = 0; attempt < 20 && !torn; ++attempt) {
        fs::remove(log);
        const pid_t copy = testsupport::startCopy([&]() -> int {
            for (;;)
                appendToFile(log, longLine);
        });
        // Killed as soon as a line is under way.
        for (bool writing = false; !writing;) {
            std::error_code ec;
            const auto size = fs::file_size(log, ec);
            writing = !ec && size % longLine.size() != 0;
            int status = 0;
            ASSERT_EQ(::waitpid(copy, &status, WNOHANG), 0) << "the appending copy ended";
        }
        ::kill(copy, SIGKILL);
        testsupport::waitCopy(copy);
        const std::string text = testsupport::slurp(log);
        torn = !text.empty() && text.back() != '\n';
    }
    ASSERT_TRUE(torn) << "no kill landed in the middle of a line";

    const std::string before = testsupport::slurp(log);
    const std::string line = "ann | 2026-09-01 10:05:07 | test1 | 1:1:1:0000abcd\r\n";
    appendToFile(log, line);
    const std::string after = testsupport::slurp(log);
    ASSERT_EQ(after.size(), before.size() + 2 + line.size());
    EXPECT_EQ(after.substr(before.size()), "\r\n" + line);
}

// A copy that holds the data file itself keeps writing it in place when the
// folder takes files again meanwhile, and a copy that then makes the lock
// file waits for it.
TEST(SharedFolder, DataFileLockedThroughItselfStaysTheLockedFile) {
    if (!testsupport::isRoot())
        GTEST_SKIP() << "needs root to act as another account";
    testsupport::TempDir dir;
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    const std::string path = dir.file("shared.ini");
    testsupport::spit(path, "[old]\r\nk=v\r\n");
    ASSERT_EQ(::chmod(path.c_str(), 0666), 0);
    const ino_t inode = statOf(path).st_ino;
    int locked[2], go[2];
    ASSERT_EQ(::pipe(locked), 0);
    ASSERT_EQ(::pipe(go), 0);
    const pid_t copy = testsupport::startCopy(
        [&] {
            const FileLock lock(path);
            char byte = 'x';
            if (lock.error() || ::write(locked[1], &byte, 1) != 1 || ::read(go[0], &byte, 1) != 1)
                return 1;
            WritePrivateProfileKeys("copy", {{"k", "w"}}, path, &lock);
            return 0;
        },
        true);
    char byte = 0;
    ASSERT_EQ(::read(locked[0], &byte, 1), 1);
    ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
    ASSERT_EQ(::write(go[1], &byte, 1), 1);
    {
        const FileLock lock(path);
        ASSERT_EQ(lock.error(), 0);
        EXPECT_EQ(GetPrivateProfileString("copy", "k", "not yet", path), "w");
    }
    EXPECT_EQ(testsupport::waitCopy(copy), 0);
    EXPECT_EQ(statOf(path).st_ino, inode);
    EXPECT_EQ(statOf(dir.path() / ".shared.ini.lock").st_mode & 0777, 0666u);
    for (const int fd : {locked[0], locked[1], go[0], go[1]})
        ::close(fd);
}

#endif

} // namespace
