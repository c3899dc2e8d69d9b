#pragma once

// The window's side of a capture: the Capture button with its captions and pictures, the status
// window, the results panel, the title and the message boxes, offered to the capture run; and the
// pause menu of the Timer button. The window owns one and hands btnCaptureClick and N0second1Click
// to it.

#include <app/Sites.h>
#include <capture/CaptureRun.h>

class QAction;

namespace hvx {

class MainWindowLayout;
class ResultsPanel;
class TfrmMyBrowser;

class CapturePanel final : public CaptureHost {
public:
    CapturePanel(TfrmMyBrowser& window, ResultsPanel& results, Sites sites);
    ~CapturePanel() override;
    Q_DISABLE_COPY_MOVE(CapturePanel)

    // A press of btnCapture: starts a run and returns when it has ended, or stops the running one.
    void btnCaptureClick() { m_run.btnCaptureClick(); }
    // A pause entry of PopTimer was chosen: its hint (the seconds) becomes TimerSeconds, only that
    // entry is checked and the Timer button reads Timer (5"). A hint that is not a number changes
    // nothing.
    void N0second1Click(QAction* entry);

    bool StopRequested() const { return m_run.StopRequested(); }
    quint8 TimerSeconds() const { return m_run.TimerSeconds(); }
    void setTimerSeconds(quint8 seconds) { m_run.setTimerSeconds(seconds); }

    // The page shown after STOP.
    static constexpr QStringView StopNoticePath = u"/stopped.html";

    std::unique_ptr<HtmlDocument> currentDocument() override;
    void ensureBrowserWindow() override;
    void navigateToStopNotice() override;
    void setStatusMessage(const QString& message) override;
    void showStatus() override;
    void hideStatus() override;
    QString captureCaption() const override;
    void setCaptureCaption(const QString& caption) override;
    void setCaptureRunningImage(bool running) override;
    void setWindowTitle(const QString& title) override;
    bool askEmptyResults(const QString& question) override;
    void showMessage(const QString& text) override;
    void reportError(const std::exception& error) override;
    void setParserText(const QString& text) override;
    QString parserText() const override;
    void activateResultsTab() override;
    void clearGrid() override;
    qsizetype resultLineCount() const override;
    void appendResultLines(const QStringList& lines) override;
    void clearResults() override;
    void writeCountCaption() override;

private:
    const MainWindowLayout& controls() const;

    TfrmMyBrowser& m_window;
    ResultsPanel& m_results;
    Sites m_sites;
    CaptureRun m_run{*this};
};

} // namespace hvx
