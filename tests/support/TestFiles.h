#pragma once

// Files as tests read them back.

#include <QByteArray>
#include <QString>

namespace hvx::test {

// The whole file; empty when it cannot be read (a test then fails on its content).
QByteArray ReadFileBytes(const QString& path);

} // namespace hvx::test
