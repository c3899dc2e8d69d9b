#include "GumboWorkarounds.h"

#include <platform/Ascii.h>

#include <algorithm>
#include <cstring>

namespace hvx::detail {
namespace {

constexpr char kMarkerComment[] = "<!---->";
constexpr qsizetype kMarkerLength = sizeof(kMarkerComment) - 1;

bool isWhitespace(char c)
{
    return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ';
}

bool isAsciiAlpha(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool equalsLowerName(const char* text, qsizetype length, const char* lowerName)
{
    if (qsizetype(std::strlen(lowerName)) != length)
        return false;
    for (qsizetype i = 0; i < length; ++i) {
        if (AsciiLower(text[i]) != lowerName[i])
            return false;
    }
    return true;
}

const char* findByte(const char* s, qsizetype from, qsizetype n, char c)
{
    return from < n ? static_cast<const char*>(std::memchr(s + from, c, std::size_t(n - from))) : nullptr;
}

// Whether `s` at `at` holds the end tag "</name" followed by what the tokenizer accepts after it.
bool isEndTagAt(const char* s, qsizetype n, qsizetype at, const char* lowerName)
{
    const auto length = qsizetype(std::strlen(lowerName));
    if (at + 2 + length >= n || s[at] != '<' || s[at + 1] != '/')
        return false;
    if (!equalsLowerName(s + at + 2, length, lowerName))
        return false;
    const char next = s[at + 2 + length];
    return isWhitespace(next) || next == '/' || next == '>';
}

// Offset of the end tag that closes raw text started at `from`, or -1 when the text runs to the end.
qsizetype findEndTag(const char* s, qsizetype n, qsizetype from, const char* lowerName)
{
    for (qsizetype pos = from;;) {
        const char* lt = findByte(s, pos, n, '<');
        if (!lt)
            return -1;
        const qsizetype at = lt - s;
        if (isEndTagAt(s, n, at, lowerName))
            return at;
        pos = at + 1;
    }
}

// Skips the attributes of a tag whose name ends at `pos`; returns the offset after its '>'.
qsizetype skipAttributes(const char* s, qsizetype n, qsizetype pos)
{
    while (pos < n) {
        const char c = s[pos];
        if (isWhitespace(c) || c == '/') {
            ++pos;
            continue;
        }
        if (c == '>')
            return pos + 1;
        ++pos; // an attribute name may start with '='
        while (pos < n && !isWhitespace(s[pos]) && s[pos] != '/' && s[pos] != '>' && s[pos] != '=')
            ++pos;
        while (pos < n && isWhitespace(s[pos]))
            ++pos;
        if (pos >= n || s[pos] != '=')
            continue;
        ++pos;
        while (pos < n && isWhitespace(s[pos]))
            ++pos;
        if (pos < n && (s[pos] == '"' || s[pos] == '\'')) {
            const char* close = findByte(s, pos + 1, n, s[pos]);
            if (!close)
                return n;
            pos = close - s + 1;
        } else {
            while (pos < n && !isWhitespace(s[pos]) && s[pos] != '>')
                ++pos;
        }
    }
    return n;
}

qsizetype afterByte(const char* s, qsizetype n, qsizetype from, char c)
{
    const char* found = findByte(s, from, n, c);
    return found ? found - s + 1 : n;
}

// Offset after the comment that starts at `at` ("<!--"), following the tokenizer's comment states.
qsizetype afterComment(const char* s, qsizetype n, qsizetype at)
{
    qsizetype pos = at + 4;
    if (pos < n && s[pos] == '>')
        return pos + 1;
    if (pos + 1 < n && s[pos] == '-' && s[pos + 1] == '>')
        return pos + 2;
    for (;;) {
        const char* dash = findByte(s, pos, n, '-');
        if (!dash)
            return n;
        const qsizetype d = dash - s;
        if (d + 2 < n && s[d + 1] == '-' && s[d + 2] == '>')
            return d + 3;
        if (d + 3 < n && s[d + 1] == '-' && s[d + 2] == '!' && s[d + 3] == '>')
            return d + 4;
        pos = d + 1;
    }
}

// Cheap check that spares most pages the scan: a tag named like `lowerName` ("noscript", "/form").
bool mayHoldTag(const QByteArray& html, const char* lowerName)
{
    const char* s = html.constData();
    const qsizetype n = html.size();
    const auto length = qsizetype(std::strlen(lowerName));
    for (qsizetype pos = 0;;) {
        const char* lt = findByte(s, pos, n, '<');
        if (!lt)
            return false;
        const qsizetype at = lt - s;
        if (at + 1 + length < n && equalsLowerName(s + at + 1, length, lowerName))
            return true;
        pos = at + 1;
    }
}

struct Edits {
    std::vector<qsizetype> noscriptStartTags; // in the page's text
    std::vector<qsizetype> renamedNames;      // offsets of names to replace by "noframes"
    std::vector<qsizetype> formEndTags;       // offsets of "</form" to put a comment before
};

// A light pass of the tokenizer: it only needs to tell real tags from text, comments and the
// content of elements that hold raw text.
Edits findEdits(const char* s, qsizetype n)
{
    Edits edits;
    static constexpr const char* kRawText[] = {"script",   "style",    "xmp",   "iframe",  "noembed",
                                               "noframes", "textarea", "title", "noscript"};
    qsizetype pos = 0;
    while (pos < n) {
        const char* lt = findByte(s, pos, n, '<');
        if (!lt || lt - s + 1 >= n)
            break;
        const qsizetype at = lt - s;
        const char next = s[at + 1];
        if (next == '!') {
            pos = (at + 3 < n && s[at + 2] == '-' && s[at + 3] == '-') ? afterComment(s, n, at)
                                                                       : afterByte(s, n, at + 2, '>');
        } else if (next == '?') {
            pos = afterByte(s, n, at + 2, '>');
        } else if (next == '/') {
            if (at + 2 < n && isAsciiAlpha(s[at + 2])) {
                if (isEndTagAt(s, n, at, "form"))
                    edits.formEndTags.push_back(at);
                qsizetype nameEnd = at + 2;
                while (nameEnd < n && !isWhitespace(s[nameEnd]) && s[nameEnd] != '/' && s[nameEnd] != '>')
                    ++nameEnd;
                pos = skipAttributes(s, n, nameEnd);
            } else {
                pos = afterByte(s, n, at + 2, '>');
            }
        } else if (isAsciiAlpha(next)) {
            const qsizetype nameStart = at + 1;
            qsizetype nameEnd = nameStart;
            while (nameEnd < n && !isWhitespace(s[nameEnd]) && s[nameEnd] != '/' && s[nameEnd] != '>')
                ++nameEnd;
            const qsizetype contentStart = skipAttributes(s, n, nameEnd);
            pos = contentStart;
            if (equalsLowerName(s + nameStart, nameEnd - nameStart, "plaintext"))
                break; // the rest of the page is text
            for (const char* name : kRawText) {
                if (!equalsLowerName(s + nameStart, nameEnd - nameStart, name))
                    continue;
                const qsizetype end = findEndTag(s, n, contentStart, name);
                if (std::strcmp(name, "noscript") == 0) {
                    edits.noscriptStartTags.push_back(at);
                    edits.renamedNames.push_back(nameStart);
                    if (end >= 0)
                        edits.renamedNames.push_back(end + 2);
                }
                pos = end < 0 ? n : end;
                break;
            }
        } else {
            pos = at + 1;
        }
    }
    return edits;
}

} // namespace

GumboSource PrepareForGumbo(const QByteArray& utf8)
{
    GumboSource source;
    if (!mayHoldTag(utf8, "noscript") && !mayHoldTag(utf8, "/form")) {
        source.text = utf8;
        return source;
    }
    const Edits edits = findEdits(utf8.constData(), utf8.size());

    // Copy the page with a comment before each </form>; offsets shift by the comments before them.
    const auto shifted = [&](qsizetype offset) {
        const auto before = std::lower_bound(edits.formEndTags.begin(), edits.formEndTags.end(), offset);
        return offset + kMarkerLength * qsizetype(before - edits.formEndTags.begin());
    };
    QByteArray& text = source.text;
    if (edits.formEndTags.empty()) {
        text = utf8;
    } else {
        text.reserve(utf8.size() + kMarkerLength * qsizetype(edits.formEndTags.size()));
        qsizetype copied = 0;
        for (const qsizetype at : edits.formEndTags) {
            text.append(utf8.constData() + copied, at - copied);
            source.insertedComments.push_back(text.size());
            text.append(kMarkerComment, kMarkerLength);
            copied = at;
        }
        text.append(utf8.constData() + copied, utf8.size() - copied);
    }

    char* s = text.data();
    for (const qsizetype name : edits.renamedNames) {
        const qsizetype at = shifted(name);
        std::array<char, 8> original;
        std::memcpy(original.data(), s + at, 8);
        source.renamedNames.emplace_back(at, original);
        std::memcpy(s + at, "noframes", 8);
    }
    for (const qsizetype start : edits.noscriptStartTags)
        source.noscriptStartTags.push_back(shifted(start));
    return source;
}

void RestoreNoscriptNames(GumboSource& source)
{
    if (source.renamedNames.empty())
        return;
    char* s = source.text.data();
    for (const auto& [at, original] : source.renamedNames)
        std::memcpy(s + at, original.data(), 8);
}

bool RepairGumboNode(GumboNode* node, const GumboSource& source)
{
    if (node->type == GUMBO_NODE_ELEMENT) {
        GumboElement& e = node->v.element;
        if (e.tag == GUMBO_TAG_NOFRAMES && e.tag_namespace == GUMBO_NAMESPACE_HTML &&
            std::binary_search(source.noscriptStartTags.begin(), source.noscriptStartTags.end(),
                               qsizetype(e.start_pos.offset))) {
            e.tag = GUMBO_TAG_NOSCRIPT;
            return true;
        }
    } else if (node->type == GUMBO_NODE_COMMENT && !source.insertedComments.empty()) {
        GumboText& comment = node->v.text;
        if (std::binary_search(source.insertedComments.begin(), source.insertedComments.end(),
                               qsizetype(comment.start_pos.offset))) {
            node->type = GUMBO_NODE_WHITESPACE; // same storage, freed the same way by gumbo
            const_cast<char*>(comment.text)[0] = '\0';
            return true;
        }
    }
    return false;
}

} // namespace hvx::detail
