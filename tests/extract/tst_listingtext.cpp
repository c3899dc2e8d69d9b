// The page text of a result page: which elements count, the lines each one writes, the separator
// of every listing container, the failures, and the cutting into listing blocks.

#include <browser/StaticHtmlEngine.h>
#include <extract/ListingText.h>

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Base for relative links: "/mip/acme-1" resolves to an absolute YPage address against it, and
// "//acme.example/menu" takes its https scheme.
const QUrl PageAddress(u"https://www.yellowpages.com/search?search_terms=pizza"_s);

// Every page carries a head element of a listing class: only elements inside the body may count.
std::unique_ptr<hvx::StaticHtmlDocument> page(const QString& bodyMarkup)
{
    // The whole page is encoded as UTF-8, so the euro and emoji rows reach the parser intact.
    return hvx::StaticHtmlDocument::parse(
        (u"<!DOCTYPE html><html><head><title class=\"name\">t</title></head><body>"_s + bodyMarkup +
         u"</body></html>"_s)
            .toUtf8(),
        PageAddress);
}

// The start of a block that the block cut keeps.
QString kept(const QString& block)
{
    // ListingBlockLimit counts UTF-16 code units, so left() cuts where the page text cuts each
    // block.
    return block.left(hvx::ListingBlockLimit);
}

// A document that has no body at all.
class BodilessDocument final : public hvx::HtmlDocument {
public:
    QString readyState() override { return u"complete"_s; }
    // This null body makes ExtractListingText throw "Can't find <body> element" in failures().
    std::unique_ptr<hvx::HtmlElement> body() override { return nullptr; }
    std::unique_ptr<hvx::HtmlElementCollection> all() override { return nullptr; }
};

} // namespace

// Checks ExtractListingText on small parsed bodies, its errors, and CutListingBlocks on text
// alone.
class ListingTextTest : public QObject {
    Q_OBJECT

private slots:
    void pageText_data();
    void pageText();
    void failures();
    void cutting_data();
    void cutting();
};

void ListingTextTest::pageText_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("expected");

    // One info container: its text is written as a separator and a header line of all inner text
    // run together, then its markup, then a line for each recognised element inside.
    const QString listing =
        u"<div class=\"info\"><a class=\"business-name\" href=\"/mip/acme-1\">Acme Pizza</a>"
        u"<div class=\"phones phone primary\">(415) 555-0100</div>"
        u"<span class=\"street-address\">1 Main St</span></div>"_s;
    // The name link gives four lines: the H line with markup, the name, YPage with the resolved
    // address, and the plain class line.
    QTest::newRow("one listing container")
        << listing
        << u"-+§+--+-+- org: Acme Pizza(415) 555-01001 Main St\r\n"_s + listing +
               u"\r\n"
               u"business-namenameH: <a class=\"business-name\" "
               u"href=\"/mip/acme-1\">Acme Pizza</a>\r\n"
               u"business-namename: Acme Pizza\r\n"
               u"YPage: https://www.yellowpages.com/mip/acme-1\r\n"
               u"business-name: Acme Pizza\r\n"
               u"phones phone primary: (415) 555-0100\r\n"
               u"street-address: 1 Main St\r\n"_s;

    // Elements of unknown class add nothing, so the text is empty.
    QTest::newRow("no recognised element")
        << u"<div class=\"result\"><p>Nothing here</p></div>"_s << QString();
    // The class attribute must equal a known name exactly: another case, an extra class, another
    // order or a leading space each fail.
    QTest::newRow("class names must match whole and in case")
        << u"<b class=\"Phone\">1</b><b class=\"phone x\">2</b><b class=\"phone phones primary\">3</b>"
           u"<b class=\" phone\">4</b><b class=\"INFO\">5</b>"_s
        << QString();
    // Recognised elements outside any info container still write their lines, with no separator or
    // header.
    QTest::newRow("recognised elements without a container")
        << u"<span class=\"locality\">Reno</span><span class=\"region\">NV</span>"_s
        << u"locality: Reno\r\nregion: NV\r\n"_s;
    // An n heading writes H, name and class lines but no YPage line.
    QTest::newRow("a business name that is not a link")
        << u"<h2 class=\"n\">1. Joe's</h2>"_s
        << u"nnameH: <h2 class=\"n\">1. Joe's</h2>\r\nnname: 1. Joe's\r\nn: 1. Joe's\r\n"_s;
    // A name link without href still writes an empty YPage line; the text lines decode &amp;, the
    // H line keeps the markup.
    QTest::newRow("name link without an address")
        << u"<a class=\"name\">Bob &amp; Sons</a>"_s
        << u"namenameH: <a class=\"name\">Bob &amp; Sons</a>\r\nnamename: Bob & Sons\r\nYPage: \r\n"
           u"name: Bob & Sons\r\n"_s;
    // These classes write their outer markup rather than their text.
    QTest::newRow("markup classes write their markup")
        << u"<a class=\"website\" href=\"http://a.example/\">Site</a><p class=\"features\">A<br>B</p>"
           u"<a class=\"email\" href=\"mailto:x@a.example\">Mail</a>"_s
        << u"website: <a class=\"website\" href=\"http://a.example/\">Site</a>\r\n"
           u"features: <p class=\"features\">A<br>B</p>\r\n"
           u"email: <a class=\"email\" href=\"mailto:x@a.example\">Mail</a>\r\n"_s;
    // The href is resolved against the page, so a scheme-relative address gets https.
    QTest::newRow("visit-website link writes its address")
        << u"<a class=\"track-visit-website\" href=\"//acme.example/menu\">Website</a>"_s
        << u"track-visit-website: https://acme.example/menu\r\n"_s;
    // Inner text turns <br> into a bare line feed, unlike the CRLF ending each line.
    QTest::newRow("inner text keeps its line breaks")
        << u"<p class=\"adr\">1 Main St<br>Reno, NV 89501</p>"_s << u"adr: 1 Main St\nReno, NV 89501\r\n"_s;

    // The blocks are read from their first ListingBlockLimit units only: the page text holds no more.
    const QString xs(12000, u'x');
    // 12000 units exceed the limit, so the block after the separator is cut and holds only the
    // header and the start of the markup.
    QTest::newRow("a long container is kept as far as its block")
        << u"<div class=\"info\">"_s + xs + u"</div>"_s
        << u"-+§"_s + kept(u"+--+-+- org: "_s + xs + u"\r\n<div class=\"info\">"_s + xs);
    const QString euros(12000, u'\u20ac');
    // A euro sign is one UTF-16 unit but three UTF-8 bytes; the cut falls at the same count of
    // units.
    QTest::newRow("the cut counts code units, not bytes")
        << u"<div class=\"info\">"_s + euros + u"</div>"_s << u"-+§"_s + kept(u"+--+-+- org: "_s + euros);
    // Each emoji is a surrogate pair, two code units.
    QString emoji;
    for (int i = 0; i < 6000; ++i)
        emoji += u"\U0001F600"_s;
    // Text with no separator is one block, cut at the limit as well; kept() mirrors that cut
    // wherever it falls.
    QTest::newRow("a cut inside a surrogate pair as the block cut makes it")
        << u"<p class=\"categories\">"_s + emoji + u"</p>"_s << kept(u"categories: "_s + emoji);
    // A "§" starts a block of its own, which counts from its start again.
    QTest::newRow("a separator past the limit starts a block that counts")
        << u"<div class=\"info\">"_s + xs + u"§<b class=\"phone\">555</b></div>"_s
        << u"-+§"_s + kept(u"+--+-+- org: "_s + xs) + u"§"_s + kept(u"555\r\n<div class=\"info\">"_s + xs) +
               u"§<b class=\"phone\">555</b></div>\r\nphone: 555\r\n"_s;
    // The &sect; decodes to a § in the inner text and in the markup copy, giving the same blocks
    // as a literal one.
    QTest::newRow("a separator written as a character reference")
        << u"<div class=\"info\">"_s + xs + u"&sect;<b class=\"phone\">555</b></div>"_s
        << u"-+§"_s + kept(u"+--+-+- org: "_s + xs) + u"§"_s + kept(u"555\r\n<div class=\"info\">"_s + xs) +
               u"§<b class=\"phone\">555</b></div>\r\nphone: 555\r\n"_s;
    // Each container writes its own separator, header and markup, and the inner one's text also
    // appears in the outer header and markup.
    QTest::newRow("nested containers each write a separator")
        << u"<div class=\"info\">A<div class=\"info\">B</div></div>"_s
        << u"-+§+--+-+- org: AB\r\n<div class=\"info\">A<div class=\"info\">B</div></div>\r\n"
           u"-+§+--+-+- org: B\r\n<div class=\"info\">B</div>\r\n"_s;
}

void ListingTextTest::pageText()
{
    QFETCH(QString, body);
    QFETCH(QString, expected);

    const auto document = page(body);
    QCOMPARE(hvx::ExtractListingText(document.get()), expected);
}

// A null document and a missing body each throw ExtractionError with a fixed message.
void ListingTextTest::failures()
{
    try {
        hvx::ExtractListingText(nullptr);
        QFAIL("a missing document must fail");
    } catch (const hvx::ExtractionError& error) {
        QCOMPARE(error.message(), u"Invalid HTML document"_s);
    }

    BodilessDocument bodiless;
    try {
        hvx::ExtractListingText(&bodiless);
        QFAIL("a document without a body must fail");
    } catch (const hvx::ExtractionError& error) {
        QCOMPARE(error.message(), u"Can't find <body> element"_s);
    }

    // The span carries a class whose line is its link address, and a span is no link.
    const auto notALink =
        page(u"<div class=\"info\">x</div><span class=\"track-visit-website\">Website</span>"_s);
    // The failure comes from the engine as EngineError, not as ExtractionError.
    QVERIFY_THROWS_EXCEPTION(hvx::EngineError, hvx::ExtractListingText(notALink.get()));
}

// CutListingBlocks splits at every §, dropping it and keeping empty pieces, so n separators give
// n+1 blocks.
void ListingTextTest::cutting_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("blocks");

    QTest::newRow("empty text is one empty block") << QString() << QStringList{QString()};
    QTest::newRow("text without separator") << u"a\r\nb"_s << QStringList{u"a\r\nb"_s};
    // Four separators give five pieces, three of them empty.
    QTest::newRow("empty pieces count") << u"§a§§b§"_s << QStringList{{}, u"a"_s, {}, u"b"_s, {}};
    // The "-+" before each § stays at the end of the block before it, and text before the first
    // container forms a block of its own.
    QTest::newRow("page text of two containers")
        << u"x: 1\r\n-+§+--+-+- org: A\r\n-+§+--+-+- org: B\r\n"_s
        << QStringList{u"x: 1\r\n-+"_s, u"+--+-+- org: A\r\n-+"_s, u"+--+-+- org: B\r\n"_s};
}

void ListingTextTest::cutting()
{
    QFETCH(QString, text);
    QFETCH(QStringList, blocks);
    QCOMPARE(hvx::CutListingBlocks(text), blocks);
}

QTEST_GUILESS_MAIN(ListingTextTest)
#include "tst_listingtext.moc"
