/*
 * Presents the program's browser as a LoadingPage: load events of its QWebEnginePage become
 * loadStarted and loadFinished, and each finished load is turned into a PageLoad that is also kept
 * for lastLoad. Abnormal ends of the page's process become pageCrashed. The other methods pass
 * straight to the browser and fall back to empty results once it is destroyed.
 */
#include "BrowserLoadingPage.h"

#include <browser/HtmlEngine.h>
#include <browser/ImageSwitchingBrowser.h>
#include <browser/JavaScriptCall.h>

#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>

using namespace Qt::StringLiterals;

namespace hvx {

namespace {

// Anything other than a succeeded or stopped load counts as failed. A failed answer with status
// 404 gives httpStatus 404 and errorText "HTTP 404"; a failure without an HTTP status takes the
// engine's error string.
PageLoad pageLoadOf(const QWebEngineLoadingInfo& info)
{
    PageLoad load;
    load.url = info.url();
    switch (info.status()) {
    case QWebEngineLoadingInfo::LoadSucceededStatus:
        load.result = PageLoad::Result::Succeeded;
        break;
    case QWebEngineLoadingInfo::LoadStoppedStatus:
        load.result = PageLoad::Result::Stopped;
        break;
    default:
        load.result = PageLoad::Result::Failed;
        break;
    }
    // The engine files the HTTP status of every answer, 200 included, under this domain.
    if (info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain)
        load.httpStatus = info.errorCode();
    load.errorPage = info.isErrorPage();
    // A succeeded load keeps an empty errorText even when its status is 404 or the engine shows an
    // error page.
    if (load.result != PageLoad::Result::Succeeded)
        load.errorText = load.httpStatus > 0 ? u"HTTP %1"_s.arg(load.httpStatus) : info.errorString();
    return load;
}

QString terminationReason(QWebEnginePage::RenderProcessTerminationStatus status, int exitCode)
{
    switch (status) {
    case QWebEnginePage::CrashedTerminationStatus:
        return u"the page's process crashed (exit code %1)"_s.arg(exitCode);
    case QWebEnginePage::KilledTerminationStatus:
        return u"the page's process was killed"_s;
    default:
        return u"the page's process ended (exit code %1)"_s.arg(exitCode);
    }
}

} // namespace

BrowserLoadingPage::BrowserLoadingPage(ImageSwitchingBrowser& browser, QObject* parent)
    : LoadingPage(parent), m_browser(&browser)
{
    QWebEnginePage* page = browser.page();
    // m_lastLoad is set before the signal goes out, so a receiver that calls lastLoad() sees this
    // same load.
    connect(page, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo& info) {
        if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus)
            emit loadStarted();
        else
            emit loadFinished(m_lastLoad = pageLoadOf(info));
    });
    connect(page, &QWebEnginePage::renderProcessTerminated, this,
            [this](QWebEnginePage::RenderProcessTerminationStatus status, int exitCode) {
                // A normal end of the process is not reported.
                if (status != QWebEnginePage::NormalTerminationStatus)
                    emit pageCrashed(terminationReason(status, exitCode));
            });
}

BrowserLoadingPage::~BrowserLoadingPage() = default;

std::unique_ptr<HtmlDocument> BrowserLoadingPage::document()
{
    return m_browser ? m_browser->Document() : nullptr;
}

QUrl BrowserLoadingPage::url() const
{
    return m_browser ? m_browser->page()->url() : QUrl();
}

bool BrowserLoadingPage::isLoading() const
{
    return m_browser && m_browser->page()->isLoading();
}

void BrowserLoadingPage::load(const QUrl& url)
{
    if (m_browser)
        m_browser->load(url);
}

void BrowserLoadingPage::stopLoading()
{
    if (m_browser)
        m_browser->page()->triggerAction(QWebEnginePage::Stop);
}

void BrowserLoadingPage::abortReads()
{
    AbortPageHelperCalls();
}

} // namespace hvx
