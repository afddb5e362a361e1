#pragma once

#include "platform/files.h"

#include <map>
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
// "Unable to write to <path>" when the file system refuses, or when a name or
// the value cannot stand on one line.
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

// Many writes to one file, applied in memory and saved in one replacement:
// the file ends up byte for byte as the same writes made one by one would
// leave it.
class ProfileBatch {
public:
    explicit ProfileBatch(std::string path);
    bool hasSection(std::string_view section) const;
    void write(std::string_view section, std::string_view key, std::string_view value);
    void save();

private:
    struct Section {
        std::string header;                          // the header line with its line end
        std::vector<std::string> lines;              // entries and other lines, with line ends
        std::map<std::string, std::size_t> keyIndex; // folded key -> line
        std::size_t contentEnd = 0;                  // lines up to the last non-blank one
    };
    Section* findSection(std::string_view name);
    const Section* findSection(std::string_view name) const;

    std::string path_;
    FileLock lock_;
    std::string prefix_; // lines before the first section
    std::vector<Section> sections_;
    std::map<std::string, std::size_t> sectionIndex_; // folded name -> first section
    bool needsLineEnd_ = false;
};

} // namespace platform
