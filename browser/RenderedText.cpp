#include "RenderedText.h"

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "HtmlDecodingDetail.h"
#include "StaticHtmlTree.h"

namespace hvx::detail {
namespace {

// How the browser's style sheet lays out an HTML element, as far as its text is concerned.
enum class Box {
    None,        // display: none (script, style, head, [hidden], ...): no text at all
    Inline,      // flows in the line of its block
    Break,       // <br>
    WordBreak,   // <wbr>: no text, but a line break in the source after it vanishes
    Block,       // block-level: a line of its own
    Paragraph,   // <p>: block-level with a blank line around it
    Table,       // block-level; rows and cells inside
    Caption,     // block-level
    RowGroup,    // thead, tbody, tfoot
    Row,         // ends with a line break unless last
    Cell,        // ends with a tab unless last in its row
    Column,      // col, colgroup: no content
    Quote,       // <q>: inline, with quotation marks the style sheet adds around it
    Option,      // <option>: a line of its own holding the option's label
    InlineBlock, // button, marquee: sits in the line, its content is a block of its own
    Replaced,    // img, input, textarea, iframe, ...: sits in the line, content not rendered
    Select,      // lists its options, one per line
};

bool hasAttribute(const GumboNode* element, const char* name)
{
    return AttributeValue(element, name) != nullptr;
}

bool equalsIgnoringAsciiCase(const char* a, const char* b)
{
    for (; *a && *b; ++a, ++b) {
        const char x = (*a >= 'A' && *a <= 'Z') ? char(*a + 32) : *a;
        const char y = (*b >= 'A' && *b <= 'Z') ? char(*b + 32) : *b;
        if (x != y)
            return false;
    }
    return *a == *b;
}

Box htmlBox(const GumboNode* element)
{
    if (hasAttribute(element, "hidden"))
        return Box::None;
    switch (element->v.element.tag) {
    case GUMBO_TAG_AREA:
    case GUMBO_TAG_BASE:
    case GUMBO_TAG_BASEFONT:
    case GUMBO_TAG_DATALIST:
    case GUMBO_TAG_HEAD:
    case GUMBO_TAG_LINK:
    case GUMBO_TAG_META:
    case GUMBO_TAG_NOEMBED:
    case GUMBO_TAG_NOFRAMES:
    case GUMBO_TAG_NOSCRIPT: // scripts run in the browser, so noscript content is not rendered
    case GUMBO_TAG_PARAM:
    case GUMBO_TAG_RP:
    case GUMBO_TAG_SCRIPT:
    case GUMBO_TAG_STYLE:
    case GUMBO_TAG_TEMPLATE:
    case GUMBO_TAG_TITLE:
    case GUMBO_TAG_SOURCE:
    case GUMBO_TAG_TRACK:
        return Box::None;
    case GUMBO_TAG_INPUT: {
        const char* type = AttributeValue(element, "type");
        return (type && equalsIgnoringAsciiCase(type, "hidden")) ? Box::None : Box::Replaced;
    }
    case GUMBO_TAG_AUDIO:
        return hasAttribute(element, "controls") ? Box::Replaced : Box::None;
    case GUMBO_TAG_BR:
        return Box::Break;
    case GUMBO_TAG_WBR:
        return Box::WordBreak;
    case GUMBO_TAG_P:
        return Box::Paragraph;
    case GUMBO_TAG_HTML:
    case GUMBO_TAG_BODY:
    case GUMBO_TAG_ADDRESS:
    case GUMBO_TAG_BLOCKQUOTE:
    case GUMBO_TAG_CENTER:
    case GUMBO_TAG_DIV:
    case GUMBO_TAG_FIGURE:
    case GUMBO_TAG_FIGCAPTION:
    case GUMBO_TAG_FOOTER:
    case GUMBO_TAG_FORM:
    case GUMBO_TAG_HEADER:
    case GUMBO_TAG_HR:
    case GUMBO_TAG_LEGEND:
    case GUMBO_TAG_LISTING:
    case GUMBO_TAG_MAIN:
    case GUMBO_TAG_PLAINTEXT:
    case GUMBO_TAG_PRE:
    case GUMBO_TAG_XMP:
    case GUMBO_TAG_ARTICLE:
    case GUMBO_TAG_ASIDE:
    case GUMBO_TAG_H1:
    case GUMBO_TAG_H2:
    case GUMBO_TAG_H3:
    case GUMBO_TAG_H4:
    case GUMBO_TAG_H5:
    case GUMBO_TAG_H6:
    case GUMBO_TAG_HGROUP:
    case GUMBO_TAG_NAV:
    case GUMBO_TAG_SECTION:
    case GUMBO_TAG_DIR:
    case GUMBO_TAG_DD:
    case GUMBO_TAG_DL:
    case GUMBO_TAG_DT:
    case GUMBO_TAG_MENU:
    case GUMBO_TAG_OL:
    case GUMBO_TAG_UL:
    case GUMBO_TAG_LI:
    case GUMBO_TAG_FIELDSET:
    case GUMBO_TAG_DETAILS:
    case GUMBO_TAG_SUMMARY:
    case GUMBO_TAG_OPTGROUP:
    case GUMBO_TAG_FRAMESET:
    case GUMBO_TAG_FRAME:
        return Box::Block;
    case GUMBO_TAG_TABLE:
        return Box::Table;
    case GUMBO_TAG_CAPTION:
        return Box::Caption;
    case GUMBO_TAG_THEAD:
    case GUMBO_TAG_TBODY:
    case GUMBO_TAG_TFOOT:
        return Box::RowGroup;
    case GUMBO_TAG_TR:
        return Box::Row;
    case GUMBO_TAG_TD:
    case GUMBO_TAG_TH:
        return Box::Cell;
    case GUMBO_TAG_COL:
    case GUMBO_TAG_COLGROUP:
        return Box::Column;
    case GUMBO_TAG_BUTTON:
    case GUMBO_TAG_MARQUEE:
        return Box::InlineBlock;
    case GUMBO_TAG_IMG:
    case GUMBO_TAG_IFRAME:
    case GUMBO_TAG_VIDEO:
    case GUMBO_TAG_CANVAS:
    case GUMBO_TAG_OBJECT:
    case GUMBO_TAG_EMBED:
    case GUMBO_TAG_APPLET:
    case GUMBO_TAG_METER:
    case GUMBO_TAG_PROGRESS:
    case GUMBO_TAG_TEXTAREA:
    case GUMBO_TAG_KEYGEN:
        return Box::Replaced;
    case GUMBO_TAG_SELECT:
        return Box::Select;
    case GUMBO_TAG_OPTION:
        return Box::Option;
    case GUMBO_TAG_Q:
        return Box::Quote;
    case GUMBO_TAG_UNKNOWN:
        // gumbo predates <dialog>; it reaches us as an unknown element.
        if (LocalNameIs(element, "dialog"))
            return hasAttribute(element, "open") ? Box::Block : Box::None;
        return Box::Inline;
    default:
        return Box::Inline;
    }
}

bool isHtml(const GumboNode* node)
{
    return IsElement(node) && node->v.element.tag_namespace == GUMBO_NAMESPACE_HTML;
}

bool isSvg(const GumboNode* node)
{
    return IsElement(node) && node->v.element.tag_namespace == GUMBO_NAMESPACE_SVG;
}

// The white-space property the style sheet gives an element, as far as collapsing goes.
enum class WhiteSpace { Inherit, Collapse, Preserve };

WhiteSpace whiteSpace(const GumboNode* element)
{
    if (!isHtml(element))
        return WhiteSpace::Inherit;
    switch (element->v.element.tag) {
    case GUMBO_TAG_PRE:
    case GUMBO_TAG_XMP:
    case GUMBO_TAG_LISTING:
    case GUMBO_TAG_PLAINTEXT:
    case GUMBO_TAG_TEXTAREA:
        return WhiteSpace::Preserve;
    case GUMBO_TAG_NOBR: // nowrap: collapses even inside <pre>
        return WhiteSpace::Collapse;
    case GUMBO_TAG_TD:
    case GUMBO_TAG_TH:
        return hasAttribute(element, "nowrap") ? WhiteSpace::Collapse : WhiteSpace::Inherit;
    default:
        return WhiteSpace::Inherit;
    }
}

bool preservesWhiteSpace(bool inherited, const GumboNode* element)
{
    switch (whiteSpace(element)) {
    case WhiteSpace::Preserve:
        return true;
    case WhiteSpace::Collapse:
        return false;
    case WhiteSpace::Inherit:
        break;
    }
    return inherited;
}

// Boxes whose content starts a line context of its own, so no text before them affects it.
bool startsOwnContext(Box box)
{
    return box != Box::Inline && box != Box::Quote && box != Box::Break && box != Box::WordBreak &&
           box != Box::None;
}

// Rows and row groups hold only the white space between cells, which a table never shows.
bool dropsText(const GumboNode* element)
{
    if (!isHtml(element))
        return false;
    switch (element->v.element.tag) {
    case GUMBO_TAG_TABLE:
    case GUMBO_TAG_THEAD:
    case GUMBO_TAG_TBODY:
    case GUMBO_TAG_TFOOT:
    case GUMBO_TAG_TR:
        return true;
    default:
        return false;
    }
}

// SVG elements whose text a browser may render (inside <text>) or whose HTML content it renders
// (<foreignObject>); everything else in SVG is graphics, definitions or metadata.
bool isRenderedSvgContainer(const GumboNode* element)
{
    for (const char* name : {"svg", "g", "a", "switch", "text", "tspan", "textPath", "foreignObject"}) {
        if (LocalNameIs(element, name))
            return true;
    }
    return false;
}

bool keepsSvgSpace(const GumboNode* element)
{
    const GumboVector& attributes = element->v.element.attributes;
    for (unsigned int i = 0; i < attributes.length; ++i) {
        const auto* attribute = static_cast<const GumboAttribute*>(attributes.data[i]);
        if (attribute->attr_namespace == GUMBO_ATTR_NAMESPACE_XML &&
            std::strcmp(attribute->name, "space") == 0)
            return std::strcmp(attribute->value, "preserve") == 0;
    }
    return false;
}

// The first <summary> child is the only content of a closed <details> that is shown.
const GumboNode* detailsSummary(const GumboNode* details)
{
    const GumboVector& children = ChildrenOf(details);
    for (unsigned int i = 0; i < children.length; ++i) {
        const auto* child = static_cast<const GumboNode*>(children.data[i]);
        if (IsHtmlElement(child, GUMBO_TAG_SUMMARY))
            return child;
    }
    return nullptr;
}

enum class Rendering {
    Rendered,
    NotRendered, // no box at all: innerText falls back to the text content
    Skipped,     // in the hidden part of a closed <details>: laid out but skipped, so no text
};

// Decided from the root down: the outermost reason wins, so an element hidden inside the closed part
// of a <details> is skipped, while one inside a hidden element has no box at all.
Rendering rendering(const GumboNode* element)
{
    std::vector<const GumboNode*> chain;
    for (const GumboNode* node = element; node && IsElement(node); node = node->parent)
        chain.push_back(node);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        const GumboNode* node = *it;
        const GumboNode* parent = node->parent;
        if (parent && IsElement(parent) && isHtml(parent)) {
            const Box box = htmlBox(parent);
            // Replaced elements, selects and options show no boxes for their content.
            if (box == Box::Replaced || box == Box::Select || box == Box::Option)
                return Rendering::NotRendered;
            if (IsHtmlElement(parent, GUMBO_TAG_DETAILS) && !hasAttribute(parent, "open") &&
                node != detailsSummary(parent))
                return Rendering::Skipped;
        } else if (parent && isSvg(parent)) {
            if (isHtml(node) ? !LocalNameIs(parent, "foreignObject") : !isRenderedSvgContainer(parent))
                return Rendering::NotRendered;
        }
        if (isHtml(node) && htmlBox(node) == Box::None)
            return Rendering::NotRendered;
    }
    return Rendering::Rendered;
}

bool isLaterRenderedSibling(const GumboNode* node, bool (*matches)(const GumboNode*))
{
    const GumboNode* parent = node->parent;
    const GumboVector& siblings = ChildrenOf(parent);
    for (unsigned int i = unsigned(node->index_within_parent) + 1; i < siblings.length; ++i) {
        const auto* sibling = static_cast<const GumboNode*>(siblings.data[i]);
        if (matches(sibling) && htmlBox(sibling) != Box::None)
            return true;
    }
    return false;
}

bool isCell(const GumboNode* node)
{
    return IsHtmlElement(node, GUMBO_TAG_TD) || IsHtmlElement(node, GUMBO_TAG_TH);
}

bool isRow(const GumboNode* node)
{
    return IsHtmlElement(node, GUMBO_TAG_TR);
}

bool isRowGroupWithRows(const GumboNode* node)
{
    if (!IsHtmlElement(node, GUMBO_TAG_TBODY) && !IsHtmlElement(node, GUMBO_TAG_THEAD) &&
        !IsHtmlElement(node, GUMBO_TAG_TFOOT))
        return false;
    const GumboVector& rows = ChildrenOf(node);
    for (unsigned int i = 0; i < rows.length; ++i) {
        const auto* row = static_cast<const GumboNode*>(rows.data[i]);
        if (isRow(row) && htmlBox(row) != Box::None)
            return true;
    }
    return false;
}

// Rows count in document order across the table's row groups, as Chromium counts them.
bool isLastRow(const GumboNode* row)
{
    if (isLaterRenderedSibling(row, isRow))
        return false;
    const GumboNode* group = row->parent;
    if (group && group->parent && IsHtmlElement(group->parent, GUMBO_TAG_TABLE) &&
        isLaterRenderedSibling(group, isRowGroupWithRows))
        return false;
    return true;
}

// The text of an <option> as the select shows it: white space stripped and collapsed.
void appendOptionText(const GumboNode* node, QByteArray& out)
{
    const GumboVector& children = ChildrenOf(node);
    for (unsigned int i = 0; i < children.length; ++i) {
        const auto* child = static_cast<const GumboNode*>(children.data[i]);
        if (IsTextLike(child))
            out.append(child->v.text.text);
        else if (child->type == GUMBO_NODE_ELEMENT && !LocalNameIs(child, "script"))
            appendOptionText(child, out);
    }
}

QByteArray optionLabel(const GumboNode* option)
{
    QByteArray raw;
    appendOptionText(option, raw);
    QByteArray out;
    out.reserve(raw.size());
    bool space = false;
    for (const char c : raw) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r') {
            space = !out.isEmpty();
            continue;
        }
        if (space)
            out.append(' ');
        space = false;
        out.append(c);
    }
    return out;
}

bool isCollapsibleSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

class TextRenderer {
public:
    explicit TextRenderer(const GumboNode* target) : m_target(target) {}

    QString run()
    {
        if (IsHtmlElement(m_target, GUMBO_TAG_BR))
            return {};
        // Text before the target in its line decides whether a space at the target's start shows,
        // so the walk starts at the nearest box that begins a line context of its own.
        const GumboNode* root = m_target;
        while (!(isHtml(root) && startsOwnContext(htmlBox(root))) &&
               !(isSvg(root) && LocalNameIs(root, "foreignObject")) && root->parent &&
               IsElement(root->parent))
            root = root->parent;
        std::vector<const GumboNode*> ancestors;
        for (const GumboNode* node = root->parent; node && IsElement(node); node = node->parent)
            ancestors.push_back(node);
        for (auto it = ancestors.rbegin(); it != ancestors.rend(); ++it)
            m_preserve = preservesWhiteSpace(m_preserve, *it);
        m_out.reserve(256);
        visitContent(root);
        return Utf8Text(QByteArrayView(m_out.data(), qsizetype(m_out.size())));
    }

private:
    enum class Space { None, Captured, Outside };
    enum class Mode { Html, SvgGraphics, SvgText };

    // --- what the walk produces ---

    void flushBreaks()
    {
        if (m_pendingBreaks > 0 && m_hasOutput)
            m_out.append(std::size_t(m_pendingBreaks), '\n');
        m_pendingBreaks = 0;
    }
    void write(const char* text, qsizetype length)
    {
        flushBreaks();
        m_out.append(text, length);
        m_hasOutput = true;
    }
    // A collapsible space is written only once visible content follows it on the same line.
    void resolveSpace()
    {
        if (m_space == Space::Captured)
            write(" ", 1);
        m_space = Space::None;
        m_breakInSpace = false;
        m_afterZeroWidthSpace = false;
    }
    void content(const char* text, qsizetype length)
    {
        // A line break in the source next to a zero-width space (or after a <wbr>) is removed
        // together with the blanks around it, instead of becoming a space.
        if (m_space != Space::None && m_breakInSpace &&
            ((m_afterZeroWidthSpace && m_spaceAfterZeroWidthSpace) || startsWithZeroWidthSpace(text, length)))
            dropSpace();
        resolveSpace();
        if (m_capturing)
            write(text, length);
        m_lineStart = false;
        m_afterZeroWidthSpace = endsWithZeroWidthSpace(text, length);
        m_breakInSpace = false;
    }
    void collapsibleSpace(char c)
    {
        if (m_space == Space::None && !m_lineStart) {
            m_space = m_capturing ? Space::Captured : Space::Outside;
            m_spaceAfterZeroWidthSpace = m_afterZeroWidthSpace;
        }
        if (c == '\n')
            m_breakInSpace = true;
    }
    static bool startsWithZeroWidthSpace(const char* text, qsizetype length)
    {
        return length >= 3 && std::memcmp(text, "\xE2\x80\x8B", 3) == 0;
    }
    static bool endsWithZeroWidthSpace(const char* text, qsizetype length)
    {
        return length >= 3 && std::memcmp(text + length - 3, "\xE2\x80\x8B", 3) == 0;
    }
    void forcedBreak(const char* text)
    {
        dropSpace();
        if (m_capturing)
            write(text, qsizetype(std::strlen(text)));
        m_lineStart = true;
    }
    void requiredBreak(int count)
    {
        dropSpace();
        m_lineStart = true;
        if (m_capturing)
            m_pendingBreaks = std::max(m_pendingBreaks, count);
    }
    // White space at the end of a line or of a block is not rendered.
    void dropSpace()
    {
        m_space = Space::None;
        m_breakInSpace = false;
        m_afterZeroWidthSpace = false;
    }
    void startContext()
    {
        dropSpace();
        m_lineStart = true;
    }

    // --- the walk ---

    void visitChildren(const GumboNode* node)
    {
        const GumboVector& children = ChildrenOf(node);
        const bool dropText = dropsText(node);
        for (unsigned int i = 0; i < children.length && !m_finished; ++i) {
            const auto* child = static_cast<const GumboNode*>(children.data[i]);
            if (!(dropText && IsTextLike(child)))
                visitNode(child);
            // Past the target only a space it left pending matters, until it is settled.
            if (m_afterTarget && m_space != Space::Captured)
                m_finished = true;
        }
    }

    void visitNode(const GumboNode* node)
    {
        if (IsTextLike(node))
            visitText(node->v.text.text);
        else if (IsElement(node))
            visitElement(node);
    }

    void visitText(const char* text)
    {
        if (m_mode == Mode::SvgGraphics)
            return;
        const char* p = text;
        while (*p) {
            if (m_preserve) {
                if (*p == '\n') {
                    forcedBreak("\n");
                    ++p;
                    continue;
                }
                const char* run = p;
                while (*p && *p != '\n')
                    ++p;
                content(run, p - run);
                continue;
            }
            if (isCollapsibleSpace(*p)) {
                collapsibleSpace(*p);
                ++p;
                continue;
            }
            const char* run = p;
            while (*p && !isCollapsibleSpace(*p))
                ++p;
            content(run, p - run);
        }
    }

    // The element's own content, with the target's content captured.
    void visitContent(const GumboNode* element)
    {
        const bool isTarget = element == m_target;
        if (isTarget)
            m_capturing = true;
        const bool savedPreserve = m_preserve;
        m_preserve = preservesWhiteSpace(m_preserve, element);
        if (IsHtmlElement(element, GUMBO_TAG_SELECT)) {
            visitOptions(element);
        } else if (IsHtmlElement(element, GUMBO_TAG_OPTION)) {
            // Chromium shows an option's label, wherever the option stands, not its content.
            const QByteArray label = optionLabel(element);
            if (!label.isEmpty())
                content(label.constData(), label.size());
        } else if (IsHtmlElement(element, GUMBO_TAG_DETAILS) && !hasAttribute(element, "open")) {
            if (const GumboNode* summary = detailsSummary(element))
                visitNode(summary);
        } else if (!(isHtml(element) && htmlBox(element) == Box::Replaced)) {
            visitChildren(element);
        }
        m_preserve = savedPreserve;
        if (isTarget) {
            m_capturing = false;
            m_afterTarget = true;
        }
    }

    void visitOptions(const GumboNode* select)
    {
        const auto option = [this](const GumboNode* node) {
            if (m_capturing)
                m_pendingBreaks = std::max(m_pendingBreaks, 1);
            const QByteArray label = optionLabel(node);
            if (m_capturing && !label.isEmpty())
                write(label.constData(), label.size());
            if (m_capturing)
                m_pendingBreaks = std::max(m_pendingBreaks, 1);
        };
        const GumboVector& children = ChildrenOf(select);
        for (unsigned int i = 0; i < children.length; ++i) {
            const auto* child = static_cast<const GumboNode*>(children.data[i]);
            if (IsHtmlElement(child, GUMBO_TAG_OPTION)) {
                option(child);
            } else if (IsHtmlElement(child, GUMBO_TAG_OPTGROUP)) {
                const GumboVector& options = ChildrenOf(child);
                for (unsigned int j = 0; j < options.length; ++j) {
                    const auto* grouped = static_cast<const GumboNode*>(options.data[j]);
                    if (IsHtmlElement(grouped, GUMBO_TAG_OPTION))
                        option(grouped);
                }
            }
        }
    }

    void visitElement(const GumboNode* element)
    {
        if (isSvg(element)) {
            visitSvgElement(element);
            return;
        }
        if (!isHtml(element)) { // MathML: its text flows inline
            visitContent(element);
            return;
        }
        switch (htmlBox(element)) {
        case Box::None:
        case Box::Column:
            return;
        case Box::Break:
            forcedBreak("\n");
            return;
        case Box::WordBreak:
            m_afterZeroWidthSpace = true;
            return;
        case Box::Inline:
        case Box::RowGroup:
            visitContent(element);
            return;
        case Box::Block:
        case Box::Table:
        case Box::Caption:
            requiredBreak(1);
            visitContent(element);
            requiredBreak(1);
            return;
        case Box::Paragraph:
            requiredBreak(2);
            visitContent(element);
            requiredBreak(2);
            return;
        case Box::Option:
            requiredBreak(1);
            visitContent(element);
            requiredBreak(1);
            return;
        case Box::Quote:
            // The quotation marks are text in the line, so white space next to them stays.
            resolveSpace();
            m_lineStart = false;
            visitContent(element);
            resolveSpace();
            m_lineStart = false;
            return;
        case Box::Row:
            startContext();
            visitContent(element);
            if (isLastRow(element))
                dropSpace();
            else
                forcedBreak("\n");
            return;
        case Box::Cell:
            startContext();
            visitContent(element);
            dropSpace();
            if (isLaterRenderedSibling(element, isCell))
                forcedBreak("\t");
            return;
        case Box::InlineBlock:
        case Box::Replaced:
        case Box::Select:
            // An atomic box in the line: a space before it stays, its own content starts afresh.
            resolveSpace();
            startContext();
            visitContent(element);
            dropSpace();
            m_lineStart = false;
            return;
        }
    }

    void visitSvgElement(const GumboNode* element)
    {
        const Mode savedMode = m_mode;
        if (m_mode == Mode::Html) {
            // An <svg> in HTML is a picture in the line; only its <text> elements give text.
            resolveSpace();
            m_mode = Mode::SvgGraphics;
            visitChildren(element);
            m_mode = savedMode;
            dropSpace();
            m_lineStart = false;
            return;
        }
        if (!isRenderedSvgContainer(element))
            return;
        const bool text = LocalNameIs(element, "text");
        if (text || LocalNameIs(element, "foreignObject")) {
            requiredBreak(1);
            m_mode = text ? Mode::SvgText : Mode::Html;
            // SVG text collapses white space unless it asks for xml:space="preserve", whatever
            // the HTML around the picture does.
            const bool savedPreserve = m_preserve;
            if (text)
                m_preserve = keepsSvgSpace(element);
            visitContent(element);
            m_preserve = savedPreserve;
            m_mode = savedMode;
            requiredBreak(1);
            return;
        }
        visitContent(element);
    }

    const GumboNode* m_target;
    std::string m_out;
    Mode m_mode = Mode::Html;
    Space m_space = Space::None;
    int m_pendingBreaks = 0;
    bool m_preserve = false;
    bool m_lineStart = true;
    bool m_afterZeroWidthSpace = false;
    bool m_spaceAfterZeroWidthSpace = false; // the pending space began after a zero-width space
    bool m_breakInSpace = false;             // the pending white space holds a line break
    bool m_hasOutput = false;
    bool m_capturing = false;
    bool m_afterTarget = false;
    bool m_finished = false;
};

void appendTextContent(const GumboNode* node, QByteArray& out)
{
    // A template's content lives in a separate fragment in the DOM, not among its children.
    if (node->type == GUMBO_NODE_TEMPLATE)
        return;
    const GumboVector& children = ChildrenOf(node);
    for (unsigned int i = 0; i < children.length; ++i) {
        const auto* child = static_cast<const GumboNode*>(children.data[i]);
        if (IsTextLike(child))
            out.append(child->v.text.text);
        else if (IsElement(child))
            appendTextContent(child, out);
    }
}

} // namespace

QString TextContent(const GumboNode* element)
{
    QByteArray out;
    appendTextContent(element, out);
    return Utf8Text(out);
}

QString RenderedText(const GumboNode* element)
{
    if (!isHtml(element))
        return {};
    switch (rendering(element)) {
    case Rendering::NotRendered:
        return TextContent(element);
    case Rendering::Skipped:
        return {};
    case Rendering::Rendered:
        break;
    }
    return TextRenderer(element).run();
}

} // namespace hvx::detail
