// What the live engine costs per real result page, step by step as a capture reads a page: reading
// the document through the page helpers, the page text and the "Next" link, the cutting and the
// parsing of every listing. The capture run's fixed waits are not part of it. Each page is loaded from
// its file (nothing leaves the machine), then read and extracted several times.
//
// The reads of one loaded document get faster as the engine makes fast code of the helpers, while a
// capture reads each document once: the "first" column is the median of first reads, the page loaded
// again and left a second to settle before each. The "engine" column is a floor under that first read:
// the page's own work, in the fresh document, to hand our script world each element once (its tag and
// class) and the rendered text and markup of the elements that a read takes along. The links' test and
// addresses, the answer, its way out of the page and the extraction are not in it, so no read of every
// element, however its script is written, costs less.
//
// Besides the times, each page's row gives the page helper calls that one read of it made (each is
// a round trip to the page's process) and a checksum of its result lines, so that two builds of the
// engine can be compared line for line.
//
//     bench_liveextraction [REPETITIONS]

#include <app/Startup.h>
#include <browser/JavaScriptCall.h>
#include <browser/WebEngineHtmlEngine.h>
#include <capture/PageRecords.h>
#include <extract/ListingText.h>
#include <extract/NextPage.h>

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// The saved pages name the directory's servers for scripts and pictures: nothing may leave the
// machine, so every request but the page's own file is refused before it is sent.
class LocalOnly final : public QWebEngineUrlRequestInterceptor {
public:
    void interceptRequest(QWebEngineUrlRequestInfo& info) override
    {
        if (!info.requestUrl().isLocalFile())
            info.block(true);
    }
};

bool load(QWebEnginePage& page, const QString& file)
{
    QEventLoop loop;
    bool ok = false;
    QObject::connect(&page, &QWebEnginePage::loadFinished, &loop, [&](bool finished) {
        ok = finished;
        loop.quit();
    });
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    page.load(QUrl::fromLocalFile(file));
    loop.exec();
    return ok;
}

// What one read of a page gave and cost.
struct PageRead {
    double readMs = 0;
    double extractMs = 0;
    double parseMs = 0;
    quint64 calls = 0;
    QStringList lines;
    QString nextAddress;
};

// The steps of a capture's read of one page: the document, the page text and the "Next" link, the
// records.
PageRead readPage(QWebEnginePage& page)
{
    PageRead read;
    const quint64 callsBefore = hvx::PageHelperCallCount();
    QElapsedTimer clock;
    clock.start();
    const auto document = hvx::WebEngineHtmlDocument::read(&page);
    read.readMs = double(clock.nsecsElapsed()) / 1e6;

    clock.restart();
    const QString text = hvx::ExtractListingText(document.get());
    if (const auto next = hvx::FindNextPageLink(document.get())) {
        if (const auto link = next->queryLink())
            read.nextAddress = link->href();
    }
    read.extractMs = double(clock.nsecsElapsed()) / 1e6;
    read.calls = hvx::PageHelperCallCount() - callsBefore;

    // The typed records, as a capture keeps them; their lines are made only to compare builds by.
    clock.restart();
    const hvx::PageRecords records = hvx::ReadPageRecords(text);
    read.parseMs = double(clock.nsecsElapsed()) / 1e6;
    for (const hvx::ListingRecord& record : records.records)
        read.lines.append(hvx::ResultLineText(record));
    return read;
}

// Lets the page's own scripts run for a second after its load, as a capture's pacing lets them
// before it reads the page.
void settle()
{
    QEventLoop loop;
    QTimer::singleShot(1000, &loop, &QEventLoop::quit);
    loop.exec();
}

// The page's own part of a first read (see the top of this file), timed in the page, in milliseconds;
// negative when the page did not answer.
double engineWork(QWebEnginePage& page)
{
    const hvx::DocumentReadPlan plan = hvx::DocumentReadPlan::resultPage();
    const QJsonObject argument{{u"text"_s, QJsonArray::fromStringList(plan.text.classNames)},
                               {u"tags"_s, QJsonArray::fromStringList(plan.text.tagNames)},
                               {u"markup"_s, QJsonArray::fromStringList(plan.markup.classNames)}};
    const QString script = uR"((function (plan) {
        const text = new Set(plan.text), tags = new Set(plan.tags), markup = new Set(plan.markup);
        const start = performance.now();
        let units = 0;
        for (const node of document.getElementsByTagName('*')) {
            const className = node.getAttribute('class');
            if (text.has(className) || tags.has(node.tagName))
                units += node.innerText.length;
            if (markup.has(className))
                units += node.outerHTML.length;
        }
        return units > 0 ? performance.now() - start : -1;
    })(%1))"_s.arg(QString::fromUtf8(QJsonDocument(argument).toJson(QJsonDocument::Compact)));
    QEventLoop loop;
    double ms = -1;
    page.runJavaScript(script, QWebEngineScript::ApplicationWorld, [&](const QVariant& value) {
        ms = value.toDouble();
        loop.quit();
    });
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    loop.exec();
    return ms;
}

// `measure` once in each of `repetitions` fresh loads of `file`, each left to settle first; nothing
// when a load or a measurement fails (which says why on stderr).
std::optional<std::vector<double>> timeFreshDocuments(QWebEnginePage& page, const QString& file, int repetitions,
                                                      const std::function<std::optional<double>()>& measure)
{
    std::vector<double> times;
    for (int i = 0; i < repetitions; ++i) {
        if (!load(page, file)) {
            std::fprintf(stderr, "%s did not load again\n", qPrintable(file));
            return std::nullopt;
        }
        settle();
        const std::optional<double> ms = measure();
        if (!ms)
            return std::nullopt;
        times.push_back(*ms);
    }
    return times;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The first 12 hexadecimal digits of the SHA-1 of the lines and the "Next" address.
QByteArray checksum(const PageRead& read)
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    for (const QString& line : read.lines) {
        hash.addData(line.toUtf8());
        hash.addData("\n");
    }
    hash.addData(read.nextAddress.toUtf8());
    return hash.result().toHex().left(12);
}

} // namespace

int main(int argc, char** argv)
{
    hvx::PrepareWebEngine();
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;

    LocalOnly localOnly;
    QWebEngineProfile::defaultProfile()->setUrlRequestInterceptor(&localOnly);

    const QDir dir(QStringLiteral(HVX_FIXTURES_DIR "/real"));
    std::printf("%-42s %5s %5s %8s %8s %8s %8s %8s %8s %9s  %s\n", "page", "lines", "calls", "read ms", "extr ms",
                "parse ms", "total ms", "best ms", "first ms", "engine ms", "lines checksum");
    for (const QString& name : dir.entryList({u"search_*.html"_s}, QDir::Files, QDir::Name)) {
        // Set up as the program's browser sets up its page.
        QWebEnginePage page;
        hvx::AddPageHelpers(&page);
        page.settings()->setAttribute(QWebEngineSettings::AutoLoadImages, false);
        if (!load(page, dir.filePath(name))) {
            std::fprintf(stderr, "%s did not load\n", qPrintable(name));
            return 1;
        }
        std::vector<double> reads;
        std::vector<double> extracts;
        std::vector<double> parses;
        std::vector<double> totals;
        PageRead last;
        for (int i = 0; i < repetitions; ++i) {
            PageRead read = readPage(page);
            if (i > 0 && (read.lines != last.lines || read.calls != last.calls)) {
                std::fprintf(stderr, "%s: two reads of the same page differ\n", qPrintable(name));
                return 1;
            }
            reads.push_back(read.readMs);
            extracts.push_back(read.extractMs);
            parses.push_back(read.parseMs);
            totals.push_back(read.readMs + read.extractMs + read.parseMs);
            last = std::move(read);
        }
        // A capture reads each document once, in the fresh script world the document comes with:
        // the page is loaded again for each of these reads.
        const QString file = dir.filePath(name);
        const auto firstRead = [&]() -> std::optional<double> {
            const PageRead read = readPage(page);
            if (read.lines != last.lines) {
                std::fprintf(stderr, "%s: a first read differs from the others\n", qPrintable(name));
                return std::nullopt;
            }
            return read.readMs + read.extractMs + read.parseMs;
        };
        const auto engineRead = [&]() -> std::optional<double> {
            const double ms = engineWork(page);
            if (ms < 0) {
                std::fprintf(stderr, "%s: the page's own part of a read was not timed\n", qPrintable(name));
                return std::nullopt;
            }
            return ms;
        };
        const auto firstReads = timeFreshDocuments(page, file, repetitions, firstRead);
        if (!firstReads)
            return 1;
        const auto engineReads = timeFreshDocuments(page, file, repetitions, engineRead);
        if (!engineReads)
            return 1;
        std::printf("%-42s %5lld %5llu %8.1f %8.1f %8.1f %8.1f %8.1f %8.1f %9.1f  %s\n",
                    qPrintable(name.chopped(5)),
                    static_cast<long long>(last.lines.size()), static_cast<unsigned long long>(last.calls),
                    median(reads), median(extracts), median(parses), median(totals),
                    *std::min_element(totals.begin(), totals.end()), median(*firstReads),
                    median(*engineReads), checksum(last).constData());
    }
    std::printf(
        "(medians of %d runs, \"best\" the shortest total; \"read\" is the document read, \"extr\" the "
        "page text and the \"Next\" link, \"parse\" the records; \"calls\" the page helper "
        "calls of one read; \"first ms\" the total of the first read of a document, the page loaded "
        "again for each, median of %d; \"engine ms\" the page's own part of such a read, timed in the "
        "page: each element handed to our script world once, the text and markup the read takes "
        "along, median of %d)\n",
        repetitions, repetitions, repetitions);
    return 0;
}
