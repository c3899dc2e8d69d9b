#pragma once

// A small typed key store that stands in for the two registry hives (current user and local machine).
//
// A hive is one JSON document. Keys are paths of names separated by backslashes, "\Software\HVX-US-YP\Main";
// the leading backslash is optional and key and value names are matched without regard to case, as a
// registry does (the spelling first written is kept). A value is either a string or a 32-bit signed
// integer, and it keeps its type: reading a value as the other type finds nothing.
//
// Every change is written to disk at once and atomically, so a crash never leaves half a document behind.
// Every operation reads the document again first, so several stores over the same file (in this process
// or another) see each other's changes; they are not meant for concurrent writers, though: the last
// writer of a whole document wins.
//
//     auto key = hvx::KeyStore::currentUser().openKey(u"\\Software\\HVX-US-YP\\Main"_s, true);
//     key->writeInteger(u"Timer"_s, 3);
//     const qint32 timer = key->readInteger(u"Timer"_s).value_or(3);
//
// A document that cannot be understood (not JSON, or not the shape below) reads as an empty hive. It is
// never overwritten: before the next write it is renamed to "<file>.corrupt-<timestamp>", and one warning
// is logged when a store first finds it.
//
// On disk: {"keys": {"Software\\HVX-US-YP\\Main": {"Timer": {"type": "dword", "data": 3},
//                                                  "Interface": {"type": "string", "data": "Luna"}}}}
//
// Not thread-safe: use a store and its keys from one thread.

#include <QString>

#include <memory>
#include <optional>
#include <stdexcept>

namespace hvx {

namespace detail {
class KeyStoreHive;
}

// A store that cannot do what it was asked: the folder cannot be created, the document cannot be
// written, or a document that could not be read would have to be replaced.
class KeyStoreError final : public std::runtime_error {
public:
    explicit KeyStoreError(const QString& message);
    QString message() const { return m_message; }

private:
    QString m_message;
};

// An open key. It stays usable while the store's file changes underneath: reads then find what the
// document holds now, and a write re-creates the key (and its parents) if it has gone.
class StoreKey final {
public:
    // The key's path as first written, without the leading backslash ("Software\HVX-US-YP\Main").
    QString path() const { return m_path; }

    // Whether a value of that name exists, of either type.
    bool valueExists(const QString& name) const;
    // The value when it exists and is a string; std::nullopt when it is missing or an integer.
    std::optional<QString> readString(const QString& name) const;
    // The value when it exists and is an integer; std::nullopt when it is missing or a string.
    // An unsigned 32-bit (DWORD) value is stored by its bit pattern: 0xFFFFFFFF reads back as -1.
    std::optional<qint32> readInteger(const QString& name) const;

    // Create or replace the value (of either previous type) and write the document. Throw KeyStoreError.
    void writeString(const QString& name, const QString& value);
    void writeInteger(const QString& name, qint32 value);
    // Remove the value and write the document; false (and nothing written) when there was none.
    // Throws KeyStoreError.
    bool deleteValue(const QString& name);

private:
    friend class KeyStore;
    StoreKey(std::shared_ptr<detail::KeyStoreHive> hive, QString path);

    std::shared_ptr<detail::KeyStoreHive> m_hive;
    QString m_path;
};

// One hive. Copies share the same document.
class KeyStore final {
public:
    // The hive kept in the given file. Nothing is read or created until first use.
    explicit KeyStore(const QString& filePath);

    // The user's hive, "current-user.json", and the machine's, "local-machine.json", both in the
    // "harvexa" folder of the generic configuration location ($XDG_CONFIG_HOME, usually ~/.config).
    static KeyStore currentUser();
    static KeyStore localMachine();
    // That folder, without a trailing slash.
    static QString folder();

    QString filePath() const;

    // The key at the path. Without `create`, std::nullopt when the key does not exist; with it, the
    // key and its missing parents are created and written (throws KeyStoreError). An empty path or
    // "\" is the hive's root, which always exists.
    std::optional<StoreKey> openKey(const QString& path, bool create);

private:
    std::shared_ptr<detail::KeyStoreHive> m_hive;
};

} // namespace hvx
