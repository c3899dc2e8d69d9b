/*
 * Parses web addresses the way a browser does: text, optionally resolved against a base WebUrl,
 * becomes a WebUrl with scheme, user name and password, host, port, path segments or an opaque
 * path, query and fragment, and toString writes those fields back out. WebUrl::parse builds a
 * WebUrlParser, whose constructor trims the input and turns it into code points. run() then walks
 * the standard's state machine one code point at a time and fills m_url directly. Host text goes
 * through parseHost, which handles bracketed IPv6, opaque hosts of other schemes, and domains
 * mapped to ASCII that may turn out to be IPv4 numbers. Each part is percent-encoded with its own
 * set, and the queries of special schemes can be sent as Windows-1252 bytes.
 */
#include "WebUrl.h"

#include <platform/Ascii.h>

#include <QUrl>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "HtmlDecodingDetail.h"

using namespace Qt::StringLiterals;

namespace hvx::detail {
namespace {

// No ASCII test here matches it, so every state reads it as "no more input" rather than as a
// character.
constexpr char32_t kEnd = 0xFFFFFFFF; // the end of the input, as a code point no text contains

bool isAsciiAlpha(char32_t c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isAsciiDigit(char32_t c)
{
    return c >= '0' && c <= '9';
}

bool isAsciiHexDigit(char32_t c)
{
    return isAsciiDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// A scheme with no default gives -1, and quint64(-1) never equals a parsed port of at most 65535,
// so the parser keeps a "file" port as written.
int defaultPort(const QString& scheme)
{
    if (scheme == u"http" || scheme == u"ws")
        return 80;
    if (scheme == u"https" || scheme == u"wss")
        return 443;
    if (scheme == u"ftp")
        return 21;
    return -1;
}

// These schemes treat a backslash as a slash, need a host, map their host as a domain and encode
// an apostrophe in the query.
bool isSpecialScheme(const QString& scheme)
{
    return scheme == u"http" || scheme == u"https" || scheme == u"ws" || scheme == u"wss" ||
           scheme == u"ftp" || scheme == u"file";
}

// The characters each part of an address percent-encodes, as Chromium chooses them: its path set
// also holds '|' and '^'.
enum class EncodeSet { C0Control, Fragment, Query, SpecialQuery, Path, Userinfo };

// Code points below 0x20 or above 0x7E are always encoded, so DEL and every non-ASCII code point
// are encoded whatever the set. Each set then adds its printable ASCII characters; '^' in a path,
// for example, becomes "%5E".
bool inEncodeSet(char32_t c, EncodeSet set)
{
    if (c < 0x20 || c > 0x7E)
        return true;
    switch (set) {
    case EncodeSet::C0Control:
        return false;
    case EncodeSet::Fragment:
        return c == ' ' || c == '"' || c == '<' || c == '>' || c == '`';
    case EncodeSet::Query:
        return c == ' ' || c == '"' || c == '#' || c == '<' || c == '>';
    case EncodeSet::SpecialQuery:
        return c == ' ' || c == '"' || c == '#' || c == '<' || c == '>' || c == '\'';
    case EncodeSet::Path:
        return c == ' ' || c == '"' || c == '#' || c == '<' || c == '>' || c == '?' || c == '`' || c == '{' ||
               c == '}' || c == '|' || c == '^';
    case EncodeSet::Userinfo:
        return c == ' ' || c == '"' || c == '#' || c == '<' || c == '>' || c == '?' || c == '`' || c == '{' ||
               c == '}' || c == '/' || c == ':' || c == ';' || c == '=' || c == '@' || c == '[' ||
               c == '\\' || c == ']' || c == '^' || c == '|';
    }
    return false;
}

// Writes one byte as '%' and two uppercase hex digits, so 0xE9 becomes "%E9".
void appendPercentByte(QString& out, unsigned char byte)
{
    static constexpr char16_t kHex[] = u"0123456789ABCDEF";
    out.append(u'%');
    out.append(QChar(kHex[byte >> 4]));
    out.append(QChar(kHex[byte & 0xF]));
}

// Standard UTF-8 by code point range: U+00E9 gives C3 A9 and U+1F600 gives four bytes. Callers
// pass code points from toCodePoints, where lone surrogates are already U+FFFD.
void appendUtf8Bytes(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out.push_back(char(c));
    } else if (c < 0x800) {
        out.push_back(char(0xC0 | (c >> 6)));
        out.push_back(char(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(char(0xE0 | (c >> 12)));
        out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(char(0x80 | (c & 0x3F)));
    } else {
        out.push_back(char(0xF0 | (c >> 18)));
        out.push_back(char(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(char(0x80 | (c & 0x3F)));
    }
}

// A code point outside the set is printable ASCII and fits one UTF-16 unit. Any other is written
// as the percent-escaped bytes of its UTF-8 form, so 'é' becomes "%C3%A9".
void appendEncoded(QString& out, char32_t c, EncodeSet set)
{
    if (!inEncodeSet(c, set)) {
        out.append(QChar(char16_t(c)));
        return;
    }
    std::string bytes;
    appendUtf8Bytes(bytes, c);
    for (const char b : bytes)
        appendPercentByte(out, static_cast<unsigned char>(b));
}

// Browsers decode a page's text once; an address holds no lone surrogates after that, but an
// attribute value may still carry one from a numeric character reference.
std::u32string toCodePoints(QStringView text)
{
    std::u32string out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        // A valid high-low pair becomes one code point; a high surrogate with no low one after it,
        // or a stray low surrogate, becomes U+FFFD.
        if (QChar::isHighSurrogate(u) && i + 1 < text.size() &&
            QChar::isLowSurrogate(text[i + 1].unicode())) {
            out.push_back(QChar::surrogateToUcs4(u, text[i + 1].unicode()));
            ++i;
        } else if (QChar::isSurrogate(u)) {
            out.push_back(0xFFFD);
        } else {
            out.push_back(u);
        }
    }
    return out;
}

// The inverse of toCodePoints: a code point above U+FFFF is written back as a surrogate pair.
QString fromCodePoints(std::u32string_view text)
{
    QString out;
    out.reserve(qsizetype(text.size()));
    for (const char32_t c : text) {
        if (c >= 0x10000) {
            out.append(QChar(QChar::highSurrogate(c)));
            out.append(QChar(QChar::lowSurrogate(c)));
        } else {
            out.append(QChar(char16_t(c)));
        }
    }
    return out;
}

// '%' is missing here on purpose: an opaque host may hold percent escapes, while a special host
// rejects '%' separately once it has been decoded.
bool isForbiddenHostCodePoint(char32_t c)
{
    switch (c) {
    case 0x00:
    case '\t':
    case '\n':
    case '\r':
    case ' ':
    case '#':
    case '/':
    case ':':
    case '<':
    case '>':
    case '?':
    case '@':
    case '[':
    case '\\':
    case ']':
    case '^':
    case '|':
        return true;
    default:
        return false;
    }
}

// An IPv4 part: decimal, 0x-hexadecimal or 0-octal; nullopt when it is none of them.
std::optional<quint64> parseIpv4Number(std::u32string_view part)
{
    if (part.empty())
        return std::nullopt;
    // "0x" or "0X" selects hexadecimal, and any other leading zero followed by more digits selects
    // octal. So "0x1F" is 31, "017" is 15, "09" fails because 9 is no octal digit, and "0" alone
    // stays decimal. A bare "0x" leaves nothing to read and counts as 0.
    int radix = 10;
    if (part.size() >= 2 && part[0] == '0' && (part[1] == 'x' || part[1] == 'X')) {
        part.remove_prefix(2);
        radix = 16;
    } else if (part.size() >= 2 && part[0] == '0') {
        part.remove_prefix(1);
        radix = 8;
    }
    quint64 value = 0;
    for (const char32_t c : part) {
        int digit = -1;
        if (isAsciiDigit(c))
            digit = int(c - '0');
        else if (c >= 'a' && c <= 'f')
            digit = int(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            digit = int(c - 'A' + 10);
        if (digit < 0 || digit >= radix)
            return std::nullopt;
        value = value * quint64(radix) + quint64(digit);
        if (value > 0xFFFFFFFFFFULL) // far beyond any valid part; stop before it overflows
            value = 0xFFFFFFFFFFULL;
    }
    return value;
}

// Always returns at least one part; "a..b" gives "a", "" and "b", and a trailing dot gives an
// empty last part.
std::vector<std::u32string_view> splitOnDots(std::u32string_view text)
{
    std::vector<std::u32string_view> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t dot = text.find(U'.', start);
        if (dot == std::u32string_view::npos) {
            parts.push_back(text.substr(start));
            return parts;
        }
        parts.push_back(text.substr(start, dot - start));
        start = dot + 1;
    }
}

// One trailing empty label is ignored, so "example.com." is judged by "com". The last label counts
// as a number when it is all decimal digits or parses as a hex or octal IPv4 part, as in
// "foo.0x10". An empty host gives the single part "" and is no number.
bool endsInANumber(std::u32string_view host)
{
    auto parts = splitOnDots(host);
    if (parts.back().empty()) {
        if (parts.size() == 1)
            return false;
        parts.pop_back();
    }
    const std::u32string_view last = parts.back();
    if (!last.empty() && std::all_of(last.begin(), last.end(), isAsciiDigit))
        return true;
    return parseIpv4Number(last).has_value();
}

std::optional<QString> parseIpv4(std::u32string_view host)
{
    auto parts = splitOnDots(host);
    if (parts.back().empty() && parts.size() > 1)
        parts.pop_back();
    if (parts.size() > 4)
        return std::nullopt;
    std::vector<quint64> numbers;
    for (const auto part : parts) {
        const auto number = parseIpv4Number(part);
        if (!number)
            return std::nullopt;
        numbers.push_back(*number);
    }
    for (std::size_t i = 0; i + 1 < numbers.size(); ++i) {
        if (numbers[i] > 255)
            return std::nullopt;
    }
    // n is between 1 and 4 here, so the shift is 32, 24, 16 or 8 bits.
    const quint64 limit = quint64(1) << (8 * (5 - numbers.size()));
    if (numbers.back() >= limit)
        return std::nullopt;
    quint64 address = numbers.back();
    for (std::size_t i = 0; i + 1 < numbers.size(); ++i)
        address += numbers[i] << (8 * (3 - i));
    return u"%1.%2.%3.%4"_s.arg((address >> 24) & 0xFF)
        .arg((address >> 16) & 0xFF)
        .arg((address >> 8) & 0xFF)
        .arg(address & 0xFF);
}

std::optional<QString> parseIpv6(std::u32string_view input)
{
    // pieces holds the eight 16-bit groups. compress is the index where "::" stood, or -1 when
    // there was none.
    std::array<quint16, 8> pieces{};
    int pieceIndex = 0;
    int compress = -1;
    std::size_t p = 0;
    const auto at = [&](std::size_t i) -> char32_t { return i < input.size() ? input[i] : kEnd; };
    // A leading colon must be a "::". It leaves pieceIndex at 1 with compress pointing there, and
    // later pieces are moved behind the gap.
    if (at(p) == ':') {
        if (at(p + 1) != ':')
            return std::nullopt;
        p += 2;
        compress = ++pieceIndex;
    }
    while (at(p) != kEnd) {
        if (pieceIndex == 8)
            return std::nullopt;
        if (at(p) == ':') {
            if (compress != -1)
                return std::nullopt;
            ++p;
            compress = ++pieceIndex;
            continue;
        }
        quint32 value = 0;
        int length = 0;
        // Reads at most four hex digits. A fifth digit is then neither ':' nor the end and fails
        // below.
        while (length < 4 && isAsciiHexDigit(at(p))) {
            const char32_t c = at(p);
            value = value * 16 + quint32(isAsciiDigit(c) ? c - '0' : AsciiLower(c) - 'a' + 10);
            ++p;
            ++length;
        }
        if (at(p) == '.') {
            // An embedded IPv4 address fills the last two pieces.
            if (length == 0)
                return std::nullopt;
            p -= std::size_t(length);
            if (pieceIndex > 6)
                return std::nullopt;
            int numbersSeen = 0;
            while (at(p) != kEnd) {
                int ipv4Piece = -1;
                if (numbersSeen > 0) {
                    if (at(p) == '.' && numbersSeen < 4)
                        ++p;
                    else
                        return std::nullopt;
                }
                if (!isAsciiDigit(at(p)))
                    return std::nullopt;
                while (isAsciiDigit(at(p))) {
                    const int digit = int(at(p) - '0');
                    if (ipv4Piece == -1)
                        ipv4Piece = digit;
                    else if (ipv4Piece == 0)
                        return std::nullopt;
                    else
                        ipv4Piece = ipv4Piece * 10 + digit;
                    if (ipv4Piece > 255)
                        return std::nullopt;
                    ++p;
                }
                pieces[pieceIndex] = quint16(pieces[pieceIndex] * 0x100 + ipv4Piece);
                ++numbersSeen;
                if (numbersSeen == 2 || numbersSeen == 4)
                    ++pieceIndex;
            }
            if (numbersSeen != 4)
                return std::nullopt;
            break;
        }
        // A colon that ends a piece must be followed by more input, so "1:" fails while "1::" goes
        // on to the compression branch.
        if (at(p) == ':') {
            ++p;
            if (at(p) == kEnd)
                return std::nullopt;
        } else if (at(p) != kEnd) {
            return std::nullopt;
        }
        pieces[pieceIndex++] = quint16(value);
    }
    // Moves the pieces read after "::" to the end. For "1::2" the pieces are [1,2,0,…] with
    // pieceIndex 2 and compress 1, and one swap of indexes 7 and 1 gives [1,0,0,0,0,0,0,2].
    // Without "::" all eight pieces must have been given.
    if (compress != -1) {
        int swaps = pieceIndex - compress;
        pieceIndex = 7;
        while (pieceIndex != 0 && swaps > 0) {
            std::swap(pieces[pieceIndex], pieces[compress + swaps - 1]);
            --pieceIndex;
            --swaps;
        }
    } else if (pieceIndex != 8) {
        return std::nullopt;
    }

    // Serialise with the longest run of two or more zero pieces compressed to "::".
    int bestStart = -1;
    // Starting at 1 means a lone zero piece is never compressed. With the strict '>', the first of
    // two equally long runs wins: for 1:0:0:2:0:0:0:3 the run of three at index 4 is chosen.
    int bestLength = 1;
    for (int i = 0; i < 8;) {
        if (pieces[i] != 0) {
            ++i;
            continue;
        }
        int j = i;
        while (j < 8 && pieces[j] == 0)
            ++j;
        if (j - i > bestLength) {
            bestStart = i;
            bestLength = j - i;
        }
        i = j;
    }
    QString out = u"["_s;
    bool ignore0 = false;
    // At the chosen run a single ':' follows the previous piece's own colon, or "::" is written at
    // index 0, and the zeros of the run are then skipped. Pieces are in lowercase hex without
    // leading zeros, so [1,0,0,0,0,0,0,2] gives "[1::2]" and [1,0,…,0] gives "[1::]".
    for (int i = 0; i < 8; ++i) {
        if (ignore0 && pieces[i] == 0)
            continue;
        ignore0 = false;
        if (i == bestStart) {
            out.append(i == 0 ? u"::"_s : u":"_s);
            ignore0 = true;
            continue;
        }
        out.append(QString::number(pieces[i], 16));
        if (i != 7)
            out.append(u':');
    }
    out.append(u']');
    return out;
}

std::optional<QString> parseHost(std::u32string_view input, bool special)
{
    // A bracketed host is parsed as IPv6 and kept with its brackets. Without a closing bracket it
    // fails.
    if (!input.empty() && input.front() == '[') {
        if (input.back() != ']')
            return std::nullopt;
        return parseIpv6(input.substr(1, input.size() - 2));
    }
    // Hosts of other schemes stay opaque: any forbidden code point rejects them, and everything
    // else is only encoded as a C0 control would be.
    if (!special) {
        QString out;
        for (const char32_t c : input) {
            if (isForbiddenHostCodePoint(c))
                return std::nullopt;
            appendEncoded(out, c, EncodeSet::C0Control);
        }
        return out;
    }

    // Percent-decode the host as UTF-8, then map it to its ASCII form.
    std::string bytes;
    // Only a '%' followed by two hex digits is decoded; any other '%' is copied as it stands and
    // is rejected below if the name stays ASCII.
    for (std::size_t i = 0; i < input.size(); ++i) {
        const char32_t c = input[i];
        if (c == '%' && i + 2 < input.size() && isAsciiHexDigit(input[i + 1]) &&
            isAsciiHexDigit(input[i + 2])) {
            const auto hex = [](char32_t h) {
                return int(isAsciiDigit(h) ? h - '0' : AsciiLower(h) - 'a' + 10);
            };
            bytes.push_back(char(hex(input[i + 1]) * 16 + hex(input[i + 2])));
            i += 2;
        } else {
            appendUtf8Bytes(bytes, c);
        }
    }
    const QString domain = QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
    bool ascii = true;
    for (const QChar c : domain)
        ascii = ascii && c.unicode() < 0x80;
    QString asciiDomain;
    // A name that is all ASCII is only lowercased, so "Example.COM" becomes "example.com". Any
    // other name goes through QUrl::toAce, and an empty result means it cannot be mapped.
    if (ascii) {
        asciiDomain = domain.toLower();
    } else {
        asciiDomain = QString::fromLatin1(QUrl::toAce(domain));
        if (asciiDomain.isEmpty())
            return std::nullopt;
    }
    QString out;
    for (const QChar qc : asciiDomain) {
        const char32_t c = qc.unicode();
        // Chromium keeps a blank inside a host name, percent-encoded.
        if (c == ' ') {
            out.append(u"%20"_s);
            continue;
        }
        // The mapped name may not hold forbidden code points, controls, DEL or a '%' left from the
        // input.
        if (isForbiddenHostCodePoint(c) || c < 0x20 || c == '%' || c == 0x7F)
            return std::nullopt;
        out.append(qc);
    }
    const std::u32string codePoints = toCodePoints(out);
    if (endsInANumber(codePoints))
        return parseIpv4(codePoints);
    return out;
}

// Matches "C:" or "C|"; with normalizedOnly set, only the colon form counts.
bool isWindowsDriveLetter(std::u32string_view text, bool normalizedOnly = false)
{
    return text.size() == 2 && isAsciiAlpha(text[0]) &&
           (text[1] == ':' || (!normalizedOnly && text[1] == '|'));
}

// The drive letter must end the text or be followed by '/', '\', '?' or '#': "C:/x" matches but
// "C:x" does not.
bool startsWithWindowsDriveLetter(std::u32string_view rest)
{
    if (rest.size() < 2 || !isWindowsDriveLetter(rest.substr(0, 2)))
        return false;
    if (rest.size() == 2)
        return true;
    const char32_t c = rest[2];
    return c == '/' || c == '\\' || c == '?' || c == '#';
}

// Segments arrive percent-encoded, so an encoded dot is compared case-insensitively: "." and "%2E"
// both count.
bool isSingleDot(const QString& segment)
{
    return segment == u"." || segment.compare(u"%2e", Qt::CaseInsensitive) == 0;
}

bool isDoubleDot(const QString& segment)
{
    return segment == u".." || segment.compare(u".%2e", Qt::CaseInsensitive) == 0 ||
           segment.compare(u"%2e.", Qt::CaseInsensitive) == 0 ||
           segment.compare(u"%2e%2e", Qt::CaseInsensitive) == 0;
}

} // namespace

// The URL standard's basic parser, state by state; see WebUrl.h for why the program has its own.
class WebUrlParser {
public:
    // The base is not owned and may be null. It must outlive run(), which copies from it.
    WebUrlParser(QStringView input, const WebUrl* base, WebUrl::QueryEncoding queryEncoding)
        : m_base(base), m_queryEncoding(queryEncoding)
    {
        // Blanks and C0 controls around the address go; tabs and line breaks inside it too.
        qsizetype begin = 0;
        qsizetype end = input.size();
        while (begin < end && input[begin].unicode() <= 0x20)
            ++begin;
        while (end > begin && input[end - 1].unicode() <= 0x20)
            --end;
        for (const char32_t c : toCodePoints(input.sliced(begin, end - begin))) {
            if (c != '\t' && c != '\n' && c != '\r')
                m_input.push_back(c);
        }
    }

    std::optional<WebUrl> run();

private:
    enum class State {
        SchemeStart,
        Scheme,
        NoScheme,
        SpecialRelativeOrAuthority,
        PathOrAuthority,
        Relative,
        RelativeSlash,
        SpecialAuthoritySlashes,
        SpecialAuthorityIgnoreSlashes,
        Authority,
        Host,
        Port,
        File,
        FileSlash,
        FileHost,
        PathStart,
        Path,
        OpaquePath,
        Query,
        Fragment,
    };

    // Out-of-range indexes, including -1 after a state has rewound, read as kEnd.
    char32_t at(std::ptrdiff_t i) const
    {
        return (i >= 0 && std::size_t(i) < m_input.size()) ? m_input[std::size_t(i)] : kEnd;
    }
    std::u32string_view rest() const
    {
        const std::size_t from = std::min(m_input.size(), std::size_t(m_pointer + 1));
        return std::u32string_view(m_input).substr(from);
    }
    // Judged by the scheme set on m_url so far. A schemeless input has none until Relative or File
    // copies it.
    bool special() const { return isSpecialScheme(m_url.m_scheme); }
    void shortenPath()
    {
        if (m_url.m_scheme == u"file" && m_url.m_path.size() == 1 &&
            isWindowsDriveLetter(toCodePoints(m_url.m_path.front()), true))
            return;
        if (!m_url.m_path.isEmpty())
            m_url.m_path.removeLast();
    }
    void appendQuery(std::u32string_view text);

    const WebUrl* m_base;
    WebUrl::QueryEncoding m_queryEncoding;
    std::u32string m_input;
    WebUrl m_url;
    // Signed, so that a state can rewind it to -1 or step it back, and the loop's increment brings
    // it to the code point that is to be read again.
    std::ptrdiff_t m_pointer = 0;
};

// Encodes the whole query at once. Only special schemes with the Windows-1252 choice turn
// non-ASCII into single bytes. A code point that has no such byte, for example 19968, becomes
// "%26%2319968%3B".
void WebUrlParser::appendQuery(std::u32string_view text)
{
    const EncodeSet set = special() ? EncodeSet::SpecialQuery : EncodeSet::Query;
    QString& query = *m_url.m_query;
    const bool windows1252 = m_queryEncoding == WebUrl::QueryEncoding::Windows1252 && special();
    for (const char32_t c : text) {
        if (!windows1252 || c < 0x80) {
            appendEncoded(query, c, set);
            continue;
        }
        if (const auto byte = Windows1252Byte(c)) {
            appendPercentByte(query, static_cast<unsigned char>(*byte));
        } else {
            // What a form would send for a character the page's encoding cannot hold.
            query.append(u"%26%23"_s + QString::number(quint32(c)) + u"%3B"_s);
        }
    }
}

std::optional<WebUrl> WebUrlParser::run()
{
    State state = State::SchemeStart;
    // buffer collects the scheme, the authority, the host, the port, a file host or the query
    // text, and each state clears it when it is done with it.
    std::u32string buffer;
    QString segment; // the path segment being read, already percent-encoded
    // atSignSeen and passwordTokenSeen span every '@' of the authority; insideBrackets keeps the
    // colons of an IPv6 host from starting a port.
    bool atSignSeen = false;
    bool insideBrackets = false;
    bool passwordTokenSeen = false;

    // Each pass reads the code point at m_pointer. A state that wants its successor to read the
    // same code point decrements the pointer first, and the pass at m_pointer == size reads kEnd.
    for (m_pointer = 0;; ++m_pointer) {
        const char32_t c = at(m_pointer);
        switch (state) {
        // A letter starts a scheme. Anything else means the input has no scheme and is read again
        // from the same place.
        case State::SchemeStart:
            if (isAsciiAlpha(c)) {
                buffer.push_back(AsciiLower(c));
                state = State::Scheme;
            } else {
                state = State::NoScheme;
                --m_pointer;
            }
            break;
        case State::Scheme:
            if (isAsciiAlpha(c) || isAsciiDigit(c) || c == '+' || c == '-' || c == '.') {
                buffer.push_back(AsciiLower(c));
            } else if (c == ':') {
                m_url.m_scheme = fromCodePoints(buffer);
                buffer.clear();
                // "file" always goes to its own states. A special scheme equal to the base's may
                // still be relative ("http:foo" against an http base). Other special schemes
                // expect slashes, a non-special scheme followed by '/' skips it and looks for
                // "//", and anything else is an opaque path such as "mailto:x".
                if (m_url.m_scheme == u"file") {
                    state = State::File;
                } else if (special() && m_base && m_base->m_scheme == m_url.m_scheme) {
                    state = State::SpecialRelativeOrAuthority;
                } else if (special()) {
                    state = State::SpecialAuthoritySlashes;
                } else if (at(m_pointer + 1) == '/') {
                    state = State::PathOrAuthority;
                    ++m_pointer;
                } else {
                    m_url.m_hasOpaquePath = true;
                    state = State::OpaquePath;
                }
            } else {
                // A character that cannot be in a scheme, or the end before any ':', means there
                // was no scheme: the input is read again from index 0 (-1 plus the increment).
                // "localhost" is one such input.
                buffer.clear();
                state = State::NoScheme;
                m_pointer = -1;
            }
            break;
        case State::NoScheme:
            // Without a base nothing can be resolved. A base with an opaque path accepts only a
            // fragment, "#x", which keeps the base's path and query.
            if (!m_base || (m_base->m_hasOpaquePath && c != '#'))
                return std::nullopt;
            if (m_base->m_hasOpaquePath && c == '#') {
                m_url.m_scheme = m_base->m_scheme;
                m_url.m_hasOpaquePath = true;
                m_url.m_opaquePath = m_base->m_opaquePath;
                m_url.m_query = m_base->m_query;
                m_url.m_fragment = QString();
                state = State::Fragment;
            } else if (m_base->m_scheme != u"file") {
                state = State::Relative;
                --m_pointer;
            } else {
                state = State::File;
                --m_pointer;
            }
            break;
        case State::SpecialRelativeOrAuthority:
            if (c == '/' && at(m_pointer + 1) == '/') {
                state = State::SpecialAuthorityIgnoreSlashes;
                ++m_pointer;
            } else {
                state = State::Relative;
                --m_pointer;
            }
            break;
        case State::PathOrAuthority:
            if (c == '/') {
                state = State::Authority;
            } else {
                state = State::Path;
                --m_pointer;
            }
            break;
        case State::Relative:
            m_url.m_scheme = m_base->m_scheme;
            if (c == '/' || (special() && c == '\\')) {
                state = State::RelativeSlash;
            } else {
                m_url.m_username = m_base->m_username;
                m_url.m_password = m_base->m_password;
                m_url.m_host = m_base->m_host;
                m_url.m_port = m_base->m_port;
                m_url.m_path = m_base->m_path;
                m_url.m_query = m_base->m_query;
                if (c == '?') {
                    m_url.m_query = QString();
                    state = State::Query;
                } else if (c == '#') {
                    m_url.m_fragment = QString();
                    state = State::Fragment;
                } else if (c != kEnd) {
                    m_url.m_query.reset();
                    shortenPath();
                    state = State::Path;
                    --m_pointer;
                }
            }
            break;
        case State::RelativeSlash:
            // "//h" starts a new authority. A single "/x" keeps the base's user name, password,
            // host and port and reads the path from the root.
            if (special() && (c == '/' || c == '\\')) {
                state = State::SpecialAuthorityIgnoreSlashes;
            } else if (c == '/') {
                state = State::Authority;
            } else {
                m_url.m_username = m_base->m_username;
                m_url.m_password = m_base->m_password;
                m_url.m_host = m_base->m_host;
                m_url.m_port = m_base->m_port;
                state = State::Path;
                --m_pointer;
            }
            break;
        case State::SpecialAuthoritySlashes:
            // Consumes "//" when present. In both cases any further slashes or backslashes are
            // then skipped, so "http:\\\\h" still reaches the host.
            if (c == '/' && at(m_pointer + 1) == '/') {
                state = State::SpecialAuthorityIgnoreSlashes;
                ++m_pointer;
            } else {
                state = State::SpecialAuthorityIgnoreSlashes;
                --m_pointer;
            }
            break;
        case State::SpecialAuthorityIgnoreSlashes:
            if (c != '/' && c != '\\') {
                state = State::Authority;
                --m_pointer;
            }
            break;
        case State::Authority:
            // Each '@' moves the buffer into the userinfo, with the first ':' splitting the user
            // name from the password. A second '@' means the earlier one belonged to the userinfo,
            // so it is added back as "%40", which the Userinfo set leaves as it is.
            if (c == '@') {
                if (atSignSeen)
                    buffer.insert(0, U"%40");
                atSignSeen = true;
                for (const char32_t b : buffer) {
                    if (b == ':' && !passwordTokenSeen) {
                        passwordTokenSeen = true;
                        continue;
                    }
                    appendEncoded(passwordTokenSeen ? m_url.m_password : m_url.m_username, b,
                                  EncodeSet::Userinfo);
                }
                buffer.clear();
            } else if (c == kEnd || c == '/' || c == '?' || c == '#' || (special() && c == '\\')) {
                // "u@/" has an empty host and fails. Otherwise the pointer rewinds over the buffer
                // and one more, so the Host state reads the host text again: for "u:p@h/x" it
                // lands on '@', and the increment brings it to 'h'.
                if (atSignSeen && buffer.empty())
                    return std::nullopt;
                m_pointer -= std::ptrdiff_t(buffer.size()) + 1;
                buffer.clear();
                state = State::Host;
            } else {
                buffer.push_back(c);
            }
            break;
        case State::Host:
            if (c == ':' && !insideBrackets) {
                if (buffer.empty())
                    return std::nullopt;
                m_url.m_host = parseHost(buffer, special());
                if (!m_url.m_host)
                    return std::nullopt;
                buffer.clear();
                state = State::Port;
            } else if (c == kEnd || c == '/' || c == '?' || c == '#' || (special() && c == '\\')) {
                --m_pointer;
                if (special() && buffer.empty())
                    return std::nullopt;
                m_url.m_host = parseHost(buffer, special());
                if (!m_url.m_host)
                    return std::nullopt;
                buffer.clear();
                state = State::PathStart;
            } else {
                if (c == '[')
                    insideBrackets = true;
                if (c == ']')
                    insideBrackets = false;
                buffer.push_back(c);
            }
            break;
        case State::Port:
            if (isAsciiDigit(c)) {
                buffer.push_back(c);
            } else if (c == kEnd || c == '/' || c == '?' || c == '#' || (special() && c == '\\')) {
                if (!buffer.empty()) {
                    quint64 port = 0;
                    for (const char32_t d : buffer) {
                        port = port * 10 + (d - '0');
                        if (port > 65535)
                            return std::nullopt;
                    }
                    m_url.m_port = port == quint64(defaultPort(m_url.m_scheme)) ? -1 : int(port);
                    buffer.clear();
                }
                state = State::PathStart;
                --m_pointer;
            } else {
                return std::nullopt;
            }
            break;
        case State::File:
            // A file URL always has a host, empty by default. Against a file base, input that has
            // no leading slash inherits the base's host, path and query. A relative path that
            // starts with its own drive letter replaces the base's path instead of shortening it.
            m_url.m_scheme = u"file"_s;
            m_url.m_host = QString();
            if (c == '/' || c == '\\') {
                state = State::FileSlash;
            } else if (m_base && m_base->m_scheme == u"file") {
                m_url.m_host = m_base->m_host;
                m_url.m_path = m_base->m_path;
                m_url.m_query = m_base->m_query;
                if (c == '?') {
                    m_url.m_query = QString();
                    state = State::Query;
                } else if (c == '#') {
                    m_url.m_fragment = QString();
                    state = State::Fragment;
                } else if (c != kEnd) {
                    m_url.m_query.reset();
                    if (!startsWithWindowsDriveLetter(
                            std::u32string_view(m_input).substr(std::size_t(m_pointer))))
                        shortenPath();
                    else
                        m_url.m_path.clear();
                    state = State::Path;
                    --m_pointer;
                }
            } else {
                state = State::Path;
                --m_pointer;
            }
            break;
        case State::FileSlash:
            if (c == '/' || c == '\\') {
                state = State::FileHost;
            } else {
                if (m_base && m_base->m_scheme == u"file") {
                    m_url.m_host = m_base->m_host;
                    if (!startsWithWindowsDriveLetter(
                            std::u32string_view(m_input).substr(std::size_t(m_pointer))) &&
                        !m_base->m_path.isEmpty() &&
                        isWindowsDriveLetter(toCodePoints(m_base->m_path.front()), true))
                        m_url.m_path.append(m_base->m_path.front());
                }
                state = State::Path;
                --m_pointer;
            }
            break;
        case State::FileHost:
            if (c == kEnd || c == '/' || c == '\\' || c == '?' || c == '#') {
                --m_pointer;
                if (isWindowsDriveLetter(buffer)) {
                    state = State::Path;
                } else if (buffer.empty()) {
                    m_url.m_host = QString();
                    state = State::PathStart;
                } else {
                    // The host of a file URL is parsed like a special host, and "localhost"
                    // becomes the empty host.
                    auto host = parseHost(buffer, true);
                    if (!host)
                        return std::nullopt;
                    if (*host == u"localhost")
                        host = QString();
                    m_url.m_host = host;
                    buffer.clear();
                    state = State::PathStart;
                }
            } else {
                buffer.push_back(c);
            }
            break;
        case State::PathStart:
            // Special schemes take one optional leading slash or backslash. Other schemes may go
            // straight to a query or fragment, and at the end they are left with no path segments
            // at all.
            if (special()) {
                state = State::Path;
                if (c != '/' && c != '\\')
                    --m_pointer;
            } else if (c == '?') {
                m_url.m_query = QString();
                state = State::Query;
            } else if (c == '#') {
                m_url.m_fragment = QString();
                state = State::Fragment;
            } else if (c != kEnd) {
                state = State::Path;
                if (c != '/')
                    --m_pointer;
            }
            break;
        case State::Path:
            if (c == kEnd || c == '/' || (special() && c == '\\') || c == '?' || c == '#') {
                const bool slash = c == '/' || (special() && c == '\\');
                // The segment ends here. ".." removes the previous segment and "." is dropped.
                // When either is last, or comes before '?' or '#', an empty segment keeps the
                // trailing slash: "/a/b/../c" gives [a, c] and "/a/." gives [a, ""], which is
                // "/a/".
                if (isDoubleDot(segment)) {
                    shortenPath();
                    if (!slash)
                        m_url.m_path.append(QString());
                } else if (isSingleDot(segment) && !slash) {
                    m_url.m_path.append(QString());
                } else if (!isSingleDot(segment)) {
                    // The first segment of a file path written as "C|" is stored as "C:".
                    if (m_url.m_scheme == u"file" && m_url.m_path.isEmpty() &&
                        isWindowsDriveLetter(toCodePoints(segment)))
                        segment[1] = u':';
                    m_url.m_path.append(segment);
                }
                segment.clear();
                if (c == '?') {
                    m_url.m_query = QString();
                    state = State::Query;
                } else if (c == '#') {
                    m_url.m_fragment = QString();
                    state = State::Fragment;
                }
            } else {
                appendEncoded(segment, c, EncodeSet::Path);
            }
            break;
        case State::OpaquePath:
            if (c == '?') {
                m_url.m_query = QString();
                state = State::Query;
            } else if (c == '#') {
                m_url.m_fragment = QString();
                state = State::Fragment;
            } else if (c != kEnd) {
                // Only controls and non-ASCII are encoded here, so a blank in "mailto:a b" stays a
                // blank.
                appendEncoded(m_url.m_opaquePath, c, EncodeSet::C0Control);
            }
            break;
        case State::Query:
            // The query is collected whole and encoded by appendQuery, whose Windows-1252 form
            // works code point by code point.
            if (c == '#' || c == kEnd) {
                appendQuery(buffer);
                buffer.clear();
                if (c == '#') {
                    m_url.m_fragment = QString();
                    state = State::Fragment;
                }
            } else {
                buffer.push_back(c);
            }
            break;
        case State::Fragment:
            // The end adds nothing, so "x#" keeps an empty fragment, which is not the same as
            // having none.
            if (c != kEnd)
                appendEncoded(*m_url.m_fragment, c, EncodeSet::Fragment);
            break;
        }
        // A state that stepped back at the end runs once more with the end.
        if (m_pointer >= std::ptrdiff_t(m_input.size()))
            break;
    }
    return m_url;
}

// Returns nullopt when the input cannot be parsed, on its own or against the base.
std::optional<WebUrl> WebUrl::parse(QStringView input, const WebUrl* base, QueryEncoding queryEncoding)
{
    return WebUrlParser(input, base, queryEncoding).run();
}

QString WebUrl::toString() const
{
    QString out = m_scheme + u':';
    if (m_host) {
        out.append(u"//"_s);
        if (!m_username.isEmpty() || !m_password.isEmpty()) {
            out.append(m_username);
            if (!m_password.isEmpty())
                out.append(u':' + m_password);
            out.append(u'@');
        }
        out.append(*m_host);
        if (m_port >= 0)
            out.append(u':' + QString::number(m_port));
    }
    if (m_hasOpaquePath) {
        out.append(m_opaquePath);
    } else {
        // Without a host, a path that begins with an empty segment would start with "//" and be
        // read back as an authority, so "/." is put before it: "web+x:/.//p".
        if (!m_host && m_path.size() > 1 && m_path.front().isEmpty())
            out.append(u"/."_s);
        for (const QString& segment : m_path)
            out.append(u'/' + segment);
    }
    // A query or fragment that is present but empty still writes its '?' or '#'.
    if (m_query)
        out.append(u'?' + *m_query);
    if (m_fragment)
        out.append(u'#' + *m_fragment);
    return out;
}

} // namespace hvx::detail
