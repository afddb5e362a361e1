#pragma once

#include <string>
#include <string_view>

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

std::string ReadScrambled(std::string_view section, std::string_view key,
                          std::string_view file);
void WriteScrambled(std::string_view section, std::string_view key, std::string_view value,
                    std::string_view file);
void EraseUserSection(std::string_view section, std::string_view file);

} // namespace accounts
