#include "EngineVersionMode.h"

#include <platform/Dialogs.h>
#include <platform/SettingsFile.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QtWebEngineCore/qtwebenginecoreglobal.h>

using namespace Qt::StringLiterals;

namespace hvx {

namespace {

// The engine's major version, compared as exact text; every other text asks for the oldest mode.
qint32 versionModeFor(const QString& majorVersion)
{
    if (majorVersion == u"11")
        return 11000;
    if (majorVersion == u"10")
        return 10000;
    if (majorVersion == u"9")
        return 9000;
    if (majorVersion == u"8")
        return 8000;
    return 7000;
}

} // namespace

void RegisterEngineVersionMode(QWidget* parent, const EngineVersionSource& engineVersion)
{
    const QString valueName = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    SettingsFile settings = SettingsFile::user();
    constexpr QStringView Group = SettingsFile::EngineVersionModeGroup;

    if (settings.contains(Group, valueName))
        return;
    // The user is asked nothing for a value that could not be kept.
    settings.checkWritable();

    const QString version =
        engineVersion ? engineVersion() : QString::fromLatin1(qWebEngineChromiumVersion());
    ShowMessage(parent, MessageKind::Information, version);
    const qsizetype dot = version.indexOf(u'.');
    const QString majorVersion = dot < 0 ? QString() : version.left(dot);
    ShowMessage(parent, MessageKind::Information, majorVersion);

    settings.writeInteger(Group, valueName, versionModeFor(majorVersion));
}

} // namespace hvx
