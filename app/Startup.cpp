#include "Startup.h"

#include <app/Appearance.h>
#include <platform/Dialogs.h>

#include <QCoreApplication>

#include <unistd.h>

#include <cstdio>

namespace hvx {

void PrepareWebEngine()
{
    if (geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX")) {
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        std::fputs("harvexa: running as root, so the web engine's sandbox is off\n", stderr);
    }
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

bool ApplyStartStyle(StyleEngine& styles, const QString& name)
{
    if (styles.setStyle(name))
        return true;
    ShowMessage(nullptr, MessageKind::Error, QStringLiteral("Style '%1' not found").arg(name),
                QMessageBox::Close);
    return false;
}

} // namespace hvx
