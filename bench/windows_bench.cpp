// The windows: the log viewer showing a results log of 100,000 lines, the
// start-up from the title page's close to the main window shown with its show
// handler done, the class register of 10,000 users opened and sorted, and
// the search of the course pages once they are read (within a frame, 16 ms).
// Runs on the offscreen platform.
#include "app/coursebook.h"
#include "app/coursesearch.h"
#include "app/searchdialog.h"
#include "app/tform1.h"
#include "app/tform3.h"
#include "benchsupport.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "widgets/dialogs.h"

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QTableView>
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
    form.session().ReportFile = platform::asciiStored("report.txt");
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

// Opening the register, against one raw read of the users file and one of
// the users list; then a sort by a click on a header, which reads nothing.
void RegisterScreenTenThousandUsers(benchmark::State& state) {
    const std::string path = benchsupport::usersFolder(10000);
    const std::string list = platform::nativeName("users");
    std::filesystem::create_directories("data/info");
    platform::replaceFile("data/info/tumb.db", "admin|admin|report.txt\r\n",
                          platform::FileErrors::Stream);
    const benchsupport::CallTime base = benchsupport::rawReadTime({path, list});
    app::TForm1 form;
    form.show();
    auto* grid = qobject_cast<QTableView*>(form.FindComponent("RegisterGrid"));
    benchsupport::runAgainst(state, base, "x_raw_reads", [&] {
        form.N32Click();
        QCoreApplication::processEvents();
    });
    double sorting = 0;
    for (int column : {8, 0, 3}) {
        const auto t0 = benchsupport::Clock::now();
        grid->sortByColumn(column, Qt::DescendingOrder);
        QCoreApplication::processEvents();
        sorting += benchsupport::seconds(benchsupport::Clock::now() - t0);
    }
    state.counters["sort_x_raw_reads"] = sorting / 3 / base.wall;
}
BENCHMARK(RegisterScreenTenThousandUsers)->Unit(benchmark::kMillisecond)->Iterations(10);

// What students look for: a word of every page, two words, a Kazakh word in
// capitals, three words, and a word of no page (every page read through).
const char* const kQueries[] = {"модель", "loft boolean", "ҚАБЫРҒА", "камера жарық көлеңке",
                                "жоқсөзқұрылым"};

// The course's pages, for the floor of their first reading.
std::vector<std::string> coursePages() {
    std::vector<std::string> pages;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(
             std::filesystem::path(COURSE_DIR) / "data")) {
        const auto extension = entry.path().extension();
        if (entry.is_regular_file() && (extension == ".htm" || extension == ".html"))
            pages.push_back(platform::utf8Path(entry.path()));
    }
    return pages;
}

// The course as shipped, read once; then each search answers from memory.
// Both against one raw read of every page.
void CourseSearchAfterPagesRead(benchmark::State& state) {
    const benchsupport::CallTime base = benchsupport::rawReadTime(coursePages());
    app::CourseSearch search(QStringLiteral(COURSE_DIR));
    const auto t0 = benchsupport::Clock::now();
    const int pages = search.pageCount();
    const double reading = benchsupport::seconds(benchsupport::Clock::now() - t0);
    if (pages < 41) {
        state.SkipWithError("the course has fewer than 41 pages");
        return;
    }
    std::size_t k = 0;
    qsizetype found = 0;
    benchsupport::runAgainst(state, base, "x_raw_reads", [&] {
        const auto hits = search.search(QString::fromUtf8(kQueries[k++ % std::size(kQueries)]));
        found += hits.size();
        benchmark::DoNotOptimize(hits);
    });
    state.counters["pages"] = pages;
    state.counters["first_read_ms"] = reading * 1000;
    state.counters["first_read_x_raw_reads"] = reading / base.wall;
    state.counters["hits_per_search"] = static_cast<double>(found) / state.iterations();
}
BENCHMARK(CourseSearchAfterPagesRead)->Unit(benchmark::kMillisecond);

// The same through the dialog: a query typed, the list of results filled
// and laid out.
void SearchDialogListsResults(benchmark::State& state) {
    app::CourseSearch search(QStringLiteral(COURSE_DIR));
    search.pageCount();
    QWidget window;
    app::SearchDialog dialog(search, &window);
    dialog.show();
    std::size_t k = 0;
    for (auto _ : state) {
        dialog.edit()->setText(QString::fromUtf8(kQueries[k++ % std::size(kQueries)]));
        dialog.results()->doItemsLayout();
        QCoreApplication::processEvents();
    }
}
BENCHMARK(SearchDialogListsResults)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox --disable-gpu");
    app::prepareEnvironment();
    QApplication application(argc, argv);
    widgets::Dialogs::setFailWhenUnanswered(true);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
