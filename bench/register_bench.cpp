// The class register of 10,000 and 100,000 users against one raw read of
// the users file plus one of the users list; the register's target is three.
// The ratio of processor times beside that of wall-clock times: on a shared
// machine only the former is steady.
#include "accounts/users.h"
#include "benchsupport.h"
#include "platform/files.h"
#include "progress/register.h"
#include "progress/term.h"

#include <filesystem>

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

// The close of a term of 1,000 and 10,000 users, each way: the copy into the
// archive, its read-back and the clearing, which rewrites the users file
// once, not once an account.
static void CloseTerm(benchmark::State& state) {
    usersFolder(state.range(0));
    const std::string ini = platform::readFile("users.ini", platform::FileErrors::RunTime);
    const std::string list = platform::readFile("users", platform::FileErrors::RunTime);
    const auto choice =
        state.range(1) == 0 ? progress::NewTerm::KeepAccounts : progress::NewTerm::RemoveStudents;
    const auto name = progress::ArchiveName::parse(platform::asciiStored("bench"));
    for (auto _ : state) {
        progress::CloseTerm(*name, choice, platform::StoredView());
        state.PauseTiming();
        std::filesystem::remove_all("archive");
        platform::replaceFile("users.ini", ini, platform::FileErrors::RunTime);
        platform::replaceFile("users", list, platform::FileErrors::RunTime);
        state.ResumeTiming();
    }
}
BENCHMARK(CloseTerm)
    ->ArgsProduct({{1000, 10000}, {0, 1}})
    ->ArgNames({"users", "remove"})
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
