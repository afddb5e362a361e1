// Scrambled storage on a users file of 1,000 to 100,000 users, 13 keys each:
// one read of the last user's key against one plain read of the file, and one
// write of a key against one plain read plus write of the file.
#include "benchsupport.h"

using namespace benchsupport;

static void ReadScrambledLastUser(benchmark::State& state) {
    const std::string path = usersFolder(state.range(0));
    const std::string last = "student" + std::to_string(state.range(0) - 1);
    const double base = secondsPerCall([&] { plainRead(path); });
    runAgainst(state, base, "x_plain_read", [&] {
        benchmark::DoNotOptimize(accounts::ReadScrambled(last, "test10", "\\users.ini"));
    });
}
BENCHMARK(ReadScrambledLastUser)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

static void WriteScrambledOneKey(benchmark::State& state) {
    const std::string path = usersFolder(state.range(0));
    const std::string last = "student" + std::to_string(state.range(0) - 1);
    const double base = secondsPerCall([&] { plainReadWrite(path); });
    int i = 0;
    runAgainst(state, base, "x_read_plus_write", [&] {
        accounts::WriteScrambled(last, "test10", (++i % 2) ? "4" : "3", "\\users.ini");
    });
}
BENCHMARK(WriteScrambledOneKey)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
