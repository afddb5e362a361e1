// The question analysis of a large course's year, 100,000 lines of the
// answers file, against one raw read of that file; the target is four.
// The processor-time ratio beside the wall-clock one: on a shared machine
// only the former is steady.
#include "benchsupport.h"
#include "progress/analysis.h"

#include <random>

using namespace benchsupport;

namespace {

// 100,000 attempts of 2,000 students over the seven tests, 20 questions each
// asked in a shuffled order, some left unanswered, as the program writes them.
std::string answersFile(long lines) {
    const auto dir = std::filesystem::temp_directory_path() /
                     ("coursebook-bench-answers-" + std::to_string(lines));
    const auto file = dir / "answers.log";
    if (!std::filesystem::exists(file)) {
        std::filesystem::create_directories(dir);
        std::mt19937 random(7);
        std::string text;
        for (long i = 0; i < lines; ++i) {
            char head[96];
            std::snprintf(head, sizeof head,
                          "student%ld | 2026-%02ld-%02ld 10:%02ld:00 | test%ld |", i % 2000,
                          1 + i % 12, 1 + i % 28, i % 60, 1 + i % 7);
            text += head;
            int order[20];
            for (int s = 0; s < 20; ++s)
                order[s] = s + 1;
            std::shuffle(order, order + 20, random);
            for (const int s : order) {
                const int right = 1 + s % 5;
                const int chosen = random() % 10 == 0 ? 0 : 1 + static_cast<int>(random() % 5);
                char item[40];
                std::snprintf(item, sizeof item, " %d:%d:%d:%08x", s, chosen, right,
                              0x9e3779b9u * static_cast<unsigned>(s));
                text += item;
            }
            text += "\r\n";
        }
        platform::replaceFile(platform::utf8Path(file), text, platform::FileErrors::RunTime);
    }
    return platform::utf8Path(file);
}

void OpenAnalysis(benchmark::State& state) {
    const std::string path = answersFile(state.range(0));
    const CallTime base = rawReadTime({path});
    runAgainst(state, base, "x_raw_reads", [&] {
        const progress::AnswersLog log = progress::LoadAnswersLog(path);
        if (log.attempts.size() != static_cast<std::size_t>(state.range(0)))
            state.SkipWithError("attempts missing");
        benchmark::DoNotOptimize(
            progress::AnalyseTest(log, 1, progress::AttemptChoice::LastOfEach));
    });
}

// Every test under both choices after one opening: what a teacher who looks
// at everything costs, still without a second read of the file.
void EveryTestAndChoice(benchmark::State& state) {
    const std::string path = answersFile(state.range(0));
    const CallTime base = rawReadTime({path});
    runAgainst(state, base, "x_raw_reads", [&] {
        const progress::AnswersLog log = progress::LoadAnswersLog(path);
        for (int test = 1; test <= progress::kAnalysisTests; ++test) {
            for (const auto choice :
                 {progress::AttemptChoice::LastOfEach, progress::AttemptChoice::All})
                benchmark::DoNotOptimize(progress::AnalyseTest(log, test, choice));
        }
    });
}

} // namespace

BENCHMARK(EveryTestAndChoice)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(OpenAnalysis)->Arg(100000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
