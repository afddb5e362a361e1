#pragma once

#include "platform/profile.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Scrambled INI storage: the users file and the test files keep their values
// scrambled; section and key names stay plain. File names are relative to the
// current directory of the moment of the call ("\users.ini").
namespace accounts {

// The system's key. Chosen so that no printable character and no tab
// scrambles to a zero byte, CR or LF, and so that the missing-key value
// ("::::::") is not an integer.
constexpr unsigned char kScrambleKey = 0x1B;

// XOR of every byte with the key: the same call scrambles and unscrambles.
std::string crypt(std::string_view text, unsigned char key);

// What a read of an absent value gives: crypt("!!!!!!").
std::string missingKeyValue();

std::string ReadScrambled(std::string_view section, std::string_view key, std::string_view file);
void WriteScrambled(std::string_view section, std::string_view key, std::string_view value,
                    std::string_view file);
void EraseUserSection(std::string_view section, std::string_view file);

// Several keys of one section written in one replacement of the file, with
// the bytes that the writes one by one would leave. Returns the file's
// content before the write, for a caller that must be able to undo it.
std::string WriteScrambledKeys(std::string_view section,
                               const std::vector<std::pair<std::string, std::string>>& values,
                               std::string_view file);

// One section read once: each key answers as ReadScrambled would.
class ScrambledSection {
public:
    ScrambledSection(std::string_view section, std::string_view file);
    bool exists() const { return section_.exists(); }
    bool has(std::string_view key) const { return section_.has(key); }
    std::string read(std::string_view key) const;

private:
    platform::ProfileSection section_;
};

} // namespace accounts
