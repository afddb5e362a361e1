#pragma once

#include "setup/winapi.h"

namespace setup {

inline constexpr unsigned kRequiredCodePage = 1251;
inline constexpr unsigned kLanguageEnglish = 1033;
inline constexpr unsigned kLanguageRussian = 1049;

// The eight refusals, numbered as setup's users and support know them.
enum class Message {
    CodePage = 1,
    NotNt = 2,
    NoAdminRights = 3,
    UnsupportedLanguage = 4,
    Nt351Russian = 5,
    ServicePackRussian = 6,
    Nt351English = 7,
    ServicePackEnglish = 8,
};

struct MessageText {
    const char* text;    // Windows-1251 bytes
    const char* caption; // Windows-1251 bytes
};

const MessageText& TextOf(Message message);

// Yes when the user may write under HKEY_LOCAL_MACHINE: creates and deletes
// System\CurrentControlSet\Control\AdminsTest.
bool CheckAdminRights(WindowsApi& api);

// 1033 (English), 1049 (Russian) or 0, from the Accessories folder's name.
unsigned DetectWindowsLanguage(WindowsApi& api);

// One whole run: checks, then one message or one INF handed to the shell.
// The exit code, always 0.
int RunSetup(WindowsApi& api);

} // namespace setup
