#pragma once

// The live engine: the engine interface over the page shown in a Qt WebEngine view. The page is read
// through our JavaScript helpers in the application's own world.
//
// Every call into the page is a round trip to its process, and a page that is slow to answer makes
// each one slow. So a document is read in one call: the page sends, as one JSON text, the tag, class
// and link address of every element and which elements each one holds, with the rendered text and
// markup of the elements that the read's plan names. Every later question is answered from that
// snapshot without asking the page again. Only what the plan left out (the text or markup of another
// element) is asked of the page when it is first read, for every element of the same tag and class
// at once; an action (a click) and the ready state, which is the state now, always go to the page.
//
// The text and markup of every element would cost a copy of the page's text and markup per level of
// nesting, many times what a result page's extraction reads; hence the plan.

#include <browser/HtmlEngine.h>

#include <QStringList>

class QWebEnginePage;

namespace hvx {

// The elements whose rendered text and markup a read takes along: those whose whole class
// attribute is one of `classNames` or whose tag name is one of `tagNames`, or every element.
struct DocumentReadPlan {
    QStringList classNames;
    QStringList tagNames;
    bool everyElement = false;

    // What the extraction of a result page reads (extract/): the listings' elements, known by their
    // class; every link, among which the "Next" link is found; the title, by which a page that blocks
    // visitors is known.
    static DocumentReadPlan resultPage();
    static DocumentReadPlan allElements();
};

class WebEngineHtmlDocument final : public HtmlDocument {
public:
    // Reads the page's current document in one call to the page: its element list and their
    // properties are fixed now. Throws EngineError when the page cannot be read.
    static std::unique_ptr<WebEngineHtmlDocument>
    read(QWebEnginePage* page, const DocumentReadPlan& plan = DocumentReadPlan::resultPage());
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
