// The zone table of addresses and the icons its records name, as the status bar uses them.

#include <emulation/SecurityZones.h>

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Draws the icon at 16 by 16 and converts it to ARGB32, so alpha values and image comparisons do
// not depend on the format the pixmap came in.
QImage iconImage(const QIcon& icon)
{
    return icon.pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
}

// Scans row by row and stops at the first fully opaque pixel. A fully transparent or empty image
// gives false.
bool hasOpaquePixel(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) == 255)
                return true;
        }
    }
    return false;
}

} // namespace

class UrlZonesTest : public QObject {
    Q_OBJECT

private slots:
    void zones_data();
    void zones();
    void iconPaths_data();
    void iconPaths();
    void zoneIconsDiffer();
};

void UrlZonesTest::zones_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("displayName");
    QTest::addColumn<QString>("iconPath");

    const QString computer = u"Computer"_s;
    const QString intranet = u"Local intranet"_s;
    const QString internet = u"Internet"_s;

    QTest::newRow("file") << u"file:///home/user/results.html"_s << computer << u"zones#0"_s;
    QTest::newRow("file, upper-case scheme") << u"FILE:///tmp/a.html"_s << computer << u"zones#0"_s;
    QTest::newRow("about:blank") << u"about:blank"_s << computer << u"zones#0"_s;
    QTest::newRow("loopback with port") << u"http://127.0.0.1:8080/"_s << intranet << u"zones#1"_s;
    QTest::newRow("loopback, other address") << u"http://127.45.6.7/search"_s << intranet << u"zones#1"_s;
    QTest::newRow("IPv6 loopback") << u"http://[::1]:8080/"_s << intranet << u"zones#1"_s;
    QTest::newRow("localhost") << u"http://localhost/"_s << intranet << u"zones#1"_s;
    QTest::newRow("localhost, upper case") << u"HTTP://LOCALHOST:3000/x"_s << intranet << u"zones#1"_s;
    QTest::newRow("single-label host") << u"http://intranet/"_s << intranet << u"zones#1"_s;
    QTest::newRow("directory site") << u"https://www.yellowpages.com/search?search_terms=Ramada"_s << internet
                                    << u"zones#3"_s;
    QTest::newRow("private network address") << u"http://192.168.1.10/"_s << internet << u"zones#3"_s;
    QTest::newRow("next to loopback") << u"http://128.0.0.1/"_s << internet << u"zones#3"_s;
    QTest::newRow("IPv6 address") << u"https://[2001:db8::1]/"_s << internet << u"zones#3"_s;
    QTest::newRow("no host") << u"data:text/html,hello"_s << internet << u"zones#3"_s;
    QTest::newRow("empty") << QString() << QString() << QString();
    QTest::newRow("no scheme") << u"www.yellowpages.com"_s << QString() << QString();
    QTest::newRow("not an address") << u"http://exa mple.com/"_s << QString() << QString();
}

// The record starts with stale values, so the rows expecting empty fields prove that every call
// clears both fields.
void UrlZonesTest::zones()
{
    QFETCH(QString, address);
    QFETCH(QString, displayName);
    QFETCH(QString, iconPath);

    // Whatever the record held before is cleared first.
    hvx::ZoneAttributes attributes{u"stale name"_s, u"zones#3"_s};
    hvx::GetUrlZoneAttributes(address, attributes);
    QCOMPARE(attributes.displayName, displayName);
    QCOMPARE(attributes.iconPath, iconPath);
    // Neither text may be longer than the record's fixed maximum.
    QVERIFY(attributes.displayName.size() <= hvx::ZoneAttributes::MaxTextLength);
    QVERIFY(attributes.iconPath.size() <= hvx::ZoneAttributes::MaxTextLength);

    // The status bar shows a zone only when its icon loads: never for a cleared record.
    QIcon icon;
    // A cleared record has an empty icon path. Loading it fails and leaves the icon null, so no
    // zone can be shown.
    QCOMPARE(hvx::LoadIconFromResourcePath(attributes.iconPath, icon), !iconPath.isEmpty());
    QCOMPARE(icon.isNull(), iconPath.isEmpty());
}

// Paths take the form module#name. The module must be known, matched in any case, for the result
// to be true. Only an exact known icon name loads; other names, including ones with a path or a
// second "#", return true but give a null icon.
void UrlZonesTest::iconPaths_data()
{
    QTest::addColumn<QString>("iconPath");
    QTest::addColumn<bool>("result");
    QTest::addColumn<bool>("loaded"); // a 16 by 16 icon; false with result true: a null icon

    QTest::newRow("computer") << u"zones#0"_s << true << true;
    QTest::newRow("intranet") << u"zones#1"_s << true << true;
    QTest::newRow("internet") << u"zones#3"_s << true << true;
    QTest::newRow("module name in upper case") << u"ZONES#3"_s << true << true;
    QTest::newRow("known module, no such icon") << u"zones#99"_s << true << false;
    QTest::newRow("known module, no icon named") << u"zones#"_s << true << false;
    QTest::newRow("icon name without its #") << u"zones#zones#1"_s << true << false;
    QTest::newRow("path in the icon name") << u"zones#../zones/computer.svg"_s << true << false;
    QTest::newRow("no #") << u"zones"_s << false << false;
    QTest::newRow("empty") << QString() << false << false;
    QTest::newRow("empty module") << u"#1"_s << false << false;
    QTest::newRow("unknown module") << u"shell32.dll#16"_s << false << false;
}

// A magenta marker icon shows whether the call touched the icon. When the result is false, the
// cache key stays the same. When the result is true, the icon is always replaced, even if with a
// null one.
void UrlZonesTest::iconPaths()
{
    QFETCH(QString, iconPath);
    QFETCH(bool, result);
    QFETCH(bool, loaded);

    QPixmap marker(4, 4);
    marker.fill(Qt::magenta);
    const QIcon before(marker);
    QIcon icon = before;

    QCOMPARE(hvx::LoadIconFromResourcePath(iconPath, icon), result);
    if (!result) {
        QCOMPARE(icon.cacheKey(), before.cacheKey()); // untouched
    } else if (!loaded) {
        QVERIFY(icon.isNull());
    } else {
        QVERIFY(!icon.isNull());
        // The icon must offer exactly one size, 16 by 16.
        QCOMPARE(icon.availableSizes(), QList<QSize>{QSize(16, 16)});
        const QImage image = iconImage(icon);
        QCOMPARE(image.size(), QSize(16, 16));
        QVERIFY2(hasOpaquePixel(image), "the icon is drawn, not blank");
    }
}

// Takes one address from each zone and checks that the three icons differ pairwise, so the status
// bar can tell the zones apart.
void UrlZonesTest::zoneIconsDiffer()
{
    QList<QImage> images;
    for (const QString& address :
         {u"about:blank"_s, u"http://localhost/"_s, u"https://www.yellowpages.com/"_s}) {
        hvx::ZoneAttributes attributes;
        hvx::GetUrlZoneAttributes(address, attributes);
        QIcon icon;
        QVERIFY(hvx::LoadIconFromResourcePath(attributes.iconPath, icon));
        images.append(iconImage(icon));
    }
    QVERIFY(images[0] != images[1]);
    QVERIFY(images[1] != images[2]);
    QVERIFY(images[0] != images[2]);
}

int main(int argc, char** argv)
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    UrlZonesTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_securityzones.moc"
