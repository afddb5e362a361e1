#pragma once

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <unistd.h>
#include <vector>

// Support of the fuzz targets: a folder of the process's own as the current
// directory, whole-file reads and writes, and a property check that stops the
// run with the failed condition (libFuzzer then keeps the input).
namespace fuzzsupport {

inline void removeWorkDir();

inline const std::filesystem::path& workDir() {
    // Never destroyed: the removal at exit reads it, and a static object
    // made in this initializer would be destroyed before the handler runs.
    static const std::filesystem::path* const dir = [] {
        // Every data file write is flushed to disk: a memory file system
        // keeps that from setting the pace.
        std::error_code ec;
        std::filesystem::path base = "/dev/shm";
        if (access(base.c_str(), W_OK) != 0)
            base = std::filesystem::temp_directory_path(ec);
        if (ec)
            base = "/tmp";
        std::string pattern = (base / "coursebook-fuzz-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            std::perror("mkdtemp");
            std::abort();
        }
        std::filesystem::current_path(pattern);
        std::atexit(removeWorkDir);
        return new std::filesystem::path(pattern);
    }();
    return *dir;
}

inline void removeWorkDir() {
    std::error_code ignored;
    std::filesystem::current_path("/", ignored);
    std::filesystem::remove_all(workDir(), ignored);
}

inline std::string file(const std::string& name) {
    return (workDir() / name).string();
}

inline std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void spit(const std::string& path, std::string_view content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
}

inline bool exists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::exists(path, ec);
}

inline void remove(const std::string& path) {
    std::error_code ec;
    std::filesystem::remove(path, ec);
}

// The names in the work folder.
inline std::set<std::string> folderEntries() {
    std::set<std::string> names;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(workDir(), ec))
        names.insert(entry.path().filename().string());
    return names;
}

// Empties the work folder, lock files too: a folder that grows with every
// input slows each look-up of a name that is missing.
inline void clearFolder() {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(workDir(), ec))
        std::filesystem::remove_all(entry.path(), ec);
}

// Lines as a plain split: a line ends at CR, LF or CR LF, and a final line
// end adds no empty line.
inline std::vector<std::string> lines(std::string_view text) {
    std::vector<std::string> out;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = pos;
        while (end < text.size() && text[end] != '\r' && text[end] != '\n')
            ++end;
        out.emplace_back(text.substr(pos, end - pos));
        if (end < text.size() && text[end] == '\r')
            ++end;
        if (end < text.size() && text[end] == '\n')
            ++end;
        pos = end;
    }
    return out;
}

// A user as a log line may hold it, from the input: any bytes but a line
// end; the shape's bits ask for Kazakh letters (1), the separator inside (2),
// a bar at the end (4) and one at the start (8).
inline std::string logUser(FuzzedDataProvider& in, std::uint8_t shape) {
    static constexpr unsigned char kKazakh[] = {0x8D, 0x8E, 0x9D, 0x9E, 0xA1, 0xA2, 0xA3, 0xA5,
                                                0xAA, 0xAF, 0xB4, 0xBA, 0xBC, 0xBD, 0xBE, 0xBF};
    std::string u = in.ConsumeBytesAsString(in.ConsumeIntegralInRange(0, 48));
    for (char& c : u) {
        if (c == '\r' || c == '\n')
            c = ' ';
        else if ((shape & 1) && static_cast<unsigned char>(c) >= 0x80)
            c = static_cast<char>(kKazakh[static_cast<unsigned char>(c) % sizeof kKazakh]);
    }
    if (shape & 2)
        u.insert(u.size() / 2, " | ");
    if (shape & 4)
        u += " |";
    if (shape & 8)
        u.insert(0, "| ");
    return u;
}

[[noreturn]] inline void failed(const char* condition, const char* file, int line) {
    std::fprintf(stderr, "%s:%d: property failed: %s\n", file, line, condition);
    // An abort runs no exit handlers; libFuzzer keeps the input elsewhere.
    removeWorkDir();
    std::abort();
}

} // namespace fuzzsupport

#define FUZZ_CHECK(condition)                                                                      \
    do {                                                                                           \
        if (!(condition))                                                                          \
            fuzzsupport::failed(#condition, __FILE__, __LINE__);                                   \
    } while (false)
