#pragma once

// Character references in text cut from a page's markup, decoded as the page's parser decodes them
// in text between tags: named ones ("&amp;", "&nbsp;", "&eacute;"), the legacy names that need no
// semicolon ("&amp", "&copy"), decimal and hexadecimal ones ("&#39;", "&#x27;"), with the same
// substitutions a browser makes ("&#0;" and "&#xD800;" give U+FFFD, "&#150;" gives the Windows-1252
// dash U+2013). Everything that is no reference stays exactly as it stands.
//
//     DecodeCharacterReferences(u"Washington,&nbsp;");   // u"Washington,\u00A0"
//     DecodeCharacterReferences(u"AT&T");                // u"AT&T"

class QString;
class QStringView;

namespace hvx {

QString DecodeCharacterReferences(QStringView text);

} // namespace hvx
