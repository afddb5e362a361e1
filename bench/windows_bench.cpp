// The windows: the log viewer showing a results log of 100,000 lines, and the
// start-up from the title page's close to the main window shown with its show
// handler done. Runs on the offscreen platform.
#include "app/coursebook.h"
#include "app/dialogs.h"
#include "app/tform1.h"
#include "app/tform3.h"
#include "platform/files.h"
#include "platform/paths.h"

#include <QApplication>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>

namespace {

// A folder with what the show handler reads; it becomes the current directory.
void courseFolder() {
    const auto dir = std::filesystem::temp_directory_path() / "coursebook-bench-windows";
    std::filesystem::create_directories(dir / "data" / "info");
    std::filesystem::current_path(dir);
    platform::replaceFile("users", "", platform::FileErrors::Stream);
    platform::replaceFile("data/info/tumb.db", "admin|admin|report.txt\r\n",
                          platform::FileErrors::Stream);
    if (!std::filesystem::exists("report.txt")) {
        std::string log;
        for (int i = 0; i < 100000; ++i)
            log += "student" + std::to_string(i % 500) + " | 10:15:42 | 12.12.2026 | test" +
                   std::to_string(i % 7 + 1) + " | " + std::to_string(i % 5 + 1) + "\r\n";
        platform::replaceFile("report.txt", log, platform::FileErrors::Stream);
    }
}

void LogViewerHundredThousandLines(benchmark::State& state) {
    courseFolder();
    app::TForm1 form;
    form.session().ReportFile = "report.txt";
    form.show();
    for (auto _ : state) {
        form.N30Click();
        QCoreApplication::processEvents();
    }
}
BENCHMARK(LogViewerHundredThousandLines)->Unit(benchmark::kMillisecond)->Iterations(5);

void MainWindowAfterTitlePage(benchmark::State& state) {
    courseFolder();
    for (auto _ : state) {
        state.PauseTiming();
        app::Coursebook windows;
        std::chrono::steady_clock::time_point closed;
        std::chrono::steady_clock::time_point shown;
        QTimer::singleShot(0, windows.titlePage(), [&] {
            closed = std::chrono::steady_clock::now();
            windows.titlePage()->close();
            shown = std::chrono::steady_clock::now();
        });
        windows.showTitlePage();
        state.SetIterationTime(std::chrono::duration<double>(shown - closed).count());
        state.ResumeTiming();
    }
}
BENCHMARK(MainWindowAfterTitlePage)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox --disable-gpu");
    app::prepareEnvironment();
    QApplication application(argc, argv);
    app::Dialogs::setFailWhenUnanswered(true);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
