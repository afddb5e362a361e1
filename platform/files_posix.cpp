// The file functions on POSIX systems.
#include "platform/files.h"
#include "platform/files_os.h"
#include "platform/paths.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace platform {

namespace {

int lastError() {
    return errno ? errno : EIO;
}

int fdOf(std::intptr_t handle) {
    return static_cast<int>(handle);
}

os::FileIdentity identityOf(const struct stat& st) {
    return {static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino)};
}

// The bytes that copies on Windows lock with LockFileEx: the lock file's
// first, and where the data file itself is locked, one far beyond any data.
constexpr long long kLockFileByte = 0;
constexpr long long kDataFileByte = 0x7FFFFFFFLL << 32;

// Waits for a lock of one byte: exclusive, or shared to wait only. It is an
// open-file-description lock, held by this descriptor's open file as a
// Windows handle's lock is, and no other descriptor of the file that this
// process closes lets it go. A byte-range lock is what Windows copies, Wine
// and file servers (SMB, NFS) see; flock, where the system has nothing else,
// excludes only copies on this computer.
bool lockByte(int fd, long long at, bool shared = false) {
#ifdef F_OFD_SETLKW
    static_assert(sizeof(off_t) >= 8, "the data file's byte needs 64-bit offsets");
    struct flock range {};
    range.l_type = static_cast<short>(shared ? F_RDLCK : F_WRLCK);
    range.l_whence = SEEK_SET;
    range.l_start = static_cast<off_t>(at);
    range.l_len = 1;
    while (::fcntl(fd, F_OFD_SETLKW, &range) != 0) {
        if (errno != EINTR)
            return false;
    }
    return true;
#else
    (void)at;
    int locked;
    while ((locked = ::flock(fd, shared ? LOCK_SH : LOCK_EX)) != 0 && errno == EINTR) {
    }
    return locked == 0;
#endif
}

bool missing(const fs::path& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) != 0 && errno == ENOENT;
}

// A folder that takes no new file refuses the lock file's creation so.
bool creationRefused(int error) {
    return error == EACCES || error == EPERM || error == EROFS;
}

// A lock file is made under a temporary name beside it, given its rights and
// then linked into place, so that no copy of another account finds it too
// narrow to open. EEXIST: another copy made it first. Where the file system
// has no hard links, it is made in place and widened at once.
int createLockFile(const fs::path& lockPath) {
    os::removeAbandonedTemporaries(lockPath);
    fs::path tmp;
    errno = 0;
    const int fd = os::createTemporary(lockPath, os::TargetInfo{}, tmp);
    if (fd < 0)
        return -1;
    ::fchmod(fd, 0666); // whatever the umask left of it
    const int linked = ::link(tmp.c_str(), lockPath.c_str()) == 0 ? 0 : lastError();
    ::unlink(tmp.c_str());
    if (!linked)
        return fd;
    ::close(fd);
    if (linked == EEXIST) {
        errno = EEXIST;
        return -1;
    }
    const int made = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (made >= 0)
        ::fchmod(made, 0666);
    return made;
}

// A lock file made in place, by an older version or where there are no hard
// links, is narrow for a moment before it is widened: one this new is waited
// for.
constexpr auto kNewLockFile = std::chrono::seconds(2);

bool bornMomentsAgo(const fs::path& lockPath) {
    std::error_code ec;
    const auto written = fs::last_write_time(lockPath, ec);
    if (ec)
        return false;
    const auto age = fs::file_time_type::clock::now() - written;
    return age < kNewLockFile && age > -kNewLockFile;
}

} // namespace

os::TargetInfo os::inspect(const fs::path& target) {
    TargetInfo info;
    struct stat st {};
    if (::stat(target.c_str(), &st) == 0) {
        info.exists = true;
        info.directory = S_ISDIR(st.st_mode);
        info.links = static_cast<unsigned>(st.st_nlink);
        info.mode = st.st_mode & 07777;
        info.owner = st.st_uid;
        info.group = st.st_gid;
        info.id = identityOf(st);
    }
    return info;
}

std::FILE* os::openForReading(const fs::path& path) {
    return std::fopen(path.c_str(), "rb");
}

int os::processId() {
    return static_cast<int>(::getpid());
}

long long os::writeSome(int fd, std::string_view data) {
    return ::write(fd, data.data(), data.size());
}

long long os::writeSomeOf(int fd, const std::string_view* runs, std::size_t count) {
    constexpr std::size_t kMostRuns = 64; // far below every system's IOV_MAX
    iovec vectors[kMostRuns];
    count = std::min(count, kMostRuns);
    for (std::size_t i = 0; i < count; ++i)
        vectors[i] = {const_cast<char*>(runs[i].data()), runs[i].size()};
    return ::writev(fd, vectors, static_cast<int>(count));
}

int os::syncDescriptor(int fd) {
    return ::fsync(fd) == 0 ? 0 : lastError();
}

int os::closeDescriptor(int fd) {
    return ::close(fd) == 0 ? 0 : lastError();
}

int os::createExclusive(const fs::path& path, const TargetInfo& target) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                          target.exists ? target.mode & 0777 : 0666);
    if (fd >= 0 && target.exists) {
        // Owner and group where this account may set them; the mode after,
        // since a change of owner may clear some of its bits.
        if (::fchown(fd, target.owner, target.group) != 0 &&
            ::fchown(fd, static_cast<uid_t>(-1), target.group) != 0) {
        }
        ::fchmod(fd, target.mode);
    }
    return fd;
}

int os::renameOver(const fs::path& from, const fs::path& to, bool) {
    return std::rename(from.c_str(), to.c_str()) == 0 ? 0 : lastError();
}

void os::syncFolder(const fs::path& target) {
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

int os::openForAppend(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EACCES)
        return fd;
    return ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
}

long long os::endOf(int fd) {
    return ::lseek(fd, 0, SEEK_END);
}

int os::byteAt(int fd, long long at) {
    unsigned char byte = 0;
    ssize_t n;
    while ((n = ::pread(fd, &byte, 1, static_cast<off_t>(at))) < 0 && errno == EINTR) {
    }
    return n == 1 ? byte : -1;
}

long long os::modifiedTime(const fs::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return -1;
    return static_cast<long long>(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
}

void os::cutDescriptor(int fd, long long length) {
    while (::ftruncate(fd, static_cast<off_t>(length)) != 0 && errno == EINTR) {
    }
}

os::InPlaceFile::InPlaceFile(const fs::path& path) {
    int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0 && errno == EACCES) {
        canRead_ = false;
        fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    }
    if (fd < 0)
        error_ = lastError();
    handle_ = fd;
}

os::InPlaceFile::~InPlaceFile() {
    if (handle_ >= 0)
        ::close(fdOf(handle_));
}

int os::InPlaceFile::size(long long& bytes) {
    struct stat st {};
    if (::fstat(fdOf(handle_), &st) != 0)
        return lastError();
    bytes = st.st_size;
    return 0;
}

int os::InPlaceFile::readAll(std::string& into) {
    std::size_t got = 0;
    while (got < into.size()) {
        const ssize_t n =
            ::pread(fdOf(handle_), &into[got], into.size() - got, static_cast<off_t>(got));
        if (n < 0 && errno != EINTR)
            return lastError();
        if (n == 0)
            break;
        if (n > 0)
            got += static_cast<std::size_t>(n);
    }
    into.resize(got);
    return 0;
}

long long os::InPlaceFile::writeSomeAt(long long at, std::string_view data) {
    return ::pwrite(fdOf(handle_), data.data(), data.size(), static_cast<off_t>(at));
}

int os::InPlaceFile::reserve(long long from, long long length) {
#ifdef __APPLE__
    (void)from;
    (void)length;
    return 0;
#else
    int error;
    while ((error = ::posix_fallocate(fdOf(handle_), static_cast<off_t>(from),
                                      static_cast<off_t>(length))) == EINTR) {
    }
    return error == EINVAL || error == EOPNOTSUPP || error == ENOSYS || error == ENODEV ? 0 : error;
#endif
}

int os::InPlaceFile::cutTo(long long length) {
    while (::ftruncate(fdOf(handle_), static_cast<off_t>(length)) != 0) {
        if (errno != EINTR)
            return lastError();
    }
    return 0;
}

int os::InPlaceFile::sync() {
    return syncDescriptor(fdOf(handle_));
}

FileLock::FileLock(const std::string& path) {
    // A hidden file beside the data file; it stays, since removing it would
    // let a waiting writer lock a file that no other writer sees any more.
    // It is born readable and writable for every account whatever this one's
    // umask. One that exists but cannot be opened for writing (another
    // account's, made narrow by an older version) refuses the write, once a
    // new one has had a moment to be widened: locking anything else would
    // leave this copy and the others holding different locks.
    // Only where there is no lock file and none can be made is the data file
    // itself locked, and its writes are then in place. A copy that makes the
    // lock file waits once for any copy that holds the data file so.
    const fs::path target = resolveCase(fsPath(path));
    const fs::path lockPath =
        target.parent_path() / fsPath("." + utf8Path(target.filename()) + ".lock");
    const auto waitedEnough = std::chrono::steady_clock::now() + kNewLockFile;
    for (int attempt = 0; attempt < 20;) {
        bool created = false;
        int fd = ::open(lockPath.c_str(), O_RDWR | O_CLOEXEC);
        if (fd < 0 && errno == ENOENT) {
            fd = createLockFile(lockPath);
            if (fd >= 0) {
                created = true;
            } else if (errno == EEXIST) {
                ++attempt;
                continue; // made by another copy meanwhile
            }
        } else if (fd >= 0) {
            // One that this account made before, under a narrow umask.
            struct stat st {};
            if (::fstat(fd, &st) == 0 && st.st_uid == ::geteuid() && (st.st_mode & 0666) != 0666)
                ::fchmod(fd, (st.st_mode & 07777) | 0666);
        }
        const int first = fd < 0 ? lastError() : 0;
        if (fd >= 0) {
            if (!lockByte(fd, kLockFileByte)) {
                error_ = lastError();
                ::close(fd);
                return;
            }
            if (created) {
                const int data = ::open(target.c_str(), O_RDONLY | O_CLOEXEC);
                if (data >= 0) {
                    lockByte(data, kDataFileByte, true);
                    ::close(data);
                }
            }
            handle_ = fd;
            return;
        }
        if (!missing(lockPath)) {
            if (bornMomentsAgo(lockPath) && std::chrono::steady_clock::now() < waitedEnough) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                continue;
            }
            error_ = first;
            return;
        }
        if (!creationRefused(first)) {
            error_ = first;
            return;
        }
        fd = ::open(target.c_str(), O_RDWR | O_CLOEXEC);
        if (fd < 0) {
            error_ = first;
            return;
        }
        if (!lockByte(fd, kDataFileByte)) {
            error_ = lastError();
            ::close(fd);
            return;
        }
        // Still the file of that name, and still no lock file: else again.
        struct stat held {
        }, named{};
        if (::fstat(fd, &held) == 0 && ::stat(target.c_str(), &named) == 0 &&
            identityOf(held) == identityOf(named) && missing(lockPath)) {
            handle_ = fd;
            onDataFile_ = true;
            volume_ = identityOf(held).volume;
            index_ = identityOf(held).index;
            os::noteLockedThroughItself({volume_, index_});
            return;
        }
        ::close(fd);
        ++attempt;
    }
    error_ = EACCES;
}

void FileLock::release() {
    if (handle_ >= 0)
        ::close(fdOf(handle_)); // closing releases the lock
}

} // namespace platform
