// The results at full size: removing duplicates from 1,000,000 result lines (in the C locale and in
// en_US), filling the grid with them (the tab opened, columns sized), copying them all (Select All,
// Copy) from the memo and from the grid, saving them as CSV, saving a workbook of 100,000 grid rows,
// and the resident memory of the main window holding 1,000,000 lines in the memo's model and in the
// grid.
//
//     bench_results            (runs offscreen unless a platform is chosen)

#include <app/EditCommands.h>
#include <app/MainWindow.h>
#include <app/MainWindowLayout.h>
#include <app/ResultsPanel.h>
#include <app/Sites.h>
#include <app/Startup.h>
#include <capture/Export.h>
#include <capture/GridModel.h>
#include <capture/ResultsTable.h>
#include <platform/Dialogs.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QListView>
#include <QLocale>
#include <QMainWindow>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <ctime>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

constexpr qsizetype MillionLines = 1'000'000;
constexpr qsizetype WorkbookRows = 100'000;

// Records shaped like captured ones (twelve fields, about 170 characters as a line); about one in
// five repeats an earlier one, some in other letter case.
hvx::ListingRecords resultRecords(qsizetype count)
{
    static const QStringList cities{u"Los Angeles"_s, u"San Francisco"_s, u"Washington"_s, u"Chicago"_s,
                                    u"New York"_s,    u"Houston"_s,       u"Phoenix"_s};
    hvx::ListingRecords records;
    records.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        const qsizetype n = (i % 5 == 4) ? (i * 7919) % (i + 1) : i;
        QString name = u"Business %1 & Sons, \"Quality\" Services"_s.arg(n);
        if (n != i && (i & 1))
            name = name.toUpper();
        records.append(hvx::ListingRecord::fromValues(
            {name,
             u"(555) %1-%2"_s.arg(n % 900 + 100).arg(n % 10000, 4, 10, QChar(u'0')),
             u"%1 Main St"_s.arg(n % 9000),
             QString::number(90000 + n % 1000),
             cities.at(n % cities.size()),
             u"CA"_s,
             u"https://www.example%1.com"_s.arg(n),
             u"https://www.yellowpages.com/mip/%1"_s.arg(n),
             u"info@example%1.com"_s.arg(n),
             {},
             {},
             u"Hotels, Motels, Lodging"_s}));
    }
    return records;
}

const hvx::ListingRecords& millionLines()
{
    static const hvx::ListingRecords records = resultRecords(MillionLines);
    return records;
}

long residentKiB()
{
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    }
    return -1;
}

double processCpuMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// Layout, models and views as the window has them.
struct Panel {
    QMainWindow window;
    std::unique_ptr<hvx::MainWindowLayout> controls = std::make_unique<hvx::MainWindowLayout>(window);
    hvx::ResultsPanel panel{*controls, &window, [] { return nullptr; }};

    Panel()
    {
        QObject::connect(controls->resultsTabs(), &QTabWidget::currentChanged, &panel,
                         &hvx::ResultsPanel::pageChanged);
        window.resize(1122, 642);
        window.show();
        QCoreApplication::processEvents();
    }
    void openGrid() { controls->resultsTabs()->setCurrentWidget(controls->gridPage()); }
    void openMemo() { controls->resultsTabs()->setCurrentWidget(controls->resultsPage()); }
};

// The engine's helper processes (zygote, renderers) below this one, by their parent links.
long helperProcessesResidentKiB()
{
    QHash<long, long> parentOf;
    QHash<long, long> residentOf;
    for (const QString& entry : QDir(u"/proc"_s).entryList(QDir::Dirs)) {
        bool isPid = false;
        const long pid = entry.toLong(&isPid);
        if (!isPid)
            continue;
        QFile status(u"/proc/"_s + entry + u"/status"_s);
        if (!status.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("PPid:"))
                parentOf.insert(pid, line.mid(5).trimmed().toLong());
            else if (line.startsWith("VmRSS:"))
                residentOf.insert(pid, line.mid(6).trimmed().split(' ').first().toLong());
        }
    }
    const long self = long(QCoreApplication::applicationPid());
    long total = 0;
    for (auto it = parentOf.cbegin(); it != parentOf.cend(); ++it) {
        for (long ancestor = it.value(); ancestor > 1; ancestor = parentOf.value(ancestor, 0)) {
            if (ancestor == self) {
                total += residentOf.value(it.key());
                break;
            }
        }
    }
    return total;
}

// Runs first, so that the figure is the window's holding and not what earlier runs left behind: the
// whole main window, started as the program starts it (sites unreachable), with 1,000,000 lines in
// the memo and the grid.
void BM_MemoryOfMillionLines(benchmark::State& state)
{
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    // Captured lines are journaled here; a journal left by another run would be offered back at start.
    qputenv("XDG_STATE_HOME", (config.path() + u"/state"_s).toUtf8());
    for (auto _ : state) {
        const long before = residentKiB();
        {
            hvx::ScopedDialogAnswerer quiet; // the first start's version-mode messages
            hvx::MainWindow window(hvx::Sites(u"http://127.0.0.1:9"_s, u"http://127.0.0.1:9"_s));
            window.start();
            window.results().appendRecords(resultRecords(MillionLines));
            window.controls().resultsTabs()->setCurrentWidget(window.controls().gridPage());
            QCoreApplication::processEvents();
            const long held = residentKiB();
            state.counters["rss_MiB"] = double(held) / 1024.0;
            state.counters["added_MiB"] = double(held - before) / 1024.0;
            state.counters["engine_helpers_MiB"] = double(helperProcessesResidentKiB()) / 1024.0;
        }
    }
}
BENCHMARK(BM_MemoryOfMillionLines)->Iterations(1)->Unit(benchmark::kMillisecond);

// In the C locale (LANG=C.UTF-8, as on a bare server or CI) Qt's collator makes a key by copying the
// line, so the sort is most of the work; in a user's locale ICU's keys are, so both are measured.
void BM_RemoveDuplicates(benchmark::State& state, const char* localeName)
{
    const QLocale previous;
    QLocale::setDefault(QLocale(QString::fromLatin1(localeName)));
    const hvx::ListingRecords& lines = millionLines();
    qsizetype kept = 0;
    double threadsMilliseconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        hvx::ResultsTable table;
        table.appendRecords(lines);
        const double cpuBefore = processCpuMilliseconds();
        state.ResumeTiming();
        table.removeDuplicatesAndSort();
        state.PauseTiming();
        threadsMilliseconds += processCpuMilliseconds() - cpuBefore;
        kept = table.lineCount();
        state.ResumeTiming();
    }
    QLocale::setDefault(previous);
    state.counters["lines"] = double(lines.size());
    state.counters["kept"] = double(kept);
    // The work of every thread: on a busy machine the wall time says little, this still does.
    state.counters["all_threads_cpu_ms"] = threadsMilliseconds / double(state.iterations());
}
BENCHMARK_CAPTURE(BM_RemoveDuplicates, C, "C")->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RemoveDuplicates, en_US, "en_US")->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_GridFill(benchmark::State& state)
{
    Panel panel;
    panel.panel.results().appendRecords(millionLines());
    for (auto _ : state) {
        panel.openGrid();
        QCoreApplication::processEvents();
        state.PauseTiming();
        panel.openMemo();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["rows"] = double(panel.panel.grid().rowCount());
}
BENCHMARK(BM_GridFill)->Iterations(3)->Unit(benchmark::kMillisecond);

// Select All and Copy on 1,000,000 lines: the memo's lines, then every cell of the grid, as text for
// the clipboard (the clipboard itself is left out: what a desktop does with it is not ours).
void BM_CopyAll(benchmark::State& state, bool grid)
{
    Panel panel;
    panel.panel.results().appendRecords(millionLines());
    if (grid)
        panel.openGrid();
    QCoreApplication::processEvents();
    QAbstractItemView* view = grid ? static_cast<QAbstractItemView*>(panel.controls->gridView())
                                   : panel.controls->resultsView();
    qsizetype characters = 0;
    for (auto _ : state) {
        view->selectAll();
        characters = hvx::SelectedCellsAsText(*view->selectionModel()).size();
        state.PauseTiming();
        view->clearSelection();
        state.ResumeTiming();
    }
    state.counters["rows"] = double(view->model()->rowCount());
    state.counters["MiB"] = double(characters) * 2.0 / (1024.0 * 1024.0);
}
BENCHMARK_CAPTURE(BM_CopyAll, lines, false)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CopyAll, grid, true)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_CsvSave(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"results.csv"_s);
    for (auto _ : state) {
        if (!hvx::SaveRecordsAsCsv(millionLines(), path))
            state.SkipWithError("CSV save failed");
    }
    state.counters["MiB"] = double(QFile(path).size()) / (1024.0 * 1024.0);
}
BENCHMARK(BM_CsvSave)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_WorkbookSave(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"results.xlsx"_s);
    hvx::GridModel grid;
    grid.fill(resultRecords(WorkbookRows));
    for (auto _ : state) {
        if (!hvx::SaveGridAsWorkbook(grid, path))
            state.SkipWithError("workbook save failed");
    }
    state.counters["rows"] = double(grid.rowCount());
    state.counters["MiB"] = double(QFile(path).size()) / (1024.0 * 1024.0);
}
BENCHMARK(BM_WorkbookSave)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    hvx::PrepareWebEngine();
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
