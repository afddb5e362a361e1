/*
 * Converts between UTF-8 path texts and filesystem paths, and turns the data files' "\"-separated
 * relative names into native ones joined to the current directory. resolveCase walks a missing
 * path part by part, swapping in folder entries that differ only in letter case. isDeviceName
 * tells whether Windows would take a name for a device.
 */
#include "platform/paths.h"

#include <algorithm>
#include <cctype>
#include <system_error>

namespace fs = std::filesystem;

namespace platform {

namespace {

bool sameIgnoringAsciiCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Each byte is cast to unsigned char before std::tolower, since UTF-8 bytes above 0x7F
        // would be negative chars.
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

} // namespace

// Path texts are UTF-8 on every system; POSIX keeps them as they are.
fs::path fsPath(const std::string& utf8) {
    return fs::u8path(utf8);
}

std::string utf8Path(const fs::path& path) {
    return path.u8string();
}

std::string currentDirectory() {
    return utf8Path(fs::current_path());
}

void setCurrentDirectory(const std::string& dir) {
    fs::current_path(fsPath(dir));
}

std::string nativeName(std::string_view name) {
    std::string out(name);
    // On Windows the name is returned unchanged; elsewhere "data\info\tumb.db" becomes
    // "data/info/tumb.db".
    if (fs::path::preferred_separator != '\\')
        std::replace(out.begin(), out.end(), '\\',
                     static_cast<char>(fs::path::preferred_separator));
    return out;
}

std::string profilePath(std::string_view relative) {
    // Nothing is inserted between the two, so relative must start with a separator: "/home/u" +
    // "/users.ini".
    return currentDirectory() + nativeName(relative);
}

fs::path resolveCase(const fs::path& path) {
    std::error_code ec;
    if (fs::exists(path, ec))
        return path;
    // Walk from the root, putting each missing part right where a folder
    // entry differs from it only in letter case.
    fs::path result;
    bool exact = true;
    for (const auto& part : path) {
        const fs::path next = result / part;
        // Once one part has no match, exact stays false and every later part is appended as it is.
        if (!exact || fs::exists(next, ec)) {
            result = next;
            continue;
        }
        // The first part of a relative name is looked up in the current
        // directory like any other.
        const fs::path folder = result.empty() ? fs::path(".") : result;
        bool found = false;
        const std::string wanted = utf8Path(part);
        // With ec, a folder that cannot be opened yields no entries instead of throwing.
        for (const auto& entry : fs::directory_iterator(folder, ec)) {
            if (sameIgnoringAsciiCase(utf8Path(entry.path().filename()), wanted)) {
                result /= entry.path().filename();
                found = true;
                break;
            }
        }
        if (!found) {
            result = next;
            exact = false;
        }
    }
    return result;
}

bool isDeviceName(std::string_view name) {
    // Only the text before the first dot counts, trailing spaces dropped: "com1 .txt" gives
    // "COM1", a device.
    std::string base(name.substr(0, name.find('.')));
    while (!base.empty() && base.back() == ' ')
        base.pop_back();
    for (char& c : base) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    for (const char* device : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$", "CLOCK$"}) {
        if (base == device)
            return true;
    }
    return base.size() == 4 && (base.compare(0, 3, "COM") == 0 || base.compare(0, 3, "LPT") == 0) &&
           base[3] >= '0' && base[3] <= '9';
}

} // namespace platform
