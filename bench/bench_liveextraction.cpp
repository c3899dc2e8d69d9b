// What the live engine costs per real result page: reading the document through the page helpers,
// the page text, the cutting and the parsing of every listing. The capture run's fixed waits are not
// part of it. Each page is loaded once from its file (nothing leaves the machine), then read and
// extracted several times.
//
//     bench_liveextraction [REPETITIONS]

#include <app/Startup.h>
#include <browser/WebEngineHtmlEngine.h>
#include <capture/PageRecords.h>
#include <extract/ListingText.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>

#include <algorithm>
#include <cstdio>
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
    std::printf("%-42s %6s %12s %12s %12s\n", "page", "lines", "read ms", "extract ms", "total ms");
    for (const QString& name : dir.entryList({u"search_*.html"_s}, QDir::Files, QDir::Name)) {
        QWebEnginePage page;
        page.settings()->setAttribute(QWebEngineSettings::AutoLoadImages, false);
        if (!load(page, dir.filePath(name))) {
            std::fprintf(stderr, "%s did not load\n", qPrintable(name));
            return 1;
        }
        std::vector<double> reads;
        std::vector<double> totals;
        qsizetype lines = 0;
        for (int i = 0; i < repetitions; ++i) {
            QElapsedTimer clock;
            clock.start();
            const auto document = hvx::WebEngineHtmlDocument::read(&page);
            const double readMs = double(clock.nsecsElapsed()) / 1e6;
            lines = hvx::ResultLinesOfPage(hvx::ExtractListingText(document.get())).size();
            reads.push_back(readMs);
            totals.push_back(double(clock.nsecsElapsed()) / 1e6);
        }
        std::sort(reads.begin(), reads.end());
        std::sort(totals.begin(), totals.end());
        const double read = reads[reads.size() / 2];
        const double total = totals[totals.size() / 2];
        std::printf("%-42s %6lld %12.1f %12.1f %12.1f\n", qPrintable(name.chopped(5)),
                    static_cast<long long>(lines), read, total - read, total);
    }
    std::printf("(medians of %d runs; \"read\" is the document's element list, \"extract\" the properties "
                "read on demand, the page text and the parsing)\n",
                repetitions);
    return 0;
}
