#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#ifndef _WIN32
#include <sys/mount.h>
#endif

namespace testsupport {

// A small file system of its own (16 KB), unmounted at the end: a disk that
// a test can fill. Mounting needs root, and a POSIX system.
class SmallDisk {
public:
    explicit SmallDisk(const std::filesystem::path& at) : at_(at) {
        std::filesystem::create_directory(at_);
#ifndef _WIN32
        mounted_ = ::mount("tmpfs", at_.c_str(), "tmpfs", 0, "size=16k") == 0;
#endif
    }
    ~SmallDisk() {
#ifndef _WIN32
        if (mounted_)
            ::umount2(at_.c_str(), MNT_DETACH);
#endif
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;
    bool mounted() const { return mounted_; }

    // Takes every free block with a file of that name.
    void fill(const std::string& name = "filler") const {
        std::ofstream out(at_ / name, std::ios::binary);
        const std::string block(1024, 'f');
        while (out.write(block.data(), static_cast<std::streamsize>(block.size())))
            out.flush();
    }

private:
    std::filesystem::path at_;
    bool mounted_ = false;
};

} // namespace testsupport
