#pragma once

// The result line: the twelve result fields of one listing record, each in double quotes, joined by
// commas, no header. A double quote inside a value is doubled, as CSV requires, so every CSV reader
// reads the twelve fields back:
//
//     "Harris Teeter","(202) 589-0351","1201 1st St NE"," 20002","Washington","DC",...
//
// Column order: name, phone, street, ZIP, city, state, web site, listing page, e-mail, longitude,
// latitude, categories.

#include <QStringList>

#include <functional>

namespace hvx {

class TYellowPagesEntry;

inline constexpr int ResultFieldCount = 12;
// A listing block is parsed from its first 10000 UTF-16 code units only.
inline constexpr qsizetype ListingBlockLimit = 10000;

QString ResultLine(const TYellowPagesEntry& entry);

// The result lines of one page text: the text cut into listing blocks, each block cut to
// ListingBlockLimit and parsed. A block whose parsing fails gives no line. `stopRequested`, when
// given, is asked before each block; once it answers true no further line is made.
QStringList ResultLinesOfPage(const QString& pageText, const std::function<bool()>& stopRequested = {});

} // namespace hvx
