#include "SettingsFile.h"

#include "SettingsImport.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace hvx {

struct SettingsFile::State {
    QString filePath;
    // A file that cannot be used is reported once per object, not on every read.
    bool warned = false;
    // Why a damaged file that could not be renamed is not used. QSettings reports the damage only when
    // it parses the file, and it keeps the parse in a cache for as long as the file stays the same, so a
    // later open would not see it again.
    QString damaged;
};

namespace {

QString keyOf(QStringView group, const QString& name)
{
    return group.toString() + u'/' + name;
}

QString native(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

bool isIntegerText(const QString& text)
{
    static const QRegularExpression Integer(u"\\A-?[0-9]+\\z"_s);
    return Integer.match(text).hasMatch();
}

// Integers are written as text too: QSettings caches what was written for this process, and a number
// would read back there as a number while every later run finds its text.
QString textOf(const SettingsFile::Value& value)
{
    if (const qint32* number = std::get_if<qint32>(&value))
        return QString::number(*number);
    return std::get<QString>(value);
}

// The damaged file may hold settings someone wants back, so it is renamed, never replaced.
QString nameAside(const QString& filePath)
{
    const QString base =
        filePath + u".corrupt-"_s + QDateTime::currentDateTime().toString(u"yyyyMMdd-HHmmss"_s);
    QString target = base;
    for (int n = 2; QFileInfo::exists(target); ++n)
        target = base + u'-' + QString::number(n);
    return target;
}

} // namespace

SettingsError::SettingsError(const QString& message)
    : std::runtime_error(message.toStdString()), m_message(message)
{}

SettingsFile::SettingsFile(const QString& filePath) : m_state(std::make_shared<State>())
{
    m_state->filePath = filePath;
}

SettingsFile SettingsFile::user()
{
    SettingsFile file(folder() + u"/harvexa.ini"_s);
    ImportOlderSettings(folder() + u'/' + OlderSettingsFileName, file);
    return file;
}

QString SettingsFile::folder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + u"/harvexa"_s;
}

QString SettingsFile::filePath() const
{
    return m_state->filePath;
}

std::unique_ptr<QSettings> SettingsFile::open(QString& problem) const
{
    if (!m_state->damaged.isEmpty()) {
        problem = m_state->damaged;
        return nullptr;
    }
    const QString& path = m_state->filePath;
    auto settings = std::make_unique<QSettings>(path, QSettings::IniFormat);
    // QSettings parses a section on its first use and reports a damaged one only then.
    settings->allKeys();
    if (settings->status() == QSettings::AccessError) {
        problem = u"Settings file %1 cannot be read"_s.arg(native(path));
        return nullptr;
    }
    if (settings->status() == QSettings::NoError)
        return settings;

    settings.reset(); // nothing was changed, so nothing is written back
    const QString aside = nameAside(path);
    if (!QFile::rename(path, aside)) {
        m_state->damaged = u"Settings file %1 is damaged and cannot be kept aside as %2"_s.arg(
            native(path), native(aside));
        problem = m_state->damaged;
        return nullptr;
    }
    qWarning().noquote() << u"Settings file %1 is damaged; it is kept as %2 and every setting takes its default"_s
                                .arg(native(path), native(aside));
    return std::make_unique<QSettings>(path, QSettings::IniFormat);
}

std::unique_ptr<QSettings> SettingsFile::openForReading() const
{
    QString problem;
    auto settings = open(problem);
    if (!settings && !m_state->warned) {
        m_state->warned = true;
        qWarning().noquote() << problem + u"; reading it as empty"_s;
    }
    return settings;
}

std::unique_ptr<QSettings> SettingsFile::openForWriting() const
{
    QString problem;
    auto settings = open(problem);
    if (!settings)
        throw SettingsError(problem + u", so it cannot be updated"_s);
    return settings;
}

std::optional<QString> SettingsFile::text(QStringView group, const QString& name) const
{
    const auto settings = openForReading();
    if (!settings)
        return std::nullopt;
    const QVariant value = settings->value(keyOf(group, name));
    if (value.metaType() != QMetaType::fromType<QString>())
        return std::nullopt;
    return value.toString();
}

bool SettingsFile::groupExists(QStringView group) const
{
    const auto settings = openForReading();
    return settings && settings->childGroups().contains(group.toString());
}

bool SettingsFile::contains(QStringView group, const QString& name) const
{
    const auto settings = openForReading();
    return settings && settings->contains(keyOf(group, name));
}

std::optional<QString> SettingsFile::readString(QStringView group, const QString& name) const
{
    return text(group, name);
}

std::optional<qint32> SettingsFile::readInteger(QStringView group, const QString& name) const
{
    const std::optional<QString> value = text(group, name);
    if (!value || !isIntegerText(*value))
        return std::nullopt;
    bool inRange = false;
    const qint32 number = value->toInt(&inRange);
    return inRange ? std::optional<qint32>(number) : std::nullopt;
}

void SettingsFile::write(const QList<Entry>& entries)
{
    const auto settings = openForWriting();
    QList<std::pair<QString, std::optional<QVariant>>> before;
    for (const Entry& entry : entries) {
        const QString key = keyOf(entry.group, entry.name);
        before.append({key, settings->contains(key) ? std::optional(settings->value(key)) : std::nullopt});
        settings->setValue(key, textOf(entry.value));
    }
    settings->sync();
    if (settings->status() == QSettings::NoError)
        return;

    // QSettings keeps a change it could not write in its cache of the file, where every later reader in
    // this process would find it as if it were on the disk: put back what the disk holds.
    for (const auto& [key, value] : before) {
        if (value)
            settings->setValue(key, *value);
        else
            settings->remove(key);
    }
    throw SettingsError(u"Cannot write the settings file %1"_s.arg(native(m_state->filePath)));
}

void SettingsFile::writeString(QStringView group, const QString& name, const QString& value)
{
    write({Entry{group.toString(), name, value}});
}

void SettingsFile::writeInteger(QStringView group, const QString& name, qint32 value)
{
    write({Entry{group.toString(), name, value}});
}

void SettingsFile::checkWritable() const
{
    // Creates the missing folder and a temporary file next to the settings file, then removes it.
    if (!openForWriting()->isWritable())
        throw SettingsError(u"Cannot write the settings file %1"_s.arg(native(m_state->filePath)));
}

} // namespace hvx
