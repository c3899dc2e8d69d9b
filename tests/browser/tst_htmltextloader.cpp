// The HTML-text loader in a real browser: what the page shows and runs, the address it keeps, the
// characters that arrive, and what happens when the browser goes away or the blank page never comes.

#include <browser/HtmlEngine.h>
#include <browser/HtmlTextLoader.h>
#include <browser/ImageSwitchingBrowser.h>

#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWebEngineHistory>

#include <support/FixtureServer.h>
#include <support/PageWaits.h>

#include <memory>

using namespace Qt::StringLiterals;
using hvx::LoadHtmlText;
using hvx::EngineError;
using hvx::ImageSwitchingBrowser;
using hvx::test::evaluateInPage;
using hvx::test::waitForLoad;

namespace {

const QString SiteDir = QStringLiteral(HVX_FIXTURES_DIR "/site");

} // namespace

class HtmlTextLoaderTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void bytesForText_data();
    void bytesForText();
    void pageScriptsAndHandlersRun();
    void charactersArrive_data();
    void charactersArrive();
    void emptyTextGivesEmptyPage();
    void replacesLoopbackPage();
    void replacesPageItLoadedBefore();
    void browserDestroyedWhileWaiting();
    void blankPageNotReadyInTime();

private:
    QString bodyText() { return evaluateInPage(m_browser->page(), u"document.body.innerText"_s).toString(); }

    std::unique_ptr<ImageSwitchingBrowser> m_browser;
};

void HtmlTextLoaderTest::init()
{
    m_browser = std::make_unique<ImageSwitchingBrowser>();
    m_browser->resize(800, 600);
    m_browser->show();
}

void HtmlTextLoaderTest::cleanup()
{
    m_browser.reset();
}

void HtmlTextLoaderTest::bytesForText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("empty text: no bytes") << QString() << QByteArray();
    QTest::newRow("one line gets its CR LF") << u"<p>a"_s << QByteArray("<p>a\r\n");
    QTest::newRow("CR LF, LF and CR all break lines")
        << u"a\r\nb\nc\rd"_s << QByteArray("a\r\nb\r\nc\r\nd\r\n");
    QTest::newRow("LF CR is two breaks") << u"a\n\rb"_s << QByteArray("a\r\n\r\nb\r\n");
    QTest::newRow("a final break starts no line") << u"a\n"_s << QByteArray("a\r\n");
    QTest::newRow("empty lines stay") << u"a\n\n\nb"_s << QByteArray("a\r\n\r\n\r\nb\r\n");
    QTest::newRow("a lone break is one empty line") << u"\r\n"_s << QByteArray("\r\n");
    QTest::newRow("UTF-8 without byte-order mark")
        << u"caf\u00e9 \u20ac"_s << QByteArray("caf\xc3\xa9 \xe2\x82\xac\r\n");
    QTest::newRow("a surrogate pair is one character")
        << u"\U0001F600"_s << QByteArray("\xf0\x9f\x98\x80\r\n");
    QTest::newRow("lone surrogates become U+FFFD") << (u"a"_s + QChar(0xD800) + u"b"_s + QChar(0xDC00))
                                                   << QByteArray("a\xef\xbf\xbd"
                                                                 "b\xef\xbf\xbd\r\n");
}

void HtmlTextLoaderTest::bytesForText()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);

    QCOMPARE(hvx::HtmlTextBytes(text), bytes);
}

void HtmlTextLoaderTest::pageScriptsAndHandlersRun()
{
    const QString html = uR"(<!DOCTYPE html>
<html><head><title>From memory</title>
<script>var ranInline = 'yes'; document.title += ' (scripted)';</script></head>
<body><p id="shown">Shown from memory</p>
<button id="press" onclick="document.getElementById('shown').textContent = 'Pressed'">Press</button>
</body></html>)"_s;
    QVERIFY(LoadHtmlText(*m_browser, html));

    QCOMPARE(m_browser->locationUrl(), u"about:blank"_s);
    QCOMPARE(bodyText(), u"Shown from memory\n\nPress"_s);
    QCOMPARE(evaluateInPage(m_browser->page(), u"ranInline"_s).toString(), u"yes"_s);
    QTRY_COMPARE_WITH_TIMEOUT(m_browser->title(), u"From memory (scripted)"_s, 10000);

    // Pressed the way a user presses it, with the mouse on the button.
    const QVariantList box =
        evaluateInPage(m_browser->page(), u"(function () { const r = document.getElementById('press')"
                                          u".getBoundingClientRect(); return [r.left + r.width / 2,"
                                          u" r.top + r.height / 2]; })()"_s)
            .toList();
    QCOMPARE(box.size(), 2);
    QWidget* surface = m_browser->focusProxy();
    QVERIFY(surface);
    QTest::mouseClick(surface, Qt::LeftButton, {}, QPoint(box[0].toInt(), box[1].toInt()));
    QTRY_COMPARE_WITH_TIMEOUT(bodyText(), u"Pressed\n\nPress"_s, 10000);
    QCOMPARE(m_browser->locationUrl(), u"about:blank"_s);
}

void HtmlTextLoaderTest::charactersArrive_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");

    QTest::newRow("accents and the euro")
        << u"Caf\u00e9 Espa\u00f1a Fran\u00e7ais \u20ac"_s << u"Caf\u00e9 Espa\u00f1a Fran\u00e7ais \u20ac"_s;
    QTest::newRow("outside the basic plane") << u"Smile \U0001F600"_s << u"Smile \U0001F600"_s;
    QTest::newRow("lone surrogate") << (u"x"_s + QChar(0xD83D) + u"y"_s) << u"x\uFFFDy"_s;
    QTest::newRow("no-break space") << u"a\u00A0b"_s << u"a\u00A0b"_s;
}

void HtmlTextLoaderTest::charactersArrive()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);

    QVERIFY(LoadHtmlText(*m_browser, u"<html><body><p id=\"t\">"_s + text + u"</p></body></html>"_s));
    QCOMPARE(evaluateInPage(m_browser->page(), u"document.getElementById('t').textContent"_s).toString(),
             shown);
}

void HtmlTextLoaderTest::emptyTextGivesEmptyPage()
{
    QVERIFY(LoadHtmlText(*m_browser, u"<p>Something first</p>"_s));
    QCOMPARE(bodyText(), u"Something first"_s);

    QVERIFY(LoadHtmlText(*m_browser, QString()));
    QCOMPARE(m_browser->locationUrl(), u"about:blank"_s);
    QCOMPARE(evaluateInPage(m_browser->page(), u"document.documentElement.outerHTML"_s).toString(),
             u"<html><head></head><body></body></html>"_s);
}

void HtmlTextLoaderTest::replacesLoopbackPage()
{
    hvx::test::FixtureServer server(SiteDir);
    QVERIFY2(server.listen(), qPrintable(server.errorString()));
    const QString address = server.url(u"/page1.html"_s).toString();
    QVERIFY(waitForLoad(m_browser->page(), [&] { m_browser->navigate(address); }));
    QCOMPARE(m_browser->locationUrl(), address);
    QCOMPARE(m_browser->title(), u"First page"_s);

    QVERIFY(
        LoadHtmlText(*m_browser, u"<html><head><title>Start</title></head><body><p>Replaced</p></body></html>"_s));

    QCOMPARE(m_browser->locationUrl(), u"about:blank"_s);
    QCOMPARE(bodyText(), u"Replaced"_s);
    QTRY_COMPARE_WITH_TIMEOUT(m_browser->title(), u"Start"_s, 10000);
    // The blank page is a page of its own in the history: Back returns to the loopback page.
    QVERIFY(m_browser->history()->canGoBack());
    QCOMPARE(server.requestCount(u"/page1.html"_s), 1);
}

void HtmlTextLoaderTest::replacesPageItLoadedBefore()
{
    // The page shown is already a complete "about:blank" document: the loader must wait for the
    // blank page its own navigation brings, not write into the old one that is about to go.
    QVERIFY(LoadHtmlText(*m_browser, u"<p>First text</p>"_s));
    QSignalSpy started(m_browser->page(), &QWebEnginePage::loadStarted);
    QSignalSpy finished(m_browser->page(), &QWebEnginePage::loadFinished);

    QVERIFY(LoadHtmlText(*m_browser, u"<p>Second text</p>"_s));

    QCOMPARE(bodyText(), u"Second text"_s);
    QVERIFY(started.count() >= 1);
    // No navigation is still on its way that would replace the text just written.
    QCOMPARE(finished.count(), started.count());
    QCOMPARE(bodyText(), u"Second text"_s);
}

void HtmlTextLoaderTest::browserDestroyedWhileWaiting()
{
    QVERIFY(LoadHtmlText(*m_browser, u"<p>First text</p>"_s));
    // The user closes the window while the loader waits for the blank page.
    ImageSwitchingBrowser* browser = m_browser.get();
    QObject::connect(browser->page(), &QWebEnginePage::loadStarted, browser,
                     [this] { QTimer::singleShot(0, this, [this] { m_browser.reset(); }); });

    QVERIFY_THROWS_EXCEPTION(EngineError, LoadHtmlText(*browser, u"<p>Never shown</p>"_s));
    QVERIFY(!m_browser);
}

void HtmlTextLoaderTest::blankPageNotReadyInTime()
{
    QVERIFY(LoadHtmlText(*m_browser, u"<p>Shown before</p>"_s));

    // No blank page is ready one millisecond after it was asked for.
    QVERIFY_THROWS_EXCEPTION(EngineError, LoadHtmlText(*m_browser, u"<p>Never shown</p>"_s, 1));

    // The text did not go into whatever page was there: the browser ends on the empty blank page.
    QTRY_COMPARE_WITH_TIMEOUT(
        evaluateInPage(m_browser->page(), u"document.documentElement.outerHTML"_s).toString(),
        u"<html><head></head><body></body></html>"_s, 10000);
    QCOMPARE(m_browser->locationUrl(), u"about:blank"_s);
}

int main(int argc, char** argv)
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    HtmlTextLoaderTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_htmltextloader.moc"
