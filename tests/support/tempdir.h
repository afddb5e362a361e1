/*
 * Each test gets a fresh, randomly named folder under the system temp directory, and that folder
 * is the current directory until the TempDir is destroyed. On destruction the previous directory
 * comes back and the folder is removed with everything in it. The free helpers read and write
 * whole files as raw bytes and take away write permission, so tests can lay out stored files byte
 * for byte and check what was written.
 */
#pragma once

#include "platform/paths.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

namespace testsupport {

// A fresh folder that is the current directory for the test's lifetime.
class TempDir {
public:
    TempDir() : previous_(std::filesystem::current_path()) {
        std::random_device rd;
        // Two draws of the random device make the name; an existing folder of that name is reused,
        // since create_directories does not fail on it.
        path_ = std::filesystem::temp_directory_path() /
                ("coursebook-test-" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(path_);
        std::filesystem::current_path(path_);
    }
    ~TempDir() {
        // Every step takes the error code, so a failure is swallowed and the destructor never
        // throws.
        std::error_code ec;
        // The previous directory comes back first, because the folder being removed is the current
        // one.
        std::filesystem::current_path(previous_, ec);
        // Read-only files would stop the removal on some systems.
        for (const auto& e : std::filesystem::recursive_directory_iterator(path_, ec))
            std::filesystem::permissions(e.path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string file(const std::string& name) const { return platform::utf8Path(path_ / name); }

private:
    std::filesystem::path previous_;
    std::filesystem::path path_;
};

// A missing file gives an empty string, as the failed stream yields no characters.
inline std::string slurp(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void spit(const std::filesystem::path& p, const std::string& content) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << content;
}

// Write bits go for owner, group and others; the destructor gives the owner its permissions back
// before removal.
inline void makeReadOnly(const std::filesystem::path& p) {
    std::filesystem::permissions(p,
                                 std::filesystem::perms::owner_write |
                                     std::filesystem::perms::group_write |
                                     std::filesystem::perms::others_write,
                                 std::filesystem::perm_options::remove);
}

} // namespace testsupport
