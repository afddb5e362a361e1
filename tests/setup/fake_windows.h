#pragma once

#include "setup/winapi.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

// A Windows machine as setup sees it, with a record of every call, for the
// cases Wine cannot stage (no rights, other platforms, failing registry calls).
class FakeWindows : public setup::WindowsApi {
public:
    static constexpr setup::RegKey kControlHandle = 0x110;
    static constexpr setup::RegKey kCurrentVersionHandle = 0x120;
    static constexpr std::int32_t kFileNotFound = 2;
    static constexpr std::int32_t kAccessDenied = 5;
    static constexpr std::int32_t kMoreData = 234;

    // The machine.
    unsigned codePage = 1251;
    std::uint32_t platform = setup::kPlatformWin32Nt;
    std::uint32_t major = 5;
    std::uint32_t minor = 1;
    std::string servicePack = "Service Pack 3";
    bool controlKeyOpens = true;
    std::int32_t setValueResult = setup::kErrorSuccess;
    std::int32_t deleteResult = setup::kErrorSuccess;
    bool currentVersionKeyOpens = true;
    // The stored bytes of PF_AccessoriesName, terminator included; none: absent.
    std::optional<std::string> accessories = std::string("Accessories", 12);
    std::uint32_t accessoriesType = setup::kRegSz;
    std::int32_t secondQueryResult = setup::kErrorSuccess;

    // What setup did.
    struct Box {
        setup::WindowHandle owner;
        std::string text;
        std::string caption;
        unsigned type;
    };
    struct Shell {
        setup::WindowHandle owner;
        std::string verb;
        std::string file;
        bool hasParameters;
        bool hasDirectory;
        int showCommand;
    };
    struct SetValue {
        setup::RegKey key;
        std::string subKey;
        std::uint32_t type;
        std::string data;
        std::uint32_t size;
    };
    std::vector<std::string> calls; // operation names in order
    std::vector<Box> boxes;
    std::vector<Shell> shells;
    std::vector<SetValue> setValues;
    std::vector<std::string> deletedKeys;
    std::set<std::string> hklmKeys; // keys setup created and did not delete
    std::uint32_t versionRecordSize = 0;

    unsigned GetACP() override;
    bool GetVersionExA(setup::OsVersionInfoA* info) override;
    std::int32_t RegOpenKeyA(setup::RegKey key, const char* subKey, setup::RegKey* result) override;
    std::int32_t RegSetValueA(setup::RegKey key, const char* subKey, std::uint32_t type,
                              const char* data, std::uint32_t size) override;
    std::int32_t RegDeleteKeyA(setup::RegKey key, const char* subKey) override;
    std::int32_t RegQueryValueExA(setup::RegKey key, const char* valueName, std::uint32_t* type,
                                  unsigned char* data, std::uint32_t* size) override;
    int lstrcmpiA(const char* left, const char* right) override;
    int MessageBoxA(setup::WindowHandle owner, const char* text, const char* caption,
                    unsigned type) override;
    void ShellExecuteA(setup::WindowHandle owner, const char* verb, const char* file,
                       const char* parameters, const char* directory, int showCommand) override;
};

// Windows-1251 bytes as UTF-8, for readable expectations.
std::string Cp1251ToUtf8(const std::string& bytes);
