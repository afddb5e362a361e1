#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// Paths as the system forms them. Path texts in the core are UTF-8; the data
// files' relative names use "\" as the folder separator.
namespace platform {

// The current directory: absolute, no trailing separator except at the root.
std::string currentDirectory();
void setCurrentDirectory(const std::string& dir);

// The INI files' path: the current directory of this moment followed
// directly by the relative name ("\users.ini"), nothing inserted or removed.
std::string profilePath(std::string_view relative);

// A name relative to the current directory (or absolute), separators made
// native: "data\info\tumb.db".
std::string nativeName(std::string_view name);

std::filesystem::path fsPath(const std::string& utf8);
std::string utf8Path(const std::filesystem::path& path);

// The file to use for a path: the path itself when it exists, else an
// existing file or folder whose name differs only in letter case (a builder
// may have written "Test1.ini" for "test1.ini"), else the path unchanged.
std::filesystem::path resolveCase(const std::filesystem::path& path);

// Whether Windows takes the name for a device (CON, PRN, AUX, NUL, COM0-COM9,
// LPT0-LPT9, CONIN$, CONOUT$, CLOCK$, letter case ignored), whatever follows
// its first dot: no file or folder may be named so.
bool isDeviceName(std::string_view name);

} // namespace platform
