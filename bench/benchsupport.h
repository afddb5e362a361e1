#pragma once

#include "accounts/scrambled.h"
#include "platform/files.h"
#include "platform/paths.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include <cstring>
#include <memory>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace benchsupport {

using Clock = std::chrono::steady_clock;

inline double seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// Mean seconds of one call, over enough calls to fill a fifth of a second,
// as wall-clock time and as the process's processor time (user and system);
// on a busy machine only the latter says what a read costs.
struct CallTime {
    double wall = 0;
    double cpu = 0;
};

template <typename F> CallTime timePerCall(F&& f) {
    f(); // warm the page cache
    int calls = 0;
    const auto start = Clock::now();
    const std::clock_t cpuStart = std::clock();
    do {
        f();
        ++calls;
    } while (Clock::now() - start < std::chrono::milliseconds(200));
    const double cpu = static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC;
    return {seconds(Clock::now() - start) / calls, cpu / calls};
}

// Times the benchmark's own calls and reports them as a ratio to a baseline.
template <typename F>
void runAgainst(benchmark::State& state, double baseline, const char* counter, F&& f) {
    double total = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        f();
        total += seconds(Clock::now() - t0);
    }
    state.counters[counter] = total / static_cast<double>(state.iterations()) / baseline;
    state.counters["baseline_ms"] = baseline * 1e3;
}

// The same with the processor-time ratio beside the wall-clock one.
template <typename F>
void runAgainst(benchmark::State& state, CallTime baseline, const char* counter, F&& f) {
    const std::clock_t cpuStart = std::clock();
    runAgainst(state, baseline.wall, counter, f);
    const double cpu = static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC;
    state.counters[std::string(counter) + "_cpu"] =
        cpu / static_cast<double>(state.iterations()) / baseline.cpu;
}

// The floor of every figure: the whole file read with the system's own
// open() and read() into a buffer that the next read reuses, so that it pays
// for the bytes alone, never for fresh memory. Linux and other POSIX systems.
class RawReader {
public:
    void operator()(const std::string& path) {
        const int fd = ::open(path.c_str(), O_RDONLY);
        if (fd < 0)
            return;
        struct stat info {};
        if (::fstat(fd, &info) == 0 && static_cast<std::size_t>(info.st_size) + 1 > capacity_)
            grow(static_cast<std::size_t>(info.st_size) + 1);
        std::size_t size = 0;
        for (;;) {
            if (size == capacity_)
                grow(2 * capacity_);
            const ssize_t n = ::read(fd, buffer_.get() + size, capacity_ - size);
            if (n <= 0)
                break;
            size += static_cast<std::size_t>(n);
        }
        ::close(fd);
        size_ = size;
        benchmark::DoNotOptimize(buffer_.get());
        benchmark::ClobberMemory();
    }

    std::string_view text() const { return {buffer_.get(), size_}; }

private:
    std::unique_ptr<char[]> buffer_;
    std::size_t capacity_ = 0;
    std::size_t size_ = 0;

    void grow(std::size_t capacity) {
        std::unique_ptr<char[]> bigger(new char[capacity]);
        if (size_)
            std::memcpy(bigger.get(), buffer_.get(), size_);
        buffer_ = std::move(bigger);
        capacity_ = capacity;
    }
};

// The time of raw reads of the files, one after another, by one reader.
inline CallTime rawReadTime(const std::vector<std::string>& paths) {
    RawReader reader;
    return timePerCall([&] {
        for (const auto& path : paths)
            reader(path);
    });
}

// The floor of a write: a raw read of the file and a durable write of its
// bytes beside it (one write(), flushed to disk, renamed over a copy).
class RawReadWrite {
public:
    void operator()(const std::string& path) {
        reader_(path);
        const std::string copy = path + ".copy";
        const int fd = ::open(copy.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0)
            return;
        const std::string_view bytes = reader_.text();
        for (std::size_t done = 0; done < bytes.size();) {
            const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
            if (n <= 0)
                break;
            done += static_cast<std::size_t>(n);
        }
        ::fsync(fd);
        ::close(fd);
        std::rename(copy.c_str(), (path + ".copied").c_str());
    }

private:
    RawReader reader_;
};

inline CallTime rawReadWriteTime(const std::string& path) {
    RawReadWrite readWrite;
    return timePerCall([&] { readWrite(path); });
}

// A users file of the given number of users, 13 keys each, as registration
// writes them; made once per size in a folder of its own, which becomes the
// current directory.
inline std::string usersFolder(long users) {
    const auto dir = std::filesystem::temp_directory_path() /
                     ("coursebook-bench-users-" + std::to_string(users));
    if (!std::filesystem::exists(dir / "users.ini")) {
        std::filesystem::create_directories(dir);
        std::string ini;
        std::string list;
        const auto scrambled = [](const std::string& plain) {
            return accounts::Scramble(platform::StoredView::fromBytes(plain));
        };
        for (long u = 0; u < users; ++u) {
            const std::string name = "student" + std::to_string(u);
            list += name + "\r\n";
            ini += "[" + name + "]\r\npassword=" + scrambled("pw" + std::to_string(u)) + "\r\n";
            for (int n = 1; n <= 12; ++n)
                ini += "test" + std::to_string(n) + "=" + scrambled(n == 1 ? "5" : "3") + "\r\n";
        }
        platform::replaceFile(platform::utf8Path(dir / "users.ini"), ini,
                              platform::FileErrors::RunTime);
        platform::replaceFile(platform::utf8Path(dir / "users"), list,
                              platform::FileErrors::RunTime);
    }
    std::filesystem::current_path(dir);
    return platform::utf8Path(dir / "users.ini");
}

} // namespace benchsupport
