#include "GumboWorkarounds.h"

#include "StaticHtmlTree.h"

#include <platform/Ascii.h>

#include <algorithm>
#include <bitset>
#include <cstring>
#include <iterator>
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

// Skips the attributes of a tag whose name ends at `pos`; returns the offset after its '>'. With
// `quotedValues`, notes where each quoted value stands (quotes left out).
qsizetype skipAttributes(const char* s, qsizetype n, qsizetype pos,
                         std::vector<std::pair<qsizetype, qsizetype>>* quotedValues = nullptr)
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
            if (quotedValues)
                quotedValues->emplace_back(pos + 1, close - s);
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

// A set of element names that gumbo knows, looked up by gumbo's number for the name.
class TagSet {
public:
    explicit TagSet(std::string_view names)
    {
        for (std::size_t begin = 0; begin < names.size();) {
            std::size_t end = names.find(' ', begin);
            if (end == std::string_view::npos)
                end = names.size();
            const GumboTag tag = gumbo_tagn_enum(names.data() + begin, unsigned(end - begin));
            Q_ASSERT(tag != GUMBO_TAG_UNKNOWN);
            if (tag != GUMBO_TAG_UNKNOWN)
                m_tags.set(std::size_t(tag));
            begin = end + 1;
        }
    }

    bool contains(GumboTag tag) const { return m_tags.test(std::size_t(tag)); }

private:
    std::bitset<GUMBO_TAG_LAST + 1> m_tags;
};

// An element name as the light pass meets it: gumbo's number when gumbo knows the name, else the
// name itself in lower case.
struct ElementName {
    GumboTag tag = GUMBO_TAG_UNKNOWN;
    std::string other;

    bool operator==(const ElementName&) const = default;
    std::string text() const { return tag == GUMBO_TAG_UNKNOWN ? other : gumbo_normalized_tagname(tag); }
};

// Elements that open no level of nesting for the depth limit: void elements; elements whose start
// tag closes an open one of their kind, or that the parser never nests in one another; raw text
// elements, whose content is skipped whole.
bool opensNoLevel(GumboTag tag)
{
    static const TagSet names("area base basefont bgsound br col embed frame hr image img input keygen link meta "
                              "param source track wbr html head body p li dd dt option optgroup tr td th thead "
                              "tbody tfoot caption colgroup rb rt rtc rp a nobr button form frameset script style "
                              "xmp iframe noembed noframes textarea title noscript plaintext");
    return names.contains(tag);
}

// The parser's "special" elements (those that open a level): an end tag of another kind does not
// close them.
bool isSpecial(GumboTag tag)
{
    static const TagSet names("address applet article aside blockquote center details dir div dl fieldset "
                              "figcaption figure footer h1 h2 h3 h4 h5 h6 header hgroup listing main marquee menu "
                              "nav object ol pre section select summary table template ul foreignobject desc mi "
                              "mo mn ms mtext annotation-xml");
    return names.contains(tag);
}

// Elements that bound the scope in which the end tag of a special element looks for its start tag.
bool isScopeBoundary(GumboTag tag)
{
    static const TagSet names(
        "applet marquee object table template foreignobject desc mi mo mn ms mtext annotation-xml");
    return names.contains(tag);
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
                    endTag(elementName(at + 2, nameEnd), at, pos);
                } else {
                    pos = afterByte(m_s, m_n, at + 2, '>');
                }
            } else if (isAsciiAlpha(next)) {
                const qsizetype nameEnd = nameEndFrom(at + 1);
                pos = skipAttributes(m_s, m_n, nameEnd);
                ElementName name = elementName(at + 1, nameEnd);
                if (name.tag == GUMBO_TAG_PLAINTEXT)
                    break; // the rest of the page is text
                if (isRawText(name.tag)) {
                    const qsizetype end = findEndTag(m_s, m_n, pos, gumbo_normalized_tagname(name.tag));
                    pos = end < 0 ? m_n : end;
                    continue;
                }
                const bool selfClosing =
                    pos <= m_n && pos >= at + 2 && m_s[pos - 1] == '>' && m_s[pos - 2] == '/';
                startTag(std::move(name), selfClosing, at, pos);
            } else {
                pos = at + 1;
            }
        }
        return std::move(m_cuts);
    }

private:
    static bool isRawText(GumboTag tag)
    {
        static const TagSet names("script style xmp iframe noembed noframes textarea title noscript");
        return names.contains(tag);
    }
    static bool isForeignRoot(GumboTag tag) { return tag == GUMBO_TAG_SVG || tag == GUMBO_TAG_MATH; }

    qsizetype nameEndFrom(qsizetype start) const
    {
        qsizetype end = start;
        while (end < m_n && !isWhitespace(m_s[end]) && m_s[end] != '/' && m_s[end] != '>')
            ++end;
        return end;
    }
    ElementName elementName(qsizetype begin, qsizetype end) const
    {
        ElementName name{gumbo_tagn_enum(m_s + begin, unsigned(end - begin)), {}};
        if (name.tag == GUMBO_TAG_UNKNOWN) {
            name.other.assign(m_s + begin, std::size_t(end - begin));
            for (char& c : name.other)
                c = AsciiLower(c);
        }
        return name;
    }

    void startTag(ElementName name, bool selfClosing, qsizetype at, qsizetype end)
    {
        // In SVG and MathML "/>" closes the element it opens; in HTML it means nothing.
        if (opensNoLevel(name.tag) || (selfClosing && (m_foreign > 0 || isForeignRoot(name.tag))))
            return;
        if (int(m_open.size()) >= m_maxDepth) {
            m_cuts.emplace_back(at, end);
            ++m_dropped[name.text()];
            return;
        }
        if (isForeignRoot(name.tag))
            ++m_foreign;
        m_open.push_back(std::move(name));
    }

    void endTag(const ElementName& name, qsizetype at, qsizetype end)
    {
        if (!m_dropped.empty()) {
            const auto dropped = m_dropped.find(name.text());
            if (dropped != m_dropped.end() && dropped->second > 0) {
                --dropped->second;
                m_cuts.emplace_back(at, end);
                return;
            }
        }
        if (opensNoLevel(name.tag))
            return;
        const bool special = isSpecial(name.tag);
        for (auto i = qsizetype(m_open.size()) - 1; i >= 0; --i) {
            const ElementName& open = m_open[std::size_t(i)];
            if (open == name) {
                while (qsizetype(m_open.size()) > i) {
                    if (isForeignRoot(m_open.back().tag))
                        --m_foreign;
                    m_open.pop_back();
                }
                return;
            }
            if (special ? isScopeBoundary(open.tag) : isSpecial(open.tag))
                return; // the parser ignores this end tag
        }
    }

    const char* m_s;
    qsizetype m_n;
    int m_maxDepth;
    std::vector<ElementName> m_open; // never more than m_maxDepth
    int m_foreign = 0;               // open svg and math elements
    // Per name: start tags taken out whose end tag has not come yet.
    std::unordered_map<std::string, int> m_dropped;
    std::vector<std::pair<qsizetype, qsizetype>> m_cuts;
};

// A text to take out of the page: a script body or an attribute value.
struct Removal {
    bool script;
    qsizetype anchor; // the '<' of the script's start tag, or the value's opening quote
    qsizetype begin;
    qsizetype end;
};

struct Edits {
    std::vector<qsizetype> noscriptStartTags; // in the page's text
    std::vector<qsizetype> renamedNames;      // offsets of names to replace by "noframes"
    std::vector<qsizetype> formEndTags;       // offsets of "</form" to put a comment before
    std::vector<Removal> removals;            // texts to set aside, ascending
};

// Attribute values shorter than this stay in place: the work saved would not pay for the restore.
constexpr qsizetype kShortestAsideValue = 16;

// The character references that a value set aside may hold, all with their semicolon (whose
// meaning no following character changes), and what they stand for.
constexpr std::pair<std::string_view, char> kSimpleReferences[] = {
    {"&quot;", '"'}, {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&apos;", '\''}};

// The length of the simple character reference at the start of `text`, or 0.
std::size_t simpleReferenceLength(std::string_view text, char* standsFor = nullptr)
{
    for (const auto& [reference, character] : kSimpleReferences) {
        if (text.starts_with(reference)) {
            if (standsFor)
                *standsFor = character;
            return reference.size();
        }
    }
    return 0;
}

// Decodes the UTF-8 sequence at `s[i]` (well-formed text); returns the code point and moves `i` on.
char32_t nextCodePoint(const char* s, qsizetype& i)
{
    const auto lead = static_cast<unsigned char>(s[i++]);
    if (lead < 0x80)
        return lead;
    const int trailing = lead >= 0xf0 ? 3 : lead >= 0xe0 ? 2 : 1;
    char32_t code = lead & (0x3f >> trailing);
    for (int k = 0; k < trailing; ++k)
        code = (code << 6) | (static_cast<unsigned char>(s[i++]) & 0x3f);
    return code;
}

// Whether gumbo turns this character into something else (U+FFFD): NUL, control characters other
// than white space, C1 controls, noncharacters. Carriage returns are left to the restore, which
// turns them into line feeds as gumbo does.
bool gumboAlters(char32_t c)
{
    if (c < 0x20)
        return !(c == '\t' || c == '\n' || c == '\f' || c == '\r');
    if (c >= 0x7f && c <= 0x9f)
        return true;
    return (c >= 0xfdd0 && c <= 0xfdef) || (c & 0xfffe) == 0xfffe || (c >= 0xd800 && c <= 0xdfff);
}

// Whether every character of `text` reaches gumbo's tree as it stands (carriage returns aside).
bool gumboKeepsCharacters(std::string_view text)
{
    const char* s = text.data();
    const auto n = qsizetype(text.size());
    for (qsizetype i = 0; i < n;) {
        const auto byte = static_cast<unsigned char>(s[i]);
        if (byte >= 0x20 && byte < 0x7f) { // most of it: printable ASCII
            ++i;
            continue;
        }
        if (gumboAlters(nextCodePoint(s, i)))
            return false;
    }
    return true;
}

// Whether a script body can be set aside: gumbo would end it at the first "</script" (no "<!--",
// whose escaped states let a script run past that), keep every character of it, and make it a text
// node rather than white space.
bool canSetAsideScript(std::string_view body)
{
    return body.find("<!--") == std::string_view::npos && gumboKeepsCharacters(body) &&
           body.find_first_not_of(" \t\n\f\r") != std::string_view::npos;
}

// Whether a quoted attribute value can be set aside: long, every character kept, and character
// references only of the simple kind.
bool canSetAsideValue(std::string_view value)
{
    if (qsizetype(value.size()) < kShortestAsideValue || !gumboKeepsCharacters(value))
        return false;
    for (std::size_t amp = value.find('&'); amp != std::string_view::npos; amp = value.find('&', amp + 1)) {
        if (simpleReferenceLength(value.substr(amp)) == 0)
            return false;
    }
    return true;
}

// A light pass of the tokenizer: it only needs to tell real tags from text, comments and the
// content of elements that hold raw text.
Edits findEdits(const char* s, qsizetype n, bool setTextAside)
{
    Edits edits;
    std::vector<std::pair<qsizetype, qsizetype>> values;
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
            values.clear();
            const qsizetype contentStart = skipAttributes(s, n, nameEnd, setTextAside ? &values : nullptr);
            pos = contentStart;
            for (const auto& [begin, end] : values) {
                if (canSetAsideValue(std::string_view(s + begin, std::size_t(end - begin))))
                    edits.removals.push_back({false, begin - 1, begin, end});
            }
            if (equalsLowerName(s + nameStart, nameEnd - nameStart, "plaintext"))
                break; // the rest of the page is text
            for (const char* name : kRawText) {
                if (!equalsLowerName(s + nameStart, nameEnd - nameStart, name))
                    continue;
                const qsizetype end = findEndTag(s, n, contentStart, name);
                if (setTextAside && end >= 0 && std::strcmp(name, "script") == 0 &&
                    canSetAsideScript(std::string_view(s + contentStart, std::size_t(end - contentStart))))
                    edits.removals.push_back({true, at, contentStart, end});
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

// Copies the page with a comment before each </form> and without the texts set aside, noting where
// the comments went and the texts taken out.
void copyWithSplices(const QByteArray& page, const Edits& edits, GumboSource& source)
{
    QByteArray& text = source.text;
    text.reserve(page.size() + kMarkerLength * qsizetype(edits.formEndTags.size()));
    const char* s = page.constData();
    qsizetype copied = 0;
    auto form = edits.formEndTags.begin();
    auto removal = edits.removals.begin();
    while (form != edits.formEndTags.end() || removal != edits.removals.end()) {
        if (removal == edits.removals.end() || (form != edits.formEndTags.end() && *form < removal->begin)) {
            text.append(s + copied, *form - copied);
            source.insertedComments.push_back(text.size());
            text.append(kMarkerComment, kMarkerLength);
            copied = *form++;
        } else {
            text.append(s + copied, removal->begin - copied);
            const AsideText aside{removal->anchor, source.asideText.size(), removal->end - removal->begin};
            (removal->script ? source.asideScripts : source.asideValues).push_back(aside);
            source.asideText.append(s + removal->begin, aside.length);
            copied = removal->end;
            ++removal;
        }
    }
    text.append(s + copied, page.size() - copied);
}

// Maps offsets in the page to offsets in the copy that copyWithSplices makes.
class Offsets {
public:
    explicit Offsets(const Edits& edits)
    {
        for (const qsizetype at : edits.formEndTags)
            m_splices.emplace_back(at, kMarkerLength);
        for (const Removal& removal : edits.removals)
            m_splices.emplace_back(removal.begin, -(removal.end - removal.begin));
        std::sort(m_splices.begin(), m_splices.end());
        qsizetype shift = 0;
        for (auto& [at, delta] : m_splices)
            delta = shift += delta; // from here on, the shift of every offset after `at`
    }

    qsizetype operator()(qsizetype offset) const
    {
        const auto after = std::lower_bound(m_splices.begin(), m_splices.end(), offset,
                                            [](const auto& splice, qsizetype o) { return splice.first < o; });
        return after == m_splices.begin() ? offset : offset + std::prev(after)->second;
    }

private:
    std::vector<std::pair<qsizetype, qsizetype>> m_splices; // offset, shift after it
};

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

GumboSource PrepareForGumbo(const QByteArray& page, LongText longText)
{
    const std::optional<QByteArray> limited = LimitNestingDepth(page);
    const QByteArray& utf8 = limited ? *limited : page;
    GumboSource source;
    const bool setTextAside = longText == LongText::SetAside;
    if (!setTextAside && !mayHoldTag(utf8, "noscript") && !mayHoldTag(utf8, "/form")) {
        source.text = utf8;
        return source;
    }
    const Edits edits = findEdits(utf8.constData(), utf8.size(), setTextAside);
    if (edits.formEndTags.empty() && edits.removals.empty())
        source.text = utf8;
    else
        copyWithSplices(utf8, edits, source);

    // Offsets in the page map to `source.text` through the comments inserted and the texts taken
    // out before them; none of the mapped offsets falls inside a text taken out.
    const Offsets shifted(edits);
    char* s = source.text.data();
    for (const qsizetype name : edits.renamedNames) {
        const qsizetype at = shifted(name);
        std::array<char, 8> original;
        std::memcpy(original.data(), s + at, 8);
        source.renamedNames.emplace_back(at, original);
        std::memcpy(s + at, "noframes", 8);
    }
    for (const qsizetype start : edits.noscriptStartTags)
        source.noscriptStartTags.push_back(shifted(start));
    for (std::vector<AsideText>* texts : {&source.asideScripts, &source.asideValues}) {
        for (AsideText& text : *texts)
            text.anchor = shifted(text.anchor);
    }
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

namespace {

// The text gumbo makes of a text set aside, allocated for the tree: line breaks normalised to line
// feeds and, in an attribute value, the character references decoded. Sets `length`.
char* treeText(std::string_view aside, bool attributeValue, const GumboOptions& options, std::size_t& length)
{
    auto* text = static_cast<char*>(options.allocator(options.userdata, aside.size() + 1));
    const bool plain = aside.find('\r') == std::string_view::npos &&
                       (!attributeValue || aside.find('&') == std::string_view::npos);
    if (plain) {
        std::memcpy(text, aside.data(), aside.size());
        length = aside.size();
        text[length] = '\0';
        return text;
    }
    std::size_t out = 0;
    for (std::size_t i = 0; i < aside.size();) {
        const char c = aside[i];
        if (c == '\r') {
            text[out++] = '\n';
            i += aside.substr(i).starts_with("\r\n") ? 2 : 1;
        } else if (c == '&' && attributeValue) {
            char standsFor = '&';
            i += std::max<std::size_t>(simpleReferenceLength(aside.substr(i), &standsFor), 1);
            text[out++] = standsFor;
        } else {
            text[out++] = c;
            ++i;
        }
    }
    length = out;
    text[length] = '\0';
    return text;
}

void attachScriptText(GumboNode* script, std::string_view body, const GumboOptions& options)
{
    std::size_t length = 0;
    char* text = treeText(body, false, options, length);
    auto* node = static_cast<GumboNode*>(options.allocator(options.userdata, sizeof(GumboNode)));
    *node = GumboNode{};
    node->type = GUMBO_NODE_TEXT;
    node->parent = script;
    node->index_within_parent = 0;
    node->parse_flags = GUMBO_INSERTION_NORMAL;
    node->v.text.text = text;
    node->v.text.original_text = {text, length};
    node->v.text.start_pos = script->v.element.end_pos;

    // gumbo usually gave the empty element room for a child already.
    GumboVector& children = script->v.element.children;
    if (children.capacity == 0) {
        children.data = static_cast<void**>(options.allocator(options.userdata, sizeof(void*)));
        children.capacity = 1;
    }
    children.data[0] = node;
    children.length = 1;
}

// The text set aside whose anchor is `offset`, or nullptr.
const AsideText* asideAt(const std::vector<AsideText>& aside, qsizetype offset)
{
    const auto found = std::lower_bound(aside.begin(), aside.end(), offset,
                                        [](const AsideText& text, qsizetype o) { return text.anchor < o; });
    return found != aside.end() && found->anchor == offset ? &*found : nullptr;
}

} // namespace

bool GumboTreeRepair::needed() const
{
    return !m_source.noscriptStartTags.empty() || !m_source.insertedComments.empty() ||
           !m_source.asideScripts.empty() || !m_source.asideValues.empty();
}

bool GumboTreeRepair::repair(GumboNode* node)
{
    if (node->type == GUMBO_NODE_ELEMENT || node->type == GUMBO_NODE_TEMPLATE) {
        GumboElement& e = node->v.element;
        bool changed = !m_source.asideValues.empty() && restoreValues(e);
        if (e.tag == GUMBO_TAG_SCRIPT)
            return restoreScript(node) || changed;
        if (e.tag == GUMBO_TAG_NOFRAMES && e.tag_namespace == GUMBO_NAMESPACE_HTML &&
            std::binary_search(m_source.noscriptStartTags.begin(), m_source.noscriptStartTags.end(),
                               qsizetype(e.start_pos.offset))) {
            e.tag = GUMBO_TAG_NOSCRIPT;
            changed = true;
        }
        return changed;
    }
    if (node->type == GUMBO_NODE_COMMENT && !m_source.insertedComments.empty()) {
        GumboText& comment = node->v.text;
        if (std::binary_search(m_source.insertedComments.begin(), m_source.insertedComments.end(),
                               qsizetype(comment.start_pos.offset))) {
            node->type = GUMBO_NODE_WHITESPACE; // same storage, freed the same way by gumbo
            const_cast<char*>(comment.text)[0] = '\0';
            return true;
        }
    }
    return false;
}

bool GumboTreeRepair::restoreScript(GumboNode* element)
{
    if (m_source.asideScripts.empty() || element->v.element.tag_namespace != GUMBO_NAMESPACE_HTML ||
        element->v.element.children.length != 0)
        return false;
    const AsideText* body = asideAt(m_source.asideScripts, qsizetype(element->v.element.start_pos.offset));
    if (!body)
        return false;
    attachScriptText(element, asideView(*body), m_options);
    ++m_restored;
    return true;
}

bool GumboTreeRepair::restoreValues(GumboElement& element)
{
    bool changed = false;
    for (unsigned int i = 0; i < element.attributes.length; ++i) {
        auto* attribute = static_cast<GumboAttribute*>(element.attributes.data[i]);
        if (attribute->value[0] != '\0')
            continue;
        const AsideText* value = asideAt(m_source.asideValues, qsizetype(attribute->value_start.offset));
        if (!value)
            continue;
        m_options.deallocator(m_options.userdata, const_cast<char*>(attribute->value));
        std::size_t length = 0;
        attribute->value = treeText(asideView(*value), true, m_options, length);
        ++m_restored;
        changed = true;
    }
    return changed;
}

std::string_view GumboTreeRepair::asideView(const AsideText& text) const
{
    return std::string_view(m_source.asideText.constData() + text.begin, std::size_t(text.length));
}

} // namespace hvx::detail
