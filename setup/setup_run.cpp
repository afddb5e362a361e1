/*
 * Decides one setup run through the WindowsApi interface. The ANSI code page must be 1251, the
 * system must be NT, the user must be able to write under HKEY_LOCAL_MACHINE, and the Accessories
 * folder's registry name must be English or Russian; the first failed check shows its message and
 * stops the run. After that, the major and minor version pick either a refusal or one INF file
 * handed to the shell's install verb. Message texts live in kMessages, indexed by the Message
 * number, and the Russian ones are converted to Windows-1251 at compile time.
 */
#include "setup/setup_run.h"

#include "setup/cp1251.h"

#include <cstdint>

namespace setup {
namespace {

// Each constant's bytes back the pointers stored in kMessages and are compared in
// DetectWindowsLanguage, so they must live as long as the program.
constexpr auto kCanceledRu = ToCp1251("Установка прервана!");
constexpr auto kNotNtRu = ToCp1251("Данная версия предназначена для Windows'NT4.0/2000/XP !");
constexpr auto kNoAdminRu = ToCp1251("Для установки программы нужны права Администратора!");
constexpr auto kNt351Ru = ToCp1251("Windows'NT3.51 не поддерживается!");
constexpr auto kServicePackRu = ToCp1251("Нужно установить по крайней мере Service Pack 3!");
constexpr auto kAccessoriesRu = ToCp1251("Стандартные");

// Order matters: entry k serves the Message numbered k+1, so a new message goes at the end with
// the next number.
constexpr MessageText kMessages[] = {
    {"Default codepage is differ from CP1251!", "Setup canceled"},
    {kNotNtRu.c_str(), kCanceledRu.c_str()},
    {kNoAdminRu.c_str(), kCanceledRu.c_str()},
    {"Unsupported language version of Windows", "Setup canceled"},
    {kNt351Ru.c_str(), kCanceledRu.c_str()},
    {kServicePackRu.c_str(), kCanceledRu.c_str()},
    {"Windows'NT3.51 is'nt supported!", "Setup canceled!"},
    {"Vorkel 3.0 needs at least Service Pack 3!", "Setup canceled!"},
};

constexpr char kControlKey[] = "System\\CurrentControlSet\\Control";
constexpr char kAdminsTestKey[] = "System\\CurrentControlSet\\Control\\AdminsTest";
constexpr char kWindowsVersionKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion";
constexpr char kAccessoriesValue[] = "PF_AccessoriesName";
// The longest value, in bytes, that DetectWindowsLanguage reads; a larger one is refused without
// being read.
constexpr std::uint32_t kLanguageBufferSize = 64;

void Show(WindowsApi& api, Message message) {
    const MessageText& m = TextOf(message);
    // No owner window and kMbOk: a plain box with an OK button, which MessageBoxA shows until it
    // is dismissed.
    api.MessageBoxA(nullptr, m.text, m.caption, kMbOk);
}

void Install(WindowsApi& api, const char* infFile) {
    // Relative name: the shell resolves it against the current directory,
    // which is setup's own folder when the user opens it there.
    api.ShellExecuteA(nullptr, "install", infFile, nullptr, nullptr, kSwShowNormal);
}

} // namespace

const MessageText& TextOf(Message message) {
    // Message numbers start at 1, so NoAdminRights, numbered 3, reads kMessages[2].
    return kMessages[static_cast<int>(message) - 1];
}

bool CheckAdminRights(WindowsApi& api) {
    RegKey control = 0;
    if (api.RegOpenKeyA(kHKeyLocalMachine, kControlKey, &control) != kErrorSuccess) {
        return false;
    }
    // Writing the default value of the subkey AdminsTest creates that key under Control; only a
    // user with write access there succeeds.
    if (api.RegSetValueA(control, "AdminsTest", kRegSz, "1", 1) != kErrorSuccess) {
        return false;
    }
    // The test key is removed again; the answer is yes once the write has succeeded, whatever this
    // call returns.
    api.RegDeleteKeyA(kHKeyLocalMachine, kAdminsTestKey);
    return true;
}

unsigned DetectWindowsLanguage(WindowsApi& api) {
    RegKey key = 0;
    if (api.RegOpenKeyA(kHKeyLocalMachine, kWindowsVersionKey, &key) != kErrorSuccess) {
        return 0;
    }
    std::uint32_t type = 0;
    std::uint32_t size = 0;
    // This first query passes no buffer and only learns the value's size.
    if (api.RegQueryValueExA(key, kAccessoriesValue, &type, nullptr, &size) != kErrorSuccess) {
        return 0;
    }
    // A longer value can name neither folder.
    if (size > kLanguageBufferSize) {
        return 0;
    }
    // One byte past the buffer stays zero, so a value stored without its
    // terminator still ends.
    unsigned char buffer[kLanguageBufferSize + 1] = {};
    if (api.RegQueryValueExA(key, kAccessoriesValue, &type, buffer, &size) != kErrorSuccess) {
        return 0;
    }
    const char* name = reinterpret_cast<const char*>(buffer);
    // lstrcmpiA ignores letter case; the Russian name is held as Windows-1251 bytes, matching the
    // registry's ANSI text on a 1251 system.
    const bool russian = api.lstrcmpiA(name, kAccessoriesRu.c_str()) == 0;
    const bool english = api.lstrcmpiA(name, "Accessories") == 0;
    if (english) {
        return kLanguageEnglish;
    }
    if (russian) {
        return kLanguageRussian;
    }
    return 0;
}

int RunSetup(WindowsApi& api) {
    if (api.GetACP() != kRequiredCodePage) {
        Show(api, Message::CodePage);
        return 0;
    }
    OsVersionInfoA version{};
    version.dwOSVersionInfoSize = sizeof version;
    api.GetVersionExA(&version);
    // The service pack text is ended inside its own buffer, so the lstrcmpiA below never reads
    // past it.
    version.szCSDVersion[sizeof version.szCSDVersion - 1] = '\0';
    if (version.dwPlatformId != kPlatformWin32Nt) {
        Show(api, Message::NotNt);
        return 0;
    }
    if (!CheckAdminRights(api)) {
        Show(api, Message::NoAdminRights);
        return 0;
    }
    const unsigned language = DetectWindowsLanguage(api);
    if (language == 0) {
        Show(api, Message::UnsupportedLanguage);
        return 0;
    }
    const bool russian = language == kLanguageRussian;
    switch (version.dwMajorVersion) {
    case 3:
        Show(api, russian ? Message::Nt351Russian : Message::Nt351English);
        break;
    case 4:
        // NT 4 with a minor version other than 0 gets neither a message nor an install.
        if (version.dwMinorVersion != 0) {
            break;
        }
        // A comparison of texts: service packs 3 to 6a all sort at or after it.
        if (api.lstrcmpiA(version.szCSDVersion, "Service Pack 3") < 0) {
            Show(api, russian ? Message::ServicePackRussian : Message::ServicePackEnglish);
        } else {
            Install(api, russian ? "sNTRu.inf" : "sNTEn.inf");
        }
        break;
    case 5:
        if (version.dwMinorVersion == 0) {
            // Minor version 0 takes the s2k files; every other 5.x minor takes the sXP ones.
            Install(api, russian ? "s2kRu.inf" : "s2kEn.inf");
        } else {
            Install(api, russian ? "sXPRu.inf" : "sXPEn.inf");
        }
        break;
    // Any other major version ends the run without a message.
    default:
        break;
    }
    return 0;
}

} // namespace setup
