// The source touches made before gumbo parses a page: with script bodies and long attribute values
// set aside and put back afterwards, the tree is the one gumbo builds from the page as written; where
// the light pass mistakes some text for a script or a value, or the parser drops an attribute, the
// tree says so and the page is parsed again.

#include <browser/GumboWorkarounds.h>
#include <browser/HtmlSerializer.h>
#include <browser/StaticHtmlTree.h>

#include <QDir>
#include <QFile>
#include <QTest>

#include <gumbo.h>

using namespace Qt::StringLiterals;
using hvx::detail::GumboSource;
using hvx::detail::PrepareForGumbo;
using hvx::detail::LongText;

namespace {

// One parse's outcome, compared between the SetAside and KeepInPlace modes.
struct Parse {
    QString markup;         // the root element's outerHTML
    int asideScripts = 0;   // bodies the first parse took out
    int asideValues = 0;    // attribute values the first parse took out
    bool confirmed = false; // whether the tree confirmed every one of them
};

// Parses as the static engine does (without its character masking), repairs included, and writes
// the root element back out.
Parse parse(const QByteArray& page, LongText longText)
{
    // Gumbo's defaults with max_errors = 0, so no parse errors are recorded.
    GumboOptions options = kGumboDefaultOptions;
    options.max_errors = 0;
    // With SetAside, script bodies and long attribute values are moved out of the text and listed
    // in asideScripts and asideValues; KeepInPlace lists none, as the test checks.
    GumboSource source = PrepareForGumbo(page, longText);
    // Gumbo parses the prepared text, not the page, with its length given explicitly.
    GumboOutput* output = gumbo_parse_with_options(&options, source.text.constData(), std::size_t(source.text.size()));
    Parse result;
    // The counts are taken from the first preparation and kept even when the page is parsed again.
    result.asideScripts = int(source.asideScripts.size());
    result.asideValues = int(source.asideValues.size());
    // Runs on each output before that output's tree repair.
    hvx::detail::RestoreNoscriptNames(source);
    // Walks every descendant of the document node with a fresh GumboTreeRepair; both callbacks
    // return true for every node, and restoredEverything afterwards reports whether every
    // set-aside text was confirmed in the tree.
    const auto repairTree = [&](GumboOutput* tree, const GumboSource& repairs) {
        hvx::detail::GumboTreeRepair repair(repairs, options);
        hvx::detail::ForEachDescendant(
            tree->document,
            [&](const GumboNode* node) {
                // ForEachDescendant hands out const nodes, but repair changes them in place.
                repair.repair(const_cast<GumboNode*>(node));
                return true;
            },
            [](const GumboNode*) { return true; });
        return repair.restoredEverything();
    };
    result.confirmed = repairTree(output, source);
    // When the tree did not confirm every set-aside text, the first output is freed and the page
    // is parsed again with nothing set aside, so the markup comes from the page as written.
    if (!result.confirmed) {
        gumbo_destroy_output(&options, output);
        source = PrepareForGumbo(page, LongText::KeepInPlace);
        output = gumbo_parse_with_options(&options, source.text.constData(), std::size_t(source.text.size()));
        hvx::detail::RestoreNoscriptNames(source);
        // This result is not used: confirmed describes the first parse.
        repairTree(output, source);
    }
    // output->root is the html element; it is serialised before the output is destroyed.
    result.markup = hvx::detail::SerializeOuterHtml(output->root);
    gumbo_destroy_output(&options, output);
    return result;
}

} // namespace

class TestGumboWorkarounds : public QObject {
    Q_OBJECT

private slots:
    void textsSetAsideGiveTheSameTree_data();
    void textsSetAsideGiveTheSameTree();
    void realPagesGiveTheSameTree_data();
    void realPagesGiveTheSameTree();
};

// Each row gives the counts a SetAside parse must report and whether its tree confirms them; every
// row must also give the same markup as KeepInPlace.
void TestGumboWorkarounds::textsSetAsideGiveTheSameTree_data()
{
    QTest::addColumn<QByteArray>("page");
    QTest::addColumn<int>("asideScripts");
    QTest::addColumn<int>("asideValues");
    QTest::addColumn<bool>("confirmed");

    QTest::newRow("plain script") << "<p>a<script>var a = 1 < 2;</script>b"_ba << 1 << 0 << true;
    QTest::newRow("line breaks become line feeds") << "<script>a\r\nb\rc\n\rd</script>"_ba << 1 << 0 << true;
    QTest::newRow("upper-case end tag with a space") << "<SCRIPT type=x>a</SCRIPT >b"_ba << 1 << 0 << true;
    QTest::newRow("end tag with a slash") << "<script>a</script/>b"_ba << 1 << 0 << true;
    QTest::newRow("'>' in a quoted attribute") << "<script data-x=\"a>b\">c</script>"_ba << 1 << 0 << true;
    QTest::newRow("end tag look-alikes inside")
        << "<script>a('</scripts>'); b('</script-x>')</script>z"_ba << 1 << 0 << true;
    QTest::newRow("escaped text stays in place")
        << "<script><!-- a(\"<script>x</script>\") --></script><p>after</p><script>b</script>"_ba << 1 << 0 << true;
    // A script with no end tag, or with only white space, is not set aside.
    QTest::newRow("not ended: runs to the end") << "<p>x<script>abc</p>"_ba << 0 << 0 << true;
    QTest::newRow("white space only") << "<script>  \n\t </script>x"_ba << 0 << 0 << true;
    // Script bodies that hold characters gumbo replaces are not set aside either.
    QTest::newRow("characters gumbo replaces stay in place")
        << "<script>a\x01" "b</script><script>c\x7f</script><script>\xef\xb7\x90</script>"_ba << 0 << 0 << true;
    QTest::newRow("other languages") << "<script>s = \"\xc3\xa9\xe2\x80\x94\xf0\x9f\x98\x80\";</script>"_ba << 1 << 0 << true;
    QTest::newRow("in a table") << "<table><script>x()</script><tr><td>1<script>y()</script></td></tr></table>"_ba
                                << 2 << 0 << true;
    QTest::newRow("in a template") << "<template><script>t()</script></template><script>u()</script>"_ba << 2 << 0
                                   << true;
    QTest::newRow("after the end of the page") << "<p>x</p></body></html><script>late()</script>"_ba << 1 << 0 << true;
    // Script tags inside textarea, title, a comment or style are text, so none of them is set
    // aside.
    QTest::newRow("in text and comments: no scripts")
        << "<textarea><script>x</script></textarea><title><script>y</script></title>"
           "<!-- <script>z</script> --><style><script>w</script></style>"_ba
        << 0 << 0 << true;
    QTest::newRow("with forms and noscript around")
        << "<head><script>1</script><noscript><script>n()</script></noscript></head><body>"
           "<form>t<script>2</script>u</form><noscript><img src=a></noscript><script>3</script>"
           "<form><script>4</script></form>v"_ba
        << 4 << 0 << true;
    // A long value whose only references are these simple ones is set aside.
    QTest::newRow("value with simple references")
        << "<div data-x=\"{&quot;a&quot;: &quot;b &amp; c &lt;d&gt; &apos;e&apos;&quot;}\">x</div>"_ba << 0 << 1
        << true;
    // A value with any other reference, named or numeric, stays in place.
    QTest::newRow("value with other references stays in place")
        << "<a href=\"http://x.example/?a=1&b=2&copy=3&#169;&amp\">x</a>"_ba << 0 << 0 << true;
    QTest::newRow("single quotes and line breaks")
        << "<p title='line one\r\nline two\rline three'>x</p>"_ba << 0 << 1 << true;
    QTest::newRow("short values stay in place") << "<p class=\"short\" id='also short'>x</p>"_ba << 0 << 0 << true;
    QTest::newRow("values of a script's start tag and its body")
        << "<script data-config=\"{&quot;id&quot;: 12345678}\">start(1)</script>"_ba << 1 << 1 << true;
    QTest::newRow("in svg") << "<svg><path d=\"M0 0 L10 10 L20 20 Z M5 5 L6 6\"/></svg>"_ba << 0 << 1 << true;
    // An attribute on an end tag, or in a quote never closed, is not counted.
    QTest::newRow("on an end tag: not read")
        << "<p>x</p data-x=\"a long value on an end tag, which the parser drops\">"_ba << 0 << 0 << true;
    QTest::newRow("quote never closed: not read") << "<p title=\"never closed, runs to the end"_ba << 0 << 0 << true;
    QTest::newRow("characters gumbo replaces stay in place")
        << "<p title=\"abc\x01" "defghijklmnopqrstuvwxyz\">x</p>"_ba << 0 << 0 << true;
    // An attribute of a second body counts, because the parser adds it to the first body.
    QTest::newRow("second body: its attributes join the first")
        << "<body><p>x</p><body data-x=\"a long value that moves to the first body\">"_ba << 0 << 1 << true;
    // The light pass takes these for HTML scripts; the parser does not.
    QTest::newRow("in svg: markup, not text")
        << "<svg><script>a<b>c</b></script></svg><script>d()</script>"_ba << 2 << 0 << false;
    QTest::newRow("in a frameset: ignored")
        << "<html><head></head><frameset><script>abc<frame src=a></script></frameset>"_ba << 1 << 0 << false;
    // The parser keeps the first of two attributes of the same name.
    QTest::newRow("duplicate attribute")
        << "<p data-a=\"the first long value of the two\" data-a=\"the second long value of the two\">x</p>"_ba << 0
        << 2 << false;
}

void TestGumboWorkarounds::textsSetAsideGiveTheSameTree()
{
    QFETCH(QByteArray, page);
    QFETCH(int, asideScripts);
    QFETCH(int, asideValues);
    QFETCH(bool, confirmed);

    // KeepInPlace must set nothing aside, and SetAside must serialise to the same markup.
    const Parse inPlace = parse(page, LongText::KeepInPlace);
    const Parse aside = parse(page, LongText::SetAside);
    QCOMPARE(inPlace.asideScripts + inPlace.asideValues, 0);
    QCOMPARE(aside.asideScripts, asideScripts);
    QCOMPARE(aside.asideValues, asideValues);
    QCOMPARE(aside.confirmed, confirmed);
    QCOMPARE(aside.markup, inPlace.markup);
}

void TestGumboWorkarounds::realPagesGiveTheSameTree_data()
{
    QTest::addColumn<QString>("file");
    // Every *.html file in the real fixture folder becomes one row, named after the file and taken
    // in name order.
    const QDir real(QStringLiteral(HVX_FIXTURES_DIR) + u"/real"_s);
    for (const QString& name : real.entryList({u"*.html"_s}, QDir::Files, QDir::Name))
        QTest::newRow(qPrintable(name)) << real.filePath(name);
}

void TestGumboWorkarounds::realPagesGiveTheSameTree()
{
    QFETCH(QString, file);
    QFile input(file);
    QVERIFY(input.open(QIODevice::ReadOnly));
    const QByteArray page = input.readAll();

    const Parse aside = parse(page, LongText::SetAside);
    // Each real page must use both kinds of setting aside and confirm every one of them, so none
    // of these pages needs the second parse.
    QVERIFY(aside.asideScripts > 0);
    QVERIFY(aside.asideValues > 0);
    QVERIFY(aside.confirmed);
    QCOMPARE(aside.markup, parse(page, LongText::KeepInPlace).markup);
}

// QTEST_GUILESS_MAIN runs under QCoreApplication, since parsing needs no GUI.
QTEST_GUILESS_MAIN(TestGumboWorkarounds)
#include "tst_gumboworkarounds.moc"
