// Saves pictures of the main window and the status window, rendered off screen, so that the layout
// can be checked by eye:  QT_QPA_PLATFORM=offscreen harvexa-windowshot DIR [WIDTHxHEIGHT]
// writes DIR/harvexa-window.png and DIR/harvexa-status.png.

#include <app/MainWindow.h>
#include <app/StatusWindow.h>

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QRegularExpression>

#include <cstdio>

using namespace Qt::StringLiterals;

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() < 2) {
        std::fputs("usage: harvexa-windowshot DIR [WIDTHxHEIGHT]\n", stderr);
        return 1;
    }
    const QDir dir(arguments.at(1));

    hvx::MainWindow window;
    if (arguments.size() > 2) {
        // The whole argument must be two runs of digits joined by "x": "1600x900" sizes the window
        // to 1600 by 900, and "1600 x 900" is refused.
        const QRegularExpressionMatch size = QRegularExpression(u"^(\\d+)x(\\d+)$"_s).match(arguments.at(2));
        if (!size.hasMatch()) {
            std::fputs("harvexa-windowshot: size must look like 1600x900\n", stderr);
            return 1;
        }
        window.resize(size.captured(1).toInt(), size.captured(2).toInt());
    }
    window.show();
    // Pending show and layout events are handled first, so that the grab below sees the laid-out
    // window.
    QCoreApplication::processEvents();

    // The status window is parented to the main window.
    hvx::StatusWindow status(&window);
    status.setMessage(u"The page is loading..."_s);
    status.show();
    QCoreApplication::processEvents();

    const QString windowFile = dir.filePath(u"harvexa-window.png"_s);
    const QString statusFile = dir.filePath(u"harvexa-status.png"_s);
    // When the main window's picture cannot be saved, the status picture is not tried. The .png
    // suffix chooses the format.
    if (!window.grab().save(windowFile) || !status.grab().save(statusFile)) {
        std::fputs("harvexa-windowshot: cannot write the pictures\n", stderr);
        return 1;
    }
    // On success, the two paths are printed one per line.
    std::printf("%s\n%s\n", qPrintable(windowFile), qPrintable(statusFile));
    return 0;
}
