#pragma once

// The program's own fixed texts, shown to the user exactly as they stand.

#include <QString>

namespace hvx::texts {

using namespace Qt::StringLiterals;

inline const QString ApplicationTitle = u"Harvexa"_s;
inline const QString EditionCode = u"US-YP"_s;
// Four blanks and a no-break space close the version text.
inline const QString VersionText = u"v. 1.6 Quillon [16MAY2022]    \u00A0"_s;
inline const QString WindowTitleAtStart = u"Harvexa - US-YP"_s + VersionText;
inline const QString CountryLabel = u"   Yellow Pages - USA   "_s;

} // namespace hvx::texts
