#pragma once

// The update notice of start-up: the product site is asked for the build date of its newest release,
// and when that date is later than the date of our own program file the user is told so in a message
// box and the download page opens in the default web browser.
//
// The check is one request that nothing waits for: RunAtStartup sends it and returns, start-up goes on
// and the window shows, and the answer is dealt with whenever it arrives. The whole request is given
// up after a time-out (10 s unless told otherwise), however the server behaves: one that never answers
// and one that sends a byte now and then both end there. An answer larger than MaxAnswerBytes is given
// up too; a build date is a few bytes, so nothing larger is one.
//
// The window owns one UpdateNotice and calls RunAtStartup at start-up:
//
//     m_updateNotice = new UpdateNotice(m_sites, this);
//     m_updateNotice->setDialogParent(this);
//     m_updateNotice->RunAtStartup();

#include <app/Sites.h>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>
#include <optional>
#include <stdexcept>

class QNetworkAccessManager;
class QNetworkReply;
class QUrl;
class QWidget;

namespace hvx {

// The program's own file has no modification date that can be read.
class OwnDateError final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The addresses of the check on the product site.
// "/files/fdate.php?svyp=US-YP".
QString BuildDateAddress(const Sites& sites);
// "/download.php".
QString DownloadPageAddress(const Sites& sites);

// The notice for a newer build dated `onlineVersion`, naming the product site's address.
QString UpdateNoticeText(const QString& onlineVersion, const Sites& sites);
// The message shown when the check could not even start.
QString UpdateCheckFailedText();

// A whole decimal integer that fits in 32 bits, with an optional sign and nothing else: no blanks, no
// line break, no other base. std::nullopt otherwise. "20221231" gives 20221231; "20221231\n" nothing.
std::optional<int> WholeDecimal(const QString& text);

class UpdateNotice final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UpdateNotice)

public:
    using UrlOpener = std::function<void(const QUrl&)>;
    static constexpr std::chrono::seconds DefaultTimeout{10};
    static constexpr qint64 MaxAnswerBytes = 64 * 1024;

    explicit UpdateNotice(Sites sites, QObject* parent = nullptr);
    // A check still running is given up without a word.
    ~UpdateNotice() override;

    // The text that the last answer left: empty at first.
    QString onlineVersion() const { return m_onlineVersion; }
    // True from the moment a check sends its request until that request ends.
    bool isChecking() const { return m_reply != nullptr; }

    // The check itself. At once:
    // 1. the own date text: the modification date of our own file, local time, "yyyyMMdd"; throws
    //    OwnDateError when it cannot be read, and nothing is sent;
    // 2. a GET of the build-date address is sent, and the call returns.
    // When the request ends:
    // 3. if an answer arrived, whatever its status, its body (as UTF-8 unless it names another charset)
    //    replaces the online version text; a request that fails, times out or brings too much leaves the
    //    text as it was;
    // 4. when the online version text and the own date text are both whole decimal integers and the
    //    online one is greater: a message box with UpdateNoticeText, then the download page is opened.
    //    Anything else shows nothing;
    // 5. checkFinished.
    // Called while a check runs, it sends nothing more: the running check answers.
    void CheckForUpdate();

    // Start-up: CheckForUpdate. When it throws, the user reads UpdateCheckFailedText in a message box,
    // and start-up goes on.
    void RunAtStartup();

    // Where message boxes are parented; none by default.
    void setDialogParent(QWidget* parent);
    // Opens the download page; QDesktopServices::openUrl by default.
    void setUrlOpener(UrlOpener opener);
    // The file whose date is ours; QCoreApplication::applicationFilePath() by default.
    void setOwnFilePath(const QString& path) { m_ownFilePath = path; }
    // How long a whole check may take, from its request to its end; 0 or less: no bound of our own.
    // Applies to the checks sent after it.
    void setTimeout(std::chrono::milliseconds timeout) { m_timeout = timeout; }
    std::chrono::milliseconds timeout() const { return m_timeout; }

signals:
    // A check that sent its request has ended, after its notice, if any, was closed.
    void checkFinished();

private:
    QString ownDateText() const;
    void sendRequest();
    void refuseLargeAnswer();
    void requestEnded();
    void noticeIfNewer();

    Sites m_sites;
    QString m_onlineVersion;
    QString m_ownDate;
    QPointer<QWidget> m_dialogParent;
    UrlOpener m_openUrl;
    QString m_ownFilePath;
    std::chrono::milliseconds m_timeout = DefaultTimeout;
    QNetworkAccessManager* m_network = nullptr;
    QNetworkReply* m_reply = nullptr;
    QTimer m_deadline;
};

} // namespace hvx
