/*
 * Builds the quoted, comma-joined result line of a parsed entry, and the lines of a whole page by
 * parsing each listing block with TYellowPagesEntry.
 */
#include "ResultLine.h"

#include <extract/ListingText.h>
#include <extract/uYellowPagesMAY2016.h>

#include <array>
#include <exception>

using namespace Qt::StringLiterals;

namespace hvx {

namespace {

void appendQuoted(QString& line, const QString& value)
{
    line += u'"';
    if (value.contains(u'"')) {
        QString escaped = value;
        // The replacement works on a copy because value is const; a value a"b is written as
        // "a""b".
        line += escaped.replace(u"\""_s, u"\"\""_s);
    } else {
        line += value;
    }
    line += u'"';
}

} // namespace

QString ResultLine(const TYellowPagesEntry& entry)
{
    const std::array<const QString*, ResultFieldCount> fields = {
        &entry.fNameOnly(), &entry.fPhone(),     &entry.fStreet(),   &entry.fZIP(),
        &entry.fCity(),     &entry.fstate(),     &entry.fHTTP(),     &entry.fYPHTTP(),
        &entry.fEmail(),    &entry.flongitude(), &entry.flatitude(), &entry.fProducts()};

    QString line;
    for (const QString* field : fields) {
        // The line is empty only before the first field, since every field adds at least its two
        // quotes, so twelve fields give eleven commas.
        if (!line.isEmpty())
            line += u',';
        appendQuoted(line, *field);
    }
    return line;
}

QStringList ResultLinesOfPage(const QString& pageText, const std::function<bool()>& stopRequested)
{
    QStringList lines;
    for (const QString& block : CutListingBlocks(pageText)) {
        if (stopRequested && stopRequested())
            break;
        try {
            TYellowPagesEntry entry(block.left(ListingBlockLimit));
            entry.Execute();
            // Runs only after Execute returns, so a block whose parsing throws adds no line.
            lines.append(ResultLine(entry));
        } catch (const std::exception&) {
            // A listing that cannot be parsed is skipped; the rest of the page still counts.
        }
    }
    return lines;
}

} // namespace hvx
