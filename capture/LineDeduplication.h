#pragma once

// "Remove duplicates" over the result lines: which records stay, and in which order.
//
// Lines are equal when the locale's collation, ignoring case, finds them equal (in the C locale, where
// Qt's collator cannot ignore case, when they are equal case-folded). The records that stay are
// sorted by line in ascending order, stably: of equal lines the first in capture order stays. A
// million lines take under a second: each line is placed by a short key made once (the start of the
// collator's sort key), large lists are shared out between threads, and only lines alike in their
// keys are compared further.

#include <extract/ListingRecord.h>

class QLocale;

namespace hvx {

ListingRecords FirstOfEachLine(const ListingRecords& records, const QLocale& locale);

} // namespace hvx
