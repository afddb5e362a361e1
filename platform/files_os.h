#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

// What the portable file code asks of the operating system. Each system
// answers in a file of its own: files_posix.cpp and files_win.cpp. Errors are
// errno values on both.
namespace platform::os {

// A file as the system knows it, whatever name it is reached by.
struct FileIdentity {
    unsigned long long volume = 0;
    unsigned long long index = 0;
    bool operator==(const FileIdentity& o) const { return volume == o.volume && index == o.index; }
};

struct TargetInfo {
    bool exists = false;
    bool directory = false;
    unsigned links = 1;
    FileIdentity id;
    // Kept for the replacement where the system has them (POSIX).
    unsigned mode = 0666;
    unsigned owner = 0;
    unsigned group = 0;
};

TargetInfo inspect(const std::filesystem::path& target);

// Opened for reading, sharing delete access where the system asks for it, so
// that a writer can rename its new file over one being read.
std::FILE* openForReading(const std::filesystem::path& path);

int processId();

// Descriptor-level output: how many bytes went out, or -1 with errno.
long long writeSome(int fd, std::string_view data);
// The same from several runs of bytes, in order, in one call where the system
// has one (at least the first run's part).
long long writeSomeOf(int fd, const std::string_view* runs, std::size_t count);
int syncDescriptor(int fd);
int closeDescriptor(int fd);

// A new file made exclusively, with at most the target's rights (and its
// owner and group where this account may set them): a descriptor, or -1 and
// errno when the folder takes no new file or the name is taken.
int createExclusive(const std::filesystem::path& path, const TargetInfo& target);

// The new file renamed over the target: 0, or why not. EACCES or EPERM when
// the target may not be replaced (a sticky folder, another program holding it).
int renameOver(const std::filesystem::path& from, const std::filesystem::path& to,
               bool targetExists);

// The rename is on disk only once the folder is.
void syncFolder(const std::filesystem::path& target);

// A descriptor for appending, the file created when missing; -1 and errno.
// It may also be read where the account may read the file.
int openForAppend(const std::filesystem::path& path);
// The end of the file, or -1 and errno.
long long endOf(int fd);
// When the file's content was last written, as its system keeps it: in
// milliseconds since 1970 (UTC), or -1 and errno.
long long modifiedTime(const std::filesystem::path& path);
// The byte at that offset (0 to 255), or -1 when it cannot be read.
int byteAt(int fd, long long at);
void cutDescriptor(int fd, long long length);

// An existing file opened for a rewrite where it lies.
class InPlaceFile {
public:
    // Read and write where allowed; write only when the file may not be read
    // (then canRead() is false). error() tells why it could not be opened.
    explicit InPlaceFile(const std::filesystem::path& path);
    ~InPlaceFile();
    InPlaceFile(const InPlaceFile&) = delete;
    InPlaceFile& operator=(const InPlaceFile&) = delete;

    int error() const { return error_; }
    bool canRead() const { return canRead_; }

    int size(long long& bytes);
    // Reads up to into.size() bytes from the start; into is cut to what was read.
    int readAll(std::string& into);
    // Writes a part of data at that offset: how many bytes, or -1 and errno.
    long long writeSomeAt(long long at, std::string_view data);
    // Takes the disk room for the file to grow to length: 0, or why there is
    // none (a system that cannot reserve answers 0 and the write finds out).
    int reserve(long long from, long long length);
    int cutTo(long long length);
    int sync();

private:
    std::intptr_t handle_ = -1;
    int error_ = 0;
    bool canRead_ = true;
};

// Temporary files beside a target, as the replacement makes them: a new one
// (a descriptor, or -1 and errno when the folder takes no new file), and the
// removal of those that a killed copy left behind long ago.
int createTemporary(const std::filesystem::path& target, const TargetInfo& info,
                    std::filesystem::path& tmp);
void removeAbandonedTemporaries(const std::filesystem::path& target);

// Data files that this process holds locked through themselves: their writes
// go in place, since a renamed new file would leave the lock on the old one.
void noteLockedThroughItself(const FileIdentity& id);
void forgetLockedThroughItself(const FileIdentity& id);
bool isLockedThroughItself(const FileIdentity& id);

} // namespace platform::os
