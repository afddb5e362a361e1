#include "platform/files.h"

#include "platform/bytesearch.h"
#include "platform/files_os.h"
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

namespace fs = std::filesystem;

namespace platform {

namespace {

int lastError(int fallback = EIO) {
    return errno ? errno : fallback;
}

// Writes all of the runs, in order, through writeSome(runs, count), which
// writes a part of them from the first on: how many bytes, or -1 and errno.
template <typename WriteSome>
int writeWhole(std::vector<std::string_view> runs, WriteSome&& writeSome) {
    std::size_t first = 0;
    const auto skipWritten = [&] {
        while (first < runs.size() && runs[first].empty())
            ++first;
    };
    for (skipWritten(); first < runs.size(); skipWritten()) {
        const long long n = writeSome(runs.data() + first, runs.size() - first);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return lastError();
        }
        if (n == 0)
            return ENOSPC;
        for (auto left = static_cast<std::size_t>(n); left > 0; ++first) {
            const std::size_t taken = std::min(left, runs[first].size());
            runs[first].remove_prefix(taken);
            left -= taken;
            if (!runs[first].empty())
                break;
        }
    }
    return 0;
}

int writeAll(int fd, std::string_view data) {
    return writeWhole({data}, [fd](const std::string_view* runs, std::size_t) {
        return os::writeSome(fd, runs[0]);
    });
}

int writeAt(os::InPlaceFile& file, long long at, std::string_view data) {
    return writeWhole({data}, [&](const std::string_view* runs, std::size_t) {
        const long long n = file.writeSomeAt(at, runs[0]);
        if (n > 0)
            at += n;
        return n;
    });
}

std::size_t totalSize(const std::vector<std::string_view>& pieces) {
    std::size_t size = 0;
    for (const auto piece : pieces)
        size += piece.size();
    return size;
}

// The pieces as one run of bytes: the only piece itself, or all of them
// copied into room kept for the next write.
std::string_view gathered(const std::vector<std::string_view>& pieces, KeptBuffer& room) {
    if (pieces.size() == 1)
        return pieces.front();
    const std::size_t size = totalSize(pieces);
    room = takeBuffer(size);
    std::size_t at = 0;
    for (const auto piece : pieces) {
        if (!piece.empty())
            std::memcpy(room.get() + at, piece.data(), piece.size());
        at += piece.size();
    }
    return {room.get(), size};
}

// A file goes out in one system call, whatever its number of pieces: on a
// network share each call is a round trip, and a test file of 100,000
// questions has a million pieces. Small pieces are copied together into kept
// room; large ones go out where they lie, beside them in the same call, so
// that a file of megabytes with one value changed is not copied first.
int writePieces(int fd, const std::vector<std::string_view>& pieces) {
    constexpr std::size_t kOwnRun = std::size_t{1} << 16;
    std::size_t small = 0;
    for (const auto piece : pieces)
        small += piece.size() < kOwnRun ? piece.size() : 0;
    KeptBuffer room = small ? takeBuffer(small) : KeptBuffer();
    std::vector<std::string_view> runs;
    std::size_t at = 0;
    std::size_t runStart = 0;
    const auto endRun = [&] {
        if (at > runStart)
            runs.emplace_back(room.get() + runStart, at - runStart);
        runStart = at;
    };
    for (const auto piece : pieces) {
        if (piece.size() >= kOwnRun) {
            endRun();
            runs.push_back(piece);
        } else if (!piece.empty()) {
            std::memcpy(room.get() + at, piece.data(), piece.size());
            at += piece.size();
        }
    }
    endRun();
    return writeWhole(std::move(runs), [fd](const std::string_view* rest, std::size_t count) {
        return os::writeSomeOf(fd, rest, count);
    });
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

// Rewrite of an existing file where it lies. Room for a longer content is
// taken before the first byte is written, so that a full disk refuses the
// write while the file is still whole; a write that fails even so puts the
// old bytes and length back. Readers may see a mix of old and new bytes
// meanwhile, and a crash in the middle may leave the mix behind.
int writeInPlace(const fs::path& target, const std::vector<std::string_view>& pieces) {
    os::InPlaceFile file(target);
    if (file.error())
        return file.error();
    long long oldSize = 0;
    if (const int error = file.size(oldSize))
        return error;
    // A file this account may write but not read cannot be put back; the
    // room taken first still keeps a full disk from cutting it.
    std::string old;
    if (file.canRead()) {
        old.resize(static_cast<std::size_t>(oldSize));
        if (const int error = file.readAll(old))
            return error;
        oldSize = static_cast<long long>(old.size()); // cut meanwhile by a program without a lock
    }
    const long long newSize = static_cast<long long>(totalSize(pieces));
    if (newSize > oldSize) {
        if (const int error = file.reserve(oldSize, newSize - oldSize)) {
            file.cutTo(oldSize); // a reservation may have grown it in part
            return error;
        }
    }
    KeptBuffer room;
    int error = writeAt(file, 0, gathered(pieces, room));
    if (!error && newSize < oldSize)
        error = file.cutTo(newSize);
    if (!error)
        error = file.sync();
    if (error && file.canRead()) {
        if (writeAt(file, 0, old) == 0)
            file.cutTo(oldSize);
        file.sync();
    }
    return error;
}

// Files that this process holds locked through themselves.
std::mutex lockedThroughItselfGuard;
std::vector<os::FileIdentity> lockedThroughItself;

} // namespace

void os::removeAbandonedTemporaries(const fs::path& target) {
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

int os::createTemporary(const fs::path& target, const TargetInfo& info, fs::path& tmp) {
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        tmp = target;
        tmp += kTemporaryMark + std::to_string(processId()) + "-" + std::to_string(counter++);
        const int fd = createExclusive(tmp, info);
        if (fd >= 0)
            return fd;
        // A copy on another computer may have the same process id.
        if (errno != EEXIST)
            return -1;
    }
    return -1;
}

void os::noteLockedThroughItself(const FileIdentity& id) {
    const std::lock_guard<std::mutex> guard(lockedThroughItselfGuard);
    lockedThroughItself.push_back(id);
}

void os::forgetLockedThroughItself(const FileIdentity& id) {
    const std::lock_guard<std::mutex> guard(lockedThroughItselfGuard);
    const auto it = std::find(lockedThroughItself.begin(), lockedThroughItself.end(), id);
    if (it != lockedThroughItself.end())
        lockedThroughItself.erase(it);
}

bool os::isLockedThroughItself(const FileIdentity& id) {
    const std::lock_guard<std::mutex> guard(lockedThroughItselfGuard);
    return std::find(lockedThroughItself.begin(), lockedThroughItself.end(), id) !=
           lockedThroughItself.end();
}

int writeReplacing(const std::string& path, const std::vector<std::string_view>& pieces,
                   const std::function<void(ReplaceStep)>& onStep) {
    const auto step = [&](ReplaceStep s) {
        if (onStep)
            onStep(s);
    };
    const auto inPlace = [&](const fs::path& target) {
        const int error = writeInPlace(target, pieces);
        step(ReplaceStep::Done);
        return error;
    };
    const fs::path target = followLinks(resolveCase(fsPath(path)));
    const os::TargetInfo info = os::inspect(target);
    if (info.directory)
        return EISDIR;
    if (info.exists && isReadOnly(utf8Path(target)))
        return EACCES;
    os::removeAbandonedTemporaries(target);

    // A new file in place of a hard-linked one would part it from its
    // other names; one locked through itself would leave the lock behind.
    if (info.exists && (info.links > 1 || os::isLockedThroughItself(info.id)))
        return inPlace(target);
    fs::path tmp;
    errno = 0;
    const int fd = os::createTemporary(target, info, tmp);
    if (fd < 0) {
        const int error = lastError();
        // A folder that takes no new files, with a file that may be written.
        if (info.exists && (error == EACCES || error == EPERM))
            return inPlace(target);
        return error;
    }
    step(ReplaceStep::TemporaryCreated);
    int error = writePieces(fd, pieces);
    if (!error)
        error = os::syncDescriptor(fd);
    const int closed = os::closeDescriptor(fd);
    if (!error)
        error = closed;
    if (!error) {
        step(ReplaceStep::TemporaryWritten);
        error = os::renameOver(tmp, target, info.exists);
    }
    if (error) {
        std::error_code ec;
        fs::remove(tmp, ec);
        // A sticky folder lets only the file's owner rename over it, and
        // Windows will not replace a file that another program holds, though
        // the file itself may be writable; if it is not, opening it refuses
        // the write as the rename did.
        if (info.exists && (error == EPERM || error == EACCES))
            return inPlace(target);
        return error;
    }
    step(ReplaceStep::Renamed);
    os::syncFolder(target);
    step(ReplaceStep::Done);
    return 0;
}

namespace {

using FileHandle = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

// Opens a file for a whole read: null for a missing one when missingIsEmpty,
// else the error is thrown as the caller's kind.
FileHandle openWhole(const std::string& path, const fs::path& source, FileErrors errors,
                     bool missingIsEmpty) {
    errno = 0;
    FileHandle f(os::openForReading(source), &std::fclose);
    if (!f) {
        const int error = errno ? errno : ENOENT;
        if (missingIsEmpty && (error == ENOENT || error == ENOTDIR))
            return f;
        if (errors == FileErrors::Stream)
            throwCannotOpen(path, error);
        throwIoError(error);
    }
    return f;
}

struct Room {
    char* data = nullptr;
    std::size_t capacity = 0;
};

// The one whole-file read: into room given by grow(n, kept), at least n bytes
// that keep the kept bytes already read. One byte more than the file's size is
// asked for first, so that its end is seen by the first read; a file that
// grew meanwhile gets more room.
template <typename Grow>
std::size_t readAllOf(std::FILE* f, const fs::path& source, Grow&& grow, int& error) {
    std::error_code ec;
    const auto expected = fs::file_size(source, ec);
    Room room = grow(ec ? std::size_t{1} << 16 : static_cast<std::size_t>(expected) + 1, 0);
    std::size_t size = 0;
    while (const std::size_t n = std::fread(room.data + size, 1, room.capacity - size, f)) {
        size += n;
        if (size < room.capacity)
            continue;
        room = grow(2 * room.capacity, size);
    }
    error = std::ferror(f) ? (errno ? errno : EIO) : 0;
    return size;
}

[[noreturn]] void throwReadError(const std::string& path, FileErrors errors, int error) {
    if (errors == FileErrors::Stream)
        throwCannotOpen(path, error);
    throwIoError(error);
}

// Buffers given back wait here for the next taker: at most a few, and at
// most this many bytes in all, so that one huge file is not held for ever.
constexpr std::size_t kKeptBuffers = 4;
constexpr std::size_t kKeptBytes = std::size_t{256} << 20;

struct KeptStore {
    std::mutex guard;
    std::vector<Room> rooms;
    std::size_t bytes = 0;
};

KeptStore& keptStore() {
    // Never destroyed: buffers of objects destroyed at exit still come back.
    static KeptStore* const store = new KeptStore;
    return *store;
}

} // namespace

KeptBuffer takeBuffer(std::size_t size) {
    KeptStore& store = keptStore();
    {
        const std::lock_guard<std::mutex> lock(store.guard);
        auto best = store.rooms.end();
        for (auto it = store.rooms.begin(); it != store.rooms.end(); ++it) {
            if (it->capacity >= size &&
                (best == store.rooms.end() || it->capacity < best->capacity))
                best = it;
        }
        if (best != store.rooms.end()) {
            const Room room = *best;
            store.rooms.erase(best);
            store.bytes -= room.capacity;
            return KeptBuffer(room.data, GiveBack{room.capacity});
        }
    }
    // Some room to spare, so that a file that grows a little fits next time.
    const std::size_t capacity = size + size / 16 + 4096;
    return KeptBuffer(new char[capacity], GiveBack{capacity});
}

void GiveBack::operator()(char* data) const {
    if (!data)
        return;
    KeptStore& store = keptStore();
    std::vector<char*> dropped;
    {
        const std::lock_guard<std::mutex> lock(store.guard);
        store.rooms.push_back({data, capacity});
        store.bytes += capacity;
        // The smallest go first: a big file costs most to read into fresh memory.
        while (store.rooms.size() > kKeptBuffers || store.bytes > kKeptBytes) {
            const auto smallest = std::min_element(
                store.rooms.begin(), store.rooms.end(),
                [](const Room& a, const Room& b) { return a.capacity < b.capacity; });
            const auto biggest = std::max_element(
                store.rooms.begin(), store.rooms.end(),
                [](const Room& a, const Room& b) { return a.capacity < b.capacity; });
            const auto drop = store.bytes > kKeptBytes ? biggest : smallest;
            dropped.push_back(drop->data);
            store.bytes -= drop->capacity;
            store.rooms.erase(drop);
        }
    }
    for (char* d : dropped)
        delete[] d;
}

std::string readFile(const std::string& path, FileErrors errors) {
    std::string content;
    readFile(path, errors, content);
    return content;
}

void readFile(const std::string& path, FileErrors errors, std::string& into) {
    const fs::path source = resolveCase(fsPath(path));
    const FileHandle f = openWhole(path, source, errors, false);
    int error = 0;
    // A kept string's room is cleared again but is not fresh memory.
    const std::size_t size = readAllOf(
        f.get(), source,
        [&](std::size_t capacity, std::size_t) {
            into.resize(capacity);
            return Room{into.data(), capacity};
        },
        error);
    if (error)
        throwReadError(path, errors, error);
    into.resize(size);
}

WholeFile::WholeFile(const std::string& path) {
    const fs::path source = resolveCase(fsPath(path));
    const FileHandle f = openWhole(path, source, FileErrors::RunTime, true);
    if (!f)
        return;
    exists_ = true;
    int error = 0;
    size_ = readAllOf(
        f.get(), source,
        [&](std::size_t capacity, std::size_t kept) {
            if (!data_ || data_.get_deleter().capacity < capacity) {
                KeptBuffer bigger = takeBuffer(capacity);
                if (kept)
                    std::memcpy(bigger.get(), data_.get(), kept);
                data_ = std::move(bigger);
            }
            return Room{data_.get(), data_.get_deleter().capacity};
        },
        error);
    if (error)
        throwIoError(error);
}

void replaceFile(const std::string& path, std::string_view content, FileErrors errors) {
    const int error = writeReplacing(path, {content});
    if (!error)
        return;
    if (errors == FileErrors::Stream)
        throwCannotCreate(path, error);
    throwIoError(error);
}

void makeSharedFolder(const std::string& folder) {
    const fs::path dir = fsPath(folder);
    std::error_code ec;
    if (fs::is_directory(dir, ec))
        return;
    if (!fs::create_directory(dir, ec) || ec) {
        if (fs::is_directory(dir, ec))
            return; // another copy made it meanwhile
        throwIoError(ec.value() ? ec.value() : EACCES);
    }
    // The rights of the folder holding it, whatever this account's umask: a
    // folder that only its maker could write would shut every other
    // account of the lab out of it.
    const fs::path parent = dir.parent_path().empty() ? fs::path(".") : dir.parent_path();
    const auto rights = fs::status(parent, ec).permissions();
    if (!ec)
        fs::permissions(dir, rights, ec);
}

long long folderTime(const std::string& folder) {
    // A file of this copy's own, made and removed at once: a file that every
    // copy rewrote would be refused to the accounts that did not make it.
    const fs::path dir = fsPath(folder);
    fs::path made;
    errno = 0;
    const int fd = os::createTemporary(dir / ".clock", os::TargetInfo{}, made);
    if (fd < 0)
        throwIoError(lastError());
    const bool written = os::writeSome(fd, ".") == 1;
    int error = written ? 0 : lastError();
    os::closeDescriptor(fd);
    const long long time = written ? os::modifiedTime(made) : -1;
    if (written && time < 0)
        error = lastError();
    std::error_code ec;
    fs::remove(made, ec);
    if (time < 0)
        throwIoError(error);
    return time;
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
    const int fd = os::openForAppend(target);
    if (fd < 0)
        throwIoError(lastError());
    const long long oldEnd = os::endOf(fd);
    // A copy killed in the middle of a line, or a hand edit, may have left the
    // last line without its end: the new line starts on a line of its own,
    // and the torn one is skipped by the readers as a line not in the form.
    // The line end goes in the same write, so that a failure cuts it off too.
    std::string afterTornLine;
    std::string_view text = content;
    if (oldEnd > 0) {
        const int last = os::byteAt(fd, oldEnd - 1);
        if (last >= 0 && last != '\n' && last != '\r') {
            afterTornLine.reserve(content.size() + 2);
            afterTornLine.append("\r\n").append(content);
            text = afterTornLine;
        }
    }
    int error = oldEnd < 0 ? lastError() : writeAll(fd, text);
    if (error && oldEnd >= 0)
        os::cutDescriptor(fd, oldEnd);
    const int closed = os::closeDescriptor(fd);
    if (!error)
        error = closed;
    if (error)
        throwIoError(error);
}

std::size_t lineEnd(std::string_view text, std::size_t from) {
    if (from >= text.size())
        return text.size();
    return bytesearch::withLineStep(bytesearch::searchPath(), [&](auto step) {
        return bytesearch::lineEndOf<decltype(step)::value>(text, from);
    });
}

std::size_t nextLine(std::string_view text, std::size_t end) {
    if (end >= text.size())
        return text.size();
    return text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? end + 2 : end + 1;
}

std::vector<std::string> splitLines(std::string_view text) {
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = lineEnd(text, start);
        lines.emplace_back(text.substr(start, end - start));
        start = nextLine(text, end);
    }
    return lines;
}

std::string_view firstLine(std::string_view text) {
    return text.substr(0, lineEnd(text, 0));
}

ChunkReader::ChunkReader(const std::string& path)
    : file_(os::openForReading(resolveCase(fsPath(path)))) {}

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

FileLock::~FileLock() {
    if (onDataFile_)
        os::forgetLockedThroughItself({volume_, index_});
    release();
}

} // namespace platform
