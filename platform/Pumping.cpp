#include "Pumping.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

namespace hvx {

void WaitPumping(quint32 ms)
{
    const QDeadlineTimer deadline(qint64(ms), Qt::PreciseTimer);
    while (!deadline.hasExpired()) {
        ProcessPendingMessages();
        QThread::msleep(10);
    }
}

void ProcessPendingMessages()
{
    if (QCoreApplication::instance())
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

} // namespace hvx
