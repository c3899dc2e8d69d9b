#pragma once

// Header-only, for tests that link Qt Widgets: the mouse dragging a splitter's handle.

#include <QCoreApplication>
#include <QMouseEvent>
#include <QSplitter>

namespace hvx::test {

// The mouse drags the handle before splitter widget `index` by `dx` pixels: press, move, release.
inline void dragSplitterHandle(QSplitter* splitter, int index, int dx)
{
    QWidget* handle = splitter->handle(index);
    const QPoint from(handle->width() / 2, handle->height() / 2);
    const QPoint to = from + QPoint(dx, 0);
    QMouseEvent press(QEvent::MouseButtonPress, from, handle->mapToGlobal(from), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(handle, &press);
    QMouseEvent move(QEvent::MouseMove, to, handle->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(handle, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, to, handle->mapToGlobal(to), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(handle, &release);
}

} // namespace hvx::test
