// What only Windows shows about the core's files: drive letters, the root of a
// drive, replacing a file another program has open, and the lock file.
#ifdef _WIN32

#include "platform/files.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <windows.h>
// The core's own profile functions, not the Windows macros of the same names.
#undef GetPrivateProfileString
#undef WritePrivateProfileString

#include <cctype>
#include <cstdio>
#include <exception>
#include <string>

using namespace platform;

namespace {

TEST(Windows, CurrentDirectoryHasADriveLetterAndBackslashes) {
    testsupport::TempDir dir;
    const std::string cwd = currentDirectory();
    ASSERT_GE(cwd.size(), 3u);
    EXPECT_TRUE(std::isalpha(static_cast<unsigned char>(cwd[0]))) << cwd;
    EXPECT_EQ(cwd.substr(1, 2), ":\\") << cwd;
    EXPECT_EQ(cwd.find('/'), std::string::npos) << cwd;
    EXPECT_NE(cwd.back(), '\\') << cwd;
    // A name beginning with a backslash is joined straight onto the current directory, which is
    // why cwd must not end in one.
    EXPECT_EQ(profilePath("\\data\\tests\\test1.ini"), cwd + "\\data\\tests\\test1.ini");
}

TEST(Windows, AtTheRootOfADriveTheIniPathHasTwoBackslashes) {
    testsupport::TempDir dir;
    // The root path of a drive ends in a backslash and the name starts with one, so the joined
    // path has two in a row, and profilePath must keep both.
    const std::string root = utf8Path(dir.path().root_path()); // "C:\\"
    const std::string name = "\\" + utf8Path(dir.path().filename()) + ".ini";
    setCurrentDirectory(root);
    EXPECT_EQ(currentDirectory(), root);
    const std::string ini = profilePath(name);
    EXPECT_EQ(ini, root + name) << "nothing inserted or removed";
    EXPECT_EQ(ini.substr(1, 3), ":\\\\");
    // Writing at the drive root can fail for lack of rights, so the working directory is restored
    // before skipping and later tests still run in the temporary directory.
    try {
        WritePrivateProfileString("ivan", "test1", "5", ini);
    } catch (const std::exception& e) {
        setCurrentDirectory(utf8Path(dir.path()));
        GTEST_SKIP() << "the root of the drive is not writable here: " << e.what();
    }
    EXPECT_EQ(GetPrivateProfileString("ivan", "test1", "<none>", ini), "5");
    // The file is read back through a path built apart from ini, which shows the doubled backslash
    // named the same file; the writer ends lines with CRLF.
    EXPECT_EQ(
        testsupport::slurp(dir.path().root_path() / (dir.path().filename().string() + ".ini")),
        "[ivan]\r\ntest1=5\r\n");
    // The file lies outside the temporary directory, so it is not cleaned up with it.
    std::filesystem::remove(fsPath(ini));
    setCurrentDirectory(utf8Path(dir.path()));
}

TEST(Windows, ReplacesAFileThatAReaderHoldsOpen) {
    testsupport::TempDir dir;
    const std::string f = dir.file("users");
    replaceFile(f, "old\r\n", FileErrors::Stream);
    // The reader is opened on the wide path and kept open across the second replaceFile, which
    // must still succeed.
    std::FILE* reader = _wfopen(fsPath(f).c_str(), L"rb");
    ASSERT_NE(reader, nullptr);
    replaceFile(f, "new\r\n", FileErrors::Stream);
    std::fclose(reader);
    EXPECT_EQ(testsupport::slurp(f), "new\r\n");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1)
        << "no temporary file stays behind";
}

TEST(Windows, FileLockHoldsTheLockFileAgainstOtherHandles) {
    testsupport::TempDir dir;
    const std::string f = dir.file("users.ini");
    // The lock file sits beside the target, named with a leading dot and a .lock suffix.
    const std::wstring lockFile = (dir.path() / ".users.ini.lock").wstring();
    auto tryLock = [&] {
        // Full sharing keeps the open itself from conflicting, so only the byte lock shows whether
        // FileLock holds the file. OPEN_EXISTING means the later success also requires the lock
        // file to outlive FileLock.
        HANDLE h = CreateFileW(lockFile.c_str(), GENERIC_READ | GENERIC_WRITE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, 0, nullptr);
        if (h == INVALID_HANDLE_VALUE)
            return false;
        OVERLAPPED overlapped{};
        // With LOCKFILE_FAIL_IMMEDIATELY the probe returns at once instead of blocking, and
        // closing the handle drops any lock it took.
        const bool locked = LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1,
                                       0, &overlapped) != FALSE;
        CloseHandle(h);
        return locked;
    };
    {
        FileLock lock(f);
        EXPECT_FALSE(tryLock()) << "a second writer must wait";
    }
    EXPECT_TRUE(tryLock()) << "released with the lock object";
}

} // namespace

#endif
