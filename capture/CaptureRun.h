#pragma once

// A capture run: harvests the result page shown in the browser and every page after it, following
// the "Next" links, until a page has none or the user presses STOP.
//
// The run knows nothing of windows or engines: it reaches the browser, the status window, the
// results and the user through a CaptureHost, so the same run serves the main window and the
// headless command line. It runs on the GUI thread and every wait delivers events, so STOP (a second
// btnCaptureClick) is handled inside one of the run's own waits.
//
//     WindowCaptureHost host(window);           // or a headless host
//     CaptureRun run(host);
//     run.btnCaptureClick();                    // returns when the run has ended

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <exception>
#include <memory>

namespace hvx {

class HtmlDocument;

// Everything a capture run needs from its surroundings.
class CaptureHost {
public:
    CaptureHost() = default;
    virtual ~CaptureHost();
    Q_DISABLE_COPY_MOVE(CaptureHost)

    // The browser's current document, read afresh; nullptr when the browser holds none.
    virtual std::unique_ptr<HtmlDocument> currentDocument() = 0;
    // Makes sure the browser's window exists before the next page is looked for.
    virtual void ensureBrowserWindow() = 0;
    // Sends the browser to the page that tells the user the capture was stopped.
    virtual void navigateToStopNotice() = 0;

    virtual void setStatusMessage(const QString& message) = 0;
    virtual void showStatus() = 0;
    virtual void hideStatus() = 0;

    // The Capture button: its caption is the run's state ("Capture" idle, "STOP!" running).
    virtual QString captureCaption() const = 0;
    virtual void setCaptureCaption(const QString& caption) = 0;
    virtual void setCaptureRunningImage(bool running) = 0;
    virtual void setWindowTitle(const QString& title) = 0;

    // "Empty previous data results first?": true when the user answers Yes.
    virtual bool askEmptyResults(const QString& question) = 0;
    // An information message for the user.
    virtual void showMessage(const QString& text) = 0;
    // An error that ended the run, reported as the program reports any escaped error.
    virtual void reportError(const std::exception& error) = 0;

    // The hidden memo that holds the text of the page being processed.
    virtual void setParserText(const QString& text) = 0;
    virtual QString parserText() const = 0;

    virtual void activateResultsTab() = 0;
    virtual void clearGrid() = 0;
    virtual qsizetype resultLineCount() const = 0;
    // The lines of one page, in one insertion.
    virtual void appendResultLines(const QStringList& lines) = 0;
    virtual void clearResults() = 0;
    // Writes "Results (N lines)" on the results tab.
    virtual void writeCountCaption() = 0;

    // Told after each page has been processed (the first page is 1); for progress reports.
    virtual void pageProcessed(int pageNumber, qsizetype pageLines);
};

// The texts the run shows.
namespace CaptureText {
inline constexpr QStringView Capture = u"Capture";
inline constexpr QStringView Stop = u"STOP!";
inline constexpr QStringView PageLoading = u"The page is loading...";
inline constexpr QStringView FullyLoaded = u"Fully loaded";
inline constexpr QStringView EmptyResultsQuestion = u"Empty previous data results first?";
inline constexpr QStringView NoDocument = u"There is no page in the browser to capture";
} // namespace CaptureText

// The message that closes a run that was not stopped; N is the number of result lines.
QString ClosingMessage(qsizetype lineCount);
// The window title after a run: "HVX - A total of N addresses have been scraped!".
QString ClosingTitle(qsizetype lineCount);

class CaptureRun final {
public:
    static constexpr quint8 DefaultTimerSeconds = 3;

    explicit CaptureRun(CaptureHost& host);
    ~CaptureRun();
    Q_DISABLE_COPY_MOVE(CaptureRun)

    // A press of the Capture button: starts a run when the caption is not "STOP!" and returns when
    // it ends; otherwise (inside a running capture's wait) stops it. An error that escapes the run
    // goes to the host's error report and leaves the caption at "STOP!", so the next press stops.
    void btnCaptureClick();

    bool isRunning() const;
    bool StopRequested() const { return m_stopRequested; }

    // The pause before the first page is processed, in seconds.
    quint8 TimerSeconds() const { return m_timerSeconds; }
    void setTimerSeconds(quint8 seconds) { m_timerSeconds = seconds; }

private:
    void startRun();
    void stop();
    void WaitForPageToLoad();
    void ProcessPageUSYP();
    void closeRun();
    std::unique_ptr<HtmlDocument> requireDocument();

    CaptureHost& m_host;
    bool m_stopRequested = false;
    quint8 m_timerSeconds = DefaultTimerSeconds;
    int m_pageNumber = 0;
};

} // namespace hvx
