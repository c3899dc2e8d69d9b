#include "SettingsImport.h"

#include "SettingsFile.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace hvx {

namespace {

struct OlderKey {
    QStringView path; // without the leading backslash
    QStringView group;
};

constexpr OlderKey OlderKeys[] = {
    {u"Software\\HVX-US-YP\\Main", SettingsFile::MainGroup},
    {u"Software\\Microsoft\\Internet Explorer\\Main\\FeatureControl\\FEATURE_BROWSER_EMULATION",
     SettingsFile::EngineVersionModeGroup},
};

std::optional<QStringView> groupFor(const QString& path)
{
    const QString normal = path.split(u'\\', Qt::SkipEmptyParts).join(u'\\');
    for (const OlderKey& key : OlderKeys)
        if (normal.compare(key.path, Qt::CaseInsensitive) == 0)
            return key.group;
    return std::nullopt;
}

std::optional<SettingsFile::Value> valueOf(const QJsonValue& json)
{
    const QJsonObject object = json.toObject();
    const QString type = object.value(u"type"_s).toString();
    const QJsonValue data = object.value(u"data"_s);
    if (type == u"string" && data.isString())
        return data.toString();
    if (type == u"dword" && data.isDouble()) {
        const double number = data.toDouble();
        if (std::trunc(number) == number && number >= std::numeric_limits<qint32>::min() &&
            number <= std::numeric_limits<qint32>::max())
            return qint32(number);
    }
    return std::nullopt;
}

// The values to carry over, or std::nullopt (and `problem` set) when the document is not the older
// store's.
std::optional<QList<SettingsFile::Entry>> entriesOf(const QByteArray& bytes, QString& problem)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError) {
        problem = u"not JSON (%1 at offset %2)"_s.arg(error.errorString()).arg(error.offset);
        return std::nullopt;
    }
    const QJsonValue keys = document.object().value(u"keys"_s);
    if (!keys.isObject()) {
        problem = u"not an object holding \"keys\""_s;
        return std::nullopt;
    }
    QList<SettingsFile::Entry> entries;
    const QJsonObject keyObjects = keys.toObject();
    for (auto key = keyObjects.begin(); key != keyObjects.end(); ++key) {
        const std::optional<QStringView> group = groupFor(key.key());
        if (!group)
            continue;
        const QJsonObject values = key.value().toObject();
        for (auto value = values.begin(); value != values.end(); ++value)
            if (const std::optional<SettingsFile::Value> data = valueOf(value.value()))
                entries.append({group->toString(), value.key(), *data});
    }
    return entries;
}

void warn(const QString& jsonPath, const QString& problem)
{
    qWarning().noquote() << u"Older settings %1 not carried over: %2"_s.arg(QDir::toNativeSeparators(jsonPath),
                                                                           problem);
}

} // namespace

bool ImportOlderSettings(const QString& jsonPath, SettingsFile& target)
{
    if (QFileInfo::exists(target.filePath()) || !QFileInfo::exists(jsonPath))
        return false;

    QFile document(jsonPath);
    if (!document.open(QIODevice::ReadOnly)) {
        warn(jsonPath, document.errorString());
        return false;
    }
    QString problem;
    const std::optional<QList<SettingsFile::Entry>> entries = entriesOf(document.readAll(), problem);
    document.close();
    if (!entries) {
        warn(jsonPath, problem);
        return false;
    }
    try {
        if (!entries->isEmpty())
            target.write(*entries);
    } catch (const SettingsError& error) {
        warn(jsonPath, error.message());
        return false;
    }
    // Renamed, the document is not carried over a second time should the INI file be removed.
    const QString imported = jsonPath + u".imported"_s;
    if (!QFile::rename(jsonPath, imported)) {
        qWarning().noquote() << u"Older settings %1 carried over, but not renamed to %2"_s.arg(
            QDir::toNativeSeparators(jsonPath), QDir::toNativeSeparators(imported));
        return false;
    }
    return true;
}

} // namespace hvx
