#pragma once

// Files a capture keeps on disk as it goes (its journal, its CSV output): each write is on the disk
// before the call returns, so a crash, a kill or a power cut loses nothing that was written.

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <stdexcept>

class QFile;
class QIODevice;

namespace hvx {

// Writes every byte to the device. A write may stop short (a full disk, a file size limit) without an
// error; writing the rest then fails, and the device's errorString() says why. False on failure.
bool WriteWhole(QIODevice& device, QByteArrayView bytes);

// A file a capture keeps on disk (the journal, the CSV output) that cannot be read or written.
// message() names the file and gives the reason, usually the system's own error text:
// "Cannot write /home/u/results.csv: No space left on device".
class CaptureFileError final : public std::runtime_error {
public:
    explicit CaptureFileError(const QString& message);
    QString message() const;
};

// A file that grows by appends, each on disk (written, flushed, fdatasync) before the call returns.
// The first content is written whole to a file beside the path ("<path>.part") and renamed over it,
// and the folder is synced, so a file already at the path is replaced only once there is something
// new to put there. A failed append cuts the file back to what it held before, so the next append
// still follows the last whole one; a failed first write or replace leaves the path as it was. The
// one exception is a folder that cannot be synced after the rename: the new file is then in place
// and appends follow it, but the call still throws, since a power cut may undo the rename.
// Not copyable; movable.
class DurableFile final {
public:
    // Writes an open file; false when a write fails (the file's errorString() then says why).
    using Writer = std::function<bool(QIODevice& file)>;

    // A file that does not exist yet for this run: nothing touches the disk until the first append.
    explicit DurableFile(QString path);
    // Goes on with the file at `path` after its first `keptBytes` bytes: whatever follows them is cut
    // off (and the cut synced) before anything is appended. Throws CaptureFileError.
    static DurableFile continueAfter(const QString& path, qint64 keptBytes);
    ~DurableFile();
    DurableFile(DurableFile&& other) noexcept;
    DurableFile& operator=(DurableFile&& other) noexcept;
    DurableFile(const DurableFile&) = delete;
    DurableFile& operator=(const DurableFile&) = delete;

    // Adds to the end; the first call of a new file writes it beside the path and renames it over the
    // path. Returns once the bytes are on disk; throws CaptureFileError otherwise.
    void append(const QByteArray& bytes);
    void append(const Writer& write);
    // Replaces the whole file atomically with what `write` writes (beside the path, synced, renamed
    // over it); later appends follow it. Throws CaptureFileError; the file is then unchanged.
    void replace(const Writer& write);
    // Deletes the file; nothing happens when this run never wrote it. Throws CaptureFileError when the
    // file is there and cannot be deleted.
    void remove();

    QString path() const { return m_path; }
    // Whether this run has put the file on disk (and not removed it since).
    bool exists() const { return m_file != nullptr; }

private:
    void writeBesideAndRename(const Writer& write);

    QString m_path;
    std::unique_ptr<QFile> m_file;
    // The size of the file after the last whole append: a failed append is cut back to it.
    qint64 m_size = 0;
};

} // namespace hvx
