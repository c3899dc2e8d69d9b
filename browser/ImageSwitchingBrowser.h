#pragma once

// The one browser the program drives: a Qt WebEngine view that can load pages with or without their
// images, keeps engine dialogs away while silent, refuses every file download, and reports what
// happens to its page through the events the main window handles.

#include <QWebEngineView>

#include <memory>

namespace hvx {

class HtmlDocument;
class NoPixPage;

class ImageSwitchingBrowser final : public QWebEngineView {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ImageSwitchingBrowser)
    Q_PROPERTY(bool imagesEnabled READ imagesEnabled WRITE setImagesEnabled)

public:
    explicit ImageSwitchingBrowser(QWidget* parent = nullptr);
    ~ImageSwitchingBrowser() override;

    bool imagesEnabled() const { return m_imageEnabled; }
    // Switches the images of pages on or off and reloads the current page by a plain navigation to
    // its address. Without a document nothing changes.
    void setImagesEnabled(bool value);

    bool isSilent() const { return m_silent; }
    // Silent: no JavaScript alert, confirm or prompt ever shows.
    void setSilent(bool silent) { m_silent = silent; }

    // Starts loading an address and returns at once.
    void navigate(const QString& address);
    // The address of the top-level page; "about:blank" for a blank page or one loaded from memory.
    QString locationUrl() const;
    // Whether a document has been loaded at all (false before the first navigation).
    bool hasDocument() const;
    // The current document, read afresh; nullptr while there is none. Throws EngineError when the
    // page cannot be read.
    std::unique_ptr<HtmlDocument> Document();

signals:
    void navigationStarting(const QUrl& url);
    void navigationCommitted(const QUrl& url);
    void documentLoaded(bool ok);
    void downloadFinished();
    // Command 1: forward, command 2: back.
    void commandStateChanged(int command, bool enabled);
    // A file download the page asked for and that was refused.
    void downloadRefused(const QUrl& url);
    void progressChanged(int progress, int progressMax);
    void statusTextChanged(const QString& text);
    void pageTitleChanged(const QString& title);

private:
    void connectPage();
    void reportHistoryState();

    NoPixPage* m_page = nullptr;
    bool m_imageEnabled = true;
    bool m_silent = true;
};

} // namespace hvx
