#pragma once

// The listing records of one result page: the page text cut into listing blocks, each block cut to
// ListingBlockLimit and parsed into a record.
//
//     const hvx::PageRecords page = hvx::ReadPageRecords(pageText);
//     page.records;      // one per listing block that holds a value
//     page.unreadable;   // blocks whose parsing failed: counted, reported at the end of a run

#include <extract/ListingRecord.h>
#include <extract/ListingText.h>

#include <QStringList>

#include <functional>

namespace hvx {

// ListingBlockLimit (extract/ListingText.h): a listing block is parsed from its first 10000 UTF-16
// code units only.

struct PageRecords {
    ListingRecords records;
    // Listing blocks whose parsing failed; they give no record.
    int unreadable = 0;
};

// A block that yields twelve empty fields (the part of the page before its first listing, say) gives
// no record. `stopRequested`, when given, is asked before each block; once it answers true no
// further block is read.
PageRecords ReadPageRecords(const QString& pageText, const std::function<bool()>& stopRequested = {});

// The result lines of the page's records (ResultLineText), for showing them.
QStringList ResultLinesOfPage(const QString& pageText, const std::function<bool()>& stopRequested = {});

} // namespace hvx
