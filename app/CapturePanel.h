#pragma once

// The window's side of a capture: the Capture button (its captions and pictures, STOP while a run
// lasts), the status window, the results panel, the title and the message boxes; the pause menu of
// the Timer button; and the journal that keeps every captured page on disk, so that a crash loses
// nothing: at the next start the window offers the lines back.

#include <app/CaptureProgressView.h>
#include <app/SessionJournal.h>
#include <app/Sites.h>
#include <capture/CaptureRun.h>

#include <QObject>

#include <memory>

class QAction;
class QTimer;

namespace hvx {

class BrowserListingPageReader;
class BrowserLoadingPage;
class ListingDetailsVisit;
class ResultsPanel;
class MainWindow;
class ImageSwitchingBrowser;

class CapturePanel final : public QObject, public CaptureHost {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CapturePanel)

public:
    // `journalFolder`: where the journal lives; the default folder when empty.
    CapturePanel(MainWindow& window, ResultsPanel& results, Sites sites, QString journalFolder = {});
    ~CapturePanel() override;

    // The browser the captures read; a capture can start once it is there.
    void attachBrowser(ImageSwitchingBrowser& browser);

    // A press of btnCapture: starts a run on the page the browser shows and returns at once, or
    // stops the run under way.
    void toggleCapture();
    // A pause entry of the Timer menu was chosen: its seconds (the entry's data) become
    // the settings' pause, only that entry is checked and the Timer button reads Timer (5"). An entry
    // without a number changes nothing.
    void choosePause(QAction* entry);

    bool isRunning() const;
    // The run, once a browser is attached.
    CaptureRun* run() const { return m_run.get(); }
    // The Timer menu's "Visit listing pages" switch: after each result page, each listing's own page
    // is read for its e-mail.
    bool visitListingPages() const;
    void setVisitListingPages(bool on);
    // The run's waits; the pause always comes from the settings. Tests shorten them.
    void setPacing(const CapturePacing& pacing) { m_pacing = pacing; }

    // At start-up: offers the lines of captures that a crash or a kill cut off from their window, and
    // restores them into the results on Yes; No deletes them.
    void offerInterruptedCaptures();
    SessionJournal& journal() { return m_journal; }

    // The page shown after STOP.
    static constexpr QStringView StopNoticePath = u"/stopped.html";
    // How long "Stopped: N lines kept" stays in the status window.
    static constexpr int StoppedMessageMs = 4000;

    void beforeFirstPage() override;
    void keepPage(const CapturedPage& page) override;

private:
    void connectControls();
    void showStatus(const QString& message);
    void runFinished(const CaptureOutcome& outcome);
    void warnJournalFailed(const QString& reason);
    void setRunningLook(bool running);

    MainWindow& m_window;
    ResultsPanel& m_results;
    ImageSwitchingBrowser* m_browser = nullptr;
    Sites m_sites;
    SessionJournal m_journal;
    std::unique_ptr<BrowserLoadingPage> m_page;
    // Reads the listings' own pages, in the browser's profile, when "Visit listing pages" is on. The
    // run refers to the visit, so it is declared after it and goes first.
    std::unique_ptr<BrowserListingPageReader> m_listingReader;
    std::unique_ptr<ListingDetailsVisit> m_listingVisit;
    std::unique_ptr<CaptureRun> m_run;
    CaptureProgressView* m_progressView = nullptr;
    CapturePacing m_pacing;
    // The first page's address: the search the journal files the pages under.
    QString m_searchKey;
    bool m_journalWarned = false;
    QTimer* m_hideStatus = nullptr;
};

} // namespace hvx
