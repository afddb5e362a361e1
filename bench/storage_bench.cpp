// The INI layer and scrambled storage on a users file of 1,000 to 100,000
// users, 13 keys each. Reads are measured against one raw read of the file
// into a reused buffer, writes against one raw read plus a durable write
// (write, flush to disk, rename) of the file.
#include "benchsupport.h"

#include "platform/profile.h"

using namespace benchsupport;

namespace {

// This is the last section usersFolder writes, at the end of the file; for 10000 users it is
// student9999.
std::string lastUser(const benchmark::State& state) {
    return "student" + std::to_string(state.range(0) - 1);
}

} // namespace

// usersFolder makes the file once per size and sets the current directory to its folder.
static void ReadOneKeyLastUser(benchmark::State& state) {
    const std::string path = usersFolder(state.range(0));
    const std::string last = lastUser(state);
    runAgainst(state, rawReadTime({path}), "x_raw_read", [&] {
        // Reads the stored test10 value as written, which usersFolder scrambled; the third
        // argument is the default.
        benchmark::DoNotOptimize(platform::GetPrivateProfileString(last, "test10", "", path));
    });
}
BENCHMARK(ReadOneKeyLastUser)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

static void ReadWholeSectionLastUser(benchmark::State& state) {
    const std::string path = usersFolder(state.range(0));
    const std::string last = lastUser(state);
    runAgainst(state, rawReadTime({path}), "x_raw_read", [&] {
        // The section is opened once and then read thirteen times: password, and test1 to test12,
        // which are every key usersFolder writes for a user.
        const platform::ProfileSection section(last, path);
        benchmark::DoNotOptimize(section.get("password", ""));
        for (int n = 1; n <= 12; ++n)
            benchmark::DoNotOptimize(section.get("test" + std::to_string(n), ""));
    });
}
BENCHMARK(ReadWholeSectionLastUser)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

static void WriteOneKeyLastUser(benchmark::State& state) {
    const std::string path = usersFolder(state.range(0));
    const std::string last = lastUser(state);
    // The baseline is taken before any write, on the file as usersFolder made it.
    const CallTime base = rawReadWriteTime(path);
    int i = 0;
    runAgainst(state, base, "x_read_plus_write", [&] {
        // The value alternates, "4" on odd i and "3" on even, so no write repeats the value before
        // it.
        platform::WritePrivateProfileString(last, "test10", (++i % 2) ? "4" : "3", path);
    });
}
BENCHMARK(WriteOneKeyLastUser)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

static void ReadScrambledLastUser(benchmark::State& state) {
    const std::string path = usersFolder(state.range(0));
    const platform::StoredText last = platform::asciiStored(lastUser(state));
    runAgainst(state, rawReadTime({path}), "x_raw_read", [&] {
        // This uses the same user and key as ReadOneKeyLastUser, so the two figures differ by what
        // the scrambled layer adds.
        benchmark::DoNotOptimize(accounts::ReadScrambled(last, "test10", "\\users.ini"));
    });
}
BENCHMARK(ReadScrambledLastUser)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

static void WriteScrambledOneKey(benchmark::State& state) {
    const std::string path = usersFolder(state.range(0));
    const platform::StoredText last = platform::asciiStored(lastUser(state));
    const CallTime base = rawReadWriteTime(path);
    int i = 0;
    runAgainst(state, base, "x_read_plus_write", [&] {
        // Uses the same alternation as WriteOneKeyLastUser, passed as stored text through the
        // scrambled layer.
        accounts::WriteScrambled(last, "test10", platform::asciiStored((++i % 2) ? "4" : "3"),
                                 "\\users.ini");
    });
}
BENCHMARK(WriteScrambledOneKey)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
