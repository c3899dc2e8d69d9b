/*
 * Runs one set of QtTest checks against any HTML engine: the factory given at construction loads
 * the conformance page once in initTestCase, and every test slot then queries that one shared
 * document through the engine's document, collection, element and link calls. Expected values are
 * kept here, most as lists that describe flattens into "TAG.class" strings, so that order, tag
 * names and classes are checked together. Elements are found either by exact class attribute
 * through elementWithClass or by position in the document's all collection, so the indices in the
 * data rows follow the order of kAllElements. cleanupTestCase releases the document after the last
 * slot.
 */
#include "EngineConformance.h"

#include <browser/HtmlEngine.h>

#include <QStringList>
#include <QTest>

using namespace Qt::StringLiterals;

namespace hvx::test {
namespace {

// Every expected value in this file describes this one fixture page; fixturePath places it under
// the static fixture directory.
const QString kPage = u"conformance.html"_s;

// "TAG.class" for each element, "TAG" for elements without class: order, names and classes at once.
QStringList describe(HtmlElementCollection& collection)
{
    QStringList out;
    // Items are fetched only by indices below length; item throws EngineError outside that range,
    // as itemOutOfRange requires.
    for (int i = 0; i < collection.length(); ++i) {
        const auto element = collection.item(i);
        const QString className = element->className();
        // An empty className gives the bare tag, so a missing class attribute and an empty one
        // print alike, e.g. "SPAN" at index 18 and "DIV" at index 61.
        out.append(className.isEmpty() ? element->tagName() : element->tagName() + u'.' + className);
    }
    return out;
}

// Every element of conformance.html in document order, as Chromium lists them.
const QStringList kAllElements = {
    u"HTML"_s,
    u"HEAD"_s,
    u"META"_s,
    u"TITLE"_s,
    u"BASE"_s,
    u"STYLE"_s,
    u"SCRIPT.c-data"_s,
    u"BODY. page  main "_s,
    u"DIV.c-order"_s,
    u"SPAN.c-order-a"_s,
    u"B.c-order-b"_s,
    u"I.c-order-c"_s,
    u"DIV.c-listing info"_s,
    u"H3.n"_s,
    u"A.business-name c-name"_s,
    u"P.adr"_s,
    u"SPAN.street-address"_s,
    u"SPAN.locality"_s,
    u"SPAN"_s,
    u"SPAN"_s,
    u"DIV.phones phone primary"_s,
    u"DIV.categories"_s,
    u"A"_s,
    u"A"_s,
    u"DIV.c-badge"_s,
    u"DIV.count"_s,
    u"DIV.number"_s,
    u"SPAN"_s,
    u"BR"_s,
    u"TABLE.c-table"_s,
    u"TBODY"_s,
    u"TR"_s,
    u"TH"_s,
    u"TH"_s,
    u"TR"_s,
    u"TD"_s,
    u"TD"_s,
    u"PRE.c-pre"_s,
    u"P.c-para"_s,
    u"P"_s,
    u"DIV.c-hidden"_s,
    u"NOSCRIPT.c-noscript"_s, // scripts run in a browser, so its content is text, not an <img>
    u"UL.c-list"_s,
    u"LI"_s,
    u"LI"_s,
    u"B"_s,
    u"DIV.c-outer"_s,
    u"BR"_s,
    u"IMG"_s,
    u"MY-WIDGET"_s,
    u"svg.c-svg"_s,
    u"path"_s,
    u"foreignObject"_s,
    u"P"_s,
    u"TEMPLATE.c-template"_s, // its content is a separate fragment
    u"A.c-link-js"_s,
    u"A.c-link-none"_s,
    u"A.c-link-space"_s,
    u"A.c-link-abs"_s,
    u"A.c-link-frag"_s,
    u"DIV.c-not-link"_s,
    u"DIV"_s,
};

} // namespace

// The factory is only stored here and is first called by initTestCase; kind only decides whether
// innerText skips its svg row.
EngineConformance::EngineConformance(DocumentFactory factory, EngineKind kind, QObject* parent)
    : QObject(parent), m_factory(std::move(factory)), m_kind(kind)
{}

EngineConformance::~EngineConformance() = default;

QString EngineConformance::fixturePath(const QString& name)
{
    // HVX_FIXTURES_DIR must expand to a string literal for QStringLiteral; e.g. "conformance.html"
    // becomes HVX_FIXTURES_DIR + "/static/conformance.html".
    return QStringLiteral(HVX_FIXTURES_DIR) + u"/static/"_s + name;
}

void EngineConformance::initTestCase()
{
    // Loaded once for the whole run, so every slot sees the same document; if the factory returns
    // nullptr the check fails here, and QtTest runs no test function after a failed initTestCase.
    m_document = m_factory(fixturePath(kPage));
    QVERIFY2(m_document, qPrintable(u"The engine did not load "_s + fixturePath(kPage)));
}

void EngineConformance::cleanupTestCase()
{
    // Releases the shared document once the last test function has run.
    m_document.reset();
}

std::unique_ptr<HtmlElement> EngineConformance::elementWithClass(const QString& className) const
{
    // Scans the whole document in order and returns on the first exact match, so "info" alone
    // finds nothing for "c-listing info", and the body's class must be given with its blanks.
    const auto all = m_document->all();
    for (int i = 0; i < all->length(); ++i) {
        auto element = all->item(i);
        if (element->className() == className)
            return element;
    }
    // nullptr when no element's class attribute equals className.
    return nullptr;
}

void EngineConformance::readyState()
{
    // The loaded page must report its final state, not "loading" or "interactive".
    QCOMPARE(m_document->readyState(), u"complete"_s);
}

void EngineConformance::body()
{
    const auto body = m_document->body();
    QVERIFY(body);
    QCOMPARE(body->tagName(), u"BODY"_s);
    // className is the attribute exactly as written, with its leading, doubled and trailing blanks
    // kept, not a normalised list of classes.
    QCOMPARE(body->className(), u" page  main "_s);
}

void EngineConformance::allInDocumentOrder()
{
    // Comparing the full list fails on any missing, extra or reordered element and on a tag name
    // in the wrong case.
    QCOMPARE(describe(*m_document->all()), kAllElements);
}

void EngineConformance::descendants_data()
{
    // Each row names an element by exact class and lists its descendants as
    // getElementsByTagName("*") returns them, with the element itself excluded.
    QTest::addColumn<QString>("className");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("nested") << u"c-order"_s
                            << QStringList{u"SPAN.c-order-a"_s, u"B.c-order-b"_s, u"I.c-order-c"_s};
    QTest::newRow("table") << u"c-table"_s
                           << QStringList{u"TBODY"_s, u"TR"_s, u"TH"_s, u"TH"_s, u"TR"_s, u"TD"_s, u"TD"_s};
    QTest::newRow("mixed content") << u"c-outer"_s << QStringList{u"BR"_s, u"IMG"_s, u"MY-WIDGET"_s};
    QTest::newRow("svg") << u"c-svg"_s << QStringList{u"path"_s, u"foreignObject"_s, u"P"_s};
    // Neither noscript's content, which is text, nor the template's content, which is a separate
    // fragment, gives element descendants, so both lists are empty.
    QTest::newRow("noscript") << u"c-noscript"_s << QStringList{};
    QTest::newRow("template") << u"c-template"_s << QStringList{};
    // indexOf finds BODY at 7, so mid(8) keeps the 54 entries from "DIV.c-order" to the final
    // "DIV".
    QTest::newRow("body, without itself")
        << u" page  main "_s << kAllElements.mid(kAllElements.indexOf(u"BODY. page  main "_s) + 1);
}

void EngineConformance::descendants()
{
    QFETCH(QString, className);
    QFETCH(QStringList, expected);

    const auto element = elementWithClass(className);
    QVERIFY(element);
    // "*" matches every tag name, so this is the whole subtree in document order.
    QCOMPARE(describe(*element->getElementsByTagName(u"*")), expected);
}

void EngineConformance::elementsByTagName_data()
{
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("tagName");
    QTest::addColumn<QStringList>("expected");

    // The lower-case and upper-case rows share this list because an HTML tag name matches in
    // either case.
    const QStringList links = {u"A.business-name c-name"_s, u"A"_s, u"A"_s};
    QTest::newRow("links") << u"c-listing info"_s << u"a"_s << links;
    QTest::newRow("links, upper case") << u"c-listing info"_s << u"A"_s << links;
    QTest::newRow("spans") << u"c-listing info"_s << u"span"_s
                           << QStringList{u"SPAN.street-address"_s, u"SPAN.locality"_s, u"SPAN"_s, u"SPAN"_s,
                                          u"SPAN"_s};
    QTest::newRow("custom element") << u" page  main "_s << u"MY-WIDGET"_s << QStringList{u"MY-WIDGET"_s};
    // SVG names match only in the case they are written in, so "foreignobject" finds nothing.
    QTest::newRow("svg name as written")
        << u" page  main "_s << u"foreignObject"_s << QStringList{u"foreignObject"_s};
    QTest::newRow("svg name in other case") << u" page  main "_s << u"foreignobject"_s << QStringList{};
    // The img inside noscript is text, so only the IMG inside c-outer is found.
    QTest::newRow("images outside noscript") << u" page  main "_s << u"img"_s << QStringList{u"IMG"_s};
    // A search with no match gives an empty collection, not an error.
    QTest::newRow("none") << u"c-order"_s << u"a"_s << QStringList{};
}

void EngineConformance::elementsByTagName()
{
    QFETCH(QString, className);
    QFETCH(QString, tagName);
    QFETCH(QStringList, expected);

    const auto element = elementWithClass(className);
    QVERIFY(element);
    QCOMPARE(describe(*element->getElementsByTagName(tagName)), expected);
}

void EngineConformance::className_data()
{
    QTest::addColumn<int>("index"); // in the document's elements
    QTest::addColumn<QString>("expected");

    // Indices into kAllElements: 7 is BODY, 12 the listing DIV, 18 a SPAN without class, 61 the
    // last DIV and 50 the svg element.
    QTest::newRow("blanks kept") << 7 << u" page  main "_s;
    QTest::newRow("two classes") << 12 << u"c-listing info"_s;
    QTest::newRow("no class attribute") << 18 << QString();
    QTest::newRow("empty class attribute") << 61 << QString();
    QTest::newRow("svg element") << 50 << u"c-svg"_s;
}

void EngineConformance::className()
{
    QFETCH(int, index);
    QFETCH(QString, expected);

    // Every index used by these rows is below the 62 entries of kAllElements, so item stays in
    // range.
    const QString className = m_document->all()->item(index)->className();
    QCOMPARE(className, expected);
    QCOMPARE(className.isEmpty(), expected.isEmpty());
}

void EngineConformance::tagName_data()
{
    QTest::addColumn<int>("index"); // in the document's elements
    QTest::addColumn<QString>("expected");

    // HTML element names come back in upper case; the svg elements at 50 to 52 keep their lower or
    // mixed case, and the P at 53, inside foreignObject, is HTML again.
    QTest::newRow("root") << 0 << u"HTML"_s;
    QTest::newRow("link") << 14 << u"A"_s;
    QTest::newRow("custom element") << 49 << u"MY-WIDGET"_s;
    QTest::newRow("svg") << 50 << u"svg"_s;
    QTest::newRow("svg element") << 51 << u"path"_s;
    QTest::newRow("svg element in mixed case") << 52 << u"foreignObject"_s;
    QTest::newRow("HTML inside svg") << 53 << u"P"_s;
}

void EngineConformance::tagName()
{
    QFETCH(int, index);
    QFETCH(QString, expected);

    QCOMPARE(m_document->all()->item(index)->tagName(), expected);
}

void EngineConformance::innerText_data()
{
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("expected");

    // Block boundaries give line breaks, the address paragraph is set off by blank lines, adjacent
    // spans and links run together without a gap, and no-break spaces stay U+00A0.
    QTest::newRow("listing")
        << u"c-listing info"_s
        << u"1.\u00a0Harris Teeter\n\n1201 1st St NEWashington,\u00a0DC\u00a020002\n\n(202) 589-0351\n"
           u"Supermarkets & Super StoresPharmacies\n48\nYEARS\nIN BUSINESS"_s;
    QTest::newRow("heading with link") << u"n"_s << u"1.\u00a0Harris Teeter"_s;
    QTest::newRow("address spans") << u"adr"_s << u"1201 1st St NEWashington,\u00a0DC\u00a020002"_s;
    QTest::newRow("span ending in no-break space") << u"locality"_s << u"Washington,\u00a0"_s;
    QTest::newRow("links run together") << u"categories"_s << u"Supermarkets & Super StoresPharmacies"_s;
    QTest::newRow("blocks and br") << u"c-badge"_s << u"48\nYEARS\nIN BUSINESS"_s;
    // Table cells are joined by tabs and rows by line feeds, and the source's white space between
    // rows is dropped.
    QTest::newRow("table") << u"c-table"_s << u"Day\tHours\nMon\t9:00 am - 9:00 pm"_s;
    // Inside pre, blanks and line breaks are kept exactly as written.
    QTest::newRow("pre") << u"c-pre"_s << u"  kept   as\n  written"_s;
    QTest::newRow("paragraph") << u"c-para"_s << u"one"_s;
    QTest::newRow("list") << u"c-list"_s << u"one\ntwo 2"_s;
    QTest::newRow("br and custom element") << u"c-outer"_s << u"Tom & Jerry\u00a0\nw"_s;
    // A hidden element's innerText is its text content, with its blanks not collapsed.
    QTest::newRow("hidden: its text content") << u"c-hidden"_s << u"gone   but  kept"_s;
    QTest::newRow("noscript: its text content")
        << u"c-noscript"_s << u"<img src=\"pixel.png\" alt=\"no script\">"_s;
    QTest::newRow("script in head: its text content") << u"c-data"_s << u"{\"listing\": 1}"_s;
    // A template's content is a separate fragment, so its innerText is empty.
    QTest::newRow("template") << u"c-template"_s << QString();
    // Chromium has no innerText for SVG elements; the static engine answers with empty text.
    QTest::newRow("svg") << u"c-svg"_s << QString();
}

void EngineConformance::innerText()
{
    QFETCH(QString, className);
    QFETCH(QString, expected);

    // Only the svg row depends on the engine: it is skipped for the live engine and must be empty
    // for the static one.
    if (className == u"c-svg" && m_kind != EngineKind::Static)
        QSKIP("The live engine's answer for an element without innerText is its script bridge's choice");
    const auto element = elementWithClass(className);
    QVERIFY(element);
    QCOMPARE(element->innerText(), expected);
}

void EngineConformance::outerHTML_data()
{
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("expected");

    // Elements nest in document order, and each non-void element gets an explicit end tag even
    // when it is empty.
    QTest::newRow("nested")
        << u"c-order"_s
        << u"<div class=\"c-order\"><span class=\"c-order-a\"><b class=\"c-order-b\"></b></span>"
           u"<i class=\"c-order-c\"></i></div>"_s;
    // Quotes and ampersands in attributes become &quot; and &amp;, the ampersand and no-break
    // space in text become &amp; and &nbsp;, br and img get no end tag, and the comment is kept.
    QTest::newRow("entities, void elements, comment")
        << u"c-outer"_s
        << u"<div class=\"c-outer\" title=\"say &quot;hi&quot; &amp; bye\">Tom &amp; Jerry&nbsp;<br>"
           u"<img src=\"a.png\" alt=\"\"><!-- note --><my-widget data-x=\"1\">w</my-widget></div>"_s;
    QTest::newRow("no-break spaces")
        << u"adr"_s
        << u"<p class=\"adr\"><span class=\"street-address\">1201 1st St NE</span>"
           u"<span class=\"locality\">Washington,&nbsp;</span><span>DC</span>&nbsp;"
           u"<span>20002</span></p>"_s;
    // The parser inserts tbody, and the source's line breaks and indents stay as text inside the
    // table.
    QTest::newRow("implied tbody and source white space")
        << u"c-table"_s
        << u"<table class=\"c-table\">\n  <tbody><tr><th>Day</th><th>Hours</th></tr>\n"
           u"  <tr><td>Mon</td><td>9:00 am - 9:00 pm</td></tr>\n</tbody></table>"_s;
    // noscript content is raw text, so its img tag is written back unescaped.
    QTest::newRow("noscript as text")
        << u"c-noscript"_s
        << u"<noscript class=\"c-noscript\"><img src=\"pixel.png\" alt=\"no script\"></noscript>"_s;
    // Unlike descendants and innerText, outerHTML includes the template's content.
    QTest::newRow("template contents")
        << u"c-template"_s << u"<template class=\"c-template\"><p class=\"c-in-template\">t</p></template>"_s;
    // Names inside svg keep their case, such as viewBox and foreignObject, while the P inside
    // foreignObject is written in lower case like other HTML.
    QTest::newRow("svg") << u"c-svg"_s
                         << u"<svg class=\"c-svg\" viewBox=\"0 0 10 10\"><path d=\"M0 0\"></path>"
                            u"<foreignObject><p>x</p></foreignObject></svg>"_s;
}

void EngineConformance::outerHTML()
{
    QFETCH(QString, className);
    QFETCH(QString, expected);

    const auto element = elementWithClass(className);
    QVERIFY(element);
    QCOMPARE(element->outerHTML(), expected);
}

void EngineConformance::href_data()
{
    QTest::addColumn<QString>("className"); // a link, or an element whose first link is meant
    QTest::addColumn<QString>("expected");

    // The page's <base href> is https://www.example.test/dc/search?terms=pizza.
    QTest::newRow("root-relative")
        << u"business-name c-name"_s
        << u"https://www.example.test/dc/mip/harris-teeter-470334247?lid=470334247"_s;
    // categories is not a link, so href falls back to its first A descendant.
    QTest::newRow("link without class")
        << u"categories"_s << u"https://www.example.test/dc/supermarkets-super-stores"_s;
    QTest::newRow("javascript") << u"c-link-js"_s << u"javascript:void(0)"_s;
    // A link without href gives an empty string rather than throwing.
    QTest::newRow("no href") << u"c-link-none"_s << QString();
    // The space in the relative address is percent-encoded as %20 when it is resolved against the
    // base.
    QTest::newRow("space") << u"c-link-space"_s << u"https://www.example.test/dc/mip/x%20y.html"_s;
    QTest::newRow("absolute") << u"c-link-abs"_s << u"https://www.yellowpages.com/dc/pizza"_s;
    // A fragment-only href resolves to the whole base address, query included, with the fragment
    // added.
    QTest::newRow("fragment") << u"c-link-frag"_s << u"https://www.example.test/dc/search?terms=pizza#top"_s;
}

void EngineConformance::href()
{
    QFETCH(QString, className);
    QFETCH(QString, expected);

    auto element = elementWithClass(className);
    QVERIFY(element);
    // queryLink gives null for an element that is not a link, and link() would throw EngineError
    // for it, so the first A below it is used instead.
    if (!element->queryLink())
        element = element->getElementsByTagName(u"a")->item(0);
    const QString href = element->link()->href();
    QCOMPARE(href, expected);
    QCOMPARE(href.isEmpty(), expected.isEmpty());
}

void EngineConformance::nonLinks_data()
{
    QTest::addColumn<QString>("className");

    // Each row names an element that must not count as a link, even when it holds one, like the
    // heading "n".
    QTest::newRow("div") << u"c-not-link"_s;
    QTest::newRow("heading around a link") << u"n"_s;
    QTest::newRow("svg") << u"c-svg"_s;
    QTest::newRow("body") << u" page  main "_s;
}

void EngineConformance::nonLinks()
{
    QFETCH(QString, className);

    const auto element = elementWithClass(className);
    QVERIFY(element);
    QVERIFY(!element->queryLink());
    // Both ways of asking must agree: queryLink gives null and link() throws EngineError.
    QVERIFY_THROWS_EXCEPTION(EngineError, element->link());
}

void EngineConformance::textOrMarkupTest_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("needle");
    // The "Next" link's question, which the live engine's read answers ahead for every link, and
    // others that it answers from the text and markup.
    QTest::newRow("next link") << u"Next"_s << u"right_single_arrow.gif"_s;
    QTest::newRow("a link's text") << u"Pharmacies"_s << u"no such needle"_s;
    QTest::newRow("a name in the markup") << u"no such text"_s << u"street-address"_s;
}

// For every element, the one question gives what the element's own text and markup give.
void EngineConformance::textOrMarkupTest()
{
    QFETCH(QString, text);
    QFETCH(QString, needle);

    const auto all = m_document->all();
    int passed = 0;
    for (int i = 0; i < all->length(); ++i) {
        const auto element = all->item(i);
        // The expected answer is built from two separate calls, so on every element the combined
        // call is checked against innerText and outerHTML.
        const bool expected = element->innerText() == text || element->outerHTML().contains(needle);
        QVERIFY2(element->innerTextIsOrOuterHtmlContains(text, needle) == expected,
                 qPrintable(u"element %1 <%2>"_s.arg(i).arg(element->tagName())));
        // Counts the elements where the answer is true; for "street-address" that is the span with
        // that class and each element whose outerHTML contains it.
        passed += expected ? 1 : 0;
    }
    // Each question passes somewhere but the first, whose page has no "Next" link.
    QCOMPARE(passed > 0, text != u"Next"_s);
}

void EngineConformance::itemOutOfRange_data()
{
    QTest::addColumn<bool>("ofAll"); // the document's elements, else the listing's descendants
    QTest::addColumn<int>("offset"); // from the collection's length

    // Offsets are added to the length: 0 gives the first index past the end, and -1000 a negative
    // index.
    QTest::newRow("all: one past the end") << true << 0;
    QTest::newRow("all: far past the end") << true << 100;
    QTest::newRow("all: before the start") << true << -1000;
    QTest::newRow("descendants: one past the end") << false << 0;
}

void EngineConformance::itemOutOfRange()
{
    QFETCH(bool, ofAll);
    QFETCH(int, offset);

    // The descendants row checks the same range rule on a collection from getElementsByTagName as
    // on all.
    const auto collection =
        ofAll ? m_document->all() : elementWithClass(u"c-listing info"_s)->getElementsByTagName(u"*");
    const int length = collection->length();
    QVERIFY(length > 0);
    // The last valid index must work, so the throw below comes from the range and not from a
    // broken collection.
    QVERIFY(collection->item(length - 1));
    QVERIFY_THROWS_EXCEPTION(EngineError, collection->item(length + offset));
}

} // namespace hvx::test
