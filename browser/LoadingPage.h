#pragma once

// A page that loads documents one after another and says when: the part of a browser that a capture
// run watches and drives. The run goes on only on what the page reports (a load started, a load
// finished with its HTTP status), never on a guess about the document it held before.
//
// The live implementation is BrowserLoadingPage over the program's browser; tests may offer their own.

#include <QObject>
#include <QString>
#include <QUrl>

#include <memory>

namespace hvx {

class HtmlDocument;

// How one load of the page ended.
struct PageLoad {
    enum class Result { Succeeded, Failed, Stopped };

    QUrl url;
    Result result = Result::Succeeded;
    // The HTTP status of the answer; 0 when there was none (a file, a connection that failed).
    int httpStatus = 0;
    // The browser shows its own error page instead of an answer from the server (connection refused or
    // reset, unknown host).
    bool errorPage = false;
    // The engine's reason when the load did not succeed ("net::ERR_CONNECTION_RESET").
    QString errorText;

    // A document came from the server and can be read, whatever its status (a 403 page has markup).
    bool hasDocument() const
    {
        return result == Result::Succeeded || (result == Result::Failed && !errorPage && httpStatus > 0);
    }
};

class LoadingPage : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LoadingPage)

public:
    using QObject::QObject;
    ~LoadingPage() override;

    // The document shown now, read afresh; nullptr when there is none. Throws EngineError.
    virtual std::unique_ptr<HtmlDocument> document() = 0;
    // The address of the document shown now (empty before the first load).
    virtual QUrl url() const = 0;
    // Whether a load is under way (a document or one of its pictures is still arriving).
    virtual bool isLoading() const = 0;
    // How the last load that ended did end (a default PageLoad before any).
    virtual PageLoad lastLoad() const = 0;
    virtual void load(const QUrl& url) = 0;
    // Ends the load under way, if any.
    virtual void stopLoading() = 0;
    // Makes every read of the page that waits for the page's answer fail at once with an EngineError,
    // so that STOP never waits on a page that does not answer.
    virtual void abortReads() = 0;

signals:
    // A new load began: the document shown now is on its way out.
    void loadStarted();
    void loadFinished(const hvx::PageLoad& load);
    // The process that showed the page ended; nothing more will come from it.
    void pageCrashed(const QString& reason);
};

} // namespace hvx
