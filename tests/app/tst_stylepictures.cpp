// Every style paints the main window, the status window and the open "Appearance" menu pixel for
// pixel as its reference picture in tests/fixtures/styles shows: how a sheet comes to be may change,
// the look a user has chosen may not. The pictures are drawn off screen on a fixed 1920x1080 screen,
// the main window at its layout size of 1122x642 and without a browser, so that no web content and
// no timing reaches them.
//
// A picture that differs from its reference is written next to the test program (style-pictures/)
// and the failure names the first differing pixel; for a change of look that is meant, that file
// is the new reference.

#include <app/Appearance.h>
#include <app/MainWindow.h>
#include <app/MainWindowLayout.h>
#include <app/StatusWindow.h>

#include <QApplication>
#include <QDir>
#include <QFontInfo>
#include <QImage>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// The family that stands in for the window's Arial where the references were drawn: text pixels
// depend on it.
const QString ReferenceFontFamily = u"DejaVu Sans"_s;

// "Smokey Quartz Kamri" -> "smokeyquartzkamri-window.png"
QString pictureName(const QString& styleName, const QString& part)
{
    return QString(styleName).remove(u' ').toLower() + u'-' + part + u".png"_s;
}

QString describe(QRgb pixel)
{
    return u"#%1"_s.arg(pixel, 8, 16, QChar(u'0'));
}

// Where two pictures first differ, row by row; empty when they are the same.
QString firstDifference(const QImage& actual, const QImage& reference)
{
    if (actual.size() != reference.size()) {
        return u"size %1x%2, reference %3x%4"_s.arg(actual.width())
            .arg(actual.height())
            .arg(reference.width())
            .arg(reference.height());
    }
    for (int y = 0; y < actual.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(actual.constScanLine(y));
        const auto* referenceRow = reinterpret_cast<const QRgb*>(reference.constScanLine(y));
        for (int x = 0; x < actual.width(); ++x) {
            if (row[x] != referenceRow[x]) {
                return u"first differing pixel at (%1, %2): %3, reference %4"_s.arg(x).arg(y).arg(
                    describe(row[x]), describe(referenceRow[x]));
            }
        }
    }
    return {};
}

} // namespace

class StylePicturesTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void looksAsItsReference_data();
    void looksAsItsReference();

private:
    QImage picture(const QString& part);

    QTemporaryDir m_config;
    std::unique_ptr<hvx::MainWindow> m_window;
};

void StylePicturesTest::initTestCase()
{
    const QString family = QFontInfo(QFont(u"Arial"_s)).family();
    if (family != ReferenceFontFamily)
        QSKIP(qPrintable(u"Arial is drawn as "_s + family + u" here, the references as "_s +
                         ReferenceFontFamily));

    // The window reads no stored settings before its start-up sequence; this keeps it that way.
    QVERIFY(m_config.isValid());
    qputenv("XDG_CONFIG_HOME", m_config.path().toUtf8());
}

void StylePicturesTest::cleanup()
{
    m_window.reset();
}

// Windows made under the style: a window that lived through other styles keeps some of their
// geometry (scroll bar widths) until a later layout pass, and would show the previous style's.
QImage StylePicturesTest::picture(const QString& part)
{
    m_window = std::make_unique<hvx::MainWindow>();
    m_window->move(0, 0);
    m_window->show();
    if (!QTest::qWaitForWindowExposed(m_window.get()) || m_window->size() != QSize(1122, 642))
        return {};
    if (part == u"window")
        return m_window->grab().toImage();

    if (part == u"status") {
        auto* status = new hvx::StatusWindow(m_window.get());
        status->setMessage(u"The page is loading..."_s);
        status->show();
        if (!QTest::qWaitForWindowExposed(status))
            return {};
        return status->grab().toImage();
    }

    // The style list with the active style checked: menu surface, entries and the check mark.
    QMenu* menu = m_window->controls().appearanceMenu();
    emit menu->aboutToShow();
    menu->popup(QPoint(40, 40));
    if (!QTest::qWaitForWindowExposed(menu))
        return {};
    const QImage image = menu->grab().toImage();
    menu->hide();
    return image;
}

void StylePicturesTest::looksAsItsReference_data()
{
    QTest::addColumn<QString>("style");
    QTest::addColumn<QString>("part");
    for (const QString& style : hvx::SheetStyleNames()) {
        for (const QString& part : {u"window"_s, u"status"_s, u"menu"_s})
            QTest::addRow("%s: %s", qPrintable(style), qPrintable(part)) << style << part;
    }
}

void StylePicturesTest::looksAsItsReference()
{
    QFETCH(QString, style);
    QFETCH(QString, part);
    QVERIFY(hvx::ApplicationStyles().setStyle(style));
    const QImage actual = picture(part).convertToFormat(QImage::Format_ARGB32);
    QVERIFY(!actual.isNull());

    const QString name = pictureName(style, part);
    const QImage reference =
        QImage(QStringLiteral(HVX_FIXTURES_DIR "/styles/") + name).convertToFormat(QImage::Format_ARGB32);
    const QString difference =
        reference.isNull() ? u"no reference picture"_s : firstDifference(actual, reference);
    if (!difference.isEmpty()) {
        const QDir out(QCoreApplication::applicationDirPath() + u"/style-pictures"_s);
        out.mkpath(u"."_s);
        actual.save(out.filePath(name));
        QFAIL(qPrintable(name + u": "_s + difference + u"; this run's picture is "_s + out.filePath(name)));
    }
}

int main(int argc, char* argv[])
{
    // The references hold this platform's pixels: always off screen, on a screen of known size and
    // resolution, whatever the caller's platform is.
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" HVX_FIXTURES_DIR "/offscreen-1920x1080.json");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    StylePicturesTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_stylepictures.moc"
