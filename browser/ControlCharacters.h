#pragma once

// gumbo turns control characters (other than tab and line breaks) and Unicode noncharacters into
// U+FFFD; browsers report a parse error but keep them. Before parsing, each such character is
// swapped for a private-use stand-in that gumbo leaves alone; after parsing, the tree's strings get
// the original characters back. Pages without such characters are not copied.

#include <QByteArray>

#include <gumbo.h>

namespace hvx::detail {

// Swaps the characters in `utf8` (well-formed UTF-8); false when there was nothing to swap (or the
// page already uses the stand-ins, in which case it is left as gumbo would read it).
bool MaskControlCharacters(QByteArray& utf8);

// Puts the original characters back into every text, comment and attribute value under `node`.
void UnmaskControlCharacters(GumboNode* node);

} // namespace hvx::detail
