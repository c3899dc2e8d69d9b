/*
 * Implements the two helpers declared with it: one copies the text while skipping three control
 * characters, and the other returns the first match of an address pattern that is built on the
 * first call.
 */
#include "TextHelpers.h"

#include <extract/Pattern.h>

#include <QString>

using namespace Qt::StringLiterals;

namespace hvx {

QString StripLineBreaks(QStringView text)
{
    QString result;
    result.reserve(text.size());
    for (const QChar c : text) {
        if (c != u'\t' && c != u'\n' && c != u'\r')
            result.append(c);
    }
    return result;
}

QString ExtractEmail(QStringView text)
{
    // [0-9] rather than \d: only ASCII digits belong in an address.
    static const Pattern email(u"[_a-zA-Z0-9\\-\\.]+@[_a-zA-Z0-9\\-]+(\\.[_a-zA-Z0-9\\-]+)+");
    const auto match = email.search(text);
    return match ? match->captured() : QString();
}

} // namespace hvx
