/*
 * Turns a page's text into listing records: CutListingBlocks splits it, each block is cut to
 * ListingBlockLimit and parsed by ListingParser, and ResultLinesOfPage turns the kept records into
 * result lines.
 */
#include "PageRecords.h"

#include <extract/ListingText.h>
#include <extract/ListingParser.h>

#include <exception>

namespace hvx {

PageRecords ReadPageRecords(const QString& pageText, const std::function<bool()>& stopRequested)
{
    PageRecords page;
    for (const QString& block : CutListingBlocks(pageText)) {
        // Asked before each block is parsed, so a stop takes effect between blocks, never partway
        // through one.
        if (stopRequested && stopRequested())
            break;
        try {
            ListingParser parser(block.left(ListingBlockLimit));
            parser.parse();
            ListingRecord record = parser.record();
            if (!record.isEmpty())
                page.records.append(std::move(record));
        } catch (const std::exception&) {
            // The rest of the page still counts; the run says how many listings it could not read.
            ++page.unreadable;
        }
    }
    return page;
}

QStringList ResultLinesOfPage(const QString& pageText, const std::function<bool()>& stopRequested)
{
    QStringList lines;
    for (const ListingRecord& record : ReadPageRecords(pageText, stopRequested).records)
        lines.append(ResultLineText(record));
    return lines;
}

} // namespace hvx
