/*
 * Runs a program until it exits or the timeout passes and collects its exit code and both output
 * streams. A crash or a timeout gives -1.
 */
#include <support/ProgramRun.h>

#include <QProcess>

namespace hvx::test {

ProgramRun RunProgram(const QString& program, const QStringList& arguments, int timeoutMs,
                      const QProcessEnvironment& environment)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    if (!process.waitForFinished(timeoutMs)) {
        // Once killed, the process is reaped with the default wait. Only standard error is
        // returned, so a timed-out run has empty output.
        process.kill();
        process.waitForFinished();
        return {-1, {}, process.readAllStandardError()};
    }
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAllStandardOutput(), process.readAllStandardError()};
}

} // namespace hvx::test
