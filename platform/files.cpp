#include "platform/files.h"

#include "platform/paths.h"
#include "platform/rtlerror.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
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

int syncToDisk(std::FILE* f) {
#ifdef _WIN32
    return _commit(_fileno(f));
#else
    return fsync(fileno(f));
#endif
}

int processId() {
#ifdef _WIN32
    return _getpid();
#else
    return static_cast<int>(getpid());
#endif
}

#ifdef _WIN32
// Windows refuses to rename over a file that another program has open without
// delete sharing (the C run time's readers, most editors). The new content is
// then written in place, as the profile functions themselves would.
int overwriteInPlace(const fs::path& from, const fs::path& to) {
    HANDLE in = CreateFileW(from.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (in == INVALID_HANDLE_VALUE)
        return EIO;
    HANDLE out = CreateFileW(to.c_str(), GENERIC_WRITE,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             TRUNCATE_EXISTING, 0, nullptr);
    if (out == INVALID_HANDLE_VALUE) {
        const DWORD e = GetLastError();
        CloseHandle(in);
        return e == ERROR_ACCESS_DENIED || e == ERROR_SHARING_VIOLATION ? EACCES : EIO;
    }
    int error = 0;
    char buffer[1 << 16];
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(in, buffer, sizeof buffer, &got, nullptr)) {
            error = EIO;
            break;
        }
        if (got == 0)
            break;
        DWORD put = 0;
        if (!WriteFile(out, buffer, got, &put, nullptr) || put != got) {
            error = EIO;
            break;
        }
    }
    if (!error && !FlushFileBuffers(out))
        error = EIO;
    CloseHandle(out);
    CloseHandle(in);
    if (!error)
        DeleteFileW(from.c_str());
    return error;
}
#endif

int renameOver(const fs::path& from, const fs::path& to) {
#ifdef _WIN32
    // A virus scanner or another reader often holds a file for a moment:
    // wait a little for it before giving up the atomic replacement.
    DWORD e = 0;
    for (int attempt = 0; attempt < 20; ++attempt) {
        if (MoveFileExW(from.c_str(), to.c_str(),
                        MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            return 0;
        e = GetLastError();
        if (e != ERROR_ACCESS_DENIED && e != ERROR_SHARING_VIOLATION)
            return EIO;
        Sleep(25);
    }
    return overwriteInPlace(from, to);
#else
    return std::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
#endif
}

fs::path temporaryBeside(const fs::path& target) {
    static std::atomic<unsigned> counter{0};
    fs::path tmp = target;
    tmp += ".~" + std::to_string(processId()) + "-" + std::to_string(counter++);
    return tmp;
}

} // namespace

int writeReplacing(const std::string& path, const std::vector<std::string_view>& pieces) {
    const fs::path target = resolveCase(fsPath(path));
    std::error_code ec;
    const auto status = fs::status(target, ec);
    if (fs::is_directory(status))
        return EISDIR;
    if (fs::exists(status) && isReadOnly(utf8Path(target)))
        return EACCES;

    const fs::path tmp = temporaryBeside(target);
    std::FILE* f = openFile(tmp, "wb");
    if (!f)
        return errno;
    int error = 0;
    for (const auto piece : pieces) {
        if (!piece.empty() && std::fwrite(piece.data(), 1, piece.size(), f) != piece.size()) {
            error = errno ? errno : EIO;
            break;
        }
    }
    if (!error && std::fflush(f) != 0)
        error = errno ? errno : EIO;
    if (!error && syncToDisk(f) != 0)
        error = errno ? errno : EIO;
    if (std::fclose(f) != 0 && !error)
        error = errno ? errno : EIO;
    if (!error)
        error = renameOver(tmp, target);
    if (error)
        fs::remove(tmp, ec);
    return error;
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

void replaceFile(const std::string& path, std::string_view content, FileErrors errors) {
    const int error = writeReplacing(path, {content});
    if (!error)
        return;
    if (errors == FileErrors::Stream)
        throwCannotCreate(path, error);
    throwIoError(error);
}

void appendToFile(const std::string& path, std::string_view content) {
    const fs::path target = resolveCase(fsPath(path));
    std::error_code ec;
    if (fs::is_directory(target, ec))
        throwIoError(EACCES);
    if (fs::exists(target, ec) && isReadOnly(utf8Path(target)))
        throwIoError(EACCES);
    std::FILE* f = openFile(target, "ab");
    if (!f)
        throwIoError(errno ? errno : EIO);
    int error = 0;
    if (std::fwrite(content.data(), 1, content.size(), f) != content.size())
        error = errno ? errno : EIO;
    if (!error && std::fflush(f) != 0)
        error = errno ? errno : EIO;
    if (std::fclose(f) != 0 && !error)
        error = errno ? errno : EIO;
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

FileLock::FileLock(const std::string& path) {
    // A hidden file beside the data file; it stays, since removing it would
    // let a waiting writer lock a file that no other writer sees any more.
    const fs::path target = resolveCase(fsPath(path));
    const fs::path lockPath =
        target.parent_path() / fsPath("." + utf8Path(target.filename()) + ".lock");
#ifdef _WIN32
    HANDLE h = CreateFileW(lockPath.c_str(), GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_ALWAYS, FILE_ATTRIBUTE_HIDDEN, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return;
    OVERLAPPED overlapped{};
    if (!LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &overlapped)) {
        CloseHandle(h);
        return;
    }
    handle_ = h;
#else
    // Without a lock file (a folder that is missing or not writable) the write
    // that follows fails with its own error.
    fd_ = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd_ < 0)
        return;
    while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
    }
#endif
}

FileLock::~FileLock() {
#ifdef _WIN32
    if (handle_) {
        OVERLAPPED overlapped{};
        UnlockFileEx(handle_, 0, 1, 0, &overlapped);
        CloseHandle(handle_);
    }
#else
    if (fd_ >= 0)
        ::close(fd_); // closing releases the lock
#endif
}

} // namespace platform
