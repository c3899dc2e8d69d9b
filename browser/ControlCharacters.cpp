#include "ControlCharacters.h"

#include <cstring>
#include <vector>

namespace hvx::detail {
namespace {

// Stand-ins live at the start of Supplementary Private Use Area-A: U+F0000 + code point for
// U+0001-U+009F, U+F0100 + offset for U+FDD0-U+FDEF, U+F0200 + 2 * plane + low bit for the
// noncharacters U+xFFFE and U+xFFFF of each plane.
constexpr char32_t kStandInBase = 0xF0000;
constexpr char32_t kStandInEnd = 0xF0300;

bool needsStandIn(char32_t c)
{
    // NUL, tab, LF, FF and CR are left alone; the last test catches U+FFFE and U+FFFF of every
    // plane, for example U+1FFFE and U+10FFFF.
    return (c >= 0x01 && c <= 0x08) || c == 0x0B || (c >= 0x0E && c <= 0x1F) || (c >= 0x7F && c <= 0x9F) ||
           (c >= 0xFDD0 && c <= 0xFDEF) || (c & 0xFFFE) == 0xFFFE;
}

char32_t standIn(char32_t c)
{
    if (c <= 0x9F)
        return kStandInBase + c;
    if (c >= 0xFDD0 && c <= 0xFDEF)
        return kStandInBase + 0x100 + (c - 0xFDD0);
    // Example: U+1FFFF gives U+F0000 + 0x200 + 2 * 1 + 1 = U+F0203.
    return kStandInBase + 0x200 + 2 * (c >> 16) + (c & 1);
}

char32_t original(char32_t standInCode)
{
    const char32_t offset = standInCode - kStandInBase;
    // This inverts standIn: U+F0203 has offset 0x203 and plane (0x203 - 0x200) / 2 = 1, so it
    // gives 0x1FFFE | 1 = U+1FFFF.
    if (offset < 0x100)
        return offset;
    if (offset < 0x200)
        return 0xFDD0 + (offset - 0x100);
    const char32_t plane = (offset - 0x200) / 2;
    return (plane << 16) | 0xFFFE | (offset & 1);
}

// Decodes the well-formed sequence at `p`, setting `length`.
char32_t decode(const unsigned char* p, int& length)
{
    if (p[0] < 0x80) {
        length = 1;
        return p[0];
    }
    if (p[0] < 0xE0) {
        length = 2;
        return char32_t(p[0] & 0x1F) << 6 | (p[1] & 0x3F);
    }
    if (p[0] < 0xF0) {
        length = 3;
        return char32_t(p[0] & 0x0F) << 12 | char32_t(p[1] & 0x3F) << 6 | (p[2] & 0x3F);
    }
    length = 4;
    return char32_t(p[0] & 0x07) << 18 | char32_t(p[1] & 0x3F) << 12 | char32_t(p[2] & 0x3F) << 6 |
           (p[3] & 0x3F);
}

int encode(char32_t c, char* out)
{
    if (c < 0x80) {
        out[0] = char(c);
        return 1;
    }
    if (c < 0x800) {
        out[0] = char(0xC0 | (c >> 6));
        out[1] = char(0x80 | (c & 0x3F));
        return 2;
    }
    if (c < 0x10000) {
        out[0] = char(0xE0 | (c >> 12));
        out[1] = char(0x80 | ((c >> 6) & 0x3F));
        out[2] = char(0x80 | (c & 0x3F));
        return 3;
    }
    out[0] = char(0xF0 | (c >> 18));
    out[1] = char(0x80 | ((c >> 12) & 0x3F));
    out[2] = char(0x80 | ((c >> 6) & 0x3F));
    out[3] = char(0x80 | (c & 0x3F));
    return 4;
}

// Only these lead bytes can start a character that needs a stand-in or is one.
bool mayMatter(unsigned char b)
{
    return b < 0x20 || b == 0x7F || b == 0xC2 || b == 0xEF || b >= 0xF0;
}

void unmaskString(const char* text)
{
    if (!text)
        return;
    // The stand-ins are U+F0000-U+F02FF: F3 B0 80-8B xx in UTF-8. Originals are never longer.
    char* s = const_cast<char*>(text);
    char* found = std::strstr(s, "\xF3\xB0");
    if (!found)
        return;
    char* write = found;
    const char* read = found;
    while (*read) {
        const auto* p = reinterpret_cast<const unsigned char*>(read);
        // The p[3] test stops a match at the string's end; p[1] and p[2] cannot be zero once they
        // match.
        if (p[0] == 0xF3 && p[1] == 0xB0 && p[2] >= 0x80 && p[2] <= 0x8B && p[3]) {
            int length = 0;
            const char32_t c = decode(p, length);
            write += encode(original(c), write);
            read += length;
        } else {
            *write++ = *read++;
        }
    }
    *write = '\0';
}

} // namespace

bool MaskControlCharacters(QByteArray& utf8)
{
    const auto* begin = reinterpret_cast<const unsigned char*>(utf8.constData());
    const auto* end = begin + utf8.size();
    const unsigned char* first = nullptr;
    for (const unsigned char* p = begin; p < end;) {
        // Most of a page is printable ASCII: skip eight bytes at a time while none is below 0x20,
        // above 0x7E or DEL.
        while (end - p >= 8) {
            quint64 word;
            std::memcpy(&word, p, 8);
            constexpr quint64 ones = 0x0101010101010101ULL;
            constexpr quint64 highs = 0x8080808080808080ULL;
            // A byte below 0x20 borrows, and a byte of 0x80 and up already has its high bit, so
            // either leaves that bit set; a borrow only follows such a byte, so it causes no miss.
            // The second test is the zero-byte test on the word XORed with DEL.
            const quint64 outside = ((word - 0x20 * ones) | word) & highs;
            const quint64 del = word ^ (0x7F * ones);
            if (outside || ((del - ones) & ~del & highs))
                break;
            p += 8;
        }
        if (p == end)
            break;
        if (!mayMatter(*p)) {
            ++p;
            continue;
        }
        int length = 0;
        const char32_t c = decode(p, length);
        if (c >= kStandInBase && c < kStandInEnd)
            return false;
        if (needsStandIn(c) && !first)
            first = p;
        p += length;
    }
    if (!first)
        return false;

    // The 64 spare bytes allow for growth: a one-byte control such as U+0001 becomes the four-byte
    // U+F0001.
    QByteArray masked;
    masked.reserve(utf8.size() + 64);
    masked.append(utf8.constData(), first - begin);
    for (const unsigned char* p = first; p < end;) {
        int length = 0;
        // Bytes that cannot matter are copied singly without decoding.
        const char32_t c = mayMatter(*p) ? decode(p, length) : (length = 1, char32_t(*p));
        if (needsStandIn(c)) {
            char bytes[4];
            masked.append(bytes, encode(standIn(c), bytes));
        } else {
            masked.append(reinterpret_cast<const char*>(p), length);
        }
        p += length;
    }
    utf8 = masked;
    return true;
}

// Attribute values are restored, but tag and attribute names are not. The visiting order does not
// matter because each string is rewritten on its own.
void UnmaskControlCharacters(GumboNode* root)
{
    // Its own stack of nodes still to visit: the page decides how deep the tree goes.
    std::vector<GumboNode*> pending{root};
    const auto addChildren = [&pending](const GumboVector& children) {
        for (unsigned int i = 0; i < children.length; ++i)
            pending.push_back(static_cast<GumboNode*>(children.data[i]));
    };
    while (!pending.empty()) {
        GumboNode* node = pending.back();
        pending.pop_back();
        switch (node->type) {
        case GUMBO_NODE_DOCUMENT:
            addChildren(node->v.document.children);
            break;
        case GUMBO_NODE_ELEMENT:
        case GUMBO_NODE_TEMPLATE:
            for (unsigned int i = 0; i < node->v.element.attributes.length; ++i)
                unmaskString(static_cast<GumboAttribute*>(node->v.element.attributes.data[i])->value);
            addChildren(node->v.element.children);
            break;
        case GUMBO_NODE_TEXT:
        case GUMBO_NODE_CDATA:
        case GUMBO_NODE_COMMENT:
        case GUMBO_NODE_WHITESPACE:
            unmaskString(node->v.text.text);
            break;
        }
    }
}

} // namespace hvx::detail
