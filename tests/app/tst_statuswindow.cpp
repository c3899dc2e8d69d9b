// The status window: how it looks, where it sits, that it never blocks, and that a click on its
// free surface hides it while the message it shows survives hiding.

#include <app/StatusWindow.h>

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QScreen>
#include <QTest>

using namespace Qt::StringLiterals;
using hvx::StatusWindow;

namespace {

// Converts to ARGB32 so that qAlpha reads a real alpha channel whatever format the pixmap holds,
// then scans row by row until the first pixel that is not fully transparent; a null pixmap and a
// fully transparent one both count as drawing nothing.
bool drawsSomething(const QPixmap& pixmap)
{
    const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    if (image.isNull())
        return false;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) > 0)
                return true;
        }
    }
    return false;
}

} // namespace

// Each slot builds its own StatusWindow, so nothing carries over between tests; the slots ending
// in _data feed rows that their partner slot reads with QFETCH.
class StatusWindowTest : public QObject {
    Q_OBJECT

private slots:
    void window();
    void contents_data();
    void contents();
    void logo();
    void createdHiddenAndNeverModal();
    void clicks_data();
    void clicks();
    void messageSetWhileHidden();
};

void StatusWindowTest::window()
{
    QMainWindow owner;
    // Even with an owner, the status window must be a top-level tool window, which isWindow and
    // windowType confirm.
    StatusWindow status(&owner);
    QCOMPARE(status.objectName(), u"frmSplashScreen"_s);
    QCOMPARE(status.windowTitle(), u"HVX-SplashScreen"_s);
    QVERIFY(status.isWindow());
    QVERIFY(status.windowFlags().testFlag(Qt::FramelessWindowHint));
    QVERIFY(status.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QCOMPARE(status.windowType(), Qt::Tool);
    // contentsRect leaves out any frame margins, so the size checked is the client area alone.
    QCOMPARE(status.contentsRect().size(), QSize(394, 169));
    QCOMPARE(status.font().family(), u"Tahoma"_s);
    QCOMPARE(status.font().pixelSize(), 11);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // Two pixels of slack allow for rounding when an odd size difference is halved: for example,
    // dx = 1 and dy = 1 give a Manhattan length of 2, which still passes.
    QVERIFY2((status.geometry().center() - screen.center()).manhattanLength() <= 2, "centred on the screen");
}

void StatusWindowTest::contents_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QPoint>("position"); // in the client area
    QTest::addColumn<int>("pixelSize");

    QTest::newRow("title") << u"lblTitle"_s << u"Harvexa [HVX]"_s << QPoint(168, 56) << 19;
    QTest::newRow("message line") << u"lblMessages"_s << u"Initializing..."_s << QPoint(168, 91) << 11;
}

void StatusWindowTest::contents()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(QPoint, position);
    QFETCH(int, pixelSize);

    // No message has been set, so the default text is what the row expects.
    StatusWindow status;
    const auto* label = status.findChild<QLabel*>(name);
    QVERIFY(label);
    QCOMPARE(label->text(), text);
    // Subtracting the client area's top-left turns the label's position in the widget into an
    // offset in the client area, so a frame margin does not shift the expected point.
    QCOMPARE(label->pos() - status.contentsRect().topLeft(), position);
    QCOMPARE(label->font().family(), u"Tahoma"_s);
    QCOMPARE(label->font().pixelSize(), pixelSize);
}

void StatusWindowTest::logo()
{
    StatusWindow status;
    const QLabel* image = status.Image1();
    QCOMPARE(image->objectName(), u"Image1"_s);
    QCOMPARE(image->pos() - status.contentsRect().topLeft(), QPoint(15, 15));
    QCOMPARE(image->size(), QSize(119, 135));
    QVERIFY2(drawsSomething(image->pixmap()), "the logo is drawn");
    // The texts start right of the logo.
    QVERIFY(image->geometry().right() < status.lblTitle()->x());
}

void StatusWindowTest::createdHiddenAndNeverModal()
{
    QMainWindow owner;
    // The owner is shown and exposed first, so a modal status window would have a visible owner to
    // block and disable.
    owner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&owner));
    StatusWindow status(&owner);
    // Construction alone must not show the window.
    QVERIFY(!status.isVisible());

    status.show();
    QVERIFY(QTest::qWaitForWindowExposed(&status));
    QVERIFY(!status.isModal());
    // Checks that no modal widget is active anywhere in the application.
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    QVERIFY(owner.isEnabled());
}

void StatusWindowTest::clicks_data()
{
    QTest::addColumn<QString>("target"); // a child's name, or empty for the window's own surface
    QTest::addColumn<QPoint>("at");      // on the window's surface, when target is empty
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<bool>("hides");

    QTest::newRow("free area below the message") << QString() << QPoint(300, 150) << Qt::LeftButton << true;
    QTest::newRow("free area on the border") << QString() << QPoint(1, 1) << Qt::LeftButton << true;
    // Only the left button hides the window, so this row expects it to stay visible.
    QTest::newRow("right button on the free area")
        << QString() << QPoint(300, 150) << Qt::RightButton << false;
    // Clicks on any child are expected to leave the window shown.
    QTest::newRow("message line") << u"lblMessages"_s << QPoint() << Qt::LeftButton << false;
    QTest::newRow("title") << u"lblTitle"_s << QPoint() << Qt::LeftButton << false;
    QTest::newRow("logo") << u"Image1"_s << QPoint() << Qt::LeftButton << false;
}

void StatusWindowTest::clicks()
{
    QFETCH(QString, target);
    QFETCH(QPoint, at);
    QFETCH(Qt::MouseButton, button);
    QFETCH(bool, hides);

    StatusWindow status;
    status.setMessage(u"The page is loading..."_s);
    status.show();
    QVERIFY(QTest::qWaitForWindowExposed(&status));

    // Without a named child, the click lands on the window itself at the row's point.
    QWidget* clicked = &status;
    QPoint where = at;
    if (!target.isEmpty()) {
        clicked = status.findChild<QWidget*>(target);
        QVERIFY(clicked);
        where = clicked->rect().center();
    } else {
        // Guards the row: if a layout change put a child under this point, the test fails here
        // instead of clicking that child by mistake.
        QVERIFY2(status.childAt(at) == nullptr, "the point lies on the free surface");
    }
    // For a child, the point is the centre of its own rect, in that child's coordinates.
    QTest::mouseClick(clicked, button, Qt::NoModifier, where);
    // The window should be visible exactly when the row does not expect a hide.
    QCOMPARE(status.isVisible(), !hides);

    // Shown again, it still carries the message last set.
    status.show();
    QVERIFY(QTest::qWaitForWindowExposed(&status));
    QCOMPARE(status.lblMessages()->text(), u"The page is loading..."_s);
}

void StatusWindowTest::messageSetWhileHidden()
{
    StatusWindow status;
    status.show();
    QVERIFY(QTest::qWaitForWindowExposed(&status));
    status.hide();

    status.setMessage(u"Fully loaded"_s);
    // setMessage on a hidden window must not show it again.
    QVERIFY(!status.isVisible());
    status.show();
    QVERIFY(QTest::qWaitForWindowExposed(&status));
    QCOMPARE(status.lblMessages()->text(), u"Fully loaded"_s);
    QVERIFY(status.lblMessages()->isVisible());
    // message() must agree with the label's text.
    QCOMPARE(status.message(), u"Fully loaded"_s);
}

// QTEST_MAIN creates the QApplication that the widgets and primaryScreen need.
QTEST_MAIN(StatusWindowTest)
#include "tst_statuswindow.moc"
