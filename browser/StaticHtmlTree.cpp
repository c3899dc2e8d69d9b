/*
 * Derives DOM-style element and attribute names from gumbo's parse tree. Known HTML tags take
 * gumbo's own normalized name; any other element falls back to the tag as written in the source,
 * which is then given the SVG case adjustment or lowered in ASCII. LocalNameIs makes the same
 * choices in the same order as AppendLocalName, so the two always agree without a string being
 * built.
 */
#include "StaticHtmlTree.h"

#include <platform/Ascii.h>

#include <cstring>

namespace hvx::detail {
namespace {

// The tag name as written in the source ("my-Widget"); empty for elements the parser made up.
GumboStringPiece writtenTagName(const GumboNode* element)
{
    // original_tag spans the whole source tag text, so it is narrowed to the bare name; an element
    // the parser made up has no data and is returned empty.
    GumboStringPiece name = element->v.element.original_tag;
    if (name.data && name.length > 0)
        gumbo_tag_from_original_text(&name);
    return name;
}

} // namespace

void AppendLocalName(const GumboNode* element, std::string& out)
{
    const GumboElement& e = element->v.element;
    // A known HTML tag has a fixed lower-case name in gumbo's table; unknown tags such as custom
    // elements need the source text.
    if (e.tag_namespace == GUMBO_NAMESPACE_HTML && e.tag != GUMBO_TAG_UNKNOWN) {
        out.append(gumbo_normalized_tagname(e.tag));
        return;
    }
    const GumboStringPiece written = writtenTagName(element);
    // Without source text, gumbo's name for the tag is the only name there is.
    if (!written.data || written.length == 0) {
        out.append(gumbo_normalized_tagname(e.tag));
        return;
    }
    if (e.tag_namespace == GUMBO_NAMESPACE_SVG) {
        // For SVG names that have a camel-case form this yields it, so "FOREIGNOBJECT" becomes
        // "foreignObject"; for other SVG names it yields nullptr and they are lowered below.
        if (const char* adjusted = gumbo_normalize_svg_tagname(&written)) {
            out.append(adjusted);
            return;
        }
    }
    // Lowering is ASCII-only, so non-ASCII UTF-8 bytes pass through unchanged.
    for (std::size_t i = 0; i < written.length; ++i)
        out.push_back(AsciiLower(written.data[i]));
}

QByteArray LocalName(const GumboNode* element)
{
    std::string name;
    AppendLocalName(element, name);
    return QByteArray(name.data(), qsizetype(name.size()));
}

bool LocalNameIs(const GumboNode* element, std::string_view name)
{
    const GumboElement& e = element->v.element;
    if (e.tag_namespace == GUMBO_NAMESPACE_HTML && e.tag != GUMBO_TAG_UNKNOWN)
        return name == gumbo_normalized_tagname(e.tag);
    const GumboStringPiece written = writtenTagName(element);
    if (!written.data || written.length == 0)
        return name == gumbo_normalized_tagname(e.tag);
    // SVG adjustment and lowering only change case, so every candidate below has the written
    // length, and a length mismatch settles the answer early.
    if (written.length != name.size())
        return false;
    if (e.tag_namespace == GUMBO_NAMESPACE_SVG) {
        if (const char* adjusted = gumbo_normalize_svg_tagname(&written))
            return name == adjusted;
    }
    for (std::size_t i = 0; i < written.length; ++i) {
        if (AsciiLower(written.data[i]) != name[i])
            return false;
    }
    return true;
}

const char* AttributeValue(const GumboNode* element, const char* name)
{
    const GumboVector& attributes = element->v.element.attributes;
    for (unsigned int i = 0; i < attributes.length; ++i) {
        const auto* attribute = static_cast<const GumboAttribute*>(attributes.data[i]);
        // Comparing first characters before strcmp skips most non-matching attributes cheaply;
        // namespaced attributes such as xlink:href never match here.
        if (attribute->name[0] == name[0] && attribute->attr_namespace == GUMBO_ATTR_NAMESPACE_NONE &&
            std::strcmp(attribute->name, name) == 0)
            return attribute->value;
    }
    return nullptr;
}

void AppendAttributeName(const GumboAttribute* attribute, std::string& out)
{
    switch (attribute->attr_namespace) {
    case GUMBO_ATTR_NAMESPACE_NONE:
        break;
    case GUMBO_ATTR_NAMESPACE_XLINK:
        out.append("xlink:");
        break;
    case GUMBO_ATTR_NAMESPACE_XML:
        out.append("xml:");
        break;
    case GUMBO_ATTR_NAMESPACE_XMLNS:
        // The stored name lacks its prefix, which is put back here, except for the bare "xmlns"
        // attribute, which keeps its name alone.
        if (std::strcmp(attribute->name, "xmlns") != 0)
            out.append("xmlns:");
        break;
    }
    out.append(attribute->name);
}

} // namespace hvx::detail
