#pragma once

// The program itself run as a child process, as a user or a script runs it, for tests that check
// its exit status and what it printed.

#include <QByteArray>
#include <QProcessEnvironment>
#include <QStringList>

namespace hvx::test {

struct ProgramRun {
    int exitCode = -1; // -1 when it crashed or did not finish in time
    QByteArray out;
    QByteArray err;
};

// Runs `program` and waits up to `timeoutMs` for it; one that does not finish in time is killed and
// gives exit code -1 with what it printed on standard error so far. The environment defaults to this
// process's own.
ProgramRun RunProgram(const QString& program, const QStringList& arguments, int timeoutMs,
                      const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());

} // namespace hvx::test
