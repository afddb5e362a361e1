#include "platform/files.h"

#include "platform/paths.h"
#include "platform/rtlerror.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <system_error>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace platform {

namespace {

std::FILE* openFile(const fs::path& path, const char* mode) {
#ifdef _WIN32
    if (std::char_traits<char>::compare(mode, "rb", 3) == 0) {
        // Readers share delete access, so that a writer can rename its new
        // file over one that this program is reading at that moment.
        HANDLE h = CreateFileW(path.c_str(), GENERIC_READ,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
        if (h == INVALID_HANDLE_VALUE) {
            const DWORD e = GetLastError();
            errno = e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND ? ENOENT : EACCES;
            return nullptr;
        }
        const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_RDONLY | _O_BINARY);
        if (fd < 0) {
            CloseHandle(h);
            return nullptr;
        }
        return _fdopen(fd, "rb");
    }
    std::wstring wmode(mode, mode + std::char_traits<char>::length(mode));
    return _wfopen(path.c_str(), wmode.c_str());
#else
    return std::fopen(path.c_str(), mode);
#endif
}

int processId() {
#ifdef _WIN32
    return _getpid();
#else
    return static_cast<int>(getpid());
#endif
}

int lastError(int fallback = EIO) {
    return errno ? errno : fallback;
}

#ifdef _WIN32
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
#endif

// Descriptor-level output, the same on both systems.
int writeAll(int fd, std::string_view data) {
    while (!data.empty()) {
#ifdef _WIN32
        const int chunk = static_cast<int>(std::min<std::size_t>(data.size(), 1u << 30));
        const int n = _write(fd, data.data(), static_cast<unsigned>(chunk));
#else
        const ssize_t n = ::write(fd, data.data(), data.size());
#endif
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return lastError();
        }
        if (n == 0)
            return ENOSPC;
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return 0;
}

int writePieces(int fd, const std::vector<std::string_view>& pieces) {
    for (const auto piece : pieces) {
        if (const int error = writeAll(fd, piece))
            return error;
    }
    return 0;
}

int syncDescriptor(int fd) {
#ifdef _WIN32
    return _commit(fd) == 0 ? 0 : lastError();
#else
    return ::fsync(fd) == 0 ? 0 : lastError();
#endif
}

int closeDescriptor(int fd) {
#ifdef _WIN32
    return _close(fd) == 0 ? 0 : lastError();
#else
    return ::close(fd) == 0 ? 0 : lastError();
#endif
}

// A symbolic link is followed to the file it names, so that the link stays
// and its target gets the new content.
fs::path followLinks(fs::path path) {
    std::error_code ec;
    for (int hops = 0; hops < 40 && fs::is_symlink(fs::symlink_status(path, ec)); ++hops) {
        const fs::path to = fs::read_symlink(path, ec);
        if (ec)
            break;
        path = to.is_absolute() ? to : path.parent_path() / to;
    }
    return path;
}

const std::string kTemporaryMark = ".~";

// Temporary files are the target's name, ".~", the process id, "-" and a
// number; a killed copy leaves them behind.
bool isTemporaryOf(const std::string& name, const std::string& target) {
    if (name.size() <= target.size() + kTemporaryMark.size() ||
        name.compare(0, target.size(), target) != 0 ||
        name.compare(target.size(), kTemporaryMark.size(), kTemporaryMark) != 0)
        return false;
    const std::string rest = name.substr(target.size() + kTemporaryMark.size());
    const auto dash = rest.find('-');
    if (dash == std::string::npos || dash == 0 || dash + 1 == rest.size())
        return false;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        if (i != dash && (rest[i] < '0' || rest[i] > '9'))
            return false;
    }
    return true;
}

// A copy on another computer may be writing a temporary file right now: only
// those untouched for this long count as abandoned.
constexpr auto kAbandonedAfter = std::chrono::minutes(10);

void removeAbandonedTemporaries(const fs::path& target) {
    std::error_code ec;
    const std::string name = utf8Path(target.filename());
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    const auto now = fs::file_time_type::clock::now();
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (!isTemporaryOf(utf8Path(it->path().filename()), name))
            continue;
        std::error_code timeError;
        const auto written = fs::last_write_time(it->path(), timeError);
        if (!timeError && now - written > kAbandonedAfter)
            fs::remove(it->path(), timeError);
    }
}

// A file as the system knows it, whatever name it is reached by.
struct FileIdentity {
    unsigned long long volume = 0;
    unsigned long long index = 0;
    bool operator==(const FileIdentity& o) const { return volume == o.volume && index == o.index; }
};

// Data files that this process holds locked through themselves: their writes
// go in place, since a renamed new file would leave the lock on the old one.
std::mutex lockedThroughItselfGuard;
std::vector<FileIdentity> lockedThroughItself;

bool isLockedThroughItself(const FileIdentity& id) {
    const std::lock_guard<std::mutex> guard(lockedThroughItselfGuard);
    return std::find(lockedThroughItself.begin(), lockedThroughItself.end(), id) !=
           lockedThroughItself.end();
}

struct TargetInfo {
    bool exists = false;
    bool directory = false;
    unsigned links = 1;
    FileIdentity id;
#ifndef _WIN32
    mode_t mode = 0666;
    uid_t owner = 0;
    gid_t group = 0;
#endif
};

TargetInfo inspect(const fs::path& target) {
    TargetInfo info;
#ifdef _WIN32
    std::error_code ec;
    const auto status = fs::status(target, ec);
    info.exists = fs::exists(status);
    info.directory = fs::is_directory(status);
    if (info.exists && !info.directory) {
        HANDLE h =
            CreateFileW(target.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                        nullptr, OPEN_EXISTING, 0, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            BY_HANDLE_FILE_INFORMATION file{};
            if (GetFileInformationByHandle(h, &file)) {
                info.links = file.nNumberOfLinks;
                info.id = {file.dwVolumeSerialNumber,
                           (static_cast<unsigned long long>(file.nFileIndexHigh) << 32) |
                               file.nFileIndexLow};
            }
            CloseHandle(h);
        }
    }
#else
    struct stat st {};
    if (::stat(target.c_str(), &st) == 0) {
        info.exists = true;
        info.directory = S_ISDIR(st.st_mode);
        info.links = static_cast<unsigned>(st.st_nlink);
        info.mode = st.st_mode & 07777;
        info.owner = st.st_uid;
        info.group = st.st_gid;
        info.id = {static_cast<unsigned long long>(st.st_dev),
                   static_cast<unsigned long long>(st.st_ino)};
    }
#endif
    return info;
}

// Creates a new temporary file beside the target with at most the target's
// rights; -1 and errno when the folder takes no new file.
int createTemporary(const fs::path& target, const TargetInfo& info, fs::path& tmp) {
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        tmp = target;
        tmp += kTemporaryMark + std::to_string(processId()) + "-" + std::to_string(counter++);
#ifdef _WIN32
        // The replacement takes the target's attributes and access rights.
        (void)info;
        const int fd =
            _wopen(tmp.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
#else
        const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                              info.exists ? info.mode & 0777 : 0666);
#endif
        if (fd >= 0) {
#ifndef _WIN32
            if (info.exists) {
                // Owner and group where this account may set them; the mode
                // after, since a change of owner may clear some of its bits.
                if (::fchown(fd, info.owner, info.group) != 0 &&
                    ::fchown(fd, static_cast<uid_t>(-1), info.group) != 0) {
                }
                ::fchmod(fd, info.mode);
            }
#endif
            return fd;
        }
        // A copy on another computer may have the same process id.
        if (errno != EEXIST)
            return -1;
    }
    return -1;
}

std::size_t totalSize(const std::vector<std::string_view>& pieces) {
    std::size_t size = 0;
    for (const auto piece : pieces)
        size += piece.size();
    return size;
}

// Rewrite of an existing file where it lies. Room for a longer content is
// taken before the first byte is written, so that a full disk refuses the
// write while the file is still whole; a write that fails even so puts the
// old bytes and length back. Readers may see a mix of old and new bytes
// meanwhile, and a crash in the middle may leave the mix behind.
#ifdef _WIN32
int writeInPlace(const fs::path& target, const std::vector<std::string_view>& pieces) {
    const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    // A file this account may write but not read cannot be put back; the
    // room taken first still keeps a full disk from cutting it.
    bool canRestore = true;
    HANDLE h = CreateFileW(target.c_str(), GENERIC_READ | GENERIC_WRITE, share, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE && GetLastError() == ERROR_ACCESS_DENIED) {
        canRestore = false;
        h = CreateFileW(target.c_str(), GENERIC_WRITE, share, nullptr, OPEN_EXISTING, 0, nullptr);
    }
    if (h == INVALID_HANDLE_VALUE)
        return errnoFromWindows(GetLastError());
    const auto seek = [&](long long at) {
        LARGE_INTEGER position;
        position.QuadPart = at;
        return SetFilePointerEx(h, position, nullptr, FILE_BEGIN) != 0;
    };
    const auto setEnd = [&](long long at) { return seek(at) && SetEndOfFile(h); };
    const auto put = [&](std::string_view data) -> int {
        while (!data.empty()) {
            const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(data.size(), 1u << 30));
            DWORD done = 0;
            if (!WriteFile(h, data.data(), chunk, &done, nullptr))
                return errnoFromWindows(GetLastError());
            if (done == 0)
                return ENOSPC;
            data.remove_prefix(done);
        }
        return 0;
    };

    std::string old;
    int error = 0;
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(h, &size))
        error = errnoFromWindows(GetLastError());
    const long long oldSize = size.QuadPart;
    if (!error && canRestore) {
        old.resize(static_cast<std::size_t>(oldSize));
        std::size_t got = 0;
        while (!error && got < old.size()) {
            const DWORD chunk =
                static_cast<DWORD>(std::min<std::size_t>(old.size() - got, 1u << 30));
            DWORD n = 0;
            if (!ReadFile(h, &old[got], chunk, &n, nullptr))
                error = errnoFromWindows(GetLastError());
            else if (n == 0)
                old.resize(got); // cut meanwhile by a program that takes no lock
            got += n;
        }
    }
    if (error) {
        CloseHandle(h);
        return error;
    }
    const long long newSize = static_cast<long long>(totalSize(pieces));
    // The new end first: the file system takes the room for it now.
    if (newSize > oldSize && !setEnd(newSize)) {
        error = errnoFromWindows(GetLastError());
        setEnd(oldSize);
        CloseHandle(h);
        return error;
    }
    if (!seek(0))
        error = errnoFromWindows(GetLastError());
    for (const auto piece : pieces) {
        if (!error)
            error = put(piece);
    }
    if (!error && newSize < oldSize && !setEnd(newSize))
        error = errnoFromWindows(GetLastError());
    if (!error && !FlushFileBuffers(h))
        error = errnoFromWindows(GetLastError());
    if (error && canRestore) {
        if (seek(0) && put(old) == 0)
            setEnd(oldSize);
        FlushFileBuffers(h);
    }
    CloseHandle(h);
    return error;
}
#else
int writeAt(int fd, off_t at, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = ::pwrite(fd, data.data(), data.size(), at);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return lastError();
        }
        if (n == 0)
            return ENOSPC;
        data.remove_prefix(static_cast<std::size_t>(n));
        at += n;
    }
    return 0;
}

int cutTo(int fd, off_t length) {
    while (::ftruncate(fd, length) != 0) {
        if (errno != EINTR)
            return lastError();
    }
    return 0;
}

// Takes the disk room for the bytes from..from+length, which makes the file
// that long; 0, or why there is none. A file system that cannot reserve room
// answers 0: the write itself then finds out, and is undone.
int reserve(int fd, off_t from, off_t length) {
#ifdef __APPLE__
    (void)fd;
    (void)from;
    (void)length;
    return 0;
#else
    int error;
    while ((error = ::posix_fallocate(fd, from, length)) == EINTR) {
    }
    return error == EINVAL || error == EOPNOTSUPP || error == ENOSYS || error == ENODEV ? 0 : error;
#endif
}

int writeInPlace(const fs::path& target, const std::vector<std::string_view>& pieces) {
    // A file this account may write but not read cannot be put back; the
    // room taken first still keeps a full disk from cutting it.
    bool canRestore = true;
    int fd = ::open(target.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0 && errno == EACCES) {
        canRestore = false;
        fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC);
    }
    if (fd < 0)
        return lastError();
    std::string old;
    int error = 0;
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        error = lastError();
    if (!error && canRestore) {
        old.resize(static_cast<std::size_t>(st.st_size));
        std::size_t got = 0;
        while (!error && got < old.size()) {
            const ssize_t n = ::pread(fd, &old[got], old.size() - got, static_cast<off_t>(got));
            if (n < 0 && errno != EINTR)
                error = lastError();
            else if (n == 0)
                old.resize(got); // cut meanwhile by a program that takes no lock
            else if (n > 0)
                got += static_cast<std::size_t>(n);
        }
    }
    if (error) {
        ::close(fd);
        return error;
    }
    const off_t oldSize = canRestore ? static_cast<off_t>(old.size()) : st.st_size;
    const off_t newSize = static_cast<off_t>(totalSize(pieces));
    if (newSize > oldSize) {
        error = reserve(fd, oldSize, newSize - oldSize);
        if (error) {
            cutTo(fd, oldSize); // an emulated reservation may have grown it in part
            ::close(fd);
            return error;
        }
    }
    off_t at = 0;
    for (const auto piece : pieces) {
        if (!error)
            error = writeAt(fd, at, piece);
        at += static_cast<off_t>(piece.size());
    }
    if (!error && newSize < oldSize)
        error = cutTo(fd, newSize);
    if (!error)
        error = syncDescriptor(fd);
    if (error && canRestore) {
        if (writeAt(fd, 0, old) == 0)
            cutTo(fd, oldSize);
        ::fsync(fd);
    }
    const int closed = closeDescriptor(fd);
    return error ? error : closed;
}
#endif

#ifdef _WIN32
// Windows refuses to replace a file that another program has open without
// delete sharing (the C run time's readers, most editors). The new content is
// then written in place, as the profile functions themselves would.
int overwriteFrom(const fs::path& from, const fs::path& to) {
    const std::string content = [&] {
        std::string text;
        std::FILE* f = _wfopen(from.c_str(), L"rb");
        if (!f)
            return text;
        char buffer[1 << 16];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
            text.append(buffer, n);
        std::fclose(f);
        return text;
    }();
    const int error = writeInPlace(to, {content});
    if (!error)
        DeleteFileW(from.c_str());
    return error;
}
#endif

#ifdef _WIN32
// Whether no other program holds the file without delete sharing. A failed
// ReplaceFileW may leave a backup file of its own beside the target, so it is
// tried only when it can succeed.
bool mayBeReplaced(const fs::path& target) {
    HANDLE h =
        CreateFileW(target.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(h);
    return true;
}
#endif

int renameOver(const fs::path& from, const fs::path& to, bool targetExists) {
#ifdef _WIN32
    // A virus scanner or another reader often holds a file for a moment:
    // wait a little for it before giving up the atomic replacement.
    // ReplaceFileW keeps the replaced file's attributes and access rights.
    DWORD e = 0;
    for (int attempt = 0; attempt < 20; ++attempt) {
        if (targetExists && !mayBeReplaced(to)) {
            Sleep(25);
            continue;
        }
        const BOOL done =
            targetExists
                ? ReplaceFileW(to.c_str(), from.c_str(), nullptr,
                               REPLACEFILE_IGNORE_MERGE_ERRORS | REPLACEFILE_IGNORE_ACL_ERRORS,
                               nullptr, nullptr)
                : MoveFileExW(from.c_str(), to.c_str(),
                              MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
        if (done)
            return 0;
        e = GetLastError();
        if (e != ERROR_ACCESS_DENIED && e != ERROR_SHARING_VIOLATION &&
            e != ERROR_UNABLE_TO_REMOVE_REPLACED)
            return errnoFromWindows(e);
        Sleep(25);
    }
    return overwriteFrom(from, to);
#else
    (void)targetExists;
    return std::rename(from.c_str(), to.c_str()) == 0 ? 0 : lastError();
#endif
}

// The rename is on disk only once the folder is.
void syncFolder(const fs::path& target) {
#ifndef _WIN32
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
#else
    (void)target;
#endif
}

} // namespace

int writeReplacing(const std::string& path, const std::vector<std::string_view>& pieces,
                   const std::function<void(ReplaceStep)>& onStep) {
    const auto step = [&](ReplaceStep s) {
        if (onStep)
            onStep(s);
    };
    const fs::path target = followLinks(resolveCase(fsPath(path)));
    const TargetInfo info = inspect(target);
    if (info.directory)
        return EISDIR;
    if (info.exists && isReadOnly(utf8Path(target)))
        return EACCES;
    removeAbandonedTemporaries(target);

    // A new file in place of a hard-linked one would part it from its
    // other names; one locked through itself would leave the lock behind.
    if (info.exists && (info.links > 1 || isLockedThroughItself(info.id))) {
        const int error = writeInPlace(target, pieces);
        step(ReplaceStep::Done);
        return error;
    }
    fs::path tmp;
    errno = 0;
    const int fd = createTemporary(target, info, tmp);
    if (fd < 0) {
        const int error = lastError();
        // A folder that takes no new files, with a file that may be written.
        if (info.exists && (error == EACCES || error == EPERM)) {
            const int inPlace = writeInPlace(target, pieces);
            step(ReplaceStep::Done);
            return inPlace;
        }
        return error;
    }
    step(ReplaceStep::TemporaryCreated);
    int error = writePieces(fd, pieces);
    if (!error)
        error = syncDescriptor(fd);
    const int closed = closeDescriptor(fd);
    if (!error)
        error = closed;
    if (!error) {
        step(ReplaceStep::TemporaryWritten);
        error = renameOver(tmp, target, info.exists);
    }
    std::error_code ec;
    if (error) {
        fs::remove(tmp, ec);
#ifndef _WIN32
        // A sticky folder lets only the file's owner rename over it, though
        // the file itself may be writable; if it is not, opening it refuses
        // the write as the rename did. (Windows writes in place on its own
        // when the replacement is refused.)
        if (info.exists && (error == EPERM || error == EACCES)) {
            const int inPlace = writeInPlace(target, pieces);
            step(ReplaceStep::Done);
            return inPlace;
        }
#endif
        return error;
    }
    step(ReplaceStep::Renamed);
    syncFolder(target);
    step(ReplaceStep::Done);
    return 0;
}

std::string readFile(const std::string& path, FileErrors errors) {
    const fs::path source = resolveCase(fsPath(path));
    errno = 0;
    std::FILE* f = openFile(source, "rb");
    if (!f) {
        const int error = errno ? errno : ENOENT;
        if (errors == FileErrors::Stream)
            throwCannotOpen(path, error);
        throwIoError(error);
    }
    std::string content;
    std::error_code ec;
    const auto size = fs::file_size(source, ec);
    if (!ec)
        content.reserve(static_cast<std::size_t>(size));
    char buffer[1 << 16];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        content.append(buffer, n);
    const int error = std::ferror(f) ? (errno ? errno : EIO) : 0;
    std::fclose(f);
    if (error) {
        if (errors == FileErrors::Stream)
            throwCannotOpen(path, error);
        throwIoError(error);
    }
    return content;
}

WholeFile::WholeFile(const std::string& path) {
    const fs::path source = resolveCase(fsPath(path));
    errno = 0;
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(openFile(source, "rb"), &std::fclose);
    if (!f) {
        const int error = errno ? errno : ENOENT;
        if (error == ENOENT || error == ENOTDIR)
            return;
        throwIoError(error);
    }
    exists_ = true;
    std::error_code ec;
    const auto expected = fs::file_size(source, ec);
    // One byte more than the file's size, so that its end is seen by the
    // first read; a file that grew meanwhile gets more room.
    std::size_t capacity = ec ? std::size_t{1} << 16 : static_cast<std::size_t>(expected) + 1;
    data_.reset(new char[capacity]);
    while (const std::size_t n = std::fread(data_.get() + size_, 1, capacity - size_, f.get())) {
        size_ += n;
        if (size_ < capacity)
            continue;
        std::unique_ptr<char[]> bigger(new char[capacity * 2]);
        std::memcpy(bigger.get(), data_.get(), size_);
        data_ = std::move(bigger);
        capacity *= 2;
    }
    if (std::ferror(f.get()))
        throwIoError(errno ? errno : EIO);
}

void replaceFile(const std::string& path, std::string_view content, FileErrors errors) {
    const int error = writeReplacing(path, {content});
    if (!error)
        return;
    if (errors == FileErrors::Stream)
        throwCannotCreate(path, error);
    throwIoError(error);
}

void appendToFile(const std::string& path, std::string_view content) {
    const fs::path target = followLinks(resolveCase(fsPath(path)));
    if (target.filename().empty())
        throwIoError(ENOENT);
    std::error_code ec;
    if (fs::is_directory(target, ec))
        throwIoError(EACCES);
    if (fs::exists(target, ec) && isReadOnly(utf8Path(target)))
        throwIoError(EACCES);
    // Under the lock no other copy appends between this copy's old end and
    // its line, so a failed line can be cut off without touching theirs.
    const FileLock lock(utf8Path(target));
    if (lock.error())
        throwIoError(lock.error());
    errno = 0;
#ifdef _WIN32
    const int fd =
        _wopen(target.c_str(), _O_WRONLY | _O_APPEND | _O_CREAT | _O_BINARY, _S_IREAD | _S_IWRITE);
#else
    const int fd = ::open(target.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
#endif
    if (fd < 0)
        throwIoError(lastError());
#ifdef _WIN32
    const long long oldEnd = _lseeki64(fd, 0, SEEK_END);
#else
    const off_t oldEnd = ::lseek(fd, 0, SEEK_END);
#endif
    int error = oldEnd < 0 ? lastError() : writeAll(fd, content);
    if (error && oldEnd >= 0) {
#ifdef _WIN32
        _chsize_s(fd, oldEnd);
#else
        while (::ftruncate(fd, oldEnd) != 0 && errno == EINTR) {
        }
#endif
    }
    const int closed = closeDescriptor(fd);
    if (!error)
        error = closed;
    if (error)
        throwIoError(error);
}

std::vector<std::string> splitLines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n')
            continue;
        lines.emplace_back(text.substr(start, i - start));
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        lines.emplace_back(text.substr(start));
    return lines;
}

std::string_view firstLine(std::string_view text) {
    const auto end = text.find_first_of("\r\n");
    return end == std::string_view::npos ? text : text.substr(0, end);
}

ChunkReader::ChunkReader(const std::string& path)
    : file_(openFile(resolveCase(fsPath(path)), "rb")) {}

ChunkReader::~ChunkReader() {
    if (file_)
        std::fclose(file_);
}

std::size_t ChunkReader::read(char* into, std::size_t size) {
    return file_ ? std::fread(into, 1, size, file_) : 0;
}

bool isReadOnly(const std::string& path) {
    std::error_code ec;
    const auto perms = fs::status(fsPath(path), ec).permissions();
    if (ec)
        return false;
    constexpr auto anyWrite =
        fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
    return (perms & anyWrite) == fs::perms::none;
}

namespace {

#ifdef _WIN32
// Far beyond any data, so that a lock held on the data file itself never
// stands in the way of reading or writing its bytes.
constexpr DWORD kDataFileLockOffsetHigh = 0x7FFFFFFF;

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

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

FileIdentity identityOf(HANDLE h) {
    BY_HANDLE_FILE_INFORMATION file{};
    if (!GetFileInformationByHandle(h, &file))
        return {};
    return {file.dwVolumeSerialNumber,
            (static_cast<unsigned long long>(file.nFileIndexHigh) << 32) | file.nFileIndexLow};
}

FileIdentity identityOf(const fs::path& path) {
    HANDLE h = CreateFileW(path.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return {};
    const FileIdentity id = identityOf(h);
    CloseHandle(h);
    return id;
}

bool missing(const fs::path& path) {
    if (GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES)
        return false;
    const DWORD e = GetLastError();
    return e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND;
}
#else
bool lockDescriptor(int fd) {
    int locked;
    while ((locked = ::flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
    }
    return locked == 0;
}

FileIdentity identityOf(const struct stat& st) {
    return {static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino)};
}

bool missing(const fs::path& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) != 0 && errno == ENOENT;
}
#endif

// A folder that takes no new file refuses the lock file's creation so.
bool creationRefused(int error) {
    return error == EACCES || error == EPERM || error == EROFS;
}

} // namespace

FileLock::FileLock(const std::string& path) {
    // A hidden file beside the data file; it stays, since removing it would
    // let a waiting writer lock a file that no other writer sees any more.
    // It is made for every account whatever this one's umask, and another
    // account's lock file is opened read-only, which locks as well. One that
    // exists but cannot be opened refuses the write: locking anything else
    // would leave this copy and the others holding different locks.
    // Only where there is no lock file and none can be made is the data file
    // itself locked, and its writes are then in place. A copy that makes the
    // lock file waits once for any copy that holds the data file so.
    const fs::path target = resolveCase(fsPath(path));
    const fs::path lockPath =
        target.parent_path() / fsPath("." + utf8Path(target.filename()) + ".lock");
#ifdef _WIN32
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
            handle_ = h;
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
        const FileIdentity id = identityOf(h);
        if (id == identityOf(target) && missing(lockPath)) {
            handle_ = h;
            offsetHigh_ = kDataFileLockOffsetHigh;
            onDataFile_ = true;
            volume_ = id.volume;
            index_ = id.index;
            break;
        }
        unlockHandle(h, kDataFileLockOffsetHigh);
        CloseHandle(h);
    }
    if (!handle_) {
        error_ = EACCES;
        return;
    }
#else
    for (int attempt = 0; attempt < 20; ++attempt) {
        bool created = false;
        int fd = ::open(lockPath.c_str(), O_RDWR | O_CLOEXEC);
        if (fd < 0 && errno == ENOENT) {
            fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd >= 0) {
                created = true;
                ::fchmod(fd, 0666); // whatever the umask left of it
            } else if (errno == EEXIST) {
                continue; // made by another copy meanwhile
            }
        } else if (fd >= 0) {
            // One that this account made before, under a narrow umask.
            struct stat st {};
            if (::fstat(fd, &st) == 0 && st.st_uid == ::geteuid() && (st.st_mode & 0666) != 0666)
                ::fchmod(fd, (st.st_mode & 07777) | 0666);
        }
        const int first = fd < 0 ? errno : 0;
        if (fd < 0 && first != ENOENT)
            fd = ::open(lockPath.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0) {
            if (!lockDescriptor(fd)) {
                error_ = lastError();
                ::close(fd);
                return;
            }
            if (created) {
                const int data = ::open(target.c_str(), O_RDONLY | O_CLOEXEC);
                if (data >= 0) {
                    lockDescriptor(data);
                    ::close(data);
                }
            }
            fd_ = fd;
            return;
        }
        if (!missing(lockPath) || !creationRefused(first)) {
            error_ = first ? first : EACCES;
            return;
        }
        fd = ::open(target.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            error_ = first;
            return;
        }
        if (!lockDescriptor(fd)) {
            error_ = lastError();
            ::close(fd);
            return;
        }
        // Still the file of that name, and still no lock file: else again.
        struct stat held {
        }, named{};
        if (::fstat(fd, &held) == 0 && ::stat(target.c_str(), &named) == 0 &&
            identityOf(held) == identityOf(named) && missing(lockPath)) {
            fd_ = fd;
            onDataFile_ = true;
            volume_ = identityOf(held).volume;
            index_ = identityOf(held).index;
            break;
        }
        ::close(fd);
    }
    if (fd_ < 0) {
        error_ = EACCES;
        return;
    }
#endif
    const std::lock_guard<std::mutex> guard(lockedThroughItselfGuard);
    lockedThroughItself.push_back({volume_, index_});
}

FileLock::~FileLock() {
    if (onDataFile_) {
        const std::lock_guard<std::mutex> guard(lockedThroughItselfGuard);
        const auto it = std::find(lockedThroughItself.begin(), lockedThroughItself.end(),
                                  FileIdentity{volume_, index_});
        if (it != lockedThroughItself.end())
            lockedThroughItself.erase(it);
    }
#ifdef _WIN32
    if (handle_) {
        OVERLAPPED overlapped{};
        overlapped.OffsetHigh = offsetHigh_;
        UnlockFileEx(handle_, 0, 1, 0, &overlapped);
        CloseHandle(handle_);
    }
#else
    if (fd_ >= 0)
        ::close(fd_); // closing releases the lock
#endif
}

} // namespace platform
