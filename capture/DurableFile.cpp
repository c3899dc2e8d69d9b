#include "DurableFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

using namespace Qt::StringLiterals;

namespace hvx {

namespace {

QString cannotWrite(const QString& path, const QString& reason)
{
    return u"Cannot write %1: %2"_s.arg(QDir::toNativeSeparators(path), reason);
}

// Flushing only hands the bytes to the system; fdatasync is what puts them on the disk.
bool syncToDisk(QFile& file, QString& reason)
{
    if (!file.flush()) {
        reason = file.errorString();
        return false;
    }
    if (::fdatasync(file.handle()) != 0) {
        reason = qt_error_string(errno);
        return false;
    }
    return true;
}

// Cuts the file back to `size` and writes on from there: a file written beside the path is not opened
// for appending, so its position must follow the cut.
bool cutBack(QFile& file, qint64 size)
{
    return file.resize(size) && file.seek(size);
}

// A rename lives in the folder, so the folder must be synced too, or a power cut can bring the old
// file back.
bool syncFolderOf(const QString& path, QString& reason)
{
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    const int descriptor = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) {
        reason = qt_error_string(errno);
        return false;
    }
    // Some file systems cannot sync a folder at all (EINVAL); the rename is then as safe as they
    // make it, and refusing every capture there would help nobody.
    const bool synced = ::fsync(descriptor) == 0 || errno == EINVAL;
    if (!synced)
        reason = qt_error_string(errno);
    ::close(descriptor);
    return synced;
}

} // namespace

bool WriteWhole(QIODevice& device, QByteArrayView bytes)
{
    while (!bytes.isEmpty()) {
        const qint64 written = device.write(bytes.data(), bytes.size());
        if (written <= 0)
            return false;
        bytes = bytes.sliced(written);
    }
    return true;
}

CaptureFileError::CaptureFileError(const QString& message) : std::runtime_error(message.toStdString()) {}

QString CaptureFileError::message() const
{
    return QString::fromStdString(what());
}

DurableFile::DurableFile(QString path) : m_path(std::move(path)) {}

DurableFile::~DurableFile() = default;
DurableFile::DurableFile(DurableFile&& other) noexcept = default;
DurableFile& DurableFile::operator=(DurableFile&& other) noexcept = default;

DurableFile DurableFile::continueAfter(const QString& path, qint64 keptBytes)
{
    DurableFile result(path);
    auto file = std::make_unique<QFile>(path);
    // Append keeps what is there; Unbuffered sends every write straight to the system, so a failed
    // one is seen at once and nothing lingers in a buffer after the file is cut back.
    if (!file->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        throw CaptureFileError(cannotWrite(path, file->errorString()));
    if (file->size() != keptBytes) {
        QString reason;
        if (!cutBack(*file, keptBytes))
            throw CaptureFileError(cannotWrite(path, file->errorString()));
        if (!syncToDisk(*file, reason))
            throw CaptureFileError(cannotWrite(path, reason));
    }
    result.m_file = std::move(file);
    result.m_size = keptBytes;
    return result;
}

void DurableFile::append(const QByteArray& bytes)
{
    append([&bytes](QIODevice& file) { return WriteWhole(file, bytes); });
}

void DurableFile::append(const Writer& write)
{
    if (!m_file) {
        writeBesideAndRename(write);
        return;
    }
    QFile& file = *m_file;
    // An earlier failure whose cut-back failed as well: the torn bytes must go before anything
    // follows them, or they would sit in the middle of the file.
    if (file.size() != m_size && !cutBack(file, m_size))
        throw CaptureFileError(cannotWrite(m_path, file.errorString()));
    QString reason;
    if (!write(file))
        reason = file.errorString();
    else if (syncToDisk(file, reason))
        m_size = file.size();
    if (!reason.isEmpty()) {
        cutBack(file, m_size);
        throw CaptureFileError(cannotWrite(m_path, reason));
    }
}

void DurableFile::replace(const Writer& write)
{
    writeBesideAndRename(write);
}

void DurableFile::writeBesideAndRename(const Writer& write)
{
    const QString partPath = m_path + u".part"_s;
    auto part = std::make_unique<QFile>(partPath);
    if (!part->open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        throw CaptureFileError(cannotWrite(m_path, part->errorString()));
    QString reason;
    if (!write(*part))
        reason = part->errorString();
    else
        syncToDisk(*part, reason);
    // Unlike QFile::rename, rename(2) replaces a file already at the path in one step: there is
    // never a moment without either file.
    if (reason.isEmpty() &&
        ::rename(QFile::encodeName(partPath).constData(), QFile::encodeName(m_path).constData()) != 0)
        reason = qt_error_string(errno);
    if (!reason.isEmpty()) {
        part->remove();
        throw CaptureFileError(cannotWrite(m_path, reason));
    }
    // The open file follows its rename, so later appends go to the file at the path.
    m_size = part->size();
    m_file = std::move(part);
    if (!syncFolderOf(m_path, reason))
        throw CaptureFileError(
            u"Cannot sync the folder of %1: %2"_s.arg(QDir::toNativeSeparators(m_path), reason));
}

void DurableFile::remove()
{
    if (!m_file)
        return;
    // The open file still carries the name it was written under, so the path is removed by name.
    m_file.reset();
    m_size = 0;
    QFile file(m_path);
    if (!file.remove())
        throw CaptureFileError(
            u"Cannot delete %1: %2"_s.arg(QDir::toNativeSeparators(m_path), file.errorString()));
}

} // namespace hvx
