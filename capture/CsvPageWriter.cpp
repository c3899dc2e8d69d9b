#include "CsvPageWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <utility>

#include "Export.h"

using namespace Qt::StringLiterals;

namespace hvx {

QString CsvPageWriter::checkWritable(const QString& path)
{
    const QFileInfo target(path);
    const QFileInfo folder(target.absolutePath());
    if (!folder.exists())
        return u"the folder %1 does not exist"_s.arg(QDir::toNativeSeparators(folder.absoluteFilePath()));
    if (!folder.isDir())
        return u"%1 is not a folder"_s.arg(QDir::toNativeSeparators(folder.absoluteFilePath()));
    if (target.isDir())
        return u"%1 is a folder"_s.arg(QDir::toNativeSeparators(target.absoluteFilePath()));
    if (target.exists()) {
        // Opened for appending, the file is neither truncated nor touched: nothing is written.
        QFile existing(path);
        if (!existing.open(QIODevice::WriteOnly | QIODevice::Append))
            return existing.errorString();
    }
    // The file is written beside its path and renamed over it, so the folder must take new files.
    QTemporaryFile probe(folder.absoluteFilePath() + u"/.harvexa-XXXXXX"_s);
    if (!probe.open())
        return u"no file can be created in the folder %1: %2"_s.arg(
            QDir::toNativeSeparators(folder.absoluteFilePath()), probe.errorString());
    return {};
}

CsvPageWriter::CsvPageWriter(QString path, CsvOptions options) : m_file(std::move(path)), m_options(options) {}

bool CsvPageWriter::write(QIODevice& file, const ListingRecords& records, bool startsFile) const
{
    // The mark and the column names belong to the file's start only, never to an appended page.
    return (!startsFile || !m_options.byteOrderMark || WriteCsvByteOrderMark(file)) &&
           (!startsFile || !m_options.columnNames || WriteCsvHeader(file)) && WriteCsvRecords(file, records);
}

void CsvPageWriter::appendRecords(const ListingRecords& records)
{
    // Only the run's first write starts the file.
    const bool first = !m_file.exists();
    m_file.append([this, &records, first](QIODevice& file) { return write(file, records, first); });
}

void CsvPageWriter::rewrite(const ListingRecords& records)
{
    m_file.replace([this, &records](QIODevice& file) { return write(file, records, true); });
}

} // namespace hvx
