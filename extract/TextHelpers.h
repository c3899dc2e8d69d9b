#pragma once

// Small text helpers shared by the extraction and the capture run.

class QString;
class QStringView;

namespace hvx {

// The text without any tab, line feed or carriage return. Nothing is put in their place, so the
// words on either side run together: "Pizza\r\nBar" gives "PizzaBar".
QString StripLineBreaks(QStringView text);

// The leftmost e-mail-like text: a run of ASCII letters, digits, "_", "-" and "." before an at
// sign, then at least two dot-separated labels of letters, digits, "_" and "-". Empty when there
// is none. "write to a@b.com or c@d.org" gives "a@b.com"; "user@localhost" gives "".
QString ExtractEmail(QStringView text);

} // namespace hvx
