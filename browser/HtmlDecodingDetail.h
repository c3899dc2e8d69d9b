#pragma once

// The pieces of page decoding that the static engine needs beyond DecodeHtmlBytes: which encoding a
// page uses (links encode their query in it) and the page as UTF-8 for the parser, without a detour
// through UTF-16 when the page already is UTF-8.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

namespace hvx::detail {

// Utf8, Utf16LE, Utf16BE and Windows1252 are decoded here; Other by the system's converter under
// its name; Replacement stands for the encodings browsers refuse to decode (ISO-2022-KR, HZ), whose
// whole content reads as one U+FFFD.
enum class HtmlEncoding { Utf8, Utf16LE, Utf16BE, Windows1252, Other, Replacement };

struct Encoding {
    HtmlEncoding encoding = HtmlEncoding::Utf8;
    const char* converterName = nullptr; // for Other: the name QStringDecoder knows it by
};

struct EncodingChoice {
    HtmlEncoding encoding = HtmlEncoding::Utf8;
    qsizetype bomLength = 0;             // bytes of byte-order mark to skip
    const char* converterName = nullptr; // for Other
    // The charset the page declared when it could not be decoded, as written (the page is then read
    // as UTF-8); empty otherwise.
    QByteArray undecodableLabel;
};

// The encoding named by a label as pages write it ("latin1", " Shift_JIS ", "x-sjis"), after the
// label table browsers share; nullopt for labels that name no encoding, and for encodings the
// system's converter cannot decode.
std::optional<Encoding> EncodingForLabel(QByteArrayView label);

// Byte-order mark first, then the charset declared by a <meta> in the first 1024 bytes, else UTF-8.
EncodingChoice ChooseHtmlEncoding(QByteArrayView bytes);

// The page's text as well-formed UTF-8 (invalid input becomes U+FFFD), without byte-order mark.
// A page that already is well-formed UTF-8 comes back as `bytes` itself (shared, not copied).
QByteArray DecodeHtmlBytesToUtf8(const QByteArray& bytes, EncodingChoice choice);

// UTF-8 to QString keeping a leading U+FEFF, which QString::fromUtf8 drops as a byte-order mark: in
// the middle of a page it is a character like any other.
QString Utf8Text(QByteArrayView utf8);

// Windows-1252 byte for a code point, or nullopt when the code page has none.
std::optional<char> Windows1252Byte(char32_t codePoint);

} // namespace hvx::detail
