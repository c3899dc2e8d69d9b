// The browser view against pages from the tests' own loopback server: the image switch as the server
// sees it, refused downloads, silent alerts and the navigation events.

#include <browser/HtmlEngine.h>
#include <browser/ImageSwitchingBrowser.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QMessageBox>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWebEngineProfile>

#include <support/FixtureServer.h>
#include <support/PageWaits.h>

#include <memory>

using namespace Qt::StringLiterals;
using hvx::ImageSwitchingBrowser;
using hvx::test::evaluateInPage;
using hvx::test::waitForLoad;

namespace {

const QString SiteDir = QStringLiteral(HVX_FIXTURES_DIR "/site");
const QStringList PicturePaths{u"/pix/red.png"_s, u"/pix/blue.gif"_s, u"/pix/green.svg"_s};

QStringList picturesRequested(const hvx::test::FixtureServer& server)
{
    QStringList paths = server.requestedPaths().filter(u"/pix/"_s);
    paths.sort();
    paths.removeDuplicates();
    return paths;
}

QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

// The widths the page's pictures have as the user sees them: 0 for a picture that was not loaded.
QVariantList pictureWidths(ImageSwitchingBrowser& browser)
{
    return evaluateInPage(browser.page(),
                          u"Array.from(document.images, function (image) { return image.naturalWidth; })"_s)
        .toList();
}

} // namespace

class ImageSwitchingBrowserTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void imagesOnFetchesEveryPicture();
    void imagesOffFetchesNoPicture();
    void switchingReloadsTheSameAddress_data();
    void switchingReloadsTheSameAddress();
    void switchingAfterFormAsksWithoutFormData();
    void switchWithoutDocumentChangesNothing();
    void downloadIsRefusedAndPageStays();
    void alertWhileSilent_data();
    void alertWhileSilent();
    void navigationEventsAfterTwoPagesAndBack();

private:
    bool load(const QString& path);

    std::unique_ptr<hvx::test::FixtureServer> m_server;
    std::unique_ptr<ImageSwitchingBrowser> m_browser;
};

void ImageSwitchingBrowserTest::initTestCase()
{
    QVERIFY(QDir(SiteDir).exists(u"pictures.html"_s));
}

void ImageSwitchingBrowserTest::init()
{
    m_server = std::make_unique<hvx::test::FixtureServer>(SiteDir);
    QVERIFY2(m_server->listen(), qPrintable(m_server->errorString()));
    m_browser = std::make_unique<ImageSwitchingBrowser>();
    m_browser->resize(800, 600);
    m_browser->show();
}

void ImageSwitchingBrowserTest::cleanup()
{
    m_browser.reset();
    m_server.reset();
}

bool ImageSwitchingBrowserTest::load(const QString& path)
{
    const QString address = m_server->url(path).toString();
    return waitForLoad(m_browser->page(), [&] { m_browser->navigate(address); });
}

void ImageSwitchingBrowserTest::imagesOnFetchesEveryPicture()
{
    QVERIFY(m_browser->imagesEnabled());
    QVERIFY(load(u"/pictures.html"_s));

    QTRY_COMPARE_WITH_TIMEOUT(picturesRequested(*m_server), sorted(PicturePaths), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(pictureWidths(*m_browser), (QVariantList{8, 1, 8}), 10000);
}

void ImageSwitchingBrowserTest::imagesOffFetchesNoPicture()
{
    QVERIFY(load(u"/page1.html"_s));
    QVERIFY(waitForLoad(m_browser->page(), [&] { m_browser->setImagesEnabled(false); }));
    QVERIFY(!m_browser->imagesEnabled());

    QVERIFY(load(u"/pictures.html"_s));
    QCOMPARE(pictureWidths(*m_browser), (QVariantList{0, 0, 0}));
    // The page has finished loading, so whatever it was going to fetch has arrived: the page itself,
    // and not one picture.
    QCOMPARE(m_server->requestCount(u"/pictures.html"_s), 1);
    QCOMPARE(picturesRequested(*m_server), QStringList());

    // Switched on again, the pictures come, and the page is fetched again.
    QVERIFY(waitForLoad(m_browser->page(), [&] { m_browser->setImagesEnabled(true); }));
    QCOMPARE(m_server->requestCount(u"/pictures.html"_s), 2);
    QTRY_COMPARE_WITH_TIMEOUT(picturesRequested(*m_server), sorted(PicturePaths), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(pictureWidths(*m_browser), (QVariantList{8, 1, 8}), 10000);
}

void ImageSwitchingBrowserTest::switchingReloadsTheSameAddress_data()
{
    QTest::addColumn<QString>("address"); // a path on the server, or an address of its own
    QTest::addColumn<bool>("announced");  // whether the engine asks before it navigates there

    QTest::newRow("page with a query") << u"/pictures.html?search_terms=Ramada"_s << true;
    // The start page shows as "about:blank": switching replaces it with an empty page. The engine
    // loads about:blank without asking, so the before-navigate event cannot be checked there.
    QTest::newRow("blank page") << u"about:blank"_s << false;
}

void ImageSwitchingBrowserTest::switchingReloadsTheSameAddress()
{
    QFETCH(QString, address);
    QFETCH(bool, announced);

    const bool onServer = address.startsWith(u'/');
    const QString expected = onServer ? m_server->url(address).toString() : address;
    QVERIFY(waitForLoad(m_browser->page(), [&] { m_browser->navigate(expected); }));
    QCOMPARE(m_browser->locationUrl(), expected);
    // What the page shows now; a fresh load of the address shows none of it.
    QCOMPARE(evaluateInPage(m_browser->page(), u"document.body.innerHTML += '<p>Shown before'; 1"_s),
             QVariant(1));

    QSignalSpy navigations(m_browser.get(), &ImageSwitchingBrowser::navigationStarting);
    m_browser->setSilent(false);
    QVERIFY(waitForLoad(m_browser->page(), [&] { m_browser->setImagesEnabled(false); }));

    QCOMPARE(m_browser->locationUrl(), expected);
    QCOMPARE(evaluateInPage(m_browser->page(), u"document.body.innerText.includes('Shown before')"_s),
             QVariant(false));
    if (announced) {
        QCOMPARE(navigations.count(), 1);
        QCOMPARE(navigations.first().first().toUrl().toString(), expected);
    }
    if (onServer)
        QCOMPARE(m_server->lastRequest(QUrl(expected).path()).target, address.toUtf8());
    // The switch also puts the browser back into silent mode.
    QVERIFY(m_browser->isSilent());
}

void ImageSwitchingBrowserTest::switchingAfterFormAsksWithoutFormData()
{
    QVERIFY(load(u"/form.html"_s));
    QVERIFY(waitForLoad(m_browser->page(),
                        [&] { m_browser->page()->runJavaScript(u"document.forms[0].submit()"_s); }));
    QCOMPARE(m_browser->locationUrl(), m_server->url(u"/pictures.html"_s).toString());
    QCOMPARE(m_server->lastRequest(u"/pictures.html"_s).method, "POST");

    QVERIFY(waitForLoad(m_browser->page(), [&] { m_browser->setImagesEnabled(false); }));
    QCOMPARE(m_server->requestCount(u"/pictures.html"_s), 2);
    const hvx::test::FixtureRequest again = m_server->lastRequest(u"/pictures.html"_s);
    QCOMPARE(again.method, "GET");
    QVERIFY(again.header("Content-Length").isEmpty());
    QCOMPARE(m_browser->locationUrl(), m_server->url(u"/pictures.html"_s).toString());
}

void ImageSwitchingBrowserTest::switchWithoutDocumentChangesNothing()
{
    QVERIFY(!m_browser->hasDocument());
    QSignalSpy navigations(m_browser.get(), &ImageSwitchingBrowser::navigationStarting);

    m_browser->setImagesEnabled(false);
    QVERIFY(m_browser->imagesEnabled());

    // A later page is the first navigation and comes with its pictures.
    QVERIFY(load(u"/pictures.html"_s));
    QCOMPARE(navigations.count(), 1);
    QCOMPARE(navigations.first().first().toUrl(), m_server->url(u"/pictures.html"_s));
    QTRY_COMPARE_WITH_TIMEOUT(picturesRequested(*m_server), sorted(PicturePaths), 10000);
}

void ImageSwitchingBrowserTest::downloadIsRefusedAndPageStays()
{
    QTemporaryDir downloads;
    QVERIFY(downloads.isValid());
    QWebEngineProfile* profile = m_browser->page()->profile();
    const QString previousPath = profile->downloadPath();
    profile->setDownloadPath(downloads.path());
    const auto restore = qScopeGuard([&] { profile->setDownloadPath(previousPath); });

    m_server->addRoute(
        u"/download/listings.csv"_s,
        {200,
         {{"Content-Type", "text/csv"}, {"Content-Disposition", "attachment; filename=listings.csv"}},
         "\"Ramada\",\"Los Angeles\"\r\n",
         0});
    QVERIFY(load(u"/download.html"_s));
    const QString pageAddress = m_browser->locationUrl();

    QSignalSpy refused(m_browser.get(), &ImageSwitchingBrowser::downloadRefused);
    {
        // Clicked the way the capture clicks links: through the engine's element.
        auto document = m_browser->Document();
        QVERIFY(document);
        auto all = document->all();
        bool clicked = false;
        for (int i = 0; i < all->length() && !clicked; ++i) {
            auto element = all->item(i);
            if (element->tagName() == u"A") {
                element->click();
                clicked = true;
            }
        }
        QVERIFY(clicked);
    }

    QTRY_COMPARE_WITH_TIMEOUT(refused.count(), 1, 10000);
    QCOMPARE(refused.first().first().toUrl(), m_server->url(u"/download/listings.csv"_s));
    QCOMPARE(m_server->requestCount(u"/download/listings.csv"_s), 1);
    QCOMPARE(m_browser->locationUrl(), pageAddress);
    QCOMPARE(m_browser->title(), u"Download offer"_s);
    QCOMPARE(evaluateInPage(m_browser->page(), u"document.body.innerText"_s).toString(),
             u"Before the link.\n\nDownload the listings"_s);

    // Once the browser has finished another page, whatever the download would have written is there.
    QVERIFY(load(u"/page1.html"_s));
    QCOMPARE(refused.count(), 1);
    QCOMPARE(QDir(downloads.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList());
}

void ImageSwitchingBrowserTest::alertWhileSilent_data()
{
    QTest::addColumn<bool>("silent");
    QTest::addColumn<QStringList>("dialogsSeen");

    QTest::newRow("silent: no dialog") << true << QStringList();
    // Shows that the watcher below does see a dialog when there is one.
    QTest::newRow("not silent: the alert shows") << false << QStringList{u"Hello from the page"_s};
}

void ImageSwitchingBrowserTest::alertWhileSilent()
{
    QFETCH(bool, silent);
    QFETCH(QStringList, dialogsSeen);

    // An alert blocks the page's script until it is answered, so a dialog that appears is seen here,
    // recorded and closed; the page changes its title only once its alert has been answered.
    QStringList seen;
    QTimer watcher;
    connect(&watcher, &QTimer::timeout, this, [&seen] {
        const auto widgets = QApplication::topLevelWidgets();
        for (QWidget* widget : widgets) {
            auto* dialog = qobject_cast<QDialog*>(widget);
            if (!dialog || !dialog->isVisible())
                continue;
            const auto* box = qobject_cast<QMessageBox*>(dialog);
            seen.append(box ? box->text() : dialog->windowTitle());
            dialog->done(QDialog::Accepted);
        }
    });
    watcher.start(20);

    m_browser->setSilent(silent);
    QVERIFY(load(u"/alert.html"_s));
    QTRY_COMPARE_WITH_TIMEOUT(m_browser->title(), u"Alert answered"_s, 10000);
    QCOMPARE(seen, dialogsSeen);
}

void ImageSwitchingBrowserTest::navigationEventsAfterTwoPagesAndBack()
{
    QList<QUrl> completed;
    QHash<int, bool> commands; // the last enable flag of each command
    QList<int> otherCommands;
    connect(m_browser.get(), &ImageSwitchingBrowser::navigationCommitted, this,
            [&completed](const QUrl& url) { completed.append(url); });
    connect(m_browser.get(), &ImageSwitchingBrowser::commandStateChanged, this,
            [&commands, &otherCommands](int command, bool enabled) {
                if (command == 1 || command == 2)
                    commands.insert(command, enabled);
                else
                    otherCommands.append(command);
            });

    QVERIFY(load(u"/page1.html"_s));
    QCOMPARE(commands.value(1, true), false);
    QCOMPARE(commands.value(2, true), false);

    QVERIFY(load(u"/page2.html"_s));
    QCOMPARE(commands.value(2, false), true); // back is possible
    QCOMPARE(commands.value(1, true), false);

    QVERIFY(waitForLoad(m_browser->page(), [&] { m_browser->back(); }));
    QCOMPARE(m_browser->locationUrl(), m_server->url(u"/page1.html"_s).toString());
    QCOMPARE(commands.value(1, false), true); // forward is possible
    QCOMPARE(commands.value(2, true), false);

    QCOMPARE(completed, (QList<QUrl>{m_server->url(u"/page1.html"_s), m_server->url(u"/page2.html"_s),
                                     m_server->url(u"/page1.html"_s)}));
    QVERIFY(otherCommands.isEmpty());
}

int main(int argc, char** argv)
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    ImageSwitchingBrowserTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_imageswitchingbrowser.moc"
