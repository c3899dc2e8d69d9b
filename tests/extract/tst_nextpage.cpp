// Finding the "Next" link of a result page.

#include <browser/HtmlEngine.h>
#include <browser/StaticHtmlEngine.h>
#include <extract/ListingText.h>
#include <extract/NextPage.h>

#include <QTest>

using namespace Qt::StringLiterals;

// FindNextPageLink on parsed bodies: which link is chosen, that finding requests no navigation,
// and that a click requests one to the resolved href.
class NextPageTest : public QObject {
    Q_OBJECT

private slots:
    void findsNextLink_data();
    void findsNextLink();
    void missingDocumentFails();
};

// A link qualifies if its text is exactly Next or its markup names the arrow image; the first one
// in document order wins.
void NextPageTest::findsNextLink_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("clickedAddress"); // empty: no link qualifies

    QTest::newRow("links at top and bottom: the first")
        << u"<a href=\"?page=2\">Next</a><p>listings</p><a href=\"?page=9\">Next</a>"_s
        << u"https://www.yellowpages.com/search?page=2"_s;
    // A trailing space, another case or an added arrow each fail the exact text test.
    QTest::newRow("text must be exactly Next")
        << u"<a href=\"/1\">Next </a><a href=\"/2\">next</a><a href=\"/3\">Next \u203A</a><a href=\"/4\">NEXT</a>"_s
        << QString();
    QTest::newRow("arrow image names the link whatever its text")
        << u"<a href=\"/1\">Next \u203A</a><a href=\"/2\"><img src=\"/img/right_single_arrow.gif\"></a>"_s
        << u"https://www.yellowpages.com/2"_s;
    QTest::newRow("arrow name in an attribute")
        << u"<a href=\"/3\" data-icon=\"right_single_arrow.gif\">Forward</a>"_s
        << u"https://www.yellowpages.com/3"_s;
    // The image name is matched case-sensitively.
    QTest::newRow("arrow name in another case does not count")
        << u"<a href=\"/3\" data-icon=\"Right_Single_Arrow.gif\">Forward</a>"_s << QString();
    // Elements other than links are never chosen, even with the text or the image.
    QTest::newRow("only links count")
        << u"<span>Next</span><button>Next</button><div><img src=\"right_single_arrow.gif\"></div>"_s
        << QString();
    // The link's text is compared, so markup around Next does not matter.
    QTest::newRow("text of a link with inner markup")
        << u"<a class=\"next ajax-page\" href=\"/search?page=2\"><span>Next</span></a>"_s
        << u"https://www.yellowpages.com/search?page=2"_s;
    QTest::newRow("page without links") << u"<p>The last page</p>"_s << QString();
}

void NextPageTest::findsNextLink()
{
    QFETCH(QString, body);
    QFETCH(QString, clickedAddress);

    const auto document =
        hvx::StaticHtmlDocument::parse((u"<html><body>"_s + body + u"</body></html>"_s).toUtf8(),
                                       QUrl(u"https://www.yellowpages.com/search?search_terms=pizza"_s));
    const auto link = hvx::FindNextPageLink(document.get());

    QCOMPARE(bool(link), !clickedAddress.isEmpty());
    // Finding clicks nothing; a click on what was found follows that link.
    QVERIFY(document->requestedNavigations().isEmpty());
    if (link) {
        // The static document records the navigation; "?page=2" resolves against the page address,
        // replacing its query.
        link->click();
        QCOMPARE(document->requestedNavigations(), QList<QUrl>{QUrl(clickedAddress)});
    }
}

// A null document throws ExtractionError with a fixed message.
void NextPageTest::missingDocumentFails()
{
    try {
        hvx::FindNextPageLink(nullptr);
        QFAIL("a missing document must fail");
    } catch (const hvx::ExtractionError& error) {
        QCOMPARE(error.message(), u"Couldn't convert the wb.Document to an IHTMLDocument2"_s);
    }
}

QTEST_GUILESS_MAIN(NextPageTest)
#include "tst_nextpage.moc"
