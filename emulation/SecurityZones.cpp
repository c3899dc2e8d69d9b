#include "SecurityZones.h"

#include <QHostAddress>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>
#include <QUrl>

#include <algorithm>
#include <array>

using namespace Qt::StringLiterals;

namespace hvx {

namespace {

// The zones keep the numbers that browsers have always given them (0 this computer, 1 the local
// intranet, 3 the Internet), so an icon path reads the same as elsewhere.
struct Zone {
    QStringView displayName;
    QStringView iconPath;
};
constexpr Zone ComputerZone{u"Computer", u"zones#0"};
constexpr Zone IntranetZone{u"Local intranet", u"zones#1"};
constexpr Zone InternetZone{u"Internet", u"zones#3"};

const Zone* zoneOf(const QString& address)
{
    const QUrl url(address);
    if (address.isEmpty() || !url.isValid() || url.scheme().isEmpty())
        return nullptr;
    const QString scheme = url.scheme().toLower();
    if (scheme == u"file" || scheme == u"about")
        return &ComputerZone;

    const QString host = url.host();
    if (host.isEmpty())
        return &InternetZone;
    if (host == u"localhost")
        return &IntranetZone;
    QHostAddress ip;
    if (ip.setAddress(host))
        return ip.isLoopback() ? &IntranetZone : &InternetZone;
    return host.contains(u'.') ? &InternetZone : &IntranetZone;
}

// The program's icon sets: a "module" of an icon path, and the icons it holds by resource name.
struct IconResource {
    QStringView name;
    QStringView file;
};
struct IconSet {
    QStringView module;
    std::array<IconResource, 3> icons;
};
constexpr std::array<IconSet, 1> IconSets{{
    {u"zones",
     {{{u"#0", u":/zones/computer.svg"},
       {u"#1", u":/zones/intranet.svg"},
       {u"#3", u":/zones/internet.svg"}}}},
}};

QIcon renderIcon(QStringView file)
{
    QSvgRenderer renderer(file.toString());
    if (!renderer.isValid())
        return {};
    QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter);
    painter.end();
    return QIcon(QPixmap::fromImage(image));
}

} // namespace

void GetUrlZoneAttributes(const QString& address, ZoneAttributes& attributes)
{
    attributes = {};
    if (const Zone* zone = zoneOf(address)) {
        attributes.displayName = zone->displayName.toString();
        attributes.iconPath = zone->iconPath.toString();
    }
}

bool LoadIconFromResourcePath(const QString& iconPath, QIcon& icon)
{
    // Without a "#" the module name is empty, and no set has that name.
    const qsizetype hash = iconPath.indexOf(u'#');
    const QStringView module = hash < 0 ? QStringView() : QStringView(iconPath).left(hash);
    const QStringView resource = hash < 0 ? QStringView(iconPath) : QStringView(iconPath).mid(hash);

    const auto set = std::find_if(IconSets.cbegin(), IconSets.cend(), [module](const IconSet& candidate) {
        return !module.isEmpty() && module.compare(candidate.module, Qt::CaseInsensitive) == 0;
    });
    if (set == IconSets.cend())
        return false;
    const auto found = std::find_if(set->icons.cbegin(), set->icons.cend(),
                                    [resource](const IconResource& icon) { return icon.name == resource; });
    icon = found == set->icons.cend() ? QIcon() : renderIcon(found->file);
    return true;
}

} // namespace hvx
