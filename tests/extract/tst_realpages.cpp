// Real directory result pages, as their visitors' browsers received them, run through the whole
// extraction: one line per listing container plus the head of the page, and for every container the
// name, phone, address, web site, listing page and categories that the page itself holds, in their
// columns.

#include <browser/StaticHtmlEngine.h>
#include <capture/PageRecords.h>
#include <extract/ListingText.h>

#include <QFile>
#include <QRegularExpression>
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

// The itemprop attribute of an element, read from the start of its markup: the engine interface
// has no attribute access. Attribute values are serialised in double quotes with '"' escaped.
QString itempropOf(hvx::HtmlElement& element)
{
    static const QRegularExpression itemprop(u"^<[^ >]+(?: [^ =>]+=\"[^\"]*\")*? itemprop=\"([^\"]*)\""_s);
    const QRegularExpressionMatch match = itemprop.match(element.outerHTML());
    return match.hasMatch() ? match.captured(1) : QString();
}

// What the page holds for one listing container, read from the document itself rather than from
// the page text: the first of each kind of element inside it.
struct ListingOnPage {
    QString name;
    QString listingPage;
    QString phone;
    QString webSite;
    QStringList categories; // the texts of the category links
    QString street;         // the "street-address" element
    QString locality;       // the "locality" element
    QString addressLine;    // the "adr" element, which holds the two above where they exist
    QString region;         // microdata spans
    QString postalCode;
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
        const auto takeFirst = [](QString& field, const QString& value) {
            if (field.isNull())
                field = value;
        };
        for (int j = 0; j < inside->length(); ++j) {
            const auto element = inside->item(j);
            const QString className = element->className();
            if (className == u"business-name" && listing.name.isNull()) {
                listing.name = element->innerText();
                listing.listingPage = element->link()->href();
            } else if (className == u"phone" || className == u"phones phone primary") {
                takeFirst(listing.phone, element->innerText());
            } else if (className == u"track-visit-website") {
                takeFirst(listing.webSite, element->link()->href());
            } else if (className == u"categories" && listing.categories.isEmpty()) {
                const auto links = element->getElementsByTagName(u"a");
                for (int k = 0; k < links->length(); ++k)
                    listing.categories.append(links->item(k)->innerText());
            } else if (className == u"street-address") {
                takeFirst(listing.street, element->innerText());
            } else if (className == u"locality") {
                takeFirst(listing.locality, element->innerText());
            } else if (className == u"adr") {
                takeFirst(listing.addressLine, element->innerText());
            }
            const QString itemprop = itempropOf(*element);
            if (itemprop == u"addressRegion")
                takeFirst(listing.region, element->innerText());
            else if (itemprop == u"postalCode")
                takeFirst(listing.postalCode, element->innerText());
        }
        listings.append(listing);
    }
    return listings;
}

struct Address {
    QString street;
    QString zip;
    QString city;
    QString state;
};

// The address a listing shows, split the way a reader of the page splits it. A listing with street
// and locality elements: the locality is "City, ST 12345", or (with microdata) the city followed by
// a comma and a no-break space, with state and ZIP code in spans of their own; the microdata ZIP
// code keeps the no-break space that the result lines have always given it. A listing with one
// address text only: "street, city, ST 12345", where the street may hold commas. Anything else
// ("Serving the Atlanta area.") is no address.
Address addressOnPage(const ListingOnPage& listing)
{
    static const QRegularExpression locality(u"^(.+), ([A-Z]{2}) ([0-9]{5}(?:-[0-9]{4})?)$"_s);
    static const QRegularExpression oneLine(u"^(.+), ([^,]+), ([A-Z]{2}) ([0-9]{5}(?:-[0-9]{4})?)$"_s);

    Address address;
    if (!listing.locality.isNull()) {
        address.street = listing.street;
        if (const auto match = locality.match(listing.locality); match.hasMatch()) {
            address.city = match.captured(1);
            address.state = match.captured(2);
            address.zip = match.captured(3);
        } else if (listing.locality.endsWith(u",\u00A0"_s) && !listing.postalCode.isNull()) {
            address.city = listing.locality.chopped(2);
            address.state = listing.region;
            address.zip = u"\u00A0"_s + listing.postalCode;
        }
    } else if (const auto match = oneLine.match(listing.addressLine); match.hasMatch()) {
        address.street = match.captured(1);
        address.city = match.captured(2);
        address.state = match.captured(3);
        address.zip = match.captured(4);
    }
    return address;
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
    // Listings that show no street address, only the area they serve.
    QTest::addColumn<int>("withoutAddress");

    QTest::newRow("2017 microdata") << u"search_supermarket_washingtondc_2017_p1"_s << 30 << 0;
    QTest::newRow("2022 ads then listings") << u"search_interiordesigners_atlanta_2022_p1"_s << 35 << 2;
    QTest::newRow("2023 ads then listings") << u"search_pizzeria_sanfrancisco_2023_p1"_s << 33 << 0;
    QTest::newRow("blocked visitor") << u"blocked_cloudflare_www_yellowpages_com"_s << 0 << 0;
}

// Every column the page holds a value for, against the page's own elements: the address columns
// clean (city alone, two-capital state, five-digit or ZIP+4 code), the sponsored listings' one-line
// addresses split, and nothing where a listing shows only the area it serves.
void RealPagesTest::everyContainerGivesItsListing()
{
    QFETCH(QString, page);
    QFETCH(int, containers);
    QFETCH(int, withoutAddress);

    static const QRegularExpression notInACity(u"[,0-9&;]"_s);
    static const QRegularExpression cleanState(u"^[A-Z]{2}$"_s);
    static const QRegularExpression cleanZip(u"^\u00A0?[0-9]{5}(?:-[0-9]{4})?$"_s);

    const auto document = loadPage(page);
    QVERIFY(document);
    const QList<ListingOnPage> listings = listingsOnPage(*document);
    QCOMPARE(listings.size(), containers);

    const QStringList lines = hvx::ResultLinesOfPage(hvx::ExtractListingText(document.get()));
    QCOMPARE(lines.size(), containers);
    int addressless = 0;
    for (int i = 0; i < containers; ++i) {
        const QStringList fields = fieldsOf(lines.at(i));
        const ListingOnPage& listing = listings.at(i);
        const Address address = addressOnPage(listing);
        const QByteArray where = lines.at(i).toUtf8();
        QCOMPARE(fields.size(), hvx::ListingFieldCount);
        QVERIFY2(!listing.name.isEmpty(), where.constData());
        QCOMPARE(fields.at(Name), listing.name);
        QCOMPARE(fields.at(ListingPage), listing.listingPage);
        QCOMPARE(fields.at(Phone), listing.phone);
        QCOMPARE(fields.at(Site), listing.webSite);
        QCOMPARE(fields.at(Categories), listing.categories.join(u", "_s));
        QVERIFY(fields.at(ListingPage).startsWith(u"https://www.yellowpages.com/"_s));
        QVERIFY(fields.at(Longitude).isEmpty() && fields.at(Latitude).isEmpty());

        QCOMPARE(fields.at(Street), address.street);
        QCOMPARE(fields.at(City), address.city);
        QCOMPARE(fields.at(State), address.state);
        QCOMPARE(fields.at(Zip), address.zip);
        if (address.street.isEmpty()) {
            ++addressless;
            QVERIFY2(address.city.isEmpty() && address.state.isEmpty() && address.zip.isEmpty(),
                     where.constData());
        } else {
            const QString city = fields.at(City);
            QVERIFY2(!city.isEmpty() && city == city.simplified(), where.constData());
            QVERIFY2(!notInACity.match(city).hasMatch(), where.constData());
            QVERIFY2(cleanState.match(fields.at(State)).hasMatch(), where.constData());
            QVERIFY2(cleanZip.match(fields.at(Zip)).hasMatch(), where.constData());
        }
    }
    QCOMPARE(addressless, withoutAddress);
}

// Whole lines checked by hand against the markup of the listing.
void RealPagesTest::wholeLines_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<int>("line");
    QTest::addColumn<QStringList>("fields");

    // Microdata: the street, city, state and ZIP come from itemprop lines, which the container's markup
    // puts first; the ZIP carries its no-break space, the city loses the comma and the no-break space
    // that the markup writes as an entity.
    QTest::newRow("2017 first listing")
        << u"search_supermarket_washingtondc_2017_p1"_s << 0
        << QStringList{
               u"Harris Teeter"_s,
               u"(202) 589-0351"_s,
               u"1201 1st St NE"_s,
               u"\u00A020002"_s,
               u"Washington"_s,
               u"DC"_s,
               u"http://www.harristeeter.com/"_s,
               u"https://www.yellowpages.com/washington-dc/mip/harris-teeter-470334247?lid=470334247"_s,
               {},
               {},
               {},
               u"Supermarkets & Super Stores, Pharmacies"_s};
    // Street and locality as separate elements: the locality "Atlanta, GA 30309" is split into city,
    // state and ZIP; the one-line address rule finds no state on the street line.
    QTest::newRow("2022 listing with street and locality")
        << u"search_interiordesigners_atlanta_2022_p1"_s << 1
        << QStringList{
               u"Fowler Design Associates Inc"_s,
               u"(404) 592-8189"_s,
               u"1718 Peachtree St NW Ste 995"_s,
               u"30309"_s,
               u"Atlanta"_s,
               u"GA"_s,
               u"http://www.fowlerdesignassociates.com/"_s,
               u"https://www.yellowpages.com/atlanta-ga/mip/"
               u"fowler-design-associates-inc-451200581?lid=1002085759348"_s,
               {},
               {},
               {},
               u"Interior Designers & Decorators, Facilities & Space Planning Consultants, Architects"_s};
    // An ad: flat "phone" and a one-line "adr", "5006 Mission St, San Francisco, CA 94112".
    QTest::newRow("2023 first ad")
        << u"search_pizzeria_sanfrancisco_2023_p1"_s << 0
        << QStringList{
               u"Little Joe's Pizza"_s,
               u"(415) 333-3684"_s,
               u"5006 Mission St"_s,
               u"94112"_s,
               u"San Francisco"_s,
               u"CA"_s,
               {},
               u"https://www.yellowpages.com/san-francisco-ca/mip/little-joes-pizza-461713663?lid=1002063125113"_s,
               {},
               {},
               {},
               u"Pizza, Tourist Information & Attractions, Mexican & Latin American Grocery Stores"_s};
    // A street that holds a comma of its own: "2800 Leavenworth St, Ste 50".
    QTest::newRow("2023 listing with a comma in the street")
        << u"search_pizzeria_sanfrancisco_2023_p1"_s << 4
        << QStringList{
               u"Fisherman's Pizzeria"_s,
               u"(415) 928-2998"_s,
               u"2800 Leavenworth St, Ste 50"_s,
               u"94133"_s,
               u"San Francisco"_s,
               u"CA"_s,
               {},
               u"https://www.yellowpages.com/san-francisco-ca/mip/fishermans-pizzeria-1262499?lid=1002097800830"_s,
               {},
               {},
               {},
               u"Pizza, Italian Restaurants, Restaurant Delivery Service"_s};
    // A listing that shows only the area it serves ("Serving the" and "Atlanta Area" on two lines).
    QTest::newRow("2022 listing serving an area")
        << u"search_interiordesigners_atlanta_2022_p1"_s << 5
        << QStringList{
               u"Chair Care Patio"_s,
               u"(214) 638-6416"_s,
               {},
               {},
               {},
               {},
               u"http://www.chaircarepatio.com/"_s,
               u"https://www.yellowpages.com/dallas-tx/mip/chair-care-patio-330492?lid=1001350168029"_s,
               {},
               {},
               {},
               u"Interior Designers & Decorators, Furniture-Wholesale & Manufacturers, Furniture Stores"_s};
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
