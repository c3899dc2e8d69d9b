#include "Pumping.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <chrono>

namespace hvx {

void WaitPumping(quint32 ms)
{
    if (ms == 0)
        return;
    if (!QCoreApplication::instance()) {
        QThread::msleep(ms);
        return;
    }
    // An event loop that a timer ends: events are handled as they come, not every 10 ms.
    QEventLoop loop;
    QTimer::singleShot(std::chrono::milliseconds(ms), Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::AllEvents);
}

void ProcessPendingMessages()
{
    if (QCoreApplication::instance())
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

} // namespace hvx
