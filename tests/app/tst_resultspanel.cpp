// The results panel on a bare window: count captions, the grid filled when its tab opens, clearing,
// and the CSV and workbook saves with their dialogs, status window and failure messages.

#include <app/MainWindowLayout.h>
#include <app/ResultsPanel.h>
#include <app/SaveNames.h>
#include <app/StatusWindow.h>
#include <capture/GridModel.h>
#include <capture/ResultsTable.h>
#include <platform/Dialogs.h>
#include <support/CsvFields.h>

#include <QAction>
#include <QApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QLocale>
#include <QMainWindow>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTableView>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <support/TestFiles.h>

#include <memory>

using namespace Qt::StringLiterals;
using hvx::FileDialogOptions;

namespace {

// Builds one result line as the panel stores it: twelve quoted, comma-separated fields (name,
// phone, street, a ZIP field that begins with a no-break space, city, state, five empty fields,
// then the category). That count matches the grid's 12 columns and the 12 column names of a CSV
// header.
QString lineOf(const QString& name, const QString& street = u"1 Main St"_s)
{
    return u"\""_s + name + u"\",\"(555) 010-0000\",\""_s + street +
           u"\",\"\u00A090001\",\"Los Angeles\",\"CA\",\"\",\"\",\"\",\"\",\"\",\"Hotels\""_s;
}

// The dialogs as they open in `folder`, suggesting `stem` with their own suffix.
FileDialogOptions csvDialog(const QString& folder, const QString& stem)
{
    return {u"Save data as..."_s, u"CSV database or excel text file (*.csv);;Text file (*.txt)"_s,
            folder + u"/"_s + stem + u".csv"_s, u"csv"_s};
}

FileDialogOptions workbookDialog(const QString& folder, const QString& stem)
{
    return {u"Save to EXCEL, Salvare, guardar, sauvegarder... (Please add extension XLS or XLSX)"_s,
            u"Excel file (*.xls*)"_s, folder + u"/"_s + stem + u".xlsx"_s, u"xlsx"_s};
}

// ISO form, the same day suffix a suggested name ends with when the panel dates it with the
// current day.
QString today()
{
    return QDate::currentDate().toString(Qt::ISODate);
}
// In a failed workbook save the test expects this text to be followed directly by the target path,
// with no separator.
const QString WorkbookFailure =
    u"Data cannot be saved to XLS! Is EXCEL installed on your PC? Please make sure this folder is writable first!"_s;

} // namespace

// Each test gets a fresh shown window, layout, status window and panel, so settings toggled in one
// test do not reach the next.
class ResultsPanelTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void countCaptions();
    void memoScrollsToTheLongestLine();
    void gridFollowsTheTab();
    void gridEditsKept_data();
    void gridEditsKept();
    void gridColumnsFitTheirContent();
    void clearing();
    void csvSave();
    void csvSaveCancelled();
    void csvAfterWorkbookShowsCsvSettings();
    void workbookSave();
    void saveFailures_data();
    void saveFailures();
    void saveDialogsSuggestTheSearchAndKeepTheFolder();
    void suggestedNames_data();
    void suggestedNames();
    void byteOrderMark();
    void closeQuestion_data();
    void closeQuestion();
    void nothingUnsavedAsksNothing();

private:
    // Shortcuts into the layout; opening the grid tab is what fills the grid, and opening the memo
    // tab leaves it so a later return can refill it.
    const hvx::MainWindowLayout& controls() const { return *m_controls; }
    hvx::ResultsTable& results() { return m_panel->results(); }
    QString captionOfResults() const
    {
        return controls().resultsTabs()->tabText(controls().resultsTabs()->indexOf(controls().resultsPage()));
    }
    void openGrid() { controls().resultsTabs()->setCurrentWidget(controls().gridPage()); }
    void openMemo() { controls().resultsTabs()->setCurrentWidget(controls().resultsPage()); }

    QTemporaryDir m_dir;
    std::unique_ptr<QMainWindow> m_window;
    std::unique_ptr<hvx::MainWindowLayout> m_controls;
    // Created with the window as its argument and not deleted here; the panel reaches it only
    // through the getter given in init.
    hvx::StatusWindow* m_status = nullptr;
    std::unique_ptr<hvx::ResultsPanel> m_panel;
};

// Fixes the default locale so any locale-dependent text the panel writes matches the English
// strings these tests expect on every machine.
void ResultsPanelTest::initTestCase()
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

// The save folder is the temporary directory, which is why every first dialog is expected to open
// there. The window is shown because several checks depend on real visibility and laid-out widths.
void ResultsPanelTest::init()
{
    m_window = std::make_unique<QMainWindow>();
    m_controls = std::make_unique<hvx::MainWindowLayout>(*m_window);
    m_status = new hvx::StatusWindow(m_window.get());
    m_panel = std::make_unique<hvx::ResultsPanel>(*m_controls, m_window.get(), [this] { return m_status; });
    m_panel->setSaveFolder(m_dir.path());
    m_window->resize(1000, 700);
    m_window->show();
}

// The panel was built on the layout and the layout on the window, so they are reset in that order
// and none outlives what it holds.
void ResultsPanelTest::cleanup()
{
    m_panel.reset();
    m_controls.reset();
    m_window.reset();
}

// Before any append the tab still shows its starting caption; appending even zero records switches
// it to a count.
void ResultsPanelTest::countCaptions()
{
    QCOMPARE(captionOfResults(), u"CSV Results (text)"_s);
    // A page without listings still writes the caption.
    results().appendRecords(hvx::test::RecordsOf({}));
    QCOMPARE(captionOfResults(), u"Results (0 lines)"_s);
    results().appendRecords(hvx::test::RecordsOf({lineOf(u"b"_s), lineOf(u"A"_s), lineOf(u"B"_s)}));
    QCOMPARE(captionOfResults(), u"Results (3 lines)"_s);
    QCOMPARE(controls().resultsView()->model()->rowCount(), 3);

    // From b, A, B the test expects b and B to count as one line, keeping b, which came first, and
    // the two survivors ordered A, b.
    m_panel->removeDuplicates();
    QCOMPARE(captionOfResults(), u"Results (2 lines)"_s);
    QCOMPARE(results().lines(), (QStringList{lineOf(u"A"_s), lineOf(u"b"_s)}));

    // Clearing asks first: No keeps every line, Yes empties the results.
    {
        // The answerer takes the place of the real message box: each queued button answers the
        // next question, and every message shown is recorded. The button and the menu action both
        // reach the same question, and the question names the line count.
        hvx::ScopedDialogAnswerer answerer;
        answerer.queueButton(QMessageBox::No);
        controls().clearLinesButton()->click();
        QCOMPARE(answerer.messages().size(), 1);
        QCOMPARE(answerer.messages().at(0).text, u"Remove all 2 lines?"_s);
        QCOMPARE(answerer.messages().at(0).kind, hvx::MessageKind::Question);
        QCOMPARE(results().lineCount(), 2);
        answerer.queueButton(QMessageBox::Yes);
        controls().clearLinesAction()->trigger();
        QCOMPARE(answerer.messages().size(), 2);
    }
    QCOMPARE(captionOfResults(), u"Results (0 lines)"_s);
    // With nothing left, nothing is asked.
    hvx::ScopedDialogAnswerer quiet;
    m_panel->clearAll();
    QVERIFY(quiet.messages().isEmpty());
}

void ResultsPanelTest::memoScrollsToTheLongestLine()
{
    QListView* memo = controls().resultsView();
    results().appendRecords(hvx::test::RecordsOf({lineOf(u"A"_s)}));
    const QString longLine = lineOf(u"B"_s, QString(400, u'x'));
    results().appendRecords(hvx::test::RecordsOf({lineOf(u"C"_s), longLine}));
    QCoreApplication::processEvents();
    // The horizontal scroll range plus the visible width must reach the pixel width of the
    // 400-character line, so its end can be scrolled into view. QTRY allows for layout that
    // finishes after events.
    const int needed = memo->fontMetrics().horizontalAdvance(longLine);
    QTRY_VERIFY2(memo->horizontalScrollBar()->maximum() + memo->viewport()->width() >= needed,
                 qPrintable(u"scrolls to %1 px of %2"_s
                                .arg(memo->horizontalScrollBar()->maximum() + memo->viewport()->width())
                                .arg(needed)));
}

// The first name holds doubled quotes and the street holds a comma: the grid must show them as
// Joe's "Pizza" and as one street field, not split at the comma.
void ResultsPanelTest::gridFollowsTheTab()
{
    const QStringList lines{lineOf(u"Joe's \"\"Pizza\"\""_s, u"12 Oak Ave, Suite 4"_s), lineOf(u"Acme"_s)};
    results().appendRecords(hvx::test::RecordsOf(lines));
    QTableView* grid = controls().gridView();
    // The grid stays empty until its tab is opened.
    QCOMPARE(grid->model()->rowCount(), 0);

    openGrid();
    QCOMPARE(grid->model()->rowCount(), 2);
    QCOMPARE(grid->model()->columnCount(), 12);
    QCOMPARE(grid->model()->index(0, 0).data().toString(), u"Joe's \"Pizza\""_s);
    QCOMPARE(grid->model()->index(0, 2).data().toString(), u"12 Oak Ave, Suite 4"_s);

    // An edit made through the view's own editor, as a user makes it.
    grid->setCurrentIndex(grid->model()->index(1, 0));
    grid->edit(grid->currentIndex());
    auto* editor = grid->findChild<QLineEdit*>();
    QVERIFY(editor);
    editor->selectAll();
    QTest::keyClicks(editor, u"Zeta"_s);
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_COMPARE(grid->model()->index(1, 0).data().toString(), u"Zeta"_s);
    QCOMPARE(results().lines(), lines);
    // The grid names its columns, and says where its edits go.
    QVERIFY(!grid->horizontalHeader()->isHidden());
    QCOMPARE(grid->model()->headerData(8, Qt::Horizontal).toString(), u"E-mail"_s);
    QVERIFY(controls().gridEditsNote()->isVisible());
    QVERIFY(controls().gridEditsNote()->text().contains(u"Excel"_s));
}

// Opening the grid again refills it only when the results changed since; edits are dropped only
// after the user agreed.
void ResultsPanelTest::gridEditsKept_data()
{
    // "answer" is 0 in rows where no question is expected; it is queued only when "asked" is true.
    QTest::addColumn<bool>("edit");
    QTest::addColumn<bool>("resultsChange");
    QTest::addColumn<int>("answer"); // QMessageBox::StandardButton, when asked
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("refilled");

    QTest::newRow("nothing changed") << false << false << 0 << false << false;
    QTest::newRow("an edit, the same results: kept, nothing asked") << true << false << 0 << false << false;
    QTest::newRow("new results, no edit: refilled, nothing asked") << false << true << 0 << false << true;
    QTest::newRow("both changed, the user keeps the edits")
        << true << true << int(QMessageBox::No) << true << false;
    QTest::newRow("both changed, the user refills") << true << true << int(QMessageBox::Yes) << true << true;
}

// Fills the grid, optionally edits a cell, leaves for the memo, optionally adds a record, then
// reopens the grid. A modelReset signal is counted as one refill.
void ResultsPanelTest::gridEditsKept()
{
    QFETCH(bool, edit);
    QFETCH(bool, resultsChange);
    QFETCH(int, answer);
    QFETCH(bool, asked);
    QFETCH(bool, refilled);

    results().appendRecords(hvx::test::RecordsOf({lineOf(u"Alpha"_s), lineOf(u"Beta"_s)}));
    openGrid();
    QAbstractItemModel* grid = controls().gridView()->model();
    if (edit)
        QVERIFY(grid->setData(grid->index(1, 0), u"Beta, corrected"_s));
    openMemo();
    if (resultsChange)
        results().appendRecords(hvx::test::RecordsOf({lineOf(u"Gamma"_s)}));

    hvx::ScopedDialogAnswerer answerer;
    if (asked)
        answerer.queueButton(QMessageBox::StandardButton(answer));
    QSignalSpy reset(grid, &QAbstractItemModel::modelReset);
    openGrid();

    // The question counts the edited cells, here exactly 1.
    QCOMPARE(answerer.messages().size(), asked ? 1 : 0);
    if (asked) {
        QCOMPARE(answerer.messages().at(0).kind, hvx::MessageKind::Question);
        QCOMPARE(answerer.messages().at(0).text,
                 u"The results have changed since the grid was filled, and 1 of its cells were edited.\r"
                 u"Fill the grid again from the results? The edits will be lost."_s);
    }
    QCOMPARE(reset.size(), refilled ? 1 : 0);
    // A refill takes the current line count (3 when Gamma was added); a kept grid keeps its 2
    // rows.
    QCOMPARE(grid->rowCount(), refilled ? int(results().lineCount()) : 2);
    QCOMPARE(grid->index(1, 0).data().toString(), edit && !refilled ? u"Beta, corrected"_s : u"Beta"_s);
    // The results themselves never take an edit.
    QCOMPARE(results().record(1).value(hvx::ListingField::Name), u"Beta"_s);
}

// The street column must be at least the text's advance plus 4 px, and the narrow State column
// (index 5) must come out smaller, so widths follow content rather than being equal.
void ResultsPanelTest::gridColumnsFitTheirContent()
{
    const QString longStreet = u"1234 Extraordinarily Long Boulevard Name, Building C"_s;
    results().appendRecords(hvx::test::RecordsOf({lineOf(u"A"_s, longStreet)}));
    openGrid();
    const QTableView* grid = controls().gridView();
    const QFontMetrics metrics(grid->font());
    const int streetWidth = grid->horizontalHeader()->sectionSize(2);
    QVERIFY2(streetWidth >= metrics.horizontalAdvance(longStreet) + 4,
             qPrintable(u"street column %1 px"_s.arg(streetWidth)));
    QVERIFY(grid->horizontalHeader()->sectionSize(5) < streetWidth);
}

void ResultsPanelTest::clearing()
{
    results().appendRecords(hvx::test::RecordsOf({lineOf(u"A"_s), lineOf(u"B"_s)}));
    openGrid();
    QCOMPARE(controls().gridView()->model()->rowCount(), 2);
    // A capture starting empties the grid, but not the user's edits.
    QAbstractItemModel* grid = controls().gridView()->model();
    // With an edited cell, clearGrid (as a capture starting calls it) must leave both rows in
    // place.
    QVERIFY(grid->setData(grid->index(0, 1), u"(555) 999-0000"_s));
    m_panel->clearGrid();
    QCOMPARE(grid->rowCount(), 2);
    // After fillGrid refills from the results, the next clearGrid empties the grid while the
    // results keep their 2 lines.
    m_panel->fillGrid();
    m_panel->clearGrid();
    QCOMPARE(controls().gridView()->model()->rowCount(), 0);
    QCOMPARE(results().lineCount(), 2);

    // Leaving and reopening the tab refills the grid, so clearAll is seen to empty both views.
    openMemo();
    openGrid();
    hvx::ScopedDialogAnswerer answerer;
    answerer.queueButton(QMessageBox::Yes);
    m_panel->clearAll();
    QCOMPARE(controls().gridView()->model()->rowCount(), 0);
    QCOMPARE(controls().resultsView()->model()->rowCount(), 0);
}

void ResultsPanelTest::csvSave()
{
    results().appendRecords(hvx::test::RecordsOf({lineOf(u"\u00C9toile"_s), lineOf(u"B"_s)}));
    const QString path = m_dir.filePath(u"hvx1.csv"_s);
    hvx::ScopedDialogAnswerer answerer;
    answerer.queueFileName(path);
    m_panel->saveCsv();

    // With no search address set, the suggested name uses the default stem dated today.
    QCOMPARE(answerer.fileDialogs(), QList<FileDialogOptions>{csvDialog(m_dir.path(), u"harvexa-results-"_s + today())});
    QVERIFY(answerer.messages().isEmpty());
    // Each line is written as UTF-8 and ends in CR LF; the accented name checks the encoding.
    QCOMPARE(hvx::test::ReadFileBytes(path),
             (lineOf(u"\u00C9toile"_s) + u"\r\n"_s + lineOf(u"B"_s) + u"\r\n"_s).toUtf8());
    QCOMPARE(m_window->statusBar()->currentMessage(), u"Saved 2 lines to "_s + path);

    // With the save button's setting on, the column names come first.
    controls().csvColumnNamesAction()->trigger();
    QVERIFY(m_panel->csvColumnNames());
    answerer.queueFileName(path);
    m_panel->saveCsv();
    // Split on LF, a header plus 2 lines gives 4 pieces: the last is the empty text after the
    // final LF, and each of the others still ends in CR.
    const QList<QByteArray> lines = hvx::test::ReadFileBytes(path).split('\n');
    QCOMPARE(lines.size(), 4);
    QCOMPARE(lines.at(0), QByteArray("\"Name\",\"Phone\",\"Street\",\"ZIP\",\"City\",\"State\",\"Web site\","
                                     "\"Listing page\",\"E-mail\",\"Longitude\",\"Latitude\",\"Categories\"\r"));
    QCOMPARE(lines.at(1), lineOf(u"\u00C9toile"_s).toUtf8() + '\r');
    // Toggles the setting back so the test ends with it as it began.
    controls().csvColumnNamesAction()->trigger();
}

void ResultsPanelTest::csvSaveCancelled()
{
    results().appendRecords(hvx::test::RecordsOf({lineOf(u"A"_s)}));
    hvx::ScopedDialogAnswerer answerer;
    // An empty file name stands for a cancelled dialog: one dialog opens and no message follows.
    answerer.queueFileName(QString());
    m_panel->saveCsv();
    QCOMPARE(answerer.fileDialogs().size(), 1);
    QVERIFY(answerer.messages().isEmpty());
}

// With no results, a workbook save and then a CSV save both run. The CSV dialog must carry its own
// title, filter and suffix rather than the workbook's, and the empty CSV file must still be
// written.
void ResultsPanelTest::csvAfterWorkbookShowsCsvSettings()
{
    const QString empty = m_dir.filePath(u"empty.csv"_s);
    hvx::ScopedDialogAnswerer answerer;
    answerer.queueFileName(m_dir.filePath(u"first.xlsx"_s));
    answerer.queueFileName(empty);
    m_panel->saveWorkbook();
    m_panel->saveCsv();

    const QString stem = u"harvexa-results-"_s + today();
    QCOMPARE(answerer.fileDialogs(),
             (QList<FileDialogOptions>{workbookDialog(m_dir.path(), stem), csvDialog(m_dir.path(), stem)}));
    QVERIFY(answerer.messages().isEmpty());
    QVERIFY(QFile::exists(empty));
    QCOMPARE(hvx::test::ReadFileBytes(empty), QByteArray());
}

void ResultsPanelTest::workbookSave()
{
    results().appendRecords(hvx::test::RecordsOf({lineOf(u"A"_s), lineOf(u"B"_s)}));
    openGrid();
    const QString path = m_dir.filePath(u"results.xlsx"_s);
    hvx::ScopedDialogAnswerer answerer;
    answerer.queueFileName(path);

    // What the status window shows while the finished save is left on screen.
    bool shownDuringWait = false;
    QString messageDuringWait;
    QTimer::singleShot(300, this, [&] {
        shownDuringWait = m_status->isVisible();
        messageDuringWait = m_status->message();
    });
    m_panel->saveWorkbook();

    QVERIFY(answerer.messages().isEmpty());
    QVERIFY(shownDuringWait);
    QCOMPARE(messageDuringWait, u"The data has been saved to file \r"_s + path + u"."_s);
    QVERIFY(!m_status->isVisible());
    // An xlsx workbook is a ZIP archive, so its first two bytes are the ZIP signature "PK".
    QVERIFY(hvx::test::ReadFileBytes(path).startsWith("PK"));
    QCOMPARE(m_window->statusBar()->currentMessage(), u"Saved 2 lines to "_s + path);
}

void ResultsPanelTest::saveFailures_data()
{
    QTest::addColumn<bool>("workbook");
    QTest::newRow("CSV") << false;
    QTest::newRow("workbook") << true;
}

void ResultsPanelTest::saveFailures()
{
    QFETCH(bool, workbook);
    results().appendRecords(hvx::test::RecordsOf({lineOf(u"A"_s)}));
    openGrid();
    // The folder does not exist; the CSV case uses this path as given, with no suffix added.
    const QString path = m_dir.filePath(u"missing/folder/out"_s);
    hvx::ScopedDialogAnswerer answerer;
    answerer.queueFileName(path);
    bool shownDuringWait = false;
    if (workbook) {
        QTimer::singleShot(300, this, [&] { shownDuringWait = m_status->isVisible(); });
        m_panel->saveWorkbook();
    } else {
        m_panel->saveCsv();
    }

    // The message as it always read, then why on a line of its own: the folder is missing.
    QCOMPARE(answerer.messages().size(), 1);
    // The failure text is two CR-separated lines: the fixed message (for a workbook, followed
    // directly by the path) and then the system's reason.
    const QStringList text = answerer.messages().at(0).text.split(u'\r');
    QCOMPARE(text.size(), 2);
    QCOMPARE(text.at(0), workbook ? WorkbookFailure + path : u"Data cannot be saved!"_s);
    QVERIFY2(text.at(1).contains(u"No such file or directory"_s), qPrintable(text.at(1)));
    QVERIFY(controls().resultsTabs()->window()->findChild<QStatusBar*>()->currentMessage().isEmpty());
    QVERIFY(!m_status->isVisible());
    // After a failure the status window still shows its wait, with the saving message left
    // unchanged.
    if (workbook) {
        QVERIFY2(shownDuringWait, "the status window stays up for its wait after a failure too");
        QCOMPARE(m_status->message(), u"The data is being saved..."_s);
    }
    // A failed save leaves the results and the grid rows untouched.
    QCOMPARE(results().lineCount(), 1);
    QCOMPARE(controls().gridView()->model()->rowCount(), 1);
}

void ResultsPanelTest::saveDialogsSuggestTheSearchAndKeepTheFolder()
{
    results().appendRecords(hvx::test::RecordsOf({lineOf(u"A"_s)}));
    // With a search address the stem becomes terms then place, lowercased and hyphen-joined: Pizza
    // plus "San Francisco, CA" gives pizza-san-francisco-ca.
    m_panel->setSearchAddress(QUrl(
        u"https://www.yellowpages.com/search?search_terms=Pizza&geo_location_terms=San+Francisco%2C+CA"_s));
    QVERIFY(QDir(m_dir.path()).mkpath(u"exports"_s));
    const QString exports = m_dir.filePath(u"exports"_s);
    QSignalSpy settingsChanged(m_panel.get(), &hvx::ResultsPanel::settingsChanged);
    hvx::ScopedDialogAnswerer answerer;
    // The CSV save goes into exports; the second, cancelled name answers the workbook dialog,
    // which must already open in exports.
    answerer.queueFileName(exports + u"/mine.csv"_s);
    answerer.queueFileName(QString());
    m_panel->saveCsv();
    openGrid();
    m_panel->saveWorkbook();

    // The first dialog opens where the last session saved; the next one where this save went.
    const QString stem = u"pizza-san-francisco-ca-"_s + today();
    QCOMPARE(answerer.fileDialogs(),
             (QList<FileDialogOptions>{csvDialog(m_dir.path(), stem), workbookDialog(exports, stem)}));
    QCOMPARE(m_panel->saveFolder(), exports);
    // Only the folder change emits the signal; the cancelled save adds none.
    QCOMPARE(settingsChanged.size(), 1);

    // A kept folder that has gone since gives way to one that is there.
    QVERIFY(QDir(exports).removeRecursively());
    // Once the kept folder is removed, saveFolder must answer with another folder that exists.
    QVERIFY(m_panel->saveFolder() != exports);
    QVERIFY(QFileInfo(m_panel->saveFolder()).isDir());
}

void ResultsPanelTest::suggestedNames_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("stem");

    // Each row shows one rule: terms come before place, text is lowercased, decoded spaces, commas
    // and signs become single hyphens, the page number is ignored, accents are folded and a path
    // form gives the same order. An address that names no search falls back to the default stem.
    QTest::newRow("query, + for spaces")
        << u"https://www.yellowpages.com/search?search_terms=pizza&geo_location_terms=San+Francisco%2C+CA"_s
        << u"pizza-san-francisco-ca"_s;
    QTest::newRow("query, %20 for spaces, later page")
        << u"https://www.yellowpages.com/search?search_terms=Interior%20Designers&geo_location_terms=Atlanta%2C%20GA&page=3"_s
        << u"interior-designers-atlanta-ga"_s;
    QTest::newRow("place and terms as a path")
        << u"https://www.yellowpages.com/washington-dc/supermarket"_s << u"supermarket-washington-dc"_s;
    QTest::newRow("accents and signs")
        << u"https://www.yellowpages.com/search?search_terms=Caf%C3%A9+%26+Cr%C3%AApes&geo_location_terms=Miami"_s
        << u"cafe-crepes-miami"_s;
    QTest::newRow("terms only") << u"https://www.yellowpages.com/search?search_terms=../../etc/passwd"_s
                                << u"etc-passwd"_s;
    QTest::newRow("a saved page names no search") << u"file:///home/user/results-p1.html"_s
                                                  << u"harvexa-results"_s;
    QTest::newRow("nothing captured yet") << QString() << u"harvexa-results"_s;
}

void ResultsPanelTest::suggestedNames()
{
    QFETCH(QString, address);
    QFETCH(QString, stem);
    // A fixed day keeps the expected suffix from depending on when the test runs.
    const QDate day(2026, 12, 12);
    QCOMPARE(hvx::SuggestedFileStem(QUrl(address), day), stem + u"-2026-12-12"_s);
}

void ResultsPanelTest::byteOrderMark()
{
    results().appendRecords(hvx::test::RecordsOf({lineOf(u"Z\u00FCrich Caf\u00E9"_s)}));
    QSignalSpy settingsChanged(m_panel.get(), &hvx::ResultsPanel::settingsChanged);
    // Toggling the action turns the mark on and emits settingsChanged once.
    controls().csvByteOrderMarkAction()->trigger();
    QVERIFY(m_panel->csvByteOrderMark());
    QCOMPARE(settingsChanged.size(), 1);

    const QString path = m_dir.filePath(u"marked.csv"_s);
    hvx::ScopedDialogAnswerer answerer;
    answerer.queueFileName(path);
    m_panel->saveCsv();
    // The file is the three mark bytes followed by the UTF-8 line with CR LF.
    QCOMPARE(hvx::test::ReadFileBytes(path),
             "\xEF\xBB\xBF" + (lineOf(u"Z\u00FCrich Caf\u00E9"_s) + u"\r\n"_s).toUtf8());

    // With the column names too, the mark still comes first, once.
    controls().csvColumnNamesAction()->trigger();
    answerer.queueFileName(path);
    m_panel->saveCsv();
    const QByteArray bytes = hvx::test::ReadFileBytes(path);
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF\"Name\","));
    QCOMPARE(bytes.count("\xEF\xBB\xBF"), 1);
    // Both settings are toggled back so the test ends as it began.
    controls().csvColumnNamesAction()->trigger();
    controls().csvByteOrderMarkAction()->trigger();
}

void ResultsPanelTest::closeQuestion_data()
{
    QTest::addColumn<int>("answer");     // QMessageBox::StandardButton
    QTest::addColumn<QString>("saveAs"); // the file the save dialog is given; empty: cancelled
    QTest::addColumn<bool>("closes");

    // Save answers with a CSV save and SaveAll with a workbook save; a cancelled dialog or a
    // missing folder keeps the window open.
    QTest::newRow("save as CSV") << int(QMessageBox::Save) << u"closing.csv"_s << true;
    QTest::newRow("save as CSV, dialog cancelled") << int(QMessageBox::Save) << QString() << false;
    QTest::newRow("save as CSV into a missing folder") << int(QMessageBox::Save) << u"missing/x.csv"_s << false;
    QTest::newRow("save as workbook, grid never opened") << int(QMessageBox::SaveAll) << u"closing.xlsx"_s << true;
    QTest::newRow("close without saving") << int(QMessageBox::Discard) << QString() << true;
    QTest::newRow("cancel") << int(QMessageBox::Cancel) << QString() << false;
}

void ResultsPanelTest::closeQuestion()
{
    QFETCH(int, answer);
    QFETCH(QString, saveAs);
    QFETCH(bool, closes);
    results().appendRecords(hvx::test::RecordsOf({lineOf(u"A"_s), lineOf(u"B"_s), lineOf(u"C"_s)}));
    QVERIFY(m_panel->hasUnsavedWork());

    hvx::ScopedDialogAnswerer answerer;
    answerer.queueButton(QMessageBox::StandardButton(answer));
    // A file name is queued only when the answer starts a save, and it follows the question in the
    // queue, since the question is asked first.
    const bool saving = answer == QMessageBox::Save || answer == QMessageBox::SaveAll;
    if (saving)
        answerer.queueFileName(saveAs.isEmpty() ? QString() : m_dir.filePath(saveAs));
    QCOMPARE(m_panel->confirmClose(), closes);

    const hvx::MessageRequest& question = answerer.messages().at(0);
    QCOMPARE(question.text, u"The 3 result lines were never saved.\rSave them before closing?"_s);
    QCOMPARE(question.kind, hvx::MessageKind::Question);
    QCOMPARE(question.defaultButton, QMessageBox::Save);
    QCOMPARE(question.buttons,
             QMessageBox::Save | QMessageBox::SaveAll | QMessageBox::Discard | QMessageBox::Cancel);
    QCOMPARE(question.captions, (hvx::ButtonCaptions{{QMessageBox::Save, u"Save as CSV"_s},
                                                     {QMessageBox::SaveAll, u"Save as workbook"_s},
                                                     {QMessageBox::Discard, u"Close without saving"_s}}));
    // A save that worked leaves nothing unsaved and every line in the file; anything else keeps the
    // lines, and only a failed save adds its own message.
    QCOMPARE(m_panel->hasUnsavedWork(), !(saving && closes));
    QCOMPARE(results().lineCount(), 3);
    if (saving && closes) {
        const QString path = m_dir.filePath(saveAs);
        if (answer == QMessageBox::Save)
            QCOMPARE(hvx::test::ReadFileBytes(path).count("\r\n"), 3);
        else
            QVERIFY(hvx::test::ReadFileBytes(path).startsWith("PK"));
    }
    // A save into the missing folder adds its own failure message after the question, making 2.
    QCOMPARE(answerer.messages().size(), saveAs.startsWith(u"missing"_s) ? 2 : 1);
}

// With no results, closing asks nothing; after a CSV save there is nothing unsaved.
void ResultsPanelTest::nothingUnsavedAsksNothing()
{
    hvx::ScopedDialogAnswerer answerer;
    QVERIFY(!m_panel->hasUnsavedWork());
    QVERIFY(m_panel->confirmClose());

    results().appendRecords(hvx::test::RecordsOf({lineOf(u"B"_s), lineOf(u"A"_s), lineOf(u"B"_s)}));
    answerer.queueFileName(m_dir.filePath(u"saved.csv"_s));
    m_panel->saveCsv();
    QVERIFY(!m_panel->hasUnsavedWork());
    QVERIFY(m_panel->confirmClose());
    QVERIFY(answerer.messages().isEmpty());

    // De-duplicating changes what a save would write: unsaved again.
    m_panel->removeDuplicates();
    QVERIFY(m_panel->hasUnsavedWork());
    answerer.queueFileName(m_dir.filePath(u"saved.csv"_s));
    m_panel->saveCsv();
    QVERIFY(!m_panel->hasUnsavedWork());

    // An edit in the grid is kept only by a workbook: a CSV save does not cover it.
    openGrid();
    QAbstractItemModel* grid = controls().gridView()->model();
    // A grid edit is kept only by a workbook, so after CSV saves the close question turns to the
    // edits, and Cancel keeps the window open.
    QVERIFY(grid->setData(grid->index(0, 1), u"(555) 999-0000"_s));
    QVERIFY(m_panel->hasUnsavedWork());
    answerer.queueButton(QMessageBox::Cancel);
    QVERIFY(!m_panel->confirmClose());
    QCOMPARE(answerer.messages().last().text,
             u"The grid's edits were never saved to a workbook.\rSave them before closing?"_s);
    answerer.queueFileName(m_dir.filePath(u"edited.xlsx"_s));
    // saveWorkbook returns true when the file was written, which clears the unsaved edits.
    QVERIFY(m_panel->saveWorkbook());
    QVERIFY(!m_panel->hasUnsavedWork());

    // Lines cleared at the user's word are not unsaved work.
    results().appendRecords(hvx::test::RecordsOf({lineOf(u"C"_s)}));
    answerer.queueButton(QMessageBox::Yes);
    m_panel->clearAll();
    QVERIFY(!m_panel->hasUnsavedWork());
    // The two messages are the edits question and the clear question; clearing at the user's word
    // leaves nothing unsaved.
    QCOMPARE(answerer.messages().size(), 2);
}

// QTEST_MAIN creates a full QApplication, which the shown widgets and views need.
QTEST_MAIN(ResultsPanelTest)
#include "tst_resultspanel.moc"
