#pragma once

#include <cstdint>

// The nine Windows operations setup needs, under their platform names, with
// plain types so the logic also builds and is tested off Windows.
namespace setup {

// The basic version record as GetVersionExA fills it (OSVERSIONINFOA).
struct OsVersionInfoA {
    std::uint32_t dwOSVersionInfoSize;
    std::uint32_t dwMajorVersion;
    std::uint32_t dwMinorVersion;
    std::uint32_t dwBuildNumber;
    std::uint32_t dwPlatformId;
    char szCSDVersion[128];
};
static_assert(sizeof(OsVersionInfoA) == 148, "the basic version record is 148 bytes");

// A registry key handle; the Win32 side maps it to HKEY.
using RegKey = std::uintptr_t;
// A window handle; setup never has a window, so it is always null.
using WindowHandle = void*;

inline constexpr RegKey kHKeyLocalMachine = 0x80000002;
inline constexpr std::uint32_t kRegSz = 1;
inline constexpr std::int32_t kErrorSuccess = 0;
inline constexpr std::uint32_t kPlatformWin32Nt = 2;
inline constexpr unsigned kMbOk = 0; // OK button only, no icon
inline constexpr int kSwShowNormal = 1;

class WindowsApi {
public:
    virtual ~WindowsApi() = default;

    virtual unsigned GetACP() = 0;
    virtual bool GetVersionExA(OsVersionInfoA* info) = 0;
    virtual std::int32_t RegOpenKeyA(RegKey key, const char* subKey, RegKey* result) = 0;
    virtual std::int32_t RegSetValueA(RegKey key, const char* subKey, std::uint32_t type,
                                      const char* data, std::uint32_t size) = 0;
    virtual std::int32_t RegDeleteKeyA(RegKey key, const char* subKey) = 0;
    virtual std::int32_t RegQueryValueExA(RegKey key, const char* valueName, std::uint32_t* type,
                                          unsigned char* data, std::uint32_t* size) = 0;
    virtual int lstrcmpiA(const char* left, const char* right) = 0;
    virtual int MessageBoxA(WindowHandle owner, const char* text, const char* caption,
                            unsigned type) = 0;
    virtual void ShellExecuteA(WindowHandle owner, const char* verb, const char* file,
                               const char* parameters, const char* directory, int showCommand) = 0;
};

} // namespace setup
