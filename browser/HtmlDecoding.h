#pragma once

// Turns the bytes of a served page into text the way a browser does when no transport charset is
// known: a byte-order mark wins, then the charset the page declares in its first 1024 bytes, else
// UTF-8. Bytes invalid in the chosen encoding become U+FFFD.

class QByteArray;
class QString;

namespace hvx {

QString DecodeHtmlBytes(const QByteArray& bytes);

} // namespace hvx
