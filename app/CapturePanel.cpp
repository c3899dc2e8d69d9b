/*
 * Ties the window's capture controls to one CaptureRun and acts as that run's CaptureHost.
 * attachBrowser builds the loading page, the listing reader and visit, and the run for a browser,
 * and wires the run's signals to the status window, the closing handler and the progress view.
 * toggleCapture starts or stops that run. Each kept page goes to the SessionJournal first and then
 * into the results table, and clearing the results clears the journal as well. At start-up
 * offerInterruptedCaptures collects the journals an earlier session left behind and either
 * restores or discards them.
 */
#include "CapturePanel.h"

#include <app/ImageLists.h>
#include <app/MainWindow.h>
#include <app/MainWindowLayout.h>
#include <app/ResultsPanel.h>
#include <app/SettingsStore.h>
#include <app/StatusWindow.h>
#include <browser/AuthenticationCache.h>
#include <browser/BrowserListingPageReader.h>
#include <browser/BrowserLoadingPage.h>
#include <browser/ImageSwitchingBrowser.h>
#include <capture/ListingDetailsVisit.h>
#include <capture/ResultsTable.h>
#include <platform/Dialogs.h>

#include <QAction>
#include <QLocale>
#include <QMenu>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace hvx {

namespace {

// "page 3 could not be read: ..." as the first words of a box.
QString capitalised(const QString& text)
{
    // Empty text is returned as it is, because front() needs a character.
    if (text.isEmpty())
        return text;
    return text.front().toUpper() + text.mid(1);
}

} // namespace

CapturePanel::CapturePanel(MainWindow& window, ResultsPanel& results, Sites sites, QString journalFolder)
    : m_window(window), m_results(results), m_sites(std::move(sites)), m_journal(std::move(journalFolder)),
      m_hideStatus(new QTimer(this))
{
    // Single-shot: started only after STOP, to take the stopped message away after
    // StoppedMessageMs.
    m_hideStatus->setSingleShot(true);
    connect(m_hideStatus, &QTimer::timeout, this, [this] {
        if (StatusWindow* status = m_window.statusWindow())
            status->hide();
    });
    // Lines the user empties must not come back after a crash.
    connect(&m_results.results(), &ResultsTable::cleared, this, [this] {
        try {
            // A failure goes through warnJournalFailed, which shows at most one box until the next
            // run resets it.
            m_journal.clear();
        } catch (const CaptureFileError& error) {
            warnJournalFailed(error.message());
        }
    });
    connectControls();
}

CapturePanel::~CapturePanel() = default;

void CapturePanel::connectControls()
{
    const MainWindowLayout& c = m_window.controls();
    connect(c.captureButton(), &QToolButton::clicked, this, &CapturePanel::toggleCapture);
    for (QAction* entry : c.pauseEntries())
        connect(entry, &QAction::triggered, this, [this, entry] { choosePause(entry); });
    // Stored when the user flips it, not when the stored value is applied.
    connect(c.visitListingPagesAction(), &QAction::triggered, this, [this] { m_window.settings().storeSettings(); });
    connect(c.clearCookiesAction(), &QAction::triggered, this, [this] {
        // Does nothing before a browser is attached.
        if (m_browser)
            ClearAuthenticationCache(m_browser);
    });
}

void CapturePanel::attachBrowser(ImageSwitchingBrowser& browser)
{
    m_browser = &browser;
    // The run goes before the visit it refers to, and the visit before the reader. The new objects
    // are then built in dependency order: reader, visit, page, run.
    m_run.reset();
    m_listingVisit.reset();
    m_listingReader = std::make_unique<BrowserListingPageReader>(*browser.page()->profile());
    m_listingVisit = std::make_unique<ListingDetailsVisit>(*m_listingReader);
    m_page = std::make_unique<BrowserLoadingPage>(browser);
    m_run = std::make_unique<CaptureRun>(*m_page, *this);
    connect(m_run.get(), &CaptureRun::statusChanged, this, &CapturePanel::showStatus);
    connect(m_run.get(), &CaptureRun::finished, this, &CapturePanel::runFinished);
    // Created once and reused for every attached browser; the panel owns it as its Qt parent.
    if (!m_progressView)
        m_progressView = new CaptureProgressView(*m_window.controls().StatusBar1(), this);
    connect(m_run.get(), &CaptureRun::progressed, m_progressView, &CaptureProgressView::progressed);
    connect(m_run.get(), &CaptureRun::finished, m_progressView, &CaptureProgressView::finished);
}

bool CapturePanel::isRunning() const
{
    return m_run && m_run->isRunning();
}

void CapturePanel::toggleCapture()
{
    // A press before any browser is attached is ignored.
    if (!m_run)
        return;
    if (m_run->isRunning()) {
        m_run->stop();
        return;
    }
    const MainWindowLayout& controls = m_window.controls();
    setRunningLook(true);
    controls.resultsTabs()->setCurrentWidget(controls.resultsPage());
    m_results.clearGrid();
    // Each run may show the journal warning once again.
    m_journalWarned = false;
    // The key is fully encoded, the same form ReadCaptureList gives the command line's searches.
    m_searchKey = m_page->url().toString(QUrl::FullyEncoded);
    m_results.setSearchAddress(m_page->url());
    m_hideStatus->stop();
    m_progressView->started();

    // Keeps the waits a test set, but the pause is read from the settings at each start, so a
    // newly chosen pause applies to the next run.
    CapturePacing pacing = m_pacing;
    pacing.pause = std::chrono::seconds(m_window.settings().pauseSeconds());
    m_run->setListingDetailsVisit(visitListingPages() ? m_listingVisit.get() : nullptr);
    // A single default search, which the header describes as the page the browser shows. A block
    // page waits for the user, who can answer it in the window.
    m_run->start({CaptureSearch{}}, pacing, BlockPolicy::WaitForUser);
}

bool CapturePanel::visitListingPages() const
{
    return m_window.controls().visitListingPagesAction()->isChecked();
}

void CapturePanel::setVisitListingPages(bool on)
{
    m_window.controls().visitListingPagesAction()->setChecked(on);
}

void CapturePanel::setRunningLook(bool running)
{
    const MainWindowLayout& controls = m_window.controls();
    controls.captureButton()->setText((running ? CaptureText::Stop : CaptureText::Capture).toString());
    controls.captureButton()->setIcon(
        controls.ImageListToolBar().at(running ? ToolBarImage::CaptureRunning : ToolBarImage::CaptureIdle));
}

void CapturePanel::showStatus(const QString& message)
{
    StatusWindow* status = m_window.statusWindow();
    if (!status)
        return;
    if (message.isEmpty()) {
        status->hide();
        return;
    }
    // A pending hide from an earlier STOP would otherwise hide this new message.
    m_hideStatus->stop();
    status->setMessage(message);
    status->show();
}

void CapturePanel::beforeFirstPage()
{
    // No is the default: a reflex Enter keeps lines that may never have been saved, and lines kept
    // by mistake are one "Clear All Lines" away, while lines cleared by mistake are gone.
    ResultsTable& results = m_results.results();
    // Asks only when the results already hold lines.
    if (results.lineCount() > 0 &&
        ShowMessage(&m_window, MessageKind::Information, CaptureText::EmptyResultsQuestion.toString(),
                    QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes)
        results.clear();
}

void CapturePanel::keepPage(const CapturedPage& page)
{
    // The journal first: the lines are on disk before they are anywhere else. A journal that cannot
    // be written costs the crash safety, not the capture: the user is told, and the lines go on.
    try {
        // Each page is filed under the key taken when the run started.
        m_journal.keepPage({m_searchKey, page.number, page.address, page.next, page.records});
    } catch (const CaptureFileError& error) {
        warnJournalFailed(error.message());
    }
    m_results.results().appendRecords(page.records);
}

void CapturePanel::warnJournalFailed(const QString& reason)
{
    if (m_journalWarned)
        return;
    m_journalWarned = true;
    // Told once the run has moved on, so the box does not hold the run up mid-page.
    QTimer::singleShot(0, this, [this, reason] {
        ShowMessage(&m_window, MessageKind::Warning,
                    u"The captured lines cannot be kept on disk:\r"_s + reason +
                        u"\rThey are in the results, but a crash would lose them: save them soon."_s);
    });
}

void CapturePanel::runFinished(const CaptureOutcome& outcome)
{
    setRunningLook(false);
    m_results.writeCountCaption();
    const qsizetype total = m_results.results().lineCount();
    m_window.setWindowTitle(ClosingTitle(outcome.lines, total));

    switch (outcome.end) {
    case CaptureOutcome::End::LastPage:
        ShowMessage(&m_window, MessageKind::Information,
                    ClosingMessage(outcome.lines, total, OutcomeRemarks(outcome)));
        break;
    case CaptureOutcome::End::Stopped:
        showStatus(StoppedMessage(outcome.lines));
        m_hideStatus->start(StoppedMessageMs);
        // Leaving the directory's page is a courtesy of the product site; the run is already over.
        if (ImageSwitchingBrowser* browser = m_window.browser())
            browser->navigate(m_sites.productAddress(StopNoticePath.toString()));
        break;
    case CaptureOutcome::End::Blocked:
    case CaptureOutcome::End::Failed: {
        QString text = capitalised(outcome.message);
        // \r breaks the line in the message box; one line gives "1 line kept.", and 40 give "40
        // lines kept.".
        if (outcome.pages > 0)
            text += outcome.lines == 1 ? u"\r1 line kept."_s : u"\r%1 lines kept."_s.arg(outcome.lines);
        if (const QString remarks = OutcomeRemarks(outcome); !remarks.isEmpty())
            text += u'\r' + remarks;
        ShowMessage(&m_window, MessageKind::Error, text);
        break;
    }
    }
}

void CapturePanel::choosePause(QAction* entry)
{
    bool ok = false;
    const uint seconds = entry->data().toUInt(&ok);
    // The pause is stored as a quint8, so only 0 to 255 seconds are accepted.
    if (!ok || seconds > 255)
        return;
    m_window.settings().setPauseSeconds(quint8(seconds));
    const MainWindowLayout& controls = m_window.controls();
    for (QAction* other : controls.pauseEntries())
        other->setChecked(other == entry);
    controls.timerButton()->setText(TimerCaption(seconds));
    m_window.settings().storeSettings();
}

void CapturePanel::offerInterruptedCaptures()
{
    QStringList damaged;
    // Journals that cannot be read come back as messages in `damaged`; each one gets its own
    // warning.
    const QList<SessionJournal::LeftBehind> journals = m_journal.claimLeftBehind(&damaged);
    for (const QString& message : std::as_const(damaged)) {
        ShowMessage(&m_window, MessageKind::Warning,
                    u"The lines of an earlier capture cannot be read back:\r"_s + message);
    }
    if (journals.isEmpty())
        return;

    ListingRecords lines;
    int pages = 0;
    QDateTime started;
    for (const SessionJournal::LeftBehind& journal : journals) {
        lines += journal.contents.records();
        pages += int(journal.contents.pages.size());
        // The earliest start among the journals is the one named in the question.
        if (!started.isValid() || journal.contents.started < started)
            started = journal.contents.started;
    }
    // Returns QString, not the string builder: the builder would refer to the number's dead temporary.
    const auto counted = [](qsizetype count, const QString& one, const QString& many) -> QString {
        return QString::number(count) + u' ' + (count == 1 ? one : many);
    };
    const QString question =
        u"Harvexa did not close normally last time. The lines its captures had kept are still there: "
        u"%1 from %2 (captured since %3).\rRestore them into the results?"_s.arg(
            counted(lines.size(), u"line"_s, u"lines"_s), counted(pages, u"page"_s, u"pages"_s),
            QLocale().toString(started.toLocalTime(), QLocale::ShortFormat));
    // Unlike the question before the first page, Yes is the default here: declining deletes the
    // journals.
    const bool restore =
        ShowMessage(&m_window, MessageKind::Question, question, QMessageBox::Yes | QMessageBox::No,
                    QMessageBox::Yes) == QMessageBox::Yes;
    try {
        // The lines go into the results before the journals are adopted, so they are already shown
        // even if adopting them throws.
        if (restore) {
            m_results.results().appendRecords(lines);
            m_journal.adopt(journals);
        } else {
            m_journal.discard(journals);
        }
    } catch (const CaptureFileError& error) {
        ShowMessage(&m_window, MessageKind::Warning, error.message());
    }
}

} // namespace hvx
