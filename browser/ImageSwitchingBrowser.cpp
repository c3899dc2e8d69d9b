#include "ImageSwitchingBrowser.h"

#include <browser/JavaScriptCall.h>
#include <browser/WebEngineHtmlEngine.h>

#include <QWebEngineDownloadRequest>
#include <QWebEngineHistory>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>

using namespace Qt::StringLiterals;

namespace hvx {

// The page side of the browser: tells the view about every navigation before it starts and keeps
// JavaScript dialogs away while the browser is silent.
class NoPixPage final : public QWebEnginePage {
    Q_OBJECT

public:
    NoPixPage(const ImageSwitchingBrowser& browser, QObject* parent) : QWebEnginePage(parent), m_browser(browser)
    {}

signals:
    void navigationRequested(const QUrl& url);

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override
    {
        if (isMainFrame)
            emit navigationRequested(url);
        return true;
    }
    void javaScriptAlert(const QUrl& origin, const QString& text) override
    {
        if (!m_browser.isSilent())
            QWebEnginePage::javaScriptAlert(origin, text);
    }
    bool javaScriptConfirm(const QUrl& origin, const QString& text) override
    {
        return m_browser.isSilent() ? false : QWebEnginePage::javaScriptConfirm(origin, text);
    }
    bool javaScriptPrompt(const QUrl& origin, const QString& text, const QString& value,
                          QString* result) override
    {
        return m_browser.isSilent() ? false : QWebEnginePage::javaScriptPrompt(origin, text, value, result);
    }
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString&, int, const QString&) override
    {
        // Result pages log plenty; none of it concerns the user.
    }

private:
    const ImageSwitchingBrowser& m_browser;
};

ImageSwitchingBrowser::ImageSwitchingBrowser(QWidget* parent)
    : QWebEngineView(parent), m_page(new NoPixPage(*this, this))
{
    setPage(m_page);
    AddPageHelpers(m_page);
    m_page->settings()->setAttribute(QWebEngineSettings::AutoLoadImages, m_imageEnabled);
    m_page->settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, true);
    connectPage();
}

ImageSwitchingBrowser::~ImageSwitchingBrowser() = default;

void ImageSwitchingBrowser::connectPage()
{
    connect(m_page, &NoPixPage::navigationRequested, this, &ImageSwitchingBrowser::navigationStarting);
    connect(m_page, &QWebEnginePage::urlChanged, this, [this](const QUrl& url) {
        emit navigationCommitted(url);
        reportHistoryState();
    });
    connect(m_page, &QWebEnginePage::loadProgress, this,
            [this](int progress) { emit progressChanged(progress, 100); });
    connect(m_page, &QWebEnginePage::loadFinished, this, [this](bool ok) {
        reportHistoryState();
        emit documentLoaded(ok);
        emit downloadFinished();
    });
    connect(m_page, &QWebEnginePage::linkHovered, this, &ImageSwitchingBrowser::statusTextChanged);
    connect(m_page, &QWebEnginePage::titleChanged, this, &ImageSwitchingBrowser::pageTitleChanged);

    // The browser never saves a file: a download is refused and the page stays as it is.
    connect(m_page->profile(), &QWebEngineProfile::downloadRequested, this,
            [this](QWebEngineDownloadRequest* download) {
                if (download->page() != m_page)
                    return;
                download->cancel();
                emit downloadRefused(download->url());
            });
}

void ImageSwitchingBrowser::reportHistoryState()
{
    emit commandStateChanged(1, history()->canGoForward());
    emit commandStateChanged(2, history()->canGoBack());
}

void ImageSwitchingBrowser::setImagesEnabled(bool value)
{
    if (!hasDocument())
        return;
    m_imageEnabled = value;
    setSilent(true);
    const QString address = locationUrl();
    // The engine decides on images when a page loads, so the page is loaded again under the new
    // setting, by its address alone (a page reached by a form is requested without its form data).
    m_page->settings()->setAttribute(QWebEngineSettings::AutoLoadImages, value);
    navigate(address);
}


void ImageSwitchingBrowser::navigate(const QString& address)
{
    load(QUrl(address));
}

QString ImageSwitchingBrowser::locationUrl() const
{
    const QUrl url = m_page->url();
    return url.isEmpty() ? u"about:blank"_s : url.toString(QUrl::FullyEncoded);
}

bool ImageSwitchingBrowser::hasDocument() const
{
    return !m_page->url().isEmpty();
}

std::unique_ptr<HtmlDocument> ImageSwitchingBrowser::Document()
{
    if (!hasDocument())
        return nullptr;
    return WebEngineHtmlDocument::read(m_page);
}

} // namespace hvx

#include "ImageSwitchingBrowser.moc"
