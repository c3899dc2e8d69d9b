/*
 * Runs a capture without a window. It checks that the output and its journal can be written,
 * reopens the journal on --resume, works out what is left of each search, and drives a CaptureRun
 * inside a local event loop until the run finishes. Each page reaches disk through OutputHost: the
 * CSV writer when the output is not a workbook, then the journal. Report turns progress and
 * outcome messages into lines on standard error, and StopSignals turns SIGINT and SIGTERM into
 * run.stop(). After the loop a workbook is saved from the journal's records, and the outcome picks
 * the closing messages and the exit status.
 */
#include "CaptureCommand.h"

#include <browser/BrowserListingPageReader.h>
#include <browser/BrowserLoadingPage.h>
#include <browser/ImageSwitchingBrowser.h>
#include <capture/CaptureJournal.h>
#include <capture/CaptureRun.h>
#include <capture/CsvPageWriter.h>
#include <capture/Export.h>
#include <capture/ListingDetailsVisit.h>
#include <platform/Dialogs.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QRegularExpression>
#include <QSocketNotifier>
#include <QTimer>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <optional>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace hvx {

namespace {

// Appended to the output's absolute path, so the journal sits beside the output: out.csv gives
// out.csv.harvexa-journal.
constexpr QStringView JournalSuffix = u".harvexa-journal";
// Used when standard error is no terminal, or when it reports a width of 10 columns or fewer.
constexpr int DefaultTerminalColumns = 100;

// SIGINT and SIGTERM are turned into a byte on this pipe, read on the GUI thread between events:
// a signal handler may do nothing more than write().
int g_signalPipe[2] = {-1, -1};

// Both signals write the same byte. A write that fails on the full non-blocking pipe is dropped,
// because bytes already waiting there will trigger a stop anyway.
extern "C" void onStopSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(g_signalPipe[1], &byte, 1);
}

class StopSignals final {
public:
    // When pipe() fails, no handler is installed and no notifier exists, so connect() does
    // nothing. Both ends are non-blocking: the handler can never block, and the reader's loop ends
    // once the pipe is empty. The handlers in place before are saved in m_oldInt and m_oldTerm.
    StopSignals()
    {
        if (::pipe(g_signalPipe) != 0)
            return;
        for (int fd : g_signalPipe)
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        // An empty mask and no flags: no other signal is blocked while the handler writes its
        // byte.
        struct sigaction action = {};
        action.sa_handler = onStopSignal;
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGINT, &action, &m_oldInt);
        ::sigaction(SIGTERM, &action, &m_oldTerm);
        // The notifier watches the read end and is created only after both handlers are installed.
        m_notifier.emplace(g_signalPipe[0], QSocketNotifier::Read);
    }
    // Teardown runs in reverse order. The notifier goes first, so no activation reads a closed
    // descriptor. The old handlers are restored before the pipe closes, so a late signal never
    // writes to a closed descriptor.
    ~StopSignals()
    {
        if (g_signalPipe[0] < 0)
            return;
        m_notifier.reset();
        ::sigaction(SIGINT, &m_oldInt, nullptr);
        ::sigaction(SIGTERM, &m_oldTerm, nullptr);
        ::close(g_signalPipe[0]);
        ::close(g_signalPipe[1]);
        // Back to -1, the state the destructor's early return tests for.
        g_signalPipe[0] = g_signalPipe[1] = -1;
    }
    Q_DISABLE_COPY_MOVE(StopSignals)

    // `onStop` runs on the GUI thread once per signal received.
    template <typename F> void connect(F onStop)
    {
        if (!m_notifier)
            return;
        // Drains every pending byte, up to 16 per read, and calls onStop once for each read that
        // returned data; signals arriving close together may therefore cause a single call.
        QObject::connect(&*m_notifier, &QSocketNotifier::activated, [onStop] {
            char bytes[16];
            while (::read(g_signalPipe[0], bytes, sizeof bytes) > 0)
                onStop();
        });
    }

private:
    // Empty when the pipe could not be made.
    std::optional<QSocketNotifier> m_notifier;
    struct sigaction m_oldInt = {};
    struct sigaction m_oldTerm = {};
};

// A word of a command line as a shell reads it back.
QString shellWord(const QString& word)
{
    // A word made only of these characters needs no quoting. Any other word, the empty word
    // included, is wrapped in single quotes.
    static const QRegularExpression plain(u"^[A-Za-z0-9_./:=,+@%-]+$"_s);
    if (plain.match(word).hasMatch())
        return word;
    // Inside single quotes the shell takes every character literally except a quote, so each '
    // becomes '\'' (close, escaped quote, reopen): it's becomes 'it'\''s'.
    return u"'"_s + QString(word).replace(u"'"_s, u"'\\''"_s) + u"'"_s;
}

int terminalColumns()
{
    winsize size = {};
    // TIOCGWINSZ asks the terminal behind standard error for its size. It fails when standard
    // error is a file or a pipe.
    if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 10)
        return size.ws_col;
    return DefaultTerminalColumns;
}

// Everything the command says on standard error.
class Report final {
public:
    // The clock starts here, so the seconds shown count from the start of the command, not from
    // the first page.
    Report(QIODevice& err, bool terminal, int searchCount)
        : m_err(err), m_terminal(terminal), m_searchCount(searchCount)
    {
        m_clock.start();
    }

    // A line of its own ("harvexa: ..."), after the progress line if one is open.
    void say(const QString& text)
    {
        // Closes an open progress line first; otherwise the message would be written over it after
        // its \r.
        endProgressLine();
        m_err.write((MessageAsOneLine(text) + u'\n').toUtf8());
    }

    // "search 2 of 5, " when there are several searches.
    QString searchPrefix(int search) const
    {
        // `search` is zero-based: search 1 of 5 searches gives "search 2 of 5, ", and a single
        // search gives no prefix.
        return m_searchCount > 1 ? u"search %1 of %2, "_s.arg(search + 1).arg(m_searchCount) : QString();
    }

    // Keeps the latest progress for tick(). On a terminal every step redraws the line. Otherwise
    // only two steps write anything: each listing visit, and each kept page, e.g. "page 3: 120
    // lines, 40 from this page, 12.5 s".
    void progress(const CaptureProgress& progress, qsizetype linesInOutput)
    {
        m_last = progress;
        m_linesInOutput = linesInOutput;
        if (m_terminal) {
            drawProgressLine();
        } else if (progress.step == CaptureProgress::Step::VisitingListings) {
            m_err.write((searchPrefix(progress.search) +
                         VisitingMessage(progress.page, progress.listing, progress.listingCount) + u"\n"_s)
                            .toUtf8());
        } else if (progress.step == CaptureProgress::Step::Kept) {
            m_err.write((searchPrefix(progress.search) +
                         u"page %1: %2 lines, %3 from this page, %4 s\n"_s.arg(progress.page)
                             .arg(linesInOutput)
                             .arg(progress.pageLines)
                             .arg(elapsedSeconds(), 0, 'f', 1))
                            .toUtf8());
        }
    }

    // On a terminal the line is drawn again every second, so the time it shows runs.
    void tick()
    {
        if (m_terminal && m_last)
            drawProgressLine();
    }

    void endProgressLine()
    {
        if (m_progressOpen)
            m_err.write("\n");
        m_progressOpen = false;
    }

private:
    double elapsedSeconds() const { return double(m_clock.elapsed()) / 1000.0; }

    void drawProgressLine()
    {
        // Callers draw only after m_last has been set by progress().
        const CaptureProgress& at = *m_last;
        // In the order of CaptureProgress::Step.
        static constexpr std::array<QStringView, 7> Doing = {u"loading", u"pause",   u"settling", u"reading",
                                                             u"listing", u"kept",    u"blocked"};
        // at() throws if a step lies beyond the seven words, so a new step needs a word here too.
        QString doing = Doing.at(size_t(at.step)).toString();
        if (at.step == CaptureProgress::Step::VisitingListings)
            doing = u"listing %1 of %2"_s.arg(at.listing).arg(at.listingCount);
        // For example: "page 3 settling · 2 pages, 80 lines · 41 s · " followed by the address.
        QString line = searchPrefix(at.search) + u"page %1 %2 · %3 pages, %4 lines · %5 s · %6"_s.arg(at.page)
                                                     .arg(doing)
                                                     .arg(at.pages)
                                                     .arg(m_linesInOutput)
                                                     .arg(qint64(elapsedSeconds()))
                                                     .arg(at.address.toDisplayString());
        // One column is left free so the line never reaches the right edge and wraps. At 100
        // columns, a longer line is cut to 98 characters plus the ellipsis.
        const int columns = terminalColumns() - 1;
        if (line.size() > columns)
            line = line.left(columns - 1) + u'…';
        // \r returns to the start of the line, and ESC [K erases whatever a longer earlier line
        // left to the right.
        m_err.write((u"\r"_s + line + u"\x1b[K"_s).toUtf8());
        m_progressOpen = true;
    }

    QIODevice& m_err;
    bool m_terminal;
    int m_searchCount;
    QElapsedTimer m_clock;
    std::optional<CaptureProgress> m_last;
    qsizetype m_linesInOutput = 0;
    bool m_progressOpen = false;
};

// Keeps each page: in the CSV file, then in the journal. A page that fails either is not kept, and
// the run ends; the journal is what --resume trusts.
class OutputHost final : public CaptureHost {
public:
    // `csv` refers to the command's optional, which is empty for a workbook output, so keepPage
    // writes only to the journal in that case.
    OutputHost(CaptureJournal& journal, std::optional<CsvPageWriter>& csv, QStringList searchKeys)
        : m_journal(journal), m_csv(csv), m_searchKeys(std::move(searchKeys))
    {}
    ~OutputHost() override = default;
    Q_DISABLE_COPY_MOVE(OutputHost)

    void keepPage(const CapturedPage& page) override
    {
        // A page without lines leaves the file as it is: an earlier capture's file is replaced only by
        // lines of this one.
        if (m_csv && !page.records.isEmpty())
            m_csv->appendRecords(page.records);
        // Every page is journaled, even one without lines, so --resume knows its number and its
        // next address. page.search indexes the run's searches, not the ones given.
        m_journal.keepPage({m_searchKeys.at(page.search), page.number, page.address, page.next, page.records});
    }
    // Marks the search as finished in the journal, so a resumed run skips it.
    void searchFinished(int search) override { m_journal.finishSearch(m_searchKeys.at(search)); }

private:
    CaptureJournal& m_journal;
    std::optional<CsvPageWriter>& m_csv;
    QStringList m_searchKeys;
};

} // namespace

bool ReadCaptureList(const QString& path, QStringList& searches, QString& error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        error = u"cannot read %1: %2"_s.arg(path, file.errorString());
        return false;
    }
    int lineNumber = 0;
    while (!file.atEnd()) {
        ++lineNumber;
        // Lines are decoded as UTF-8 and trimmed before the blank and "#" tests.
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        const QUrl address = QUrl::fromUserInput(line);
        // fromUserInput accepts almost any text and turns it into an address, so relative results
        // and lines containing spaces are rejected separately.
        if (!address.isValid() || address.isRelative() || line.contains(u' ')) {
            error = u"%1, line %2: not an address: %3"_s.arg(path).arg(lineNumber).arg(line);
            return false;
        }
        // Stored fully encoded, the form used for the keys the journal files pages under.
        searches.append(address.toString(QUrl::FullyEncoded));
    }
    return true;
}

CaptureCommand::CaptureCommand(CaptureOptions options) : m_options(std::move(options)) {}

int CaptureCommand::run(QIODevice& err, bool errIsTerminal) const
{
    Report report(err, errIsTerminal, int(m_options.searches.size()));
    // Made absolute so the journal path and the messages do not depend on the working directory.
    const QString output = QFileInfo(m_options.output).absoluteFilePath();
    const QString journalPath = output + JournalSuffix;
    const bool workbook = output.endsWith(u".xlsx"_s, Qt::CaseInsensitive);

    // Before anything is loaded: a capture must never run into an output it cannot keep.
    for (const QString& path : {output, journalPath}) {
        // Both files are checked before any page is loaded, so a capture that could not keep its
        // lines never starts.
        if (const QString reason = CsvPageWriter::checkWritable(path); !reason.isEmpty()) {
            report.say(u"harvexa: cannot write %1: %2"_s.arg(path, reason));
            return CannotStart;
        }
    }

    std::optional<CaptureJournal> journal;
    try {
        // Resumes only when CaptureJournal::read finds a journal. A journal that cannot be used
        // throws, and the command ends with CannotStart.
        if (m_options.resume && CaptureJournal::read(journalPath))
            journal.emplace(CaptureJournal::resume(journalPath));
    } catch (const CaptureFileError& error) {
        report.say(u"harvexa: "_s + error.message());
        return CannotStart;
    }
    if (m_options.resume && !journal) {
        report.say(
            u"harvexa: no interrupted capture into %1 to resume; starting at the first page"_s.arg(output));
    } else if (!m_options.resume && QFile::exists(journalPath)) {
        report.say(u"harvexa: an interrupted capture into %1 can be continued with --resume; this one starts "
                   u"afresh and replaces it once it has kept a page"_s.arg(output));
    }
    if (!journal)
        journal.emplace(journalPath, output);
    const JournalContents& kept = journal->contents();
    // Lines left by the interrupted run; progress adds them to this run's count, so the totals
    // shown cover the whole output.
    const qsizetype resumedLines = kept.records().size();

    // What is left to do of each search; a search whose last page is kept is done.
    QList<CaptureSearch> searches;
    QStringList searchKeys;
    // For each search of the run, its place among the searches given ("search 2 of 5").
    QList<int> searchNumbers;
    for (qsizetype given = 0; given < m_options.searches.size(); ++given) {
        const QString& key = m_options.searches.at(given);
        const JournalPage* last = kept.lastPageOf(key);
        // A search is skipped when the journal marks it finished or its last kept page had no next
        // address.
        if (kept.isFinished(key) || (last && last->next.isEmpty()))
            continue;
        CaptureSearch search;
        search.address = QUrl(key);
        if (last) {
            // Example: if page 4 was the last one kept and it had a next address, the run resumes
            // at that address with pagesKept 4. keptAddresses then lists every page of that search
            // already kept.
            search.pagesKept = last->number;
            search.resumeAt = last->next;
            for (const JournalPage& page : kept.pages) {
                if (page.search == key)
                    search.keptAddresses.append(page.address);
            }
        }
        searches.append(search);
        searchKeys.append(key);
        // Maps the run's search index to the given one. With 5 given and the first two done, run
        // search 0 is given search 2 and is reported as "search 3 of 5".
        searchNumbers.append(int(given));
    }

    std::optional<CsvPageWriter> csv;
    if (!workbook) {
        csv.emplace(output, CsvOptions{m_options.columnNames, m_options.byteOrderMark});
        // The file is rebuilt from the journal, so a page that was being written when the run was cut
        // off is in it once, not twice.
        if (!kept.pages.isEmpty()) {
            try {
                // The whole CSV file is rewritten from the journal's records before any new page
                // is appended; a failure stops the command before anything is loaded.
                csv->rewrite(kept.records());
            } catch (const CaptureFileError& error) {
                report.say(u"harvexa: "_s + error.message());
                return CannotStart;
            }
        }
    }

    CaptureOutcome outcome;
    if (searches.isEmpty()) {
        report.say(u"harvexa: every search of this capture into %1 is already done"_s.arg(output));
    } else {
        // The run refers to the loading page and the host, so both are declared before it and
        // outlive it.
        ImageSwitchingBrowser browser;
        BrowserLoadingPage page(browser);
        OutputHost host(*journal, csv, searchKeys);
        // Declared before the run, which refers to the visit: the run goes first.
        std::optional<BrowserListingPageReader> listingReader;
        std::optional<ListingDetailsVisit> listingVisit;
        CaptureRun run(page, host);
        if (m_options.listingPages) {
            // The listing reader works in the hidden browser's own profile.
            listingReader.emplace(*browser.page()->profile());
            listingVisit.emplace(*listingReader);
            run.setListingDetailsVisit(&*listingVisit);
        }

        QEventLoop loop;
        // -1 matches no search, so the first progress always announces its search.
        int announced = -1;
        QObject::connect(&run, &CaptureRun::finished, &loop, [&](const CaptureOutcome& result) {
            outcome = result;
            // The outcome's search is turned into the given index here, so the closing messages
            // use the same numbers as the progress.
            outcome.search = searchNumbers.at(result.search);
            loop.quit();
        });
        QObject::connect(&run, &CaptureRun::progressed, &loop, [&](CaptureProgress progress) {
            progress.search = searchNumbers.at(progress.search);
            progress.searchCount = int(m_options.searches.size());
            if (progress.search != announced) {
                announced = progress.search;
                report.say(u"harvexa: "_s + report.searchPrefix(progress.search) + u"loading "_s +
                           progress.address.toDisplayString());
            }
            report.progress(progress, resumedLines + progress.lines);
        });
        QObject::connect(&run, &CaptureRun::searchEnded, &loop, [&](int search, const QString& remark) {
            report.say(u"harvexa: "_s + report.searchPrefix(searchNumbers.at(search)) +
                       (remark.isEmpty() ? u"done"_s : remark));
        });
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, &loop, [&report] { report.tick(); });
        // Ticks once a second so the elapsed time on the terminal keeps moving between events.
        ticker.start(1s);
        // Installed only for the length of the run: when this block ends, both signals get back
        // their earlier handlers.
        StopSignals stopSignals;
        stopSignals.connect([&run] { run.stop(); });

        CapturePacing pacing;
        pacing.pause = std::chrono::seconds(m_options.pauseSeconds);
        pacing.pageTimeout = std::chrono::seconds(m_options.pageTimeoutSeconds);
        // Without a window there is nobody to confirm a human visitor, so a block page ends the
        // run.
        run.start(searches, pacing, BlockPolicy::EndRun);
        // If start() ended the run at once, its finished signal has already fired; entering the
        // loop then would never return.
        if (run.isRunning())
            loop.exec();
        report.endProgressLine();
    }

    // Where the lines are now, and how to go on.
    const qsizetype linesInOutput = kept.records().size();
    // A run that reached the last page of every search names no search.
    const QString prefix =
        outcome.end == CaptureOutcome::End::LastPage ? QString() : report.searchPrefix(outcome.search);
    QStringList resumeCommand = m_options.commandLine;
    // --resume is added only once, so resuming a resumed run gives the same command.
    if (!resumeCommand.contains(u"--resume"_s))
        resumeCommand.append(u"--resume"_s);
    for (QString& word : resumeCommand)
        word = shellWord(word);
    const QString goOn = u"go on later with: "_s + resumeCommand.join(u' ');

    // For CSV output, whatever the writer left on disk; for a workbook, set below only once it has
    // been saved.
    bool outputWritten = csv && csv->exists();
    if (workbook && linesInOutput > 0) {
        // A failed save leaves the journal in place, and the message points to the journal and to
        // --resume.
        if (!SaveRecordsAsWorkbook(kept.records(), output)) {
            report.say(u"harvexa: cannot write the workbook %1; its %2 lines are kept in %3; %4"_s.arg(output)
                           .arg(linesInOutput)
                           .arg(journalPath, goOn));
            return RunFailed;
        }
        outputWritten = true;
    }
    const QString whereLinesAre =
        outputWritten ? u"%1 lines in %2"_s.arg(linesInOutput).arg(output) : u"nothing was captured"_s;
    // The resume hint appears only while a journal file exists to resume from.
    const QString resumeHint = journal->exists() ? u"; "_s + goOn : QString();

    if (const QString unreadable = UnreadableSentence(outcome.unreadable); !unreadable.isEmpty())
        report.say(u"harvexa: "_s + unreadable);
    if (const QString failed = ListingPagesFailedSentence(outcome.listingPagesFailed); !failed.isEmpty())
        report.say(u"harvexa: "_s + failed);
    switch (outcome.end) {
    case CaptureOutcome::End::LastPage:
        // The closing summary is skipped only when the run kept no pages and the output has no
        // lines.
        if (searches.isEmpty() || outcome.pages > 0 || linesInOutput > 0)
            report.say(
                ClosingMessage(outcome.lines, linesInOutput,
                               RemarkSentence(outcome.message.isEmpty()
                                                  ? QString()
                                                  : report.searchPrefix(outcome.search) + outcome.message)));
        try {
            // The journal is deleted only after a complete capture; failing to delete it is
            // reported but still returns Done.
            journal->remove();
        } catch (const CaptureFileError& error) {
            report.say(u"harvexa: "_s + error.message());
        }
        // Nothing was written but a file of that name exists: it is left untouched.
        if (!outputWritten && QFile::exists(output))
            report.say(u"harvexa: nothing was captured; %1 is left as it was"_s.arg(output));
        else
            report.say(u"harvexa: "_s + QString::number(linesInOutput) + u" lines written to "_s + output);
        return Done;
    case CaptureOutcome::End::Stopped:
        report.say(StoppedMessage(outcome.lines));
        report.say(u"harvexa: "_s + whereLinesAre + resumeHint);
        return Done;
    case CaptureOutcome::End::Blocked:
        report.say(u"harvexa: "_s + prefix + outcome.message + u" at "_s + outcome.address.toDisplayString() +
                   u"; "_s + whereLinesAre + resumeHint);
        return Blocked;
    case CaptureOutcome::End::Failed:
        report.say(u"harvexa: "_s + prefix + outcome.message + u"; "_s + whereLinesAre + resumeHint);
        return RunFailed;
    }
    // Reached only for an end value the switch does not handle.
    return RunFailed;
}

} // namespace hvx
