// The small helpers under the extraction: line-break removal, the e-mail finder, the pattern
// engine's line and Unicode rules, and the waits that keep events flowing.

#include <extract/Pattern.h>
#include <extract/TextHelpers.h>
#include <platform/Pumping.h>

#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;

// Each slot is a test: the ones with a `_data` partner run once per row that the partner adds,
// fetching that row's columns by name.
class TextHelpersTest : public QObject {
    Q_OBJECT

private slots:
    void stripLineBreaks_data();
    void stripLineBreaks();
    void extractEmail_data();
    void extractEmail();
    void dotStopsAtEveryLineBreak_data();
    void dotStopsAtEveryLineBreak();
    void replaceAllIsLeftToRightWithoutOverlap();
    void caseOnlyWhereAsked();
    void invalidUtf16NeverFails();
    void invalidPatternIsReported();
    void waitDeliversEventsBeforeItEnds();
    void zeroWaitDeliversNothing();
};

void TextHelpersTest::stripLineBreaks_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    QTest::newRow("empty") << QString() << QString();
    // CR, LF and tab all count as line breaks here, so a text made only of them comes back empty.
    QTest::newRow("only line breaks") << u"\r\n\t\n\r"_s << QString();
    QTest::newRow("words run together") << u"Pizza\r\nBar\tGrill"_s << u"PizzaBarGrill"_s;
    // A plain space, the no-break space U+00A0, the line separator U+2028 and the vertical tab are
    // all expected back unchanged, unlike the CR, LF and tab of the rows above.
    QTest::newRow("other white space stays") << u" a\u00A0b\u2028c\vd "_s << u" a\u00A0b\u2028c\vd "_s;
}

void TextHelpersTest::stripLineBreaks()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(hvx::StripLineBreaks(text), expected);
}

void TextHelpersTest::extractEmail_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    QTest::newRow("none") << u"call us"_s << QString();
    QTest::newRow("two addresses: the first") << u"a@b.com or c@d.org"_s << u"a@b.com"_s;
    // An address needs a dot somewhere after the at sign, so "user@localhost" gives nothing.
    QTest::newRow("no dot after the at sign") << u"user@localhost"_s << QString();
    QTest::newRow("longest run before the at sign")
        << u"mailto:first.last-1_x@mail.acme.example\">"_s << u"first.last-1_x@mail.acme.example"_s;
    QTest::newRow("image name") << u"<img src=\"/i/logo@2x.png\">"_s << u"logo@2x.png"_s;
    QTest::newRow("non-ASCII letters end the name") << u"jürgen@web.de"_s << u"rgen@web.de"_s;
    // The Arabic-Indic digits U+0661 and U+0662 are not taken as name characters, so nothing
    // stands before the at sign and no address is found.
    QTest::newRow("non-ASCII digits are no digits") << u"\u0661\u0662@x.com"_s << QString();
    QTest::newRow("trailing dot is not a label") << u"bob@acme.example."_s << u"bob@acme.example"_s;
}

void TextHelpersTest::extractEmail()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(hvx::ExtractEmail(text), expected);
}

void TextHelpersTest::dotStopsAtEveryLineBreak_data()
{
    QTest::addColumn<QString>("lineBreak");

    QTest::newRow("CR") << u"\r"_s;
    QTest::newRow("LF") << u"\n"_s;
    QTest::newRow("VT") << u"\v"_s;
    QTest::newRow("FF") << u"\f"_s;
    QTest::newRow("NEL") << u"\u0085"_s;
    QTest::newRow("LS") << u"\u2028"_s;
    QTest::newRow("PS") << u"\u2029"_s;
}

void TextHelpersTest::dotStopsAtEveryLineBreak()
{
    QFETCH(QString, lineBreak);
    // Static, so the pattern is compiled once and shared by all seven rows.
    static const hvx::Pattern restOfLine(u"city: (.+)");
    // If "." crossed the break, the greedy ".+" would capture "Reno" plus the break plus "NV";
    // only "Reno" proves the match stopped at the break.
    const QString text = u"city: Reno"_s + lineBreak + u"NV"_s;
    const auto match = restOfLine.search(text);
    QVERIFY(match);
    QCOMPARE(match->captured(1), u"Reno"_s);
}

void TextHelpersTest::replaceAllIsLeftToRightWithoutOverlap()
{
    const hvx::Pattern pair(u"([a-z])([A-Z])");
    const auto split = [](const hvx::PatternMatch& m) -> QString {
        return m.captured(1) + u", "_s + m.captured(2);
    };
    // "aBcDeF" matches "aB", "cD" and "eF", each replaced by "a, B" and so on, giving "a, Bc, De,
    // F".
    QCOMPARE(pair.replaceAll(u"aBcDeF"_s, split), u"a, Bc, De, F"_s);
    // After "aB" the search resumes at "C", so "BC" is never a second pair: matches do not
    // overlap.
    QCOMPARE(pair.replaceAll(u"aBC"_s, split), u"a, BC"_s);
    QCOMPARE(pair.replaceAll(u"nothing"_s, split), u"nothing"_s);

    const hvx::Pattern maybeEmpty(u"x*");
    // "x*" on "axb": an empty match before "a" gives "-", "x" gives "-", the empty match before
    // "b" gives "-", and the empty match at the end gives "-". The result is "-a--b-", so an empty
    // match right after a non-empty one still counts.
    QCOMPARE(maybeEmpty.replaceAll(u"axb"_s, [](const hvx::PatternMatch&) { return u"-"_s; }), u"-a--b-"_s);
}

void TextHelpersTest::caseOnlyWhereAsked()
{
    const hvx::Pattern exact(u"itemprop");
    const hvx::Pattern caseless(u"itemprop", hvx::Pattern::CaseInsensitive);
    // Patterns are case-sensitive unless CaseInsensitive is passed.
    QVERIFY(!exact.search(u"ITEMPROP"));
    QVERIFY(caseless.search(u"ITEMPROP"));
}

void TextHelpersTest::invalidUtf16NeverFails()
{
    // A block cut at 10000 code units can end in half a surrogate pair.
    QString text = u"phone: 555"_s;
    // A lone high surrogate with no low half after it. The capture is only required to start with
    // "555", whatever is done with that half.
    text.append(QChar(0xD83D));
    static const hvx::Pattern phone(u"phone: (.+)");
    const auto match = phone.search(text);
    QVERIFY(match);
    QVERIFY(match->captured(1).startsWith(u"555"_s));
}

void TextHelpersTest::invalidPatternIsReported()
{
    // The unclosed group makes the constructor throw PatternError rather than build a pattern that
    // never matches.
    QVERIFY_THROWS_EXCEPTION(hvx::PatternError, hvx::Pattern(u"(unclosed"));
}

void TextHelpersTest::waitDeliversEventsBeforeItEnds()
{
    bool stopPressed = false;
    qint64 pressedAfterMs = -1;
    QElapsedTimer clock;
    clock.start();
    // The timer fires at about 50 ms. It can only run if WaitPumping delivers events while it
    // waits, and the check below shows it did so before the wait was over.
    QTimer::singleShot(50, this, [&] {
        stopPressed = true;
        pressedAfterMs = clock.elapsed();
    });

    hvx::WaitPumping(300);

    QVERIFY(stopPressed);
    QVERIFY(pressedAfterMs < 300);
    QVERIFY(clock.elapsed() >= 300);
}

void TextHelpersTest::zeroWaitDeliversNothing()
{
    bool delivered = false;
    // A zero-interval timer is only queued. WaitPumping(0) must return without delivering it, and
    // ProcessPendingMessages is what delivers it.
    QTimer::singleShot(0, this, [&] { delivered = true; });
    hvx::WaitPumping(0);
    QVERIFY(!delivered);
    hvx::ProcessPendingMessages();
    QVERIFY(delivered);
}

QTEST_GUILESS_MAIN(TextHelpersTest)
#include "tst_texthelpers.moc"
