// Saved pages from anywhere, read by `harvexa --extract` as a user runs it: pages nested tens of
// thousands of elements deep or holding thousands of nested listing containers are read within a
// bound of time and memory, with the lines a small page of the same shape gives; and pages in the
// charsets browsers know are decoded, a charset nobody can decode being named on stderr.
//
// The program runs as a child process so that its peak memory (ru_maxrss) and processor time can be
// read from wait4. A child that runs away is stopped by an alarm set before it starts.

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

using namespace Qt::StringLiterals;

namespace {

const QByteArray Program = QByteArrayLiteral(HARVEXA_PROGRAM);

// What the bad pages may cost at most, as asked of the reader of saved pages.
constexpr double MaxSeconds = 2.0;
constexpr long MaxPeakKilobytes = 200 * 1024;
// A child still running after this many seconds is ended by SIGALRM.
constexpr unsigned int ChildDeadlineSeconds = 120;

struct ChildRun {
    bool exited = false;
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
    double cpuSeconds = 0;
    long peakKilobytes = 0;
};

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Runs `harvexa --extract page` with its output in files of `dir`.
ChildRun extract(const QString& page, const QTemporaryDir& dir)
{
    const QByteArray outPath = QFile::encodeName(dir.filePath(u"out"_s));
    const QByteArray errPath = QFile::encodeName(dir.filePath(u"err"_s));
    const QByteArray pagePath = QFile::encodeName(page);
    std::vector<char*> argv{const_cast<char*>(Program.constData()), const_cast<char*>("--extract"),
                            const_cast<char*>(pagePath.constData()), nullptr};
    const pid_t pid = fork();
    if (pid == 0) {
        alarm(ChildDeadlineSeconds);
        const int out = open(outPath.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open(errPath.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out < 0 || err < 0 || dup2(out, STDOUT_FILENO) < 0 || dup2(err, STDERR_FILENO) < 0)
            _exit(126);
        execv(argv[0], argv.data());
        _exit(127);
    }
    ChildRun run;
    if (pid < 0)
        return run;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid)
        return run;
    run.exited = WIFEXITED(status);
    run.exitCode = run.exited ? WEXITSTATUS(status) : -1;
    run.out = readAll(dir.filePath(u"out"_s));
    run.err = readAll(dir.filePath(u"err"_s));
    run.cpuSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                     double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    run.peakKilobytes = usage.ru_maxrss;
    return run;
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A listing that stands after the nesting, so the lines show the rest of the page was read.
const QByteArray Listing =
    "<div class=\"info\"><a class=\"business-name\" href=\"https://www.yellowpages.com/"
    "washington-dc/mip/harris-teeter-1\">Harris Teeter</a>"
    "<div class=\"phones phone primary\">(202) 589-0351</div></div>";

QByteArray page(const QByteArray& body)
{
    return "<html><head><title>Results</title></head><body>" + body + "</body></html>";
}

QByteArray nestedDivs(int depth, const QByteArray& inside)
{
    return page("<div>"_ba.repeated(depth) + inside + "</div>"_ba.repeated(depth) + Listing);
}

QByteArray nestedContainers(qsizetype bytes)
{
    const QByteArray container = "<div class=\"info\">x";
    return page(container.repeated(bytes / container.size()));
}

// Containers nested below the depth browsers keep, each holding the whole of a long text.
QByteArray containersAroundText(int containers, int paragraphs)
{
    return page("<div class=\"info\">"_ba.repeated(containers) +
                "<p>word word word</p>"_ba.repeated(paragraphs) + "</div>"_ba.repeated(containers) + Listing);
}

// One listing container holding a long row of inline listing elements: each element's text depends
// on the text before it in the line.
QByteArray inlineElements(int count)
{
    return page("<div class=\"info\">" + "<span class=\"adr\"> x </span>"_ba.repeated(count) + "</div>" + Listing);
}

// A listing line: name, phone, then ten fields of which only the listing page is given.
QByteArray listingLine(const QString& name, const QString& listingPage)
{
    return u"\"%1\",\"\",\"\",\"\",\"\",\"\",\"\",\"%2\",\"\",\"\",\"\",\"\"\r\n"_s.arg(name, listingPage)
        .toUtf8();
}

} // namespace

class SavedPageInputTest : public QObject {
    Q_OBJECT

private slots:
    void badPagesAreReadWithinBounds_data();
    void badPagesAreReadWithinBounds();
    void charsets_data();
    void charsets();

private:
    QTemporaryDir m_dir;
};

void SavedPageInputTest::badPagesAreReadWithinBounds_data()
{
    QTest::addColumn<QByteArray>("bad");
    QTest::addColumn<QByteArray>("small");
    QTest::addColumn<int>("lines"); // result lines of the small page

    QTest::newRow("75,000 nested divs around a noscript")
        << nestedDivs(75000, "<noscript><img src=x></noscript>")
        << nestedDivs(3, "<noscript><img src=x></noscript>") << 1;
    QTest::newRow("75,000 nested divs around a comment")
        << nestedDivs(75000, "<!-- c -->") << nestedDivs(3, "<!-- c -->") << 1;
    QTest::newRow("100,000 nested divs") << nestedDivs(100000, "x") << nestedDivs(3, "x") << 1;
    QTest::newRow("228 KB of nested listing containers")
        << nestedContainers(228 * 1024) << nestedContainers(50 * 19) << 0;
    QTest::newRow("500 nested listing containers around 1 MB of text")
        << containersAroundText(500, 50000) << containersAroundText(5, 50) << 1;
    QTest::newRow("1 MB of inline listing elements in one container")
        << inlineElements(1024 * 1024 / 27) << inlineElements(3) << 1;
}

void SavedPageInputTest::badPagesAreReadWithinBounds()
{
    QFETCH(QByteArray, bad);
    QFETCH(QByteArray, small);
    QFETCH(int, lines);
    QVERIFY(m_dir.isValid());
    const QString badPath = m_dir.filePath(u"bad.html"_s);
    const QString smallPath = m_dir.filePath(u"small.html"_s);
    QVERIFY(writeFile(badPath, bad));
    QVERIFY(writeFile(smallPath, small));

    const ChildRun expected = extract(smallPath, m_dir);
    QVERIFY(expected.exited);
    QCOMPARE(expected.exitCode, 0);
    QCOMPARE(expected.out.count("\r\n"), lines);
    const ChildRun run = extract(badPath, m_dir);
    QVERIFY2(run.exited, "the program did not end normally");
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.out, expected.out);

    qInfo("%.2f s processor time, peak %ld KB", run.cpuSeconds, run.peakKilobytes);
    QVERIFY2(run.cpuSeconds < MaxSeconds, qPrintable(u"took %1 s"_s.arg(run.cpuSeconds)));
    QVERIFY2(run.peakKilobytes < MaxPeakKilobytes, qPrintable(u"peak %1 KB"_s.arg(run.peakKilobytes)));
}

void SavedPageInputTest::charsets_data()
{
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<QByteArray>("name"); // the listing's name in the page's bytes
    QTest::addColumn<QString>("expectedName");
    QTest::addColumn<QByteArray>("expectedErr");

    QTest::newRow("meta charset shift_jis")
        << "<meta charset=\"shift_jis\">"_ba
        << "\x83\x65\x83\x58\x83\x67"_ba << u"\u30c6\u30b9\u30c8"_s << QByteArray();
    QTest::newRow("http-equiv Shift_JIS")
        << "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=Shift_JIS\">"_ba
        << "\x83\x65\x83\x58\x83\x67"_ba << u"\u30c6\u30b9\u30c8"_s << QByteArray();
    QTest::newRow("windows-31j alias") << "<meta charset=windows-31j>"_ba
                                       << "\x82\xA0"_ba << u"\u3042"_s << QByteArray();
    QTest::newRow("windows-1252") << "<meta charset=windows-1252>"_ba
                                  << "Caf\xE9 \x93Y\x94"_ba << u"Caf\u00e9 \u201cY\u201d"_s << QByteArray();
    QTest::newRow("iso-8859-1 reads as windows-1252")
        << "<meta charset=iso-8859-1>"_ba
        << "\x80 Caf\xE9"_ba << u"\u20ac Caf\u00e9"_s << QByteArray();
    QTest::newRow("UTF-8 byte-order mark beats a shift_jis label")
        << "\xEF\xBB\xBF<meta charset=shift_jis>"_ba
        << "\xE3\x81\x82"_ba << u"\u3042"_s << QByteArray();
    QTest::newRow("unknown label is named and read as UTF-8")
        << "<meta charset=\"foo\">"_ba
        << "Caf\xC3\xA9"_ba << u"Caf\u00e9"_s << "harvexa: %1: unknown charset \"foo\", read as UTF-8\r\n"_ba;
}

void SavedPageInputTest::charsets()
{
    QFETCH(QByteArray, head);
    QFETCH(QByteArray, name);
    QFETCH(QString, expectedName);
    QFETCH(QByteArray, expectedErr);
    QVERIFY(m_dir.isValid());

    const QString path = m_dir.filePath(u"page.html"_s);
    const QByteArray link = "https://www.yellowpages.com/mip/shop-1";
    QVERIFY(writeFile(path, head + "<html><body><div class=\"info\"><a class=\"business-name\" href=\"" +
                                link + "\">" + name + "</a></div></body></html>"));
    const ChildRun run = extract(path, m_dir);
    QVERIFY(run.exited);
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(QString::fromUtf8(run.out),
             QString::fromUtf8(listingLine(expectedName, QString::fromLatin1(link))));
    QCOMPARE(run.err, expectedErr.replace("%1", QFile::encodeName(path)));
}

QTEST_GUILESS_MAIN(SavedPageInputTest)
#include "tst_savedpageinput.moc"
