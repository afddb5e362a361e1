#pragma once

#include "platform/files.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The INI profile functions. Section and key names compare without regard to
// letter case (platform::codec); values go in and come back byte for byte.
// Every call reads or rewrites the file by itself; nothing is cached.
namespace platform {

constexpr std::size_t kProfileBufferSize = 2048;

// The value, or the default when the file, section or key is absent; at most
// kProfileBufferSize - 1 bytes come back.
std::string GetPrivateProfileString(std::string_view section, std::string_view key,
                                    std::string_view defaultValue, const std::string& path);
// Creates the file, the section and the key as needed, else replaces the
// value in place. A value ends at its first zero byte. Throws RtlError
// "Unable to write to <path>", the file untouched, when the file system
// refuses, when a name or the value cannot stand on one line, when a name
// holds a zero byte, or when the key could not be read back as this key
// (empty, blanks at its ends, an "=", a "[" first).
void WritePrivateProfileString(std::string_view section, std::string_view key,
                               std::string_view value, const std::string& path);
// Whether the file has a section of that name.
bool ProfileHasSection(std::string_view section, const std::string& path);

// Writes several keys of one section in one replacement of the file: the
// bytes are those that the same writes one by one would leave. Returns the
// file's content before the write (empty when it did not exist). A caller
// that already holds the file's lock passes it, else the write takes it.
WholeFile WritePrivateProfileKeys(std::string_view section,
                                  const std::vector<std::pair<std::string, std::string>>& entries,
                                  const std::string& path, const FileLock* held = nullptr);

// One section of a file, read once: its keys answer as
// GetPrivateProfileString would, without reading the file again for each.
class ProfileSection {
public:
    ProfileSection(std::string_view section, const std::string& path);
    bool exists() const { return exists_; }
    bool has(std::string_view key) const;
    std::string get(std::string_view key, std::string_view defaultValue) const;

private:
    bool exists_ = false;
    std::string body_;
};

// Removes the section with all its entries; a missing section changes nothing.
// A name with a zero byte is refused as a write is.
// Throws "Unable to write to <path>" when the file's folder is missing.
void EraseProfileSection(std::string_view section, const std::string& path,
                         const FileLock* held = nullptr);

// Removes in one replacement the sections that erase chooses by name, as
// EraseProfileSection of each such name would one after the other: the first
// section of a name is the one looked at. Nothing is written when none is
// chosen.
void EraseProfileSections(const std::function<bool(std::string_view name)>& erase,
                          const std::string& path, const FileLock* held = nullptr);

// Every value of a file, read once: lookups as GetPrivateProfileString would
// answer them, for checks that look at a whole file. A file that exists but
// cannot be read answers as an empty one, and readError() tells why.
class ProfileSnapshot {
public:
    explicit ProfileSnapshot(const std::string& path);
    bool exists() const { return exists_; }
    // The run time's error of the read, or empty.
    const std::string& readError() const { return readError_; }
    bool has(std::string_view section, std::string_view key) const;
    std::string get(std::string_view section, std::string_view key) const;

private:
    bool exists_ = false;
    std::string readError_;
    std::map<std::string, std::map<std::string, std::string>> values_; // folded names
};

// A few keys of every section of a whole file's text, in one pass and as the
// reads above give them: only the first section of a name is visited, in
// file order; a key's value is its first entry in that section, cut at a zero
// byte and to kProfileBufferSize - 1 bytes. Names and values are views into
// the text, which must outlive the scan. A section is left for the next
// header as soon as all the keys are found in it.
class ProfileScan {
public:
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);
    // values[k]: the value of keys[k], or none when the section lacks it.
    using Values = std::vector<std::optional<std::string_view>>;
    using Visitor =
        std::function<void(std::size_t index, std::string_view name, const Values& values)>;

    // Calls visit for each section visited; index counts them from 0.
    ProfileScan(std::string_view text, const std::vector<std::string_view>& keys,
                const Visitor& visit);
    std::size_t size() const { return names_.size(); }
    std::string_view name(std::size_t index) const { return names_[index]; }
    // The index of the section of that name, letter case ignored, or npos.
    std::size_t find(std::string_view name) const;

private:
    bool insert(std::string_view name, std::uint64_t hash);
    std::vector<std::string_view> names_;
    // Open addressing over names_: the high half of a name's hash, and its
    // index + 1 in the low half; 0 is a free slot.
    std::vector<std::uint64_t> slots_;
    int shift_ = 0;
};

class ProfileEdit;

// Many writes to one file, applied in memory and saved in one replacement:
// the file ends up byte for byte as the same writes made one by one would
// leave it. The file stays locked from the read to the end of the batch.
class ProfileBatch {
public:
    // A caller that holds the file's lock already passes it.
    explicit ProfileBatch(std::string path, const FileLock* held = nullptr);
    ~ProfileBatch();
    // Whether the file, as read under the lock, has a section of that name.
    bool hasSection(std::string_view section) const;
    // A value of the file as read under the lock, as GetPrivateProfileString
    // would give it; none when the section or the key is absent. Writes of
    // the batch do not show here.
    std::optional<std::string> get(std::string_view section, std::string_view key) const;
    ProfileBatch(const ProfileBatch&) = delete;
    ProfileBatch& operator=(const ProfileBatch&) = delete;
    void write(std::string_view section, std::string_view key, std::string_view value);
    void save();

private:
    std::string path_;
    std::optional<FileLock> lock_; // none when the caller holds it
    WholeFile text_;               // the file as read
    std::unique_ptr<ProfileEdit> edit_;
};

} // namespace platform
