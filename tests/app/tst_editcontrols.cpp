// The main window's edit controls as a user drives them: Edit > Copy and Edit > Select All (and
// Ctrl+C, Ctrl+A) in the page, the result lines and the grid; the find bar with its keys, buttons
// and match count; the scroll buttons beside the page. Real Qt WebEngine, the page
// from a loopback server.

#include <app/EditCommands.h>
#include <app/MainWindow.h>
#include <app/MainWindowLayout.h>
#include <app/Sites.h>
#include <browser/ImageSwitchingBrowser.h>
#include <capture/ResultsTable.h>
#include <platform/Dialogs.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QColor>
#include <QImage>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QWebEngineFindTextResult>
#include <QWebEnginePage>

#include <support/CsvFields.h>
#include <support/FixtureServer.h>
#include <support/PageWaits.h>

#include <memory>

using namespace Qt::StringLiterals;
using hvx::test::evaluateInPage;

namespace {

// "Harvest" three times, far apart: the page is taller than the window, so the scroll buttons and
// the matches move it. A keydown listener tells when the page takes keys.
const QByteArray FindPage = R"(<!DOCTYPE html>
<html><head><title>find</title></head>
<body style="margin:8px">
<p>Harvest lines from the first paragraph.</p>
<div style="height:3000px"></div>
<p>A second harvest sits in the middle.</p>
<div style="height:3000px"></div>
<p>The last harvest closes the page.</p>
<script>
window.seen = {ready: false};
document.addEventListener('keydown', function () { seen.ready = true; });
</script>
</body></html>)";

QString lineOf(const QString& name, const QString& phone)
{
    return u"\""_s + name + u"\",\""_s + phone +
           u"\",\"1 Main St\",\"90001\",\"Los Angeles\",\"CA\",\"\",\"\",\"\",\"\",\"\",\"Hotels\""_s;
}

QString clipboardText()
{
    return QGuiApplication::clipboard()->text();
}

// Pixels of the engine's colour for the active match (an orange), as the page is drawn on screen.
int activeMatchPixels(QWidget* view)
{
    const QImage image = view->grab().toImage();
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor colour = image.pixelColor(x, y);
            if (colour.red() > 230 && colour.green() > 120 && colour.green() < 180 && colour.blue() < 90)
                ++count;
        }
    }
    return count;
}

} // namespace

class EditControlsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void selectedCellsAsText_data();
    void selectedCellsAsText();
    void pageCopyAndSelectAll_data();
    void pageCopyAndSelectAll();
    void resultLinesCopyAndSelectAll_data();
    void resultLinesCopyAndSelectAll();
    void gridCopyAndSelectAll_data();
    void gridCopyAndSelectAll();
    void textBoxKeepsItsOwnCopy();
    void scrollButtonsMoveThePage();
    void findBarSteps_data();
    void findBarSteps();
    void findBarCountsAndClears();
    void findBarOpens_data();
    void findBarOpens();
    void cleanupTestCase();

private:
    const hvx::MainWindowLayout& controls() const { return m_window->controls(); }
    QWebEnginePage* page() const { return m_window->browser()->page(); }
    QWindow* keyWindow() const { return m_window->windowHandle(); }
    void pressKeys(const QKeySequence& keys) const;
    // Opens a menu of the menu bar with a click, then clicks one of its entries.
    bool clickMenuEntry(QMenu* menu, QAction* entry) const;
    bool focusPage() const;
    bool clearPageSelection() const;
    void clickResultLine(int row, Qt::KeyboardModifiers modifiers = {}) const;
    void showGrid() const;
    void clickGridCell(int row, int column, Qt::KeyboardModifiers modifiers = {}) const;
    bool closeFindBar() const;

    QTemporaryDir m_config;
    std::unique_ptr<hvx::test::FixtureServer> m_server;
    std::unique_ptr<hvx::ScopedDialogAnswerer> m_answerer;
    std::unique_ptr<hvx::MainWindow> m_window;
};

void EditControlsTest::initTestCase()
{
    QVERIFY(m_config.isValid());
    qputenv("XDG_CONFIG_HOME", m_config.path().toUtf8());
    qputenv("XDG_STATE_HOME", (m_config.path() + u"/state"_s).toUtf8());
    m_server = std::make_unique<hvx::test::FixtureServer>(QStringLiteral(HVX_FIXTURES_DIR "/site"));
    QVERIFY2(m_server->listen(), qPrintable(m_server->errorString()));
    m_server->addRoute(u"/find.html"_s, {200, {{"Content-Type", "text/html"}}, FindPage});
    m_answerer = std::make_unique<hvx::ScopedDialogAnswerer>();

    const QString site = m_server->url(u"/"_s).toString(QUrl::StripTrailingSlash);
    m_window = std::make_unique<hvx::MainWindow>(hvx::Sites(site, site));
    m_window->start();
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));

    const QString address = m_server->url(u"/find.html"_s).toString();
    controls().addressEdit()->setText(address);
    QVERIFY(hvx::test::waitForLoad(page(), [&] { controls().goButton()->click(); }));
    QCOMPARE(m_window->browser()->locationUrl(), address);

    m_window->results().appendRecords(
        hvx::test::RecordsOf({lineOf(u"Alpha"_s, u"(555) 010-0001"_s), lineOf(u"Beta"_s, u"(555) 010-0002"_s),
                              lineOf(u"Gamma"_s, u"(555) 010-0003"_s)}));
}

void EditControlsTest::cleanupTestCase()
{
    m_window.reset();
}

void EditControlsTest::pressKeys(const QKeySequence& keys) const
{
    // Through the window, as the system delivers keys: shortcuts are looked up before the focused
    // control gets the key.
    QTest::keySequence(keyWindow(), keys);
}

bool EditControlsTest::clickMenuEntry(QMenu* menu, QAction* entry) const
{
    QMenuBar* bar = controls().mainMenuBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menu->menuAction()).center());
    if (!QTest::qWaitFor([menu] { return menu->isVisible(); }))
        return false;
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(entry).center());
    if (!QTest::qWaitFor([menu] { return !menu->isVisible(); }))
        return false;
    // The offscreen platform leaves no window active once a popup has closed; a desktop gives the
    // activation back to the window.
    m_window->activateWindow();
    return QTest::qWaitForWindowActive(m_window.get());
}

bool EditControlsTest::focusPage() const
{
    hvx::ImageSwitchingBrowser* browser = m_window->browser();
    browser->setFocus();
    if (!QTest::qWaitFor([browser] {
            return browser->focusProxy() != nullptr && QApplication::focusWidget() == browser->focusProxy();
        }))
        return false;
    // The engine drops input until it has shown the page: knock with Shift until the page hears it.
    return QTest::qWaitFor([&] {
        QTest::keyClick(browser->focusProxy(), Qt::Key_Shift, Qt::ShiftModifier);
        return evaluateInPage(page(), u"seen.ready"_s).toBool();
    });
}

bool EditControlsTest::clearPageSelection() const
{
    evaluateInPage(page(), u"window.getSelection().removeAllRanges(); true"_s);
    return QTest::qWaitFor([this] { return page()->selectedText().isEmpty(); });
}

void EditControlsTest::clickResultLine(int row, Qt::KeyboardModifiers modifiers) const
{
    QListView* view = controls().resultsView();
    const QRect line = view->visualRect(view->model()->index(row, 0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, modifiers, line.center());
}

void EditControlsTest::showGrid() const
{
    QTabBar* tabs = controls().resultsTabs()->tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
}

void EditControlsTest::clickGridCell(int row, int column, Qt::KeyboardModifiers modifiers) const
{
    QTableView* grid = controls().gridView();
    const QRect cell = grid->visualRect(grid->model()->index(row, column));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, modifiers, cell.center());
}

bool EditControlsTest::closeFindBar() const
{
    if (controls().findBar()->isHidden())
        return true;
    QTest::mouseClick(controls().findCloseButton(), Qt::LeftButton);
    return controls().findBar()->isHidden();
}

void EditControlsTest::selectedCellsAsText_data()
{
    QTest::addColumn<QList<QRect>>("blocks"); // x: column, y: row
    QTest::addColumn<QString>("text");

    QTest::newRow("nothing selected") << QList<QRect>{} << QString();
    QTest::newRow("one cell") << QList<QRect>{QRect(1, 2, 1, 1)} << u"c2 1\n"_s;
    QTest::newRow("one block") << QList<QRect>{QRect(0, 0, 2, 2)} << u"c0 0\tc0 1\nc1 0\tc1 1\n"_s;
    QTest::newRow("two rows apart") << QList<QRect>{QRect(0, 0, 1, 1), QRect(0, 3, 1, 1)}
                                    << u"c0 0\nc3 0\n"_s;
    // Columns stay aligned for a paste: a column selected only in another row gives an empty field.
    QTest::newRow("blocks in other columns")
        << QList<QRect>{QRect(0, 0, 1, 1), QRect(2, 1, 1, 1)} << u"c0 0\t\n\tc1 2\n"_s;
    QTest::newRow("overlapping blocks")
        << QList<QRect>{QRect(0, 0, 2, 1), QRect(1, 0, 2, 1)} << u"c0 0\tc0 1\tc0 2\n"_s;
    QTest::newRow("tab and line break quoted")
        << QList<QRect>{QRect(0, 4, 2, 1)} << u"\"a\t\"\"b\"\"\"\t\"two\nlines\"\n"_s;
    // A result line is a CSV line: its quotes stay as they are.
    QTest::newRow("quotes alone kept") << QList<QRect>{QRect(2, 4, 1, 1)} << u"\"say\",\"hi\"\n"_s;
}

void EditControlsTest::selectedCellsAsText()
{
    QFETCH(QList<QRect>, blocks);
    QFETCH(QString, text);

    QStandardItemModel model(5, 3);
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 3; ++column)
            model.setItem(row, column, new QStandardItem(u"c%1 %2"_s.arg(row).arg(column)));
    }
    model.setItem(4, 0, new QStandardItem(u"a\t\"b\""_s));
    model.setItem(4, 1, new QStandardItem(u"two\nlines"_s));
    model.setItem(4, 2, new QStandardItem(u"\"say\",\"hi\""_s));
    QItemSelectionModel selection(&model);
    for (const QRect& block : blocks) {
        selection.select(QItemSelection(model.index(block.top(), block.left()),
                                        model.index(block.bottom(), block.right())),
                         QItemSelectionModel::Select);
    }
    QCOMPARE(hvx::SelectedCellsAsText(selection), text);
}

void EditControlsTest::pageCopyAndSelectAll_data()
{
    QTest::addColumn<bool>("byMenu");
    QTest::newRow("Edit menu") << true;
    QTest::newRow("Ctrl+A, Ctrl+C") << false;
}

void EditControlsTest::pageCopyAndSelectAll()
{
    QFETCH(bool, byMenu);
    QVERIFY(focusPage());
    QVERIFY(clearPageSelection());
    QGuiApplication::clipboard()->clear();

    if (byMenu)
        QVERIFY(clickMenuEntry(controls().editMenu(), controls().selectAllAction()));
    else
        pressKeys(QKeySequence(Qt::CTRL | Qt::Key_A));
    QTRY_VERIFY(page()->selectedText().contains(u"The last harvest closes the page."_s));
    QVERIFY(page()->selectedText().startsWith(u"Harvest lines from the first paragraph."_s));

    if (byMenu)
        QVERIFY(clickMenuEntry(controls().editMenu(), controls().copyAction()));
    else
        pressKeys(QKeySequence(Qt::CTRL | Qt::Key_C));
    QTRY_COMPARE(clipboardText(), page()->selectedText());
    QVERIFY(clearPageSelection());
}

void EditControlsTest::resultLinesCopyAndSelectAll_data()
{
    QTest::addColumn<bool>("byMenu");
    QTest::newRow("Edit menu") << true;
    QTest::newRow("Ctrl+A, Ctrl+C") << false;
}

void EditControlsTest::resultLinesCopyAndSelectAll()
{
    QFETCH(bool, byMenu);
    const QString alpha = lineOf(u"Alpha"_s, u"(555) 010-0001"_s);
    const QString beta = lineOf(u"Beta"_s, u"(555) 010-0002"_s);
    const QString gamma = lineOf(u"Gamma"_s, u"(555) 010-0003"_s);
    controls().resultsTabs()->setCurrentWidget(controls().resultsPage());
    QListView* view = controls().resultsView();
    QGuiApplication::clipboard()->clear();

    // A click and a Shift+click: the first two lines.
    clickResultLine(0);
    QTRY_VERIFY(view->hasFocus());
    clickResultLine(1, Qt::ShiftModifier);
    if (byMenu)
        QVERIFY(clickMenuEntry(controls().editMenu(), controls().copyAction()));
    else
        pressKeys(QKeySequence(Qt::CTRL | Qt::Key_C));
    QCOMPARE(clipboardText(), alpha + u'\n' + beta + u'\n');

    if (byMenu)
        QVERIFY(clickMenuEntry(controls().editMenu(), controls().selectAllAction()));
    else
        pressKeys(QKeySequence(Qt::CTRL | Qt::Key_A));
    QCOMPARE(view->selectionModel()->selectedIndexes().size(), 3);
    if (byMenu)
        QVERIFY(clickMenuEntry(controls().editMenu(), controls().copyAction()));
    else
        pressKeys(QKeySequence(Qt::CTRL | Qt::Key_C));
    QCOMPARE(clipboardText(), alpha + u'\n' + beta + u'\n' + gamma + u'\n');
}

void EditControlsTest::gridCopyAndSelectAll_data()
{
    QTest::addColumn<bool>("byMenu");
    QTest::newRow("Edit menu") << true;
    QTest::newRow("Ctrl+A, Ctrl+C") << false;
}

void EditControlsTest::gridCopyAndSelectAll()
{
    QFETCH(bool, byMenu);
    showGrid();
    QTableView* grid = controls().gridView();
    QTRY_COMPARE(grid->model()->rowCount(), 3);
    QGuiApplication::clipboard()->clear();

    // Name and telephone of the first two listings.
    clickGridCell(0, 0);
    QTRY_VERIFY(grid->hasFocus());
    clickGridCell(1, 1, Qt::ShiftModifier);
    if (byMenu)
        QVERIFY(clickMenuEntry(controls().editMenu(), controls().copyAction()));
    else
        pressKeys(QKeySequence(Qt::CTRL | Qt::Key_C));
    QCOMPARE(clipboardText(), u"Alpha\t(555) 010-0001\nBeta\t(555) 010-0002\n"_s);

    if (byMenu)
        QVERIFY(clickMenuEntry(controls().editMenu(), controls().selectAllAction()));
    else
        pressKeys(QKeySequence(Qt::CTRL | Qt::Key_A));
    const int columns = grid->model()->columnCount();
    QCOMPARE(grid->selectionModel()->selectedIndexes().size(), 3 * columns);
    if (byMenu)
        QVERIFY(clickMenuEntry(controls().editMenu(), controls().copyAction()));
    else
        pressKeys(QKeySequence(Qt::CTRL | Qt::Key_C));
    // Every cell as the grid shows it, a tab between cells, a line per listing.
    const QStringList lines = clipboardText().split(u'\n');
    QCOMPARE(lines.size(), 4);
    QVERIFY(lines.constLast().isEmpty());
    for (int row = 0; row < 3; ++row) {
        const QStringList cells = lines[row].split(u'\t');
        QCOMPARE(cells.size(), columns);
        for (int column = 0; column < columns; ++column)
            QCOMPARE(cells[column], grid->model()->index(row, column).data().toString());
    }
    QCOMPARE(lines[2].section(u'\t', 0, 1), u"Gamma\t(555) 010-0003"_s);
    controls().resultsTabs()->setCurrentWidget(controls().resultsPage());
}

// A text box keeps its own selection for the menu's Copy.
void EditControlsTest::textBoxKeepsItsOwnCopy()
{
    QLineEdit* address = controls().addressEdit();
    address->setFocus();
    QTRY_VERIFY(address->hasFocus());
    address->setSelection(0, 4);
    QVERIFY(clickMenuEntry(controls().editMenu(), controls().copyAction()));
    QCOMPARE(clipboardText(), u"http"_s);

    QVERIFY(clickMenuEntry(controls().editMenu(), controls().selectAllAction()));
    QCOMPARE(address->selectedText(), address->text());
}

void EditControlsTest::scrollButtonsMoveThePage()
{
    QSignalSpy moved(page(), &QWebEnginePage::scrollPositionChanged);
    QCOMPARE(page()->scrollPosition().y(), 0.0);

    QTest::mouseClick(controls().scrollBottomButton(), Qt::LeftButton);
    // The page is 6000 pixels high: the bottom is far below the first screen.
    QTRY_VERIFY_WITH_TIMEOUT(page()->scrollPosition().y() > 5000, 10000);
    QVERIFY(!moved.isEmpty());
    QCOMPARE(evaluateInPage(page(), u"window.scrollY + window.innerHeight >= document.body.scrollHeight"_s),
             QVariant(true));

    moved.clear();
    QTest::mouseClick(controls().scrollTopButton(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(page()->scrollPosition().y(), 0.0, 10000);
    QVERIFY(!moved.isEmpty());
}

void EditControlsTest::findBarSteps_data()
{
    QTest::addColumn<QString>("step");  // what the user does
    QTest::addColumn<QString>("count"); // what the label says after it

    // From "1 of 3", each row starting where the one before ended.
    QTest::newRow("Enter") << u"Enter"_s << u"2 of 3"_s;
    QTest::newRow("F3") << u"F3"_s << u"3 of 3"_s;
    QTest::newRow("Next wraps around") << u"Next"_s << u"1 of 3"_s;
    QTest::newRow("Shift+Enter wraps back") << u"Shift+Enter"_s << u"3 of 3"_s;
    QTest::newRow("Shift+F3") << u"Shift+F3"_s << u"2 of 3"_s;
    QTest::newRow("Previous") << u"Previous"_s << u"1 of 3"_s;
}

void EditControlsTest::findBarSteps()
{
    QFETCH(QString, step);
    QFETCH(QString, count);
    QLabel* matches = controls().findMatchesLabel();
    QLineEdit* edit = controls().findEdit();

    if (controls().findBar()->isHidden()) {
        QVERIFY(clearPageSelection());
        QVERIFY(clickMenuEntry(controls().editMenu(), controls().searchAction()));
        QTRY_VERIFY(edit->hasFocus());
        QTest::keyClicks(edit, u"harvest"_s);
        QTRY_COMPARE(matches->text(), u"1 of 3"_s);
    }

    QSignalSpy found(page(), &QWebEnginePage::findTextFinished);
    if (step == u"Next")
        QTest::mouseClick(controls().findNextButton(), Qt::LeftButton);
    else if (step == u"Previous")
        QTest::mouseClick(controls().findPreviousButton(), Qt::LeftButton);
    else
        pressKeys(QKeySequence::fromString(step));
    QTRY_COMPARE(matches->text(), count);
    QCOMPARE(found.constLast().constFirst().value<QWebEngineFindTextResult>().activeMatch(),
             count.section(u' ', 0, 0).toInt());
}

void EditControlsTest::findBarCountsAndClears()
{
    QLabel* matches = controls().findMatchesLabel();
    QLineEdit* edit = controls().findEdit();
    if (controls().findBar()->isHidden())
        QVERIFY(clickMenuEntry(controls().editMenu(), controls().searchAction()));
    QTRY_VERIFY(edit->hasFocus());

    edit->selectAll();
    QTest::keyClicks(edit, u"harvestmoon"_s);
    QTRY_COMPARE(matches->text(), u"No matches"_s);
    // Erased, the text finds nothing and the count goes.
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTRY_VERIFY(matches->text().isEmpty());
    QTest::keyClicks(edit, u"second"_s);
    QTRY_COMPARE(matches->text(), u"1 of 1"_s);
    QTRY_VERIFY(activeMatchPixels(m_window->browser()) > 0);

    // Escape closes the bar and ends the search: the match found is the page's selection, no longer
    // highlighted as a match, the count goes, and the keyboard is back in the page.
    pressKeys(QKeySequence(Qt::Key_Escape));
    QVERIFY(controls().findBar()->isHidden());
    QVERIFY(matches->text().isEmpty());
    QTRY_COMPARE(page()->selectedText(), u"second"_s);
    QTRY_COMPARE(activeMatchPixels(m_window->browser()), 0);
    QVERIFY(m_window->browser()->hasFocus() || m_window->browser()->focusProxy()->hasFocus());
}

void EditControlsTest::findBarOpens_data()
{
    QTest::addColumn<QString>("where");
    QTest::newRow("Ctrl+F in the page") << u"page"_s;
    QTest::newRow("Ctrl+F in the result lines") << u"results"_s;
    QTest::newRow("F3 in the page") << u"page, F3"_s;
}

void EditControlsTest::findBarOpens()
{
    QFETCH(QString, where);
    QVERIFY(closeFindBar());
    QLineEdit* edit = controls().findEdit();
    edit->setText(u"harvest"_s);

    // A search starts from the page's selection: none, so it starts from the top.
    QVERIFY(clearPageSelection());
    if (where.startsWith(u"page"_s)) {
        QVERIFY(focusPage());
    } else {
        clickResultLine(0);
        QTRY_VERIFY(controls().resultsView()->hasFocus());
    }
    pressKeys(where.endsWith(u"F3"_s) ? QKeySequence(Qt::Key_F3) : QKeySequence(Qt::CTRL | Qt::Key_F));
    // In the page, the key goes by the page first: the bar opens once the page has left it unused.
    QTRY_VERIFY(!controls().findBar()->isHidden());
    QTRY_VERIFY(edit->hasFocus());
    QCOMPARE(edit->selectedText(), u"harvest"_s);
    // The text left in the bar is found again at once.
    QTRY_COMPARE(controls().findMatchesLabel()->text(), u"1 of 3"_s);
    QVERIFY(closeFindBar());
}

QTEST_MAIN(EditControlsTest)
#include "tst_editcontrols.moc"
