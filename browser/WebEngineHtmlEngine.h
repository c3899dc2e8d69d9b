#pragma once

// The live engine: the engine interface over the page shown in a Qt WebEngine view. The page is read
// through our JavaScript helpers in the application's own world.
//
// Every call into the page is a round trip to its process, and a page that is slow to answer makes
// each one slow. So a document is read in one call: the page sends, as one text, the tag, class
// and link address of every element and which elements each one holds, with the rendered text and
// markup of the elements that the read's plan names. Every later question is answered from that
// snapshot without asking the page again. Only what the plan left out (the text or markup of another
// element) is asked of the page when it is first read, for every element of the same tag and class
// at once; an action (a click) and the ready state, which is the state now, always go to the page.
//
// The text and markup of every element would cost a copy of the page's text and markup per level of
// nesting, many times what a result page's extraction reads; hence the plan. Even every link's text
// and markup, which the "Next" link's test reads, cost more than the rest of a result page's read:
// the page answers that test itself.

#include <browser/HtmlEngine.h>

#include <QStringList>

#include <optional>

class QWebEnginePage;

namespace hvx {

// Elements named by their whole class attribute or by their tag name.
struct ElementSelection {
    QStringList classNames;
    QStringList tagNames;
};

// A question a read answers for every link (tag "A") at once: whether its rendered text is `text` or
// its markup contains `markupNeedle` (HtmlElement::innerTextIsOrOuterHtmlContains). The page answers
// it without reading the text of a link that cannot render as `text`, nor building its markup.
struct LinkTest {
    QString text;
    QString markupNeedle;
};

// What a read takes along besides every element's tag and class: the rendered text of the elements in
// `text`, the markup of those in `markup` (or both of every element), the answers of the link test,
// and the address of the links that those elements hold or that pass the test. Whatever else a reader
// asks for is asked of the page then.
struct DocumentReadPlan {
    ElementSelection text;
    ElementSelection markup;
    bool everyElement = false;
    std::optional<LinkTest> linkTest;

    // What the extraction of a result page reads (extract/): the values of the listings' elements
    // that the page text holds, known by their class; the "Next" link's test; the title's text, by
    // which a page that blocks visitors is known.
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
