// The start page: the template as stored, the page built from it, and the page as the user sees and
// uses it in a real browser.

#include <app/FixedTexts.h>
#include <app/Sites.h>
#include <app/StartPage.h>
#include <browser/ImageSwitchingBrowser.h>

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTest>
#include <QTimer>

#include <support/FixtureServer.h>
#include <support/PageWaits.h>

#include <memory>
#include <stdexcept>

using namespace Qt::StringLiterals;
using hvx::ImageSwitchingBrowser;
using hvx::Sites;
using hvx::test::evaluateInPage;
using hvx::test::waitForLoad;

namespace {

const QString SiteDir = QStringLiteral(HVX_FIXTURES_DIR "/site");

QByteArray templateBytes()
{
    QFile file(hvx::StartPageTemplate);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray logoBytes()
{
    QFile file(QStringLiteral(HVX_SOURCE_DIR "/resources/logo.svg"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// An address on this machine where nothing listens: connections to it are refused.
QString refusingAddress()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost))
        return {};
    return u"http://127.0.0.1:%1/"_s.arg(probe.serverPort());
}

QStringList allMatches(const QString& pattern, const QString& text)
{
    QStringList found;
    auto it = QRegularExpression(pattern).globalMatch(text);
    while (it.hasNext()) {
        const auto match = it.next();
        found.append(match.capturedTexts().mid(1).join(u'|'));
    }
    return found;
}

} // namespace

class StartPageTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup();

    void templateIsWindows1252WithCrLf();
    void templatePlaceholders_data();
    void templatePlaceholders();
    void builtPage_data();
    void builtPage();
    void missingTemplateThrows();

    void shownInBrowser();
    void logoShownWhateverTheSite_data();
    void logoShownWhateverTheSite();
    void languageButtons_data();
    void languageButtons();
    void failureLeavesAddressBox();
    void addressBoxGoneMeanwhile();

private:
    // A browser showing the start page, with the product site on the test's loopback server (made
    // here unless the test made it first), or at `productSite` when one is given.
    bool showStartPage(const QString& productSite = {});

    std::unique_ptr<hvx::test::FixtureServer> m_server;
    std::unique_ptr<ImageSwitchingBrowser> m_browser;
    std::unique_ptr<QLineEdit> m_addressEdit;
    Sites m_sites;
};

void StartPageTest::cleanup()
{
    m_browser.reset();
    m_addressEdit.reset();
    m_server.reset();
}

void StartPageTest::templateIsWindows1252WithCrLf()
{
    const QByteArray bytes = templateBytes();
    QVERIFY(bytes.startsWith("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01"));
    QVERIFY(!bytes.startsWith("\xEF\xBB\xBF"));
    QVERIFY(bytes.endsWith("\r\n"));
    QCOMPARE(bytes.count('\r'), bytes.count('\n'));
    QCOMPARE(bytes.count("\r\n"), bytes.count('\n'));

    // One byte each for the accented letters, in Windows-1252; none of UTF-8's two-byte forms.
    QVERIFY(bytes.contains("value=\"Espa\xF1ol\""));
    QVERIFY(bytes.contains("value=\"Fran\xE7"
                           "ais\""));
    QVERIFY(bytes.contains("Trois \xE9tapes tr\xE8s simples :"));
    QVERIFY(!bytes.contains("\xC3"));

    const QString page = BuildStartPage(Sites());
    QVERIFY(page.contains(u"value=\"Espa\u00F1ol\""_s));
    QVERIFY(page.contains(u"value=\"Fran\u00E7ais\""_s));
    QVERIFY(page.contains(u"Trois \u00E9tapes tr\u00E8s simples :"_s));
}

void StartPageTest::templatePlaceholders_data()
{
    QTest::addColumn<QByteArray>("placeholder");
    QTest::addColumn<qsizetype>("count");

    QTest::newRow("$yp$") << QByteArray("$yp$") << qsizetype(6);
    QTest::newRow("$versionyp$") << QByteArray("$versionyp$") << qsizetype(1);
    QTest::newRow("$webyp$") << QByteArray("$webyp$") << qsizetype(6);
    QTest::newRow("$ver$") << QByteArray("$ver$") << qsizetype(1);
    QTest::newRow("$prodsite$: home, feedback, logo") << QByteArray("$prodsite$") << qsizetype(3);
    QTest::newRow("$logo$") << QByteArray("$logo$") << qsizetype(1);
}

void StartPageTest::templatePlaceholders()
{
    QFETCH(QByteArray, placeholder);
    QFETCH(qsizetype, count);

    QCOMPARE(templateBytes().count(placeholder), count);
}

void StartPageTest::builtPage_data()
{
    QTest::addColumn<QString>("directory");
    QTest::addColumn<QString>("product");
    QTest::addColumn<QString>("directoryLink"); // what the six directory links point to
    QTest::addColumn<QString>("productRoot");

    QTest::newRow("the real sites") << u"www.yellowpages.com"_s << u"https://www.harvexa.example"_s
                                    << u"http://www.yellowpages.com"_s << u"https://www.harvexa.example"_s;
    // The page gives the host name alone, so a local copy's scheme and port are not in the links.
    QTest::newRow("a local copy") << u"http://127.0.0.1:8080"_s << u"http://localhost:9090/"_s
                                  << u"http://127.0.0.1"_s << u"http://localhost:9090"_s;
}

void StartPageTest::builtPage()
{
    QFETCH(QString, directory);
    QFETCH(QString, product);
    QFETCH(QString, directoryLink);
    QFETCH(QString, productRoot);

    const QString page = BuildStartPage(Sites(directory, product));

    QVERIFY2(!page.contains(u'$'), qPrintable(page.mid(page.indexOf(u'$') - 20, 60)));
    QVERIFY(page.endsWith(u"</html>\r\n"_s));
    QCOMPARE(page.count(u"\r\n"_s), page.count(u'\n'));
    QCOMPARE(page.count(u'\r'), page.count(u'\n'));

    QVERIFY(page.contains(u"<title>HVX Start Page</title>"_s));
    QVERIFY(page.contains(u"<h1>Harvexa "_s + hvx::texts::VersionText + u"</h1>"_s));
    QVERIFY(page.contains(u"Version: US-YP. Powered by the Kestrix Extraction Engines."_s));

    // Every directory link: its address and the end of its text.
    const QString directoryLinkPattern = uR"re(<a href="(http://[^"]*)">[^<]*?(yellow pages \(US\))</a>)re"_s;
    const QStringList links = allMatches(directoryLinkPattern, page);
    QCOMPARE(links, QStringList(6, directoryLink + u"|yellow pages (US)"_s));
    QCOMPARE(page.count(u"\""_s + directoryLink), 6);

    const QString navigationLink = uR"re(<li><a href="([^"]*)">([^<]*)</a></li>)re"_s;
    QCOMPARE(
        allMatches(navigationLink, page),
        (QStringList{productRoot + u"/|HVX home page"_s, productRoot + u"/contact.php|Provide feedback"_s}));
    // The logo shown at first is the program's own, whole in the page; the site's is only asked for.
    const QString builtInLogo = uR"re(<img id="ProductLogo" src="data:image/svg\+xml;base64,([^"]+)")re"_s;
    const QStringList logos = allMatches(builtInLogo, page);
    QCOMPARE(logos.size(), 1);
    QCOMPARE(QByteArray::fromBase64(logos.first().toLatin1()), logoBytes());
    QVERIFY(page.contains(u"siteLogo.src = \""_s + productRoot + u"/yplogo.php\";"_s));

    const QString button =
        uR"re(<input type="button" class="box" value="([^"]*)" onclick="ShowLanguage\('(\w+)'\)">)re"_s;
    QCOMPARE(allMatches(button, page), (QStringList{u"Deutsch|ger"_s, u"English|eng"_s, u"Espa\u00F1ol|esp"_s,
                                                    u"Fran\u00E7ais|fra"_s, u"Italiano|ita"_s}));
    const QString hiddenBlock = uR"re(<div id="(\w+)" style="visibility:hidden;">)re"_s;
    QCOMPARE(allMatches(hiddenBlock, page), (QStringList{u"eng"_s, u"fra"_s, u"ita"_s, u"esp"_s, u"ger"_s}));
}

void StartPageTest::missingTemplateThrows()
{
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, BuildStartPage(Sites(), u":/no/such/template"_s));
}

bool StartPageTest::showStartPage(const QString& productSite)
{
    if (!m_server) {
        m_server = std::make_unique<hvx::test::FixtureServer>(SiteDir);
        if (!m_server->listen())
            return false;
    }
    // Nothing on the page may reach beyond this machine: the product site is the loopback server,
    // and the directory is a name that resolves to this machine (only its links name it).
    m_sites = Sites(u"directory.localhost"_s,
                    productSite.isEmpty() ? m_server->url(u"/"_s).toString() : productSite);
    m_browser = std::make_unique<ImageSwitchingBrowser>();
    m_browser->resize(900, 700);
    m_browser->show();
    m_addressEdit = std::make_unique<QLineEdit>();
    m_addressEdit->setText(u"typed before"_s);
    return ShowStartPage(*m_browser, m_addressEdit.get(), m_sites);
}

void StartPageTest::shownInBrowser()
{
    QVERIFY(showStartPage());

    QCOMPARE(m_browser->locationUrl(), u"about:blank"_s);
    QCOMPARE(m_addressEdit->text(), m_sites.sampleSearchAddress());
    QCOMPARE(evaluateInPage(m_browser->page(), u"document.querySelector('h1').textContent"_s).toString(),
             u"Harvexa "_s + hvx::texts::VersionText);
    QTRY_COMPARE_WITH_TIMEOUT(m_browser->title(), u"HVX Start Page"_s, 10000);
    QCOMPARE(evaluateInPage(m_browser->page(), u"document.getElementById('MainText').innerText"_s)
                 .toString()
                 .section(u'\n', 0, 0),
             u"Three simple steps:"_s);
    // The logo is asked of the product site.
    QTRY_COMPARE_WITH_TIMEOUT(m_server->requestCount(u"/yplogo.php"_s), 1, 10000);

    // Shown again over a page of the site, the start page replaces it.
    const QString address = m_server->url(u"/page1.html"_s).toString();
    QVERIFY(waitForLoad(m_browser->page(), [&] { m_browser->navigate(address); }));
    m_addressEdit->setText(address);
    QVERIFY(ShowStartPage(*m_browser, m_addressEdit.get(), m_sites));
    QCOMPARE(m_browser->locationUrl(), u"about:blank"_s);
    QCOMPARE(m_addressEdit->text(), m_sites.sampleSearchAddress());
    QCOMPARE(evaluateInPage(m_browser->page(), u"document.querySelector('h1').textContent"_s).toString(),
             u"Harvexa "_s + hvx::texts::VersionText);
}

void StartPageTest::logoShownWhateverTheSite_data()
{
    QTest::addColumn<QString>("site");     // "refusing", or the logo the loopback site answers with
    QTest::addColumn<QString>("siteLogo"); // what the page makes of the site's logo
    QTest::addColumn<int>("width");        // of the picture shown

    // The program's logo is 119 pixels wide, the site's stand-in 40.
    QTest::newRow("site refuses connections") << u"refusing"_s << u"unavailable"_s << 119;
    QTest::newRow("site has no logo: 404") << u"404"_s << u"unavailable"_s << 119;
    QTest::newRow("site answers with a page, not a picture") << u"html"_s << u"unavailable"_s << 119;
    QTest::newRow("site's own logo") << u"svg"_s << u"shown"_s << 40;
}

void StartPageTest::logoShownWhateverTheSite()
{
    QFETCH(QString, site);
    QFETCH(QString, siteLogo);
    QFETCH(int, width);

    m_server = std::make_unique<hvx::test::FixtureServer>(SiteDir);
    QVERIFY2(m_server->listen(), qPrintable(m_server->errorString()));
    QString productSite;
    if (site == u"refusing") {
        productSite = refusingAddress();
        QVERIFY(!productSite.isEmpty());
    } else if (site == u"html") {
        m_server->addRoute(u"/yplogo.php"_s, {200, {{"Content-Type", "text/html"}}, "<p>Not here</p>"});
    } else if (site == u"svg") {
        m_server->addRoute(u"/yplogo.php"_s,
                           {200,
                            {{"Content-Type", "image/svg+xml"}},
                            "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"40\" height=\"20\">"
                            "<rect width=\"40\" height=\"20\" fill=\"#c00\"/></svg>"});
    }
    QVERIFY(showStartPage(productSite));

    const QString outcome = u"document.getElementById('ProductLogo').dataset.siteLogo"_s;
    QTRY_COMPARE_WITH_TIMEOUT(evaluateInPage(m_browser->page(), outcome).toString(), siteLogo, 10000);
    const QString shown = u"(() => { const logo = document.getElementById('ProductLogo');"
                          u" return logo.complete ? logo.naturalWidth : -1; })()"_s;
    QTRY_COMPARE_WITH_TIMEOUT(evaluateInPage(m_browser->page(), shown).toInt(), width, 10000);
    QCOMPARE(evaluateInPage(m_browser->page(), u"document.images.length"_s).toInt(), 1);
}

void StartPageTest::languageButtons_data()
{
    QTest::addColumn<QStringList>("pressed");
    QTest::addColumn<QString>("firstLine"); // of MainText once the last button is pressed

    QTest::newRow("Deutsch") << QStringList{u"Deutsch"_s} << u"Drei einfache Schritte:"_s;
    QTest::newRow("Deutsch, then English")
        << QStringList{u"Deutsch"_s, u"English"_s} << u"Three simple steps:"_s;
    QTest::newRow("Espa\u00F1ol") << QStringList{u"Espa\u00F1ol"_s} << u"Tres pasos muy sencillos:"_s;
    QTest::newRow("Fran\u00E7ais") << QStringList{u"Fran\u00E7ais"_s}
                                   << u"Trois \u00E9tapes tr\u00E8s simples :"_s;
    QTest::newRow("Italiano") << QStringList{u"Italiano"_s} << u"Tre semplici passi:"_s;
}

void StartPageTest::languageButtons()
{
    QFETCH(QStringList, pressed);
    QFETCH(QString, firstLine);

    QVERIFY(showStartPage());
    for (const QString& button : pressed) {
        const QString press = u"document.querySelector('input[value=\"%1\"]').click(); true"_s.arg(button);
        QCOMPARE(evaluateInPage(m_browser->page(), press), QVariant(true));
    }

    const QString mainText =
        evaluateInPage(m_browser->page(), u"document.getElementById('MainText').innerText"_s).toString();
    QCOMPARE(mainText.section(u'\n', 0, 0), firstLine);
    // The steps at the top still lead to the directory.
    const QString firstLink = u"document.querySelector('#MainText a').href"_s;
    QCOMPARE(evaluateInPage(m_browser->page(), firstLink).toString(), u"http://directory.localhost/"_s);
    // The blocks stay hidden where they are: only the instructions at the top changed.
    const QString visibilities = u"Array.from(document.querySelectorAll('#eng, #fra, #ita, #esp, #ger'),"
                                 u" (block) => getComputedStyle(block).visibility).join()"_s;
    QCOMPARE(evaluateInPage(m_browser->page(), visibilities).toString(),
             u"hidden,hidden,hidden,hidden,hidden"_s);
    QCOMPARE(m_browser->locationUrl(), u"about:blank"_s);
}

void StartPageTest::failureLeavesAddressBox()
{
    QVERIFY(showStartPage());
    m_addressEdit->setText(u"typed before"_s);

    // The browser goes (the window closes) while the blank page loads: no page, no crash, and the
    // address box keeps what it had.
    QObject::connect(m_browser->page(), &QWebEnginePage::loadStarted, m_browser.get(),
                     [this] { QTimer::singleShot(0, this, [this] { m_browser.reset(); }); });
    ImageSwitchingBrowser* browser = m_browser.get();
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^The start page was not shown: "_s));
    QVERIFY(!ShowStartPage(*browser, m_addressEdit.get(), m_sites));
    QVERIFY(!m_browser);
    QCOMPARE(m_addressEdit->text(), u"typed before"_s);
}

void StartPageTest::addressBoxGoneMeanwhile()
{
    QVERIFY(showStartPage());
    QObject::connect(m_browser->page(), &QWebEnginePage::loadStarted, m_addressEdit.get(),
                     [this] { QTimer::singleShot(0, this, [this] { m_addressEdit.reset(); }); });

    QVERIFY(ShowStartPage(*m_browser, m_addressEdit.get(), m_sites));
    QVERIFY(!m_addressEdit);
    QCOMPARE(evaluateInPage(m_browser->page(), u"document.querySelector('h1').textContent"_s).toString(),
             u"Harvexa "_s + hvx::texts::VersionText);
}

int main(int argc, char** argv)
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    StartPageTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_startpage.moc"
