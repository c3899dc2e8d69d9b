#include "CaptureRun.h"

#include <browser/HtmlEngine.h>
#include <capture/ResultLine.h>
#include <extract/ListingText.h>
#include <extract/NextPage.h>
#include <platform/Pumping.h>
#include <platform/WorkingSet.h>

using namespace Qt::StringLiterals;

namespace hvx {

namespace {

constexpr quint32 ReadyStateStepMs = 250;
constexpr quint32 SettleMs = 2500;
constexpr quint32 FullyLoadedMs = 1000;
constexpr quint32 FallbackPauseMs = 3000;

bool isComplete(HtmlDocument& document)
{
    return document.readyState() == u"complete"_s;
}

} // namespace

CaptureHost::~CaptureHost() = default;

void CaptureHost::pageProcessed(int pageNumber, qsizetype pageLines)
{
    Q_UNUSED(pageNumber)
    Q_UNUSED(pageLines)
}

QString ClosingMessage(qsizetype lineCount)
{
    return u"A total of "_s + QString::number(lineCount) + u" addresses have been scraped!\r"_s +
           u"Don't forget to eliminate duplicates (small button)!\r"_s +
           u"or empty the grid with the <- button! \r"_s;
}

QString ClosingTitle(qsizetype lineCount)
{
    return u"HVX - A total of "_s + QString::number(lineCount) + u" addresses have been scraped!"_s;
}

CaptureRun::CaptureRun(CaptureHost& host) : m_host(host) {}

CaptureRun::~CaptureRun() = default;

bool CaptureRun::isRunning() const
{
    return m_host.captureCaption() == CaptureText::Stop;
}

void CaptureRun::btnCaptureClick()
{
    if (isRunning()) {
        stop();
        return;
    }
    try {
        startRun();
    } catch (const std::exception& error) {
        // The run ends where it was; the caption stays "STOP!", so the next press is a STOP.
        m_host.reportError(error);
    }
}

void CaptureRun::startRun()
{
    // A stop left over from a run that ended by an error must not end this one at once.
    m_stopRequested = false;
    m_pageNumber = 0;
    m_host.setCaptureRunningImage(true);
    m_host.setCaptureCaption(CaptureText::Stop.toString());
    m_host.activateResultsTab();
    m_host.clearGrid();

    WaitForPageToLoad();
    if (m_host.resultLineCount() > 0 && m_host.askEmptyResults(CaptureText::EmptyResultsQuestion.toString()))
        m_host.clearResults();
    ProcessPageUSYP();
    closeRun();
}

std::unique_ptr<HtmlDocument> CaptureRun::requireDocument()
{
    auto document = m_host.currentDocument();
    if (!document)
        throw ExtractionError(CaptureText::NoDocument.toString());
    return document;
}

void CaptureRun::WaitForPageToLoad()
{
    TrimWorkingSet();
    m_host.setStatusMessage(CaptureText::PageLoading.toString());
    m_host.showStatus();
    ProcessPendingMessages();
    try {
        for (;;) {
            if (isComplete(*requireDocument()))
                break;
            ProcessPendingMessages();
            if (m_stopRequested) {
                m_host.hideStatus();
                break;
            }
        }
        try {
            WaitPumping(quint32(m_timerSeconds) * 1000);
        } catch (...) {
            WaitPumping(FallbackPauseMs);
        }
        m_host.setStatusMessage(CaptureText::FullyLoaded.toString());
        WaitPumping(FullyLoadedMs);
    } catch (...) {
        m_host.hideStatus();
        throw;
    }
    m_host.hideStatus();
}

void CaptureRun::ProcessPageUSYP()
{
    for (;;) {
        auto document = requireDocument();
        while (!isComplete(*document)) {
            WaitPumping(ReadyStateStepMs);
            ProcessPendingMessages();
            document = requireDocument();
        }
        document.reset();
        WaitPumping(SettleMs);

        m_host.setParserText(ExtractListingText(requireDocument().get()));
        const QStringList lines = ResultLinesOfPage(m_host.parserText(), [this] { return m_stopRequested; });
        if (!lines.isEmpty())
            m_host.appendResultLines(lines);
        m_host.writeCountCaption();
        m_host.pageProcessed(++m_pageNumber, lines.size());

        m_host.ensureBrowserWindow();
        if (!isRunning())
            return;
        // ClickNextPage reports a missing document itself.
        auto current = m_host.currentDocument();
        if (!ClickNextPage(current.get()) || m_stopRequested)
            return;
    }
}

void CaptureRun::closeRun()
{
    m_host.setCaptureCaption(CaptureText::Capture.toString());
    try {
        const qsizetype count = m_host.resultLineCount();
        if (!m_stopRequested)
            m_host.showMessage(ClosingMessage(count));
        m_host.setWindowTitle(ClosingTitle(count));
    } catch (...) {
        // The lines are in the results whatever the message and the title did.
    }
    m_stopRequested = false;
    m_host.setCaptureRunningImage(false);
}

void CaptureRun::stop()
{
    m_host.setCaptureRunningImage(true);
    m_stopRequested = true;
    try {
        m_host.hideStatus();
        m_host.navigateToStopNotice();
        ProcessPendingMessages();
    } catch (...) {
        // Leaving the page is a courtesy; the stop holds without it.
    }
    m_host.setCaptureCaption(CaptureText::Capture.toString());
    try {
        m_host.setWindowTitle(ClosingTitle(m_host.resultLineCount()));
    } catch (...) {
    }
    m_host.setCaptureRunningImage(false);
}

} // namespace hvx
