#pragma once

// Two places where gumbo's tree would differ from the one Chromium builds, fixed by touching the
// source before gumbo parses it and the tree afterwards:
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

#include <QByteArray>

#include <gumbo.h>

#include <array>
#include <vector>

namespace hvx::detail {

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
