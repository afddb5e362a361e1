/*
 * Implements FakeWindows. Each call appends its name to calls, answers from the machine fields set
 * by the test, and records what setup asked for in boxes, shells, setValues and deletedKeys. The
 * registry knows only two subkeys under HKEY_LOCAL_MACHINE, which it hands out as fixed handles.
 * hklmKeys tracks a key written under the Control handle until a delete names it by its full path.
 * Cp1251ToUtf8 turns stored Windows-1251 text into UTF-8 so expectations can be written readably.
 */
#include "fake_windows.h"

#include <algorithm>
#include <cstring>

namespace {

// Case folding of Windows-1251: ASCII and the Cyrillic letters.
unsigned char Fold(unsigned char c) {
    if (c >= 'A' && c <= 'Z') {
        return static_cast<unsigned char>(c - 'A' + 'a');
    }
    // Capital Cyrillic letters 0xC0 to 0xDF sit 0x20 below their small letters, and 0xA8 pairs
    // with 0xB8. Every other byte is returned as it is.
    if (c >= 0xC0 && c <= 0xDF) {
        return static_cast<unsigned char>(c + 0x20);
    }
    if (c == 0xA8) {
        return 0xB8;
    }
    return c;
}

// This is both the path RegOpenKeyA recognises and the prefix of the full names kept in hklmKeys,
// so only a delete by full name clears a created key.
const char kControlPath[] = "System\\CurrentControlSet\\Control";

} // namespace

unsigned FakeWindows::GetACP() {
    calls.push_back("GetACP");
    return codePage;
}

bool FakeWindows::GetVersionExA(setup::OsVersionInfoA* info) {
    calls.push_back("GetVersionExA");
    versionRecordSize = info->dwOSVersionInfoSize;
    // Anything other than the exact record size fails, and the size setup asked with is kept for
    // the test to check.
    if (versionRecordSize != sizeof(setup::OsVersionInfoA)) {
        return false;
    }
    info->dwMajorVersion = major;
    info->dwMinorVersion = minor;
    info->dwBuildNumber = 1;
    info->dwPlatformId = platform;
    // Zeroed first, so any service-pack text shorter than the buffer ends in a terminator.
    std::memset(info->szCSDVersion, 0, sizeof info->szCSDVersion);
    std::memcpy(info->szCSDVersion, servicePack.data(),
                std::min(servicePack.size(), sizeof info->szCSDVersion));
    return true;
}

std::int32_t FakeWindows::RegOpenKeyA(setup::RegKey key, const char* subKey,
                                      setup::RegKey* result) {
    calls.push_back("RegOpenKeyA");
    // Only HKEY_LOCAL_MACHINE roots open; every other root is reported as not found.
    if (key != setup::kHKeyLocalMachine) {
        return kFileNotFound;
    }
    const std::string name = subKey;
    if (name == kControlPath && controlKeyOpens) {
        *result = kControlHandle;
        return setup::kErrorSuccess;
    }
    if (name == "SOFTWARE\\Microsoft\\Windows\\CurrentVersion" && currentVersionKeyOpens) {
        *result = kCurrentVersionHandle;
        return setup::kErrorSuccess;
    }
    return kFileNotFound;
}

std::int32_t FakeWindows::RegSetValueA(setup::RegKey key, const char* subKey, std::uint32_t type,
                                       const char* data, std::uint32_t size) {
    calls.push_back("RegSetValueA");
    setValues.push_back({key, subKey, type, std::string(data, size), size});
    // The SetValue record is kept even when the write fails, but only a successful write under the
    // Control handle creates a key.
    if (setValueResult == setup::kErrorSuccess && key == kControlHandle) {
        hklmKeys.insert(std::string(kControlPath) + "\\" + subKey);
    }
    return setValueResult;
}

std::int32_t FakeWindows::RegDeleteKeyA(setup::RegKey key, const char* subKey) {
    calls.push_back("RegDeleteKeyA");
    if (key != setup::kHKeyLocalMachine) {
        return kFileNotFound;
    }
    // The key is recorded and dropped from hklmKeys before deleteResult is returned, whatever that
    // result is.
    deletedKeys.push_back(subKey);
    hklmKeys.erase(subKey);
    return deleteResult;
}

std::int32_t FakeWindows::RegQueryValueExA(setup::RegKey key, const char* valueName,
                                           std::uint32_t* type, unsigned char* data,
                                           std::uint32_t* size) {
    calls.push_back("RegQueryValueExA");
    if (key != kCurrentVersionHandle || std::string(valueName) != "PF_AccessoriesName" ||
        !accessories) {
        return kFileNotFound;
    }
    const auto stored = static_cast<std::uint32_t>(accessories->size());
    // Two-call pattern: with no buffer the call only reports type and size, and secondQueryResult
    // applies only to the call that reads.
    if (data != nullptr) {
        if (secondQueryResult != setup::kErrorSuccess) {
            return secondQueryResult;
        }
        // When the buffer is too small the needed size goes back with kMoreData and nothing is
        // copied; for example, 65 stored bytes against a size of 64 returns 65.
        if (*size < stored) {
            *size = stored;
            return kMoreData;
        }
        std::memcpy(data, accessories->data(), stored);
    }
    *type = accessoriesType;
    *size = stored;
    return setup::kErrorSuccess;
}

int FakeWindows::lstrcmpiA(const char* left, const char* right) {
    calls.push_back("lstrcmpiA");
    // Compares folded bytes until they differ or both end. A shorter string sorts first, because
    // its 0 is below any other byte.
    for (;; ++left, ++right) {
        const unsigned char a = Fold(static_cast<unsigned char>(*left));
        const unsigned char b = Fold(static_cast<unsigned char>(*right));
        if (a != b) {
            return a < b ? -1 : 1;
        }
        if (a == 0) {
            return 0;
        }
    }
}

int FakeWindows::MessageBoxA(setup::WindowHandle owner, const char* text, const char* caption,
                             unsigned type) {
    calls.push_back("MessageBoxA");
    boxes.push_back({owner, text, caption, type});
    return 1; // IDOK
}

void FakeWindows::ShellExecuteA(setup::WindowHandle owner, const char* verb, const char* file,
                                const char* parameters, const char* directory, int showCommand) {
    calls.push_back("ShellExecuteA");
    shells.push_back({owner, verb, file, parameters != nullptr, directory != nullptr, showCommand});
}

std::string Cp1251ToUtf8(const std::string& bytes) {
    std::string out;
    for (const char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        unsigned code = c;
        // Bytes 0xC0 to 0xFF map in order onto U+0410 to U+044F; for example, 0xC0 gives U+0410,
        // which is written as 0xD0 0x90.
        if (c >= 0xC0) {
            code = 0x410 + (c - 0xC0);
        } else if (c == 0xA8) {
            code = 0x401;
        } else if (c == 0xB8) {
            code = 0x451;
        } else if (c >= 0x80) {
            // Any other high byte becomes U+FFFD, which the last branch writes as its three UTF-8
            // bytes.
            code = 0xFFFD;
        }
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += "\xEF\xBF\xBD";
        }
    }
    return out;
}
