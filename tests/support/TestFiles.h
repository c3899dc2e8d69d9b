#pragma once

// Files as tests read them back.

#include <QByteArray>
#include <QString>

namespace hvx::test {

// The whole file; empty when it cannot be read (a test then fails on its content).
QByteArray ReadFileBytes(const QString& path);

// Copies the file next to itself under a name this process has not used ("<file>.copy-<n>") and returns
// the copy's path; empty when it cannot be copied. QSettings caches a file by its name for the whole
// process, so a settings file read through a copy is parsed from the bytes on the disk, as a later run
// would read it.
QString CopyBeside(const QString& path);

} // namespace hvx::test
