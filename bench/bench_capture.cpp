// How a capture without a window behaves against a loopback copy of the directory, measured on the
// real program (`harvexa --capture`) as a user runs it:
//
//  1. pages per minute at the program's own pacing (no pause before the first page);
//  2. STOP latency: SIGTERM at random moments of runs over a site where one page's picture never
//     arrives and one page is slow, timed to the "Stopped: N lines kept" line and to the exit;
//  3. kill -9 at random moments: the lines of every page reported finished before the kill must be
//     in the file, nothing twice; then --resume must finish the file with every page exactly once.
//
//     bench_capture [STOPS [KILLS [SEED]]]        (defaults: 20 stops, 10 kills)
//
// The pages are the bundled sample page, one per address, each with listings of its own so that a
// line tells which page it came from.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include <support/FixtureServer.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <vector>

using namespace Qt::StringLiterals;
using hvx::test::FixtureResponse;

namespace {

const QString SamplePage = QStringLiteral(HVX_SOURCE_DIR "/resources/samples/results-p1.html");

QByteArray readAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(path));
    return file.readAll();
}

// A site of `pages` result pages at /site/p1.html ... linked by "Next". `slowPage` answers after
// 3 s; `stalledPicturePage` carries a picture that never arrives. 0: none.
class Site final {
public:
    Site(hvx::test::FixtureServer& server, int pages, int slowPage = 0, int stalledPicturePage = 0)
        : m_pages(pages)
    {
        const QByteArray sample = readAll(SamplePage);
        server.addRoute(u"/stall.png"_s, {200, {}, {}, 0, FixtureResponse::Delivery::Stall});
        for (int page = 1; page <= pages; ++page) {
            QByteArray html = sample;
            // Listing pages of their own, so each page's lines differ from every other's.
            html.replace("/mip/", QByteArray("/mip/p" + QByteArray::number(page) + "-"));
            const QByteArray next =
                "<a class=\"next ajax-page\" href=\"results-p2.html\" data-page=\"2\">Next</a>";
            if (!html.contains(next))
                qFatal("the sample page's Next link has changed");
            // The last page has no "Next" at all.
            html.replace(next, page < pages ? QByteArray("<a class=\"next ajax-page\" href=\"p" +
                                                         QByteArray::number(page + 1) + ".html\">Next</a>")
                                            : QByteArray());
            if (page == stalledPicturePage)
                html.replace("</body>", "<img src=\"/stall.png\" alt=\"\"></body>");
            server.addRoute(
                u"/site/p%1.html"_s.arg(page),
                {200, {{"Content-Type", "text/html; charset=utf-8"}}, html, page == slowPage ? 3000 : 0});
        }
    }

    int pages() const { return m_pages; }

private:
    int m_pages;
};

// A running `harvexa --capture`, its standard error read line by line with the time each came.
class Capture final {
public:
    explicit Capture(const QStringList& arguments)
    {
        m_process.setProgram(QStringLiteral(HARVEXA_PROGRAM));
        m_process.setArguments(arguments);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(u"DISPLAY"_s);
        m_process.setProcessEnvironment(environment);
        QObject::connect(&m_process, &QProcess::readyReadStandardError, [this] { readLines(); });
        m_clock.start();
        m_process.start();
    }

    // Lets the server (on this thread) answer until `done` or the time is up.
    template <typename Done> bool waitFor(Done done, int timeoutMs)
    {
        if (done())
            return true;
        QEventLoop loop;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (done())
                loop.quit();
        });
        poll.start(5);
        QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
        loop.exec();
        return done();
    }

    // When a line holding `text` came, in ms since the start; -1 when none has.
    qint64 lineTime(const QString& text) const
    {
        for (const auto& [time, line] : m_lines) {
            if (line.contains(text))
                return time;
        }
        return -1;
    }
    int pagesReported() const
    {
        static const QRegularExpression pageLine(u"^page (\\d+): "_s);
        int pages = 0;
        for (const auto& line : m_lines) {
            const auto match = pageLine.match(line.second);
            if (match.hasMatch())
                pages = std::max(pages, match.captured(1).toInt());
        }
        return pages;
    }
    qint64 now() const { return m_clock.elapsed(); }
    bool running() const { return m_process.state() != QProcess::NotRunning; }
    void signal(int number) { ::kill(pid_t(m_process.processId()), number); }
    int exitCode() const { return m_process.exitCode(); }
    QString errors() const
    {
        QString all;
        for (const auto& line : m_lines)
            all += line.second + u'\n';
        return all;
    }

private:
    void readLines()
    {
        m_pending += m_process.readAllStandardError();
        qsizetype end;
        while ((end = m_pending.indexOf('\n')) >= 0) {
            m_lines.append({m_clock.elapsed(), QString::fromUtf8(m_pending.left(end))});
            m_pending.remove(0, end + 1);
        }
    }

    QProcess m_process;
    QElapsedTimer m_clock;
    QByteArray m_pending;
    QList<std::pair<qint64, QString>> m_lines;
};

QStringList captureArguments(const hvx::test::FixtureServer& server, const QString& output)
{
    return {u"--capture"_s, server.url(u"/site/p1.html"_s).toString(), u"--output"_s, output, u"--pause"_s,
            u"0"_s};
}

// The lines a complete capture of the site gives, page by page, taken from a run that finished.
QList<QByteArray> linesOf(const QString& path)
{
    QList<QByteArray> lines = readAll(path).split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

double median(std::vector<qint64> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? double(values[n / 2]) : (double(values[n / 2 - 1]) + double(values[n / 2])) / 2.0;
}

void pagesPerMinute(hvx::test::FixtureServer& server, const QTemporaryDir& dir)
{
    const Site site(server, 8);
    Capture run(captureArguments(server, dir.filePath(u"rate.csv"_s)));
    run.waitFor([&] { return !run.running(); }, 300000);
    const qint64 first = run.lineTime(u"page 1: "_s);
    const qint64 last = run.lineTime(u"page 8: "_s);
    if (run.exitCode() != 0 || first < 0 || last < 0) {
        std::printf("pages per minute: the run failed:\n%s\n", qPrintable(run.errors()));
        return;
    }
    std::printf("Pages per minute at the default pacing (8 pages, loopback):\n");
    std::printf(
        "  page 1 read %.1f s after start; pages 1 -> 8 in %.1f s: %.1f pages/min (%.2f s a page)\n\n",
        double(first) / 1000.0, double(last - first) / 1000.0, 7.0 * 60000.0 / double(last - first),
        double(last - first) / 7000.0);
}

void stopLatency(hvx::test::FixtureServer& server, const QTemporaryDir& dir, int stops,
                 QRandomGenerator& random)
{
    // Page 3's picture never arrives: a stop there is a stop during a stalled load.
    const Site site(server, 4, 2, 3);
    std::vector<qint64> toMessage;
    std::vector<qint64> toExit;
    int stalled = 0;
    std::printf("STOP latency, SIGTERM at random moments (4 pages; page 2 slow, page 3 stalls):\n");
    for (int stop = 0; stop < stops; ++stop) {
        Capture run(captureArguments(server, dir.filePath(u"stop-%1.csv"_s.arg(stop))));
        if (!run.waitFor([&] { return run.lineTime(u"harvexa: loading"_s) >= 0 || !run.running(); }, 60000)) {
            std::printf("  run %d: no start\n", stop);
            continue;
        }
        // From the first load to well into page 3's stall (which ends the run after 60 s).
        const qint64 at = run.now() + 200 + qint64(random.bounded(20000));
        run.waitFor([&] { return run.now() >= at || !run.running(); }, 60000);
        if (!run.running()) {
            std::printf("  run %d: ended before the stop\n", stop);
            continue;
        }
        const int pagesBefore = run.pagesReported();
        const qint64 sent = run.now();
        run.signal(SIGTERM);
        run.waitFor([&] { return !run.running(); }, 60000);
        const qint64 said = run.lineTime(u"Stopped: "_s);
        if (said < 0) {
            std::printf("  run %d: no \"Stopped\" line:\n%s\n", stop, qPrintable(run.errors()));
            continue;
        }
        toMessage.push_back(said - sent);
        toExit.push_back(run.now() - sent);
        if (pagesBefore == 2)
            ++stalled; // waiting for page 3, whose picture never comes
        std::printf("  run %2d: stopped %5.1f s in, after %d pages: \"Stopped\" after %4lld ms, exit after "
                    "%4lld ms\n",
                    stop, double(sent) / 1000.0, pagesBefore, said - sent, run.now() - sent);
    }
    if (toMessage.empty())
        return;
    std::printf(
        "  %zu stops (%d while page 3 stalled): to \"Stopped\" median %.0f ms, max %lld ms; to exit median "
        "%.0f ms, max %lld ms\n\n",
        toMessage.size(), stalled, median(toMessage), *std::max_element(toMessage.begin(), toMessage.end()),
        median(toExit), *std::max_element(toExit.begin(), toExit.end()));
}

void killedRuns(hvx::test::FixtureServer& server, const QTemporaryDir& dir, int kills,
                QRandomGenerator& random)
{
    const Site site(server, 4, 2);
    const QString completePath = dir.filePath(u"complete.csv"_s);
    {
        Capture complete(captureArguments(server, completePath));
        complete.waitFor([&] { return !complete.running(); }, 300000);
    }
    const QList<QByteArray> all = linesOf(completePath);
    // The lines of pages 1..n, from the complete file: each page gives the same count here.
    const auto firstPages = [&all, &site](int pages) {
        return all.mid(0, all.size() * pages / site.pages());
    };

    std::printf("kill -9 at random moments (4 pages, page 2 slow), then --resume:\n");
    qsizetype lostInAll = 0;
    int exact = 0;
    for (int kill = 0; kill < kills; ++kill) {
        const QString output = dir.filePath(u"killed-%1.csv"_s.arg(kill));
        Capture run(captureArguments(server, output));
        run.waitFor([&] { return run.lineTime(u"harvexa: loading"_s) >= 0 || !run.running(); }, 60000);
        const qint64 at = run.now() + qint64(random.bounded(16000));
        run.waitFor([&] { return run.now() >= at || !run.running(); }, 60000);
        const int finished = run.pagesReported();
        run.signal(SIGKILL);
        run.waitFor([&] { return !run.running(); }, 10000);

        const QList<QByteArray> kept = QFile::exists(output) ? linesOf(output) : QList<QByteArray>();
        const QList<QByteArray> mustHave = firstPages(finished);
        qsizetype lost = 0;
        for (const QByteArray& line : mustHave)
            lost += kept.contains(line) ? 0 : 1;
        lostInAll += lost;

        Capture resumed(captureArguments(server, output) + QStringList{u"--resume"_s});
        resumed.waitFor([&] { return !resumed.running(); }, 300000);
        const bool complete = resumed.exitCode() == 0 && linesOf(output) == all;
        exact += complete ? 1 : 0;
        std::printf(
            "  run %2d: killed %5.1f s in, %d pages reported, %3lld lines in the file, %lld of theirs "
            "lost; after --resume: %s\n",
            kill, double(at) / 1000.0, finished, qint64(kept.size()), qint64(lost),
            complete ? "every page once" : "WRONG");
    }
    std::printf(
        "  %d kills: %lld lines of finished pages lost; %d of %d resumed files hold every page exactly "
        "once\n",
        kills, qint64(lostInAll), exact, kills);
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    // Each figure appears as soon as it is measured, also when the output goes to a file.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const QStringList arguments = app.arguments();
    const int stops = arguments.size() > 1 ? arguments.at(1).toInt() : 20;
    const int kills = arguments.size() > 2 ? arguments.at(2).toInt() : 10;
    QRandomGenerator random(arguments.size() > 3 ? arguments.at(3).toUInt()
                                                 : QRandomGenerator::global()->generate());

    QTemporaryDir dir;
    hvx::test::FixtureServer server(dir.path());
    if (!dir.isValid() || !server.listen()) {
        std::fputs("bench_capture: cannot start the loopback server\n", stderr);
        return 1;
    }
    qputenv("XDG_CONFIG_HOME", dir.path().toUtf8());
    pagesPerMinute(server, dir);
    stopLatency(server, dir, stops, random);
    killedRuns(server, dir, kills, random);
    return 0;
}
