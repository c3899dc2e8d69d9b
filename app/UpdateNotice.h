#pragma once

// The update notice of start-up: the product site is asked for the build date of its newest release,
// and when that date is later than the date of our own program file the user is told so in a message
// box and the download page opens in the default web browser.
//
// Two requests feed the online version text: the page data collector's run over the version-check
// address (its data event lands in wbdataData), then the build-date address, whose answer replaces the
// text whenever it arrives, whatever its status. Both run synchronously, with the event loop running,
// before the main window is shown; each is given up after a time-out (10 s unless told otherwise), so a
// server that never answers cannot hold start-up.
//
// The window owns the collector and one UpdateNotice and calls RunAtStartup(wbdata) at start-up:
//
//     m_updateNotice = new UpdateNotice(m_sites, this);
//     m_updateNotice->setDialogParent(this);
//     m_updateNotice->RunAtStartup(*m_wbdata);

#include <app/Sites.h>

#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>
#include <stdexcept>

class QUrl;
class QWidget;

namespace hvx {

class TWebData;

// The program's own file has no modification date that can be read.
class OwnDateError final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The addresses of the check on the product site.
// The version-check address: "/files/ckeckver.php?version=HVX-IT-PGsetup.exe " with its trailing blank
// (sent percent-encoded, as "%20").
QString VersionCheckAddress(const Sites& sites);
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

    explicit UpdateNotice(Sites sites, QObject* parent = nullptr);
    ~UpdateNotice() override;

    // The text that the last reply left: empty at first.
    QString onlineVersion() const { return m_onlineVersion; }

    // The data event of the collector: keeps the whole reply as the online version text.
    void wbdataData(hvx::TWebData* sender, int iItem, const QString& data);

    // The check itself, in this order:
    // 1. the own date text: the modification date of our own file, local time, "yyyyMMdd"; throws
    //    OwnDateError when it cannot be read;
    // 2. a GET of the build-date address: when an answer arrives, whatever its status, its body (as
    //    UTF-8 unless it names another charset) replaces the online version text; a request that fails
    //    or times out leaves the text as it was;
    // 3. when the online version text and the own date text are both whole decimal integers and the
    //    online one is greater: a message box with UpdateNoticeText, then the download page is opened.
    //    Anything else shows nothing.
    void CheckForUpdate();

    // Start-up: configures `wbdata` for the version check (agent "WebData", the time-out, one item: the
    // version-check address), connects its data event to wbdataData, runs it, then CheckForUpdate. When
    // the check throws, the user reads UpdateCheckFailedText in a message box, and start-up goes on.
    void RunAtStartup(TWebData& wbdata);

    // Where message boxes are parented; none by default.
    void setDialogParent(QWidget* parent);
    // Opens the download page; QDesktopServices::openUrl by default.
    void setUrlOpener(UrlOpener opener);
    // The file whose date is ours; QCoreApplication::applicationFilePath() by default.
    void setOwnFilePath(const QString& path) { m_ownFilePath = path; }
    // How long each request may wait for the server. The collector counts in whole seconds, so its
    // time-out is this rounded up.
    void setTimeout(std::chrono::milliseconds timeout) { m_timeout = timeout; }
    std::chrono::milliseconds timeout() const { return m_timeout; }

private:
    QString ownDateText() const;
    void fetchBuildDate();

    Sites m_sites;
    QString m_onlineVersion;
    QPointer<QWidget> m_dialogParent;
    UrlOpener m_openUrl;
    QString m_ownFilePath;
    std::chrono::milliseconds m_timeout = DefaultTimeout;
};

} // namespace hvx
