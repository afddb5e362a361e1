// A test of 1,000 questions: one answer against one raw read of the test
// file; a build of its 8,000-line source against one raw read plus durable
// write of the output file; a GIFT bank of 5,000 questions written without
// blank lines between, in UTF-16, built against the same read plus write; the
// results log of 100,000 lines read for the viewer.
#include "benchsupport.h"
#include "progress/resultslog.h"
#include "testing/builder.h"
#include "testing/session.h"

using namespace benchsupport;

namespace {

// Every benchmark calls this first. It makes data/tests under the folder and makes the folder
// current, so the relative names used below resolve there.
std::filesystem::path folder() {
    const auto dir = std::filesystem::temp_directory_path() / "coursebook-bench-tests";
    std::filesystem::create_directories(dir / "data" / "tests");
    std::filesystem::current_path(dir);
    return dir;
}

// Each question is seven lines: its text line, five answers A to E with only C ending in '*', and
// a line of eight asterisks.
std::string source(int questions) {
    std::string s;
    for (int q = 1; q <= questions; ++q) {
        s += "Question " + std::to_string(q) + ": which modifier bends a model?\r\n";
        for (char letter : std::string("ABCDE"))
            s +=
                std::string(1, letter) + ") answer " + letter + (letter == 'C' ? "*" : "") + "\r\n";
        s += "********\r\n";
    }
    return s;
}

} // namespace

static void BuildThousandQuestions(benchmark::State& state) {
    const auto dir = folder();
    platform::replaceFile(platform::utf8Path(dir / "source.txt"), source(1000),
                          platform::FileErrors::RunTime);
    quiz::BuilderScratch scratch;
    // One build runs before the baseline so that Test1.ini exists for rawReadWriteTime to read;
    // every timed build reuses the same scratch.
    quiz::BuildTestFile(platform::utf8Path(dir / "source.txt"),
                        *quiz::NewTestName::parse(platform::asciiStored("Test1")), scratch);
    const CallTime base = rawReadWriteTime(platform::utf8Path(dir / "Test1.ini"));
    runAgainst(state, base, "x_read_plus_write", [&] {
        quiz::BuildTestFile(platform::utf8Path(dir / "source.txt"),
                            *quiz::NewTestName::parse(platform::asciiStored("Test1")), scratch);
    });
}
BENCHMARK(BuildThousandQuestions)->Unit(benchmark::kMillisecond);

// The questions follow each other without blank lines, and every fifth has
// answers with letters of their own, as teachers' banks do.
static void BuildGiftBankOfFiveThousandInUtf16(benchmark::State& state) {
    const auto dir = folder();
    // FF FE is the UTF-16 little-endian byte order mark.
    std::string bank = "\xFF\xFE";
    for (int q = 1; q <= 5000; ++q) {
        // Only every fifth question (q = 5, 10, ...) has its three answers lettered A., B. and C.
        const std::string letters = q % 5 == 0 ? "A. " : "";
        const std::string text = "::Q" + std::to_string(q) +
                                 ":: [html]Which &laquo;modifier&raquo; " +
                                 "bends a model? {\r\n~=" + letters + "Simple Deform\r\n~" +
                                 (letters.empty() ? "" : "B. ") + "Array\r\n~" +
                                 (letters.empty() ? "" : "C. ") + "Mirror\r\n}\r\n";
        // A zero byte after each character gives its UTF-16 little-endian code unit, which holds
        // because the text is plain ASCII.
        for (const char c : text) {
            bank += c;
            bank += '\0';
        }
    }
    platform::replaceFile(platform::utf8Path(dir / "bank.gift"), bank,
                          platform::FileErrors::RunTime);
    quiz::BuilderScratch scratch;
    const auto build = [&] {
        return quiz::BuildTestFile(platform::utf8Path(dir / "bank.gift"),
                                   *quiz::NewTestName::parse(platform::asciiStored("Bank")),
                                   scratch);
    };
    // This is checked once, before the baseline. The build also writes Bank.ini, which the
    // baseline then reads and rewrites.
    if (build().questions != 5000)
        state.SkipWithError("the bank did not build whole");
    const CallTime base = rawReadWriteTime(platform::utf8Path(dir / "Bank.ini"));
    runAgainst(state, base, "x_read_plus_write", build);
}
BENCHMARK(BuildGiftBankOfFiveThousandInUtf16)->Unit(benchmark::kMillisecond);

static void AnswerOnThousandQuestions(benchmark::State& state) {
    const auto dir = folder();
    platform::replaceFile(platform::utf8Path(dir / "source.txt"), source(1000),
                          platform::FileErrors::RunTime);
    // The build writes its output into the current directory, as Test1.ini beside the source shows
    // above. Switching to data/tests therefore puts test1.ini at the path below, and then the
    // folder is made current again.
    std::filesystem::current_path(dir / "data" / "tests");
    quiz::BuilderScratch scratch;
    quiz::BuildTestFile(platform::utf8Path(dir / "source.txt"),
                        *quiz::NewTestName::parse(platform::asciiStored("test1")), scratch);
    std::filesystem::current_path(dir);
    const std::string path = platform::utf8Path(dir / "data" / "tests" / "test1.ini");
    // The baseline is one raw read of the built test file alone.
    const CallTime base = rawReadTime({path});
    accounts::SessionState s;
    s.CurrentTest = "test1";
    s.QuestionNo = 500;
    quiz::ShownQuestion asked = quiz::AskedQuestion(quiz::CurrentTestFile(s), 500, nullptr);
    runAgainst(state, base, "x_raw_read", [&] {
        // The question is fetched once, outside the timing. QuestionNo is set back to 500 before
        // every answer, so each call starts from the same session state.
        s.QuestionNo = 500;
        quiz::Answer(s, 3, asked);
    });
}
BENCHMARK(AnswerOnThousandQuestions)->Unit(benchmark::kMillisecond);

static void LoadLogOfHundredThousandLines(benchmark::State& state) {
    const auto dir = folder();
    std::string log;
    // This cycles through 500 students, seven tests and marks 1 to 5; for i = 7 the line is
    // student7, test1, mark 3.
    for (int i = 0; i < 100000; ++i)
        log += "student" + std::to_string(i % 500) + " | 10:15:42 | 12.12.2026 | test" +
               std::to_string(i % 7 + 1) + " | " + std::to_string(i % 5 + 1) + "\r\n";
    platform::replaceFile(platform::utf8Path(dir / "report.txt"), log,
                          platform::FileErrors::RunTime);
    const CallTime base = rawReadTime({platform::utf8Path(dir / "report.txt")});
    runAgainst(state, base, "x_raw_read", [&] {
        // This is the same report.txt the baseline reads, named relative to the folder that
        // folder() made current.
        benchmark::DoNotOptimize(progress::LoadResultsLog(platform::asciiStored("report.txt")));
    });
}
BENCHMARK(LoadLogOfHundredThousandLines)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
