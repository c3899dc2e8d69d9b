#pragma once

// The live engine: the engine interface over the page shown in a Qt WebEngine view. The page is read
// through our JavaScript helpers in the application's own world.
//
// Reading a result page element by element would cost one round trip per element and property, so a
// document fetches the tag and class of every element in one call when it is read, and a property
// of one element is fetched together with the same property of every element of the same tag and
// class (the callers read the same property of like elements: every listing's phone, every link's
// text). Elements keep their identity across calls as indices into the document's element list.

#include <browser/HtmlEngine.h>

class QWebEnginePage;

namespace hvx {

class WebEngineHtmlDocument final : public HtmlDocument {
public:
    // Reads the page's current document: its element list is fixed now. Throws EngineError when the
    // page cannot be read.
    static std::unique_ptr<WebEngineHtmlDocument> read(QWebEnginePage* page);
    ~WebEngineHtmlDocument() override;

    // The page's state now, not when it was read: callers poll it while a page loads.
    QString readyState() override;
    std::unique_ptr<HtmlElement> body() override;
    std::unique_ptr<HtmlElementCollection> all() override;

    struct Snapshot;

private:
    explicit WebEngineHtmlDocument(std::shared_ptr<Snapshot> snapshot);
    std::shared_ptr<Snapshot> m_snapshot;
};

} // namespace hvx
