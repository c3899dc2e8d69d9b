#pragma once

// Three places where gumbo's tree or its running time would differ from the one Chromium builds, fixed by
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

#include <QByteArray>

#include <gumbo.h>

#include <array>
#include <optional>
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

struct GumboSource {
    QByteArray text; // what gumbo parses; the page itself when nothing needed fixing
    // Offsets in `text`, ascending: the '<' of each renamed noscript start tag and of each inserted
    // comment, as gumbo records them as start positions of the nodes.
    std::vector<qsizetype> noscriptStartTags;
    std::vector<qsizetype> insertedComments;
    // Where noscript names were replaced, with the bytes that stood there.
    std::vector<std::pair<qsizetype, std::array<char, 8>>> renamedNames;
};

// Prepares well-formed UTF-8 page text for gumbo.
GumboSource PrepareForGumbo(const QByteArray& utf8);

// After parsing: writes the noscript names back into `source.text`.
void RestoreNoscriptNames(GumboSource& source);

// After parsing, for each node of the tree: turns renamed elements back into noscript elements and
// inserted comments into empty text. Returns true when it changed the node.
bool RepairGumboNode(GumboNode* node, const GumboSource& source);

} // namespace hvx::detail
