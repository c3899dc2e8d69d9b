#include "RenderedText.h"

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <unordered_map>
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
void appendOptionText(const GumboNode* option, QByteArray& out)
{
    ForEachDescendant(
        option,
        [&](const GumboNode* node) {
            if (IsTextLike(node))
                out.append(node->v.text.text);
            return true;
        },
        [](const GumboNode* element) {
            return element->type == GUMBO_NODE_ELEMENT && !LocalNameIs(element, "script");
        });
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

enum class Space { None, Captured, Outside };

// The state of the line that the text before an element leaves it.
struct LineState {
    Space space = Space::None;
    bool lineStart = true;
    bool afterZeroWidthSpace = false;
    bool spaceAfterZeroWidthSpace = false;
    bool breakInSpace = false;
};

using LineStates = std::unordered_map<const GumboNode*, LineState>;

// Text before the target in its line decides whether a space at the target's start shows, so a
// walk starts at the nearest box that begins a line context of its own.
const GumboNode* lineContextOf(const GumboNode* element)
{
    const GumboNode* root = element;
    while (!(isHtml(root) && startsOwnContext(htmlBox(root))) && !(isSvg(root) && LocalNameIs(root, "foreignObject")) &&
           root->parent && IsElement(root->parent))
        root = root->parent;
    return root;
}

class TextRenderer {
public:
    // `limit`: the walk stops once the text written reaches that many bytes.
    TextRenderer(const GumboNode* target, std::size_t limit) : m_target(target), m_limit(limit) {}

    std::string run()
    {
        if (IsHtmlElement(m_target, GUMBO_TAG_BR))
            return {};
        const GumboNode* root = lineContextOf(m_target);
        inheritWhiteSpace(root);
        m_out.reserve(256);
        walk(root);
        return m_out;
    }

    // Like run(), but with the target's line state known: the walk goes straight down to the target
    // instead of through the text before it. nullopt when the way down is not one the walk takes.
    std::optional<std::string> runFrom(const GumboNode* root, const LineState& before)
    {
        if (IsHtmlElement(m_target, GUMBO_TAG_BR))
            return std::string();
        std::vector<const GumboNode*> path;
        for (const GumboNode* node = m_target; node != root; node = node->parent)
            path.push_back(node);
        inheritWhiteSpace(root);
        m_out.reserve(256);
        pushRoot(root);
        for (auto it = path.rbegin(); it != path.rend(); ++it) {
            Frame& parent = m_stack.back();
            if (parent.children != Children::All)
                return std::nullopt;
            parent.next = unsigned((*it)->index_within_parent) + 1;
            if (*it == m_target)
                restore(before);
            if (!enterElement(*it))
                return std::nullopt;
        }
        walkStack();
        return m_out;
    }

    // Walks the line context `root` without a target, noting the line state before each element.
    void survey(const GumboNode* root, LineStates& states)
    {
        m_survey = &states;
        inheritWhiteSpace(root);
        walk(root);
    }

private:
    enum class Mode { Html, SvgGraphics, SvgText };

    void inheritWhiteSpace(const GumboNode* root)
    {
        std::vector<const GumboNode*> ancestors;
        for (const GumboNode* node = root->parent; node && IsElement(node); node = node->parent)
            ancestors.push_back(node);
        for (auto it = ancestors.rbegin(); it != ancestors.rend(); ++it)
            m_preserve = preservesWhiteSpace(m_preserve, *it);
    }

    LineState lineState() const
    {
        return {m_space, m_lineStart, m_afterZeroWidthSpace, m_spaceAfterZeroWidthSpace, m_breakInSpace};
    }
    void restore(const LineState& state)
    {
        m_space = state.space;
        m_lineStart = state.lineStart;
        m_afterZeroWidthSpace = state.afterZeroWidthSpace;
        m_spaceAfterZeroWidthSpace = state.spaceAfterZeroWidthSpace;
        m_breakInSpace = state.breakInSpace;
    }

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
        if (m_out.size() >= m_limit)
            m_finished = true;
    }
    // How many bytes of a run of text can still count: the rest of a long run is not even looked at.
    std::size_t usableRun() const
    {
        return !m_capturing ? SIZE_MAX : m_out.size() >= m_limit ? 1 : m_limit - m_out.size();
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
    //
    // The walk keeps its own stack (the page decides how deep it goes). Entering an element does
    // what comes before its content and pushes a frame for the content; leaving the frame does what
    // comes after, innermost first: the content's own ending, then that of the element's kind.

    // What an element's frame does once its content has been walked.
    enum class Exit {
        Content,    // the content alone (the start of the walk, MathML, SVG containers)
        Box,        // an HTML element: the content, then what its box does after it
        SvgPicture, // an <svg> in HTML: its children are walked as graphics, without content step
        SvgText,    // SVG <text> or <foreignObject>: the content, then back to the mode around it
    };
    // Which children a frame walks.
    enum class Children { None, All, Summary };

    struct Frame {
        const GumboNode* element = nullptr;
        Exit exit = Exit::Content;
        Children children = Children::None;
        unsigned int next = 0;
        bool dropText = false;
        Box box = Box::Inline;
        bool isTarget = false;
        bool savedPreserve = false;    // around the content
        bool savedSvgPreserve = false; // around an SVG <text>
        Mode savedMode = Mode::Html;
    };

    void walk(const GumboNode* root)
    {
        pushRoot(root);
        walkStack();
    }

    void pushRoot(const GumboNode* root)
    {
        Frame frame;
        frame.element = root;
        enterContent(frame);
        m_stack.push_back(frame);
    }

    void walkStack()
    {
        while (!m_stack.empty()) {
            const GumboNode* child = nextChild(m_stack.back());
            if (!child) {
                const Frame done = m_stack.back();
                m_stack.pop_back();
                leave(done);
                if (!m_stack.empty())
                    afterChild(m_stack.back());
                continue;
            }
            if (m_survey && IsElement(child))
                m_survey->emplace(child, lineState());
            if (IsTextLike(child)) {
                visitText(child->v.text.text);
                afterChild(m_stack.back());
            } else if (!IsElement(child) || !enterElement(child)) {
                afterChild(m_stack.back());
            }
        }
    }

    // The frame's next child to visit, or nullptr when its content is done.
    const GumboNode* nextChild(Frame& frame)
    {
        if (frame.children == Children::Summary) {
            if (frame.next++ > 0)
                return nullptr;
            return detailsSummary(frame.element);
        }
        if (frame.children != Children::All)
            return nullptr;
        const GumboVector& children = ChildrenOf(frame.element);
        while (frame.next < children.length && !m_finished) {
            const auto* child = static_cast<const GumboNode*>(children.data[frame.next++]);
            if (!(frame.dropText && IsTextLike(child)))
                return child;
            afterChild(frame);
        }
        return nullptr;
    }

    // Past the target only a space it left pending matters, until it is settled.
    void afterChild(const Frame& parent)
    {
        if (parent.children == Children::All && m_afterTarget && m_space != Space::Captured)
            m_finished = true;
    }

    void visitText(const char* text)
    {
        if (m_mode == Mode::SvgGraphics)
            return;
        const char* p = text;
        while (*p && !m_finished) {
            if (m_preserve) {
                if (*p == '\n') {
                    forcedBreak("\n");
                    ++p;
                    continue;
                }
                const char* run = p;
                const std::size_t usable = usableRun();
                while (*p && *p != '\n' && std::size_t(p - run) < usable)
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
            const std::size_t usable = usableRun();
            while (*p && !isCollapsibleSpace(*p) && std::size_t(p - run) < usable)
                ++p;
            content(run, p - run);
        }
    }

    // The start of the element's own content, with the target's content captured; sets which
    // children the frame walks.
    void enterContent(Frame& frame)
    {
        const GumboNode* element = frame.element;
        frame.isTarget = element == m_target;
        if (frame.isTarget)
            m_capturing = true;
        frame.savedPreserve = m_preserve;
        m_preserve = preservesWhiteSpace(m_preserve, element);
        if (IsHtmlElement(element, GUMBO_TAG_SELECT)) {
            visitOptions(element);
        } else if (IsHtmlElement(element, GUMBO_TAG_OPTION)) {
            // Chromium shows an option's label, wherever the option stands, not its content.
            const QByteArray label = optionLabel(element);
            if (!label.isEmpty())
                content(label.constData(), label.size());
        } else if (IsHtmlElement(element, GUMBO_TAG_DETAILS) && !hasAttribute(element, "open")) {
            frame.children = Children::Summary;
        } else if (!(isHtml(element) && htmlBox(element) == Box::Replaced)) {
            frame.children = Children::All;
            frame.dropText = dropsText(element);
        }
    }

    void leaveContent(const Frame& frame)
    {
        m_preserve = frame.savedPreserve;
        if (frame.isTarget) {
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

    // Does what comes before the element's content and pushes the frame for it; false when the
    // element has no content to walk (then nothing comes after it either).
    bool enterElement(const GumboNode* element)
    {
        Frame frame;
        frame.element = element;
        if (isSvg(element))
            return enterSvgElement(frame);
        if (!isHtml(element)) { // MathML: its text flows inline
            enterContent(frame);
            m_stack.push_back(frame);
            return true;
        }
        frame.exit = Exit::Box;
        frame.box = htmlBox(element);
        switch (frame.box) {
        case Box::None:
        case Box::Column:
            return false;
        case Box::Break:
            forcedBreak("\n");
            return false;
        case Box::WordBreak:
            m_afterZeroWidthSpace = true;
            return false;
        case Box::Inline:
        case Box::RowGroup:
            break;
        case Box::Block:
        case Box::Table:
        case Box::Caption:
        case Box::Option:
            requiredBreak(1);
            break;
        case Box::Paragraph:
            requiredBreak(2);
            break;
        case Box::Quote:
            // The quotation marks are text in the line, so white space next to them stays.
            resolveSpace();
            m_lineStart = false;
            break;
        case Box::Row:
        case Box::Cell:
            startContext();
            break;
        case Box::InlineBlock:
        case Box::Replaced:
        case Box::Select:
            // An atomic box in the line: a space before it stays, its own content starts afresh.
            resolveSpace();
            startContext();
            break;
        }
        enterContent(frame);
        m_stack.push_back(frame);
        return true;
    }

    void leaveBox(const Frame& frame)
    {
        switch (frame.box) {
        case Box::None:
        case Box::Column:
        case Box::Break:
        case Box::WordBreak:
        case Box::Inline:
        case Box::RowGroup:
            return;
        case Box::Block:
        case Box::Table:
        case Box::Caption:
        case Box::Option:
            requiredBreak(1);
            return;
        case Box::Paragraph:
            requiredBreak(2);
            return;
        case Box::Quote:
            resolveSpace();
            m_lineStart = false;
            return;
        case Box::Row:
            if (isLastRow(frame.element))
                dropSpace();
            else
                forcedBreak("\n");
            return;
        case Box::Cell:
            dropSpace();
            if (isLaterRenderedSibling(frame.element, isCell))
                forcedBreak("\t");
            return;
        case Box::InlineBlock:
        case Box::Replaced:
        case Box::Select:
            dropSpace();
            m_lineStart = false;
            return;
        }
    }

    bool enterSvgElement(Frame& frame)
    {
        const GumboNode* element = frame.element;
        frame.savedMode = m_mode;
        if (m_mode == Mode::Html) {
            // An <svg> in HTML is a picture in the line; only its <text> elements give text.
            resolveSpace();
            m_mode = Mode::SvgGraphics;
            frame.exit = Exit::SvgPicture;
            frame.children = Children::All;
            frame.dropText = dropsText(element);
            m_stack.push_back(frame);
            return true;
        }
        if (!isRenderedSvgContainer(element))
            return false;
        const bool text = LocalNameIs(element, "text");
        if (text || LocalNameIs(element, "foreignObject")) {
            requiredBreak(1);
            m_mode = text ? Mode::SvgText : Mode::Html;
            // SVG text collapses white space unless it asks for xml:space="preserve", whatever
            // the HTML around the picture does.
            frame.savedSvgPreserve = m_preserve;
            if (text)
                m_preserve = keepsSvgSpace(element);
            frame.exit = Exit::SvgText;
        }
        enterContent(frame);
        m_stack.push_back(frame);
        return true;
    }

    void leave(const Frame& frame)
    {
        switch (frame.exit) {
        case Exit::Content:
            leaveContent(frame);
            return;
        case Exit::Box:
            leaveContent(frame);
            leaveBox(frame);
            return;
        case Exit::SvgPicture:
            m_mode = frame.savedMode;
            dropSpace();
            m_lineStart = false;
            return;
        case Exit::SvgText:
            leaveContent(frame);
            m_preserve = frame.savedSvgPreserve;
            m_mode = frame.savedMode;
            requiredBreak(1);
            return;
        }
    }

    const GumboNode* m_target;
    std::size_t m_limit;
    LineStates* m_survey = nullptr;
    std::vector<Frame> m_stack;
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

void appendTextContent(const GumboNode* element, std::string& out, std::size_t limit)
{
    // A template's content lives in a separate fragment in the DOM, not among its children.
    if (element->type == GUMBO_NODE_TEMPLATE)
        return;
    ForEachDescendant(
        element,
        [&](const GumboNode* node) {
            if (IsTextLike(node))
                out.append(node->v.text.text, strnlen(node->v.text.text, limit - out.size()));
            return out.size() < limit;
        },
        [](const GumboNode* inner) { return inner->type != GUMBO_NODE_TEMPLATE; });
}

} // namespace

QString CutUtf8Text(std::string_view utf8, qsizetype maxLength)
{
    QString text = Utf8Text(QByteArrayView(utf8.data(), qsizetype(utf8.size())));
    if (maxLength >= 0 && text.size() > maxLength)
        text.truncate(maxLength);
    return text;
}

QString TextContent(const GumboNode* element, qsizetype maxLength)
{
    std::string out;
    appendTextContent(element, out, Utf8BytesFor(maxLength));
    return CutUtf8Text(out, maxLength);
}

// Per line context: nothing until a second element's text is asked of it, then the line state
// before each of its elements.
struct RenderedTextCache::Contexts {
    std::unordered_map<const GumboNode*, std::optional<LineStates>> byRoot;
};

RenderedTextCache::RenderedTextCache() : m_contexts(std::make_unique<Contexts>()) {}

RenderedTextCache::~RenderedTextCache() = default;

QString RenderedText(const GumboNode* element, qsizetype maxLength, RenderedTextCache* cache)
{
    if (!isHtml(element))
        return {};
    switch (rendering(element)) {
    case Rendering::NotRendered:
        return TextContent(element, maxLength);
    case Rendering::Skipped:
        return {};
    case Rendering::Rendered:
        break;
    }
    const std::size_t limit = Utf8BytesFor(maxLength);
    if (cache) {
        const GumboNode* root = lineContextOf(element);
        if (root != element) {
            auto [context, first] = cache->m_contexts->byRoot.try_emplace(root);
            if (!first && !context->second) {
                context->second.emplace();
                TextRenderer(nullptr, SIZE_MAX).survey(root, *context->second);
            }
            if (context->second) {
                const auto before = context->second->find(element);
                if (before != context->second->end()) {
                    if (auto text = TextRenderer(element, limit).runFrom(root, before->second))
                        return CutUtf8Text(*text, maxLength);
                }
            }
        }
    }
    return CutUtf8Text(TextRenderer(element, limit).run(), maxLength);
}

} // namespace hvx::detail
