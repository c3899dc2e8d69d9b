// The input filter in a small main window: an address bar, a menu whose shortcuts compete with the page
// for keys, the "no popup menu" box and the browser. What the page sees is read from its own listeners.

#include <browser/ImageSwitchingBrowser.h>
#include <browser/InputFilter.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWindow>

#include <support/FixtureServer.h>
#include <support/PageWaits.h>

#include <memory>

using namespace Qt::StringLiterals;
using hvx::InputFilter;
using hvx::ImageSwitchingBrowser;
using hvx::test::evaluateInPage;
using hvx::test::waitForLoad;

namespace {

// Every key and mouse button the page sees, in order, and its context-menu events.
const QByteArray InputPage = R"(<!DOCTYPE html>
<html><head><title>input</title></head>
<body style="margin:0; height:100%">
<input id="field">
<script>
window.seen = {ready: false, keys: [], buttons: [], menus: 0};
document.addEventListener('keydown', function (event) {
    seen.ready = true;
    // Modifiers pressed on their own: the test's knocks to learn that the page takes input, and the
    // presses that come before a key typed with modifiers.
    if (['Shift', 'Control', 'Alt', 'Meta'].indexOf(event.key) >= 0)
        return;
    seen.keys.push((event.ctrlKey ? 'Ctrl+' : '') + (event.shiftKey ? 'Shift+' : '') + event.key);
});
document.addEventListener('mousedown', function (event) { seen.buttons.push(event.button); });
document.addEventListener('contextmenu', function (event) { seen.menus++; });
</script>
</body></html>)";

// Records the close events that reach a widget.
class CloseProbe final : public QObject {
public:
    int closes = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Close)
            ++closes;
        return false;
    }
};

} // namespace

class InputFilterTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void nothingIsFilteredWithoutDocument_data();
    void nothingIsFilteredWithoutDocument();
    void ctrlNIsSwallowedEverywhere_data();
    void ctrlNIsSwallowedEverywhere();
    void closeRequestsDoNotReachThePage();
    void pageWindowCloseIsHarmless();
    void rightButton_data();
    void rightButton();
    void rightButtonOutsideThePage();
    void keysInPage_data();
    void keysInPage();
    void tabSentToTheViewStaysInThePage();
    void keysOutsideThePage_data();
    void keysOutsideThePage();
    void viewAsAWindowOfItsOwn();

private:
    bool loadInputPage();
    QWidget* engineWidget() const { return m_browser->focusProxy(); }
    // The window that the system hands the keys to: the main window, or the browser once it is a window
    // of its own.
    QWindow* keyWindow() const { return m_browser->window()->windowHandle(); }
    bool focusPage();
    QAction* addShortcut(const QKeySequence& keys);
    QStringList pageKeys() const;
    // Types a key no shortcut wants and waits until the page has seen it: every key sent before it has
    // then been handled too.
    bool flushKeys();
    void click(Qt::MouseButton button, bool doubleClick = false);

    std::unique_ptr<hvx::test::FixtureServer> m_server;
    std::unique_ptr<QMainWindow> m_window;
    QPointer<ImageSwitchingBrowser> m_browser;
    QLineEdit* m_address = nullptr;
    QCheckBox* m_noPopupMenu = nullptr;
    QMenu* m_menu = nullptr;
    QAction* m_newWindow = nullptr;
    std::unique_ptr<InputFilter> m_filter;
    bool m_offerBrowser = true;
    int m_newWindowKeyRuns = 0;
};

void InputFilterTest::init()
{
    m_server = std::make_unique<hvx::test::FixtureServer>(QStringLiteral(HVX_FIXTURES_DIR "/site"));
    QVERIFY2(m_server->listen(), qPrintable(m_server->errorString()));
    m_server->addRoute(u"/input.html"_s, {200, {{"Content-Type", "text/html"}}, InputPage});

    m_window = std::make_unique<QMainWindow>();
    auto* central = new QWidget;
    auto* layout = new QVBoxLayout(central);
    m_address = new QLineEdit;
    m_noPopupMenu = new QCheckBox(u"no popup menu"_s);
    m_browser = new ImageSwitchingBrowser;
    layout->addWidget(m_address);
    layout->addWidget(m_noPopupMenu);
    layout->addWidget(m_browser, 1);
    m_window->setCentralWidget(central);
    m_menu = m_window->menuBar()->addMenu(u"File"_s);
    m_newWindow = addShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));

    m_offerBrowser = true;
    m_newWindowKeyRuns = 0;
    m_filter = std::make_unique<InputFilter>([this] { return m_offerBrowser ? m_browser.data() : nullptr; },
                                             [this] { return m_noPopupMenu->isChecked(); },
                                             [this] { ++m_newWindowKeyRuns; });

    m_window->resize(800, 600);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
}

void InputFilterTest::cleanup()
{
    m_filter.reset();
    if (m_browser != nullptr && m_browser->parent() == nullptr)
        delete m_browser.data();
    m_window.reset();
    m_server.reset();
}

bool InputFilterTest::loadInputPage()
{
    const QString address = m_server->url(u"/input.html"_s).toString();
    return waitForLoad(m_browser->page(), [&] { m_browser->navigate(address); });
}

bool InputFilterTest::focusPage()
{
    m_browser->setFocus();
    if (!QTest::qWaitFor(
            [&] { return engineWidget() != nullptr && QApplication::focusWidget() == engineWidget(); }))
        return false;
    // The engine drops input until it has shown the page: knock with Shift until the page hears it.
    return QTest::qWaitFor([&] {
        QTest::keyClick(engineWidget(), Qt::Key_Shift, Qt::ShiftModifier);
        return evaluateInPage(m_browser->page(), u"seen.ready"_s).toBool();
    });
}

QAction* InputFilterTest::addShortcut(const QKeySequence& keys)
{
    auto* action = m_menu->addAction(keys.toString());
    action->setShortcut(keys);
    return action;
}

QStringList InputFilterTest::pageKeys() const
{
    return evaluateInPage(m_browser->page(), u"seen.keys"_s).toStringList();
}

bool InputFilterTest::flushKeys()
{
    const qsizetype before = pageKeys().size();
    QTest::keyClick(keyWindow(), Qt::Key_X);
    return QTest::qWaitFor([&] {
        const QStringList keys = pageKeys();
        return keys.size() > before && keys.constLast() == u"x"_s;
    });
}

void InputFilterTest::click(Qt::MouseButton button, bool doubleClick)
{
    // Through the window, as the system delivers it: that is also where Qt makes a context-menu event
    // of a right-button press.
    const QPoint position = m_browser->mapTo(m_window.get(), QPoint(200, 200));
    if (doubleClick)
        QTest::mouseDClick(m_window->windowHandle(), button, {}, position);
    else
        QTest::mouseClick(m_window->windowHandle(), button, {}, position);
}

void InputFilterTest::nothingIsFilteredWithoutDocument_data()
{
    QTest::addColumn<bool>("loadPage");
    QTest::addColumn<bool>("offerBrowser");

    QTest::newRow("before the first document") << false << true;
    QTest::newRow("no current browser") << true << false;
}

void InputFilterTest::nothingIsFilteredWithoutDocument()
{
    QFETCH(bool, loadPage);
    QFETCH(bool, offerBrowser);

    if (loadPage)
        QVERIFY(loadInputPage());
    QCOMPARE(m_browser->hasDocument(), loadPage);
    m_offerBrowser = offerBrowser;

    QSignalSpy newWindow(m_newWindow, &QAction::triggered);
    m_address->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), m_address);
    QTest::keyClick(m_address, Qt::Key_N, Qt::ControlModifier);
    QCOMPARE(newWindow.size(), 1);
    QCOMPARE(m_newWindowKeyRuns, 0);

    CloseProbe probe;
    m_browser->installEventFilter(&probe);
    QVERIFY(m_browser->close());
    QCOMPARE(probe.closes, 1);
    QVERIFY(!m_browser->isVisible());
}

void InputFilterTest::ctrlNIsSwallowedEverywhere_data()
{
    QTest::addColumn<bool>("inPage");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");

    QTest::newRow("address bar") << false << Qt::KeyboardModifiers(Qt::ControlModifier);
    QTest::newRow("address bar, with Shift") << false << (Qt::ControlModifier | Qt::ShiftModifier);
    QTest::newRow("page") << true << Qt::KeyboardModifiers(Qt::ControlModifier);
}

void InputFilterTest::ctrlNIsSwallowedEverywhere()
{
    QFETCH(bool, inPage);
    QFETCH(Qt::KeyboardModifiers, modifiers);

    addShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N));
    QVERIFY(loadInputPage());
    QSignalSpy triggered(m_menu, &QMenu::triggered);

    QWidget* target = m_address;
    if (inPage) {
        QVERIFY(focusPage());
        target = engineWidget();
    } else {
        m_address->setText(u"abc"_s);
        m_address->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), m_address);
    }

    QTest::keyClick(target, Qt::Key_N, modifiers);
    QCOMPARE(m_newWindowKeyRuns, 1);
    QCOMPARE(triggered.size(), 0);
    QCOMPARE(m_address->text(), inPage ? QString() : u"abc"_s);
    if (inPage) {
        QVERIFY(flushKeys());
        QCOMPARE(pageKeys(), QStringList{u"x"_s});
    }

    // Through the window's own key handling, where the menu shortcuts are looked up first.
    QTest::keyClick(m_window->windowHandle(), Qt::Key_N, modifiers);
    QCOMPARE(m_newWindowKeyRuns, 2);
    QCOMPARE(triggered.size(), 0);
}

void InputFilterTest::closeRequestsDoNotReachThePage()
{
    QVERIFY(loadInputPage());
    QVERIFY(engineWidget() != nullptr);
    // Were a close to get through, the view would not only be hidden but deleted.
    m_browser->setAttribute(Qt::WA_DeleteOnClose);
    CloseProbe viewProbe;
    CloseProbe engineProbe;
    m_browser->installEventFilter(&viewProbe);
    engineWidget()->installEventFilter(&engineProbe);

    QVERIFY(!engineWidget()->close());
    QVERIFY(!m_browser->close());
    QCOMPARE(viewProbe.closes, 0);
    QCOMPARE(engineProbe.closes, 0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!m_browser.isNull());
    QVERIFY(m_browser->isVisible());
    QVERIFY(engineWidget()->isVisible());
    QCOMPARE(evaluateInPage(m_browser->page(), u"document.title"_s), QVariant(u"input"_s));

    // A widget outside the page closes as before.
    CloseProbe addressProbe;
    m_address->installEventFilter(&addressProbe);
    QVERIFY(m_address->close());
    QCOMPARE(addressProbe.closes, 1);
    QVERIFY(!m_address->isVisible());
}

void InputFilterTest::pageWindowCloseIsHarmless()
{
    QVERIFY(loadInputPage());
    // A window that closes its view when the page asks, as a browser window would.
    m_browser->setAttribute(Qt::WA_DeleteOnClose);
    connect(m_browser->page(), &QWebEnginePage::windowCloseRequested, m_browser.data(), &QWidget::close);
    QSignalSpy closeRequested(m_browser->page(), &QWebEnginePage::windowCloseRequested);

    evaluateInPage(m_browser->page(), u"window.close()"_s);
    QTRY_COMPARE(closeRequested.size(), 1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    QVERIFY(!m_browser.isNull());
    QVERIFY(m_browser->isVisible());
    QCOMPARE(m_browser->locationUrl(), m_server->url(u"/input.html"_s).toString());
    QCOMPARE(evaluateInPage(m_browser->page(), u"document.title"_s), QVariant(u"input"_s));
}

void InputFilterTest::rightButton_data()
{
    QTest::addColumn<bool>("noPopupMenu");
    QTest::addColumn<bool>("doubleClick");
    QTest::addColumn<QVariantList>("buttons");
    QTest::addColumn<int>("menus");

    QTest::newRow("popup menu allowed") << false << false << QVariantList{2} << 1;
    // A left click follows the right one: the page hears it, so it would have heard the right one.
    QTest::newRow("no popup menu, click") << true << false << QVariantList{0} << 0;
    QTest::newRow("no popup menu, double click") << true << true << QVariantList{0} << 0;
}

void InputFilterTest::rightButton()
{
    QFETCH(bool, noPopupMenu);
    QFETCH(bool, doubleClick);
    QFETCH(QVariantList, buttons);
    QFETCH(int, menus);

    m_noPopupMenu->setChecked(noPopupMenu);
    QVERIFY(loadInputPage());
    QVERIFY(focusPage());

    click(Qt::RightButton, doubleClick);
    if (menus > 0) {
        // The engine's own menu opens over the page.
        QTRY_VERIFY(QApplication::activePopupWidget() != nullptr);
    } else {
        click(Qt::LeftButton);
    }

    QTRY_COMPARE(evaluateInPage(m_browser->page(), u"seen.buttons"_s).toList(), buttons);
    QCOMPARE(evaluateInPage(m_browser->page(), u"seen.menus"_s).toInt(), menus);
    if (menus == 0)
        QCOMPARE(QApplication::activePopupWidget(), nullptr);
    // The menu closes as it would without the filter: it is a window of its own, not part of the page.
    while (QWidget* popup = QApplication::activePopupWidget())
        QVERIFY(popup->close());
}

void InputFilterTest::rightButtonOutsideThePage()
{
    m_noPopupMenu->setChecked(true);
    QVERIFY(loadInputPage());

    // The address bar keeps its own menu.
    QTest::mouseClick(m_window->windowHandle(), Qt::RightButton, {},
                      m_address->mapTo(m_window.get(), QPoint(5, 5)));
    QTRY_VERIFY(qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr);
    QCOMPARE(QApplication::activePopupWidget()->parentWidget(), m_address);
    while (QWidget* popup = QApplication::activePopupWidget())
        QVERIFY(popup->close());
}

void InputFilterTest::keysInPage_data()
{
    QTest::addColumn<Qt::Key>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    // What the page's keydown listener reports, or empty when the window's shortcut takes the key.
    QTest::addColumn<QString>("pageKey");

    const Qt::KeyboardModifiers none;
    QTest::newRow("Tab") << Qt::Key_Tab << none << u"Tab"_s;
    QTest::newRow("Shift+Tab") << Qt::Key_Backtab << Qt::KeyboardModifiers(Qt::ShiftModifier)
                               << u"Shift+Tab"_s;
    QTest::newRow("Return") << Qt::Key_Return << none << u"Enter"_s;
    QTest::newRow("keypad Enter") << Qt::Key_Enter << Qt::KeyboardModifiers(Qt::KeypadModifier) << u"Enter"_s;
    QTest::newRow("Ctrl+S") << Qt::Key_S << Qt::KeyboardModifiers(Qt::ControlModifier) << u"Ctrl+s"_s;
    QTest::newRow("Ctrl+Backspace") << Qt::Key_Backspace << Qt::KeyboardModifiers(Qt::ControlModifier)
                                    << u"Ctrl+Backspace"_s;
    QTest::newRow("Left") << Qt::Key_Left << none << u"ArrowLeft"_s;
    QTest::newRow("Right") << Qt::Key_Right << none << u"ArrowRight"_s;
    QTest::newRow("Delete") << Qt::Key_Delete << none << u"Delete"_s;
    QTest::newRow("keypad Left") << Qt::Key_Left << Qt::KeyboardModifiers(Qt::KeypadModifier) << QString();
    QTest::newRow("keypad Right") << Qt::Key_Right << Qt::KeyboardModifiers(Qt::KeypadModifier) << QString();
    QTest::newRow("keypad Delete") << Qt::Key_Delete << Qt::KeyboardModifiers(Qt::KeypadModifier)
                                   << QString();
    QTest::newRow("Backspace") << Qt::Key_Backspace << none << QString();
    QTest::newRow("Up") << Qt::Key_Up << none << QString();
    QTest::newRow("F2") << Qt::Key_F2 << none << QString();
}

void InputFilterTest::keysInPage()
{
    QFETCH(Qt::Key, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(QString, pageKey);

    QAction* shortcut = addShortcut(QKeySequence(QKeyCombination(modifiers, key)));
    QSignalSpy triggered(shortcut, &QAction::triggered);
    QVERIFY(loadInputPage());
    QVERIFY(focusPage());
    QWidget* target = engineWidget();

    // Through the window, as the system delivers keys: Qt looks up the window's shortcuts before the
    // focus widget gets the key.
    QTest::keyClick(m_window->windowHandle(), key, modifiers);
    QVERIFY(flushKeys());

    if (pageKey.isEmpty()) {
        QCOMPARE(triggered.size(), 1);
        QCOMPARE(pageKeys(), QStringList{u"x"_s});
    } else {
        QCOMPARE(triggered.size(), 0);
        QCOMPARE(pageKeys(), (QStringList{pageKey, u"x"_s}));
    }
    // Not even Tab moves the keyboard focus out of the page.
    QCOMPARE(QApplication::focusWidget(), target);
}

void InputFilterTest::tabSentToTheViewStaysInThePage()
{
    QVERIFY(loadInputPage());
    QVERIFY(focusPage());

    QTest::keyClick(m_browser.data(), Qt::Key_Tab);
    QVERIFY(flushKeys());
    QCOMPARE(pageKeys(), (QStringList{u"Tab"_s, u"x"_s}));
    QCOMPARE(QApplication::focusWidget(), engineWidget());
}

void InputFilterTest::keysOutsideThePage_data()
{
    QTest::addColumn<Qt::Key>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");

    QTest::newRow("Ctrl+S") << Qt::Key_S << Qt::KeyboardModifiers(Qt::ControlModifier);
    QTest::newRow("Return") << Qt::Key_Return << Qt::KeyboardModifiers();
    QTest::newRow("Tab") << Qt::Key_Tab << Qt::KeyboardModifiers();
}

void InputFilterTest::keysOutsideThePage()
{
    QFETCH(Qt::Key, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);

    // The address bar shares its parent with the browser; the window's shortcuts work there as ever.
    QAction* shortcut = addShortcut(QKeySequence(QKeyCombination(modifiers, key)));
    QSignalSpy triggered(shortcut, &QAction::triggered);
    QVERIFY(loadInputPage());
    QCOMPARE(m_address->parentWidget(), m_browser->parentWidget());
    m_address->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), m_address);

    QTest::keyClick(m_window->windowHandle(), key, modifiers);
    QCOMPARE(triggered.size(), 1);
}

void InputFilterTest::viewAsAWindowOfItsOwn()
{
    QVERIFY(loadInputPage());
    m_browser->setParent(nullptr);
    m_browser->resize(800, 600);
    m_browser->show();
    QVERIFY(QTest::qWaitForWindowActive(m_browser.data()));
    auto* enter = new QAction(m_browser.data());
    enter->setShortcut(Qt::Key_Return);
    m_browser->addAction(enter);
    QSignalSpy triggered(enter, &QAction::triggered);
    QVERIFY(focusPage());

    QTest::keyClick(keyWindow(), Qt::Key_Return);
    QVERIFY(flushKeys());
    QCOMPARE(triggered.size(), 0);
    QCOMPARE(pageKeys(), (QStringList{u"Enter"_s, u"x"_s}));

    // The window system's request to close the window.
    QVERIFY(!keyWindow()->close());
    QVERIFY(m_browser->isVisible());
}

int main(int argc, char** argv)
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    InputFilterTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_inputfilter.moc"
