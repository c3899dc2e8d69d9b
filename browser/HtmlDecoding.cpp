/*
 * Turns the raw bytes of a page into text. ChooseHtmlEncoding first looks for a byte-order mark,
 * then runs CharsetPrescan over the first 1024 bytes to find a <meta> charset declaration, and
 * otherwise falls back to UTF-8. A declared label is resolved through kLabelGroups by
 * EncodingForLabel to an HtmlEncoding, plus a QStringDecoder name for Other. DecodeHtmlBytesToUtf8
 * and DecodeHtmlBytes then dispatch on that choice: UTF-8 is validated and repaired byte by byte,
 * windows-1252 and UTF-16 are decoded by hand, Other goes through the system converter, and
 * Replacement collapses to one U+FFFD. Both decoders slice bomLength off the front, so the choice
 * must come from the same bytes.
 */
#include "HtmlDecoding.h"

#include <platform/Ascii.h>

#include <QList>
#include <QString>
#include <QStringDecoder>

#include <array>
#include <cstring>

#include "HtmlDecodingDetail.h"

namespace hvx {
namespace detail {
namespace {

// 0x80-0x9F of Windows-1252. Browsers decode "iso-8859-1" and "us-ascii" pages with this table too,
// and the five bytes the code page leaves undefined map to the C1 controls of the same value.
constexpr std::array<char16_t, 32> kWindows1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

constexpr char16_t kReplacement = 0xFFFD;

// The five HTML whitespace bytes; vertical tab is deliberately not among them.
bool isAsciiWhitespace(char c)
{
    return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ';
}

// Only the text side is lower-cased, so `lowerPrefix` must already be lower case: "<META" at `at`
// matches "<meta". When fewer than prefix-length bytes remain, the result is false.
bool startsWithNoCase(QByteArrayView text, qsizetype at, QByteArrayView lowerPrefix)
{
    if (text.size() - at < lowerPrefix.size())
        return false;
    for (qsizetype i = 0; i < lowerPrefix.size(); ++i) {
        if (AsciiLower(text[at + i]) != lowerPrefix[i])
            return false;
    }
    return true;
}

// Length of the UTF-8 sequence starting at `p`, or 0 when the bytes there are not a well-formed
// sequence. `errorLength` receives how many bytes the decoder consumes for one U+FFFD: the lead
// byte plus the continuation bytes that still fitted (the "maximal subpart" rule browsers follow).
int utf8SequenceLength(const unsigned char* p, const unsigned char* end, int& errorLength)
{
    // Precondition: `p < end`, because the lead byte is read unchecked.
    const unsigned char lead = p[0];
    int needed = 0;
    unsigned char lower = 0x80;
    unsigned char upper = 0xBF;
    // C0 and C1 would start overlong two-byte forms, and F5 to FF start no sequence, so both fall
    // to the error branch.
    if (lead >= 0xC2 && lead <= 0xDF) {
        needed = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        needed = 2;
        // The first continuation range is narrowed here. After E0 it must be A0 or above, which
        // rejects overlong forms. After ED it must be 9F or below, which keeps surrogates D800 to
        // DFFF out.
        if (lead == 0xE0)
            lower = 0xA0;
        else if (lead == 0xED)
            upper = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        needed = 3;
        // After F0 the first continuation must be 90 or above, which rejects overlong forms. After
        // F4 it must be 8F or below, which caps the result at U+10FFFF.
        if (lead == 0xF0)
            lower = 0x90;
        else if (lead == 0xF4)
            upper = 0x8F;
    } else {
        errorLength = 1;
        return 0;
    }
    int seen = 0;
    // Example: E2 82 followed by the end of input. The first continuation passes, the loop meets
    // `end` with seen 1, and errorLength becomes 2, so both bytes become a single U+FFFD. For E0
    // 80, the 80 fails the A0 floor at seen 0, so only E0 is consumed and 80 is reported as its
    // own error on the next call.
    for (const unsigned char* q = p + 1; seen < needed; ++q, ++seen) {
        if (q == end || *q < lower || *q > upper) {
            errorLength = 1 + seen;
            return 0;
        }
        // The narrowed bounds apply only to the first continuation byte; later ones use the plain
        // 80 to BF range.
        lower = 0x80;
        upper = 0xBF;
    }
    return 1 + needed;
}

// Offset of the first byte that is not part of well-formed UTF-8, or the size when there is none.
qsizetype firstUtf8Error(const char* data, qsizetype size)
{
    const auto* p = reinterpret_cast<const unsigned char*>(data);
    const auto* end = p + size;
    const auto* q = p;
    while (q != end) {
        // Pages are mostly ASCII: skip eight bytes at a time while none has its top bit set.
        while (end - q >= 8) {
            quint64 word;
            // memcpy reads the eight bytes without any alignment requirement on `q`.
            std::memcpy(&word, q, 8);
            // A set top bit in any of the eight bytes drops to the byte-wise path, which then
            // starts at the first of them.
            if (word & 0x8080808080808080ULL)
                break;
            q += 8;
        }
        if (q == end)
            break;
        if (*q < 0x80) {
            ++q;
            continue;
        }
        int errorLength = 0;
        const int length = utf8SequenceLength(q, end, errorLength);
        // The returned offset is relative to `data`, which callers use to resume scanning
        // mid-buffer.
        if (length == 0)
            return q - p;
        q += length;
    }
    return size;
}

// Encodes one code point as UTF-8 with no validity check, so callers must pass a scalar value.
// Here they pass U+FFFD, Latin-1 bytes and table entries. Example: 0xE9 gives 0xC0|3 = C3 and
// 0x80|0x29 = A9.
void appendUtf8(QByteArray& out, char32_t c)
{
    if (c < 0x80) {
        out.append(char(c));
    } else if (c < 0x800) {
        out.append(char(0xC0 | (c >> 6)));
        out.append(char(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.append(char(0xE0 | (c >> 12)));
        out.append(char(0x80 | ((c >> 6) & 0x3F)));
        out.append(char(0x80 | (c & 0x3F)));
    } else {
        out.append(char(0xF0 | (c >> 18)));
        out.append(char(0x80 | ((c >> 12) & 0x3F)));
        out.append(char(0x80 | ((c >> 6) & 0x3F)));
        out.append(char(0x80 | (c & 0x3F)));
    }
}

QByteArray repairUtf8(const char* data, qsizetype size, qsizetype firstError)
{
    QByteArray out;
    // Each replacement is three bytes and may stand for a single input byte, so the output can
    // outgrow its input. The reserve is only a head start, and append grows past it.
    out.reserve(size + size / 8 + 16);
    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
    qsizetype pos = 0;
    qsizetype error = firstError;
    // Each round copies the valid run [pos, error), emits U+FFFD, and skips the bytes that form
    // the maximal subpart. errorLength is at least 1, so the loop always advances. Example: 61 C3
    // 28 gives firstError 1, then "a", U+FFFD, and C3 alone is skipped because 28 is no
    // continuation byte. The rescan from 2 finds no error, and "(" is appended after the loop.
    while (error < size) {
        out.append(data + pos, error - pos);
        appendUtf8(out, kReplacement);
        int errorLength = 0;
        utf8SequenceLength(bytes + error, bytes + size, errorLength);
        pos = error + errorLength;
        // firstUtf8Error counts from `data + pos`, so pos is added back to get an absolute offset.
        error = pos + firstUtf8Error(data + pos, size - pos);
    }
    out.append(data + pos, size - pos);
    return out;
}

QString decodeWindows1252(QByteArrayView bytes)
{
    // Every value this decoder produces lies in the BMP, so each byte yields exactly one UTF-16
    // unit. That is why a presized uninitialized string, with every slot overwritten, is enough.
    QString out(bytes.size(), Qt::Uninitialized);
    char16_t* d = reinterpret_cast<char16_t*>(out.data());
    // Bytes 00 to 7F and A0 to FF keep their own value as a code point; only 80 to 9F go through
    // the table.
    for (const char b : bytes) {
        const auto u = static_cast<unsigned char>(b);
        *d++ = (u >= 0x80 && u <= 0x9F) ? kWindows1252High[u - 0x80] : char16_t(u);
    }
    return out;
}

QString decodeUtf16(QByteArrayView bytes, bool bigEndian)
{
    QString out;
    out.reserve(bytes.size() / 2 + 1);
    const auto unit = [&](qsizetype i) {
        const auto a = static_cast<unsigned char>(bytes[i]);
        const auto b = static_cast<unsigned char>(bytes[i + 1]);
        // `i` is a byte offset of the first byte of a two-byte unit; the endianness decides which
        // of the two bytes is high.
        return bigEndian ? char16_t((a << 8) | b) : char16_t((b << 8) | a);
    };
    const qsizetype pairs = bytes.size() / 2;
    for (qsizetype i = 0; i < pairs; ++i) {
        const char16_t u = unit(i * 2);
        if (QChar::isHighSurrogate(u)) {
            // A well-formed pair appends both units and skips the low one. An unpaired high
            // surrogate becomes U+FFFD, and the following unit is examined on its own. Example
            // (little-endian): 3D D8 41 00 yields U+FFFD then "A".
            if (i + 1 < pairs && QChar::isLowSurrogate(unit((i + 1) * 2))) {
                out.append(QChar(u));
                out.append(QChar(unit((i + 1) * 2)));
                ++i;
            } else {
                out.append(QChar(kReplacement));
            }
        } else if (QChar::isLowSurrogate(u)) {
            out.append(QChar(kReplacement));
        } else {
            out.append(QChar(u));
        }
    }
    // An odd trailing byte, which cannot form a unit, adds one U+FFFD at the end.
    if (bytes.size() % 2)
        out.append(QChar(kReplacement));
    return out;
}

// One attribute of a tag in the prescan: name and value lower-cased, as the prescan compares them.
struct PrescanAttribute {
    QByteArray name;
    QByteArray value;
};

// A single forward scan over `m_bytes`. Here run, metaEncoding, nextAttribute and readValue all
// advance the shared `m_pos`, so each helper starts where the previous one stopped. `m_pos` is
// never reset, which makes an instance good for one run. The scan stops at the first <meta> that
// yields a usable encoding.
class CharsetPrescan {
public:
    explicit CharsetPrescan(QByteArrayView bytes) : m_bytes(bytes) {}

    // The first declared charset that could not be decoded, where the declaration was otherwise
    // one the prescan takes.
    const QByteArray& undecodableLabel() const { return m_undecodableLabel; }

    std::optional<Encoding> run()
    {
        while (m_pos < m_bytes.size()) {
            if (startsWithNoCase(m_bytes, m_pos, "<!--")) {
                // The comment ends at the first "-->", where the dashes may be those of "<!--".
                const qsizetype close = m_bytes.indexOf("-->", m_pos + 2);
                // An unterminated comment ends the prescan without an encoding.
                if (close < 0)
                    return std::nullopt;
                m_pos = close + 3;
            } else if (startsWithNoCase(m_bytes, m_pos, "<meta") && m_pos + 5 < m_bytes.size() &&
                       (isAsciiWhitespace(m_bytes[m_pos + 5]) || m_bytes[m_pos + 5] == '/')) {
                // "<meta" must be followed by whitespace or '/', so "<metadata" falls to the
                // generic tag branch. Skipping the five bytes leaves `m_pos` on that separator for
                // attribute reading.
                m_pos += 5;
                if (auto encoding = metaEncoding())
                    return encoding;
                // After a <meta> that yields nothing, `m_pos` is on its '>' or past the end; this
                // steps over it.
                ++m_pos;
            } else if (m_bytes[m_pos] == '<' && m_pos + 1 < m_bytes.size() &&
                       (isAsciiLetter(m_bytes[m_pos + 1]) ||
                        (m_bytes[m_pos + 1] == '/' && m_pos + 2 < m_bytes.size() &&
                         isAsciiLetter(m_bytes[m_pos + 2])))) {
                // For any other start or end tag, the name is skipped and its attributes are read
                // and discarded. Reading them means a '>' inside a quoted value does not end the
                // tag early.
                while (m_pos < m_bytes.size() && !isAsciiWhitespace(m_bytes[m_pos]) && m_bytes[m_pos] != '>')
                    ++m_pos;
                while (nextAttribute()) {
                }
                ++m_pos;
            } else if (m_bytes[m_pos] == '<' && m_pos + 1 < m_bytes.size() &&
                       (m_bytes[m_pos + 1] == '!' || m_bytes[m_pos + 1] == '/' ||
                        m_bytes[m_pos + 1] == '?')) {
                // Declarations, processing instructions and "</" not followed by a letter are
                // skipped to the next '>'. Without one, the scan ends.
                const qsizetype close = m_bytes.indexOf('>', m_pos + 2);
                if (close < 0)
                    return std::nullopt;
                m_pos = close + 1;
            } else {
                ++m_pos;
            }
        }
        return std::nullopt;
    }

private:
    static bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

    bool atEnd() const { return m_pos >= m_bytes.size(); }

    std::optional<Encoding> metaEncoding()
    {
        // Only the first occurrence of each attribute name counts; later duplicates are ignored.
        QList<QByteArray> seen;
        bool gotPragma = false;
        // Unknown means no charset source was seen. Yes means the charset came from `content` and
        // needs http-equiv="content-type". No means it came from a `charset` attribute, which
        // needs nothing more.
        enum class NeedPragma { Unknown, No, Yes } needPragma = NeedPragma::Unknown;
        std::optional<Encoding> charset;
        bool charsetFailed = false;
        QByteArray failedLabel;
        while (auto attribute = nextAttribute()) {
            if (seen.contains(attribute->name))
                continue;
            seen.append(attribute->name);
            if (attribute->name == "http-equiv") {
                gotPragma = gotPragma || attribute->value == "content-type";
            } else if (attribute->name == "content") {
                // A `charset` attribute read earlier blocks `content`. A later `charset`
                // attribute, by contrast, overwrites whatever `content` gave, so `charset` always
                // wins.
                if (!charset && !charsetFailed) {
                    if (auto label = charsetFromContent(attribute->value)) {
                        charset = EncodingForLabel(*label);
                        charsetFailed = !charset;
                        failedLabel = charsetFailed ? *label : QByteArray();
                        needPragma = NeedPragma::Yes;
                    }
                }
            } else if (attribute->name == "charset") {
                charset = EncodingForLabel(attribute->value);
                charsetFailed = !charset;
                failedLabel = charsetFailed ? attribute->value : QByteArray();
                needPragma = NeedPragma::No;
            }
        }
        // Example: <meta content="text/html; charset=koi8-r"> without http-equiv is ignored, and
        // the scan moves on to later tags.
        if (needPragma == NeedPragma::Unknown || (needPragma == NeedPragma::Yes && !gotPragma))
            return std::nullopt;
        if (!charset) {
            // Only the first undecodable label across all metas is kept. Returning nullopt lets
            // later metas still declare a usable charset.
            if (m_undecodableLabel.isEmpty())
                m_undecodableLabel = failedLabel;
            return std::nullopt;
        }
        // A page that reached us as bytes cannot be UTF-16 without a byte-order mark.
        if (charset->encoding == HtmlEncoding::Utf16LE || charset->encoding == HtmlEncoding::Utf16BE)
            return Encoding{HtmlEncoding::Utf8};
        return charset;
    }

    // The charset named in a <meta http-equiv content="...; charset=..."> value.
    static std::optional<QByteArray> charsetFromContent(QByteArrayView content)
    {
        // Values arrive lower-cased from readValue, so "Charset=" also matches.
        qsizetype pos = 0;
        for (;;) {
            const qsizetype found = QByteArrayView(content).indexOf("charset", pos);
            if (found < 0)
                return std::nullopt;
            pos = found + 7;
            while (pos < content.size() && isAsciiWhitespace(content[pos]))
                ++pos;
            // A "charset" not followed by '=' is skipped, and the search resumes after it.
            if (pos >= content.size() || content[pos] != '=')
                continue;
            ++pos;
            while (pos < content.size() && isAsciiWhitespace(content[pos]))
                ++pos;
            if (pos >= content.size())
                return std::nullopt;
            const char first = content[pos];
            // A quoted label runs to the matching quote; an unterminated quote names nothing.
            // Example: charset="koi8-r" gives koi8-r.
            if (first == '"' || first == '\'') {
                const qsizetype close = content.indexOf(first, pos + 1);
                if (close < 0)
                    return std::nullopt;
                return content.sliced(pos + 1, close - pos - 1).toByteArray();
            }
            qsizetype stop = pos;
            // An unquoted label ends at whitespace or ';': "text/html; charset=utf-8; x" gives
            // utf-8. "charset=;" gives an empty label, which EncodingForLabel rejects.
            while (stop < content.size() && !isAsciiWhitespace(content[stop]) && content[stop] != ';')
                ++stop;
            return content.sliced(pos, stop - pos).toByteArray();
        }
    }

    // Reads the next attribute of the tag being scanned; nullopt at the tag's '>' or at the end of
    // the scanned bytes.
    std::optional<PrescanAttribute> nextAttribute()
    {
        // Slashes between attributes are treated like whitespace, so "/>" and "a/b" do not stop
        // the scan.
        while (!atEnd() && (isAsciiWhitespace(m_bytes[m_pos]) || m_bytes[m_pos] == '/'))
            ++m_pos;
        if (atEnd() || m_bytes[m_pos] == '>')
            return std::nullopt;
        PrescanAttribute attribute;
        for (;;) {
            // Input that ends mid-name drops the attribute and reports the end of the tag.
            if (atEnd())
                return std::nullopt;
            const char c = m_bytes[m_pos];
            // An '=' that is the first byte becomes part of the name, so "=x" reads as an
            // attribute named "=x".
            if (c == '=' && !attribute.name.isEmpty()) {
                ++m_pos;
                return readValue(std::move(attribute));
            }
            if (isAsciiWhitespace(c))
                break;
            // The name ends without a value. `m_pos` is left on '/' or '>' so the next call sees
            // them.
            if (c == '/' || c == '>')
                return attribute;
            attribute.name.append(AsciiLower(c));
            ++m_pos;
        }
        while (!atEnd() && isAsciiWhitespace(m_bytes[m_pos]))
            ++m_pos;
        // A name with no '=' after its spaces gets an empty value, and `m_pos` stays on the next
        // attribute's first byte.
        if (atEnd() || m_bytes[m_pos] != '=')
            return attribute;
        ++m_pos;
        return readValue(std::move(attribute));
    }

    std::optional<PrescanAttribute> readValue(PrescanAttribute attribute)
    {
        while (!atEnd() && isAsciiWhitespace(m_bytes[m_pos]))
            ++m_pos;
        if (atEnd())
            return std::nullopt;
        const char first = m_bytes[m_pos];
        // A quoted value may hold whitespace and '>'. When the closing quote is missing, the
        // attribute is dropped at the end of input.
        if (first == '"' || first == '\'') {
            for (++m_pos; !atEnd(); ++m_pos) {
                if (m_bytes[m_pos] == first) {
                    ++m_pos;
                    return attribute;
                }
                attribute.value.append(AsciiLower(m_bytes[m_pos]));
            }
            return std::nullopt;
        }
        // Example: name=> gives an empty value, with `m_pos` left on '>' so the caller sees the
        // tag end.
        if (first == '>')
            return attribute;
        // An unquoted value stops at whitespace or '>' and is dropped if the input ends first.
        for (; !atEnd(); ++m_pos) {
            const char c = m_bytes[m_pos];
            if (isAsciiWhitespace(c) || c == '>')
                return attribute;
            attribute.value.append(AsciiLower(c));
        }
        return std::nullopt;
    }

    // A view only: the caller's bytes must outlive the prescan.
    QByteArrayView m_bytes;
    qsizetype m_pos = 0;
    QByteArray m_undecodableLabel;
};

// The labels browsers know for each encoding, space-separated, with the name the system's converter
// (ICU) knows it by. "iso-8859-1" and "us-ascii" read as windows-1252, "x-sjis" and "windows-31j" as
// Shift_JIS, "ks_c_5601-1987" as the Windows code page of EUC-KR, as browsers read them.
struct LabelGroup {
    HtmlEncoding encoding;
    const char* converterName;
    const char* labels;
};

// EncodingForLabel takes the first group whose list holds the label, so a label listed in two
// groups resolves to the earlier one. Groups decoded in this file, and Replacement, carry no
// converter name.
constexpr LabelGroup kLabelGroups[] = {
    {HtmlEncoding::Utf8, nullptr, "unicode-1-1-utf-8 unicode11utf8 unicode20utf8 utf-8 utf8 x-unicode20utf8"},
    // x-user-defined: the prescan reads a page declaring it as windows-1252.
    {HtmlEncoding::Windows1252, nullptr,
     "ansi_x3.4-1968 ascii cp1252 cp819 csisolatin1 ibm819 iso-8859-1 iso-ir-100 iso8859-1 iso88591 "
     "iso_8859-1 iso_8859-1:1987 l1 latin1 us-ascii windows-1252 x-cp1252 x-user-defined"},
    {HtmlEncoding::Utf16LE, nullptr, "csunicode iso-10646-ucs-2 ucs-2 unicode unicodefeff utf-16 utf-16le"},
    {HtmlEncoding::Utf16BE, nullptr, "unicodefffe utf-16be"},
    {HtmlEncoding::Other, "IBM866", "866 cp866 csibm866 ibm866"},
    {HtmlEncoding::Other, "ISO-8859-2",
     "csisolatin2 iso-8859-2 iso-ir-101 iso8859-2 iso88592 iso_8859-2 iso_8859-2:1987 l2 latin2"},
    {HtmlEncoding::Other, "ISO-8859-3",
     "csisolatin3 iso-8859-3 iso-ir-109 iso8859-3 iso88593 iso_8859-3 iso_8859-3:1988 l3 latin3"},
    {HtmlEncoding::Other, "ISO-8859-4",
     "csisolatin4 iso-8859-4 iso-ir-110 iso8859-4 iso88594 iso_8859-4 iso_8859-4:1988 l4 latin4"},
    {HtmlEncoding::Other, "ISO-8859-5",
     "csisolatincyrillic cyrillic iso-8859-5 iso-ir-144 iso8859-5 iso88595 iso_8859-5 iso_8859-5:1988"},
    {HtmlEncoding::Other, "ISO-8859-6",
     "arabic asmo-708 csiso88596e csiso88596i csisolatinarabic ecma-114 iso-8859-6 iso-8859-6-e "
     "iso-8859-6-i iso-ir-127 iso8859-6 iso88596 iso_8859-6 iso_8859-6:1987"},
    {HtmlEncoding::Other, "ISO-8859-7",
     "csisolatingreek ecma-118 elot_928 greek greek8 iso-8859-7 iso-ir-126 iso8859-7 iso88597 "
     "iso_8859-7 iso_8859-7:1987 sun_eu_greek"},
    // The logical (-i) and visual orders decode alike.
    {HtmlEncoding::Other, "ISO-8859-8",
     "csiso88598e csisolatinhebrew hebrew iso-8859-8 iso-8859-8-e iso-ir-138 iso8859-8 iso88598 "
     "iso_8859-8 iso_8859-8:1988 visual csiso88598i iso-8859-8-i logical"},
    {HtmlEncoding::Other, "ISO-8859-10", "csisolatin6 iso-8859-10 iso-ir-157 iso8859-10 iso885910 l6 latin6"},
    {HtmlEncoding::Other, "ISO-8859-13", "iso-8859-13 iso8859-13 iso885913"},
    {HtmlEncoding::Other, "ISO-8859-14", "iso-8859-14 iso8859-14 iso885914"},
    {HtmlEncoding::Other, "ISO-8859-15", "csisolatin9 iso-8859-15 iso8859-15 iso885915 iso_8859-15 l9"},
    {HtmlEncoding::Other, "ISO-8859-16", "iso-8859-16"},
    {HtmlEncoding::Other, "KOI8-R", "cskoi8r koi koi8 koi8-r koi8_r"},
    {HtmlEncoding::Other, "KOI8-U", "koi8-ru koi8-u"},
    {HtmlEncoding::Other, "macintosh", "csmacintosh mac macintosh x-mac-roman"},
    {HtmlEncoding::Other, "windows-874", "dos-874 iso-8859-11 iso8859-11 iso885911 tis-620 windows-874"},
    {HtmlEncoding::Other, "windows-1250", "cp1250 windows-1250 x-cp1250"},
    {HtmlEncoding::Other, "windows-1251", "cp1251 windows-1251 x-cp1251"},
    {HtmlEncoding::Other, "windows-1253", "cp1253 windows-1253 x-cp1253"},
    {HtmlEncoding::Other, "windows-1254",
     "cp1254 csisolatin5 iso-8859-9 iso-ir-148 iso8859-9 iso88599 iso_8859-9 iso_8859-9:1989 l5 latin5 "
     "windows-1254 x-cp1254"},
    {HtmlEncoding::Other, "windows-1255", "cp1255 windows-1255 x-cp1255"},
    {HtmlEncoding::Other, "windows-1256", "cp1256 windows-1256 x-cp1256"},
    {HtmlEncoding::Other, "windows-1257", "cp1257 windows-1257 x-cp1257"},
    {HtmlEncoding::Other, "windows-1258", "cp1258 windows-1258 x-cp1258"},
    {HtmlEncoding::Other, "x-mac-cyrillic", "x-mac-cyrillic x-mac-ukrainian"},
    {HtmlEncoding::Other, "GBK",
     "chinese csgb2312 csiso58gb231280 gb2312 gb_2312 gb_2312-80 gbk iso-ir-58 x-gbk"},
    {HtmlEncoding::Other, "GB18030", "gb18030"},
    {HtmlEncoding::Other, "Big5-HKSCS", "big5 big5-hkscs cn-big5 csbig5 x-x-big5"},
    {HtmlEncoding::Other, "EUC-JP", "cseucpkdfmtjapanese euc-jp x-euc-jp"},
    {HtmlEncoding::Other, "ISO-2022-JP", "csiso2022jp iso-2022-jp"},
    {HtmlEncoding::Other, "windows-31j",
     "csshiftjis ms932 ms_kanji shift-jis shift_jis sjis windows-31j x-sjis"},
    {HtmlEncoding::Other, "windows-949",
     "cseuckr csksc56011987 euc-kr iso-ir-149 korean ks_c_5601-1987 ks_c_5601-1989 ksc5601 ksc_5601 "
     "windows-949"},
    {HtmlEncoding::Replacement, nullptr, "csiso2022kr hz-gb-2312 iso-2022-cn iso-2022-cn-ext iso-2022-kr"},
};

bool groupHasLabel(const LabelGroup& group, QByteArrayView name)
{
    // Tokens are split on single spaces and compared exactly, so `name` must already be trimmed
    // and lower-cased. Example: "latin1" matches in the windows-1252 group.
    const QByteArrayView labels(group.labels);
    for (qsizetype begin = 0; begin < labels.size();) {
        qsizetype end = labels.indexOf(' ', begin);
        if (end < 0)
            end = labels.size();
        if (labels.sliced(begin, end - begin) == name)
            return true;
        begin = end + 1;
    }
    return false;
}

bool converterAvailable(const char* name)
{
    // Whether a name is accepted depends on the converters the Qt build provides.
    return QStringDecoder(name).isValid();
}

// Bytes of an encoding other than UTF-8, UTF-16 and windows-1252, read by the system's converter.
// Bytes it cannot map come back as U+001A (SUB) from some converters; browsers show U+FFFD.
QString decodeWithConverter(QByteArrayView bytes, const char* converterName)
{
    QStringDecoder decoder(converterName);
    // The decoder keeps state between calls, which is what lets the second call below flush a
    // held-back sequence.
    QString text = decoder.decode(bytes);
    // The converter holds back a sequence cut off by the end of the page; a line feed after it
    // makes it give the sequence up as U+FFFD, as browsers show it.
    QString end = decoder.decode(QByteArrayView("\n", 1));
    // Only the appended line feed is removed; any U+FFFD emitted before it stays.
    if (end.endsWith(u'\n'))
        end.chop(1);
    text += end;
    // If the page itself contains byte 1A, a U+001A in the text may be genuine, so none are
    // replaced.
    if (!bytes.contains('\x1A'))
        text.replace(QChar(0x1A), QChar(kReplacement));
    return text;
}

QString decodeReplacement(QByteArrayView bytes)
{
    // The length of the content does not matter: empty content gives empty text, and anything else
    // gives exactly one U+FFFD.
    return bytes.isEmpty() ? QString() : QString(QChar(kReplacement));
}

} // namespace

std::optional<Encoding> EncodingForLabel(QByteArrayView label)
{
    // Leading and trailing ASCII whitespace is trimmed and the rest is lower-cased. Example: "
    // Shift_JIS " becomes "shift_jis", which finds the windows-31j group.
    qsizetype begin = 0;
    qsizetype end = label.size();
    while (begin < end && isAsciiWhitespace(label[begin]))
        ++begin;
    while (end > begin && isAsciiWhitespace(label[end - 1]))
        --end;
    QByteArray name = label.sliced(begin, end - begin).toByteArray();
    for (char& c : name)
        c = AsciiLower(c);
    // A label that is empty or only whitespace names nothing.
    if (name.isEmpty())
        return std::nullopt;

    for (const LabelGroup& group : kLabelGroups) {
        if (!groupHasLabel(group, name))
            continue;
        // A known label whose converter is missing also returns nullopt. The prescan then records
        // it as undecodable, and the page is read as UTF-8.
        if (group.converterName && !converterAvailable(group.converterName))
            return std::nullopt;
        return Encoding{group.encoding, group.converterName};
    }
    return std::nullopt;
}

EncodingChoice ChooseHtmlEncoding(QByteArrayView bytes)
{
    // A byte-order mark overrides any declaration. Its length goes into bomLength so the decoders
    // skip it.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return {HtmlEncoding::Utf8, 3, nullptr, {}};
    if (bytes.startsWith("\xFE\xFF"))
        return {HtmlEncoding::Utf16BE, 2, nullptr, {}};
    if (bytes.startsWith("\xFF\xFE"))
        return {HtmlEncoding::Utf16LE, 2, nullptr, {}};
    // A <meta> cut off by the 1024-byte limit reads as incomplete and declares nothing.
    CharsetPrescan prescan(bytes.first(std::min<qsizetype>(bytes.size(), 1024)));
    if (const auto declared = prescan.run())
        return {declared->encoding, 0, declared->converterName, {}};
    // The default EncodingChoice is UTF-8 with no mark; it still carries the first label that
    // could not be decoded.
    EncodingChoice utf8;
    utf8.undecodableLabel = prescan.undecodableLabel();
    return utf8;
}

QByteArray DecodeHtmlBytesToUtf8(const QByteArray& bytes, EncodingChoice choice)
{
    // `choice` must come from these same bytes; bomLength can never exceed their size then.
    const QByteArrayView body = QByteArrayView(bytes).sliced(choice.bomLength);
    switch (choice.encoding) {
    case HtmlEncoding::Utf8: {
        const qsizetype error = firstUtf8Error(body.data(), body.size());
        if (error == body.size())
            return choice.bomLength == 0 ? bytes : body.toByteArray();
        return repairUtf8(body.data(), body.size(), error);
    }
    case HtmlEncoding::Windows1252: {
        QByteArray out;
        // Bytes 80 and above grow to two or three UTF-8 bytes, so this reserve is an estimate.
        out.reserve(body.size() + body.size() / 4);
        for (const char b : body) {
            const auto u = static_cast<unsigned char>(b);
            // Bytes A0 to FF encode as the code point of the same value; for example, E9 becomes
            // C3 A9.
            if (u < 0x80)
                out.append(b);
            else
                appendUtf8(out, u <= 0x9F ? kWindows1252High[u - 0x80] : u);
        }
        return out;
    }
    case HtmlEncoding::Utf16LE:
    case HtmlEncoding::Utf16BE:
        // These encodings are first decoded to UTF-16 and then re-encoded as UTF-8.
        return decodeUtf16(body, choice.encoding == HtmlEncoding::Utf16BE).toUtf8();
    case HtmlEncoding::Other:
        return decodeWithConverter(body, choice.converterName).toUtf8();
    case HtmlEncoding::Replacement:
        return decodeReplacement(body).toUtf8();
    }
    // Reached only for a value outside the enumerators; it yields empty output.
    return {};
}

QString Utf8Text(QByteArrayView utf8)
{
    // Without a leading EF BB BF there is no U+FEFF for fromUtf8 to drop.
    if (!utf8.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(utf8);
    // The real mark was already removed by DecodeHtmlBytesToUtf8, so a leading EF BB BF here is
    // content and is kept as U+FEFF.
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    return decoder.decode(utf8);
}

std::optional<char> Windows1252Byte(char32_t codePoint)
{
    // ASCII and A0 to FF map to the byte of the same value. Everything else is found only by a
    // linear search of the table, so any code point from 80 to 9F that is absent from the table
    // gives nullopt.
    if (codePoint < 0x80 || (codePoint >= 0xA0 && codePoint <= 0xFF))
        return char(codePoint);
    for (std::size_t i = 0; i < kWindows1252High.size(); ++i) {
        if (kWindows1252High[i] == codePoint)
            return char(0x80 + i);
    }
    return std::nullopt;
}

} // namespace detail

// A thin wrapper that exposes the byte-per-character decoder outside `detail`.
QString DecodeWindows1252(QByteArrayView bytes)
{
    return detail::decodeWindows1252(bytes);
}

QString DecodeHtmlBytes(const QByteArray& bytes)
{
    using namespace detail;
    const EncodingChoice choice = ChooseHtmlEncoding(bytes);
    // `body` serves only the non-UTF-8 branches; the UTF-8 branch passes the whole buffer because
    // DecodeHtmlBytesToUtf8 slices off the mark itself.
    const QByteArrayView body = QByteArrayView(bytes).sliced(choice.bomLength);
    switch (choice.encoding) {
    case HtmlEncoding::Utf8:
        // UTF-8 is repaired first and then converted with Utf8Text, so a U+FEFF directly after the
        // removed mark survives as a character.
        return Utf8Text(DecodeHtmlBytesToUtf8(bytes, choice));
    case HtmlEncoding::Windows1252:
        // The other encodings go straight to QString without the UTF-8 step.
        return decodeWindows1252(body);
    case HtmlEncoding::Utf16LE:
    case HtmlEncoding::Utf16BE:
        return decodeUtf16(body, choice.encoding == HtmlEncoding::Utf16BE);
    case HtmlEncoding::Other:
        return decodeWithConverter(body, choice.converterName);
    case HtmlEncoding::Replacement:
        return decodeReplacement(body);
    }
    return {};
}

} // namespace hvx
