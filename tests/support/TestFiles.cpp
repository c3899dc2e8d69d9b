/*
 * Reads files back whole and copies a file beside itself under a name that does not exist yet.
 */
#include <QFile>
#include <QFileInfo>

#include <support/TestFiles.h>

using namespace Qt::StringLiterals;

namespace hvx::test {

QByteArray ReadFileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString CopyBeside(const QString& path)
{
    // Shared by every call in the process, so each copy takes a higher number than any earlier
    // one.
    static int copies = 0;
    QString copy;
    do
        copy = path + u".copy-"_s + QString::number(++copies);
    while (QFileInfo::exists(copy));
    return QFile::copy(path, copy) ? copy : QString();
}

} // namespace hvx::test
