// The file functions on Windows.
#include "platform/files.h"
#include "platform/files_os.h"
#include "platform/paths.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <sys/stat.h>
#include <windows.h>

namespace fs = std::filesystem;

namespace platform {

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Far beyond any data, so that a lock held on the data file itself never
// stands in the way of reading or writing its bytes. Copies on other systems
// lock the same bytes as these: this one, and byte 0 of a lock file.
constexpr DWORD kDataFileLockOffsetHigh = 0x7FFFFFFF;

int lastError() {
    return errno ? errno : EIO;
}

int errnoFromWindows(DWORD e) {
    switch (e) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
        return EACCES;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    default:
        return EIO;
    }
}

HANDLE handleOf(std::intptr_t handle) {
    return reinterpret_cast<HANDLE>(handle);
}

std::intptr_t stored(HANDLE h) {
    return reinterpret_cast<std::intptr_t>(h);
}

os::FileIdentity identityOf(HANDLE h) {
    BY_HANDLE_FILE_INFORMATION file{};
    if (!GetFileInformationByHandle(h, &file))
        return {};
    return {file.dwVolumeSerialNumber,
            (static_cast<unsigned long long>(file.nFileIndexHigh) << 32) | file.nFileIndexLow};
}

os::FileIdentity identityOf(const fs::path& path) {
    HANDLE h = CreateFileW(path.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return {};
    const os::FileIdentity id = identityOf(h);
    CloseHandle(h);
    return id;
}

bool lockHandle(HANDLE h, DWORD offsetHigh) {
    OVERLAPPED overlapped{};
    overlapped.OffsetHigh = offsetHigh;
    return LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &overlapped) != 0;
}

void unlockHandle(HANDLE h, DWORD offsetHigh) {
    OVERLAPPED overlapped{};
    overlapped.OffsetHigh = offsetHigh;
    UnlockFileEx(h, 0, 1, 0, &overlapped);
}

bool missing(const fs::path& path) {
    if (GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES)
        return false;
    const DWORD e = GetLastError();
    return e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND;
}

// A folder that takes no new file refuses the lock file's creation so.
bool creationRefused(int error) {
    return error == EACCES || error == EPERM || error == EROFS;
}

// Whether no other program holds the file without delete sharing. A failed
// ReplaceFileW may leave a backup file of its own beside the target, so it is
// tried only when it can succeed.
bool mayBeReplaced(const fs::path& target) {
    HANDLE h = CreateFileW(target.c_str(), DELETE, kShareAll, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(h);
    return true;
}

bool seek(HANDLE h, long long at) {
    LARGE_INTEGER position;
    position.QuadPart = at;
    return SetFilePointerEx(h, position, nullptr, FILE_BEGIN) != 0;
}

} // namespace

os::TargetInfo os::inspect(const fs::path& target) {
    TargetInfo info;
    std::error_code ec;
    const auto status = fs::status(target, ec);
    info.exists = fs::exists(status);
    info.directory = fs::is_directory(status);
    if (info.exists && !info.directory) {
        HANDLE h = CreateFileW(target.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING, 0, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            BY_HANDLE_FILE_INFORMATION file{};
            if (GetFileInformationByHandle(h, &file)) {
                info.links = file.nNumberOfLinks;
                info.id = identityOf(h);
            }
            CloseHandle(h);
        }
    }
    return info;
}

std::FILE* os::openForReading(const fs::path& path) {
    // Readers share delete access, so that a writer can rename its new file
    // over one that this program is reading at that moment.
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                           FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD e = GetLastError();
        errno = e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND ? ENOENT : EACCES;
        return nullptr;
    }
    const int fd = _open_osfhandle(stored(h), _O_RDONLY | _O_BINARY);
    if (fd < 0) {
        CloseHandle(h);
        return nullptr;
    }
    return _fdopen(fd, "rb");
}

int os::processId() {
    return _getpid();
}

long long os::writeSome(int fd, std::string_view data) {
    const auto chunk = static_cast<unsigned>(std::min<std::size_t>(data.size(), 1u << 30));
    return _write(fd, data.data(), chunk);
}

// Windows gathers writes only for unbuffered files: a run at a time.
long long os::writeSomeOf(int fd, const std::string_view* runs, std::size_t) {
    return writeSome(fd, runs[0]);
}

int os::syncDescriptor(int fd) {
    return _commit(fd) == 0 ? 0 : lastError();
}

int os::closeDescriptor(int fd) {
    return _close(fd) == 0 ? 0 : lastError();
}

int os::createExclusive(const fs::path& path, const TargetInfo&) {
    // The replacement takes the target's attributes and access rights.
    return _wopen(path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
}

int os::renameOver(const fs::path& from, const fs::path& to, bool targetExists) {
    // A virus scanner or another reader often holds a file for a moment:
    // wait a little for it before giving up the atomic replacement.
    // ReplaceFileW keeps the replaced file's attributes and access rights;
    // it is given whole paths, as some systems refuse a relative one.
    std::error_code ec;
    const fs::path whole = fs::absolute(to, ec);
    const fs::path& target = ec ? to : whole;
    const fs::path wholeFrom = fs::absolute(from, ec);
    const fs::path& source = ec ? from : wholeFrom;
    for (int attempt = 0; attempt < 20; ++attempt) {
        if (targetExists && !mayBeReplaced(target)) {
            Sleep(25);
            continue;
        }
        const BOOL done =
            targetExists
                ? ReplaceFileW(target.c_str(), source.c_str(), nullptr,
                               REPLACEFILE_IGNORE_MERGE_ERRORS | REPLACEFILE_IGNORE_ACL_ERRORS,
                               nullptr, nullptr)
                : MoveFileExW(source.c_str(), target.c_str(),
                              MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
        if (done)
            return 0;
        const DWORD e = GetLastError();
        if (e != ERROR_ACCESS_DENIED && e != ERROR_SHARING_VIOLATION &&
            e != ERROR_UNABLE_TO_REMOVE_REPLACED)
            return errnoFromWindows(e);
        Sleep(25);
    }
    return EACCES; // still held: the caller writes in place
}

void os::syncFolder(const fs::path&) {
    // The replacement is written through by the calls above.
}

int os::openForAppend(const fs::path& path) {
    const int fd =
        _wopen(path.c_str(), _O_RDWR | _O_APPEND | _O_CREAT | _O_BINARY, _S_IREAD | _S_IWRITE);
    if (fd >= 0 || errno != EACCES)
        return fd;
    return _wopen(path.c_str(), _O_WRONLY | _O_APPEND | _O_CREAT | _O_BINARY, _S_IREAD | _S_IWRITE);
}

long long os::endOf(int fd) {
    return _lseeki64(fd, 0, SEEK_END);
}

int os::byteAt(int fd, long long at) {
    // Appends go to the end whatever the position.
    unsigned char byte = 0;
    if (_lseeki64(fd, at, SEEK_SET) != at || _read(fd, &byte, 1) != 1)
        return -1;
    return byte;
}

long long os::modifiedTime(const fs::path& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) {
        errno = GetLastError() == ERROR_ACCESS_DENIED ? EACCES : ENOENT;
        return -1;
    }
    // Hundreds of nanoseconds since 1601.
    const unsigned long long ticks =
        (static_cast<unsigned long long>(data.ftLastWriteTime.dwHighDateTime) << 32) |
        data.ftLastWriteTime.dwLowDateTime;
    return static_cast<long long>(ticks / 10000) - 11644473600000LL;
}

void os::cutDescriptor(int fd, long long length) {
    _chsize_s(fd, length);
}

os::InPlaceFile::InPlaceFile(const fs::path& path) {
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE && GetLastError() == ERROR_ACCESS_DENIED) {
        canRead_ = false;
        h = CreateFileW(path.c_str(), GENERIC_WRITE, kShareAll, nullptr, OPEN_EXISTING, 0, nullptr);
    }
    if (h == INVALID_HANDLE_VALUE)
        error_ = errnoFromWindows(GetLastError());
    else
        handle_ = stored(h);
}

os::InPlaceFile::~InPlaceFile() {
    if (!error_)
        CloseHandle(handleOf(handle_));
}

int os::InPlaceFile::size(long long& bytes) {
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(handleOf(handle_), &size))
        return errnoFromWindows(GetLastError());
    bytes = size.QuadPart;
    return 0;
}

int os::InPlaceFile::readAll(std::string& into) {
    HANDLE h = handleOf(handle_);
    if (!seek(h, 0))
        return errnoFromWindows(GetLastError());
    std::size_t got = 0;
    while (got < into.size()) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(into.size() - got, 1u << 30));
        DWORD n = 0;
        if (!ReadFile(h, &into[got], chunk, &n, nullptr))
            return errnoFromWindows(GetLastError());
        if (n == 0)
            break;
        got += n;
    }
    into.resize(got);
    return 0;
}

long long os::InPlaceFile::writeSomeAt(long long at, std::string_view data) {
    HANDLE h = handleOf(handle_);
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(data.size(), 1u << 30));
    DWORD done = 0;
    if (!seek(h, at) || !WriteFile(h, data.data(), chunk, &done, nullptr)) {
        errno = errnoFromWindows(GetLastError());
        return -1;
    }
    return done;
}

int os::InPlaceFile::reserve(long long from, long long length) {
    // The new end first: the file system takes the room for it now.
    return cutTo(from + length);
}

int os::InPlaceFile::cutTo(long long length) {
    HANDLE h = handleOf(handle_);
    return seek(h, length) && SetEndOfFile(h) ? 0 : errnoFromWindows(GetLastError());
}

int os::InPlaceFile::sync() {
    return FlushFileBuffers(handleOf(handle_)) ? 0 : errnoFromWindows(GetLastError());
}

FileLock::FileLock(const std::string& path) {
    // As on POSIX: a hidden lock file beside the data file, which stays; one
    // that exists but cannot be opened refuses the write; the data file itself
    // only where no lock file can be made, its writes then in place.
    const fs::path target = resolveCase(fsPath(path));
    const fs::path lockPath =
        target.parent_path() / fsPath("." + utf8Path(target.filename()) + ".lock");
    for (int attempt = 0; attempt < 20; ++attempt) {
        HANDLE h = CreateFileW(lockPath.c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll, nullptr,
                               OPEN_ALWAYS, FILE_ATTRIBUTE_HIDDEN, nullptr);
        // The new file takes the folder's default access, as the data files do.
        const bool created = h != INVALID_HANDLE_VALUE && GetLastError() != ERROR_ALREADY_EXISTS;
        const DWORD first = h == INVALID_HANDLE_VALUE ? GetLastError() : 0;
        if (h == INVALID_HANDLE_VALUE)
            h = CreateFileW(lockPath.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING, 0,
                            nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            if (!lockHandle(h, 0)) {
                error_ = errnoFromWindows(GetLastError());
                CloseHandle(h);
                return;
            }
            if (created) {
                HANDLE data = CreateFileW(target.c_str(), GENERIC_READ, kShareAll, nullptr,
                                          OPEN_EXISTING, 0, nullptr);
                if (data != INVALID_HANDLE_VALUE) {
                    if (lockHandle(data, kDataFileLockOffsetHigh))
                        unlockHandle(data, kDataFileLockOffsetHigh);
                    CloseHandle(data);
                }
            }
            handle_ = stored(h);
            return;
        }
        if (!missing(lockPath) || !creationRefused(errnoFromWindows(first))) {
            error_ = errnoFromWindows(first);
            return;
        }
        h = CreateFileW(target.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING, 0,
                        nullptr);
        if (h == INVALID_HANDLE_VALUE) {
            error_ = errnoFromWindows(first);
            return;
        }
        if (!lockHandle(h, kDataFileLockOffsetHigh)) {
            error_ = errnoFromWindows(GetLastError());
            CloseHandle(h);
            return;
        }
        // Still the file of that name, and still no lock file: else again.
        const os::FileIdentity id = identityOf(h);
        if (id == identityOf(target) && missing(lockPath)) {
            handle_ = stored(h);
            offsetHigh_ = kDataFileLockOffsetHigh;
            onDataFile_ = true;
            volume_ = id.volume;
            index_ = id.index;
            os::noteLockedThroughItself(id);
            return;
        }
        unlockHandle(h, kDataFileLockOffsetHigh);
        CloseHandle(h);
    }
    error_ = EACCES;
}

void FileLock::release() {
    if (handle_ != -1 && !error_) {
        unlockHandle(handleOf(handle_), offsetHigh_);
        CloseHandle(handleOf(handle_));
    }
}

} // namespace platform
