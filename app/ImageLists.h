#pragma once

// The window's two picture lists. Buttons refer to pictures by their place in a list, so the order
// below is fixed: the capture run switches its button between ToolBarImage::CaptureRunning and
// ToolBarImage::CaptureIdle by index.

#include <QList>

class QIcon;

namespace hvx {

// Places in ImageListToolBar(): the navigation and capture tool bars.
namespace ToolBarImage {
enum : int {
    CaptureRunning = 0, // shown while a Capture press is being handled
    Back = 1,
    Forward = 2,
    Stop = 3,
    Refresh = 4,
    Home = 5,
    Directory = 6,
    Pictures = 7,
    CaptureIdle = 8,
    Split = 9,
    Timer = 10,
    Data = 11,
    Count = 12,
};
} // namespace ToolBarImage

// Places in ImageListObjectView(): the results tool bars.
namespace ObjectViewImage {
enum : int {
    RemoveDuplicates = 0,
    Clear = 1,
    Save = 2,
    Count = 3,
};
} // namespace ObjectViewImage

// Pictures of the navigation and capture tool bars, ToolBarImage::Count of them in ToolBarImage order.
QList<QIcon> makeImageListToolBar();

// Pictures of the results tool bars, ObjectViewImage::Count of them in ObjectViewImage order.
QList<QIcon> makeImageListObjectView();

} // namespace hvx
