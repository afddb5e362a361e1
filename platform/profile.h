#pragma once

#include "platform/files.h"

#include <map>
#include <memory>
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
std::string WritePrivateProfileKeys(std::string_view section,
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

// Every value of a file, read once: lookups as GetPrivateProfileString would
// answer them, for checks that look at a whole file.
class ProfileSnapshot {
public:
    explicit ProfileSnapshot(const std::string& path);
    bool exists() const { return exists_; }
    bool has(std::string_view section, std::string_view key) const;
    std::string get(std::string_view section, std::string_view key) const;

private:
    bool exists_ = false;
    std::map<std::string, std::map<std::string, std::string>> values_; // folded names
};

class ProfileEdit;

// Many writes to one file, applied in memory and saved in one replacement:
// the file ends up byte for byte as the same writes made one by one would
// leave it. The file stays locked from the read to the end of the batch.
class ProfileBatch {
public:
    explicit ProfileBatch(std::string path);
    ~ProfileBatch();
    // Whether the file, as read under the lock, has a section of that name.
    bool hasSection(std::string_view section) const;
    ProfileBatch(const ProfileBatch&) = delete;
    ProfileBatch& operator=(const ProfileBatch&) = delete;
    void write(std::string_view section, std::string_view key, std::string_view value);
    void save();

private:
    std::string path_;
    FileLock lock_;
    std::string text_; // the file as read
    std::unique_ptr<ProfileEdit> edit_;
};

} // namespace platform
