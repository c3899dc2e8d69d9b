// The named styles and the Appearance menu: every style sheet loads and applies without a parse
// error, is to the byte its reference sheet (tests/fixtures/styles: the sheet a user of that style has
// always had), draws the window's parts in its own colours with readable text, differs from every
// other style, is found without regard to case, and the platform look removes the sheet; the menu
// lists the styles alphabetically, without "Windows", with exactly the active one checked.

#include <app/Appearance.h>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QProgressBar>
#include <QRegularExpression>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QStringListModel>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

#include <cmath>
#include <map>
#include <memory>

using namespace Qt::StringLiterals;
using hvx::StyleEngine;

namespace {

// Every list of styles below is the program's own; names() checks that list itself.
const QStringList SheetStyles = hvx::SheetStyleNames();

// The first line where `actual` and `expected` part, as "line N: ... | expected ..."; empty when
// the texts are the same.
QString firstDifferentLine(const QString& actual, const QString& expected)
{
    if (actual == expected)
        return {};
    const QStringList actualLines = actual.split(u'\n');
    const QStringList expectedLines = expected.split(u'\n');
    qsizetype line = 0;
    while (line < actualLines.size() && line < expectedLines.size() &&
           actualLines.at(line) == expectedLines.at(line))
        ++line;
    const auto at = [line](const QStringList& lines) {
        return line < lines.size() ? u'"' + lines.at(line) + u'"' : u"(no line)"_s;
    };
    return u"line %1: %2 | expected %3"_s.arg(line + 1).arg(at(actualLines), at(expectedLines));
}

// The colour most pixels of `image` have: the background of a part that shows text on it.
QRgb dominantColour(const QImage& image)
{
    std::map<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            ++counts[image.pixel(x, y) | 0xff000000u];
    }
    QRgb best = 0;
    int bestCount = -1;
    for (const auto& [colour, count] : counts) {
        if (count > bestCount) {
            best = colour;
            bestCount = count;
        }
    }
    return best;
}

double luminance(QRgb colour)
{
    const auto channel = [](int value) {
        const double c = value / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(colour)) + 0.7152 * channel(qGreen(colour)) +
           0.0722 * channel(qBlue(colour));
}

// Contrast ratio of two colours, 1 (same) to 21 (black on white).
double contrast(QRgb a, QRgb b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The contrast of the text in `image` against its background: text strokes reach their full colour
// in their middle, so the pixel that stands out most from the background is the text's colour.
double textContrast(const QImage& image)
{
    const QRgb background = dominantColour(image);
    double best = 1.0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            best = std::max(best, contrast(background, image.pixel(x, y)));
    }
    return best;
}

bool visiblyDifferent(QRgb a, QRgb b)
{
    return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b)) > 24;
}

QString hex(QRgb colour)
{
    return QColor(colour).name();
}

// A window made like the main one, with its objectNames where the sheets single a control out.
class SampleWindow final {
public:
    SampleWindow()
    {
        window.setFont(windowFont());
        window.resize(900, 600);
        menuBar = window.menuBar();
        menuBar->setNativeMenuBar(false);
        fileMenu = menuBar->addMenu(u"File"_s);
        menuBar->addMenu(u"Appearance"_s);
        plainEntry = fileMenu->addAction(u"Go to Start Page"_s);
        fileMenu->addSeparator();
        checkedEntry = fileMenu->addAction(u"Cyan Night"_s);
        checkedEntry->setCheckable(true);
        checkedEntry->setChecked(true);

        toolBar = window.addToolBar(u"tbarNav"_s);
        toolBar->setObjectName(u"tbarNav"_s);
        textButton = addButton(u"Refresh"_s);
        checkedButton = addButton(u"50%"_s);
        checkedButton->setCheckable(true);
        checkedButton->setChecked(true);

        auto* central = new QWidget(&window);
        auto* column = new QVBoxLayout(central);
        address = new QLineEdit(u"https://www.example.com/search"_s, central);
        address->setObjectName(u"edURL"_s);
        column->addWidget(address);

        // The capture bar: a bar of its own colour with the Capture button and the country label.
        auto* captureBar = new QToolBar(central);
        captureBar->setObjectName(u"ToolBar3"_s);
        capture = new QToolButton(captureBar);
        capture->setObjectName(u"btnCapture"_s);
        capture->setText(u"Capture"_s);
        capture->setToolButtonStyle(Qt::ToolButtonTextOnly);
        capture->setAutoRaise(true);
        captureBar->addWidget(capture);
        country = new QLabel(u"   Yellow Pages - USA   "_s, captureBar);
        country->setObjectName(u"lbCountry"_s);
        country->setFont(ownFont());
        captureBar->addWidget(country);
        column->addWidget(captureBar);

        tabs = new QTabWidget(central);
        lines.setStringList({u"\"Ramada\",\"(213) 555-0100\""_s, u"\"Hilton\",\"(213) 555-0199\""_s});
        results = new QListView(tabs);
        results->setObjectName(u"mmResults"_s);
        results->setModel(&lines);
        tabs->addTab(results, u"CSV Results (text)"_s);
        cells.setColumnCount(3);
        cells.setHorizontalHeaderLabels({u"Name"_s, u"Phone"_s, u"City"_s});
        for (int row = 0; row < 6; ++row)
            cells.appendRow({new QStandardItem(u"Ramada"_s), new QStandardItem(u"555"_s),
                             new QStandardItem(u"Los Angeles"_s)});
        grid = new QTableView(tabs);
        grid->setObjectName(u"sgExcel"_s);
        grid->setModel(&cells);
        tabs->addTab(grid, u"MS Excel View"_s);
        column->addWidget(tabs, 1);
        window.setCentralWidget(central);

        statusBar = window.statusBar();
        statusBar->setObjectName(u"StatusBar1"_s);
        statusLabel = new QLabel(u"50% loaded..."_s, statusBar);
        statusLabel->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
        statusBar->addPermanentWidget(statusLabel);
        progress = new QProgressBar(statusBar);
        progress->setRange(0, 100);
        progress->setValue(60);
        progress->setTextVisible(false);
        statusBar->addPermanentWidget(progress);
    }

    // The main window's own font, which its controls are to inherit.
    static QFont windowFont()
    {
        QFont font(u"Arial"_s);
        font.setPixelSize(11);
        return font;
    }
    // A control with a font of its own, like the country label.
    static QFont ownFont()
    {
        QFont font(u"Arial"_s);
        font.setPixelSize(15);
        font.setBold(true);
        return font;
    }

    // Pictures of the parts, as the active style draws them. A part is cut from the picture of its
    // window: a part without a background of its own shows what lies behind it.
    QImage part(QWidget* widget, QRect area = {}) const
    {
        QCoreApplication::processEvents();
        if (area.isNull())
            area = widget->rect();
        QWidget* top = widget->window();
        const QRect inTop(widget->mapTo(top, area.topLeft()), area.size());
        return top->grab(inTop).toImage().convertToFormat(QImage::Format_RGB32);
    }
    QImage menuItem(QAction* entry)
    {
        fileMenu->popup(window.mapToGlobal(QPoint(20, 20)));
        if (!QTest::qWaitForWindowExposed(fileMenu))
            return {};
        // Inside the item, clear of the check mark's column.
        const QImage image = part(fileMenu, fileMenu->actionGeometry(entry).adjusted(30, 2, -2, -2));
        fileMenu->hide();
        return image;
    }
    QImage menuBackground()
    {
        fileMenu->popup(window.mapToGlobal(QPoint(20, 20)));
        if (!QTest::qWaitForWindowExposed(fileMenu))
            return {};
        const QImage image = part(fileMenu);
        fileMenu->hide();
        return image;
    }
    QImage toolTip()
    {
        QToolTip::showText(window.mapToGlobal(QPoint(40, 40)), u"Navigate to a Webpage"_s, &window);
        QWidget* tip = nullptr;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->inherits("QTipLabel") && widget->isVisible())
                tip = widget;
        }
        if (!tip || !QTest::qWaitForWindowExposed(tip))
            return {};
        const QImage image = part(tip, tip->rect().adjusted(2, 2, -2, -2));
        QToolTip::hideText();
        return image;
    }
    QImage header()
    {
        tabs->setCurrentWidget(grid);
        grid->clearSelection();
        QHeaderView* top = grid->horizontalHeader();
        const QRect section(top->sectionViewportPosition(0), 0, top->sectionSize(0), top->height());
        return part(top, section.adjusted(2, 2, -2, -2));
    }
    QImage resultLine()
    {
        tabs->setCurrentWidget(results);
        return part(results->viewport(), results->visualRect(lines.index(0)));
    }
    QImage selectedCell()
    {
        tabs->setCurrentWidget(grid);
        grid->setCurrentIndex(cells.index(1, 0));
        grid->selectionModel()->select(cells.index(1, 0), QItemSelectionModel::ClearAndSelect);
        return part(grid->viewport(), grid->visualRect(cells.index(1, 0)).adjusted(1, 1, -1, -1));
    }
    QImage selectedTab()
    {
        QTabBar* bar = tabs->tabBar();
        return part(bar, bar->tabRect(bar->currentIndex()).adjusted(4, 4, -4, -4));
    }

    QMainWindow window;
    QMenuBar* menuBar = nullptr;
    QMenu* fileMenu = nullptr;
    QAction* plainEntry = nullptr;
    QAction* checkedEntry = nullptr;
    QToolBar* toolBar = nullptr;
    QToolButton* textButton = nullptr;
    QToolButton* checkedButton = nullptr;
    QLineEdit* address = nullptr;
    QToolButton* capture = nullptr;
    QLabel* country = nullptr;
    QTabWidget* tabs = nullptr;
    QStringListModel lines;
    QListView* results = nullptr;
    QStandardItemModel cells;
    QTableView* grid = nullptr;
    QStatusBar* statusBar = nullptr;
    QLabel* statusLabel = nullptr;
    QProgressBar* progress = nullptr;

private:
    QToolButton* addButton(const QString& caption)
    {
        auto* button = new QToolButton(toolBar);
        button->setText(caption);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        button->setAutoRaise(true);
        toolBar->addWidget(button);
        return button;
    }
};

// Where a control's font differs from the one it should have, if anywhere.
QString fontMismatch(const SampleWindow& sample)
{
    const auto describe = [](const QFont& font) -> QString {
        return font.family() + u' ' + QString::number(font.pixelSize()) + u"px"_s +
               (font.bold() ? u" bold"_s : QString());
    };
    const QList<std::pair<const QWidget*, QFont>> expected{
        {sample.menuBar, SampleWindow::windowFont()},
        {sample.textButton, SampleWindow::windowFont()},
        {sample.address, SampleWindow::windowFont()},
        {sample.results, SampleWindow::windowFont()},
        {sample.grid->horizontalHeader(), SampleWindow::windowFont()},
        {sample.statusLabel, SampleWindow::windowFont()},
        {sample.country, SampleWindow::ownFont()},
    };
    for (const auto& [widget, font] : expected) {
        if (describe(widget->font()) != describe(font))
            return QString::fromLatin1(widget->metaObject()->className()) + u": "_s +
                   describe(widget->font());
    }
    return {};
}

// The dominant colours of the parts a user tells styles apart by.
using Signature = std::map<QString, QRgb>;

Signature signatureOf(SampleWindow& sample)
{
    Signature parts;
    parts[u"menu bar"_s] = dominantColour(sample.part(sample.menuBar));
    parts[u"menu"_s] = dominantColour(sample.menuBackground());
    parts[u"tool bar"_s] = dominantColour(sample.part(sample.toolBar));
    parts[u"checked tool button"_s] = dominantColour(sample.part(sample.checkedButton));
    parts[u"Capture button"_s] = dominantColour(sample.part(sample.capture));
    parts[u"status bar"_s] = dominantColour(sample.part(sample.statusBar));
    parts[u"grid header"_s] = dominantColour(sample.header());
    parts[u"selected cell"_s] = dominantColour(sample.selectedCell());
    parts[u"selected tab"_s] = dominantColour(sample.selectedTab());
    parts[u"window"_s] = dominantColour(sample.part(sample.window.centralWidget()));
    return parts;
}

// Collects the style sheet parser's complaints while a sheet is applied and drawn.
QStringList g_warnings;
QtMessageHandler g_previousHandler = nullptr;

void collectWarnings(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    // Qt reports a sheet it cannot parse as "Could not parse ... stylesheet ...".
    if ((type == QtWarningMsg || type == QtCriticalMsg) &&
        message.contains(u"stylesheet", Qt::CaseInsensitive))
        g_warnings.append(message);
    if (g_previousHandler)
        g_previousHandler(type, context, message);
}

} // namespace

class AppearanceTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void platformLookUntilAStyleIsSet();
    void names();
    void everySheetAppliesCleanly_data();
    void everySheetAppliesCleanly();
    void sheetIsTheReferenceText_data();
    void sheetIsTheReferenceText();
    void partsInTheStylesOwnColours_data();
    void partsInTheStylesOwnColours();
    void textIsReadable_data();
    void textIsReadable();
    void stylesDifferFromEachOther();
    void windowFontReachesControls_data();
    void windowFontReachesControls();
    void lookupIgnoresCase_data();
    void lookupIgnoresCase();
    void unknownNameChangesNothing_data();
    void unknownNameChangesNothing();
    void platformLookAfterASheet();

    void styleList_data();
    void styleList();
    void styleListSortsByLocaleWithoutCase_data();
    void styleListSortsByLocaleWithoutCase();
    void rebuildReplacesEntries();
    void choosingAnEntry();
    void rebuildFromInsideAnEntrysHandler();

private:
    std::unique_ptr<SampleWindow> m_sample;
    Signature m_platform;
};

void AppearanceTest::initTestCase()
{
    qApp->setStyleSheet({});
    m_sample = std::make_unique<SampleWindow>();
    m_sample->window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&m_sample->window));
    m_platform = signatureOf(*m_sample);
    g_previousHandler = qInstallMessageHandler(collectWarnings);
}

void AppearanceTest::init()
{
    g_warnings.clear();
}

void AppearanceTest::cleanupTestCase()
{
    qInstallMessageHandler(g_previousHandler);
    m_sample.reset();
    qApp->setStyleSheet({});
}

void AppearanceTest::platformLookUntilAStyleIsSet()
{
    qApp->setStyleSheet({});
    const StyleEngine styles(*qApp);
    QCOMPARE(styles.activeStyleName(), u"Windows"_s);
    QCOMPARE(StyleEngine::SystemStyleName, u"Windows"_s);
    QVERIFY(qApp->styleSheet().isEmpty());
}

void AppearanceTest::names()
{
    const QStringList sheets{
        u"Amethyst Kamri"_s,
        u"Aqua Light Slate"_s,
        u"Cyan Dusk"_s,
        u"Cyan Night"_s,
        u"Emerald Light Slate"_s,
        u"Iceberg Classico"_s,
        u"Lavender Classico"_s,
        u"Light"_s,
        u"Luna"_s,
        u"Smokey Quartz Kamri"_s,
        u"Turquoise Gray"_s,
    };
    QCOMPARE(hvx::SheetStyleNames(), sheets);
    const StyleEngine styles(*qApp);
    QCOMPARE(styles.styleNames(), QStringList{u"Windows"_s} + sheets);
}

void AppearanceTest::everySheetAppliesCleanly_data()
{
    QTest::addColumn<QString>("name");
    for (const QString& name : SheetStyles)
        QTest::newRow(qPrintable(name)) << name;
}

void AppearanceTest::everySheetAppliesCleanly()
{
    QFETCH(QString, name);
    StyleEngine styles(*qApp);
    QVERIFY(styles.setStyle(name));
    QCOMPARE(styles.activeStyleName(), name);
    const QString sheet = qApp->styleSheet();
    QVERIFY(sheet.contains(u"QMenu"_s));
    QVERIFY(sheet.contains(u"QStatusBar"_s));
    QVERIFY(sheet.contains(u"QHeaderView::section"_s));

    // Parse errors show only when a sheet is used, so draw every part once.
    signatureOf(*m_sample);
    m_sample->toolTip();
    QVERIFY2(g_warnings.isEmpty(), qPrintable(g_warnings.join(u'\n')));

    // A picture a sheet names but the program lacks leaves a check mark or an arrow invisible.
    static const QRegularExpression url(u"url\\(([^)]+)\\)"_s);
    for (const QRegularExpressionMatch& match : url.globalMatch(sheet)) {
        const QString path = match.captured(1);
        QVERIFY2(!QImage(path).isNull(), qPrintable(path));
    }
}

void AppearanceTest::sheetIsTheReferenceText_data()
{
    everySheetAppliesCleanly_data();
}

void AppearanceTest::sheetIsTheReferenceText()
{
    QFETCH(QString, name);
    QFile reference(QStringLiteral(HVX_FIXTURES_DIR "/styles/") + QString(name).remove(u' ').toLower() +
                    u".qss"_s);
    QVERIFY2(reference.open(QIODevice::ReadOnly), qPrintable(reference.fileName()));
    const QString expected = QString::fromUtf8(reference.readAll());

    StyleEngine styles(*qApp);
    QVERIFY(styles.setStyle(name));
    const QString sheet = qApp->styleSheet();
    QVERIFY2(sheet == expected, qPrintable(firstDifferentLine(sheet, expected)));
}

void AppearanceTest::partsInTheStylesOwnColours_data()
{
    everySheetAppliesCleanly_data();
}

void AppearanceTest::partsInTheStylesOwnColours()
{
    QFETCH(QString, name);
    StyleEngine styles(*qApp);
    QVERIFY(styles.setStyle(name));
    const Signature parts = signatureOf(*m_sample);
    // Parts that every style paints its own way; the rest may happen to share a colour with the
    // platform look (white fields, a white menu).
    for (const QString& part :
         {u"menu bar"_s, u"status bar"_s, u"grid header"_s, u"Capture button"_s, u"checked tool button"_s}) {
        QVERIFY2(parts.at(part) != m_platform.at(part),
                 qPrintable(part + u" keeps the platform's "_s + hex(m_platform.at(part))));
    }
}

void AppearanceTest::textIsReadable_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("part");
    const QStringList parts{
        u"menu bar"_s,
        u"menu entry"_s,
        u"checked menu entry"_s,
        u"tool button"_s,
        u"checked tool button"_s,
        u"Capture button"_s,
        u"country label"_s,
        u"address"_s,
        u"result line"_s,
        u"grid header"_s,
        u"selected cell"_s,
        u"selected tab"_s,
        u"status bar"_s,
        u"tool tip"_s,
    };
    for (const QString& name : SheetStyles) {
        for (const QString& part : parts)
            QTest::addRow("%s: %s", qPrintable(name), qPrintable(part)) << name << part;
    }
}

void AppearanceTest::textIsReadable()
{
    QFETCH(QString, name);
    QFETCH(QString, part);
    StyleEngine styles(*qApp);
    QVERIFY(styles.setStyle(name));
    SampleWindow& sample = *m_sample;

    QImage image;
    if (part == u"menu bar")
        image = sample.part(sample.menuBar, sample.menuBar->actionGeometry(sample.fileMenu->menuAction()));
    else if (part == u"menu entry")
        image = sample.menuItem(sample.plainEntry);
    else if (part == u"checked menu entry")
        image = sample.menuItem(sample.checkedEntry);
    else if (part == u"tool button")
        image = sample.part(sample.textButton, sample.textButton->rect().adjusted(3, 3, -3, -3));
    else if (part == u"checked tool button")
        image = sample.part(sample.checkedButton, sample.checkedButton->rect().adjusted(3, 3, -3, -3));
    else if (part == u"Capture button")
        image = sample.part(sample.capture, sample.capture->rect().adjusted(3, 3, -3, -3));
    else if (part == u"country label")
        image = sample.part(sample.country);
    else if (part == u"address")
        image = sample.part(sample.address, sample.address->rect().adjusted(3, 3, -3, -3));
    else if (part == u"result line")
        image = sample.resultLine();
    else if (part == u"grid header")
        image = sample.header();
    else if (part == u"selected cell")
        image = sample.selectedCell();
    else if (part == u"selected tab")
        image = sample.selectedTab();
    else if (part == u"status bar")
        image = sample.part(sample.statusLabel, sample.statusLabel->contentsRect());
    else if (part == u"tool tip")
        image = sample.toolTip();
    QVERIFY(!image.isNull());
    QVERIFY(image.width() > 4 && image.height() > 4);

    // 4.5 is the contrast that small text needs to be read comfortably.
    const double ratio = textContrast(image);
    QVERIFY2(ratio >= 4.5,
             qPrintable(u"contrast %1 on %2"_s.arg(ratio, 0, 'f', 2).arg(hex(dominantColour(image)))));
}

void AppearanceTest::stylesDifferFromEachOther()
{
    StyleEngine styles(*qApp);
    std::map<QString, Signature> signatures;
    for (const QString& name : SheetStyles) {
        QVERIFY(styles.setStyle(name));
        signatures[name] = signatureOf(*m_sample);
    }
    // Two styles are told apart at a glance when several large parts differ in colour.
    for (auto a = signatures.begin(); a != signatures.end(); ++a) {
        for (auto b = std::next(a); b != signatures.end(); ++b) {
            QStringList differing;
            for (const auto& [part, colour] : a->second) {
                if (visiblyDifferent(colour, b->second.at(part)))
                    differing.append(part);
            }
            QVERIFY2(differing.size() >= 3, qPrintable(a->first + u" and "_s + b->first +
                                                       u" differ only in: "_s + differing.join(u", "_s)));
        }
    }
}

void AppearanceTest::windowFontReachesControls_data()
{
    everySheetAppliesCleanly_data();
    // After the sheets: back to the platform look.
    QTest::newRow("Windows") << u"Windows"_s;
}

void AppearanceTest::windowFontReachesControls()
{
    QFETCH(QString, name);
    StyleEngine styles(*qApp);
    // A window that was there when the style changed, and one made under the style, as the main
    // window is at start-up.
    QVERIFY(styles.setStyle(name));
    QCoreApplication::processEvents();
    QCOMPARE(fontMismatch(*m_sample), QString());
    SampleWindow later;
    later.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&later.window));
    QCOMPARE(fontMismatch(later), QString());
}

void AppearanceTest::lookupIgnoresCase_data()
{
    QTest::addColumn<QString>("asked");
    QTest::addColumn<QString>("registered");
    QTest::newRow("lower case") << u"cyan night"_s << u"Cyan Night"_s;
    QTest::newRow("upper case") << u"SMOKEY QUARTZ KAMRI"_s << u"Smokey Quartz Kamri"_s;
    QTest::newRow("mixed") << u"lUnA"_s << u"Luna"_s;
    QTest::newRow("exact") << u"Amethyst Kamri"_s << u"Amethyst Kamri"_s;
    QTest::newRow("platform look") << u"WINDOWS"_s << u"Windows"_s;
}

void AppearanceTest::lookupIgnoresCase()
{
    QFETCH(QString, asked);
    QFETCH(QString, registered);
    StyleEngine reference(*qApp);
    QVERIFY(reference.setStyle(registered));
    const QString expectedSheet = qApp->styleSheet();
    QVERIFY(reference.setStyle(registered == u"Windows" ? u"Light"_s : u"Windows"_s));

    StyleEngine styles(*qApp);
    QVERIFY(styles.setStyle(asked));
    QCOMPARE(styles.activeStyleName(), registered);
    QCOMPARE(qApp->styleSheet(), expectedSheet);
}

void AppearanceTest::unknownNameChangesNothing_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("empty") << QString();
    QTest::newRow("blank") << u" "_s;
    QTest::newRow("part of a name") << u"Amethyst"_s;
    QTest::newRow("trailing blank") << u"Luna "_s;
    QTest::newRow("resource name") << u"CYANDUSK"_s;
    QTest::newRow("no blank") << u"CyanNight"_s;
    QTest::newRow("another platform") << u"Windows XP"_s;
}

void AppearanceTest::unknownNameChangesNothing()
{
    QFETCH(QString, name);
    StyleEngine styles(*qApp);
    QVERIFY(styles.setStyle(u"Cyan Dusk"_s));
    const QString sheet = qApp->styleSheet();
    const QRgb menuBar = dominantColour(m_sample->part(m_sample->menuBar));

    QVERIFY(!styles.setStyle(name));
    QCOMPARE(styles.activeStyleName(), u"Cyan Dusk"_s);
    QCOMPARE(qApp->styleSheet(), sheet);
    QCOMPARE(hex(dominantColour(m_sample->part(m_sample->menuBar))), hex(menuBar));
}

void AppearanceTest::platformLookAfterASheet()
{
    StyleEngine styles(*qApp);
    QVERIFY(styles.setStyle(u"Luna"_s));
    QVERIFY(!qApp->styleSheet().isEmpty());
    QVERIFY(styles.setStyle(u"Windows"_s));
    QCOMPARE(styles.activeStyleName(), u"Windows"_s);
    // A sheet once applied is replaced, never removed (Qt 6.4 would later read destroyed widgets
    // through the removed sheet's caches); what stays has no visible rule.
    QVERIFY(!qApp->styleSheet().contains(u"color"_s));
    const Signature parts = signatureOf(*m_sample);
    for (const auto& [part, colour] : m_platform)
        QCOMPARE(hex(parts.at(part)), hex(colour));
    QCOMPARE(fontMismatch(*m_sample), QString());
}

void AppearanceTest::styleList_data()
{
    QTest::addColumn<QString>("active");
    QTest::addColumn<QString>("checked");
    for (const QString& name : SheetStyles)
        QTest::newRow(qPrintable(name)) << name << name;
    QTest::newRow("platform look") << u"Windows"_s << QString();
    // The check mark compares exactly, unlike the lookup.
    QTest::newRow("other case") << u"luna"_s << QString();
    QTest::newRow("none") << QString() << QString();
}

void AppearanceTest::styleList()
{
    QFETCH(QString, active);
    QFETCH(QString, checked);
    const StyleEngine styles(*qApp);
    QMenu menu;
    hvx::RebuildStyleList(menu, styles.styleNames(), active, [](const QString&) {});

    const QList<QAction*> entries = menu.actions();
    QStringList captions;
    QStringList checkedCaptions;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const QAction* entry = entries.at(i);
        captions.append(entry->text());
        QCOMPARE(entry->objectName(), u"Mn"_s + QString::number(i));
        QCOMPARE(entry->toolTip(), entry->text());
        QCOMPARE(entry->statusTip(), entry->text());
        QVERIFY(entry->isCheckable());
        if (entry->isChecked())
            checkedCaptions.append(entry->text());
    }
    // The table's order happens to be alphabetical; "Windows", last in that order, is left out.
    QCOMPARE(captions, SheetStyles);
    QCOMPARE(checkedCaptions, checked.isEmpty() ? QStringList() : QStringList{checked});
}

void AppearanceTest::styleListSortsByLocaleWithoutCase_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("entries");
    QTest::newRow("case does not order") << QStringList{u"gamma"_s, u"Zulu"_s, u"beta"_s, u"Alpha"_s}
                                         << QStringList{u"Alpha"_s, u"beta"_s, u"gamma"_s};
    QTest::newRow("platform look sorts last")
        << QStringList{u"Windows"_s, u"luna"_s, u"Cyan Dusk"_s} << QStringList{u"Cyan Dusk"_s, u"luna"_s};
    QTest::newRow("one name") << QStringList{u"Luna"_s} << QStringList{};
    QTest::newRow("no names") << QStringList{} << QStringList{};
}

void AppearanceTest::styleListSortsByLocaleWithoutCase()
{
    QFETCH(QStringList, names);
    QFETCH(QStringList, entries);
    QMenu menu;
    hvx::RebuildStyleList(menu, names, {}, [](const QString&) {});
    QStringList captions;
    for (const QAction* entry : menu.actions())
        captions.append(entry->text());
    QCOMPARE(captions, entries);
}

void AppearanceTest::rebuildReplacesEntries()
{
    const StyleEngine styles(*qApp);
    QMenu menu;
    hvx::RebuildStyleList(menu, styles.styleNames(), u"Luna"_s, [](const QString&) {});
    const QPointer<QAction> first = menu.actions().value(0);
    QVERIFY(first);

    hvx::RebuildStyleList(menu, styles.styleNames(), u"Cyan Night"_s, [](const QString&) {});
    QCOMPARE(menu.actions().size(), SheetStyles.size());
    QVERIFY(!menu.actions().contains(first.data()));
    QCOMPARE(menu.findChildren<QAction*>(u"Mn0"_s).size(), 1);
    QStringList checkedCaptions;
    for (const QAction* entry : menu.actions()) {
        if (entry->isChecked())
            checkedCaptions.append(entry->text());
    }
    QCOMPARE(checkedCaptions, QStringList{u"Cyan Night"_s});

    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(first.isNull());
}

void AppearanceTest::choosingAnEntry()
{
    StyleEngine styles(*qApp);
    QVERIFY(styles.setStyle(u"Light"_s));
    QMenu menu;
    QStringList chosen;
    hvx::RebuildStyleList(menu, styles.styleNames(), styles.activeStyleName(), [&](const QString& name) {
        chosen.append(name);
        styles.setStyle(name);
    });
    QAction* entry = menu.findChild<QAction*>(u"Mn3"_s);
    QVERIFY(entry);
    entry->trigger();
    QCOMPARE(chosen, QStringList{u"Cyan Night"_s});
    QCOMPARE(styles.activeStyleName(), u"Cyan Night"_s);

    // The list shows the new choice the next time the menu opens.
    hvx::RebuildStyleList(menu, styles.styleNames(), styles.activeStyleName(), [](const QString&) {});
    QVERIFY(menu.findChild<QAction*>(u"Mn3"_s)->isChecked());
    QVERIFY(!menu.findChild<QAction*>(u"Mn7"_s)->isChecked());
}

void AppearanceTest::rebuildFromInsideAnEntrysHandler()
{
    const StyleEngine styles(*qApp);
    QMenu menu;
    std::function<void(const QString&)> rebuild = [&](const QString& name) {
        hvx::RebuildStyleList(menu, styles.styleNames(), name, rebuild);
    };
    rebuild(u"Luna"_s);
    menu.findChild<QAction*>(u"Mn0"_s)->trigger();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(menu.actions().size(), SheetStyles.size());
    QVERIFY(menu.findChild<QAction*>(u"Mn0"_s)->isChecked());
}

QTEST_MAIN(AppearanceTest)
#include "tst_appearance.moc"
