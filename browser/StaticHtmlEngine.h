#pragma once

// The static engine: the engine interface over a page held in memory, parsed with gumbo as an HTML5
// browser parses it. Used for saved pages, tests and batch extraction; it runs no script and loads
// nothing, so its document is always "complete".

#include <browser/HtmlEngine.h>

#include <QList>
#include <QUrl>

class QByteArray;

namespace hvx {

class StaticHtmlDocument final : public HtmlDocument {
public:
    // Parses a page as a browser receives it: `bytes` exactly as served (decoded by byte-order mark,
    // then the declared charset, else UTF-8), `address` the address it came from. Links resolve
    // against the page's <base href> if it has one, else against `address`.
    static std::unique_ptr<StaticHtmlDocument> parse(const QByteArray& bytes, const QUrl& address);
    ~StaticHtmlDocument() override;

    QUrl address() const;
    // The charset the page declared when no decoder reads it ("foo", "iso-8859-16"), as written
    // in lower case; the page was then read as UTF-8. Empty when the page was decoded as declared.
    QString undecodableCharset() const;
    // Addresses that click() on links asked to navigate to, oldest first. The document itself never
    // changes; a caller that follows navigations loads the last one as a new document.
    QList<QUrl> requestedNavigations() const;

    QString readyState() override;
    std::unique_ptr<HtmlElement> body() override;
    std::unique_ptr<HtmlElementCollection> all() override;
    bool mayContain(QChar character) override;

    struct Page;

private:
    explicit StaticHtmlDocument(std::shared_ptr<Page> page);
    std::shared_ptr<Page> m_page;
};

} // namespace hvx
