#include "CapturePanel.h"

#include <app/ErrorReport.h>
#include <app/ImageLists.h>
#include <app/MainWindowLayout.h>
#include <app/ResultsPanel.h>
#include <app/uHarvexa2.h>
#include <app/uSplashScreen.h>
#include <browser/HtmlEngine.h>
#include <browser/uNoPixBrowser.h>
#include <capture/ResultsTable.h>
#include <platform/Dialogs.h>

#include <QAction>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace hvx {

CapturePanel::CapturePanel(TfrmMyBrowser& window, ResultsPanel& results, Sites sites)
    : m_window(window), m_results(results), m_sites(std::move(sites))
{}

CapturePanel::~CapturePanel() = default;

const MainWindowLayout& CapturePanel::controls() const
{
    return m_window.controls();
}

void CapturePanel::N0second1Click(QAction* entry)
{
    bool ok = false;
    const QString hint = entry->statusTip();
    const uint seconds = hint.toUInt(&ok);
    if (!ok || seconds > 255)
        return;
    m_run.setTimerSeconds(quint8(seconds));
    const QString written = QString::number(seconds);
    for (QAction* other : controls().PopTimer()->actions()) {
        if (other->isCheckable())
            other->setChecked(other->statusTip() == written);
    }
    controls().btnTimer()->setText(u"Timer ("_s + hint + u"\")"_s);
    m_window.SetInterfaceAndWidth();
}

std::unique_ptr<HtmlDocument> CapturePanel::currentDocument()
{
    TNoPixWebBrowser* browser = m_window.GetCurrentWB();
    return browser ? browser->Document() : nullptr;
}

void CapturePanel::ensureBrowserWindow()
{
    if (TNoPixWebBrowser* browser = m_window.GetCurrentWB(); browser && !browser->isVisible())
        browser->show();
}

void CapturePanel::navigateToStopNotice()
{
    if (TNoPixWebBrowser* browser = m_window.GetCurrentWB())
        browser->Navigate(m_sites.productAddress(StopNoticePath.toString()));
}

void CapturePanel::setStatusMessage(const QString& message)
{
    if (TfrmSplashScreen* status = m_window.statusWindow())
        status->setMessage(message);
}

void CapturePanel::showStatus()
{
    if (TfrmSplashScreen* status = m_window.statusWindow())
        status->show();
}

void CapturePanel::hideStatus()
{
    if (TfrmSplashScreen* status = m_window.statusWindow())
        status->hide();
}

QString CapturePanel::captureCaption() const
{
    return controls().btnCapture()->text();
}

void CapturePanel::setCaptureCaption(const QString& caption)
{
    controls().btnCapture()->setText(caption);
}

void CapturePanel::setCaptureRunningImage(bool running)
{
    controls().btnCapture()->setIcon(
        controls().ImageListToolBar().at(running ? ToolBarImage::CaptureRunning : ToolBarImage::CaptureIdle));
}

void CapturePanel::setWindowTitle(const QString& title)
{
    m_window.setWindowTitle(title);
}

bool CapturePanel::askEmptyResults(const QString& question)
{
    return ShowMessage(&m_window, MessageKind::Information, question, QMessageBox::Yes | QMessageBox::No) ==
           QMessageBox::Yes;
}

void CapturePanel::showMessage(const QString& text)
{
    ShowMessage(&m_window, MessageKind::Information, text);
}

void CapturePanel::reportError(const std::exception& error)
{
    ReportError(&m_window, error);
}

void CapturePanel::setParserText(const QString& text)
{
    controls().mmParser()->setPlainText(text);
}

QString CapturePanel::parserText() const
{
    return controls().mmParser()->toPlainText();
}

void CapturePanel::activateResultsTab()
{
    controls().PageControl1()->setCurrentWidget(controls().tbResults());
}

void CapturePanel::clearGrid()
{
    m_results.clearGrid();
}

qsizetype CapturePanel::resultLineCount() const
{
    return m_results.results().lineCount();
}

void CapturePanel::appendResultLines(const QStringList& lines)
{
    m_results.results().appendLines(lines);
}

void CapturePanel::clearResults()
{
    m_results.results().clear();
}

void CapturePanel::writeCountCaption()
{
    m_results.writeCountCaption();
}

} // namespace hvx
