#pragma once

// TWebData fetches a list of web addresses and hands the text of each page to its owner through
// OnData. A pass (CollectData) runs on the calling thread: it waits for the network with the event
// loop running, so the window stays live, and it never uses the browser.
//
//     TWebData wbdata;
//     wbdata.WebDataCollection().Add()->setURL(u"https://www.harvexa.example/files/news.txt"_s);
//     connect(&wbdata, &TWebData::OnData, this, [](TWebData*, int iItem, const QString& data) { ... });
//     wbdata.CollectData();
//
// How a pass fetches each address:
// - the request carries Agent as its User-Agent and asks for a fresh copy ("Cache-Control: no-cache",
//   "Pragma: no-cache"); nothing is read from or written to a cache;
// - TimeOut > 0 seconds bounds every wait: connecting, sending and each wait for more of the reply;
//   when nothing arrives for that long the request is given up. 0 or less: no bound of our own, and a
//   server that never answers holds the pass for as long as its connection stays open;
// - redirects are followed, except from https to http;
// - an address that cannot be fetched at all (refused, host not found, time-out before an answer, a
//   scheme the network layer does not know, a file: address that does not exist) raises
//   OnCollectError with errcode -1; an HTTP status of 300 or more, except 500, raises OnCollectError
//   with that status; a 500 page is read like any other. Addresses without an HTTP status (file:,
//   data:) are read like a success once they could be opened;
// - the reply is read in chunks of at most 4096 bytes, with the application's pending events processed
//   before each chunk. A read that fails part-way (the server closes the connection, a time-out) ends
//   the download, and the bytes read so far count;
// - each byte becomes one character of the same value (0x80 gives U+0080): no code page is applied;
// - a download that gives no bytes gives no data and no event.
//
// Items in a row with the same URL share one download; a failed download is not shared. A disabled
// item is skipped and left with Success false.
//
// Each download gets an empty temporary file (prefix "WD", in QDir::tempPath()) unless its item names
// one in FileName; the item's FileName then names it. The file is deleted after the last item that
// used it, unless that item has AutoDelete false; an item whose FileName names a file this collector
// made in an earlier pass and deleted gets a new one. A file the owner named itself is deleted the same
// way, so leave AutoDelete false to keep it.
//
// A handler may destroy the collector, or remove or replace its items, while a pass runs (the events
// processed between chunks reach it too): the pass then stops without touching them. Items added
// meanwhile wait for the next pass. CollectData called while a
// pass of the same collector runs returns at once.

#include <QObject>
#include <QString>

#include <memory>
#include <vector>

class QByteArray;
class QNetworkAccessManager;

namespace hvx {

class TWebData;

// One address to fetch and what the last pass got from it.
class TWebDataItem final {
public:
    TWebDataItem() = default;
    Q_DISABLE_COPY_MOVE(TWebDataItem)

    // The address to fetch; also the item's display name.
    QString URL() const { return m_url; }
    void setURL(const QString& url) { m_url = url; }
    QString DisplayName() const { return m_url; }

    // The page text of the last pass: empty when that pass got no data for this item.
    QString Data() const { return m_data; }
    // The whole page text of the last pass; the same as Data.
    QString FullPageCode() const { return m_fullPageCode; }
    // True when the last pass produced data for this item.
    bool Success() const { return m_success; }

    // The item's temporary file; filled by a pass.
    QString FileName() const { return m_fileName; }
    void setFileName(const QString& fileName);
    // The pass deletes the item's temporary file when it is done with it. Default true.
    bool AutoDelete() const { return m_autoDelete; }
    void setAutoDelete(bool autoDelete) { m_autoDelete = autoDelete; }
    // False: the pass skips the item. Default true.
    bool Enable() const { return m_enable; }
    void setEnable(bool enable) { m_enable = enable; }
    // Free for the owner. Default 0.
    int Tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }

private:
    friend class TWebData;

    QString m_url;
    QString m_data;
    bool m_success = false;
    QString m_fileName;
    bool m_fileMadeByPass = false;
    bool m_autoDelete = true;
    bool m_enable = true;
    int m_tag = 0;
    QString m_fullPageCode;
};

// The ordered list of items of one TWebData, which owns it.
class TWebDataCollection final {
public:
    explicit TWebDataCollection(TWebData* owner) : m_owner(owner) {}
    Q_DISABLE_COPY_MOVE(TWebDataCollection)

    // Appends a new item (enabled, AutoDelete, Tag 0) and returns it; it lives as long as the list
    // holds it.
    TWebDataItem* Add();
    // The item at a zero-based index; null when there is none.
    TWebDataItem* Items(int index) const;
    int Count() const { return int(m_items.size()); }
    // Removes and frees every item.
    void Clear() { m_items.clear(); }
    TWebData* Owner() const { return m_owner; }

private:
    TWebData* m_owner = nullptr;
    std::vector<std::unique_ptr<TWebDataItem>> m_items;
};

class TWebData final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TWebData)

public:
    explicit TWebData(QObject* parent = nullptr);
    ~TWebData() override;

    // The User-Agent of every request. Default "WebData".
    QString Agent() const { return m_agent; }
    void setAgent(const QString& agent) { m_agent = agent; }
    // Seconds that any wait of a request may last; 0 or less: no bound of our own. Default 0.
    int TimeOut() const { return m_timeOut; }
    void setTimeOut(int seconds) { m_timeOut = seconds; }

    TWebDataCollection& WebDataCollection() { return m_collection; }
    const TWebDataCollection& WebDataCollection() const { return m_collection; }

    // One pass over the items, in order. See the top of this file.
    void CollectData();

signals:
    // An item produced its data: the page text, one character per byte.
    void OnData(hvx::TWebData* sender, int iItem, const QString& data);
    // An item's address could not be fetched: -1, or the HTTP status of 300 or more.
    void OnCollectError(hvx::TWebData* sender, int iItem, int errcode);

private:
    enum class Download { Data, NoData, Abandoned };
    Download download(QNetworkAccessManager& network, const QString& url, QByteArray& buffer, int iItem);

    QString m_agent = QStringLiteral("WebData");
    int m_timeOut = 0;
    bool m_collecting = false;
    TWebDataCollection m_collection{this};
};

} // namespace hvx
