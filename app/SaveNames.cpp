/*
 * Builds the stem a save dialog suggests from a search address and a day. SuggestedFileStem takes
 * the terms and place from the address's query, or from its path when the query has neither.
 * FileNameWords folds that text into lower-case ASCII words joined by hyphens, and the ISO date is
 * appended.
 */
#include <app/SaveNames.h>

#include <QRegularExpression>
#include <QStringList>
#include <QUrlQuery>

using namespace Qt::StringLiterals;

namespace hvx {

namespace {

// A name's words are enough to tell files apart; a search typed as a paragraph is not.
constexpr qsizetype MaximumWords = 80;

QString queryValue(const QUrlQuery& query, const QString& key)
{
    // Full decoding leaves a form-encoded "+" as a plus sign, so it is turned into a space here:
    // "San+Francisco" becomes "San Francisco".
    return query.queryItemValue(key, QUrl::FullyDecoded).replace(u'+', u' ');
}

// "/san-francisco-ca/pizza": a place ending in a state's two letters, then the terms.
QStringList searchOfPath(const QString& path)
{
    static const QRegularExpression placeThenTerms(u"^/([a-z0-9-]+-[a-z]{2})/([^/]+)/?$"_s);
    const QRegularExpressionMatch match = placeThenTerms.match(path);
    if (!match.hasMatch())
        return {};
    // Terms come first and the place second, the same order the query form gives:
    // "/san-francisco-ca/pizza" gives {"pizza", "san-francisco-ca"}.
    return {match.captured(2), match.captured(1)};
}

} // namespace

QString FileNameWords(const QString& text)
{
    QString words;
    bool pendingHyphen = false;
    // KD decomposition splits "é" into "e" and a non-spacing accent, which the next test skips.
    for (const QChar c : text.normalized(QString::NormalizationForm_KD)) {
        if (c.category() == QChar::Mark_NonSpacing)
            continue;
        // A hyphen is written only before a kept character and only after an earlier one, so any
        // run of other characters becomes one hyphen and none leads.
        if (c.isLetterOrNumber() && c.unicode() < 0x80) {
            if (pendingHyphen && !words.isEmpty())
                words += u'-';
            pendingHyphen = false;
            words += c.toLower();
        } else {
            pendingHyphen = true;
        }
    }
    // The cap counts characters, hyphens included; a cut that ends on a hyphen drops it.
    if (words.size() > MaximumWords) {
        words.truncate(MaximumWords);
        while (words.endsWith(u'-'))
            words.chop(1);
    }
    return words;
}

QString SuggestedFileStem(const QUrl& searchAddress, QDate day)
{
    const QUrlQuery query(searchAddress);
    QStringList parts{queryValue(query, u"search_terms"_s), queryValue(query, u"geo_location_terms"_s)};
    // The path form is tried only when both query values are blank.
    if (parts.join(QString()).trimmed().isEmpty())
        parts = searchOfPath(searchAddress.path());
    QString stem = FileNameWords(parts.join(u' '));
    if (stem.isEmpty())
        stem = u"harvexa-results"_s;
    return stem + u'-' + day.toString(Qt::ISODate);
}

} // namespace hvx
