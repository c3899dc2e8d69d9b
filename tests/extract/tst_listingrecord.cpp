// Listing records parsed from listing blocks: which line feeds which field, the microdata lines,
// the address rule, the category split and the markers left in the working text.

#include <extract/ListingParser.h>

#include <QTest>

using namespace Qt::StringLiterals;
using hvx::ListingParser;

namespace {

// The fields of a result line, in column order, as one comparable value.
QStringList resultFields(const ListingParser& e)
{
    // The twelve getters in the column order of the parsesFields_data comment, so one QCOMPARE
    // checks every column of a row at once.
    return {e.name(), e.phone(),  e.street(), e.zip(),       e.city(),     e.state(),
            e.webSite(),     e.listingPage(), e.email(),  e.longitude(), e.latitude(), e.categories()};
}

// A ZIP read from a postalCode line comes back with a leading no-break space, whether the block
// had one or an ordinary space, as the two postalCode rows expect; this builds that value.
QString nbsp(const QString& text)
{
    return QChar(0x00A0) + text;
}

} // namespace

// Drives ListingParser directly on hand-written blocks: each case builds a parser from a block,
// runs parse() or only turnMicrodataIntoLines(), and reads either the field getters or
// workingText().
class ListingRecordTest : public QObject {
    Q_OBJECT

private slots:
    void parsesFields_data();
    void parsesFields();
    void marksTakenValuesInWorkingText();
    void microdataBecomesLines_data();
    void microdataBecomesLines();
    void longBlockStaysLinear();
};

// Each row is a block of "tag: value" lines ended by CRLF and the twelve fields expected after
// parse(); a {} column must come back empty.
void ListingRecordTest::parsesFields_data()
{
    QTest::addColumn<QString>("block");
    // name, phone, street, ZIP, city, state, site, listing page, e-mail, longitude, latitude, categories
    QTest::addColumn<QStringList>("expected");

    // Twelve null strings: a block that feeds no field still yields all twelve columns, each
    // empty.
    const QStringList empty(12);
    QTest::newRow("empty block") << QString() << empty;
    // Only the "-+" that CutListingBlocks leaves at the end of a block, which feeds nothing.
    QTest::newRow("no tags") << u"-+"_s << empty;
    // Neither a container's header line nor markup without itemprop is a tag line the parser
    // reads.
    QTest::newRow("text without any tag")
        << u"+--+-+- org: nothing to see\r\n<div class=\"x\">nothing</div>\r\n"_s << empty;

    // A block as the page text writes it for one container: the name comes from business-namename,
    // the listing page from YPage, locality is split into city, state and ZIP, and the
    // run-together categories are split at each lower-to-upper boundary.
    QTest::newRow("class lines of a listing")
        << u"+--+-+- org: 1.Acme PizzaPizzaItalian Restaurants\r\n"
           u"business-namenameH: <a class=\"business-name\" href=\"/sf/mip/acme-1\">Acme Pizza</a>\r\n"
           u"business-namename: Acme Pizza\r\n"
           u"YPage: https://www.yellowpages.com/sf/mip/acme-1\r\n"
           u"business-name: Acme Pizza\r\n"
           u"categories: PizzaItalian Restaurants\r\n"
           u"phones phone primary: (415) 555-0100\r\n"
           u"street-address: 1 Main St\r\n"
           u"locality: San Francisco, CA 94110\r\n"
           u"track-visit-website: http://acme.example/\r\n-+"_s
        << QStringList{u"Acme Pizza"_s,
                       u"(415) 555-0100"_s,
                       u"1 Main St"_s,
                       u"94110"_s,
                       u"San Francisco"_s,
                       u"CA"_s,
                       u"http://acme.example/"_s,
                       u"https://www.yellowpages.com/sf/mip/acme-1"_s,
                       {},
                       {},
                       {},
                       u"Pizza, Italian Restaurants"_s};

    // An adr line of street, city, state and ZIP fills all four address columns on its own.
    QTest::newRow("a one-line address gives street, city, state and ZIP")
        << u"phone: (415) 333-3684\r\nadr: 5006 Mission St, San Francisco, CA 94112\r\n"_s
        << QStringList{{},
                       u"(415) 333-3684"_s,
                       u"5006 Mission St"_s,
                       u"94112"_s,
                       u"San Francisco"_s,
                       u"CA"_s,
                       {},
                       {},
                       {},
                       {},
                       {},
                       {}};

    // Microdata state and ZIP are read first, then the adr rule writes over them; the ZIP taken
    // from adr has no no-break space.
    QTest::newRow("the address rule overrides microdata state and ZIP")
        << u"<span itemprop=\"addressRegion\">DC</span><span itemprop=\"postalCode\">20002</span>\r\n"
           u"adr: 1 Main St, Springfield, IL 62701\r\n"_s
        << QStringList{{}, {}, u"1 Main St"_s, u"62701"_s, u"Springfield"_s, u"IL"_s, {}, {}, {}, {}, {}, {}};

    // The only ZIP source is postalCode microdata, so it gains the leading no-break space; the
    // state comes from addressRegion as written.
    QTest::newRow("ZIP from postalCode keeps a no-break space")
        << u"<span itemprop=\"addressRegion\">DC</span>&nbsp;<span itemprop=\"postalCode\">20002</span>"_s
        << QStringList{{}, {}, {}, nbsp(u"20002"_s), {}, u"DC"_s, {}, {}, {}, {}, {}, {}};

    // The adr value ends at its line break, so the city, state and ZIP on the next line are not
    // read and adr fills nothing, not even the street; region still sets the state.
    QTest::newRow("only the first line of the address is searched")
        << u"adr: 5006 Mission St,\r\nSan Francisco, CA 94112\r\nregion: NV\r\n"_s
        << QStringList{{}, {}, {}, {}, {}, u"NV"_s, {}, {}, {}, {}, {}, {}};

    // With no state and ZIP in adr the rule writes nothing, so region and postalCode values read
    // before it survive.
    QTest::newRow("address without state and ZIP leaves earlier values")
        << u"region: NV\r\npostalCode: 89101\r\nadr: Serving the Las Vegas area\r\n"_s
        << QStringList{{}, {}, {}, nbsp(u"89101"_s), {}, u"NV"_s, {}, {}, {}, {}, {}, {}};

    // A state after a comma is matched in any case and written upper-case: "il" becomes "IL".
    QTest::newRow("lower-case state code after a comma is written in capitals")
        << u"adr: 1 Main St, Springfield, il 62701\r\n"_s
        << QStringList{{}, {}, u"1 Main St"_s, u"62701"_s, u"Springfield"_s, u"IL"_s, {}, {}, {}, {}, {}, {}};

    // "in 30305" has no comma before the word, so it is not read as state and ZIP, and without
    // them adr fills no column.
    QTest::newRow("lower-case word before a number is no state")
        << u"adr: Serving the area in 30305\r\n"_s << empty;

    // For a repeated tag the first line wins.
    QTest::newRow("only the first line of each tag counts")
        << u"phone: (111) 111-1111\r\nphone: (222) 222-2222\r\nbusiness-namename: First\r\n"
           u"business-namename: Second\r\nstreet-address: 1 A St\r\nstreet-address: 2 B St\r\n"_s
        << QStringList{u"First"_s, u"(111) 111-1111"_s, u"1 A St"_s, {}, {}, {}, {}, {}, {}, {}, {}, {}};

    // The n class lines (nnameH, nname, n) feed no field, so a heading that is not a name link
    // leaves the name empty.
    QTest::newRow("an n element gives no name")
        << u"nnameH: <h2 class=\"n\">1. Joe's</h2>\r\nnname: 1. Joe's\r\nn: 1. Joe's\r\n"_s << empty;

    // Unlike n, the name class lines fill the name column.
    QTest::newRow("name class line")
        << u"namenameH: <b class=\"name\">Bob's</b>\r\nnamename: Bob's\r\nname: Bob's\r\n"_s
        << QStringList{u"Bob's"_s, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}};

    // A split falls before every capital that follows a lower-case letter, so a name with an inner
    // capital is split too: four parts, joined with comma and space.
    QTest::newRow("every lower-case letter before a capital splits categories")
        << u"categories: McDonaldsBurgersFast Food\r\n"_s
        << QStringList{{}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, u"Mc, Donalds, Burgers, Fast Food"_s};

    // The e-mail is the address after mailto: in the link markup.
    QTest::newRow("e-mail from a mail link")
        << u"email: <a class=\"email\" href=\"mailto:info@acme.example\">Email</a>\r\n"_s
        << QStringList{{}, {}, {}, {}, {}, {}, {}, {}, u"info@acme.example"_s, {}, {}, {}};

    // The first token around an at sign is taken, here an image name that comes before the mail
    // link.
    QTest::newRow("an image name with an at sign comes first")
        << u"<img src=\"logo@2x.png\">\r\nemail: <a href=\"mailto:info@acme.example\">Email</a>\r\n"_s
        << QStringList{{}, {}, {}, {}, {}, {}, {}, {}, u"logo@2x.png"_s, {}, {}, {}};

    // The site column takes the address first and marks it in the working text, so its at sign is
    // not read again as an e-mail.
    QTest::newRow("a taken web site is not an e-mail")
        << u"track-visit-website: http://user@acme.example/\r\n"_s
        << QStringList{{}, {}, {}, {}, {}, {}, u"http://user@acme.example/"_s, {}, {}, {}, {}, {}};

    // A website class line gives its whole markup to the site column, not the href.
    QTest::newRow("website class markup line")
        << u"website: <a class=\"website\" href=\"http://a.example\">Site</a>\r\n"_s
        << QStringList{{}, {}, {}, {}, {}, {}, u"<a class=\"website\" href=\"http://a.example\">Site</a>"_s,
                       {}, {}, {}, {}, {}};

    // U+2028 ends the region value as a line break does, so "rest" stays out of the state.
    QTest::newRow("a value never takes the line break")
        << u"locality: Reno\r\nregion: NV\u2028rest\r\n"_s
        << QStringList{{}, {}, {}, {}, u"Reno"_s, u"NV"_s, {}, {}, {}, {}, {}, {}};
}

void ListingRecordTest::parsesFields()
{
    QFETCH(QString, block);
    QFETCH(QStringList, expected);

    ListingParser entry(block);
    entry.parse();
    QCOMPARE(resultFields(entry), expected);
}

// After parse(), workingText() holds the block with each taken value replaced by a marker of its
// field, which keeps later patterns from reading the same text again.
void ListingRecordTest::marksTakenValuesInWorkingText()
{
    // The mail line holds the same address twice, to show that every copy is marked and not only
    // the one taken.
    ListingParser entry(
        u"phone: (415) 555-0100\r\npostalCode: 94110\r\nregion: CA\r\nsite: http://a.example\r\n"
        u"locality: Reno\r\nstreet-address: 1 Main St\r\nmail me: bob@acme.example or "
        u"bob@acme.example\r\n"_s);
    entry.parse();

    // Most markers replace the whole line, tag included; the region line keeps its leading "r",
    // and both addresses become <YP@>.
    QCOMPARE(entry.workingText(), u"<PHONE>\r\n<ZIP>\r\nr<state>\r\n<fHTTP>\r\n<CITY>\r\n<STREET>\r\n"
                                 u"mail me: <YP@> or <YP@>\r\n"_s);
    // Marking both copies still leaves one address in the e-mail column.
    QCOMPARE(entry.email(), u"bob@acme.example"_s);
}

// Rows pair a block with the working text after turnMicrodataIntoLines alone: each itemprop
// element is rewritten as a line break, the name, ": ", the value and a further line break.
void ListingRecordTest::microdataBecomesLines_data()
{
    QTest::addColumn<QString>("block");
    QTest::addColumn<QString>("workingText");

    QTest::newRow("quoted attribute") << u"<div itemprop=\"telephone\">(202) 589-0351</div>"_s
                                      << u"<div \ntelephone: (202) 589-0351\n/div>"_s;
    // The name runs to the closing bracket, so attributes after itemprop end up in it.
    QTest::newRow("further attributes stay in the name")
        << u"<span itemprop=\"streetAddress\" class=\"street-address\">1201 1st St NE</span>"_s
        << u"<span \nstreetAddress\" class=\"street-address: 1201 1st St NE\n/span>"_s;
    // The attribute name matches in any case and needs no quotes.
    QTest::newRow("unquoted attribute, upper-case name")
        << u"<b ITEMPROP=name>Bob</b>"_s << u"<b \nname: Bob\n/b>"_s;
    // A slash ends the value and is replaced by the line break; the text after it stays outside.
    QTest::newRow("value ends at a slash") << u"<i itemprop=\"x\">a/b</i>"_s << u"<i \nx: a\nb</i>"_s;
    QTest::newRow("nested element is taken into the value")
        << u"<p itemprop=\"address\"><span>1 Main</span></p>"_s
        << u"<p \naddress: <span>1 Main\n/span></p>"_s;
    // With no ">" on the attribute's line the element is left unchanged.
    QTest::newRow("no closing bracket on the line")
        << u"<p itemprop=\"address\"\r\n>x</p>"_s << u"<p itemprop=\"address\"\r\n>x</p>"_s;
    // &nbsp; in the value is decoded to U+00A0.
    QTest::newRow("character references in the value are decoded")
        << u"<span itemprop=\"addressLocality\">Washington,&nbsp;</span>"_s
        << u"<span \naddressLocality: Washington,\u00A0\n/span>"_s;
    // The &#10; decodes to a line break, which becomes a space so the value stays on one line.
    QTest::newRow("a line break from a reference keeps the value on its line")
        << u"<span itemprop=\"streetAddress\">1 Main St&#10;Suite 5</span>"_s
        << u"<span \nstreetAddress: 1 Main St Suite 5\n/span>"_s;
    // Every itemprop on a line is rewritten, not only the first.
    QTest::newRow("two attributes on one line")
        << u"<a itemprop=\"a\">1</a><a itemprop=\"b\">2</a>"_s << u"<a \na: 1\n/a><a \nb: 2\n/a>"_s;
}

// Only the microdata step runs, so the working text shows its rewrite with no field markers.
void ListingRecordTest::microdataBecomesLines()
{
    QFETCH(QString, block);
    QFETCH(QString, workingText);

    ListingParser entry(block);
    entry.turnMicrodataIntoLines();
    QCOMPARE(entry.workingText(), workingText);
}

// A listing block of nearly 10000 characters of one-line markup, the worst the capture run hands in,
// with hundreds of microdata attributes on one line: every one of them becomes a line of its own.
void ListingRecordTest::longBlockStaysLinear()
{
    // Each span is 37 characters after the 5 of "adr: ", so the loop stops at 268 spans, 9921
    // characters, all on one line.
    QString block = u"adr: "_s;
    while (block.size() < 9900)
        block += u"<span itemprop=\"x\" class=\"y\">v</span>"_s;
    ListingParser entry(block);
    entry.parse();
    // More than 200 matching lines show the rewrite reached far into the block; each holds the
    // class attribute in its name.
    QVERIFY(entry.workingText().count(u"\nx\" class=\"y: v\n"_s) > 200);
}

QTEST_GUILESS_MAIN(ListingRecordTest)
#include "tst_listingrecord.moc"
