#pragma once

// Reads one listing's own page (the directory's page of a single business, not a result page) for
// what result pages leave out: the business's e-mail address, and its web site.
//
// Reading is asynchronous: read() returns at once and `finished` tells what the page held, or why it
// could not be read. A listing details visit drives one reader through many pages, one at a time.
//
// The live implementation is BrowserListingPageReader (a hidden page in the browser's profile); tests
// may offer their own.

#include <QObject>
#include <QString>
#include <QUrl>

namespace hvx {

// What one listing page held.
struct ListingPageDetails {
    // The address that was asked for.
    QUrl address;
    // The business's e-mail address as the page offers it to write to ("info@example.com"); empty
    // when the page offers none.
    QString email;
    // The business's web site as the page links it; empty when the page links none.
    QString webSite;
    // Why the page could not be read ("HTTP 500", "the page did not load within 30 s"); empty when it
    // was read, whatever it held.
    QString error;

    bool wasRead() const { return error.isEmpty(); }
};

class ListingPageReader : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ListingPageReader)

public:
    using QObject::QObject;
    ~ListingPageReader() override;

    // Starts reading the page at `address` and returns at once; `finished` comes later, once, with
    // what was read or why it failed, whatever happens (every read has a deadline). A read under way
    // is aborted first.
    virtual void read(const QUrl& address) = 0;
    // Gives up the read under way at once, if any: its `finished` never comes, and nothing of it goes
    // on (a load that hangs is stopped).
    virtual void abort() = 0;

signals:
    void finished(const hvx::ListingPageDetails& details);
};

} // namespace hvx
