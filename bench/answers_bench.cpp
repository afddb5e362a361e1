// The question analysis of a large course's year, 100,000 lines of the
// answers file, against one raw read of that file; the target is four.
// The processor-time ratio beside the wall-clock one: on a shared machine
// only the former is steady.
#include "benchsupport.h"
#include "progress/analysis.h"

#include <random>

using namespace benchsupport;

namespace {

// An answers file made by makeText once, in a temporary folder of its own.
template <typename MakeText>
std::string answersFileOnce(const std::string& folder, MakeText makeText) {
    const auto file = std::filesystem::temp_directory_path() / folder / "answers.log";
    if (!std::filesystem::exists(file)) {
        std::filesystem::create_directories(file.parent_path());
        platform::replaceFile(platform::utf8Path(file), makeText(), platform::FileErrors::RunTime);
    }
    return platform::utf8Path(file);
}

// 100,000 attempts of 2,000 students over the seven tests, 20 questions each
// asked in a shuffled order, some left unanswered, as the program writes them.
std::string answersFile(long lines) {
    return answersFileOnce("coursebook-bench-answers-" + std::to_string(lines), [lines] {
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
        return text;
    });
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

// One section met in as many forms as attempts (a question drawn from a bank,
// or a test rebuilt between attempts), beside one unchanged: the analysis
// must grow with the forms, not with their square. The floor is a raw read
// of the file into a reused buffer.
std::string manyFormsFile(long forms) {
    return answersFileOnce("coursebook-bench-forms-" + std::to_string(forms), [forms] {
        std::string text;
        for (long i = 0; i < forms; ++i) {
            char head[160];
            std::snprintf(head, sizeof head,
                          "student%ld | 2026-09-%02ld 10:%02ld:00 | test1 | 1:%ld:%ld:%08x "
                          "2:1:1:00000002\r\n",
                          i, 1 + i % 28, i % 60, 1 + i % 5, 1 + i / 5 % 5,
                          0x9e3779b9u * static_cast<unsigned>(i + 1));
            text += head;
        }
        return text;
    });
}

void ManyFormsOfASection(benchmark::State& state) {
    const std::string path = manyFormsFile(state.range(0));
    const CallTime base = rawReadTime({path});
    runAgainst(state, base, "x_raw_read", [&] {
        const progress::AnswersLog log = progress::LoadAnswersLog(path);
        const progress::TestAnalysis a =
            progress::AnalyseTest(log, 1, progress::AttemptChoice::All);
        if (a.questions.size() != static_cast<std::size_t>(state.range(0)) + 1)
            state.SkipWithError("forms missing");
        benchmark::DoNotOptimize(a);
    });
}

} // namespace

BENCHMARK(ManyFormsOfASection)->Arg(25000)->Arg(50000)->Arg(200000)->Unit(benchmark::kMillisecond);
BENCHMARK(EveryTestAndChoice)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(OpenAnalysis)->Arg(100000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
