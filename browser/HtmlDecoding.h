#pragma once

// Turns the bytes of a served page into text the way a browser does when no transport charset is
// known: a byte-order mark wins, then the charset the page declares in its first 1024 bytes, else
// UTF-8. Every charset label browsers know is decoded (Shift_JIS, EUC-KR, KOI8-R, ...); a page whose
// declared charset cannot be decoded is read as UTF-8. Bytes invalid in the chosen encoding become
// U+FFFD.

#include <QByteArrayView>

class QByteArray;
class QString;

namespace hvx {

QString DecodeHtmlBytes(const QByteArray& bytes);

// Windows-1252 text as the system's conversion reads it: one character per byte, the five bytes the
// code page leaves undefined kept as the C1 controls of the same value.
QString DecodeWindows1252(QByteArrayView bytes);

} // namespace hvx
