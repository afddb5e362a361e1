#include "accounts/scrambled.h"

#include "platform/paths.h"
#include "platform/profile.h"

namespace accounts {

namespace {
constexpr std::string_view kMissingKeyDefault = "!!!!!!";
}

std::string crypt(std::string_view text, unsigned char key) {
    std::string result(text);
    for (char& c : result)
        c = static_cast<char>(static_cast<unsigned char>(c) ^ key);
    return result;
}

std::string missingKeyValue() {
    return crypt(kMissingKeyDefault, kScrambleKey);
}

std::string ReadScrambled(std::string_view section, std::string_view key, std::string_view file) {
    const std::string path = platform::profilePath(file);
    return crypt(platform::GetPrivateProfileString(section, key, kMissingKeyDefault, path),
                 kScrambleKey);
}

void WriteScrambled(std::string_view section, std::string_view key, std::string_view value,
                    std::string_view file) {
    const std::string path = platform::profilePath(file);
    platform::WritePrivateProfileString(section, key, crypt(value, kScrambleKey), path);
}

void EraseUserSection(std::string_view section, std::string_view file) {
    platform::EraseProfileSection(section, platform::profilePath(file));
}

std::string WriteScrambledKeys(std::string_view section,
                               const std::vector<std::pair<std::string, std::string>>& values,
                               std::string_view file) {
    std::vector<std::pair<std::string, std::string>> scrambled;
    scrambled.reserve(values.size());
    for (const auto& [key, value] : values)
        scrambled.emplace_back(key, crypt(value, kScrambleKey));
    return platform::WritePrivateProfileKeys(section, scrambled, platform::profilePath(file));
}

ScrambledSection::ScrambledSection(std::string_view section, std::string_view file)
    : section_(section, platform::profilePath(file)) {}

std::string ScrambledSection::read(std::string_view key) const {
    return crypt(section_.get(key, kMissingKeyDefault), kScrambleKey);
}

} // namespace accounts
