#include "accounts/scrambled.h"

#include "platform/paths.h"
#include "platform/profile.h"

namespace accounts {

namespace {
constexpr std::string_view kMissingKeyDefault = "!!!!!!";
}

std::string crypt(std::string_view bytes, unsigned char key) {
    std::string result(bytes);
    for (char& c : result)
        c = static_cast<char>(static_cast<unsigned char>(c) ^ key);
    return result;
}

namespace {
platform::StoredText unscrambled(std::string_view bytes) {
    return platform::StoredText::fromBytes(crypt(bytes, kScrambleKey));
}
} // namespace

platform::StoredText missingKeyValue() {
    return unscrambled(kMissingKeyDefault);
}

platform::StoredText ReadScrambled(platform::StoredView section, std::string_view key,
                                   std::string_view file) {
    const std::string path = platform::profilePath(file);
    return unscrambled(
        platform::GetPrivateProfileString(section.bytes(), key, kMissingKeyDefault, path));
}

void WriteScrambled(platform::StoredView section, std::string_view key, platform::StoredView value,
                    std::string_view file) {
    const std::string path = platform::profilePath(file);
    platform::WritePrivateProfileString(section.bytes(), key, crypt(value.bytes(), kScrambleKey),
                                        path);
}

void EraseUserSection(platform::StoredView section, std::string_view file) {
    platform::EraseProfileSection(section.bytes(), platform::profilePath(file));
}

std::string WriteScrambledKeys(platform::StoredView section, const ScrambledValues& values,
                               std::string_view file) {
    std::vector<std::pair<std::string, std::string>> scrambled;
    scrambled.reserve(values.size());
    for (const auto& [key, value] : values)
        scrambled.emplace_back(key, crypt(value.bytes(), kScrambleKey));
    return platform::WritePrivateProfileKeys(section.bytes(), scrambled,
                                             platform::profilePath(file));
}

ScrambledSection::ScrambledSection(platform::StoredView section, std::string_view file)
    : section_(section.bytes(), platform::profilePath(file)) {}

platform::StoredText ScrambledSection::read(std::string_view key) const {
    return unscrambled(section_.get(key, kMissingKeyDefault));
}

} // namespace accounts
