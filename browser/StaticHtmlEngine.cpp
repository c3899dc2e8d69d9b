#include "StaticHtmlEngine.h"

#include <QByteArray>

#include <gumbo.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include "ControlCharacters.h"
#include "GumboArena.h"
#include "GumboWorkarounds.h"
#include "HtmlDecodingDetail.h"
#include "HtmlSerializer.h"
#include "RenderedText.h"
#include "StaticHtmlTree.h"
#include "WebUrl.h"

using namespace Qt::StringLiterals;

namespace hvx {

using detail::WebUrl;

struct StaticHtmlDocument::Page {
    struct Element {
        GumboNode* node = nullptr;
        int end = 0; // one past the last descendant in `elements`
    };

    detail::GumboArena arena; // holds the tree: it goes with the page, without a walk over it
    GumboOptions options = arena.options();
    QByteArray source; // the UTF-8 text gumbo parsed; its tree points into it
    GumboOutput* output = nullptr;
    std::vector<Element> elements; // every element in document order, template contents left out
    int body = -1;
    QUrl address;
    QString undecodableCharset;
    std::optional<WebUrl> base; // nullopt when the page's <base href> is not a valid address
    WebUrl::QueryEncoding queryEncoding = WebUrl::QueryEncoding::Utf8;
    QList<QUrl> navigations;
    std::vector<std::optional<QString>> classNames; // read on first use: callers read every one
    detail::RenderedTextCache renderedText;

    std::optional<WebUrl> resolve(const char* href) const
    {
        return WebUrl::parse(detail::Utf8Text(href), base ? &*base : nullptr, queryEncoding);
    }
};

namespace {

using Page = StaticHtmlDocument::Page;

class StaticCollection final : public HtmlElementCollection {
public:
    // Every element of `page` from `begin` to `end`.
    StaticCollection(std::shared_ptr<Page> page, int begin, int end)
        : m_page(std::move(page)), m_begin(begin), m_end(end)
    {}
    // The listed elements of `page`.
    StaticCollection(std::shared_ptr<Page> page, std::vector<int> indices)
        : m_page(std::move(page)), m_indices(std::move(indices)), m_listed(true)
    {}

    int length() override { return m_listed ? int(m_indices.size()) : m_end - m_begin; }
    std::unique_ptr<HtmlElement> item(int index) override;

private:
    std::shared_ptr<Page> m_page;
    int m_begin = 0;
    int m_end = 0;
    std::vector<int> m_indices;
    bool m_listed = false;
};

class StaticLink final : public HtmlLinkView {
public:
    StaticLink(std::shared_ptr<Page> page, const GumboNode* anchor)
        : m_page(std::move(page)), m_anchor(anchor)
    {}

    QString href() override
    {
        const char* value = detail::AttributeValue(m_anchor, "href");
        if (!value)
            return {};
        // An address that does not parse is reported as written, as browsers do.
        if (const auto url = m_page->resolve(value))
            return url->toString();
        return detail::Utf8Text(value);
    }

private:
    std::shared_ptr<Page> m_page;
    const GumboNode* m_anchor;
};

const QString& htmlTagName(GumboTag tag)
{
    static const std::array<QString, GUMBO_TAG_LAST> names = [] {
        std::array<QString, GUMBO_TAG_LAST> table;
        for (int i = 0; i < GUMBO_TAG_UNKNOWN; ++i)
            table[std::size_t(i)] = QString::fromLatin1(gumbo_normalized_tagname(GumboTag(i))).toUpper();
        return table;
    }();
    return names[std::size_t(tag)];
}

class StaticElement final : public HtmlElement {
public:
    StaticElement(std::shared_ptr<Page> page, int index)
        : m_page(std::move(page)), m_index(index), m_node(m_page->elements[std::size_t(index)].node)
    {}

    QString className() override
    {
        std::optional<QString>& cached = m_page->classNames[std::size_t(m_index)];
        if (!cached) {
            const char* value = detail::AttributeValue(m_node, "class");
            cached = value ? detail::Utf8Text(value) : QString();
        }
        return *cached;
    }

    QString tagName() override
    {
        const GumboElement& e = m_node->v.element;
        if (e.tag_namespace == GUMBO_NAMESPACE_HTML && e.tag != GUMBO_TAG_UNKNOWN)
            return htmlTagName(e.tag);
        const QString name = QString::fromUtf8(detail::LocalName(m_node));
        // Only HTML elements report their name in upper case; SVG and MathML keep theirs.
        return e.tag_namespace == GUMBO_NAMESPACE_HTML ? name.toUpper() : name;
    }

    QString innerText() override { return detail::RenderedText(m_node, detail::NoLengthLimit, &m_page->renderedText); }
    QString outerHTML() override { return detail::SerializeOuterHtml(m_node); }
    QString innerTextPrefix(qsizetype maxLength) override
    {
        return detail::RenderedText(m_node, std::max<qsizetype>(maxLength, 0), &m_page->renderedText);
    }
    QString outerHtmlPrefix(qsizetype maxLength) override
    {
        return detail::SerializeOuterHtml(m_node, std::max<qsizetype>(maxLength, 0));
    }

    void click() override
    {
        // A click anywhere inside a link follows the link, unless a control on the way (a button,
        // a field, a label, a summary) takes the click for itself first.
        for (const GumboNode* node = m_node; node && detail::IsElement(node); node = node->parent) {
            if (node->v.element.tag_namespace != GUMBO_NAMESPACE_HTML)
                continue;
            switch (node->v.element.tag) {
            case GUMBO_TAG_A:
            case GUMBO_TAG_AREA:
                if (const char* href = detail::AttributeValue(node, "href")) {
                    follow(href);
                    return;
                }
                break;
            case GUMBO_TAG_BUTTON:
            case GUMBO_TAG_INPUT:
            case GUMBO_TAG_LABEL:
            case GUMBO_TAG_SUMMARY:
                return;
            default:
                break;
            }
        }
    }

    std::unique_ptr<HtmlElementCollection> getElementsByTagName(QStringView tagName) override
    {
        const int begin = m_index + 1;
        const int end = m_page->elements[std::size_t(m_index)].end;
        if (tagName == u"*")
            return std::make_unique<StaticCollection>(m_page, begin, end);
        // HTML elements match whatever the case of the name asked for; others match it exactly.
        const QByteArray exact = tagName.toUtf8();
        const QByteArray lower = tagName.toString().toLower().toUtf8();
        std::vector<int> matches;
        for (int i = begin; i < end; ++i) {
            const GumboNode* node = m_page->elements[std::size_t(i)].node;
            const bool html = node->v.element.tag_namespace == GUMBO_NAMESPACE_HTML;
            const QByteArray& name = html ? lower : exact;
            if (detail::LocalNameIs(node, std::string_view(name.constData(), std::size_t(name.size()))))
                matches.push_back(i);
        }
        return std::make_unique<StaticCollection>(m_page, std::move(matches));
    }

    std::unique_ptr<HtmlLinkView> queryLink() override
    {
        if (!detail::IsHtmlElement(m_node, GUMBO_TAG_A))
            return nullptr;
        return std::make_unique<StaticLink>(m_page, m_node);
    }

private:
    void follow(const char* href)
    {
        const auto url = m_page->resolve(href);
        // A javascript: address would run a script; the static page runs none.
        if (!url || url->scheme() == u"javascript")
            return;
        m_page->navigations.append(QUrl::fromEncoded(url->toString().toUtf8(), QUrl::TolerantMode));
    }

    std::shared_ptr<Page> m_page;
    int m_index;
    const GumboNode* m_node;
};

std::unique_ptr<HtmlElement> StaticCollection::item(int index)
{
    if (index < 0 || index >= length())
        throw EngineError(
            u"Index %1 is out of range: the collection holds %2 elements"_s.arg(index).arg(length()));
    return std::make_unique<StaticElement>(m_page,
                                           m_listed ? m_indices[std::size_t(index)] : m_begin + index);
}

// Lists the elements under the document in document order, repairing gumbo's tree on the way when
// the source needed workarounds. A template's content is a separate fragment in the DOM, so it is
// walked (for the repairs) but not listed. The walk keeps its own stack: the page decides how deep
// it goes.
void collectElements(GumboNode* document, Page& page, detail::GumboTreeRepair* repair)
{
    struct Level {
        GumboNode* node;
        unsigned int next = 0;        // the child to visit next
        bool listed = true;           // whether the children are listed
        std::size_t index = SIZE_MAX; // the node's entry in page.elements, when it has one
    };
    std::vector<Level> stack{{document}};
    while (!stack.empty()) {
        Level& level = stack.back();
        const GumboVector& children = detail::ChildrenOf(level.node);
        if (level.next == children.length) {
            if (level.index != SIZE_MAX)
                page.elements[level.index].end = int(page.elements.size());
            stack.pop_back();
            continue;
        }
        auto* child = static_cast<GumboNode*>(children.data[level.next++]);
        if (repair)
            repair->repair(child);
        if (!detail::IsElement(child))
            continue;
        if (!level.listed) {
            stack.push_back({child, 0, false});
            continue;
        }
        const std::size_t index = page.elements.size();
        page.elements.push_back({child, 0});
        stack.push_back({child, 0, child->type != GUMBO_NODE_TEMPLATE, index});
    }
}

// Parses `text` into `page` with the workarounds for gumbo and lists its elements. Returns false when
// a text set aside found no place in the tree: the tree is then wrong, and the page must be parsed
// again with its texts in place.
bool parseWithWorkarounds(Page& page, const QByteArray& text, detail::LongText longText)
{
    detail::GumboSource source = detail::PrepareForGumbo(text, longText);
    if (page.output)
        gumbo_destroy_output(&page.options, page.output); // gives its blocks back to the arena
    page.output =
        gumbo_parse_with_options(&page.options, source.text.constData(), std::size_t(source.text.size()));
    detail::RestoreNoscriptNames(source);

    page.elements.clear();
    page.elements.reserve(std::size_t(source.text.size() / 64));
    detail::GumboTreeRepair repair(source, page.options);
    collectElements(page.output->document, page, repair.needed() ? &repair : nullptr);
    page.source = std::move(source.text);
    return repair.restoredEverything();
}

} // namespace

std::unique_ptr<StaticHtmlDocument> StaticHtmlDocument::parse(const QByteArray& bytes, const QUrl& address)
{
    auto page = std::make_shared<Page>();
    page->address = address;

    const detail::EncodingChoice encoding = detail::ChooseHtmlEncoding(bytes);
    QByteArray text = detail::DecodeHtmlBytesToUtf8(bytes, encoding);
    page->undecodableCharset = QString::fromUtf8(encoding.undecodableLabel);
    if (encoding.encoding == detail::HtmlEncoding::Windows1252)
        page->queryEncoding = WebUrl::QueryEncoding::Windows1252;

    const bool masked = detail::MaskControlCharacters(text);
    // Nobody reads gumbo's error list; not recording it saves time on messy pages.
    page->options.max_errors = 0;
    if (!parseWithWorkarounds(*page, text, detail::LongText::SetAside))
        parseWithWorkarounds(*page, text, detail::LongText::KeepInPlace);
    if (masked)
        detail::UnmaskControlCharacters(page->output->document);
    page->classNames.resize(page->elements.size());

    // The body is the first body or frameset child of the root element.
    for (std::size_t i = 0; i < page->elements.size(); ++i) {
        const GumboNode* node = page->elements[i].node;
        if ((detail::IsHtmlElement(node, GUMBO_TAG_BODY) ||
             detail::IsHtmlElement(node, GUMBO_TAG_FRAMESET)) &&
            node->parent == page->output->root && detail::IsHtmlElement(node->parent, GUMBO_TAG_HTML)) {
            page->body = int(i);
            break;
        }
    }

    // Links resolve against the first <base href> (itself resolved against the page's address) or,
    // without one, the page's address. A page without address is about:blank to a browser. Chromium
    // keeps a <base href> that is no valid address as the base, so relative links stay unresolved.
    const QString pageAddress = address.isEmpty() ? u"about:blank"_s : address.toString(QUrl::FullyEncoded);
    const std::optional<WebUrl> documentUrl = WebUrl::parse(pageAddress, nullptr, page->queryEncoding);
    page->base = documentUrl;
    for (const Page::Element& element : page->elements) {
        if (!detail::IsHtmlElement(element.node, GUMBO_TAG_BASE))
            continue;
        if (const char* href = detail::AttributeValue(element.node, "href")) {
            page->base = WebUrl::parse(detail::Utf8Text(href), documentUrl ? &*documentUrl : nullptr,
                                       page->queryEncoding);
            break;
        }
    }

    return std::unique_ptr<StaticHtmlDocument>(new StaticHtmlDocument(std::move(page)));
}

StaticHtmlDocument::StaticHtmlDocument(std::shared_ptr<Page> page) : m_page(std::move(page)) {}

StaticHtmlDocument::~StaticHtmlDocument() = default;

QUrl StaticHtmlDocument::address() const
{
    return m_page->address;
}

QString StaticHtmlDocument::undecodableCharset() const
{
    return m_page->undecodableCharset;
}

QList<QUrl> StaticHtmlDocument::requestedNavigations() const
{
    return m_page->navigations;
}

QString StaticHtmlDocument::readyState()
{
    return u"complete"_s;
}

std::unique_ptr<HtmlElement> StaticHtmlDocument::body()
{
    if (m_page->body < 0)
        return nullptr;
    return std::make_unique<StaticElement>(m_page, m_page->body);
}

std::unique_ptr<HtmlElementCollection> StaticHtmlDocument::all()
{
    return std::make_unique<StaticCollection>(m_page, 0, int(m_page->elements.size()));
}

bool StaticHtmlDocument::mayContain(QChar character)
{
    // Names and comments stand in the source as written; text and attribute values may also come
    // from character references, which only the tree holds decoded.
    const QByteArray utf8 = QString(character).toUtf8();
    const char* bytes = utf8.constData();
    if (m_page->source.contains(utf8))
        return true;
    const auto holds = [bytes](const char* text) { return std::strstr(text, bytes) != nullptr; };
    bool found = false;
    detail::ForEachDescendant(
        m_page->output->document,
        [&](const GumboNode* node) {
            if (detail::IsTextLike(node)) {
                found = holds(node->v.text.text);
            } else if (detail::IsElement(node)) {
                const GumboVector& attributes = node->v.element.attributes;
                for (unsigned int i = 0; i < attributes.length && !found; ++i)
                    found = holds(static_cast<const GumboAttribute*>(attributes.data[i])->value);
            }
            return !found;
        },
        [](const GumboNode*) { return true; });
    return found;
}

} // namespace hvx
