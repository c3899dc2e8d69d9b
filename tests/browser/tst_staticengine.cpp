// The static engine against what Chromium gives on the same markup. Expected values were taken
// from a headless Chromium (the browser Qt WebEngine embeds) reading the same markup; where the
// static engine knowingly differs, the row says so.

#include <browser/HtmlDecoding.h>
#include <browser/StaticHtmlEngine.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QStringList>
#include <QTest>
#include <QThread>
#include <QUrl>

using namespace Qt::StringLiterals;
using hvx::EngineError;
using hvx::HtmlDocument;
using hvx::HtmlElement;
using hvx::StaticHtmlDocument;

namespace {

const QUrl kAddress(u"http://127.0.0.1:8765/washington-dc/search.html?search_terms=pizza"_s);

std::unique_ptr<StaticHtmlDocument> page(const QString& body, const QString& head = {},
                                         const QUrl& address = kAddress)
{
    const QString html =
        u"<!DOCTYPE html><html><head>"_s + head + u"</head><body>"_s + body + u"</body></html>"_s;
    return StaticHtmlDocument::parse(html.toUtf8(), address);
}

QByteArray readFixture(const QString& relativePath)
{
    QFile file(QStringLiteral(HVX_FIXTURES_DIR) + u'/' + relativePath);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read fixture %s", qPrintable(file.fileName()));
    return file.readAll();
}

std::unique_ptr<StaticHtmlDocument> realPage(const QString& name)
{
    const QString stem = name.chopped(5); // ".html"
    const QUrl address(QString::fromUtf8(readFixture(u"real/"_s + stem + u".url"_s)).trimmed());
    return StaticHtmlDocument::parse(readFixture(u"real/"_s + name), address);
}

bool hasClassToken(HtmlElement& element, const QString& token)
{
    return element.className().split(u' ', Qt::SkipEmptyParts).contains(token);
}

// The element a row is about: the one with class "t", else the first element of the body.
std::unique_ptr<HtmlElement> target(HtmlDocument& document)
{
    const auto all = document.all();
    for (int i = 0; i < all->length(); ++i) {
        auto element = all->item(i);
        if (hasClassToken(*element, u"t"_s))
            return element;
    }
    return document.body()->getElementsByTagName(u"*")->item(0);
}

std::unique_ptr<HtmlElement> elementWithClass(HtmlDocument& document, const QString& className,
                                              int occurrence = 0)
{
    const auto all = document.all();
    for (int i = 0; i < all->length(); ++i) {
        auto element = all->item(i);
        if (element->className() == className && occurrence-- == 0)
            return element;
    }
    return nullptr;
}

QStringList tagNames(hvx::HtmlElementCollection& collection)
{
    QStringList names;
    for (int i = 0; i < collection.length(); ++i)
        names.append(collection.item(i)->tagName());
    return names;
}

QString attributeValue(const QString& value)
{
    QString escaped = value;
    escaped.replace(u'&', u"&amp;"_s).replace(u'"', u"&quot;"_s);
    return u'"' + escaped + u'"';
}

} // namespace

class TestStaticEngine final : public QObject {
    Q_OBJECT

private slots:
    void innerText_data();
    void innerText();
    void innerTextOfRealPages_data();
    void innerTextOfRealPages();
    void innerTextOfManyElementsOfALine_data();
    void innerTextOfManyElementsOfALine();
    void outerHTML_data();
    void outerHTML();
    void href_data();
    void href();
    void hrefOnWindows1252Page_data();
    void hrefOnWindows1252Page();
    void readyStateAndBody();
    void allInSourceOrder();
    void descendants_data();
    void descendants();
    void elementsByTagName_data();
    void elementsByTagName();
    void className_data();
    void className();
    void tagName_data();
    void tagName();
    void itemOutOfRange_data();
    void itemOutOfRange();
    void linkViewOnlyForLinks_data();
    void linkViewOnlyForLinks();
    void click_data();
    void click();
    void viewsOutliveTheDocument();
    void decoding_data();
    void decoding();
    void undecodableCharsetIsNamed_data();
    void undecodableCharsetIsNamed();
    void invalidBytesOfRealPage();
    void realPageListings();
    void prefixesStartTheValue_data();
    void prefixesStartTheValue();
    void deepPagesKeepTheirText_data();
    void deepPagesKeepTheirText();
};

void TestStaticEngine::innerText_data()
{
    QTest::addColumn<QString>("markup");
    QTest::addColumn<QString>("expected");

    QTest::newRow("adjacent links run together")
        << u"<div><a href=x>Pizza</a><a href=y>Restaurants</a></div>"_s << u"PizzaRestaurants"_s;
    QTest::newRow("nested blocks") << u"<div>a<div>b<div>c</div>d</div>e</div>"_s << u"a\nb\nc\nd\ne"_s;
    QTest::newRow("paragraphs get blank lines") << u"<div><p>one</p><p>two</p></div>"_s << u"one\n\ntwo"_s;
    QTest::newRow("paragraph inside text") << u"<div>a<p>b</p>c</div>"_s << u"a\n\nb\n\nc"_s;
    QTest::newRow("empty paragraph still separates") << u"<div>a<p></p>b</div>"_s << u"a\n\nb"_s;
    QTest::newRow("br at block start") << u"<div><br>text</div>"_s << u"\ntext"_s;
    QTest::newRow("br at block end") << u"<div>text<br></div>"_s << u"text\n"_s;
    QTest::newRow("two br at block end") << u"<div>text<br><br></div>"_s << u"text\n\n"_s;
    QTest::newRow("spaces around br") << u"<div>a <br> b</div>"_s << u"a\nb"_s;
    QTest::newRow("br after a block") << u"<div><div>x</div><br>y</div>"_s << u"x\n\ny"_s;
    QTest::newRow("br before a block") << u"<div>x<br><div>y</div></div>"_s << u"x\n\ny"_s;
    QTest::newRow("br inside span") << u"<div><span class=t>YEARS <br> WITH</span></div>"_s
                                    << u"YEARS\nWITH"_s;
    QTest::newRow("white space collapses") << u"<div>  a \n\t b   c  </div>"_s << u"a b c"_s;
    QTest::newRow("spaces across inline boundaries") << u"<div>a <b> b</b> c</div>"_s << u"a b c"_s;
    QTest::newRow("white space between blocks")
        << u"<div>\n  <div> x </div>\n  <div> y </div>\n</div>"_s << u"x\ny"_s;
    QTest::newRow("entities") << u"<div>Tom &amp; Jerry &lt;3&gt; &quot;q&quot;</div>"_s
                              << u"Tom & Jerry <3> \"q\""_s;
    QTest::newRow("no-break spaces stay")
        << u"<div>a&nbsp;&nbsp;b &nbsp; c&nbsp;</div>"_s << u"a\u00a0\u00a0b \u00a0 c\u00a0"_s;
    QTest::newRow("no-break space before block end") << u"<div>x &nbsp;</div>"_s << u"x \u00a0"_s;
    QTest::newRow("listing number and name")
        << u"<h3 class=n>1.&nbsp;<a href=x>Harris Teeter</a></h3>"_s << u"1.\u00a0Harris Teeter"_s;
    QTest::newRow("address spans")
        << u"<p class=adr><span>1201 1st St NE</span><span>Washington,&nbsp;</span><span>DC</span>&nbsp;<span>20002</span></p>"_s
        << u"1201 1st St NEWashington,\u00a0DC\u00a020002"_s;
    QTest::newRow("table cells and rows")
        << u"<table><tr><td>a</td><td>b</td></tr><tr><td>c</td><td>d</td></tr></table>"_s << u"a\tb\nc\td"_s;
    QTest::newRow("table with source white space")
        << u"<table>\n <tr>\n  <td> a </td>\n  <td> b </td>\n </tr>\n <tr><th>c</th> <td>d</td></tr>\n</table>"_s
        << u"a\tb\nc\td"_s;
    QTest::newRow("empty cells keep their tabs")
        << u"<table><tr><td></td><td>b</td><td></td></tr></table>"_s << u"\tb\t"_s;
    QTest::newRow("blocks inside cells")
        << u"<table><tr><td><div>a</div><div>b</div></td><td><p>c</p></td></tr></table>"_s
        << u"a\nb\n\t\n\nc"_s;
    QTest::newRow("table between text")
        << u"<div>x<table><tr><td>a</td></tr></table>y</div>"_s << u"x\na\ny"_s;
    QTest::newRow("hidden last row")
        << u"<table><tr><td>a</td><td>b</td></tr><tr hidden><td>c</td></tr></table>"_s << u"a\tb"_s;
    QTest::newRow("row of a table")
        << u"<table><tr class=t><td>a</td><td>b</td></tr><tr><td>c</td></tr></table>"_s << u"a\tb"_s;
    QTest::newRow("pre keeps white space") << u"<pre>\n  a\n    b  \n</pre>"_s << u"  a\n    b  \n"_s;
    QTest::newRow("pre between text") << u"<div>x<pre> a  b </pre>y</div>"_s << u"x\n a  b \ny"_s;
    QTest::newRow("listing keeps white space") << u"<listing>  a   b</listing>"_s << u"  a   b"_s;
    QTest::newRow("nobr collapses inside pre") << u"<pre><nobr>a \t b\n c</nobr></pre>"_s << u"a b c"_s;
    QTest::newRow("textarea gives no text") << u"<div>a<textarea> t  x </textarea>b</div>"_s << u"ab"_s;
    QTest::newRow("script and style give no text")
        << u"<div>a<script>var x=1;</script><style>p{}</style>b</div>"_s << u"ab"_s;
    QTest::newRow("hidden elements give no text")
        << u"<div>a<span hidden>h</span>b<div hidden>c</div>d</div>"_s << u"abd"_s;
    QTest::newRow("noscript gives no text") << u"<div>a<noscript><b>ns</b></noscript>b</div>"_s << u"ab"_s;
    QTest::newRow("datalist gives no text")
        << u"<div>a<datalist><option>o</option></datalist>b</div>"_s << u"ab"_s;
    QTest::newRow("template gives no text") << u"<div>a<template><p>t</p></template>b</div>"_s << u"ab"_s;
    QTest::newRow("title in body gives no text") << u"<div>a<title>t</title>b</div>"_s << u"ab"_s;
    QTest::newRow("select lists its options")
        << u"<div>a <select><option> o1 </option><optgroup label=g><option>o2</option></optgroup></select> b</div>"_s
        << u"a \no1\no2\n b"_s;
    QTest::newRow("button keeps outer spaces") << u"<div>a <button> b </button> c</div>"_s << u"a b c"_s;
    QTest::newRow("image keeps both spaces") << u"<div>a <img src=x> b</div>"_s << u"a  b"_s;
    QTest::newRow("image at line start") << u"<div> <img src=x> b</div>"_s << u" b"_s;
    QTest::newRow("list items") << u"<ul>\n <li> one </li>\n <li> two <b>2</b></li>\n</ul>"_s
                                << u"one\ntwo 2"_s;
    QTest::newRow("headings") << u"<div><h1>T</h1>text<h2>S</h2></div>"_s << u"T\ntext\nS"_s;
    QTest::newRow("definition list") << u"<dl><dt>k</dt><dd>v</dd></dl>"_s << u"k\nv"_s;
    QTest::newRow("closed details shows its summary")
        << u"<details><summary>S</summary>body</details>"_s << u"S"_s;
    QTest::newRow("open details") << u"<details open><summary>S</summary>body</details>"_s << u"S\nbody"_s;
    QTest::newRow("block inside inline") << u"<span>a<div>b</div>c</span>"_s << u"a\nb\nc"_s;
    QTest::newRow("quotation marks keep spaces") << u"<div>a <q> b </q> c</div>"_s << u"a  b  c"_s;
    QTest::newRow("line break after wbr vanishes") << u"<div>a<wbr>\nb</div>"_s << u"ab"_s;
    QTest::newRow("option outside select") << u"<div>a<option> o  x </option>b</div>"_s << u"a\no x\nb"_s;
    QTest::newRow("svg text") << u"<div>a<svg><text>hi</text><title>tt</title></svg>b</div>"_s
                              << u"a\nhi\nb"_s;
    QTest::newRow("inline target keeps a leading space")
        << u"<div>a<span class=t> b</span></div>"_s << u" b"_s;
    QTest::newRow("inline target after a space") << u"<div>a <span class=t> b</span></div>"_s << u"b"_s;
    QTest::newRow("inline target trailing space mid-line")
        << u"<div><span class=t>a </span>b</div>"_s << u"a "_s;
    QTest::newRow("inline target trailing space at line end")
        << u"<div><span class=t>a </span></div>"_s << u"a"_s;
    QTest::newRow("hidden element gives its text content")
        << u"<div hidden> a   <b>b</b>\n c </div>"_s << u" a   b\n c "_s;
    QTest::newRow("element in a hidden one") << u"<div hidden><p class=t> a   b </p></div>"_s << u" a   b "_s;
    QTest::newRow("script gives its source")
        << u"<div><script class=t> var a = 1; </script></div>"_s << u" var a = 1; "_s;
    QTest::newRow("noscript gives its source")
        << u"<div><noscript class=t> <img src=x> a </noscript></div>"_s << u" <img src=x> a "_s;
    QTest::newRow("option in a select gives its text")
        << u"<div><select><option class=t> o1  x </option></select></div>"_s << u" o1  x "_s;
    QTest::newRow("inside closed details")
        << u"<details><summary>S</summary><p class=t> in  side </p></details>"_s << u""_s;
    QTest::newRow("br itself") << u"<div>a<br class=t>b</div>"_s << u""_s;
    QTest::newRow("control characters stay") << u"<div>a\u007fb\u000bc</div>"_s << u"a\u007fb\u000bc"_s;
    QTest::newRow("zero-width no-break space stays") << u"<div>&#xfeff;x</div>"_s << u"\ufeffx"_s;
}

void TestStaticEngine::innerText()
{
    QFETCH(QString, markup);
    QFETCH(QString, expected);

    const auto document = page(markup);
    QCOMPARE(target(*document)->innerText(), expected);
}

void TestStaticEngine::innerTextOfRealPages_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("expected");

    // The first element of the page whose class is exactly `className`.
    QTest::newRow("supermarket info")
        << u"search_supermarket_washingtondc_2017_p1.html"_s << u"info"_s
        << u"1.\u00a0Harris Teeter\nView all 9 Locations\n\n1201 1st St NEWashington,\u00a0DC\u00a020002\n\n(202) 589-0351\nSupermarkets & Super StoresPharmacies\nWebsite\n\nFrom Business: Harris Teete Inc., a subsidiary of Ruddick Corp., is a food market chain operating under the name Harris Teete. Based in Washington, D.C., it operates through sever\u2026"_s;
    QTest::newRow("supermarket pagination")
        << u"search_supermarket_washingtondc_2017_p1.html"_s << u"pagination"_s
        << u"Showing1-30 of 495results\n\n1\n2\n3\n4\n5\nNext"_s;
    QTest::newRow("interiordesigners info")
        << u"search_interiordesigners_atlanta_2022_p1.html"_s << u"info"_s
        << u"The Framers on Peachtree\nInterior Designers & Decorators\nWebsiteDirectionsMore Info\n(404) 800-3309\n\n2351 Peachtree Rd NE, Atlanta, GA 30305\n\nAd"_s;
    QTest::newRow("interiordesigners adr") << u"search_interiordesigners_atlanta_2022_p1.html"_s << u"adr"_s
                                           << u"2351 Peachtree Rd NE, Atlanta, GA 30305"_s;
    QTest::newRow("pizzeria info")
        << u"search_pizzeria_sanfrancisco_2023_p1.html"_s << u"info"_s
        << u"Little Joe's Pizza\nPizzaTourist Information & AttractionsMexican & Latin American Grocery Stores\n(6)\nWebsiteDirectionsMore Info\n82\nYEARS\nIN BUSINESS\n2\nYEARS\nWITH\n(415) 333-3684\n\n5006 Mission St, San Francisco, CA 94112\n\nAd"_s;
    QTest::newRow("pizzeria amenities") << u"search_pizzeria_sanfrancisco_2023_p1.html"_s << u"amenities"_s
                                        << u"Amenities:\nGood for groupsServes alcohol"_s;
    QTest::newRow("listing page address") << u"mip_pizzeria_sanfrancisco_2023_rank1.html"_s << u"address"_s
                                          << u"659 Valencia StSan Francisco, CA 94110"_s;
    QTest::newRow("listing page phone")
        << u"mip_pizzeria_sanfrancisco_2023_rank1.html"_s << u"phone"_s << u"Phone: (415) 701-7492"_s;
}

void TestStaticEngine::innerTextOfRealPages()
{
    QFETCH(QString, file);
    QFETCH(QString, className);
    QFETCH(QString, expected);

    const auto document = realPage(file);
    const auto element = elementWithClass(*document, className);
    QVERIFY(element);
    QCOMPARE(element->innerText(), expected);
}

// A document keeps what the text before each element of a line does to it once a second element of
// the same line is asked for; each element's text must still be what it is when asked alone.
void TestStaticEngine::innerTextOfManyElementsOfALine_data()
{
    QTest::addColumn<QByteArray>("page");
    const auto body = [](const char* markup) -> QByteArray {
        return "<!DOCTYPE html><html><body>"_ba + markup + "</body></html>";
    };
    QTest::newRow("spaces around inline elements")
        << body("<div> a<span> b </span><span>c </span> <b> d</b><i></i> <span> </span>e <span>f</span></div>");
    QTest::newRow("line breaks and blocks between")
        << body("<div><span> a </span><br> <span> b</span><p> <span>c </span></p> <span> d </span></div>");
    QTest::newRow("zero-width spaces and wbr")
        << body("<div>a\xe2\x80\x8b\n<span>b</span>\n<wbr><span> c</span>\xe2\x80\x8b <span>d</span></div>");
    QTest::newRow("pre and nowrap")
        << body("<div><pre> a <span> b </span>\n <span>c</span></pre><span style=\"white-space: pre\"> d </span> "
                "<span> e</span></div>");
    QTest::newRow("inline blocks, images, quotes")
        << body("<div>a <button> b </button> <span>c</span><img src=x> <span> d</span> <q> e </q> <span>f</span></div>");
    QTest::newRow("tables and lists") << body("<table><tr><td> <span> a </span> <span>b</span></td><td> c </td></tr>"
                                              "</table><ul><li> <span>d</span> </li><li><span> e</span></li></ul>");
    QTest::newRow("hidden, select, svg")
        << body("<div> <span hidden> a </span> <span> b</span><select><option> o </option></select> "
                "<span>c </span><svg><text> t </text></svg> <span> d</span></div>");
    QTest::newRow("nested inline runs")
        << body("<div><span> a <span> b <span> c </span></span> </span> <span><span> d</span></span>e</div>");
    QTest::newRow("real page") << readFixture(u"real/search_pizzeria_sanfrancisco_2023_p1.html"_s);
}

void TestStaticEngine::innerTextOfManyElementsOfALine()
{
    QFETCH(QByteArray, page);
    const auto shared = StaticHtmlDocument::parse(page, kAddress);
    const auto all = shared->all();
    // On the real page the elements of the first listings only, from the first listing's block on:
    // each element asked alone needs a page of its own.
    int first = 0;
    while (first < all->length() && !hasClassToken(*all->item(first), u"result"_s))
        ++first;
    if (first == all->length())
        first = 0;
    const int end = std::min(all->length(), first + 300);
    QStringList inOrder;
    for (int i = first; i < end; ++i)
        inOrder.append(all->item(i)->innerText());
    for (int i = end - 1; i >= first; --i)
        QCOMPARE(all->item(i)->innerText(), inOrder.at(i - first));
    for (int i = first; i < end; ++i) {
        const auto alone = StaticHtmlDocument::parse(page, kAddress);
        QCOMPARE(inOrder.at(i - first), alone->all()->item(i)->innerText());
    }
}

void TestStaticEngine::outerHTML_data()
{
    QTest::addColumn<QString>("markup");
    QTest::addColumn<QString>("expected");

    QTest::newRow("quotes in attribute values")
        << u"<div title='say \"hi\"' data-x=\"it's\" class=\" a  b \">x</div>"_s
        << u"<div title=\"say &quot;hi&quot;\" data-x=\"it's\" class=\" a  b \">x</div>"_s;
    QTest::newRow("ampersands and no-break spaces in attributes")
        << u"<a href=\"/s?a=1&amp;b=2&c=3\" title=\"x&nbsp;y\">t</a>"_s
        << u"<a href=\"/s?a=1&amp;b=2&amp;c=3\" title=\"x&nbsp;y\">t</a>"_s;
    QTest::newRow("text escapes") << u"<div>&lt;b&gt; &amp; &nbsp; \" ' &gt;</div>"_s
                                  << u"<div>&lt;b&gt; &amp; &nbsp; \" ' &gt;</div>"_s;
    QTest::newRow("entities decoded and written back")
        << u"<div>&copy; &eacute; &#x41; &notanentity; &amp</div>"_s
        << u"<div>\u00a9 \u00e9 A \u00acanentity; &amp;</div>"_s;
    QTest::newRow("void elements")
        << u"<div><br><img src=a.png alt=\"\"><input type=text disabled><hr/><wbr><meta name=x><link rel=y><source><track><embed><area><base><param></div>"_s
        << u"<div><br><img src=\"a.png\" alt=\"\"><input type=\"text\" disabled=\"\"><hr><wbr><meta name=\"x\"><link rel=\"y\"><source><track><embed><area><base><param></div>"_s;
    QTest::newRow("raw text of script and style")
        << u"<div><script>if (a < b && c > d) {}</script><style>a > b { content: \"&amp;\" }</style></div>"_s
        << u"<div><script>if (a < b && c > d) {}</script><style>a > b { content: \"&amp;\" }</style></div>"_s;
    QTest::newRow("xmp iframe noembed noframes")
        << u"<div><xmp><b>&amp;</b></xmp><iframe><p>&amp;</p></iframe><noembed><i>&amp;</i></noembed><noframes>&lt;x&gt;</noframes></div>"_s
        << u"<div><xmp><b>&amp;</b></xmp><iframe><p>&amp;</p></iframe><noembed><i>&amp;</i></noembed><noframes>&lt;x&gt;</noframes></div>"_s;
    QTest::newRow("noscript holds text")
        << u"<div><noscript><img src=\"x.png\" alt=a&amp;b/></noscript></div>"_s
        << u"<div><noscript><img src=\"x.png\" alt=a&amp;b/></noscript></div>"_s;
    QTest::newRow("comments") << u"<div><!-- c1 -->x<!---->y<!--a--b--></div>"_s
                              << u"<div><!-- c1 -->x<!---->y<!--a--b--></div>"_s;
    QTest::newRow("template contents")
        << u"<div><template><p class=t2>in &amp; template</p><!--c--></template></div>"_s
        << u"<div><template><p class=\"t2\">in &amp; template</p><!--c--></template></div>"_s;
    QTest::newRow("svg names and attributes")
        << u"<div><svg viewBox=\"0 0 10 10\" xmlns:xlink=\"http://www.w3.org/1999/xlink\"><path d=\"M0 0\"/><foreignObject><p>x</p></foreignObject><use xlink:href=\"#a\"></use><clipPath id=c></clipPath></svg></div>"_s
        << u"<div><svg viewBox=\"0 0 10 10\" xmlns:xlink=\"http://www.w3.org/1999/xlink\"><path d=\"M0 0\"></path><foreignObject><p>x</p></foreignObject><use xlink:href=\"#a\"></use><clipPath id=\"c\"></clipPath></svg></div>"_s;
    QTest::newRow("custom elements")
        << u"<div><my-widget Data-Foo=\"1\">w</my-widget><Foo-Bar>z</Foo-Bar></div>"_s
        << u"<div><my-widget data-foo=\"1\">w</my-widget><foo-bar>z</foo-bar></div>"_s;
    QTest::newRow("pre drops its first line break") << u"<pre>\n\nx</pre>"_s << u"<pre>\nx</pre>"_s;
    QTest::newRow("duplicate attributes")
        << u"<div a=1 a=2 B=3>x</div>"_s << u"<div a=\"1\" b=\"3\">x</div>"_s;
    QTest::newRow("upper-case source")
        << u"<DIV CLASS=X><SPAN>y</SPAN></DIV>"_s << u"<div class=\"X\"><span>y</span></div>"_s;
    QTest::newRow("implied tbody") << u"<table><tr><td>a</td></tr></table>"_s
                                   << u"<table><tbody><tr><td>a</td></tr></tbody></table>"_s;
    QTest::newRow("implied end tags") << u"<div><p>a<p>b</div>"_s << u"<div><p>a</p><p>b</p></div>"_s;
    QTest::newRow("text before end of form")
        << u"<div><form>a<b>c</b>d</form>e</div>"_s << u"<div><form>a<b>c</b>d</form>e</div>"_s;
    QTest::newRow("raw no-break spaces") << u"<div>\u00a0x\u00a0</div>"_s << u"<div>&nbsp;x&nbsp;</div>"_s;
    QTest::newRow("control characters") << u"<div title='x\u007fy'>a\u007fb\u0001c</div>"_s
                                        << u"<div title=\"x\u007fy\">a\u007fb\u0001c</div>"_s;
    // The Chromium of Qt WebEngine 6.4 leaves '<' and '>' in attribute values as they are; browsers
    // from 2025 on write &lt; and &gt;.
    QTest::newRow("angle brackets in attributes")
        << u"<div data-a=\"<b>\" data-b='a>b'>x</div>"_s << u"<div data-a=\"<b>\" data-b=\"a>b\">x</div>"_s;
}

void TestStaticEngine::outerHTML()
{
    QFETCH(QString, markup);
    QFETCH(QString, expected);

    const auto document = page(markup);
    QCOMPARE(target(*document)->outerHTML(), expected);
}

void TestStaticEngine::href_data()
{
    QTest::addColumn<QString>("base"); // the <base href> of the page; null for none
    QTest::addColumn<QString>("href"); // null for a link without href attribute
    QTest::addColumn<QString>("expected");

    QTest::newRow("relative path") << QString() << u"mip/giant-food-1234?lid=1"_s
                                   << u"http://127.0.0.1:8765/washington-dc/mip/giant-food-1234?lid=1"_s;
    QTest::newRow("root-relative path")
        << QString() << u"/washington-dc/mip/giant-food-1234?lid=1#yp-rating"_s
        << u"http://127.0.0.1:8765/washington-dc/mip/giant-food-1234?lid=1#yp-rating"_s;
    QTest::newRow("query only") << QString() << u"?page=2"_s
                                << u"http://127.0.0.1:8765/washington-dc/search.html?page=2"_s;
    QTest::newRow("fragment only")
        << QString() << u"#frag"_s
        << u"http://127.0.0.1:8765/washington-dc/search.html?search_terms=pizza#frag"_s;
    QTest::newRow("empty href is the page")
        << QString() << u""_s << u"http://127.0.0.1:8765/washington-dc/search.html?search_terms=pizza"_s;
    QTest::newRow("absolute") << QString() << u"https://www.yellowpages.com/washington-dc/pizza"_s
                              << u"https://www.yellowpages.com/washington-dc/pizza"_s;
    QTest::newRow("protocol-relative")
        << QString() << u"//i1.ypcdn.com/a.css"_s << u"http://i1.ypcdn.com/a.css"_s;
    QTest::newRow("javascript stays as written")
        << QString() << u"javascript:void(0)"_s << u"javascript:void(0)"_s;
    QTest::newRow("scheme lower-cased") << QString() << u"JavaScript:void(0);"_s << u"javascript:void(0);"_s;
    QTest::newRow("space percent-encoded")
        << QString() << u"mip/x y.html"_s << u"http://127.0.0.1:8765/washington-dc/mip/x%20y.html"_s;
    QTest::newRow("blanks around trimmed") << QString() << u"  /trim  "_s << u"http://127.0.0.1:8765/trim"_s;
    QTest::newRow("tab and line break removed")
        << QString() << u"/a\tb\nc"_s << u"http://127.0.0.1:8765/abc"_s;
    QTest::newRow("backslashes as slashes") << QString() << u"\\a\\b"_s << u"http://127.0.0.1:8765/a/b"_s;
    QTest::newRow("dot segments") << QString() << u"/a/./b/../c"_s << u"http://127.0.0.1:8765/a/c"_s;
    QTest::newRow("default port dropped")
        << QString() << u"https://www.yellowpages.com:443/a"_s << u"https://www.yellowpages.com/a"_s;
    QTest::newRow("empty path gets a slash")
        << QString() << u"https://www.yellowpages.com"_s << u"https://www.yellowpages.com/"_s;
    QTest::newRow("host lower-cased")
        << QString() << u"HTTPS://WWW.YellowPages.COM/A"_s << u"https://www.yellowpages.com/A"_s;
    QTest::newRow("quotes in query") << QString() << u"/q?a=b c&d=\"e\"&f='g'"_s
                                     << u"http://127.0.0.1:8765/q?a=b%20c&d=%22e%22&f=%27g%27"_s;
    QTest::newRow("fragment encoding")
        << QString() << u"#a b`c"_s
        << u"http://127.0.0.1:8765/washington-dc/search.html?search_terms=pizza#a%20b%60c"_s;
    QTest::newRow("non-ASCII path and query")
        << QString() << u"/caf\u00e9?q=\u00e9"_s << u"http://127.0.0.1:8765/caf%C3%A9?q=%C3%A9"_s;
    QTest::newRow("tel keeps its blanks") << QString() << u"tel:(415) 701-7492"_s << u"tel:(415) 701-7492"_s;
    QTest::newRow("mailto query") << QString() << u"mailto:info@example.com?subject=Hi there"_s
                                  << u"mailto:info@example.com?subject=Hi%20there"_s;
    QTest::newRow("same scheme without slashes")
        << QString() << u"http:foo"_s << u"http://127.0.0.1:8765/washington-dc/foo"_s;
    QTest::newRow("invalid address as written") << QString() << u"https://"_s << u"https://"_s;
    QTest::newRow("invalid port as written") << QString() << u"http://h:99999/"_s << u"http://h:99999/"_s;
    QTest::newRow("base relative path")
        << u"/base/dir/"_s << u"mip/a"_s << u"http://127.0.0.1:8765/base/dir/mip/a"_s;
    QTest::newRow("base parent") << u"/base/dir/"_s << u"../up/a"_s << u"http://127.0.0.1:8765/base/up/a"_s;
    QTest::newRow("base root-relative") << u"/base/dir/"_s << u"/root"_s << u"http://127.0.0.1:8765/root"_s;
    QTest::newRow("base query only") << u"/base/dir/"_s << u"?q=1"_s
                                     << u"http://127.0.0.1:8765/base/dir/?q=1"_s;
    QTest::newRow("base empty href") << u"/base/dir/"_s << u""_s << u"http://127.0.0.1:8765/base/dir/"_s;
    QTest::newRow("absolute base relative path")
        << u"https://www.yellowpages.com/search?search_terms=pizza"_s << u"washington-dc/mip/a"_s
        << u"https://www.yellowpages.com/washington-dc/mip/a"_s;
    QTest::newRow("absolute base fragment")
        << u"https://www.yellowpages.com/search?search_terms=pizza"_s << u"#top"_s
        << u"https://www.yellowpages.com/search?search_terms=pizza#top"_s;
    QTest::newRow("invalid base leaves relative as written")
        << u"http://h:99999/"_s << u"mip/a"_s << u"mip/a"_s;
    QTest::newRow("invalid base absolute still resolves")
        << u"http://h:99999/"_s << u"https://www.yellowpages.com/a"_s << u"https://www.yellowpages.com/a"_s;
    QTest::newRow("no href attribute") << QString() << QString() << QString();
    QTest::newRow("IPv4 shorthand") << QString() << u"http://0x7f.1/"_s << u"http://127.0.0.1/"_s;
    QTest::newRow("IPv4 part too large") << QString() << u"http://1.2.3.256/"_s << u"http://1.2.3.256/"_s;
    QTest::newRow("IPv6 compressed") << QString() << u"http://[1:0::0:1]/"_s << u"http://[1::1]/"_s;
    QTest::newRow("IPv6 with IPv4 tail")
        << QString() << u"http://[::ffff:1.2.3.4]/"_s << u"http://[::ffff:102:304]/"_s;
    QTest::newRow("international host")
        << QString() << u"http://caf\u00e9.com/"_s << u"http://xn--caf-dma.com/"_s;
    QTest::newRow("user and password")
        << QString() << u"https://user:pa ss@host.com/"_s << u"https://user:pa%20ss@host.com/"_s;
    // Chromium percent-encodes these in a path but keeps them in a query.
    QTest::newRow("path characters") << QString() << u"/{}|^`"_s
                                     << u"http://127.0.0.1:8765/%7B%7D%7C%5E%60"_s;
    QTest::newRow("query characters") << QString() << u"/x?{}|^`"_s << u"http://127.0.0.1:8765/x?{}|^`"_s;
}

void TestStaticEngine::href()
{
    QFETCH(QString, base);
    QFETCH(QString, href);
    QFETCH(QString, expected);

    const QString head = base.isNull() ? QString() : u"<base href="_s + attributeValue(base) + u'>';
    const QString link =
        href.isNull() ? u"<a class=t>x</a>"_s : u"<a class=t href="_s + attributeValue(href) + u">x</a>"_s;
    const auto document = page(link, head);
    const auto view = target(*document)->link();
    QCOMPARE(view->href(), expected);
    QCOMPARE(view->href().isEmpty(), expected.isEmpty());
}

void TestStaticEngine::hrefOnWindows1252Page_data()
{
    QTest::addColumn<QByteArray>("href"); // as the page's bytes hold it
    QTest::addColumn<QString>("expected");

    // Browsers encode a link's query in the page's encoding; path and fragment are always UTF-8.
    QTest::newRow("query in windows-1252") << QByteArray("/q?n=\xE9\x80&#1046;&x=1#\xE9")
                                           << u"http://127.0.0.1:8765/q?n=%E9%80%26%231046%3B&x=1#%C3%A9"_s;
    QTest::newRow("path in UTF-8") << QByteArray("/p\xE9/?\xE9") << u"http://127.0.0.1:8765/p%C3%A9/?%E9"_s;
}

void TestStaticEngine::hrefOnWindows1252Page()
{
    QFETCH(QByteArray, href);
    QFETCH(QString, expected);

    const QByteArray bytes = "<!DOCTYPE html><meta charset=windows-1252><a class=t href='" + href + "'>q</a>";
    const auto document = StaticHtmlDocument::parse(bytes, kAddress);
    QCOMPARE(target(*document)->link()->href(), expected);
}

void TestStaticEngine::readyStateAndBody()
{
    const auto document = page(u"<p>x</p>"_s);
    QCOMPARE(document->readyState(), u"complete"_s);
    QCOMPARE(document->body()->tagName(), u"BODY"_s);

    // A frameset page has no body element; the DOM reports its frameset instead.
    const auto frames = StaticHtmlDocument::parse(
        "<!DOCTYPE html><html><head></head><frameset><frame></frameset></html>", kAddress);
    QCOMPARE(frames->body()->tagName(), u"FRAMESET"_s);
}

void TestStaticEngine::allInSourceOrder()
{
    const auto document = page(u"<div><p><b>x</b></p><i>y</i></div><template><p>in</p></template>"
                               u"<noscript><img src=x></noscript><span>z</span>"_s,
                               u"<meta charset=utf-8><title>t</title><link rel=icon href=i.png>"_s);
    const QStringList expected = {u"HTML"_s,     u"HEAD"_s,     u"META"_s, u"TITLE"_s, u"LINK"_s,
                                  u"BODY"_s,     u"DIV"_s,      u"P"_s,    u"B"_s,     u"I"_s,
                                  u"TEMPLATE"_s, u"NOSCRIPT"_s, u"SPAN"_s};
    QCOMPARE(tagNames(*document->all()), expected);
}

void TestStaticEngine::descendants_data()
{
    QTest::addColumn<QString>("markup");
    QTest::addColumn<QStringList>("expected"); // tag names of the descendants of the "t" element

    QTest::newRow("nested") << u"<div class=t><p><b>x</b></p><i>y</i></div><span></span>"_s
                            << QStringList{u"P"_s, u"B"_s, u"I"_s};
    QTest::newRow("no children") << u"<span class=t>x</span><b></b>"_s << QStringList{};
    QTest::newRow("implied table parts")
        << u"<table class=t><tr><td>a</td></tr></table>"_s << QStringList{u"TBODY"_s, u"TR"_s, u"TD"_s};
    QTest::newRow("template contents are a fragment of their own")
        << u"<div class=t><template><p>x</p></template></div>"_s << QStringList{u"TEMPLATE"_s};
    QTest::newRow("noscript holds text")
        << u"<div class=t><noscript><img src=x><p>x</p></noscript></div>"_s << QStringList{u"NOSCRIPT"_s};
    QTest::newRow("svg content")
        << u"<div class=t><svg><path></path><foreignObject><p>x</p></foreignObject></svg></div>"_s
        << QStringList{u"svg"_s, u"path"_s, u"foreignObject"_s, u"P"_s};
    QTest::newRow("misnested formatting")
        << u"<div class=t><b>1<i>2</b>3</i></div>"_s << QStringList{u"B"_s, u"I"_s, u"I"_s};
}

void TestStaticEngine::descendants()
{
    QFETCH(QString, markup);
    QFETCH(QStringList, expected);

    const auto document = page(markup);
    QCOMPARE(tagNames(*target(*document)->getElementsByTagName(u"*")), expected);
}

void TestStaticEngine::elementsByTagName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("expected"); // class names of the matches

    QTest::newRow("lower case") << u"a"_s << QStringList{u"a1"_s, u"a2"_s};
    QTest::newRow("upper case matches HTML elements") << u"A"_s << QStringList{u"a1"_s, u"a2"_s};
    QTest::newRow("custom element") << u"MY-WIDGET"_s << QStringList{u"w"_s};
    QTest::newRow("svg name as written") << u"foreignObject"_s << QStringList{u"fo"_s};
    QTest::newRow("svg name in other case") << u"foreignobject"_s << QStringList{};
    QTest::newRow("svg path") << u"path"_s << QStringList{u"p"_s};
    QTest::newRow("no match") << u"table"_s << QStringList{};
}

void TestStaticEngine::elementsByTagName()
{
    QFETCH(QString, name);
    QFETCH(QStringList, expected);

    const auto document =
        page(u"<div class=t><a class=a1 href=x>1</a><my-widget class=w><a class=a2>2</a></my-widget>"
             u"<svg><path class=p></path><foreignObject class=fo></foreignObject></svg></div>"
             u"<a class=outside href=y>3</a>"_s);
    const auto matches = target(*document)->getElementsByTagName(name);
    QStringList classes;
    for (int i = 0; i < matches->length(); ++i)
        classes.append(matches->item(i)->className());
    QCOMPARE(classes, expected);
}

void TestStaticEngine::className_data()
{
    QTest::addColumn<QString>("markup");
    QTest::addColumn<QString>("expected");

    QTest::newRow("blanks kept") << u"<div class=\" info  primary \">x</div>"_s << u" info  primary "_s;
    QTest::newRow("tab and line break kept") << u"<div class=\"a\tb\nc\">x</div>"_s << u"a\tb\nc"_s;
    QTest::newRow("missing") << u"<div>x</div>"_s << QString();
    QTest::newRow("empty") << u"<div class=\"\">x</div>"_s << QString();
    QTest::newRow("entities decoded") << u"<div class=\"x&amp;y&nbsp;z\">x</div>"_s << u"x&y\u00a0z"_s;
    QTest::newRow("first of two") << u"<div class=a class=b>x</div>"_s << u"a"_s;
    QTest::newRow("upper-case attribute") << u"<div CLASS=Info>x</div>"_s << u"Info"_s;
    QTest::newRow("svg element") << u"<svg class=\"icon hide\"></svg>"_s << u"icon hide"_s;
}

void TestStaticEngine::className()
{
    QFETCH(QString, markup);
    QFETCH(QString, expected);

    const auto document = page(markup);
    const QString name = target(*document)->className();
    QCOMPARE(name, expected);
    QCOMPARE(name.isEmpty(), expected.isEmpty());
}

void TestStaticEngine::tagName_data()
{
    QTest::addColumn<QString>("markup");
    QTest::addColumn<QString>("expected");

    QTest::newRow("div") << u"<div>x</div>"_s << u"DIV"_s;
    QTest::newRow("link") << u"<a href=x>x</a>"_s << u"A"_s;
    QTest::newRow("upper-case source") << u"<SPAN>x</SPAN>"_s << u"SPAN"_s;
    QTest::newRow("custom element") << u"<my-widget>x</my-widget>"_s << u"MY-WIDGET"_s;
    QTest::newRow("custom element in mixed case") << u"<Foo-Bar>x</Foo-Bar>"_s << u"FOO-BAR"_s;
    QTest::newRow("element the parser does not know") << u"<dialog open>x</dialog>"_s << u"DIALOG"_s;
    QTest::newRow("image becomes img") << u"<image src=x>"_s << u"IMG"_s;
    QTest::newRow("noscript") << u"<noscript><b>x</b></noscript>"_s << u"NOSCRIPT"_s;
    QTest::newRow("svg") << u"<svg></svg>"_s << u"svg"_s;
    QTest::newRow("svg path") << u"<svg><path class=t></path></svg>"_s << u"path"_s;
    QTest::newRow("svg foreignObject")
        << u"<svg><foreignobject class=t></foreignobject></svg>"_s << u"foreignObject"_s;
    QTest::newRow("svg clipPath") << u"<svg><CLIPPATH class=t></CLIPPATH></svg>"_s << u"clipPath"_s;
    QTest::newRow("math") << u"<math><mi class=t>x</mi></math>"_s << u"mi"_s;
}

void TestStaticEngine::tagName()
{
    QFETCH(QString, markup);
    QFETCH(QString, expected);

    const auto document = page(markup);
    QCOMPARE(target(*document)->tagName(), expected);
}

void TestStaticEngine::itemOutOfRange_data()
{
    QTest::addColumn<bool>("ofAll"); // the document's elements, else the div's descendants
    QTest::addColumn<int>("offset"); // from the collection's length
    QTest::addColumn<bool>("valid");

    QTest::newRow("all: last") << true << -1 << true;
    QTest::newRow("all: one past the end") << true << 0 << false;
    QTest::newRow("all: far past the end") << true << 1000 << false;
    QTest::newRow("descendants: last") << false << -1 << true;
    QTest::newRow("descendants: one past the end") << false << 0 << false;
}

void TestStaticEngine::itemOutOfRange()
{
    QFETCH(bool, ofAll);
    QFETCH(int, offset);
    QFETCH(bool, valid);

    const auto document = page(u"<div class=t><p>a</p><p>b</p></div>"_s);
    const auto collection = ofAll ? document->all() : target(*document)->getElementsByTagName(u"*");
    const int index = collection->length() + offset;
    if (valid)
        QCOMPARE(collection->item(index)->tagName(), u"P"_s);
    else
        QVERIFY_THROWS_EXCEPTION(EngineError, collection->item(index));
    QVERIFY_THROWS_EXCEPTION(EngineError, collection->item(-1));
}

void TestStaticEngine::linkViewOnlyForLinks_data()
{
    QTest::addColumn<QString>("markup");
    QTest::addColumn<bool>("isLink");

    QTest::newRow("link") << u"<a class=t href=x>x</a>"_s << true;
    QTest::newRow("link without href") << u"<a class=t>x</a>"_s << true;
    QTest::newRow("div") << u"<div class=t>x</div>"_s << false;
    QTest::newRow("span inside a link") << u"<a href=x><span class=t>x</span></a>"_s << false;
    QTest::newRow("image map area") << u"<map><area class=t href=x></map>"_s << false;
    QTest::newRow("svg link") << u"<svg><a class=t href=x></a></svg>"_s << false;
}

void TestStaticEngine::linkViewOnlyForLinks()
{
    QFETCH(QString, markup);
    QFETCH(bool, isLink);

    const auto document = page(markup);
    const auto element = target(*document);
    QCOMPARE(element->queryLink() != nullptr, isLink);
    if (isLink)
        QVERIFY(element->link());
    else
        QVERIFY_THROWS_EXCEPTION(EngineError, element->link());
}

void TestStaticEngine::click_data()
{
    QTest::addColumn<QString>("markup");
    QTest::addColumn<int>("clicks");
    QTest::addColumn<QStringList>("expected");

    const QString next = u"http://127.0.0.1:8765/search?search_terms=pizza&page=2"_s;
    QTest::newRow("link") << u"<a class=t href=\"/search?search_terms=pizza&amp;page=2\">Next</a>"_s << 1
                          << QStringList{next};
    QTest::newRow("link clicked twice")
        << u"<a class=t href=\"/search?search_terms=pizza&amp;page=2\">Next</a>"_s << 2
        << QStringList{next, next};
    QTest::newRow("fragment")
        << u"<a class=t href=#top>top</a>"_s << 1
        << QStringList{u"http://127.0.0.1:8765/washington-dc/search.html?search_terms=pizza#top"_s};
    QTest::newRow("javascript link") << u"<a class=t href=\"javascript:void(0)\">x</a>"_s << 1
                                     << QStringList{};
    QTest::newRow("link without href") << u"<a class=t>x</a>"_s << 1 << QStringList{};
    QTest::newRow("unusable address") << u"<a class=t href=\"https://\">x</a>"_s << 1 << QStringList{};
    QTest::newRow("div") << u"<div class=t>x</div>"_s << 1 << QStringList{};
    // A click lands on the innermost element and the link around it follows, as in a browser.
    QTest::newRow("span inside a link")
        << u"<a href=\"/p2\"><span class=t>x</span></a>"_s << 1 << QStringList{u"http://127.0.0.1:8765/p2"_s};
    QTest::newRow("button inside a link")
        << u"<a href=\"/p2\"><button class=t>x</button></a>"_s << 1 << QStringList{};
    QTest::newRow("image map area") << u"<map><area class=t href=\"/p3\"></map>"_s << 1
                                    << QStringList{u"http://127.0.0.1:8765/p3"_s};
}

void TestStaticEngine::click()
{
    QFETCH(QString, markup);
    QFETCH(int, clicks);
    QFETCH(QStringList, expected);

    const auto document = page(markup);
    const auto element = target(*document);
    for (int i = 0; i < clicks; ++i)
        element->click();
    QStringList requested;
    for (const QUrl& url : document->requestedNavigations())
        requested.append(url.toString(QUrl::FullyEncoded));
    QCOMPARE(requested, expected);
}

void TestStaticEngine::viewsOutliveTheDocument()
{
    auto document = page(u"<div class=t>Tom &amp; Jerry <a class=name href=\"/mip/x\">X</a></div>"_s);
    auto element = target(*document);
    auto descendants = element->getElementsByTagName(u"*");
    document.reset();

    QCOMPARE(element->innerText(), u"Tom & Jerry X"_s);
    QCOMPARE(descendants->length(), 1);
    QCOMPARE(descendants->item(0)->link()->href(), u"http://127.0.0.1:8765/mip/x"_s);
}

namespace {

QByteArray utf16(const QString& text, bool bigEndian)
{
    QByteArray bytes = bigEndian ? QByteArray("\xFE\xFF") : QByteArray("\xFF\xFE");
    for (const QChar c : text) {
        const char high = char(c.unicode() >> 8);
        const char low = char(c.unicode() & 0xFF);
        bytes.append(bigEndian ? high : low);
        bytes.append(bigEndian ? low : high);
    }
    return bytes;
}

} // namespace

void TestStaticEngine::decoding_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("expected");

    QTest::newRow("no declaration is UTF-8") << QByteArray("<p>\xC3\xA9</p>") << u"<p>\u00e9</p>"_s;
    QTest::newRow("UTF-8 byte-order mark") << QByteArray("\xEF\xBB\xBF<p>\xC3\xA9</p>") << u"<p>\u00e9</p>"_s;
    QTest::newRow("byte-order mark beats the declaration")
        << QByteArray("\xEF\xBB\xBF<meta charset=windows-1252><p>\xC3\xA9</p>")
        << u"<meta charset=windows-1252><p>\u00e9</p>"_s;
    QTest::newRow("a second byte-order mark is text")
        << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBFx") << u"\ufeffx"_s;
    QTest::newRow("UTF-16LE byte-order mark")
        << utf16(u"<p>\u00e9\u20ac\U0001F600</p>"_s, false) << u"<p>\u00e9\u20ac\U0001F600</p>"_s;
    QTest::newRow("UTF-16BE byte-order mark")
        << utf16(u"<p>\u00e9\u20ac</p>"_s, true) << u"<p>\u00e9\u20ac</p>"_s;
    QTest::newRow("UTF-16 lone surrogate") << utf16(u"a"_s, false) + QByteArray("\x00\xD8"
                                                                                "b\x00",
                                                                                4)
                                           << u"a\ufffdb"_s;
    QTest::newRow("UTF-16 odd last byte") << utf16(u"a"_s, false) + QByteArray("b") << u"a\ufffd"_s;
    QTest::newRow("meta charset windows-1252")
        << QByteArray("<meta charset=windows-1252><p>\x80\x93\x94\xE9\x81</p>")
        << u"<meta charset=windows-1252><p>\u20ac\u201c\u201d\u00e9\u0081</p>"_s;
    QTest::newRow("meta charset utf-8")
        << QByteArray("<meta charset=utf-8><p>\xC3\xA9</p>") << u"<meta charset=utf-8><p>\u00e9</p>"_s;
    QTest::newRow("same bytes as windows-1252") << QByteArray("<meta charset=windows-1252><p>\xC3\xA9</p>")
                                                << u"<meta charset=windows-1252><p>\u00c3\u00a9</p>"_s;
    QTest::newRow("http-equiv iso-8859-1")
        << QByteArray(
               "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=ISO-8859-1\"><p>\x93x\x94</p>")
        << u"<meta http-equiv=\"Content-Type\" content=\"text/html; charset=ISO-8859-1\"><p>\u201cx\u201d</p>"_s;
    QTest::newRow("label with blanks") << QByteArray("<meta charset='  Latin1 '><p>\x80</p>")
                                       << u"<meta charset='  Latin1 '><p>\u20ac</p>"_s;
    QTest::newRow("us-ascii is windows-1252")
        << QByteArray("<meta charset=us-ascii><p>\x80</p>") << u"<meta charset=us-ascii><p>\u20ac</p>"_s;
    QTest::newRow("content without http-equiv")
        << QByteArray("<meta content='text/html; charset=windows-1252'><p>\xC3\xA9</p>")
        << u"<meta content='text/html; charset=windows-1252'><p>\u00e9</p>"_s;
    QTest::newRow("declaration in a comment")
        << QByteArray("<!-- <meta charset=windows-1252> --><p>\xC3\xA9</p>")
        << u"<!-- <meta charset=windows-1252> --><p>\u00e9</p>"_s;
    QTest::newRow("utf-16 declaration means UTF-8")
        << QByteArray("<meta charset=utf-16><p>\xC3\xA9</p>") << u"<meta charset=utf-16><p>\u00e9</p>"_s;
    QTest::newRow("invalid UTF-8")
        << QByteArray("a\xF0\x9F\x98x\xED\xA0\x80y\xC0\x80z\xE0\x80\x80w\xF4\x90\x80\x80v\xFF\xC3")
        << u"a\ufffdx\ufffd\ufffd\ufffdy\ufffd\ufffdz\ufffd\ufffd\ufffdw\ufffd\ufffd\ufffd\ufffdv\ufffd\ufffd"_s;
    QTest::newRow("meta charset shift_jis") << QByteArray("<meta charset=shift_jis><p>\x82\xA0</p>")
                                            << u"<meta charset=shift_jis><p>\u3042</p>"_s;
    QTest::newRow("x-sjis is Shift_JIS") << QByteArray("<meta charset=x-sjis><p>\x83\x65\x83\x58\x83\x67</p>")
                                         << u"<meta charset=x-sjis><p>\u30c6\u30b9\u30c8</p>"_s;
    QTest::newRow("http-equiv Shift_JIS")
        << QByteArray(
               "<meta http-equiv=content-type content=\"text/html; charset=Shift_JIS\"><p>\x82\xA0</p>")
        << u"<meta http-equiv=content-type content=\"text/html; charset=Shift_JIS\"><p>\u3042</p>"_s;
    // Invalid bytes as browsers read them: a lead byte whose trail is ASCII gives U+FFFD and keeps
    // the ASCII character; a lead byte at the end gives U+FFFD.
    QTest::newRow("invalid Shift_JIS")
        << QByteArray("<meta charset=sjis>a\xFF\x81 b\x82") << u"<meta charset=sjis>a\ufffd\ufffd b\ufffd"_s;
    QTest::newRow("ks_c_5601-1987 is EUC-KR") << QByteArray("<meta charset=ks_c_5601-1987><p>\xB0\xA1</p>")
                                              << u"<meta charset=ks_c_5601-1987><p>\uac00</p>"_s;
    QTest::newRow("gb2312 is GBK") << QByteArray("<meta charset=gb2312><p>\xC4\xE3</p>")
                                   << u"<meta charset=gb2312><p>\u4f60</p>"_s;
    QTest::newRow("koi8-r") << QByteArray("<meta charset=KOI8-R><p>\xC1</p>")
                            << u"<meta charset=KOI8-R><p>\u0430</p>"_s;
    QTest::newRow("latin2") << QByteArray("<meta charset=latin2><p>\xB1</p>")
                            << u"<meta charset=latin2><p>\u0105</p>"_s;
    QTest::newRow("iso-2022-kr reads as one replacement character")
        << QByteArray("<meta charset=iso-2022-kr><p>x</p>") << u"\ufffd"_s;
    QTest::newRow("byte-order mark beats shift_jis")
        << QByteArray("\xEF\xBB\xBF<meta charset=shift_jis><p>\xE3\x81\x82</p>")
        << u"<meta charset=shift_jis><p>\u3042</p>"_s;
    QTest::newRow("unknown label is read as UTF-8")
        << QByteArray("<meta charset=foo><p>\xC3\xA9</p>") << u"<meta charset=foo><p>\u00e9</p>"_s;
    QTest::newRow("a later known label wins over an unknown one")
        << QByteArray("<meta charset=foo><meta charset=shift_jis><p>\x82\xA0</p>")
        << u"<meta charset=foo><meta charset=shift_jis><p>\u3042</p>"_s;
    const QByteArray padding(1100, 'x');
    QTest::newRow("declaration after 1024 bytes")
        << QByteArray("<!--" + padding + "--><meta charset=windows-1252>\xE9")
        << u"<!--"_s + QString::fromLatin1(padding) + u"--><meta charset=windows-1252>\ufffd"_s;
}

void TestStaticEngine::decoding()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, expected);

    QCOMPARE(hvx::DecodeHtmlBytes(bytes), expected);
}

void TestStaticEngine::undecodableCharsetIsNamed_data()
{
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<QString>("named");

    QTest::newRow("unknown meta charset") << QByteArray("<meta charset=Foo>") << u"foo"_s;
    QTest::newRow("unknown http-equiv charset")
        << QByteArray("<meta http-equiv=Content-Type content='text/html; charset=x-none'>") << u"x-none"_s;
    QTest::newRow("decoded charset") << QByteArray("<meta charset=shift_jis>") << QString();
    QTest::newRow("a later known label")
        << QByteArray("<meta charset=foo><meta charset=euc-jp>") << QString();
    QTest::newRow("content without http-equiv does not count")
        << QByteArray("<meta content='text/html; charset=x-none'>") << QString();
    QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF<meta charset=foo>") << QString();
    QTest::newRow("no declaration") << QByteArray("<title>t</title>") << QString();
}

void TestStaticEngine::undecodableCharsetIsNamed()
{
    QFETCH(QByteArray, head);
    QFETCH(QString, named);

    const auto document = hvx::StaticHtmlDocument::parse(head + "<body><p>caf\xC3\xA9</p></body>", QUrl());
    QCOMPARE(document->undecodableCharset(), named);
    if (!named.isEmpty())
        QCOMPARE(document->body()->innerText(), u"caf\u00e9"_s);
}

void TestStaticEngine::invalidBytesOfRealPage()
{
    // The page declares UTF-8 but holds 11 bytes of Windows-1252; Chromium shows 11 U+FFFD.
    const QByteArray bytes = readFixture(u"real/search_interiordesigners_atlanta_2022_p1.html"_s);
    QCOMPARE(hvx::DecodeHtmlBytes(bytes).count(QChar(0xFFFD)), 11);

    const auto document = realPage(u"search_interiordesigners_atlanta_2022_p1.html"_s);
    QCOMPARE(document->all()->item(0)->outerHTML().count(QChar(0xFFFD)), 11);
}

void TestStaticEngine::realPageListings()
{
    const auto document = realPage(u"search_supermarket_washingtondc_2017_p1.html"_s);
    const auto all = document->all();
    int listings = 0;
    for (int i = 0; i < all->length(); ++i) {
        if (all->item(i)->className() == u"info")
            ++listings;
    }
    QCOMPARE(listings, 30);

    QCOMPARE(elementWithClass(*document, u"business-name"_s)->link()->href(),
             u"https://www.yellowpages.com/washington-dc/mip/harris-teeter-470334247?lid=470334247"_s);
    QCOMPARE(
        elementWithClass(*document, u"next ajax-page"_s)->link()->href(),
        u"https://www.yellowpages.com/search?search_terms=supermarket&geo_location_terms=Washington%2C%20DC&page=2"_s);
}

void TestStaticEngine::prefixesStartTheValue_data()
{
    QTest::addColumn<QString>("page");

    QTest::newRow("conformance page") << u"static/conformance.html"_s;
    QTest::newRow("real result page") << u"real/search_pizzeria_sanfrancisco_2023_p1.html"_s;
}

// A value asked for up to a length is the start of the whole value, however the walk stopped: in
// the middle of a text, between blocks, in a table, after a multi-byte character.
void TestStaticEngine::prefixesStartTheValue()
{
    QFETCH(QString, page);

    const auto document = StaticHtmlDocument::parse(readFixture(page), QUrl());
    const auto all = document->all();
    QVERIFY(all->length() > 20);
    for (int index = 0; index < all->length(); index += 3) {
        const auto element = all->item(index);
        const QString text = element->innerText();
        const QString markup = element->outerHTML();
        for (const qsizetype length : {0, 1, 2, 5, 13, 64, 300, 2000, 10000}) {
            const QString textPrefix = element->innerTextPrefix(length);
            const QString markupPrefix = element->outerHtmlPrefix(length);
            QVERIFY2(textPrefix.size() >= std::min(length, text.size()) && text.startsWith(textPrefix),
                     qPrintable(u"innerText of element %1 up to %2"_s.arg(index).arg(length)));
            QVERIFY2(markupPrefix.size() >= std::min(length, markup.size()) &&
                         markup.startsWith(markupPrefix),
                     qPrintable(u"outerHTML of element %1 up to %2"_s.arg(index).arg(length)));
        }
    }
}

void TestStaticEngine::deepPagesKeepTheirText_data()
{
    QTest::addColumn<QByteArray>("open");
    QTest::addColumn<QByteArray>("close");
    QTest::addColumn<int>("depth");
    QTest::addColumn<QByteArray>("inside");

    const QByteArray select = "<select><option>deep</option></select>";
    QTest::newRow("divs") << "<div>"_ba
                          << "</div>"_ba << 5000 << select;
    QTest::newRow("divs and spans") << "<div><span>"_ba
                                    << "</span></div>"_ba << 3000 << select;
    QTest::newRow("lists") << "<ul><li>"_ba
                           << "</ul>"_ba << 3000 << select;
    QTest::newRow("tables") << "<table><tr><td>"_ba
                            << "</table>"_ba << 2000 << select;
    QTest::newRow("self-closed divs") << "<div/>"_ba << QByteArray() << 5000 << select;
    QTest::newRow("svg groups") << "<svg><text><g>"_ba
                                << "</g></text></svg>"_ba << 5000 << "<tspan>deep</tspan>"_ba;
}

// Browsers cap the depth of the tree; elements past the cap give up their place in the tree, never
// their text. Every walk over the tree (the element list, innerText, outerHTML, textContent of an
// option) runs in a thread with a small stack, so none may go down the page's depth on the stack.
void TestStaticEngine::deepPagesKeepTheirText()
{
    QFETCH(QByteArray, open);
    QFETCH(QByteArray, close);
    QFETCH(int, depth);
    QFETCH(QByteArray, inside);

    const QByteArray page = "<body><p>before</p>" + open.repeated(depth) + inside + close.repeated(depth) +
                            "<p class=after>after</p></body>";
    QString innerText;
    QString outerHtml;
    QString after;
    QThread* reader = QThread::create([&] {
        const auto document = hvx::StaticHtmlDocument::parse(page, QUrl());
        innerText = document->body()->innerText();
        outerHtml = document->body()->outerHTML();
        const auto all = document->all();
        after = all->item(all->length() - 1)->className();
    });
    reader->setStackSize(256 * 1024);
    reader->start();
    QVERIFY(reader->wait(QDeadlineTimer(60000)));
    delete reader;

    QVERIFY2(innerText.startsWith(u"before"_s) && innerText.endsWith(u"after"_s),
             qPrintable(innerText.left(200)));
    QVERIFY(innerText.contains(u"deep"_s));
    QVERIFY(outerHtml.contains(u">deep<"_s));
    QCOMPARE(after, u"after"_s);
}

QTEST_GUILESS_MAIN(TestStaticEngine)
#include "tst_staticengine.moc"
