// What extraction costs next to parsing, per real result page: the bare gumbo parse, the page read
// into a document (decoding + gumbo), and the page text, cutting and parsing of every listing block
// on an already parsed document ("extract": the result lines; "records": the typed records alone, as a
// capture keeps them). Prints Google Benchmark's table, then one summary line per page.

#include <browser/StaticHtmlEngine.h>
#include <capture/PageRecords.h>
#include <extract/ListingText.h>

#include <QDir>
#include <QFile>
#include <QUrl>

#include <benchmark/benchmark.h>
#include <gumbo.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <string>

using namespace Qt::StringLiterals;

namespace {

struct FixturePage {
    std::string name;
    QByteArray bytes;
    QUrl address;
};

std::vector<FixturePage> loadPages()
{
    std::vector<FixturePage> pages;
    const QDir dir(QStringLiteral(HVX_FIXTURES_DIR "/real"));
    for (const QString& file : dir.entryList({u"search_*.html"_s}, QDir::Files, QDir::Name)) {
        QFile html(dir.filePath(file));
        QFile url(dir.filePath(file.chopped(5) + u".url"_s));
        if (!html.open(QIODevice::ReadOnly) || !url.open(QIODevice::ReadOnly))
            continue;
        pages.push_back({file.chopped(5).toStdString(), html.readAll(),
                         QUrl(QString::fromUtf8(url.readAll().trimmed()))});
    }
    return pages;
}

void bareGumboParse(benchmark::State& state, const FixturePage* page)
{
    for (auto _ : state) {
        GumboOutput* output = gumbo_parse_with_options(&kGumboDefaultOptions, page->bytes.constData(),
                                                       size_t(page->bytes.size()));
        benchmark::DoNotOptimize(output);
        gumbo_destroy_output(&kGumboDefaultOptions, output);
    }
}

void documentParse(benchmark::State& state, const FixturePage* page)
{
    for (auto _ : state) {
        auto document = hvx::StaticHtmlDocument::parse(page->bytes, page->address);
        benchmark::DoNotOptimize(document.get());
    }
}

void extraction(benchmark::State& state, const FixturePage* page)
{
    const auto document = hvx::StaticHtmlDocument::parse(page->bytes, page->address);
    qsizetype lines = 0;
    for (auto _ : state) {
        const QStringList result = hvx::ResultLinesOfPage(hvx::ExtractListingText(document.get()));
        lines = result.size();
        benchmark::DoNotOptimize(lines);
    }
    state.counters["lines"] = double(lines);
}

// What a capture does per page: the page text and the listing records, without making their lines
// (the window makes a line only when it draws it, a file only when it saves it).
void records(benchmark::State& state, const FixturePage* page)
{
    const auto document = hvx::StaticHtmlDocument::parse(page->bytes, page->address);
    qsizetype count = 0;
    for (auto _ : state) {
        const hvx::PageRecords result = hvx::ReadPageRecords(hvx::ExtractListingText(document.get()));
        count = result.records.size();
        benchmark::DoNotOptimize(count);
    }
    state.counters["records"] = double(count);
}

// Keeps the mean time of every run so the summary can set extraction against parsing.
class SummaryReporter final : public benchmark::ConsoleReporter {
public:
    SummaryReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        // With repetitions, the mean stands for the page; a single run stands for itself.
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration)
                m_milliseconds.try_emplace(run.run_name.str(), run.GetAdjustedRealTime());
            else if (run.aggregate_name == "mean")
                m_milliseconds[run.run_name.str()] = run.GetAdjustedRealTime();
        }
    }
    double milliseconds(const std::string& name) const
    {
        const auto it = m_milliseconds.find(name);
        return it == m_milliseconds.end() ? 0.0 : it->second;
    }

private:
    std::map<std::string, double> m_milliseconds;
};

} // namespace

int main(int argc, char** argv)
{
    const std::vector<FixturePage> pages = loadPages();
    if (pages.empty()) {
        std::fprintf(stderr, "No fixture pages found in %s/real\n", HVX_FIXTURES_DIR);
        return 1;
    }
    for (const FixturePage& page : pages) {
        benchmark::RegisterBenchmark(("gumbo/" + page.name).c_str(), bareGumboParse, &page)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("parse/" + page.name).c_str(), documentParse, &page)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("extract/" + page.name).c_str(), extraction, &page)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("records/" + page.name).c_str(), records, &page)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    // The target: reading the page into a document plus extracting it costs at most 1.5 times the
    // bare gumbo parse of the same bytes.
    std::printf("\n%-42s %9s %9s %11s %11s %13s %19s\n", "page", "gumbo ms", "parse ms", "extract ms",
                "records ms", "extract/gumbo", "(parse+extract)/gumbo");
    for (const FixturePage& page : pages) {
        const double gumbo = reporter.milliseconds("gumbo/" + page.name);
        const double parse = reporter.milliseconds("parse/" + page.name);
        const double extract = reporter.milliseconds("extract/" + page.name);
        const double typed = reporter.milliseconds("records/" + page.name);
        std::printf("%-42s %9.2f %9.2f %11.2f %11.2f %13.2f %19.2f\n", page.name.c_str(), gumbo, parse,
                    extract, typed, gumbo > 0 ? extract / gumbo : 0.0,
                    gumbo > 0 ? (parse + extract) / gumbo : 0.0);
    }
    benchmark::Shutdown();
    return 0;
}
