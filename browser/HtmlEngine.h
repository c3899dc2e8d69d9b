#pragma once

// The engine interface: what the extraction, the capture run and the browser commands read from a
// loaded page. Two engines implement it: the live Qt WebEngine page and a static page parsed with
// gumbo (saved pages, tests, batch work). Callers see only these classes, so every piece of
// extraction logic runs unchanged on both.
//
// Every call may fail; a failure is an EngineError carrying the engine's message. Objects handed out
// (elements, collections) are cheap views that stay valid as long as the document they came from.
// A document is a snapshot of the page when it was read: callers read it afresh at each use.

#include <QString>
#include <QStringView>

#include <memory>
#include <stdexcept>

namespace hvx {

// A failed engine call. The message is the engine's own text, shown to the user unchanged.
class EngineError : public std::runtime_error {
public:
    explicit EngineError(const QString& message);
    QString message() const { return m_message; }

private:
    QString m_message;
};

class HtmlElement;

// An ordered, fixed list of elements (a document's `all`, an element's descendants).
class HtmlElementCollection {
public:
    virtual ~HtmlElementCollection() = default;

    virtual int length() = 0;
    // The element at a zero-based index. Throws EngineError when the index is out of range.
    virtual std::unique_ptr<HtmlElement> item(int index) = 0;
};

// The link view of an element (an <a> element of the page).
class HtmlLinkView {
public:
    virtual ~HtmlLinkView() = default;

    // The link's address resolved against the document's base address, as a browser reports it;
    // empty when the link has no href attribute.
    virtual QString href() = 0;
};

class HtmlElement {
public:
    virtual ~HtmlElement() = default;

    // The whole class attribute exactly as written; empty when there is none.
    virtual QString className() = 0;
    // The upper-case tag name of an HTML element ("A" for a link).
    virtual QString tagName() = 0;
    // The rendered text of the element; may hold line breaks.
    virtual QString innerText() = 0;
    // The markup of the element and its content, serialised as browsers do.
    virtual QString outerHTML() = 0;
    // innerText() and outerHTML() for a caller that keeps only their first `maxLength` UTF-16 code
    // units: the value itself, or its start of at least `maxLength` units. An engine that can stop
    // early does (the static one); the others give the whole value.
    virtual QString innerTextPrefix(qsizetype maxLength);
    virtual QString outerHtmlPrefix(qsizetype maxLength);
    // Whether innerText() is exactly `text` or outerHTML() contains `needle` (the test of a result
    // page's "Next" link). One question, so that an engine that read the page ahead can answer it for
    // elements whose text and markup it did not take along; the others test the two values.
    virtual bool innerTextIsOrOuterHtmlContains(QStringView text, QStringView needle);
    // The element's default action: a link navigates.
    virtual void click() = 0;
    // Every element inside this one (not itself), in document order. Only "*" is used by callers.
    virtual std::unique_ptr<HtmlElementCollection> getElementsByTagName(QStringView tagName) = 0;

    // The link view, or nullptr when the element is not a link. Asking is not an error.
    virtual std::unique_ptr<HtmlLinkView> queryLink() = 0;
    // The link view of an element that must be a link: throws EngineError when it is not.
    std::unique_ptr<HtmlLinkView> link();
};

class HtmlDocument {
public:
    virtual ~HtmlDocument() = default;

    // "loading", "interactive" or "complete"; only "complete" means the page has finished loading.
    virtual QString readyState() = 0;
    // The body element, or nullptr when the document has none.
    virtual std::unique_ptr<HtmlElement> body() = 0;
    // Every element of the document, head included, in source order.
    virtual std::unique_ptr<HtmlElementCollection> all() = 0;
    // False only when the character occurs nowhere in the document's text, names, attribute values
    // and comments, so no value read from it can hold it. Engines that cannot tell cheaply say true.
    virtual bool mayContain(QChar character);
};

} // namespace hvx
