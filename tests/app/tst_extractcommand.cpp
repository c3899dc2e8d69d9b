// The harvexa program's offline extraction, run as a user runs it: the bytes it writes, the order of
// the pages, the base address, the number of workers, and what happens on a file it cannot read.

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <support/ProgramRun.h>

using namespace Qt::StringLiterals;

namespace {

const QString Program = QStringLiteral(HARVEXA_PROGRAM);
const QString Samples = QStringLiteral(HVX_SOURCE_DIR "/resources/samples/");
const QString RealPages = QStringLiteral(HVX_FIXTURES_DIR "/real/");

using RunResult = hvx::test::ProgramRun;

RunResult harvexa(const QStringList& arguments)
{
    // Every test starts the program through here, each run as its own process, with 60000 handed
    // to RunProgram; the largest run reads 72 pages.
    return hvx::test::RunProgram(Program, arguments, 60000);
}

// Splits on '\n' only, so each line keeps the '\r' of its CRLF ending. A final newline leaves one
// empty element, which is dropped: "a\r\nb\r\n" gives ["a\r", "b\r"], and empty output gives an
// empty list rather than [""].
QList<QByteArray> linesOf(const QByteArray& out)
{
    QList<QByteArray> lines = out.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// Counts the places where needle occurs in the page without overlapping. An unopenable page gives
// -1, so an expected total built from it goes wrong and the comparison fails instead of passing
// quietly.
int countOf(const QString& file, const QByteArray& needle)
{
    QFile page(file);
    return page.open(QIODevice::ReadOnly) ? int(page.readAll().count(needle)) : -1;
}

} // namespace

// QtTest runs each private slot as a test in declaration order, and each foo_data slot supplies
// the rows that foo fetches with QFETCH.
class ExtractCommandTest : public QObject {
    Q_OBJECT

private slots:
    void samplePagesInOrder();
    void baseAddressResolvesLinks_data();
    void baseAddressResolvesLinks();
    void unreadableFileStopsTheRun();
    void workersKeepTheOneWorkerOutput_data();
    void workersKeepTheOneWorkerOutput();
    void unreadableFileAmongManyStopsAfterTheFilesBefore();
    void usageErrors_data();
    void usageErrors();
    void helpAndVersion();
};

void ExtractCommandTest::samplePagesInOrder()
{
    const QStringList pages{Samples + u"results-p1.html"_s, Samples + u"results-p2.html"_s,
                            Samples + u"results-p3.html"_s};
    const RunResult run = harvexa(QStringList{u"--extract"_s} + pages);

    QCOMPARE(run.exitCode, 0);
    QVERIFY(run.err.isEmpty());
    // The output must not begin with a UTF-8 byte order mark.
    QVERIFY(!run.out.startsWith("\xEF\xBB\xBF"));
    QVERIFY(run.out.endsWith("\r\n"));

    const QList<QByteArray> lines = linesOf(run.out);
    int expected = 0;
    for (const QString& page : pages)
        expected += countOf(page, "class=\"info\""); // one line per listing, none for the page around them
    // Listings from all three pages together, with no header or blank lines.
    QCOMPARE(lines.size(), expected);
    for (const QByteArray& line : lines) {
        // Because linesOf splits on '\n' alone, a line ending in "\"\r" shows both the closing
        // quote of the last field and the CRLF ending.
        QVERIFY2(line.endsWith("\"\r"), line.constData());
        // Eleven "," separators mean twelve quoted fields on every line.
        QCOMPARE(line.count("\",\""), 11);
    }

    // The pages come out in the order given, each page's listings one after another.
    QVERIFY(lines.at(0).startsWith("\"Slice Express Delivery\",\"(415) 555-0901\""));
    QVERIFY(lines.at(1).startsWith("\"Golden Crust Pizzeria\",\"(415) 555-0102\",\"134 Market St\""));
    // Page 2 repeats page 1's sponsored listing first.
    QVERIFY(lines.at(11).startsWith("\"Slice Express Delivery\",\"(415) 555-0901\""));
    QVERIFY(lines.at(12).startsWith("\"Castro Corner Pizza\",\"(415) 555-0112\",\"304 Judah St\""));
    QVERIFY(lines.at(22).startsWith("\"Bernal Heights Pies\",\"(415) 555-0122\",\"474 Howard St\""));
    // Microdata ZIP codes carry a no-break space, written as UTF-8.
    QVERIFY(run.out.contains("\"\xC2\xA0"
                             "94122\""));
}

void ExtractCommandTest::baseAddressResolvesLinks_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QByteArray>("listingPage");

    // With an absolute --base-url, the page's relative listing links resolve against that address.
    QTest::newRow("against the page's own address")
        << QStringList{u"--base-url"_s,
                       u"https://www.yellowpages.com/search?search_terms=supermarket&geo_location_terms=Washington%2C%20DC"_s}
        << QByteArray(
               "\"https://www.yellowpages.com/washington-dc/mip/harris-teeter-470334247?lid=470334247\"");
    // Without --base-url, links resolve against the file itself, so the expected link is a file:
    // URL built from a root path plus the query.
    QTest::newRow("against the file")
        << QStringList{}
        << (QByteArray("\"") +
            QUrl::fromLocalFile(u"/washington-dc/mip/harris-teeter-470334247"_s).toEncoded() +
            "?lid=470334247\"");
}

void ExtractCommandTest::baseAddressResolvesLinks()
{
    QFETCH(QStringList, options);
    QFETCH(QByteArray, listingPage);

    const RunResult run = harvexa(QStringList{u"--extract"_s} + options +
                                  QStringList{RealPages + u"search_supermarket_washingtondc_2017_p1.html"_s});
    QCOMPARE(run.exitCode, 0);
    const QList<QByteArray> lines = linesOf(run.out);
    // That saved page holds 30 listings, and the first line carries the first listing's link.
    QCOMPARE(lines.size(), 30);
    QVERIFY2(lines.at(0).contains(listingPage), lines.at(0).constData());
}

void ExtractCommandTest::unreadableFileStopsTheRun()
{
    QTemporaryDir dir;
    const QString missing = dir.filePath(u"no-such-page.html"_s);
    // The missing file sits between two readable ones: p3 is written in full, and p1 after it must
    // not be read at all.
    const RunResult run =
        harvexa({u"--extract"_s, Samples + u"results-p3.html"_s, missing, Samples + u"results-p1.html"_s});

    QCOMPARE(run.exitCode, 1);
    // Standard output holds exactly p3's lines, counted the same way as in samplePagesInOrder.
    QCOMPARE(linesOf(run.out).size(), countOf(Samples + u"results-p3.html"_s, "class=\"info\""));
    // A single one-line message that names the missing path.
    QCOMPARE(run.err.count('\n'), 1);
    QVERIFY2(run.err.contains(missing.toUtf8()), run.err.constData());
}

void ExtractCommandTest::workersKeepTheOneWorkerOutput_data()
{
    QTest::addColumn<QStringList>("workers");

    // With no --jobs option at all.
    QTest::newRow("one per core") << QStringList{};
    QTest::newRow("two") << QStringList{u"--jobs"_s, u"2"_s};
    QTest::newRow("more workers than cores") << QStringList{u"--jobs"_s, u"5"_s};
    // The "--jobs=N" form with an equals sign is accepted as well as the two-argument form.
    QTest::newRow("more workers than files") << QStringList{u"--jobs=64"_s};
}

// Many pages of different sizes, so that later, smaller pages are finished before earlier ones: the
// lines still come out in the order of the files, byte for byte as one worker writes them.
void ExtractCommandTest::workersKeepTheOneWorkerOutput()
{
    QFETCH(QStringList, workers);

    QStringList pages;
    // Twelve rounds of six pages give 72 files, mixing large saved pages with small samples.
    for (int round = 0; round < 12; ++round) {
        pages << RealPages + u"search_supermarket_washingtondc_2017_p1.html"_s
              << Samples + u"results-p2.html"_s
              << RealPages + u"search_interiordesigners_atlanta_2022_p1.html"_s
              << Samples + u"results-p1.html"_s << RealPages + u"search_pizzeria_sanfrancisco_2023_p1.html"_s
              << Samples + u"results-p3.html"_s;
    }
    const RunResult oneWorker = harvexa(QStringList{u"--extract"_s, u"--jobs"_s, u"1"_s} + pages);
    QCOMPARE(oneWorker.exitCode, 0);
    int expected = 0;
    for (const QString& page : pages)
        expected += countOf(page, "class=\"info\"");
    // Only a lower bound here, but it rules out an empty one-worker output, which would make the
    // byte comparison below pass for nothing.
    QVERIFY(linesOf(oneWorker.out).size() >= expected);

    const RunResult run = harvexa(QStringList{u"--extract"_s} + workers + pages);
    QCOMPARE(run.exitCode, 0);
    QVERIFY(run.err.isEmpty());
    // Comparing sizes first reports two lengths on failure rather than two whole outputs.
    QCOMPARE(run.out.size(), oneWorker.out.size());
    QVERIFY(run.out == oneWorker.out);
}

// A missing file late in a long list, read while the pages before it are still being read: the run
// writes exactly the lines of the files before it, then the one message, and nothing of the files after.
void ExtractCommandTest::unreadableFileAmongManyStopsAfterTheFilesBefore()
{
    QTemporaryDir dir;
    const QString missing = dir.filePath(u"no-such-page.html"_s);
    // Ten readable files, then the missing one, then ten copies of p2 that must never show up in
    // the output.
    QStringList before;
    for (int round = 0; round < 5; ++round)
        before << RealPages + u"search_supermarket_washingtondc_2017_p1.html"_s
               << Samples + u"results-p1.html"_s;
    QStringList after;
    for (int round = 0; round < 10; ++round)
        after << Samples + u"results-p2.html"_s;

    // The reference is a run over the files before the missing one only; it must succeed.
    const RunResult linesBefore = harvexa(QStringList{u"--extract"_s, u"--jobs"_s, u"1"_s} + before);
    QCOMPARE(linesBefore.exitCode, 0);
    // One worker gives the plain sequential case, while two and four read files ahead of the
    // missing one.
    for (const QString& jobs : {u"1"_s, u"2"_s, u"4"_s}) {
        const RunResult run =
            harvexa(QStringList{u"--extract"_s, u"--jobs"_s, jobs} + before + QStringList{missing} + after);
        QCOMPARE(run.exitCode, 1);
        // Byte-equal to the reference, so nothing from the files after it slipped out.
        QVERIFY2(run.out == linesBefore.out, qPrintable(u"with %1 workers"_s.arg(jobs)));
        QCOMPARE(run.err.count('\n'), 1);
        QVERIFY2(run.err.contains(missing.toUtf8()), run.err.constData());
    }
}

void ExtractCommandTest::usageErrors_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("message");

    QTest::newRow("no file") << QStringList{u"--extract"_s} << QByteArray("at least one FILE");
    QTest::newRow("relative base address")
        << QStringList{u"--extract"_s, u"--base-url"_s, u"search?x=1"_s, Samples + u"results-p1.html"_s}
        << QByteArray("absolute address");
    // The message must repeat the misspelled option.
    QTest::newRow("unknown option") << QStringList{u"--extrakt"_s} << QByteArray("extrakt");
    // Zero, a negative number, a word and an empty string are each rejected with the same message.
    for (const QString& jobs : {u"0"_s, u"-2"_s, u"two"_s, u""_s}) {
        // The row is named after the value, for example --jobs "two".
        QTest::addRow("--jobs \"%s\"", qPrintable(jobs))
            << QStringList{u"--extract"_s, u"--jobs"_s, jobs, Samples + u"results-p1.html"_s}
            << QByteArray("--jobs needs a whole number");
    }
}

void ExtractCommandTest::usageErrors()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, message);

    const RunResult run = harvexa(arguments);
    QCOMPARE(run.exitCode, 1);
    // A usage error writes nothing to standard output; everything goes to the error stream.
    QVERIFY(run.out.isEmpty());
    QVERIFY2(run.err.contains(message), run.err.constData());
}

void ExtractCommandTest::helpAndVersion()
{
    const RunResult help = harvexa({u"--help"_s});
    QCOMPARE(help.exitCode, 0);
    QVERIFY(help.out.contains("--extract"));
    QVERIFY(help.out.contains("--base-url"));
    // Help must show --jobs together with its argument name.
    QVERIFY(help.out.contains("--jobs <N>"));

    const RunResult version = harvexa({u"--version"_s});
    QCOMPARE(version.exitCode, 0);
    QVERIFY(version.out.startsWith("Harvexa "));
}

// The test itself needs no GUI, because the program runs in a separate process.
QTEST_GUILESS_MAIN(ExtractCommandTest)
#include "tst_extractcommand.moc"
