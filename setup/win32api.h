/*
 * Declares the WindowsApi that calls the real system, recording the registry keys it opens and
 * closing them all in its destructor.
 */
#pragma once

#include "setup/winapi.h"

#include <vector>

namespace setup {

// The nine operations on the real Windows API.
class Win32Api final : public WindowsApi {
public:
    Win32Api() = default;
    // Copying is disabled because each copy's destructor would close the same recorded keys again.
    Win32Api(const Win32Api&) = delete;
    Win32Api& operator=(const Win32Api&) = delete;
    ~Win32Api() override;

    unsigned GetACP() override;
    bool GetVersionExA(OsVersionInfoA* info) override;
    std::int32_t RegOpenKeyA(RegKey key, const char* subKey, RegKey* result) override;
    std::int32_t RegSetValueA(RegKey key, const char* subKey, std::uint32_t type, const char* data,
                              std::uint32_t size) override;
    std::int32_t RegDeleteKeyA(RegKey key, const char* subKey) override;
    std::int32_t RegQueryValueExA(RegKey key, const char* valueName, std::uint32_t* type,
                                  unsigned char* data, std::uint32_t* size) override;
    int lstrcmpiA(const char* left, const char* right) override;
    int MessageBoxA(WindowHandle owner, const char* text, const char* caption,
                    unsigned type) override;
    void ShellExecuteA(WindowHandle owner, const char* verb, const char* file,
                       const char* parameters, const char* directory, int showCommand) override;

private:
    // Grows with each successful RegOpenKeyA; the destructor closes every entry.
    std::vector<RegKey> opened_; // closed when the run is over
};

} // namespace setup
