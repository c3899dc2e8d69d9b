// Result lines: the twelve quoted fields of a record, and the lines a page text gives.

#include <capture/PageRecords.h>
#include <extract/ListingParser.h>

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Parses one listing block and returns its result line; parse() runs before record() so the record
// holds the parsed fields.
QString lineOf(const QString& block)
{
    hvx::ListingParser entry(block);
    entry.parse();
    return hvx::ResultLineText(entry.record());
}

// The line of a record without values: twelve empty quoted fields. mid(5) drops the first two
// fields and keeps the comma before the third, so a test can prepend its own two fields; mid(6)
// starts at the third field's opening quote.
const QString EmptyLine = u"\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\""_s;

} // namespace

// Each test slot runs once per row that its matching _data slot adds, with QFETCH reading that
// row's columns.
class ResultLineTest : public QObject {
    Q_OBJECT

private slots:
    void resultLine_data();
    void resultLine();
    void addressColumns_data();
    void addressColumns();
    void linesOfPage_data();
    void linesOfPage();
    void blockLimitCountsCodeUnits();
    void stopEndsThePage();
};

void ResultLineTest::resultLine_data()
{
    QTest::addColumn<QString>("block");
    QTest::addColumn<QString>("line");

    QTest::newRow("empty record") << QString() << EmptyLine;
    // The columns come out in a fixed order: name, phone, street, ZIP, city, state, web site,
    // listing page, e-mail, two empty fields, then categories. The ZIP and state come from the adr
    // line, the e-mail from the mailto link, and the categories text PizzaBars becomes Pizza,
    // Bars.
    QTest::newRow("fields in column order")
        << u"business-namename: Acme\r\nYPage: https://yp.example/mip/acme\r\nphone: (415) 555-0100\r\n"
           u"street-address: 1 Main St\r\nlocality: San Francisco\r\nadr: 1 Main St, San Francisco, CA "
           u"94110\r\n"
           u"track-visit-website: http://acme.example/\r\ncategories: PizzaBars\r\n"
           u"email: <a href=\"mailto:hi@acme.example\">Mail</a>\r\n"_s
        << u"\"Acme\",\"(415) 555-0100\",\"1 Main St\",\"94110\",\"San "
           u"Francisco\",\"CA\",\"http://acme.example/\","
           u"\"https://yp.example/mip/acme\",\"hi@acme.example\",\"\",\"\",\"Pizza, Bars\""_s;
    // A ZIP code taken from a postalCode span keeps a leading no-break space, unlike one taken
    // from a locality line.
    QTest::newRow("ZIP from microdata keeps its no-break space")
        << u"<span itemprop=\"postalCode\">20002</span>"_s
        << u"\"\",\"\",\"\",\"\u00A020002\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\""_s;
    // The locality value a","b holds quotes and a comma, yet it stays one field once each quote is
    // doubled.
    QTest::newRow("quotes inside a value are doubled")
        << u"business-namename: Joe's \"Best\" Pizza\r\nlocality: a\",\"b\r\n"_s
        << u"\"Joe's \"\"Best\"\" Pizza\",\"\",\"\",\"\",\"a\"\",\"\"b\",\"\",\"\",\"\",\"\",\"\",\"\",\"\""_s;
    QTest::newRow("commas stay inside their field")
        << u"business-namename: Smith, Jones, and Sons\r\n"_s
        << u"\"Smith, Jones, and Sons\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\""_s;
}

void ResultLineTest::resultLine()
{
    QFETCH(QString, block);
    QFETCH(QString, line);
    QCOMPARE(lineOf(block), line);
}

// The address columns of a line: the street, the ZIP code, the city alone and the state code, from
// the locality line, the microdata or a one-line address, and nothing where the listing shows none.
void ResultLineTest::addressColumns_data()
{
    QTest::addColumn<QString>("block");
    QTest::addColumn<QString>("street");
    QTest::addColumn<QString>("zip");
    QTest::addColumn<QString>("city");
    QTest::addColumn<QString>("state");

    QTest::newRow("locality with state and ZIP")
        << u"street-address: 659 Valencia St\r\nlocality: San Francisco, CA 94110\r\n"_s
        << u"659 Valencia St"_s << u"94110"_s << u"San Francisco"_s << u"CA"_s;
    QTest::newRow("locality with ZIP+4")
        << u"locality: Reno, NV 89501-1234\r\n"_s << QString() << u"89501-1234"_s << u"Reno"_s << u"NV"_s;
    // Without a comma, the two capitals before the ZIP code are still split off as the state.
    QTest::newRow("locality without comma before the state")
        << u"locality: Peachtree Corners GA 30092\r\n"_s << QString() << u"30092"_s << u"Peachtree Corners"_s
        << u"GA"_s;
    QTest::newRow("locality with state, no ZIP")
        << u"locality: Washington, DC\r\n"_s << QString() << QString() << u"Washington"_s << u"DC"_s;
    QTest::newRow("locality that is a city alone") << u"locality: Peachtree Corners\r\n"_s << QString()
                                                   << QString() << u"Peachtree Corners"_s << QString();
    // A lower-case state code after a comma is upper-cased in the State column, while the city
    // keeps its case.
    QTest::newRow("lower-case state code after a comma")
        << u"locality: san francisco, ca 94121\r\n"_s << QString() << u"94121"_s << u"san francisco"_s
        << u"CA"_s;
    // Lower-case words before a ZIP code with no comma are not split: the whole value becomes the
    // city, with no ZIP code.
    QTest::newRow("lower-case letters before a ZIP without a comma stay in the city")
        << u"locality: Serving the area in 30305\r\n"_s << QString() << QString()
        << u"Serving the area in 30305"_s << QString();
    // Runs of spaces, tabs and no-break spaces collapse to one space, and the ends are trimmed.
    QTest::newRow("extra spaces, tabs and no-break spaces")
        << u"street-address:  1 Main\u00A0 St \r\nlocality:   San\t Francisco ,  CA\u00A0 94110  \r\n"_s
        << u"1 Main St"_s << u"94110"_s << u"San Francisco"_s << u"CA"_s;
    // Six digits do not match a ZIP code, so nothing is split off and the whole locality is the
    // city.
    QTest::newRow("six digits are no ZIP code")
        << u"locality: Reno, NV 895011\r\n"_s << QString() << QString() << u"Reno, NV 895011"_s << QString();

    // The 2017 pages: microdata spans, the locality ending in a comma and a no-break space that
    // the markup writes as an entity; region and ZIP code only as spans of their own.
    QTest::newRow("microdata address")
        << u"<p itemprop=\"address\" class=\"adr\">"
           u"<span itemprop=\"streetAddress\" class=\"street-address\">1201 1st St NE</span>"
           u"<span itemprop=\"addressLocality\" class=\"locality\">Washington,&nbsp;</span>"
           u"<span itemprop=\"addressRegion\">DC</span>&nbsp;"
           u"<span itemprop=\"postalCode\">20002</span></p>\r\n"
           u"adr: 1201 1st St NEWashington,\u00A0DC\u00A020002\r\nstreet-address: 1201 1st St NE\r\n"
           u"locality: Washington,\u00A0\r\n"_s
        << u"1201 1st St NE"_s << u"\u00A020002"_s << u"Washington"_s << u"DC"_s;
    // Named, decimal and hexadecimal character references in the spans are decoded, and the
    // trailing comma and no-break space of the locality are dropped.
    QTest::newRow("microdata with other references")
        << u"<span itemprop=\"streetAddress\" class=\"street-address\">1 O&#39;Farrell &amp; Main</span>"
           u"<span itemprop=\"addressLocality\" class=\"locality\">Coeur d&#x27;Alene,&#160;</span>"_s
        << u"1 O'Farrell & Main"_s << QString() << u"Coeur d'Alene"_s << QString();
    // The region span also wins: the state is DC, not the locality's MD.
    QTest::newRow("microdata ZIP code wins over the locality's")
        << u"<span itemprop=\"addressRegion\">DC</span><span itemprop=\"postalCode\">20002</span>\r\n"
           u"locality: Washington, MD 20003\r\n"_s
        << QString() << u"\u00A020002"_s << u"Washington"_s << u"DC"_s;

    // Sponsored listings show one line of address text and no street or locality of their own.
    QTest::newRow("one-line address")
        << u"phone: (415) 333-3684\r\nadr: 5006 Mission St, San Francisco, CA 94112\r\n"_s
        << u"5006 Mission St"_s << u"94112"_s << u"San Francisco"_s << u"CA"_s;
    QTest::newRow("one-line address whose street holds a comma")
        << u"adr: 2800 Leavenworth St, Ste 50, San Francisco, CA 94133-4321\r\n"_s
        << u"2800 Leavenworth St, Ste 50"_s << u"94133-4321"_s << u"San Francisco"_s << u"CA"_s;
    // With no commas, only the state and ZIP code at the end are found; street and city stay
    // empty.
    QTest::newRow("one-line address without comma between street and city")
        << u"adr: 5006 Mission St San Francisco CA 94112\r\n"_s << QString() << u"94112"_s << QString()
        << u"CA"_s;
    // The street and city come from their own lines, while the ZIP code and state still come from
    // the one-line address.
    QTest::newRow("street and locality lines win over the one-line address")
        << u"adr: 1 Main St, Oakland, CA 94607\r\nstreet-address: 2 Side St\r\nlocality: Alameda\r\n"_s
        << u"2 Side St"_s << u"94607"_s << u"Alameda"_s << u"CA"_s;
    QTest::newRow("address over two lines: the locality line gives the city")
        << u"adr: 1718 Peachtree St NW Ste 995\nAtlanta, GA 30309\r\n"
           u"street-address: 1718 Peachtree St NW Ste 995\r\nlocality: Atlanta, GA 30309\r\n"_s
        << u"1718 Peachtree St NW Ste 995"_s << u"30309"_s << u"Atlanta"_s << u"GA"_s;

    // A service-area text gives no address column, even when it spans two lines.
    QTest::newRow("serving an area, no address")
        << u"phones phone primary: (214) 638-6416\r\nadr: Serving the\nAtlanta Area\r\n"_s << QString()
        << QString() << QString() << QString();
    QTest::newRow("serving an area, on one line")
        << u"adr: Serving the Atlanta area.\r\n"_s << QString() << QString() << QString() << QString();
}

void ResultLineTest::addressColumns()
{
    QFETCH(QString, block);
    QFETCH(QString, street);
    QFETCH(QString, zip);
    QFETCH(QString, city);
    QFETCH(QString, state);

    hvx::ListingParser entry(block);
    entry.parse();
    const hvx::ListingRecord record = entry.record();
    QCOMPARE(record.value(hvx::ListingField::Street), street);
    QCOMPARE(record.value(hvx::ListingField::Zip), zip);
    QCOMPARE(record.value(hvx::ListingField::City), city);
    QCOMPARE(record.value(hvx::ListingField::State), state);
}

void ResultLineTest::linesOfPage_data()
{
    QTest::addColumn<QString>("pageText");
    QTest::addColumn<QStringList>("lines");

    // A null page text gives an empty list, not an empty line.
    QTest::newRow("page without listings gives no line") << QString() << QStringList{};
    // The marker -+§+--+-+- starts a container. The text before the first marker is a block of its
    // own, so this page gives two blocks, each with a phone.
    QTest::newRow("one line per block with a value, the part before the first container included")
        << u"phone: 1\r\n-+§+--+-+- org: A\r\nphone: 2\r\n-+§+--+-+- org: B\r\n"_s
        << QStringList{u"\"\",\"1\""_s + EmptyLine.mid(5), u"\"\",\"2\""_s + EmptyLine.mid(5)};

    // A block is parsed from its first 10000 UTF-16 code units: a tag beyond them is lost and a value
    // across the limit is cut.
    const QString filler(9989, u'x');
    // Of 5551234567, only the three digits inside the 10000-unit limit survive, giving 555.
    QTest::newRow("value across the block limit is cut")
        << u"§"_s + filler + u"\nphone: 5551234567\r\n"_s
        << QStringList{u"\"\",\"555\""_s + EmptyLine.mid(5)};
    // With 11 more x's, the 10000 units are all x's, so the phone tag falls beyond the limit and
    // the block yields no line.
    QTest::newRow("tag beyond the block limit is lost")
        << u"§"_s + filler + u"xxxxxxxxxxx\nphone: 5551234567\r\n"_s << QStringList{};
}

void ResultLineTest::linesOfPage()
{
    QFETCH(QString, pageText);
    QFETCH(QStringList, lines);
    QCOMPARE(hvx::ResultLinesOfPage(pageText), lines);
}

// The limit counts UTF-16 code units: a character outside the BMP can be cut in half. The half is no
// character, so the value ends with the last whole one.
void ResultLineTest::blockLimitCountsCodeUnits()
{
    // U+1F355 is a surrogate pair, two UTF-16 code units.
    const QString pizza = u"\U0001F355"_s;
    const QString value = QString(9988, u'x') + pizza + pizza;
    // The 7 units of "phone: " plus 9988 x's make 9995 units. Two whole pizzas bring that to 9999,
    // and the third pizza's high surrogate is the 10000th unit, so it is cut.
    const QStringList lines = hvx::ResultLinesOfPage(u"§phone: "_s + value + pizza);
    QCOMPARE(lines.size(), 1);
    // The value keeps the two whole pizzas; the lone high surrogate is dropped rather than kept.
    QCOMPARE(lines.at(0), u"\"\",\""_s + value + u"\","_s + EmptyLine.mid(6));
}

// The page has three blocks: the text before the first marker, and the containers A and B.
void ResultLineTest::stopEndsThePage()
{
    const QString pageText = u"phone: 1\r\n-+§+--+-+- org: A\r\n-+§+--+-+- org: B\r\n"_s;
    int asked = 0;
    // The first call to the callback returns false and every later call returns true, so only the
    // line of the first block comes out.
    const QStringList lines = hvx::ResultLinesOfPage(pageText, [&asked] { return ++asked > 1; });
    QCOMPARE(lines, QStringList{u"\"\",\"1\""_s + EmptyLine.mid(5)});

    // A callback that returns true at once stops the page before any line.
    QVERIFY(hvx::ResultLinesOfPage(pageText, [] { return true; }).isEmpty());
}

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(ResultLineTest)
#include "tst_resultline.moc"
