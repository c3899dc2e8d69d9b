#pragma once

// The user's settings between runs: one INI file, read and written through QSettings, of named values
// in sections ("groups"):
//
//     [Main]
//     Interface=Luna
//     Timer=3
//
//     [EngineVersionMode]
//     harvexa=11000
//
// INI keeps no types: every value is text, and the type is told by the text. A string value is any
// plain text. An integer value is text that is a whole decimal number of the 32-bit signed range: an
// optional "-" and digits, nothing else ("640", "-5", "007"; not "+5", "6.4e2", "0x280", "640px" or
// " 640" in quotes). So "640" reads as either type, "640px" only as a string. A value that QSettings
// reads as something other than text (a list such as "a, b", "@ByteArray(...)", "@Variant(...)") is of
// neither type. Reading a value as a type it is not finds nothing, as for a missing one.
//
// Every write goes to the disk at once: QSettings replaces the file through QSaveFile (a new file
// renamed over the old one), so a crash never leaves half a file behind; the write is synced and its
// status checked. A write that did not reach the disk throws SettingsError and is not read back either.
// Every operation opens the file anew (QSettings reads it again once its size or time has changed), so
// several objects over one file, in this process or another, see each other's changes; the last writer
// of a value wins.
//
// A file that QSettings cannot parse (FormatError: a section header without "]", a line that is neither
// "name=value" nor a ";" comment, a binary file) is renamed to "<file>.corrupt-<timestamp>" as soon as
// it is found, with one warning, and reads as empty, so that every setting takes its default; the next
// write starts a new file. A file that cannot be read at all reads as empty, with one warning.
//
// Not thread-safe: use an object and its copies from one thread.

#include <QList>
#include <QString>

#include <memory>
#include <optional>
#include <stdexcept>
#include <variant>

class QSettings;

namespace hvx {

// A settings file that cannot take a write: the folder cannot be created, the file cannot be written,
// or a damaged file cannot be kept aside.
class SettingsError final : public std::runtime_error {
public:
    explicit SettingsError(const QString& message);
    QString message() const { return m_message; }

private:
    QString m_message;
};

class SettingsFile final {
public:
    // The sections of the user's file, named here because the carry-over of older versions' settings
    // maps onto them.
    static constexpr QStringView MainGroup = u"Main";
    static constexpr QStringView EngineVersionModeGroup = u"EngineVersionMode";

    using Value = std::variant<QString, qint32>;
    struct Entry {
        QString group;
        QString name;
        Value value;
    };

    // The file at the given path. Nothing is read or created until first use.
    explicit SettingsFile(const QString& filePath);

    // The user's file, "harvexa.ini" in folder(). When it does not exist yet, the settings an older
    // version kept in that folder are carried over first (see SettingsImport.h).
    static SettingsFile user();
    // The "harvexa" folder of the generic configuration location: $XDG_CONFIG_HOME, or ~/.config when
    // that is unset. Without a trailing slash.
    static QString folder();

    QString filePath() const;

    // Whether the group holds any value.
    bool groupExists(QStringView group) const;
    // Whether the value exists, whatever its text.
    bool contains(QStringView group, const QString& name) const;
    // The value when it is text; std::nullopt when it is missing or not text.
    std::optional<QString> readString(QStringView group, const QString& name) const;
    // The value when its text is a 32-bit integer (see above); std::nullopt otherwise.
    std::optional<qint32> readInteger(QStringView group, const QString& name) const;

    // Creates or replaces the values (of either previous type), all in one write of the file. Throws
    // SettingsError.
    void write(const QList<Entry>& entries);
    void writeString(QStringView group, const QString& name, const QString& value);
    void writeInteger(QStringView group, const QString& name, qint32 value);

    // Throws SettingsError unless a write could reach the file now (its folder is created when
    // missing), for a caller that must know before it asks the user anything.
    void checkWritable() const;

private:
    struct State;

    // The file as it is now, or nullptr (and `problem` set) when it cannot be used.
    std::unique_ptr<QSettings> open(QString& problem) const;
    std::unique_ptr<QSettings> openForReading() const;
    std::unique_ptr<QSettings> openForWriting() const;
    std::optional<QString> text(QStringView group, const QString& name) const;

    std::shared_ptr<State> m_state;
};

} // namespace hvx
