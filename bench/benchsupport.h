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

#ifndef _WIN32
#include <unistd.h>
#endif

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

template <typename F> double secondsPerCall(F&& f) {
    return timePerCall(f).wall;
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

// One plain read of the whole file into memory.
inline void plainRead(const std::string& path) {
    benchmark::DoNotOptimize(platform::readFile(path, platform::FileErrors::RunTime));
}

// One plain read of the whole file into a buffer that the next read reuses:
// the floor that any read of a file that is not cached must pay.
class PlainReader {
public:
    void operator()(const std::string& path) {
        std::FILE* f = std::fopen(path.c_str(), "rb");
        if (!f)
            return;
        std::size_t size = 0;
        for (;;) {
            if (buffer_.size() - size < (1 << 16))
                buffer_.resize(buffer_.size() + (1 << 20));
            const std::size_t n = std::fread(buffer_.data() + size, 1, buffer_.size() - size, f);
            if (n == 0)
                break;
            size += n;
        }
        std::fclose(f);
        benchmark::DoNotOptimize(buffer_.data());
        benchmark::ClobberMemory();
    }

private:
    std::vector<char> buffer_;
};

// One plain read of the whole file and one durable write of it elsewhere.
inline void plainReadWrite(const std::string& path) {
    const std::string content = platform::readFile(path, platform::FileErrors::RunTime);
    const std::string copy = path + ".copy";
    std::FILE* f = std::fopen(copy.c_str(), "wb");
    std::fwrite(content.data(), 1, content.size(), f);
    std::fflush(f);
#ifndef _WIN32
    fsync(fileno(f));
#endif
    std::fclose(f);
    std::rename(copy.c_str(), (path + ".copied").c_str());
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
