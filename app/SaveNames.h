#pragma once

// The file name a save dialog suggests: the search's terms and place, then the day,
// "pizza-san-francisco-ca-2026-12-12". The directory names a search in its address, either in the
// query (search_terms=pizza&geo_location_terms=San+Francisco%2C+CA) or as a path
// (/san-francisco-ca/pizza); an address that names no search gives "harvexa-results-2026-12-12".

#include <QDate>
#include <QString>
#include <QUrl>

namespace hvx {

QString SuggestedFileStem(const QUrl& searchAddress, QDate day);

// Lower-case letters and digits, every other run of characters one hyphen, none at either end;
// accents are dropped ("Café Zoë" gives "cafe-zoe").
QString FileNameWords(const QString& text);

} // namespace hvx
