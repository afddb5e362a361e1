#pragma once

#include "platform/profile.h"
#include "platform/storedtext.h"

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
// Scrambled bytes are no text of either kind.
std::string crypt(std::string_view bytes, unsigned char key);

// What a read of an absent value gives: crypt("!!!!!!").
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
// content before the write, for a caller that must be able to undo it.
std::string WriteScrambledKeys(platform::StoredView section, const ScrambledValues& values,
                               std::string_view file);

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

} // namespace accounts
