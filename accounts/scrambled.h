#pragma once

#include "platform/profile.h"
#include "platform/storedtext.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Scrambled INI storage: the users file and the test files keep their values
// scrambled; section and key names stay plain. File names are relative to the
// current directory of the moment of the call ("\users.ini"), unless said
// otherwise. The key and the missing-key value are this store's alone: every
// scrambled value is written and read through it.
namespace accounts {

// The bytes a value is stored as: every byte XORed with the system's key.
// Scrambled bytes are no text of either kind.
std::string Scramble(platform::StoredView value);
// A value as the file holds it, unscrambled; an absent one (nothing) reads
// as the missing-key value.
platform::StoredText Unscramble(std::optional<std::string_view> stored);
// A stored value of one to three scrambled digits, read without unscrambling
// it whole: the common case of a mark, read for every user by the register.
std::optional<unsigned> UnscrambleShortNumber(std::string_view stored);

// What a read of an absent value gives: "!!!!!!" unscrambled, which is no
// integer.
platform::StoredText missingKeyValue();

// Section names are stored text (user names, question numbers), keys are
// ASCII names ("password", "test1"), the file a UTF-8 path.
platform::StoredText ReadScrambled(platform::StoredView section, std::string_view key,
                                   std::string_view file);
void WriteScrambled(platform::StoredView section, std::string_view key, platform::StoredView value,
                    std::string_view file);
void EraseUserSection(platform::StoredView section, std::string_view file);

using ScrambledValues = std::vector<std::pair<std::string, platform::StoredText>>;

// Several keys of one section written in one replacement of the file, with
// the bytes that the writes one by one would leave. Returns the file's
// content before the write, for a caller that must be able to undo it. A
// caller that holds the file's lock already passes it.
platform::WholeFile WriteScrambledKeys(platform::StoredView section, const ScrambledValues& values,
                                       std::string_view file,
                                       const platform::FileLock* held = nullptr);

// One section read once: each key answers as ReadScrambled would.
class ScrambledSection {
public:
    ScrambledSection(platform::StoredView section, std::string_view file);
    bool exists() const { return section_.exists(); }
    bool has(std::string_view key) const { return section_.has(key); }
    platform::StoredText read(std::string_view key) const;

private:
    platform::ProfileSection section_;
};

// A whole file read once, by its full path: a test file looked at as a whole.
class ScrambledFile {
public:
    explicit ScrambledFile(const std::string& path) : file_(path) {}
    bool exists() const { return file_.exists(); }
    // Why a file that exists could not be read, or empty.
    const std::string& readError() const { return file_.readError(); }
    bool has(std::string_view section, std::string_view key) const {
        return file_.has(section, key);
    }
    platform::StoredText read(std::string_view section, std::string_view key) const;

private:
    platform::ProfileSnapshot file_;
};

// Writes of one file, by its full path, under its lock and saved in one
// replacement; reads give the file as it was read under the lock.
class ScrambledBatch {
public:
    // A caller that holds the file's lock already passes it.
    explicit ScrambledBatch(std::string path, const platform::FileLock* held = nullptr)
        : batch_(std::move(path), held) {}
    bool hasSection(platform::StoredView section) const {
        return batch_.hasSection(section.bytes());
    }
    // Nothing when the section or the key is absent.
    std::optional<platform::StoredText> read(platform::StoredView section,
                                             std::string_view key) const;
    void write(platform::StoredView section, std::string_view key, platform::StoredView value) {
        batch_.write(section.bytes(), key, Scramble(value));
    }
    void save() { batch_.save(); }

private:
    platform::ProfileBatch batch_;
};

} // namespace accounts
