// Telling the directory's human-verification and access-denied pages from pages that simply have no
// listings: the real block page a visitor got in 2026, the real result and listing pages, and small
// pages for the other kinds of challenge.

#include <browser/StaticHtmlEngine.h>
#include <extract/BlockPage.h>

#include <QTest>

#include <support/TestFiles.h>

using namespace Qt::StringLiterals;

namespace {

// Reads a saved page from the fixtures' real folder.
QByteArray realPage(const QString& name)
{
    return hvx::test::ReadFileBytes(QStringLiteral(HVX_FIXTURES_DIR "/real/") + name);
}

// Wraps the given head and body in a minimal HTML document, encoded as UTF-8.
QByteArray page(const QString& head, const QString& body)
{
    return (u"<!DOCTYPE html><html><head>"_s + head + u"</head><body>"_s + body + u"</body></html>"_s)
        .toUtf8();
}

} // namespace

class BlockPageTest : public QObject {
    Q_OBJECT

private slots:
    void reason_data();
    void reason();
};

// Status 403, 429 and 503 count as blocks on their own, reported as "HTTP" and the code. With
// status 0 or 200, a challenge title is reported trimmed, in its own case. A challenge marker
// class gives a generic reason, but only when it appears as a whole class name. 404, 500 and
// ordinary pages are not blocks.
void BlockPageTest::reason_data()
{
    QTest::addColumn<QByteArray>("html");
    QTest::addColumn<int>("httpStatus");
    QTest::addColumn<QString>("reason"); // empty: not a block page

    const QByteArray blocked = realPage(u"blocked_cloudflare_www_yellowpages_com.html"_s);
    QTest::newRow("real block page, as served (403)") << blocked << 403 << u"HTTP 403"_s;
    QTest::newRow("real block page, status unknown") << blocked << 0 << u"Attention Required! | Cloudflare"_s;
    QTest::newRow("real block page served with 200")
        << blocked << 200 << u"Attention Required! | Cloudflare"_s;
    QTest::newRow("too many requests")
        << page(u"<title>Slow down</title>"_s, u"<p>Later.</p>"_s) << 429 << u"HTTP 429"_s;
    QTest::newRow("service unavailable") << page({}, {}) << 503 << u"HTTP 503"_s;
    QTest::newRow("challenge title") << page(u"<title>Just a moment...</title>"_s,
                                             u"<h2>Checking if the site connection is secure</h2>"_s)
                                     << 200 << u"Just a moment..."_s;
    QTest::newRow("title in another case, blanks around it")
        << page(u"<title>\n  ACCESS DENIED </title>"_s, {}) << 0 << u"ACCESS DENIED"_s;
    QTest::newRow("challenge widget without a telling title")
        << page(u"<title>www.yellowpages.com</title>"_s, u"<div class=\"main cf-turnstile\"></div>"_s) << 200
        << u"a human-verification page"_s;

    // Not blocks: an empty search, a missing page, a server error, and real pages of the directory.
    QTest::newRow("no results") << page(u"<title>No results</title>"_s,
                                        u"<h1>We couldn't find any results</h1>"_s)
                                << 200 << QString();
    QTest::newRow("missing page") << page(u"<title>Not found</title>"_s, u"<p>Gone.</p>"_s) << 404
                                  << QString();
    QTest::newRow("server error") << page({}, u"<p>Oops</p>"_s) << 500 << QString();
    QTest::newRow("class name that only contains a marker")
        << page({}, u"<div class=\"no-cf-turnstile-here\"></div>"_s) << 200 << QString();
    for (const QString& name :
         {u"search_supermarket_washingtondc_2017_p1.html"_s,
          u"search_interiordesigners_atlanta_2022_p1.html"_s, u"search_pizzeria_sanfrancisco_2023_p1.html"_s,
          u"mip_pizzeria_sanfrancisco_2023_rank1.html"_s}) {
        QTest::newRow(qPrintable(name)) << realPage(name) << 200 << QString();
    }
}

void BlockPageTest::reason()
{
    QFETCH(QByteArray, html);
    QFETCH(int, httpStatus);
    QFETCH(QString, reason);

    // If a fixture is missing or empty, the test fails here instead of passing as "not a block
    // page".
    QVERIFY(!html.isEmpty());
    const auto document = hvx::StaticHtmlDocument::parse(
        html, QUrl(u"https://www.yellowpages.com/search?search_terms=pizza"_s));
    const std::optional<QString> found = hvx::BlockPageReason(*document, httpStatus);
    // Both checks are needed: an empty expected reason must mean no value at all, not an empty
    // string held in the optional.
    QCOMPARE(found.value_or(QString()), reason);
    QCOMPARE(found.has_value(), !reason.isEmpty());
}

QTEST_GUILESS_MAIN(BlockPageTest)
#include "tst_blockpage.moc"
