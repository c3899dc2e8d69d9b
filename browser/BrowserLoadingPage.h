#pragma once

// The program's browser as a LoadingPage: what a capture run reads and drives.

#include <browser/LoadingPage.h>

#include <QPointer>

namespace hvx {

class ImageSwitchingBrowser;

class BrowserLoadingPage final : public LoadingPage {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BrowserLoadingPage)

public:
    // Follows `browser` while it lives; once it is gone the page has no document and loads nothing.
    explicit BrowserLoadingPage(ImageSwitchingBrowser& browser, QObject* parent = nullptr);
    ~BrowserLoadingPage() override;

    std::unique_ptr<HtmlDocument> document() override;
    QUrl url() const override;
    bool isLoading() const override;
    PageLoad lastLoad() const override { return m_lastLoad; }
    void load(const QUrl& url) override;
    void stopLoading() override;
    void abortReads() override;

private:
    QPointer<ImageSwitchingBrowser> m_browser;
    PageLoad m_lastLoad;
};

} // namespace hvx
