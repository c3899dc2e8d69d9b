// Real directory result pages, as their visitors' browsers received them, run through the whole
// extraction: one line per listing container plus the head of the page, and for every container the
// name, phone and listing page that the page itself holds, in their columns.

#include <browser/StaticHtmlEngine.h>
#include <capture/PageRecords.h>
#include <extract/ListingText.h>

#include <QFile>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

const QString RealPages = QStringLiteral(HVX_FIXTURES_DIR "/real/");

enum Column {
    Name,
    Phone,
    Street,
    Zip,
    City,
    State,
    Site,
    ListingPage,
    Email,
    Longitude,
    Latitude,
    Categories
};

std::unique_ptr<hvx::StaticHtmlDocument> loadPage(const QString& name)
{
    QFile html(RealPages + name + u".html"_s);
    QFile url(RealPages + name + u".url"_s);
    if (!html.open(QIODevice::ReadOnly) || !url.open(QIODevice::ReadOnly))
        return nullptr;
    return hvx::StaticHtmlDocument::parse(html.readAll(), QUrl(QString::fromUtf8(url.readAll().trimmed())));
}

// Reads a result line back as a CSV reader would.
QStringList fieldsOf(const QString& line)
{
    QStringList fields;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (quoted && c == u'"' && i + 1 < line.size() && line.at(i + 1) == u'"') {
            field += c;
            ++i;
        } else if (c == u'"') {
            quoted = !quoted;
        } else if (c == u',' && !quoted) {
            fields.append(std::exchange(field, {}));
        } else {
            field += c;
        }
    }
    fields.append(field);
    return fields;
}

// What the page holds for one listing container, read from the document itself rather than from
// the page text: the first name link inside it and the first phone element inside it.
struct ListingOnPage {
    QString name;
    QString listingPage;
    QString phone;
};

QList<ListingOnPage> listingsOnPage(hvx::HtmlDocument& document)
{
    QList<ListingOnPage> listings;
    const auto all = document.all();
    for (int i = 0; i < all->length(); ++i) {
        const auto container = all->item(i);
        if (container->className() != u"info")
            continue;
        ListingOnPage listing;
        const auto inside = container->getElementsByTagName(u"*");
        for (int j = 0; j < inside->length(); ++j) {
            const auto element = inside->item(j);
            const QString className = element->className();
            if (className == u"business-name" && listing.name.isNull()) {
                listing.name = element->innerText();
                listing.listingPage = element->link()->href();
            } else if ((className == u"phone" || className == u"phones phone primary") &&
                       listing.phone.isNull()) {
                listing.phone = element->innerText();
            }
        }
        listings.append(listing);
    }
    return listings;
}

} // namespace

class RealPagesTest : public QObject {
    Q_OBJECT

private slots:
    void everyContainerGivesItsListing_data();
    void everyContainerGivesItsListing();
    void wholeLines_data();
    void wholeLines();
};

void RealPagesTest::everyContainerGivesItsListing_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<int>("containers");

    QTest::newRow("2017 microdata") << u"search_supermarket_washingtondc_2017_p1"_s << 30;
    QTest::newRow("2022 ads then listings") << u"search_interiordesigners_atlanta_2022_p1"_s << 35;
    QTest::newRow("2023 ads then listings") << u"search_pizzeria_sanfrancisco_2023_p1"_s << 33;
        QTest::newRow("blocked visitor") << u"blocked_cloudflare_www_yellowpages_com"_s << 0;
}

void RealPagesTest::everyContainerGivesItsListing()
{
    QFETCH(QString, page);
    QFETCH(int, containers);

    const auto document = loadPage(page);
    QVERIFY(document);
    const QList<ListingOnPage> listings = listingsOnPage(*document);
    QCOMPARE(listings.size(), containers);

    const QStringList lines = hvx::ResultLinesOfPage(hvx::ExtractListingText(document.get()));
    QCOMPARE(lines.size(), containers);
    for (int i = 0; i < containers; ++i) {
        const QStringList fields = fieldsOf(lines.at(i));
        const ListingOnPage& listing = listings.at(i);
        QCOMPARE(fields.size(), hvx::ListingFieldCount);
        QVERIFY2(!listing.name.isEmpty(), qPrintable(lines.at(i)));
        QCOMPARE(fields.at(Name), listing.name);
        QCOMPARE(fields.at(ListingPage), listing.listingPage);
        QCOMPARE(fields.at(Phone), listing.phone);
        QVERIFY(fields.at(ListingPage).startsWith(u"https://www.yellowpages.com/"_s));
        QVERIFY(fields.at(Longitude).isEmpty() && fields.at(Latitude).isEmpty());
    }
}

// Whole lines checked by hand against the markup of the listing.
void RealPagesTest::wholeLines_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<int>("line");
    QTest::addColumn<QStringList>("fields");

    // Microdata: the street, city, state and ZIP come from itemprop lines, which the container's markup
    // puts first; the ZIP carries its no-break space and the city keeps the markup's entity.
    QTest::newRow("2017 first listing")
        << u"search_supermarket_washingtondc_2017_p1"_s << 0
        << QStringList{
               u"Harris Teeter"_s,
               u"(202) 589-0351"_s,
               u"1201 1st St NE"_s,
               u"\u00A020002"_s,
               u"Washington,&nbsp;"_s,
               u"DC"_s,
               u"http://www.harristeeter.com/"_s,
               u"https://www.yellowpages.com/washington-dc/mip/harris-teeter-470334247?lid=470334247"_s,
               {},
               {},
               {},
               u"Supermarkets & Super Stores, Pharmacies"_s};
    // Street and locality as separate elements: the locality text is the city column whole; the one-line
    // address rule finds no state on the street line.
    QTest::newRow("2022 listing with street and locality")
        << u"search_interiordesigners_atlanta_2022_p1"_s << 1
        << QStringList{
               u"Fowler Design Associates Inc"_s,
               u"(404) 592-8189"_s,
               u"1718 Peachtree St NW Ste 995"_s,
               {},
               u"Atlanta, GA 30309"_s,
               {},
               u"http://www.fowlerdesignassociates.com/"_s,
               u"https://www.yellowpages.com/atlanta-ga/mip/"
               u"fowler-design-associates-inc-451200581?lid=1002085759348"_s,
               {},
               {},
               {},
               u"Interior Designers & Decorators, Facilities & Space Planning Consultants, Architects"_s};
    // An ad: flat "phone" and a one-line "adr" that ends in state and ZIP.
    QTest::newRow("2023 first ad")
        << u"search_pizzeria_sanfrancisco_2023_p1"_s << 0
        << QStringList{
               u"Little Joe's Pizza"_s,
               u"(415) 333-3684"_s,
               {},
               u"94112"_s,
               {},
               u"CA"_s,
               {},
               u"https://www.yellowpages.com/san-francisco-ca/mip/little-joes-pizza-461713663?lid=1002063125113"_s,
               {},
               {},
               {},
               u"Pizza, Tourist Information & Attractions, Mexican & Latin American Grocery Stores"_s};
}

void RealPagesTest::wholeLines()
{
    QFETCH(QString, page);
    QFETCH(int, line);
    QFETCH(QStringList, fields);

    const auto document = loadPage(page);
    QVERIFY(document);
    const QStringList lines = hvx::ResultLinesOfPage(hvx::ExtractListingText(document.get()));
    QVERIFY(line < lines.size());
    QCOMPARE(fieldsOf(lines.at(line)), fields);
}

QTEST_GUILESS_MAIN(RealPagesTest)
#include "tst_realpages.moc"
