// One harvest from start to finish, as a user does it in the window: three sample result pages
// linked by "Next" on a loopback server, Capture, remove duplicates, an edit in the grid, then the
// CSV and the workbook saved and read back (the workbook by a real spreadsheet reader).
// Real Qt WebEngine, offscreen.

#include <app/CapturePanel.h>
#include <app/MainWindow.h>
#include <app/SettingsStore.h>
#include <app/MainWindowLayout.h>
#include <app/Sites.h>
#include <browser/ImageSwitchingBrowser.h>
#include <browser/StaticHtmlEngine.h>
#include <capture/GridModel.h>
#include <capture/PageRecords.h>
#include <capture/ResultsTable.h>
#include <extract/ListingText.h>
#include <platform/Dialogs.h>
#include <support/CsvFields.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QCollator>
#include <QFile>
#include <QLineEdit>
#include <QListView>
#include <QLocale>
#include <QSet>
#include <QTableView>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <support/FixtureServer.h>
#include <support/PageWaits.h>
#include <support/TestFiles.h>
#include <support/WorkbookReader.h>

using namespace Qt::StringLiterals;

namespace {

const QString SamplesDir = QStringLiteral(HVX_SOURCE_DIR "/resources/samples");

QByteArray csvOf(const QStringList& lines)
{
    QByteArray csv;
    for (const QString& line : lines)
        csv += line.toUtf8() + "\r\n";
    return csv;
}

} // namespace

class HarvestEndToEndTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void captureDeduplicateEditAndSave();

private:
    const hvx::MainWindowLayout& controls() const { return m_window->controls(); }
    QString countCaption() const
    {
        return controls().resultsTabs()->tabText(controls().resultsTabs()->indexOf(controls().resultsPage()));
    }
    QStringList expectedLinesOfAllPages() const;
    void editGridCell(int row, int column, const QString& text);

    QTemporaryDir m_dir;
    std::unique_ptr<hvx::test::FixtureServer> m_server;
    std::unique_ptr<hvx::ScopedDialogAnswerer> m_startAnswerer;
    std::unique_ptr<hvx::MainWindow> m_window;
};

void HarvestEndToEndTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    qputenv("XDG_CONFIG_HOME", m_dir.path().toUtf8());
    // Captured lines are journaled here; a journal left by another run would be offered back at start.
    qputenv("XDG_STATE_HOME", (m_dir.path() + u"/state"_s).toUtf8());
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // The saved workbook is read back with a real spreadsheet reader; without it the test proves
    // nothing, so it fails rather than passing by skipping.
    QVERIFY2(hvx::test::WorkbookReaderAvailable(), "python3-openpyxl is not installed (setup.sh installs it)");

    m_server = std::make_unique<hvx::test::FixtureServer>(SamplesDir);
    QVERIFY2(m_server->listen(), qPrintable(m_server->errorString()));
    const QString site = m_server->url(u"/"_s).toString(QUrl::StripTrailingSlash);
    // Start-up's own boxes (the engine's first-run notice) are answered apart from the harvest's.
    m_startAnswerer = std::make_unique<hvx::ScopedDialogAnswerer>();
    m_window = std::make_unique<hvx::MainWindow>(hvx::Sites(site, site));
    m_window->start();
    m_window->settings().setPauseSeconds(0);
    m_startAnswerer.reset();
}

// What the three pages hold, read from the saved files by the static engine: the lines a capture
// must produce, in page order.
QStringList HarvestEndToEndTest::expectedLinesOfAllPages() const
{
    QStringList lines;
    for (int page = 1; page <= 3; ++page) {
        const QString path = u"/results-p%1.html"_s.arg(page);
        const auto document =
            hvx::StaticHtmlDocument::parse(hvx::test::ReadFileBytes(SamplesDir + path), m_server->url(path));
        lines += hvx::ResultLinesOfPage(hvx::ExtractListingText(document.get()));
    }
    return lines;
}

// Types into a grid cell the way a user does: the cell's editor, the text, Enter.
void HarvestEndToEndTest::editGridCell(int row, int column, const QString& text)
{
    QTableView* grid = controls().gridView();
    const QModelIndex index = grid->model()->index(row, column);
    grid->setCurrentIndex(index);
    grid->edit(index);
    auto* editor = grid->viewport()->findChild<QLineEdit*>();
    QVERIFY2(editor, "the grid opened no editor");
    editor->selectAll();
    QTest::keyClicks(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
}

void HarvestEndToEndTest::captureDeduplicateEditAndSave()
{
    // Capture from the first result page to the last.
    QVERIFY(hvx::test::waitForLoad(m_window->browser()->page(), [&] {
        m_window->browser()->navigate(m_server->url(u"/results-p1.html"_s).toString());
    }));
    hvx::ScopedDialogAnswerer answerer;
    controls().captureButton()->click();
    QTRY_VERIFY_WITH_TIMEOUT(!m_window->capturePanel().isRunning(), 90000);

    const QStringList expected = expectedLinesOfAllPages();
    const QStringList captured = m_window->results().lines();
    QCOMPARE(captured, expected);
    QCOMPARE(countCaption(), u"Results (%1 lines)"_s.arg(expected.size()));
    QCOMPARE(m_window->windowTitle(),
             u"HVX - A total of %1 addresses have been scraped!"_s.arg(expected.size()));
    QCOMPARE(answerer.messages().size(), 1);
    QVERIFY(answerer.messages().first().text.startsWith(
        u"A total of %1 addresses have been scraped!\r"_s.arg(expected.size())));

    // The sample pages repeat a sponsored listing and each ends in an empty line: both are duplicates.
    const QSet<QString> distinct(expected.begin(), expected.end());
    QVERIFY(distinct.size() < expected.size());
    controls().removeDuplicatesButton()->click();
    const QStringList unique = m_window->results().lines();
    QCOMPARE(unique.size(), distinct.size());
    QCOMPARE(QSet<QString>(unique.begin(), unique.end()), distinct);
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    for (qsizetype i = 1; i < unique.size(); ++i)
        QVERIFY2(collator.compare(unique.at(i - 1), unique.at(i)) <= 0, qPrintable(unique.at(i)));
    QCOMPARE(controls().resultsView()->model()->rowCount(), unique.size());
    QCOMPARE(countCaption(), u"Results (%1 lines)"_s.arg(unique.size()));

    // The grid: one row per line, one cell per field; an edit stays in the grid.
    controls().resultsTabs()->setCurrentWidget(controls().gridPage());
    QAbstractItemModel* grid = controls().gridView()->model();
    QCOMPARE(grid->rowCount(), unique.size());
    const int lastRow = grid->rowCount() - 1;
    QCOMPARE(grid->index(lastRow, 0).data().toString(), hvx::test::CsvFields(unique.last()).first());
    editGridCell(lastRow, 0, u"Renamed, \"Corner\" Pizza"_s);
    // The editor hands its text to the grid once the event loop runs.
    QTRY_COMPARE(grid->index(lastRow, 0).data().toString(), u"Renamed, \"Corner\" Pizza"_s);
    QCOMPARE(m_window->results().lines(), unique);

    // CSV: the memo's lines.
    const QString csvPath = m_dir.filePath(u"hvx1.csv"_s);
    answerer.queueFileName(csvPath);
    controls().saveCsvButton()->click();
    QCOMPARE(hvx::test::ReadFileBytes(csvPath), csvOf(unique));

    // Workbook: the grid's cells, the edit included.
    const QString workbookPath = m_dir.filePath(u"harvest.xlsx"_s);
    answerer.queueFileName(workbookPath);
    controls().saveWorkbookButton()->click();
    QCOMPARE(answerer.messages().size(), 1); // no failure box after the closing message
    const auto rows = hvx::test::ReadWorkbookRows(workbookPath, grid->columnCount());
    QVERIFY(rows);
    // The column names first, then the grid's rows.
    QCOMPARE(rows->size(), unique.size() + 1);
    QCOMPARE(rows->at(0), hvx::ListingFieldNames());
    for (int row = 0; row < unique.size(); ++row) {
        QStringList cells = hvx::test::CsvFields(unique.at(row));
        if (row == lastRow)
            cells[0] = u"Renamed, \"Corner\" Pizza"_s;
        while (cells.size() < grid->columnCount())
            cells.append(QString());
        QCOMPARE(rows->at(row + 1), cells);
    }
}

int main(int argc, char* argv[])
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    HarvestEndToEndTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_harvestendtoend.moc"
