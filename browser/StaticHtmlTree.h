#pragma once

// Reading gumbo's tree the way the DOM presents it: element names as browsers report them,
// attributes, children. Shared by the static engine, its serialiser and its text renderer.

#include <QByteArray>

#include <gumbo.h>

#include <string>
#include <string_view>

namespace hvx::detail {

inline bool IsElement(const GumboNode* node)
{
    return node->type == GUMBO_NODE_ELEMENT || node->type == GUMBO_NODE_TEMPLATE;
}

inline bool IsHtmlElement(const GumboNode* node, GumboTag tag)
{
    return IsElement(node) && node->v.element.tag == tag &&
           node->v.element.tag_namespace == GUMBO_NAMESPACE_HTML;
}

inline bool IsTextLike(const GumboNode* node)
{
    return node->type == GUMBO_NODE_TEXT || node->type == GUMBO_NODE_WHITESPACE ||
           node->type == GUMBO_NODE_CDATA;
}

inline const GumboVector& ChildrenOf(const GumboNode* node)
{
    return node->type == GUMBO_NODE_DOCUMENT ? node->v.document.children : node->v.element.children;
}

inline const GumboNode* ChildAt(const GumboNode* parent, unsigned int index)
{
    const GumboVector& children = ChildrenOf(parent);
    return index < children.length ? static_cast<const GumboNode*>(children.data[index]) : nullptr;
}

// Calls `visit` for every node under `root` in document order, going into the elements for which
// `enters` says so, until `visit` returns false. It follows parent links instead of recursing: the
// page decides how deep it goes.
template <typename Visit, typename Enters>
void ForEachDescendant(const GumboNode* root, Visit visit, Enters enters)
{
    const GumboNode* node = ChildAt(root, 0);
    while (node) {
        if (!visit(node))
            return;
        if (IsElement(node) && enters(node)) {
            if (const GumboNode* first = ChildAt(node, 0)) {
                node = first;
                continue;
            }
        }
        const GumboNode* next = nullptr;
        while (!next && node != root) {
            next = ChildAt(node->parent, unsigned(node->index_within_parent) + 1);
            node = node->parent;
        }
        node = next;
    }
}

// Appends the element's local name in UTF-8 as the DOM holds it: lower case for HTML elements
// (custom ones included), the case-adjusted SVG name ("foreignObject") for SVG elements.
void AppendLocalName(const GumboNode* element, std::string& out);
QByteArray LocalName(const GumboNode* element);
// Whether the element's local name is `name`, without building the name.
bool LocalNameIs(const GumboNode* element, std::string_view name);

// The value of an attribute without namespace (HTML attributes are stored lower-case), or nullptr
// when the element has none.
const char* AttributeValue(const GumboNode* element, const char* name);

// Appends the attribute's qualified name: "xlink:href" for namespaced attributes of SVG content.
void AppendAttributeName(const GumboAttribute* attribute, std::string& out);

} // namespace hvx::detail
