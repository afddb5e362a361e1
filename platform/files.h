#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Whole-file input and output. A write replaces the file atomically: a
// temporary file beside it with the file's mode (and owner where allowed),
// flushed to disk, renamed over it, and the folder synced. A symbolic link
// keeps pointing at the replaced file. A hard-linked file, one whose folder
// takes no new files or refuses the rename (a sticky folder), and one that
// this copy has locked through itself are written in place instead: not
// atomic, but room for the new length is taken first and the old bytes are
// put back when a write fails, so a refused write leaves the file as it was.
namespace platform {

enum class FileErrors {
    RunTime, // "File not found", "File access denied", "Disk full", "I/O error %d"
    Stream,  // "Cannot open file "%s". %s" / "Cannot create file "%s". %s"
};

std::string readFile(const std::string& path, FileErrors errors);
// The same into a string that the caller keeps for the next read, so that
// its room is reused.
void readFile(const std::string& path, FileErrors errors, std::string& into);

// Room for whole files that goes back to a small store when its owner is done
// with it, for the next read or write to take: fresh memory costs the system a
// page fault per page, which for a file of megabytes costs more than reading
// it, and is never cleared first.
struct GiveBack {
    std::size_t capacity = 0;
    void operator()(char* data) const;
};
using KeptBuffer = std::unique_ptr<char[], GiveBack>;
// Room for at least size bytes; get_deleter().capacity tells how many.
KeptBuffer takeBuffer(std::size_t size);

// A whole file read into one buffer with no copy besides the read itself, for
// scans that look at all of it. A missing file reads as empty; one that exists
// but cannot be read throws the run time's I/O error.
class WholeFile {
public:
    WholeFile() = default; // no file: empty
    explicit WholeFile(const std::string& path);
    bool exists() const { return exists_; }
    std::string_view text() const { return {data_.get(), size_}; }

private:
    bool exists_ = false;
    KeptBuffer data_;
    std::size_t size_ = 0;
};

// Points of a replacement, in order, for tests that stop a writer at each.
enum class ReplaceStep { TemporaryCreated, TemporaryWritten, Renamed, Done };

// Writes the pieces, in order, as the file's new content; 0 or an errno value.
int writeReplacing(const std::string& path, const std::vector<std::string_view>& pieces,
                   const std::function<void(ReplaceStep)>& onStep = {});
void replaceFile(const std::string& path, std::string_view content, FileErrors errors);
// Appends to the end of the file under its lock, creating it when it does
// not exist; a failed append cuts the file back to its old end. When the file
// does not end with a line end (a torn last line), CR LF goes first, so that
// the content starts a line.
void appendToFile(const std::string& path, std::string_view content);

// Lines of a text: a line ends at CR, LF or CR LF; a final line end adds no
// empty line. The one line splitter of the core: lineEnd finds where the line
// that starts at from ends (its CR or LF, or the text's end), nextLine where
// the line after it starts.
std::size_t lineEnd(std::string_view text, std::size_t from);
std::size_t nextLine(std::string_view text, std::size_t end);
std::vector<std::string> splitLines(std::string_view text);
// Text up to the first line end.
std::string_view firstLine(std::string_view text);

bool isReadOnly(const std::string& path);

// Makes the folder when missing, with the rights of the folder that holds it
// rather than those this account's umask would give, so that every account
// that may write beside it may write in it. Throws the run time's I/O error
// when it cannot be made.
void makeSharedFolder(const std::string& folder);

// The time of the machine that holds the folder, which every copy sharing it
// reads alike whatever its own clock says: a file of one byte is written in
// the folder, its time of writing read back, in milliseconds since 1970
// (UTC), and the file removed. Throws the run time's I/O error when the
// folder takes no new file.
long long folderTime(const std::string& folder);

// A file read piece by piece, for scans that need not hold it whole.
class ChunkReader {
public:
    explicit ChunkReader(const std::string& path);
    ~ChunkReader();
    ChunkReader(const ChunkReader&) = delete;
    ChunkReader& operator=(const ChunkReader&) = delete;

    bool isOpen() const { return file_ != nullptr; }
    // Up to size bytes; 0 at the end of the file or on an error.
    std::size_t read(char* into, std::size_t size);

private:
    std::FILE* file_ = nullptr;
};

// Exclusive lock across a read-modify-write of a data file, so two copies of
// the program lose neither's write. It is held on a lock file beside the data
// file, born readable and writable for every account: its first byte, locked
// as copies on Windows lock it, so that copies on Windows and on other
// systems sharing the folder exclude each other. Only where no lock file
// exists and none can be made is the data file itself locked (one byte far
// beyond its data); its writes then go in place, so that every copy keeps
// locking the same file. When no lock can be had (a lock file that exists but
// cannot be opened for writing, too), error() tells why and the caller must
// write nothing.
class FileLock {
public:
    explicit FileLock(const std::string& path);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // 0 when the lock is held, else an errno value.
    int error() const { return error_; }

private:
    int error_ = 0;
    bool onDataFile_ = false;
    unsigned long long volume_ = 0; // of the data file, when it is the one locked
    unsigned long long index_ = 0;
    std::intptr_t handle_ = -1;    // a descriptor, or a handle on Windows
    unsigned long offsetHigh_ = 0; // of the locked byte, on Windows

    void release();
};

} // namespace platform
