// Result lines: the twelve quoted fields of a record, and the lines a page text gives.

#include <capture/PageRecords.h>
#include <extract/uYellowPagesMAY2016.h>

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

QString lineOf(const QString& block)
{
    hvx::TYellowPagesEntry entry(block);
    entry.Execute();
    return hvx::ResultLineText(hvx::ListingRecordOf(entry));
}

const QString EmptyLine = u"\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\""_s;

} // namespace

class ResultLineTest : public QObject {
    Q_OBJECT

private slots:
    void resultLine_data();
    void resultLine();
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
    QTest::newRow("fields in column order")
        << u"business-namename: Acme\r\nYPage: https://yp.example/mip/acme\r\nphone: (415) 555-0100\r\n"
           u"street-address: 1 Main St\r\nlocality: San Francisco\r\nadr: 1 Main St, San Francisco, CA "
           u"94110\r\n"
           u"track-visit-website: http://acme.example/\r\ncategories: PizzaBars\r\n"
           u"email: <a href=\"mailto:hi@acme.example\">Mail</a>\r\n"_s
        << u"\"Acme\",\"(415) 555-0100\",\"1 Main St\",\"94110\",\"San "
           u"Francisco\",\"CA\",\"http://acme.example/\","
           u"\"https://yp.example/mip/acme\",\"hi@acme.example\",\"\",\"\",\"Pizza, Bars\""_s;
    QTest::newRow("ZIP from microdata keeps its no-break space")
        << u"<span itemprop=\"postalCode\">20002</span>"_s
        << u"\"\",\"\",\"\",\"\u00A020002\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\""_s;
    QTest::newRow("quotes inside a value are doubled")
        << u"business-namename: Joe's \"Best\" Pizza\r\nlocality: a\",\"b\r\n"_s
        << u"\"Joe's \"\"Best\"\" Pizza\",\"\",\"\",\"\",\"a\"\",\"\"b\",\"\",\"\",\"\",\"\",\"\",\"\",\"\""_s;
    QTest::newRow("commas stay inside their field")
        << u"locality: Washington, DC\r\n"_s
        << u"\"\",\"\",\"\",\"\",\"Washington, DC\",\"\",\"\",\"\",\"\",\"\",\"\",\"\""_s;
}

void ResultLineTest::resultLine()
{
    QFETCH(QString, block);
    QFETCH(QString, line);
    QCOMPARE(lineOf(block), line);
}

void ResultLineTest::linesOfPage_data()
{
    QTest::addColumn<QString>("pageText");
    QTest::addColumn<QStringList>("lines");

    QTest::newRow("page without listings gives no line") << QString() << QStringList{};
    QTest::newRow("one line per block with a value, the part before the first container included")
        << u"phone: 1\r\n-+§+--+-+- org: A\r\nphone: 2\r\n-+§+--+-+- org: B\r\n"_s
        << QStringList{u"\"\",\"1\""_s + EmptyLine.mid(5), u"\"\",\"2\""_s + EmptyLine.mid(5)};

    // A block is parsed from its first 10000 UTF-16 code units: a tag beyond them is lost and a value
    // across the limit is cut.
    const QString filler(9989, u'x');
    QTest::newRow("value across the block limit is cut")
        << u"§"_s + filler + u"\nphone: 5551234567\r\n"_s
        << QStringList{u"\"\",\"555\""_s + EmptyLine.mid(5)};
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
    const QString pizza = u"\U0001F355"_s;
    const QString value = QString(9988, u'x') + pizza + pizza;
    const QStringList lines = hvx::ResultLinesOfPage(u"§phone: "_s + value + pizza);
    QCOMPARE(lines.size(), 1);
    QCOMPARE(lines.at(0), u"\"\",\""_s + value + u"\","_s + EmptyLine.mid(6));
}

void ResultLineTest::stopEndsThePage()
{
    const QString pageText = u"phone: 1\r\n-+§+--+-+- org: A\r\n-+§+--+-+- org: B\r\n"_s;
    int asked = 0;
    const QStringList lines = hvx::ResultLinesOfPage(pageText, [&asked] { return ++asked > 1; });
    QCOMPARE(lines, QStringList{u"\"\",\"1\""_s + EmptyLine.mid(5)});

    QVERIFY(hvx::ResultLinesOfPage(pageText, [] { return true; }).isEmpty());
}

QTEST_GUILESS_MAIN(ResultLineTest)
#include "tst_resultline.moc"
