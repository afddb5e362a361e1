// The class register of 10,000 and 100,000 users against one raw read of
// the users file plus one of the users list; the register's target is three.
// The ratio of processor times beside that of wall-clock times: on a shared
// machine only the former is steady.
#include "accounts/users.h"
#include "benchsupport.h"
#include "progress/register.h"

using namespace benchsupport;

static void OpenRegister(benchmark::State& state) {
    const std::string path = usersFolder(state.range(0));
    const std::string list = platform::nativeName(accounts::kUsersList);
    const CallTime base = rawReadTime({path, list});
    runAgainst(state, base, "x_raw_reads", [&] {
        const auto rows = progress::LoadRegister(platform::StoredView());
        if (rows.size() != static_cast<std::size_t>(state.range(0)))
            state.SkipWithError("rows missing");
        benchmark::DoNotOptimize(progress::CountMarks(rows));
    });
}
BENCHMARK(OpenRegister)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
