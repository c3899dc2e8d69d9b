#pragma once

// Listing pages read by a hidden page of the program's browser engine: a ListingPageReader for the
// live directory.
//
// The hidden page lives in the profile of the browser that the user sees, so the directory sees the
// same visitor: the cookies it gave the browser (a passed visitor check among them) go with every
// listing page request. Only the page's markup is needed, so the hidden page loads no pictures or icons
// and runs none of the page's scripts (nor their trackers); the program's own reading script still
// runs, in its own world.
//
//     BrowserListingPageReader reader(*browser.page()->profile());
//     connect(&reader, &ListingPageReader::finished, ...);
//     reader.read(QUrl(u"https://www.yellowpages.com/san-francisco-ca/mip/pizzeria-5920489"_s));

#include <browser/ListingPageReader.h>

#include <QPointer>
#include <QTimer>

#include <chrono>

class QWebEngineLoadingInfo;
class QWebEnginePage;
class QWebEngineProfile;

namespace hvx {

class BrowserListingPageReader final : public ListingPageReader {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BrowserListingPageReader)

public:
    // How long a listing page may take to arrive.
    static constexpr std::chrono::milliseconds DefaultLoadTimeout{30000};
    // How long the loaded page may take to answer the reading script.
    static constexpr std::chrono::milliseconds ScriptTimeout{10000};

    // Reads pages in `profile`, which must outlive the reader.
    explicit BrowserListingPageReader(QWebEngineProfile& profile, QObject* parent = nullptr);
    ~BrowserListingPageReader() override;

    void setLoadTimeout(std::chrono::milliseconds timeout) { m_loadTimeout = timeout; }
    std::chrono::milliseconds loadTimeout() const { return m_loadTimeout; }

    void read(const QUrl& address) override;
    void abort() override;
    bool isReading() const { return m_state != State::Idle; }

private:
    enum class State {
        Idle,
        Refusing, // an address that is no web page: the refusal comes from the event loop
        Loading,
        Reading, // the reading script runs in the loaded page
    };

    void onLoadingChanged(const QWebEngineLoadingInfo& info);
    void readDocument();
    void onAnswer(const QVariant& answer);
    void deadlinePassed();
    void fail(const QString& error);
    void finish();
    void dropPage();

    QPointer<QWebEngineProfile> m_profile;
    // A fresh page for every read: nothing of an earlier document (its late events, its timers, a
    // navigation of its own) can reach the read after it.
    QPointer<QWebEnginePage> m_page;
    QTimer m_deadline;
    std::chrono::milliseconds m_loadTimeout = DefaultLoadTimeout;
    State m_state = State::Idle;
    // Tells a script's answer that arrives after its read ended from the answer of the read under way.
    quint64 m_readNumber = 0;
    ListingPageDetails m_details;
};

} // namespace hvx
