#include "HtmlSerializer.h"

#include <QString>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "RenderedText.h"
#include "StaticHtmlTree.h"

namespace hvx::detail {
namespace {

bool isVoidElement(const GumboNode* element)
{
    if (element->v.element.tag_namespace != GUMBO_NAMESPACE_HTML)
        return false;
    switch (element->v.element.tag) {
    case GUMBO_TAG_AREA:
    case GUMBO_TAG_BASE:
    case GUMBO_TAG_BASEFONT:
    case GUMBO_TAG_BGSOUND:
    case GUMBO_TAG_BR:
    case GUMBO_TAG_COL:
    case GUMBO_TAG_EMBED:
    case GUMBO_TAG_FRAME:
    case GUMBO_TAG_HR:
    case GUMBO_TAG_IMG:
    case GUMBO_TAG_INPUT:
    case GUMBO_TAG_KEYGEN:
    case GUMBO_TAG_LINK:
    case GUMBO_TAG_META:
    case GUMBO_TAG_PARAM:
    case GUMBO_TAG_SOURCE:
    case GUMBO_TAG_TRACK:
    case GUMBO_TAG_WBR:
        return true;
    default:
        return false;
    }
}

// Text inside these is written as it is; noscript belongs here because browsers run scripts, so its
// content was parsed as text, not markup.
bool holdsRawText(const GumboNode* element)
{
    if (element->v.element.tag_namespace != GUMBO_NAMESPACE_HTML)
        return false;
    switch (element->v.element.tag) {
    case GUMBO_TAG_STYLE:
    case GUMBO_TAG_SCRIPT:
    case GUMBO_TAG_XMP:
    case GUMBO_TAG_IFRAME:
    case GUMBO_TAG_NOEMBED:
    case GUMBO_TAG_NOFRAMES:
    case GUMBO_TAG_PLAINTEXT:
    case GUMBO_TAG_NOSCRIPT:
        return true;
    default:
        return false;
    }
}

// Markup being written, up to a limit in bytes: a string from the tree is copied only as far as it
// can still count, so past the limit the text may be cut anywhere, never before it.
struct Markup {
    std::string out;
    std::size_t limit = SIZE_MAX;

    bool full() const { return out.size() >= limit; }
    // The length of `text` as far as it can count.
    std::size_t usableLength(const char* text) const
    {
        return full() ? 0 : strnlen(text, limit - out.size());
    }
};

// Appends the first `length` bytes of `text` escaping '&', U+00A0 (bytes C2 A0) and, for text, '<'
// and '>' or, for attribute values, '"'. Copies unescaped stretches in one go.
void appendEscaped(std::string& out, const char* text, std::size_t length, bool attributeMode)
{
    const char* run = text;
    const char* p = text;
    const char* end = text + length;
    const auto flush = [&] {
        if (p > run)
            out.append(run, std::size_t(p - run));
    };
    for (; p < end; ++p) {
        const char* replacement = nullptr;
        int consumed = 1;
        switch (*p) {
        case '&':
            replacement = "&amp;";
            break;
        case '<':
            replacement = attributeMode ? nullptr : "&lt;";
            break;
        case '>':
            replacement = attributeMode ? nullptr : "&gt;";
            break;
        case '"':
            replacement = attributeMode ? "&quot;" : nullptr;
            break;
        case '\xC2':
            if (p[1] == '\xA0') {
                replacement = "&nbsp;";
                consumed = 2;
            }
            break;
        default:
            break;
        }
        if (!replacement)
            continue;
        flush();
        out.append(replacement);
        p += consumed - 1;
        run = p + 1;
    }
    flush();
}

void appendStartTag(const GumboNode* element, Markup& markup)
{
    std::string& out = markup.out;
    out.push_back('<');
    AppendLocalName(element, out);
    const GumboVector& attributes = element->v.element.attributes;
    for (unsigned int i = 0; i < attributes.length && !markup.full(); ++i) {
        const auto* attribute = static_cast<const GumboAttribute*>(attributes.data[i]);
        out.push_back(' ');
        AppendAttributeName(attribute, out);
        out.append("=\"");
        appendEscaped(out, attribute->value, markup.usableLength(attribute->value), true);
        out.push_back('"');
    }
    out.push_back('>');
}

void appendEndTag(const GumboNode* element, std::string& out)
{
    out.append("</");
    AppendLocalName(element, out);
    out.push_back('>');
}

void appendLeaf(const GumboNode* node, const GumboNode* parent, Markup& markup)
{
    std::string& out = markup.out;
    const char* text = node->v.text.text;
    switch (node->type) {
    case GUMBO_NODE_TEXT:
    case GUMBO_NODE_WHITESPACE:
    case GUMBO_NODE_CDATA:
        if (holdsRawText(parent))
            out.append(text, markup.usableLength(text));
        else
            appendEscaped(out, text, markup.usableLength(text), false);
        break;
    case GUMBO_NODE_COMMENT:
        out.append("<!--");
        out.append(text, markup.usableLength(text));
        out.append("-->");
        break;
    case GUMBO_NODE_ELEMENT:
    case GUMBO_NODE_TEMPLATE:
    case GUMBO_NODE_DOCUMENT:
        break;
    }
}

// The walk keeps its own stack of open elements: the page decides how deep it goes.
void appendElement(const GumboNode* root, Markup& markup)
{
    struct Open {
        const GumboNode* element;
        unsigned int next = 0; // the child to write next
    };
    appendStartTag(root, markup);
    if (isVoidElement(root))
        return;
    std::vector<Open> stack{{root}};
    while (!stack.empty() && !markup.full()) {
        Open& open = stack.back();
        // gumbo keeps a template's contents as its children; browsers write them inside the template.
        const GumboVector& children = open.element->v.element.children;
        if (open.next == children.length) {
            appendEndTag(open.element, markup.out);
            stack.pop_back();
            continue;
        }
        const auto* child = static_cast<const GumboNode*>(children.data[open.next++]);
        if (!IsElement(child)) {
            appendLeaf(child, open.element, markup);
            continue;
        }
        appendStartTag(child, markup);
        if (!isVoidElement(child))
            stack.push_back({child});
    }
}

} // namespace

QString SerializeOuterHtml(const GumboNode* element, qsizetype maxLength)
{
    Markup markup;
    markup.limit = Utf8BytesFor(maxLength);
    // The markup's extent in the source is a good guess at the size of its serialisation.
    const GumboElement& e = element->v.element;
    std::size_t guess = 256;
    if (e.end_pos.offset > e.start_pos.offset)
        guess += std::size_t(e.end_pos.offset - e.start_pos.offset) + e.original_end_tag.length;
    markup.out.reserve(std::min(guess + guess / 8, markup.limit));
    appendElement(element, markup);
    return CutUtf8Text(markup.out, maxLength);
}

} // namespace hvx::detail
