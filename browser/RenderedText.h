#pragma once

// The text of an element of gumbo's tree as Chromium's `innerText` gives it for a page styled only
// by the browser's own style sheet: blocks on lines of their own, two line breaks around
// paragraphs, a tab between table cells and a line break between rows, white space collapsed as
// CSS collapses it, nothing from script, style, head, [hidden] and the like. A page has no layout
// here, so a block's inline content counts as one line: only <br> and blocks break it.

#include <QtGlobal>

#include <gumbo.h>

#include <cstddef>
#include <memory>
#include <string_view>

class QString;

namespace hvx::detail {

// Stands for "the whole value" where a length limit is asked for.
inline constexpr qsizetype NoLengthLimit = -1;

// What the text before an element does to the element's own text (whether a space at its start
// shows), kept for the elements of a line context that more than one element's text was asked of.
// Without it, each element's text walks its line context from the start, and a block holding
// thousands of inline elements would cost time that grows with the square of its size. One cache
// serves one tree, on one thread.
class RenderedTextCache {
public:
    RenderedTextCache();
    ~RenderedTextCache();
    RenderedTextCache(const RenderedTextCache&) = delete;
    RenderedTextCache& operator=(const RenderedTextCache&) = delete;

    struct Contexts;

private:
    friend QString RenderedText(const GumboNode*, qsizetype, RenderedTextCache*);
    std::unique_ptr<Contexts> m_contexts;
};

// The element's innerText; its textContent when the element itself is not rendered (inside head or
// a hidden element), as browsers do; empty for elements outside the HTML namespace, which have no
// innerText. With a `maxLength`, the walk stops once that many UTF-16 code units are written and
// the text is cut there: the start of the text is the same either way.
QString RenderedText(const GumboNode* element, qsizetype maxLength = NoLengthLimit,
                     RenderedTextCache* cache = nullptr);

// The concatenated text of every text node inside the element (the DOM's textContent), cut to
// `maxLength` like RenderedText.
QString TextContent(const GumboNode* element, qsizetype maxLength = NoLengthLimit);

// How many UTF-8 bytes surely hold `maxLength` UTF-16 code units, and then some: a code unit takes
// at most three bytes, and a sequence cut at the end must not reach into the units kept.
constexpr std::size_t Utf8BytesFor(qsizetype maxLength)
{
    return maxLength < 0 ? std::size_t(-1) : std::size_t(maxLength) * 3 + 4;
}

// The text of UTF-8 `utf8`, keeping a leading U+FEFF, cut to `maxLength` code units.
QString CutUtf8Text(std::string_view utf8, qsizetype maxLength);

} // namespace hvx::detail
