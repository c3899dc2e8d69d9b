#include <QFile>

#include <support/TestFiles.h>

namespace hvx::test {

QByteArray ReadFileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace hvx::test
