#pragma once

// The security zone of an address, as the status bar shows it: its name and its icon. The zone
// lookup reports nothing: an address it cannot place gives a cleared record.

#include <QString>

class QIcon;

namespace hvx {

// What the status bar shows of an address's security zone. A cleared record (both texts empty) means
// the zone is unknown.
struct ZoneAttributes {
    // Neither text is ever longer than this.
    static constexpr qsizetype MaxTextLength = 260;

    QString displayName;
    // "module#resource": an icon set of the program ("zones") and an icon in it ("#1"), for
    // LoadIconFromResourcePath.
    QString iconPath;

    friend bool operator==(const ZoneAttributes&, const ZoneAttributes&) = default;
};

// Fills `attributes` with the zone of `address`, after clearing it:
// - file: and about: addresses: "Computer" ("zones#0");
// - hosts on this machine (127.0.0.0/8, ::1, "localhost") and host names of one label, without a dot
//   ("intranet"): "Local intranet" ("zones#1");
// - every other address, also one without a host (data:, mailto:): "Internet" ("zones#3").
// An empty address, one that does not parse, or one without a scheme leaves the record cleared, so the
// status bar shows no zone for it.
void GetUrlZoneAttributes(const QString& address, ZoneAttributes& attributes);

// Loads the 16 by 16 icon that an icon path names into `icon`. The path is split at its first "#": the
// text before it names an icon set (compared without regard to case), the "#" and the rest name the
// icon in it ("#1"). False, with `icon` untouched, when there is no "#" or no set of that name; true
// otherwise, with `icon` null when the set holds no such icon.
//
//     QIcon icon;
//     LoadIconFromResourcePath(u"zones#3"_s, icon);   // true, the Internet zone's globe
//     LoadIconFromResourcePath(u"zones#99"_s, icon);  // true, icon.isNull()
//     LoadIconFromResourcePath(u"shell#3"_s, icon);   // false
bool LoadIconFromResourcePath(const QString& iconPath, QIcon& icon);

} // namespace hvx
