#include "CaptureCommand.h"

#include <app/ErrorReport.h>
#include <browser/HtmlEngine.h>
#include <browser/uNoPixBrowser.h>
#include <capture/CaptureRun.h>
#include <capture/Export.h>
#include <platform/Dialogs.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QIODevice>
#include <QSocketNotifier>
#include <QTimer>

#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <optional>

using namespace Qt::StringLiterals;

namespace hvx {

namespace {

constexpr int FirstLoadTimeoutMs = 120000;

// SIGINT and SIGTERM are turned into a byte on this pipe, read on the GUI thread between events:
// a signal handler may do nothing more than write().
int g_signalPipe[2] = {-1, -1};

extern "C" void onStopSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(g_signalPipe[1], &byte, 1);
}

class StopSignals final {
public:
    StopSignals()
    {
        if (::pipe(g_signalPipe) != 0)
            return;
        for (int fd : g_signalPipe)
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        struct sigaction action = {};
        action.sa_handler = onStopSignal;
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGINT, &action, &m_oldInt);
        ::sigaction(SIGTERM, &action, &m_oldTerm);
        m_notifier.emplace(g_signalPipe[0], QSocketNotifier::Read);
    }
    ~StopSignals()
    {
        if (g_signalPipe[0] < 0)
            return;
        m_notifier.reset();
        ::sigaction(SIGINT, &m_oldInt, nullptr);
        ::sigaction(SIGTERM, &m_oldTerm, nullptr);
        ::close(g_signalPipe[0]);
        ::close(g_signalPipe[1]);
        g_signalPipe[0] = g_signalPipe[1] = -1;
    }
    Q_DISABLE_COPY_MOVE(StopSignals)

    // `onStop` runs on the GUI thread once per signal received.
    template <typename F> void connect(F onStop)
    {
        if (!m_notifier)
            return;
        QObject::connect(&*m_notifier, &QSocketNotifier::activated, [onStop] {
            char bytes[16];
            while (::read(g_signalPipe[0], bytes, sizeof bytes) > 0)
                onStop();
        });
    }

private:
    std::optional<QSocketNotifier> m_notifier;
    struct sigaction m_oldInt = {};
    struct sigaction m_oldTerm = {};
};

class HeadlessHost final : public CaptureHost {
public:
    HeadlessHost(TNoPixWebBrowser& browser, QIODevice& err, bool terminal)
        : m_browser(browser), m_err(err), m_terminal(terminal)
    {
        m_clock.start();
    }
    ~HeadlessHost() override = default;
    Q_DISABLE_COPY_MOVE(HeadlessHost)

    const QStringList& lines() const { return m_lines; }
    bool failed() const { return m_failed; }

    void say(const QString& text)
    {
        endProgressLine();
        m_err.write((MessageAsOneLine(text) + u'\n').toUtf8());
    }

    std::unique_ptr<HtmlDocument> currentDocument() override { return m_browser.Document(); }
    void ensureBrowserWindow() override {}
    // Nobody looks at this browser, so a stopped run stays where it is.
    void navigateToStopNotice() override {}
    void setStatusMessage(const QString&) override {}
    void showStatus() override {}
    void hideStatus() override {}
    QString captureCaption() const override { return m_caption; }
    void setCaptureCaption(const QString& caption) override { m_caption = caption; }
    void setCaptureRunningImage(bool) override {}
    void setWindowTitle(const QString&) override {}
    // The run starts with no lines, so the question never comes; keep them if it did.
    bool askEmptyResults(const QString&) override { return false; }
    void showMessage(const QString& text) override { say(text); }
    void reportError(const std::exception& error) override
    {
        m_failed = true;
        say(u"harvexa: "_s + ErrorText(error));
    }
    void setParserText(const QString& text) override { m_parserText = text; }
    QString parserText() const override { return m_parserText; }
    void activateResultsTab() override {}
    void clearGrid() override {}
    qsizetype resultLineCount() const override { return m_lines.size(); }
    void appendResultLines(const QStringList& lines) override { m_lines += lines; }
    void clearResults() override { m_lines.clear(); }
    void writeCountCaption() override {}
    void pageProcessed(int pageNumber, qsizetype pageLines) override
    {
        const QString text = u"page %1: %2 lines, %3 from this page, %4 s"_s.arg(pageNumber)
                                 .arg(m_lines.size())
                                 .arg(pageLines)
                                 .arg(double(m_clock.elapsed()) / 1000.0, 0, 'f', 1);
        if (m_terminal) {
            m_err.write((u"\r"_s + text + u"\x1b[K"_s).toUtf8());
            m_progressOpen = true;
        } else {
            m_err.write((text + u'\n').toUtf8());
        }
    }

    void endProgressLine()
    {
        if (m_progressOpen)
            m_err.write("\n");
        m_progressOpen = false;
    }

private:
    TNoPixWebBrowser& m_browser;
    QIODevice& m_err;
    bool m_terminal;
    QElapsedTimer m_clock;
    QString m_caption = CaptureText::Capture.toString();
    QString m_parserText;
    QStringList m_lines;
    bool m_failed = false;
    bool m_progressOpen = false;
};

} // namespace

CaptureCommand::CaptureCommand(QUrl url, QString outputFile, quint8 pauseSeconds)
    : m_url(std::move(url)), m_outputFile(std::move(outputFile)), m_pauseSeconds(pauseSeconds)
{}

int CaptureCommand::run(QIODevice& err, bool errIsTerminal) const
{
    TNoPixWebBrowser browser;
    HeadlessHost host(browser, err, errIsTerminal);
    CaptureRun run(host);
    run.setTimerSeconds(m_pauseSeconds);

    bool stoppedEarly = false;
    std::optional<bool> loaded;
    QEventLoop firstLoad;
    StopSignals signals_;
    signals_.connect([&] {
        if (run.isRunning()) {
            run.btnCaptureClick();
        } else {
            stoppedEarly = true;
            firstLoad.quit();
        }
    });

    // The run waits for "complete", but a browser that has not started on URL yet is "complete" on
    // its blank page: start only once the first load has finished.
    QObject::connect(&browser, &TNoPixWebBrowser::DocumentComplete, &firstLoad, [&](bool ok) {
        if (!loaded.has_value()) {
            loaded = ok;
            firstLoad.quit();
        }
    });
    QTimer::singleShot(FirstLoadTimeoutMs, &firstLoad, &QEventLoop::quit);
    err.write((u"harvexa: loading "_s + m_url.toString() + u'\n').toUtf8());
    browser.Navigate(m_url.toString());
    if (!loaded.has_value() && !stoppedEarly)
        firstLoad.exec();

    if (!stoppedEarly) {
        if (!loaded.value_or(false)) {
            host.say(u"harvexa: the page could not be loaded: "_s + m_url.toString());
            return 1;
        }
        run.btnCaptureClick();
        host.endProgressLine();
        if (host.failed())
            return 1;
    }

    const bool workbook = m_outputFile.endsWith(u".xlsx"_s, Qt::CaseInsensitive);
    const bool saved = workbook ? SaveLinesAsWorkbook(host.lines(), m_outputFile)
                                : SaveLinesAsCsv(host.lines(), m_outputFile);
    if (!saved) {
        host.say(u"harvexa: cannot write "_s + (workbook ? u"the workbook "_s : QString()) + m_outputFile);
        return 1;
    }
    host.say(u"harvexa: "_s + QString::number(host.lines().size()) + u" lines written to "_s + m_outputFile);
    return 0;
}

} // namespace hvx
