// Character references in text cut from markup, decoded as a browser's parser decodes them in text
// between tags, and everything around them left as it stands.

#include <browser/CharacterReferences.h>

#include <QTest>

using namespace Qt::StringLiterals;

// Feeds each row's text to DecodeCharacterReferences and compares the whole result, so the text
// around a reference must come back unchanged.
class CharacterReferencesTest : public QObject {
    Q_OBJECT

private slots:
    void decodes_data();
    void decodes();
};

void CharacterReferencesTest::decodes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    QTest::newRow("no reference") << u"1201 1st St NE"_s << u"1201 1st St NE"_s;
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("no-break space after a city") << u"Washington,&nbsp;"_s << u"Washington,\u00A0"_s;
    QTest::newRow("ampersand") << u"Tom &amp; Jerry"_s << u"Tom & Jerry"_s;
    QTest::newRow("decimal and hexadecimal apostrophes") << u"Joe&#39;s &#x27;n&#X27;"_s << u"Joe's 'n'"_s;
    QTest::newRow("upper-case name that exists") << u"&AMP;&LT;"_s << u"&<"_s;
    // Names are case-sensitive: "&AMP;" exists, but "&Amp;" does not and stays as written.
    QTest::newRow("name in the wrong case") << u"&Amp;"_s << u"&Amp;"_s;
    QTest::newRow("legacy name without semicolon") << u"&amp &copy2016 &nbspx"_s << u"& ©2016 \u00A0x"_s;
    QTest::newRow("newer name needs its semicolon") << u"&hellip &hellip;"_s << u"&hellip \u2026"_s;
    // "&notit;" matches no full name, so the longest legacy name at its start, "not", is decoded
    // and "it;" stays.
    QTest::newRow("longest legacy prefix") << u"&notit;"_s << u"\u00ACit;"_s;
    QTest::newRow("name of two characters") << u"&NotEqualTilde;"_s << u"\u2242\u0338"_s;
    // An ampersand followed by no name or digits, including "&#;" and "&#x;", stays literal.
    QTest::newRow("bare ampersands") << u"AT&T & &&amp; &#; &#x;"_s << u"AT&T & && &#; &#x;"_s;
    QTest::newRow("Windows-1252 dash") << u"9&#150;5"_s << u"9\u20135"_s;
    QTest::newRow("null and surrogate become replacement characters")
        << u"&#0;&#xD800;&#x110000;"_s << u"\uFFFD\uFFFD\uFFFD"_s;
    QTest::newRow("outside the basic plane") << u"&#x1F355;"_s << u"\U0001F355"_s;
    QTest::newRow("markup, line breaks and controls around a reference stay")
        << u"<b>\r\n\u0001 a&lt;b\u0000 </b>"_s << u"<b>\r\n\u0001 a<b\u0000 </b>"_s;
    // Decoding is one pass: "&amp;" becomes "&", and the "amp;" after it is not read again.
    QTest::newRow("a decoded ampersand is not decoded again") << u"&amp;amp;"_s << u"&amp;"_s;
}

void CharacterReferencesTest::decodes()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(hvx::DecodeCharacterReferences(text), expected);
}

QTEST_GUILESS_MAIN(CharacterReferencesTest)
#include "tst_characterreferences.moc"
