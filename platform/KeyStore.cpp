/*
 * Keeps a tree of keys, named by backslash-separated paths and holding named string or 32-bit
 * integer values, in one JSON file per store. KeyStore creates a KeyStoreHive for its file and
 * shares it with every StoreKey it opens. The hive re-reads the file on each access and parses it
 * again only when its bytes changed. A write applies its change to a copy of the keys and then
 * replaces the whole file. Paths and names match regardless of case but keep their first stored
 * spelling.
 */
#include "KeyStore.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QSaveFile>
#include <QStandardPaths>

#include <cmath>
#include <limits>
#include <variant>

using namespace Qt::StringLiterals;

namespace hvx {

namespace detail {

namespace {

// The file reads {"keys": {"<path>": {"<name>": {"type": "string" or "dword", "data": ...}}}},
// with one member per key, parents included.
const QString KeysMember = u"keys"_s;
const QString TypeMember = u"type"_s;
const QString DataMember = u"data"_s;
const QString StringType = u"string"_s;
const QString DwordType = u"dword"_s;

struct StoredValue {
    QString name;
    std::variant<QString, qint32> data;
};

struct StoredKey {
    QString path;
    QMap<QString, StoredValue> values; // by case-folded name
};

using Keys = QMap<QString, StoredKey>; // by case-folded path

QString folded(const QString& name)
{
    // Full Unicode case folding, so "SOFTWARE", "Software" and "software" share one map entry.
    return name.toCaseFolded();
}

QStringList segmentsOf(const QString& path)
{
    // Empty segments are dropped: "\a\\b\" splits into "a" and "b", which normalPath joins as
    // "a\b"; an empty or all-backslash path becomes "", the root.
    return path.split(u'\\', Qt::SkipEmptyParts);
}

QString normalPath(const QString& path)
{
    return segmentsOf(path).join(u'\\');
}

// Finds or creates the key and every missing parent. A new key is spelled after its existing parents,
// so "software\x" under a stored "Software" becomes "Software\x".
StoredKey& ensureKey(Keys& keys, const QString& path)
{
    QString spelled;
    StoredKey* key = nullptr;
    const QStringList segments = segmentsOf(path);
    // The root key lives under the empty string and keeps an empty path.
    if (segments.isEmpty()) {
        key = &keys[QString()];
        return *key;
    }
    for (const QString& segment : segments) {
        spelled = spelled.isEmpty() ? segment : spelled + u'\\' + segment;
        key = &keys[folded(spelled)];
        // Every key created here gets a non-empty path at once, so an empty path means keys[] has
        // just made the entry.
        if (key->path.isEmpty())
            key->path = spelled;
        else
            spelled = key->path;
    }
    return *key;
}

struct Parsed {
    std::optional<Keys> keys;
    QString problem;
};

Parsed failed(const QString& problem)
{
    return Parsed{std::nullopt, problem};
}

std::optional<std::variant<QString, qint32>> valueFromJson(const QJsonValue& json)
{
    if (!json.isObject())
        return std::nullopt;
    const QJsonObject object = json.toObject();
    // The value must have exactly the two members "type" and "data"; any extra member makes it
    // unreadable.
    if (object.size() != 2 || !object.contains(TypeMember) || !object.contains(DataMember))
        return std::nullopt;
    const QString type = object.value(TypeMember).toString();
    const QJsonValue data = object.value(DataMember);
    if (type == StringType && data.isString())
        return data.toString();
    if (type == DwordType && data.isDouble()) {
        // JSON numbers arrive as doubles, so a dword must be whole and within qint32: 7 passes,
        // while 7.5 and 2147483648 fail.
        const double number = data.toDouble();
        if (std::trunc(number) == number && number >= std::numeric_limits<qint32>::min() &&
            number <= std::numeric_limits<qint32>::max())
            return qint32(number);
    }
    return std::nullopt;
}

Parsed parse(const QByteArray& bytes)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError)
        return failed(u"not JSON (%1 at offset %2)"_s.arg(error.errorString()).arg(error.offset));
    // object() of an array document is empty, so the isObject() test below is what rejects an
    // array.
    const QJsonObject top = document.object();
    if (!document.isObject() || top.size() != 1 || !top.value(KeysMember).isObject())
        return failed(u"not an object holding only \"keys\""_s);

    Keys keys;
    const QJsonObject jsonKeys = top.value(KeysMember).toObject();
    for (auto it = jsonKeys.begin(); it != jsonKeys.end(); ++it) {
        const QString path = normalPath(it.key());
        if (!it.value().isObject())
            return failed(u"key \"%1\" is not an object"_s.arg(it.key()));
        // Two spellings of one key merge into one; a value that both of them hold counts as damage.
        StoredKey& key = ensureKey(keys, path);
        const QJsonObject values = it.value().toObject();
        for (auto value = values.begin(); value != values.end(); ++value) {
            const auto data = valueFromJson(value.value());
            if (!data)
                return failed(
                    u"value \"%1\" of key \"%2\" is not a typed value"_s.arg(value.key(), it.key()));
            // The check uses folded names, so "Path" and "PATH" in one key, or in two spellings of
            // that key, fail the whole file.
            if (key.values.contains(folded(value.key())))
                return failed(u"value \"%1\" of key \"%2\" appears twice"_s.arg(value.key(), it.key()));
            key.values.insert(folded(value.key()), StoredValue{value.key(), *data});
        }
    }
    return Parsed{std::move(keys), QString()};
}

QByteArray serialise(const Keys& keys)
{
    QJsonObject jsonKeys;
    // Keys come out in folded-path order, each under its stored spelling. Parents made by
    // ensureKey are written as empty objects, and the root is written as the member "" when it
    // exists.
    for (const StoredKey& key : keys) {
        QJsonObject values;
        for (const StoredValue& value : key.values) {
            if (const QString* text = std::get_if<QString>(&value.data))
                values.insert(value.name, QJsonObject{{TypeMember, StringType}, {DataMember, *text}});
            else
                values.insert(value.name, QJsonObject{{TypeMember, DwordType},
                                                      {DataMember, std::get<qint32>(value.data)}});
        }
        jsonKeys.insert(key.path, values);
    }
    return QJsonDocument(QJsonObject{{KeysMember, jsonKeys}}).toJson(QJsonDocument::Indented);
}

} // namespace

// One hive serves each store file and caches the last bytes read or written along with their
// parsed keys. The State records what the last look at the file found.
class KeyStoreHive final {
public:
    explicit KeyStoreHive(QString filePath) : m_filePath(std::move(filePath)) {}

    const QString& filePath() const { return m_filePath; }

    // The document as the file holds it now.
    const Keys& keys()
    {
        refresh();
        return m_keys;
    }

    // Applies `change` to a copy of the current document and writes the result when `change` returns
    // true. On failure the copy in memory stays what the file holds.
    template <typename Change> void modify(Change&& change)
    {
        // Unreadable throws rather than writing, since an empty copy would replace whatever the
        // file holds; Missing and Corrupt both start from empty keys.
        refresh();
        if (m_state == State::Unreadable)
            throw KeyStoreError(u"Cannot read the key store %1 (%2), so it cannot be updated"_s.arg(
                QDir::toNativeSeparators(m_filePath), m_unreadableReason));
        // Working on a copy keeps m_keys matching the file when change throws or the write fails.
        Keys next = m_keys;
        if (change(next))
            write(next);
    }

private:
    enum class State { Missing, Loaded, Corrupt, Unreadable };

    void refresh()
    {
        QFile file(m_filePath);
        if (!file.exists()) {
            m_state = State::Missing;
            m_keys.clear();
            m_bytes.clear();
            return;
        }
        if (!file.open(QIODevice::ReadOnly)) {
            if (m_state != State::Unreadable)
                qWarning().noquote() << u"Key store %1 cannot be read (%2); reading it as empty"_s.arg(
                    QDir::toNativeSeparators(m_filePath), file.errorString());
            m_state = State::Unreadable;
            m_unreadableReason = file.errorString();
            m_keys.clear();
            m_bytes.clear();
            return;
        }
        const QByteArray bytes = file.readAll();
        // The state test matters: after Missing or Unreadable, m_bytes is empty, and an empty file
        // equal to it must still be parsed, which makes it Corrupt.
        if ((m_state == State::Loaded || m_state == State::Corrupt) && bytes == m_bytes)
            return;
        m_bytes = bytes;
        Parsed parsed = parse(bytes);
        if (parsed.keys) {
            m_state = State::Loaded;
            m_keys = std::move(*parsed.keys);
            return;
        }
        m_state = State::Corrupt;
        m_keys.clear();
        qWarning().noquote()
            << u"Key store %1 is damaged: %2; reading it as empty, and it will be kept aside before the next write"_s
                   .arg(QDir::toNativeSeparators(m_filePath), parsed.problem);
    }

    void write(const Keys& keys)
    {
        const QString folderPath = QFileInfo(m_filePath).absolutePath();
        if (!QDir().mkpath(folderPath))
            throw KeyStoreError(u"Cannot create the folder %1"_s.arg(QDir::toNativeSeparators(folderPath)));
        // The rename comes before the write, so the damaged file is never overwritten; if the
        // rename fails, no write is attempted.
        if (m_state == State::Corrupt)
            setCorruptFileAside();

        const QByteArray bytes = serialise(keys);
        // QSaveFile writes a temporary file and replaces the store only on commit, so a failed
        // write leaves the old file in place.
        QSaveFile file(m_filePath);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
            throw KeyStoreError(u"Cannot write the key store %1: %2"_s.arg(
                QDir::toNativeSeparators(m_filePath), file.errorString()));
        m_state = State::Loaded;
        m_keys = keys;
        m_bytes = bytes;
    }

    // The damaged document may hold settings someone wants back, so it is renamed, never replaced.
    void setCorruptFileAside()
    {
        const QString base =
            m_filePath + u".corrupt-"_s + QDateTime::currentDateTime().toString(u"yyyyMMdd-HHmmss"_s);
        // A name already taken, as when two damaged files are set aside in the same second, gets
        // "-2", "-3" and so on appended.
        QString target = base;
        for (int n = 2; QFileInfo::exists(target); ++n)
            target = base + u'-' + QString::number(n);
        if (!QFile::rename(m_filePath, target))
            throw KeyStoreError(u"Cannot keep the damaged key store %1 aside as %2"_s.arg(
                QDir::toNativeSeparators(m_filePath), QDir::toNativeSeparators(target)));
        m_state = State::Missing;
        m_bytes.clear();
    }

    QString m_filePath;
    State m_state = State::Missing;
    Keys m_keys;
    QByteArray m_bytes;
    QString m_unreadableReason;
};

} // namespace detail

KeyStoreError::KeyStoreError(const QString& message)
    : std::runtime_error(message.toStdString()), m_message(message)
{}

// Each StoreKey shares ownership of the hive, which lives as long as any store or key that uses
// it.
StoreKey::StoreKey(std::shared_ptr<detail::KeyStoreHive> hive, QString path)
    : m_hive(std::move(hive)), m_path(std::move(path))
{}

namespace {

const detail::StoredValue* findValue(detail::KeyStoreHive& hive, const QString& path, const QString& name)
{
    // The returned pointer points into the hive's cache, so callers copy the value before any
    // other call refreshes it.
    const detail::Keys& keys = hive.keys();
    const auto key = keys.constFind(detail::folded(path));
    if (key == keys.constEnd())
        return nullptr;
    const auto value = key->values.constFind(detail::folded(name));
    return value == key->values.constEnd() ? nullptr : &*value;
}

void writeValue(detail::KeyStoreHive& hive, const QString& path, const QString& name,
                const std::variant<QString, qint32>& data)
{
    // The change always returns true. Every write therefore rewrites the file, even when the value
    // is unchanged, and recreates the key and its parents if they are gone.
    hive.modify([&](detail::Keys& keys) {
        auto& values = detail::ensureKey(keys, path).values;
        const QString key = detail::folded(name);
        if (values.contains(key))
            values[key].data = data; // the name keeps its first spelling
        else
            values.insert(key, detail::StoredValue{name, data});
        return true;
    });
}

} // namespace

bool StoreKey::valueExists(const QString& name) const
{
    return findValue(*m_hive, m_path, name) != nullptr;
}

std::optional<QString> StoreKey::readString(const QString& name) const
{
    const detail::StoredValue* value = findValue(*m_hive, m_path, name);
    // A value of the other type reads as absent: readString of a dword gives nullopt.
    if (const QString* text = value ? std::get_if<QString>(&value->data) : nullptr)
        return *text;
    return std::nullopt;
}

std::optional<qint32> StoreKey::readInteger(const QString& name) const
{
    const detail::StoredValue* value = findValue(*m_hive, m_path, name);
    if (const qint32* number = value ? std::get_if<qint32>(&value->data) : nullptr)
        return *number;
    return std::nullopt;
}

void StoreKey::writeString(const QString& name, const QString& value)
{
    writeValue(*m_hive, m_path, name, value);
}

void StoreKey::writeInteger(const QString& name, qint32 value)
{
    writeValue(*m_hive, m_path, name, value);
}

bool StoreKey::deleteValue(const QString& name)
{
    bool removed = false;
    m_hive->modify([&](detail::Keys& keys) {
        const auto key = keys.find(detail::folded(m_path));
        // Returning removed means the file is written only when a value went. The key stays even
        // when left empty, and deleting from a missing key gives false without writing.
        removed = key != keys.end() && key->values.remove(detail::folded(name)) > 0;
        return removed;
    });
    return removed;
}

// Copies of a KeyStore share this hive; two stores built for one file have separate hives that
// stay in step only by re-reading the file.
KeyStore::KeyStore(const QString& filePath) : m_hive(std::make_shared<detail::KeyStoreHive>(filePath)) {}

KeyStore KeyStore::currentUser()
{
    return KeyStore(folder() + u"/current-user.json"_s);
}

KeyStore KeyStore::localMachine()
{
    return KeyStore(folder() + u"/local-machine.json"_s);
}

QString KeyStore::folder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + u"/harvexa"_s;
}

QString KeyStore::filePath() const
{
    return m_hive->filePath();
}

std::optional<StoreKey> KeyStore::openKey(const QString& path, bool create)
{
    const QString normal = detail::normalPath(path);
    // The root is returned without being looked up or created, even when create is false.
    if (normal.isEmpty())
        return StoreKey(m_hive, QString());
    const detail::Keys& keys = m_hive->keys();
    const auto found = keys.constFind(detail::folded(normal));
    if (found != keys.constEnd())
        return StoreKey(m_hive, found->path);
    if (!create)
        return std::nullopt;
    QString spelled;
    // modify re-reads the file, so a key that another writer added since the lookup is found by
    // ensureKey, and its spelling is used.
    m_hive->modify([&](detail::Keys& next) {
        spelled = detail::ensureKey(next, normal).path;
        return true;
    });
    return StoreKey(m_hive, spelled);
}

} // namespace hvx
