// The live engine's read of a page in one call: every element's tag, class, rendered text, markup and
// link address as the page's own DOM gives them, whichever elements the read took along and whatever
// it left to be asked later; a result page's whole extraction answered by that one call; and a STOP
// that does not wait for a page whose process stopped answering.
//
// The saved directory pages name the directory's servers for scripts and pictures: every request but
// a local file's is refused before it is sent. Their own scripts stay off, so that nothing changes
// the page between the read and what it is compared with; ours run in their own world regardless.

#include <browser/HtmlEngine.h>
#include <browser/JavaScriptCall.h>
#include <browser/WebEngineHtmlEngine.h>
#include <extract/BlockPage.h>
#include <extract/ListingText.h>
#include <extract/NextPage.h>

#include <QApplication>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>

#include <support/PageWaits.h>

#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

const QString RealPages = QStringLiteral(HVX_FIXTURES_DIR "/real/");
const QString StaticPages = QStringLiteral(HVX_FIXTURES_DIR "/static/");

class LocalOnly final : public QWebEngineUrlRequestInterceptor {
public:
    void interceptRequest(QWebEngineUrlRequestInfo& info) override
    {
        const QUrl address = info.requestUrl();
        if (!address.isLocalFile() && address.scheme() != u"data"_s)
            info.block(true);
    }
};

// What the page's own DOM says of every element, in document order: tag, class, rendered text (the
// text content where an element has none, as in SVG), markup, a link's address, and how many elements
// it holds. Characters outside ASCII go as escapes, which the JSON parser takes as they are: as raw
// text, it drops a byte order mark (U+FEFF) that a page's text may hold.
const QString NativeElements = uR"(JSON.stringify(Array.from(document.getElementsByTagName('*'), (e) => [
    e.tagName,
    e.getAttribute('class') || '',
    typeof e.innerText === 'string' ? e.innerText : e.textContent || '',
    e.outerHTML,
    e.tagName === 'A' ? e.href || '' : '',
    e.getElementsByTagName('*').length,
])).replace(/[^\x00-\x7f]/g, (c) => '\\u' + c.charCodeAt(0).toString(16).padStart(4, '0')))"_s;

std::unique_ptr<QWebEnginePage> loadPage(const QString& file)
{
    auto page = std::make_unique<QWebEnginePage>();
    page->settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
    if (!hvx::test::waitForLoad(page.get(), [&] { page->load(QUrl::fromLocalFile(file)); }))
        return nullptr;
    return page;
}

// The page's answer to a script run in the program's own world (the page's own scripts are off).
QVariant evaluate(QWebEnginePage* page, const QString& script)
{
    return hvx::test::evaluateInPage(page, script, 10000, QWebEngineScript::ApplicationWorld);
}

enum class Plan { ResultPage, AllElements };

hvx::DocumentReadPlan planOf(Plan plan)
{
    return plan == Plan::AllElements ? hvx::DocumentReadPlan::allElements()
                                     : hvx::DocumentReadPlan::resultPage();
}

} // namespace

Q_DECLARE_METATYPE(Plan)

class LiveDocumentReadTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void answersAsThePageDoes_data();
    void answersAsThePageDoes();
    void resultPageIsReadInOneCall_data();
    void resultPageIsReadInOneCall();
    void linkTestAnswersAsThePageDoes_data();
    void linkTestAnswersAsThePageDoes();
    void stopInterruptsAStalledRead();
    void helpersComeWithEachDocument_data();
    void helpersComeWithEachDocument();

private:
    LocalOnly m_localOnly;
};

void LiveDocumentReadTest::initTestCase()
{
    QWebEngineProfile::defaultProfile()->setUrlRequestInterceptor(&m_localOnly);
}

void LiveDocumentReadTest::answersAsThePageDoes_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<Plan>("plan");
    const QStringList files = {StaticPages + u"conformance.html"_s,
                               RealPages + u"search_pizzeria_sanfrancisco_2023_p1.html"_s,
                               RealPages + u"search_interiordesigners_atlanta_2022_p1.html"_s,
                               RealPages + u"search_supermarket_washingtondc_2017_p1.html"_s,
                               RealPages + u"mip_pizzeria_sanfrancisco_2023_rank1.html"_s,
                               RealPages + u"blocked_cloudflare_www_yellowpages_com.html"_s};
    for (const QString& file : files) {
        const QString name = file.section(u'/', -1);
        // A result page's plan leaves most elements' text and markup to be asked of the page later.
        QTest::newRow(qPrintable(name + u", result page plan"_s)) << file << Plan::ResultPage;
        QTest::newRow(qPrintable(name + u", every element"_s)) << file << Plan::AllElements;
    }
}

void LiveDocumentReadTest::answersAsThePageDoes()
{
    QFETCH(QString, file);
    QFETCH(Plan, plan);
    const auto page = loadPage(file);
    QVERIFY2(page, qPrintable(u"did not load "_s + file));

    const auto document = hvx::WebEngineHtmlDocument::read(page.get(), planOf(plan));
    const QVariant native = evaluate(page.get(), NativeElements);
    const QJsonArray expected = QJsonDocument::fromJson(native.toString().toUtf8()).array();
    QVERIFY(!expected.isEmpty());

    const auto all = document->all();
    QCOMPARE(all->length(), expected.size());
    for (int i = 0; i < all->length(); ++i) {
        const auto element = all->item(i);
        const QJsonArray want = expected.at(i).toArray();
        const QString where = u"element %1 <%2>"_s.arg(i).arg(want.at(0).toString());
        QVERIFY2(element->tagName() == want.at(0).toString(), qPrintable(where));
        QVERIFY2(element->className() == want.at(1).toString(), qPrintable(where + u" class"_s));
        QVERIFY2(element->innerText() == want.at(2).toString(), qPrintable(where + u" text"_s));
        QVERIFY2(element->outerHTML() == want.at(3).toString(), qPrintable(where + u" markup"_s));
        if (const auto link = element->queryLink())
            QVERIFY2(link->href() == want.at(4).toString(), qPrintable(where + u" href"_s));
        QVERIFY2(element->getElementsByTagName(u"*")->length() == want.at(5).toInt(),
                 qPrintable(where + u" descendants"_s));
    }
}

void LiveDocumentReadTest::resultPageIsReadInOneCall_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("hasListings");
    QTest::newRow("pizzeria") << RealPages + u"search_pizzeria_sanfrancisco_2023_p1.html"_s << true;
    QTest::newRow("interior designers")
        << RealPages + u"search_interiordesigners_atlanta_2022_p1.html"_s << true;
    QTest::newRow("supermarket") << RealPages + u"search_supermarket_washingtondc_2017_p1.html"_s << true;
    // No listings: a capture then asks whether the page blocks visitors, which reads its title.
    QTest::newRow("blocked") << RealPages + u"blocked_cloudflare_www_yellowpages_com.html"_s << false;
}

// Everything a capture reads of a page, as it reads it: the page text, then the "Next" link and its
// address, or why a page without listings is blocked.
void LiveDocumentReadTest::resultPageIsReadInOneCall()
{
    QFETCH(QString, file);
    QFETCH(bool, hasListings);
    const auto page = loadPage(file);
    QVERIFY2(page, qPrintable(u"did not load "_s + file));

    const quint64 callsBefore = hvx::PageHelperCallCount();
    const quint64 opensBefore = hvx::PageHelperCallCount(u"open"_s);
    const auto document = hvx::WebEngineHtmlDocument::read(page.get());
    const QString text = hvx::ExtractListingText(document.get());
    QCOMPARE(text.count(hvx::ListingSeparator) > 0, hasListings);
    if (hasListings) {
        const auto next = hvx::FindNextPageLink(document.get());
        QVERIFY(next);
        QVERIFY(!next->link()->href().isEmpty());
    } else {
        QVERIFY(hvx::BlockPageReason(*document, 200).has_value());
    }
    QCOMPARE(hvx::PageHelperCallCount(u"open"_s) - opensBefore, 1u);
    QCOMPARE(hvx::PageHelperCallCount() - callsBefore, 1u);
}

void LiveDocumentReadTest::linkTestAnswersAsThePageDoes_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("nextAddress"); // the "Next" link's href attribute; empty: none

    QTest::newRow("arrow image only, outside the listings")
        << uR"(<a href="/prev">Previous</a><a href="/arrow"><img src="img/right_single_arrow.gif"></a>)"_s
        << u"/arrow"_s;
    QTest::newRow("arrow image inside a listing whose markup is read")
        << uR"(<div class="info"><a class="business-name" href="/shop">Shop</a>
               <a href="/arrow"><img src="right_single_arrow.gif"></a></div>)"_s
        << u"/arrow"_s;
    QTest::newRow("listing without the arrow, the link after it with it")
        << uR"(<div class="info"><a href="/shop">Shop</a></div><a href="/after" data-i="right_single_arrow.gif">Go</a>)"_s
        << u"/after"_s;
    QTest::newRow("arrow name in a comment")
        << uR"(<a href="/first">Go</a><a href="/comment"><!-- right_single_arrow.gif -->Go</a>)"_s
        << u"/comment"_s;
    QTest::newRow("Next only after text-transform")
        << uR"(<a href="/plain">next</a><a href="/upper-n"><span style="text-transform: uppercase">n</span>ext</a>)"_s
        << u"/upper-n"_s;
    QTest::newRow("upper-case transform makes Next something else")
        << uR"(<a href="/upper" style="text-transform: uppercase">Next</a><a href="/plain">Next</a>)"_s
        << u"/plain"_s;
    QTest::newRow("hidden letters are not rendered")
        << uR"(<a href="/hidden">Ne<span style="display: none">w</span>xt</a>)"_s << u"/hidden"_s;
    QTest::newRow("split by a comment") << uR"(<a href="/split">N<!-- -->ext</a>)"_s << u"/split"_s;
    QTest::newRow("blanks around the text") << uR"(<a href="/blanks">
  Next  
</a>)"_s << u"/blanks"_s;
    QTest::newRow("a link that is not rendered gives its text content")
        << uR"(<a href="/none" style="display: none">Next</a>)"_s << u"/none"_s;
    QTest::newRow("inside a listing, text read with the listing")
        << uR"(<div class="info"><a class="business-name" href="/name">Next</a></div>)"_s << u"/name"_s;
    QTest::newRow("links that must not count")
        << uR"(<a href="/1">Nearby exits</a><a href="/2">Next&nbsp;</a><a href="/3">Ｎext</a>
               <a href="/4" style="text-transform: lowercase">Next</a><a href="/5">Ne<br>xt</a>
               <a href="/6" title="Right_Single_Arrow.gif">Go</a><span>Next</span>
               <div class="info"><a href="/7">Next page</a></div>)"_s
        << QString();
    QTest::newRow("image text is not the link's text")
        << uR"(<a href="/alt"><img alt="Next" src="missing.gif"></a><a href="/value"><input value="Next"></a>
               <a href="/button"><button>Next</button></a>)"_s
        << u"/button"_s;
    QTest::newRow("shadow tree text")
        << uR"(<a href="/shadow"><span class="shadow-host"></span></a>)"_s << QString();
    QTest::newRow("generated text is not the link's text")
        << uR"(<style>.g::before { content: "Next" }</style><a class="g" href="/generated"></a>)"_s
        << QString();
}

// The read answers the "Next" link's test for every link from the page itself, reading the text and
// markup of only the links that might pass: each answer must be the one that the link's own text and
// markup give, and all of them come with the one call of the read.
void LiveDocumentReadTest::linkTestAnswersAsThePageDoes()
{
    QFETCH(QString, body);
    QFETCH(QString, nextAddress);
    QWebEnginePage page;
    page.settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
    QVERIFY(hvx::test::waitForLoad(&page, [&] {
        page.setHtml(u"<!DOCTYPE html><html><body>"_s + body + u"</body></html>"_s, QUrl(u"file:///"_s));
    }));
    // A shadow tree that the text content does not show.
    evaluate(&page, uR"(for (const host of document.querySelectorAll('.shadow-host'))
        host.attachShadow({ mode: 'closed' }).textContent = 'Next';)"_s);
    const QJsonArray native =
        QJsonDocument::fromJson(
            evaluate(&page, uR"(JSON.stringify(Array.from(document.getElementsByTagName('*'))
            .filter((e) => e.tagName === 'A')
            .map((e) => e.innerText === 'Next' || e.outerHTML.includes('right_single_arrow.gif'))))"_s)
                .toString()
                .toUtf8())
            .array();

    const quint64 callsBefore = hvx::PageHelperCallCount();
    const auto document = hvx::WebEngineHtmlDocument::read(&page);
    const auto all = document->all();
    QJsonArray answers;
    for (int i = 0; i < all->length(); ++i) {
        const auto element = all->item(i);
        if (element->tagName() == u"A")
            answers.append(element->innerTextIsOrOuterHtmlContains(hvx::NextLinkText, hvx::NextLinkArrow));
    }
    const auto next = hvx::FindNextPageLink(document.get());
    QCOMPARE(hvx::PageHelperCallCount() - callsBefore, 1u);
    QCOMPARE(answers, native);
    QCOMPARE(next ? QUrl(next->link()->href()).path() : QString(), nextAddress);
}

// The page's process is busy with a script of its own for seconds, so the read waits for an answer;
// a STOP meanwhile ends the read at once with its own message, not the page's answer nor a time-out.
// A read after the page came back works as before.
void LiveDocumentReadTest::stopInterruptsAStalledRead()
{
    QWebEnginePage page;
    QVERIFY(hvx::test::waitForLoad(
        &page, [&] { page.setHtml(u"<!DOCTYPE html><html><body><p class=\"x\">text</p></body></html>"_s); }));
    // Queued before the read in the same process, so the read cannot be answered before it ends.
    page.runJavaScript(u"{ const end = Date.now() + 3000; while (Date.now() < end) {} }"_s,
                       QWebEngineScript::MainWorld);
    QTimer::singleShot(200, &page, [] { hvx::AbortPageHelperCalls(); });

    std::optional<QString> error;
    try {
        hvx::WebEngineHtmlDocument::read(&page);
    } catch (const hvx::EngineError& e) {
        error = e.message();
    }
    QCOMPARE(error, std::optional<QString>(u"The page read was interrupted"_s));

    const auto document = hvx::WebEngineHtmlDocument::read(&page);
    const auto paragraphs = document->body()->getElementsByTagName(u"p");
    QCOMPARE(paragraphs->length(), 1);
    QCOMPARE(paragraphs->item(0)->innerText(), u"text"_s);
}

void LiveDocumentReadTest::helpersComeWithEachDocument_data()
{
    QTest::addColumn<bool>("pageScripts");
    QTest::newRow("the page's scripts on") << true;
    QTest::newRow("the page's scripts off") << false;
}

// A page that has our helpers among its own scripts gets them with each document it makes: a read of
// each of its documents is one round trip, with or without the page's own scripts. A document that
// lacks them all the same (made after they were taken off the page) is read correctly in two, the
// second carrying them, and they stay for the next read of that document.
void LiveDocumentReadTest::helpersComeWithEachDocument()
{
    QFETCH(bool, pageScripts);
    QWebEnginePage page;
    hvx::AddPageHelpers(&page);
    hvx::AddPageHelpers(&page);
    page.settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, pageScripts);
    const auto show = [&](int paragraphs) {
        return hvx::test::waitForLoad(&page, [&] {
            page.setHtml(u"<!DOCTYPE html><html><body>"_s + u"<p>text</p>"_s.repeated(paragraphs) +
                         u"</body></html>"_s);
        });
    };
    // Reads the document and answers how many round trips that took.
    const auto paragraphsRead = [&](int paragraphs) {
        const quint64 before = hvx::PageHelperCallCount();
        const auto document = hvx::WebEngineHtmlDocument::read(&page, hvx::DocumentReadPlan::allElements());
        const auto found = document->body()->getElementsByTagName(u"p");
        if (found->length() != paragraphs || found->item(paragraphs - 1)->innerText() != u"text"_s)
            return quint64(0);
        return hvx::PageHelperCallCount() - before;
    };

    for (int paragraphs = 1; paragraphs <= 2; ++paragraphs) {
        QVERIFY(show(paragraphs));
        QCOMPARE(paragraphsRead(paragraphs), 1u);
    }
    QCOMPARE(page.scripts().find(u"harvexa-page-helpers"_s).size(), 1);

    page.scripts().clear();
    QVERIFY(show(3));
    QCOMPARE(paragraphsRead(3), 2u);
    QCOMPARE(paragraphsRead(3), 1u);
}

int main(int argc, char** argv)
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    LiveDocumentReadTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_livedocumentread.moc"
