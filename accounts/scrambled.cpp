/*
 * Reads and writes values of INI profile files with every value byte XORed with one fixed key,
 * while section and key names stay plain. Each write goes through Scramble and each read through
 * unscrambled, so stored bytes and in-memory text always differ by the same XOR. Absent values are
 * read as the scrambled default, so they come back as the missing-key value rather than as empty
 * text. The free functions resolve a relative file name at each call. ScrambledSection,
 * ScrambledFile and ScrambledBatch wrap snapshot or batched profile access and apply the same
 * unscrambling to what they return.
 */
#include "accounts/scrambled.h"

#include "platform/paths.h"
#include "platform/profile.h"

namespace accounts {

namespace {

// The system's key. Chosen so that no printable character and no tab
// scrambles to a zero byte, CR or LF, and so that the missing-key value
// ("::::::") is not an integer.
constexpr unsigned char kScrambleKey = 0x1B;

// Stored (scrambled) form of an absent value: every read that finds nothing unscrambles this, so
// the absent case yields missingKeyValue().
constexpr std::string_view kMissingKeyDefault = "!!!!!!";

// XOR of every byte with the key: the same call scrambles and unscrambles.
std::string crypt(std::string_view bytes) {
    // Works on a copy; XOR is its own inverse, so applying it twice gives back the input bytes.
    std::string result(bytes);
    for (char& c : result)
        c = static_cast<char>(static_cast<unsigned char>(c) ^ kScrambleKey);
    return result;
}

platform::StoredText unscrambled(std::string_view bytes) {
    return platform::StoredText::fromBytes(crypt(bytes));
}

} // namespace

std::string Scramble(platform::StoredView value) {
    return crypt(value.bytes());
}

platform::StoredText Unscramble(std::optional<std::string_view> stored) {
    // Nothing stored is treated exactly like the default a profile read returns for a missing key.
    return unscrambled(stored ? *stored : kMissingKeyDefault);
}

std::optional<unsigned> UnscrambleShortNumber(std::string_view stored) {
    // One to three digits bound the result to 0..999, so the unsigned accumulator cannot overflow.
    if (stored.empty() || stored.size() > 3)
        return std::nullopt;
    unsigned number = 0;
    for (const char c : stored) {
        // Unsigned subtraction wraps any byte below '0' to a huge value, so a single d > 9 test
        // rejects every non-digit; for stored bytes unscrambling to "42", d is 4 then 2, giving
        // 4*10+2 = 42.
        const unsigned d = (static_cast<unsigned char>(c) ^ kScrambleKey) - '0';
        if (d > 9)
            return std::nullopt;
        number = number * 10 + d;
    }
    return number;
}

platform::StoredText missingKeyValue() {
    return unscrambled(kMissingKeyDefault);
}

platform::StoredText ReadScrambled(platform::StoredView section, std::string_view key,
                                   std::string_view file) {
    // The path is resolved when the call happens, so a changed current directory changes which
    // file is read.
    const std::string path = platform::profilePath(file);
    return unscrambled(
        platform::GetPrivateProfileString(section.bytes(), key, kMissingKeyDefault, path));
}

void WriteScrambled(platform::StoredView section, std::string_view key, platform::StoredView value,
                    std::string_view file) {
    const std::string path = platform::profilePath(file);
    // Only the value is scrambled; section and key are written as given.
    platform::WritePrivateProfileString(section.bytes(), key, Scramble(value), path);
}

void EraseUserSection(platform::StoredView section, std::string_view file) {
    platform::EraseProfileSection(section.bytes(), platform::profilePath(file));
}

platform::WholeFile WriteScrambledKeys(platform::StoredView section, const ScrambledValues& values,
                                       std::string_view file, const platform::FileLock* held) {
    // All values are scrambled up front, so the platform call writes the whole section in one
    // replacement.
    std::vector<std::pair<std::string, std::string>> scrambled;
    scrambled.reserve(values.size());
    for (const auto& [key, value] : values)
        scrambled.emplace_back(key, Scramble(value));
    return platform::WritePrivateProfileKeys(section.bytes(), scrambled,
                                             platform::profilePath(file), held);
}

ScrambledSection::ScrambledSection(platform::StoredView section, std::string_view file)
    : section_(section.bytes(), platform::profilePath(file)) {}

platform::StoredText ScrambledSection::read(std::string_view key) const {
    // The snapshot is given the scrambled default, so absent keys read like ReadScrambled.
    return unscrambled(section_.get(key, kMissingKeyDefault));
}

platform::StoredText ScrambledFile::read(std::string_view section, std::string_view key) const {
    return unscrambled(file_.get(section, key));
}

std::optional<platform::StoredText> ScrambledBatch::read(platform::StoredView section,
                                                         std::string_view key) const {
    // Absence is passed through as nothing rather than as the missing-key value.
    const auto stored = batch_.get(section.bytes(), key);
    if (!stored)
        return std::nullopt;
    return unscrambled(*stored);
}

} // namespace accounts
