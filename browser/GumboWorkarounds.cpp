#include "GumboWorkarounds.h"

#include <platform/Ascii.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>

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

// Whether `name` is one of the space-separated names of `list`.
bool isListed(std::string_view list, std::string_view name)
{
    for (std::size_t begin = 0; begin < list.size();) {
        std::size_t end = list.find(' ', begin);
        if (end == std::string_view::npos)
            end = list.size();
        if (list.substr(begin, end - begin) == name)
            return true;
        begin = end + 1;
    }
    return false;
}

// Elements that open no level of nesting for the depth limit: void elements; elements whose start
// tag closes an open one of their kind, or that the parser never nests in one another; raw text
// elements, whose content is skipped whole.
bool opensNoLevel(std::string_view name)
{
    return isListed("area base basefont bgsound br col embed frame hr image img input keygen link meta param "
                    "source track wbr html head body p li dd dt option optgroup tr td th thead tbody tfoot "
                    "caption colgroup rb rt rtc rp a nobr button form frameset script style xmp iframe "
                    "noembed noframes textarea title noscript plaintext",
                    name);
}

// The parser's "special" elements (those that open a level): an end tag of another kind does not
// close them.
bool isSpecial(std::string_view name)
{
    return isListed("address applet article aside blockquote center details dir div dl fieldset figcaption "
                    "figure footer h1 h2 h3 h4 h5 h6 header hgroup listing main marquee menu nav object ol "
                    "pre section select summary table template ul foreignobject desc mi mo mn ms mtext "
                    "annotation-xml",
                    name);
}

// Elements that bound the scope in which the end tag of a special element looks for its start tag.
bool isScopeBoundary(std::string_view name)
{
    return isListed(
        "applet marquee object table template foreignobject desc mi mo mn ms mtext annotation-xml", name);
}

// Follows the nesting of a page with the same light tokenizer as findEdits and marks the tags of
// elements that would open deeper than the limit, with their end tags, for taking out.
class NestingLimiter {
public:
    NestingLimiter(const char* s, qsizetype n, int maxDepth) : m_s(s), m_n(n), m_maxDepth(maxDepth) {}

    // Ranges [begin, end) of the source to take out, ascending.
    std::vector<std::pair<qsizetype, qsizetype>> run()
    {
        qsizetype pos = 0;
        while (pos < m_n) {
            const char* lt = findByte(m_s, pos, m_n, '<');
            if (!lt || lt - m_s + 1 >= m_n)
                break;
            const qsizetype at = lt - m_s;
            const char next = m_s[at + 1];
            if (next == '!') {
                pos = (at + 3 < m_n && m_s[at + 2] == '-' && m_s[at + 3] == '-')
                          ? afterComment(m_s, m_n, at)
                          : afterByte(m_s, m_n, at + 2, '>');
            } else if (next == '?') {
                pos = afterByte(m_s, m_n, at + 2, '>');
            } else if (next == '/') {
                if (at + 2 < m_n && isAsciiAlpha(m_s[at + 2])) {
                    const qsizetype nameEnd = nameEndFrom(at + 2);
                    pos = skipAttributes(m_s, m_n, nameEnd);
                    endTag(lowerName(at + 2, nameEnd), at, pos);
                } else {
                    pos = afterByte(m_s, m_n, at + 2, '>');
                }
            } else if (isAsciiAlpha(next)) {
                const qsizetype nameEnd = nameEndFrom(at + 1);
                pos = skipAttributes(m_s, m_n, nameEnd);
                const std::string name = lowerName(at + 1, nameEnd);
                if (name == "plaintext")
                    break; // the rest of the page is text
                if (isRawText(name)) {
                    const qsizetype end = findEndTag(m_s, m_n, pos, name.c_str());
                    pos = end < 0 ? m_n : end;
                    continue;
                }
                const bool selfClosing =
                    pos <= m_n && pos >= at + 2 && m_s[pos - 1] == '>' && m_s[pos - 2] == '/';
                startTag(name, selfClosing, at, pos);
            } else {
                pos = at + 1;
            }
        }
        return std::move(m_cuts);
    }

private:
    static bool isRawText(std::string_view name)
    {
        return isListed("script style xmp iframe noembed noframes textarea title noscript", name);
    }
    static bool isForeignRoot(std::string_view name) { return name == "svg" || name == "math"; }

    qsizetype nameEndFrom(qsizetype start) const
    {
        qsizetype end = start;
        while (end < m_n && !isWhitespace(m_s[end]) && m_s[end] != '/' && m_s[end] != '>')
            ++end;
        return end;
    }
    std::string lowerName(qsizetype begin, qsizetype end) const
    {
        std::string name(m_s + begin, std::size_t(end - begin));
        for (char& c : name)
            c = AsciiLower(c);
        return name;
    }

    void startTag(const std::string& name, bool selfClosing, qsizetype at, qsizetype end)
    {
        // In SVG and MathML "/>" closes the element it opens; in HTML it means nothing.
        if (opensNoLevel(name) || (selfClosing && (m_foreign > 0 || isForeignRoot(name))))
            return;
        if (int(m_open.size()) >= m_maxDepth) {
            m_cuts.emplace_back(at, end);
            ++m_dropped[name];
            return;
        }
        m_open.push_back(name);
        if (isForeignRoot(name))
            ++m_foreign;
    }

    void endTag(const std::string& name, qsizetype at, qsizetype end)
    {
        if (!m_dropped.empty()) {
            const auto dropped = m_dropped.find(name);
            if (dropped != m_dropped.end() && dropped->second > 0) {
                --dropped->second;
                m_cuts.emplace_back(at, end);
                return;
            }
        }
        if (opensNoLevel(name))
            return;
        const bool special = isSpecial(name);
        for (auto i = qsizetype(m_open.size()) - 1; i >= 0; --i) {
            const std::string& open = m_open[std::size_t(i)];
            if (open == name) {
                while (qsizetype(m_open.size()) > i) {
                    if (isForeignRoot(m_open.back()))
                        --m_foreign;
                    m_open.pop_back();
                }
                return;
            }
            if (special ? isScopeBoundary(open) : isSpecial(open))
                return; // the parser ignores this end tag
        }
    }

    const char* m_s;
    qsizetype m_n;
    int m_maxDepth;
    std::vector<std::string> m_open; // never more than m_maxDepth
    int m_foreign = 0;               // open svg and math elements
    // Per name: start tags taken out whose end tag has not come yet.
    std::unordered_map<std::string, int> m_dropped;
    std::vector<std::pair<qsizetype, qsizetype>> m_cuts;
};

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

std::optional<QByteArray> LimitNestingDepth(const QByteArray& utf8, int maxDepth)
{
    const auto cuts = NestingLimiter(utf8.constData(), utf8.size(), maxDepth).run();
    if (cuts.empty())
        return std::nullopt;
    QByteArray limited;
    limited.reserve(utf8.size());
    qsizetype copied = 0;
    for (const auto& [begin, end] : cuts) {
        limited.append(utf8.constData() + copied, begin - copied);
        copied = end;
    }
    limited.append(utf8.constData() + copied, utf8.size() - copied);
    return limited;
}

GumboSource PrepareForGumbo(const QByteArray& page)
{
    const std::optional<QByteArray> limited = LimitNestingDepth(page);
    const QByteArray& utf8 = limited ? *limited : page;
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
