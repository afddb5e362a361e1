/*
 * Forwards each WindowsApi call to the matching Win32 function, translating the plain RegKey and
 * WindowHandle types to HKEY and HWND. Every key that RegOpenKeyA opens is recorded and stays open
 * until the object is destroyed, when all of them are closed.
 */
#include "setup/win32api.h"

#include <windows.h>

#include <shellapi.h>

#include <cstring>

namespace setup {
namespace {

HKEY ToHkey(RegKey key) {
    // HKEY_LOCAL_MACHINE is sign-extended on 64-bit Windows; map it by value.
    if (key == kHKeyLocalMachine) {
        return HKEY_LOCAL_MACHINE;
    }
    // Any other value came from RegOpenKeyA below, which stored an HKEY as its integer, so the
    // cast restores it.
    return reinterpret_cast<HKEY>(key);
}

} // namespace

Win32Api::~Win32Api() {
    // Keys are closed only here, so a handle from RegOpenKeyA stays valid for the object's whole
    // life.
    for (RegKey key : opened_) {
        ::RegCloseKey(ToHkey(key));
    }
}

unsigned Win32Api::GetACP() {
    return ::GetACP();
}

bool Win32Api::GetVersionExA(OsVersionInfoA* info) {
    static_assert(sizeof(OSVERSIONINFOA) == sizeof(OsVersionInfoA), "same record");
    OSVERSIONINFOA version{};
    // The caller's size field tells Windows which record form to fill; the static_assert keeps the
    // two records the same size.
    version.dwOSVersionInfoSize = info->dwOSVersionInfoSize;
    const BOOL ok = ::GetVersionExA(&version);
    // Fields are copied whether or not the call succeeded; on failure they carry the zeros of the
    // local record.
    info->dwMajorVersion = version.dwMajorVersion;
    info->dwMinorVersion = version.dwMinorVersion;
    info->dwBuildNumber = version.dwBuildNumber;
    info->dwPlatformId = version.dwPlatformId;
    std::memcpy(info->szCSDVersion, version.szCSDVersion, sizeof info->szCSDVersion);
    return ok != FALSE;
}

std::int32_t Win32Api::RegOpenKeyA(RegKey key, const char* subKey, RegKey* result) {
    HKEY opened = nullptr;
    const LONG status = ::RegOpenKeyA(ToHkey(key), subKey, &opened);
    if (status == ERROR_SUCCESS) {
        *result = reinterpret_cast<RegKey>(opened);
        // Only successful opens are recorded, so the destructor closes no key it did not get.
        opened_.push_back(*result);
    }
    return status;
}

std::int32_t Win32Api::RegSetValueA(RegKey key, const char* subKey, std::uint32_t type,
                                    const char* data, std::uint32_t size) {
    return ::RegSetValueA(ToHkey(key), subKey, type, data, size);
}

std::int32_t Win32Api::RegDeleteKeyA(RegKey key, const char* subKey) {
    return ::RegDeleteKeyA(ToHkey(key), subKey);
}

std::int32_t Win32Api::RegQueryValueExA(RegKey key, const char* valueName, std::uint32_t* type,
                                        unsigned char* data, std::uint32_t* size) {
    DWORD valueType = 0;
    // The size goes in as the buffer's length and comes back as the value's length; with a null
    // buffer the call only reports the size.
    DWORD valueSize = *size;
    const LONG status =
        ::RegQueryValueExA(ToHkey(key), valueName, nullptr, &valueType, data, &valueSize);
    *type = valueType;
    *size = valueSize;
    return status;
}

int Win32Api::lstrcmpiA(const char* left, const char* right) {
    return ::lstrcmpiA(left, right);
}

int Win32Api::MessageBoxA(WindowHandle owner, const char* text, const char* caption,
                          unsigned type) {
    return ::MessageBoxA(static_cast<HWND>(owner), text, caption, type);
}

void Win32Api::ShellExecuteA(WindowHandle owner, const char* verb, const char* file,
                             const char* parameters, const char* directory, int showCommand) {
    ::ShellExecuteA(static_cast<HWND>(owner), verb, file, parameters, directory, showCommand);
}

} // namespace setup
