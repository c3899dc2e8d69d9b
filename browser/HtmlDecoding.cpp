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

bool isAsciiWhitespace(char c)
{
    return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ';
}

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
    const unsigned char lead = p[0];
    int needed = 0;
    unsigned char lower = 0x80;
    unsigned char upper = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        needed = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        needed = 2;
        if (lead == 0xE0)
            lower = 0xA0;
        else if (lead == 0xED)
            upper = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        needed = 3;
        if (lead == 0xF0)
            lower = 0x90;
        else if (lead == 0xF4)
            upper = 0x8F;
    } else {
        errorLength = 1;
        return 0;
    }
    int seen = 0;
    for (const unsigned char* q = p + 1; seen < needed; ++q, ++seen) {
        if (q == end || *q < lower || *q > upper) {
            errorLength = 1 + seen;
            return 0;
        }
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
            std::memcpy(&word, q, 8);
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
        if (length == 0)
            return q - p;
        q += length;
    }
    return size;
}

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
    out.reserve(size + size / 8 + 16);
    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
    qsizetype pos = 0;
    qsizetype error = firstError;
    while (error < size) {
        out.append(data + pos, error - pos);
        appendUtf8(out, kReplacement);
        int errorLength = 0;
        utf8SequenceLength(bytes + error, bytes + size, errorLength);
        pos = error + errorLength;
        error = pos + firstUtf8Error(data + pos, size - pos);
    }
    out.append(data + pos, size - pos);
    return out;
}

QString decodeWindows1252(QByteArrayView bytes)
{
    QString out(bytes.size(), Qt::Uninitialized);
    char16_t* d = reinterpret_cast<char16_t*>(out.data());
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
        return bigEndian ? char16_t((a << 8) | b) : char16_t((b << 8) | a);
    };
    const qsizetype pairs = bytes.size() / 2;
    for (qsizetype i = 0; i < pairs; ++i) {
        const char16_t u = unit(i * 2);
        if (QChar::isHighSurrogate(u)) {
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
    if (bytes.size() % 2)
        out.append(QChar(kReplacement));
    return out;
}

// One attribute of a tag in the prescan: name and value lower-cased, as the prescan compares them.
struct PrescanAttribute {
    QByteArray name;
    QByteArray value;
};

class CharsetPrescan {
public:
    explicit CharsetPrescan(QByteArrayView bytes) : m_bytes(bytes) {}

    std::optional<HtmlEncoding> run()
    {
        while (m_pos < m_bytes.size()) {
            if (startsWithNoCase(m_bytes, m_pos, "<!--")) {
                // The comment ends at the first "-->", where the dashes may be those of "<!--".
                const qsizetype close = m_bytes.indexOf("-->", m_pos + 2);
                if (close < 0)
                    return std::nullopt;
                m_pos = close + 3;
            } else if (startsWithNoCase(m_bytes, m_pos, "<meta") && m_pos + 5 < m_bytes.size() &&
                       (isAsciiWhitespace(m_bytes[m_pos + 5]) || m_bytes[m_pos + 5] == '/')) {
                m_pos += 5;
                if (auto encoding = metaEncoding())
                    return encoding;
                ++m_pos;
            } else if (m_bytes[m_pos] == '<' && m_pos + 1 < m_bytes.size() &&
                       (isAsciiLetter(m_bytes[m_pos + 1]) ||
                        (m_bytes[m_pos + 1] == '/' && m_pos + 2 < m_bytes.size() &&
                         isAsciiLetter(m_bytes[m_pos + 2])))) {
                while (m_pos < m_bytes.size() && !isAsciiWhitespace(m_bytes[m_pos]) && m_bytes[m_pos] != '>')
                    ++m_pos;
                while (nextAttribute()) {
                }
                ++m_pos;
            } else if (m_bytes[m_pos] == '<' && m_pos + 1 < m_bytes.size() &&
                       (m_bytes[m_pos + 1] == '!' || m_bytes[m_pos + 1] == '/' ||
                        m_bytes[m_pos + 1] == '?')) {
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

    std::optional<HtmlEncoding> metaEncoding()
    {
        QList<QByteArray> seen;
        bool gotPragma = false;
        enum class NeedPragma { Unknown, No, Yes } needPragma = NeedPragma::Unknown;
        std::optional<HtmlEncoding> charset;
        bool charsetFailed = false;
        while (auto attribute = nextAttribute()) {
            if (seen.contains(attribute->name))
                continue;
            seen.append(attribute->name);
            if (attribute->name == "http-equiv") {
                gotPragma = gotPragma || attribute->value == "content-type";
            } else if (attribute->name == "content") {
                if (!charset && !charsetFailed) {
                    if (auto label = charsetFromContent(attribute->value)) {
                        charset = EncodingForLabel(*label);
                        charsetFailed = !charset;
                        needPragma = NeedPragma::Yes;
                    }
                }
            } else if (attribute->name == "charset") {
                charset = EncodingForLabel(attribute->value);
                charsetFailed = !charset;
                needPragma = NeedPragma::No;
            }
        }
        if (needPragma == NeedPragma::Unknown || (needPragma == NeedPragma::Yes && !gotPragma) || !charset)
            return std::nullopt;
        // A page that reached us as bytes cannot be UTF-16 without a byte-order mark.
        if (*charset == HtmlEncoding::Utf16LE || *charset == HtmlEncoding::Utf16BE)
            return HtmlEncoding::Utf8;
        return charset;
    }

    // The charset named in a <meta http-equiv content="...; charset=..."> value.
    static std::optional<QByteArray> charsetFromContent(QByteArrayView content)
    {
        qsizetype pos = 0;
        for (;;) {
            const qsizetype found = QByteArrayView(content).indexOf("charset", pos);
            if (found < 0)
                return std::nullopt;
            pos = found + 7;
            while (pos < content.size() && isAsciiWhitespace(content[pos]))
                ++pos;
            if (pos >= content.size() || content[pos] != '=')
                continue;
            ++pos;
            while (pos < content.size() && isAsciiWhitespace(content[pos]))
                ++pos;
            if (pos >= content.size())
                return std::nullopt;
            const char first = content[pos];
            if (first == '"' || first == '\'') {
                const qsizetype close = content.indexOf(first, pos + 1);
                if (close < 0)
                    return std::nullopt;
                return content.sliced(pos + 1, close - pos - 1).toByteArray();
            }
            qsizetype stop = pos;
            while (stop < content.size() && !isAsciiWhitespace(content[stop]) && content[stop] != ';')
                ++stop;
            return content.sliced(pos, stop - pos).toByteArray();
        }
    }

    // Reads the next attribute of the tag being scanned; nullopt at the tag's '>' or at the end of
    // the scanned bytes.
    std::optional<PrescanAttribute> nextAttribute()
    {
        while (!atEnd() && (isAsciiWhitespace(m_bytes[m_pos]) || m_bytes[m_pos] == '/'))
            ++m_pos;
        if (atEnd() || m_bytes[m_pos] == '>')
            return std::nullopt;
        PrescanAttribute attribute;
        for (;;) {
            if (atEnd())
                return std::nullopt;
            const char c = m_bytes[m_pos];
            if (c == '=' && !attribute.name.isEmpty()) {
                ++m_pos;
                return readValue(std::move(attribute));
            }
            if (isAsciiWhitespace(c))
                break;
            if (c == '/' || c == '>')
                return attribute;
            attribute.name.append(AsciiLower(c));
            ++m_pos;
        }
        while (!atEnd() && isAsciiWhitespace(m_bytes[m_pos]))
            ++m_pos;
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
        if (first == '>')
            return attribute;
        for (; !atEnd(); ++m_pos) {
            const char c = m_bytes[m_pos];
            if (isAsciiWhitespace(c) || c == '>')
                return attribute;
            attribute.value.append(AsciiLower(c));
        }
        return std::nullopt;
    }

    QByteArrayView m_bytes;
    qsizetype m_pos = 0;
};

} // namespace

std::optional<HtmlEncoding> EncodingForLabel(QByteArrayView label)
{
    qsizetype begin = 0;
    qsizetype end = label.size();
    while (begin < end && isAsciiWhitespace(label[begin]))
        ++begin;
    while (end > begin && isAsciiWhitespace(label[end - 1]))
        --end;
    QByteArray name = label.sliced(begin, end - begin).toByteArray();
    for (char& c : name)
        c = AsciiLower(c);

    static constexpr const char* kUtf8[] = {
        "unicode-1-1-utf-8", "unicode11utf8", "unicode20utf8", "utf-8", "utf8", "x-unicode20utf8"};
    static constexpr const char* kWindows1252[] = {"ansi_x3.4-1968",
                                                   "ascii",
                                                   "cp1252",
                                                   "cp819",
                                                   "csisolatin1",
                                                   "ibm819",
                                                   "iso-8859-1",
                                                   "iso-ir-100",
                                                   "iso8859-1",
                                                   "iso88591",
                                                   "iso_8859-1",
                                                   "iso_8859-1:1987",
                                                   "l1",
                                                   "latin1",
                                                   "us-ascii",
                                                   "windows-1252",
                                                   "x-cp1252",
                                                   "x-user-defined"};
    static constexpr const char* kUtf16LE[] = {"csunicode",   "iso-10646-ucs-2", "ucs-2",   "unicode",
                                               "unicodefeff", "utf-16",          "utf-16le"};
    static constexpr const char* kUtf16BE[] = {"unicodefffe", "utf-16be"};

    const auto among = [&](const auto& names) {
        for (const char* candidate : names) {
            if (name == candidate)
                return true;
        }
        return false;
    };
    if (among(kUtf8))
        return HtmlEncoding::Utf8;
    if (among(kWindows1252))
        return HtmlEncoding::Windows1252;
    if (among(kUtf16LE))
        return HtmlEncoding::Utf16LE;
    if (among(kUtf16BE))
        return HtmlEncoding::Utf16BE;
    return std::nullopt;
}

EncodingChoice ChooseHtmlEncoding(QByteArrayView bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return {HtmlEncoding::Utf8, 3};
    if (bytes.startsWith("\xFE\xFF"))
        return {HtmlEncoding::Utf16BE, 2};
    if (bytes.startsWith("\xFF\xFE"))
        return {HtmlEncoding::Utf16LE, 2};
    if (auto declared = CharsetPrescan(bytes.first(std::min<qsizetype>(bytes.size(), 1024))).run())
        return {*declared, 0};
    return {HtmlEncoding::Utf8, 0};
}

QByteArray DecodeHtmlBytesToUtf8(const QByteArray& bytes, EncodingChoice choice)
{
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
        out.reserve(body.size() + body.size() / 4);
        for (const char b : body) {
            const auto u = static_cast<unsigned char>(b);
            if (u < 0x80)
                out.append(b);
            else
                appendUtf8(out, u <= 0x9F ? kWindows1252High[u - 0x80] : u);
        }
        return out;
    }
    case HtmlEncoding::Utf16LE:
    case HtmlEncoding::Utf16BE:
        return decodeUtf16(body, choice.encoding == HtmlEncoding::Utf16BE).toUtf8();
    }
    return {};
}

QString Utf8Text(QByteArrayView utf8)
{
    if (!utf8.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(utf8);
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    return decoder.decode(utf8);
}

std::optional<char> Windows1252Byte(char32_t codePoint)
{
    if (codePoint < 0x80 || (codePoint >= 0xA0 && codePoint <= 0xFF))
        return char(codePoint);
    for (std::size_t i = 0; i < kWindows1252High.size(); ++i) {
        if (kWindows1252High[i] == codePoint)
            return char(0x80 + i);
    }
    return std::nullopt;
}

} // namespace detail

QString DecodeWindows1252(QByteArrayView bytes)
{
    return detail::decodeWindows1252(bytes);
}

QString DecodeHtmlBytes(const QByteArray& bytes)
{
    using namespace detail;
    const EncodingChoice choice = ChooseHtmlEncoding(bytes);
    const QByteArrayView body = QByteArrayView(bytes).sliced(choice.bomLength);
    switch (choice.encoding) {
    case HtmlEncoding::Utf8:
        return Utf8Text(DecodeHtmlBytesToUtf8(bytes, choice));
    case HtmlEncoding::Windows1252:
        return decodeWindows1252(body);
    case HtmlEncoding::Utf16LE:
    case HtmlEncoding::Utf16BE:
        return decodeUtf16(body, choice.encoding == HtmlEncoding::Utf16BE);
    }
    return {};
}

} // namespace hvx
