#pragma once

// Four places where gumbo's tree or its running time would differ from the one Chromium builds, fixed by
// touching the source before gumbo parses it and the tree afterwards:
//
// - Browsers run scripts, so they parse the content of <noscript> as plain text; gumbo parses it as
//   markup, as a browser without scripts would (its <img> and <link> become elements, and in <head>
//   an <img> even ends the head early). Each <noscript> is renamed <noframes>, a name of the same
//   length whose content gumbo reads as text in head and body alike; afterwards the names are put
//   back and the elements become noscript elements again.
// - gumbo puts the text that directly precedes </form> after the form ("<form>a</form>" gives an
//   empty form followed by "a"): it closes the form before adding the text it has collected. An
//   empty comment before each </form> makes gumbo add the text first; afterwards the comment is
//   turned into an empty text node, which serialises and renders as nothing.
// - gumbo checks element scopes by walking its whole stack of open elements, so a page nested
//   thousands of elements deep takes time that grows with the square of its depth (and deep trees
//   cost every later walk over them). Browsers cap the depth of the tree; here the start tags of
//   elements that would open deeper than MaxNestingDepth are taken out of the source together with
//   their end tags, and their content joins the deepest element kept. Real pages stay far below.
// - gumbo reads a script's text and an attribute's value one character at a time (each character of
//   a script a token of its own through the tree builder), and result pages carry most of their bytes
//   in scripts and long attribute values (tracking data, icon paths). Script bodies, and long quoted
//   values whose characters gumbo keeps as written, are taken out of the source before parsing and
//   put back into the tree afterwards. A light pass of the tokenizer finds them; the tree then
//   confirms each one (an HTML script element starts, or an attribute's value opens, where the pass
//   saw it), and if one is not confirmed the page is parsed again with every text in place.

#include <QByteArray>

#include <gumbo.h>

#include <array>
#include <optional>
#include <string_view>
#include <vector>

namespace hvx::detail {

// How deep elements may nest before their tags are taken out (Chromium's limit for its tree).
inline constexpr int MaxNestingDepth = 512;

// The page text with the tags of elements nested deeper than `maxDepth` taken out, or nullopt when
// no element is that deep (the usual case: then nothing is copied). Nesting is followed the way
// the parser follows it, closely enough for well-formed and usual malformed pages: void elements,
// elements whose end tag may be left out (p, li, td, option, ...), raw text and comments open no
// level.
std::optional<QByteArray> LimitNestingDepth(const QByteArray& utf8, int maxDepth = MaxNestingDepth);

// Whether PrepareForGumbo takes script bodies and long attribute values out of the source.
enum class LongText { SetAside, KeepInPlace };

// A text taken out of the source: where gumbo records its place in GumboSource::text (the '<' of a
// script's start tag, the opening quote of an attribute value) and where the text stands in
// GumboSource::asideText.
struct AsideText {
    qsizetype anchor = 0;
    qsizetype begin = 0;
    qsizetype length = 0;
};

struct GumboSource {
    QByteArray text; // what gumbo parses; the page itself when nothing needed fixing
    // Offsets in `text`, ascending: the '<' of each renamed noscript start tag and of each inserted
    // comment, as gumbo records them as start positions of the nodes.
    std::vector<qsizetype> noscriptStartTags;
    std::vector<qsizetype> insertedComments;
    // Where noscript names were replaced, with the bytes that stood there.
    std::vector<std::pair<qsizetype, std::array<char, 8>>> renamedNames;
    // The script bodies and attribute values taken out, each list ascending, and their text one
    // after the other, as written in the page.
    std::vector<AsideText> asideScripts;
    std::vector<AsideText> asideValues;
    QByteArray asideText;
};

// Prepares well-formed UTF-8 page text for gumbo.
GumboSource PrepareForGumbo(const QByteArray& utf8, LongText longText = LongText::SetAside);

// After parsing: writes the noscript names back into `source.text`.
void RestoreNoscriptNames(GumboSource& source);

// After parsing, the repairs of the tree, made node by node by a walk over the whole tree (the
// template contents included): renamed elements become noscript elements again, inserted comments
// empty text, each script whose body was set aside gets its text node and each attribute whose value
// was set aside its value, as gumbo would have built them, allocated with the parse's allocator.
class GumboTreeRepair {
public:
    GumboTreeRepair(const GumboSource& source, const GumboOptions& options)
        : m_source(source), m_options(options)
    {}

    // Whether any node may need a repair.
    bool needed() const;
    // Returns true when it changed the node.
    bool repair(GumboNode* node);
    // After the walk: whether every text set aside found its place. When one did not, the light
    // pass mistook some text for a script or an attribute, or the parser dropped the attribute, and
    // the page must be parsed again with its texts in place.
    bool restoredEverything() const
    {
        return m_restored == m_source.asideScripts.size() + m_source.asideValues.size();
    }

private:
    bool restoreScript(GumboNode* element);
    bool restoreValues(GumboElement& element);
    std::string_view asideView(const AsideText& text) const;

    const GumboSource& m_source;
    const GumboOptions& m_options;
    std::size_t m_restored = 0;
};

} // namespace hvx::detail
