/*
 * Prepares the web engine's start and keeps its start-up notices off standard error.
 * SilenceEngineNotices gives Chromium the flags from QuietChromiumFlags and installs
 * dropEngineNotices. That handler asks IsEngineNotice about each message and passes every other
 * one to the handler that was installed before it. PrepareWebEngine and SilenceEngineNotices both
 * act before the application object exists.
 */
#include "Startup.h"

#include <app/Appearance.h>
#include <platform/Dialogs.h>

#include <QByteArrayList>
#include <QCoreApplication>
#include <QString>

#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstring>

using namespace Qt::StringLiterals;

namespace hvx {

namespace {

// The notices that Qt WebEngine, the platform plugins and Qt Core give without a category.
constexpr std::array<QStringView, 5> UncategorisedNotices{
    u"Sandboxing disabled by user.",
    u"No suitable graphics backend found",
    u"WebEngineContext used before QtWebEngineCore::initialize()",
    u"This plugin does not support ",
    u"QStandardPaths: ",
};

// The handler that was in place before dropEngineNotices, as returned by qInstallMessageHandler;
// every message that is not dropped goes on to it.
QtMessageHandler s_nextHandler = nullptr;

void dropEngineNotices(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (!IsEngineNotice(type, context.category, message))
        s_nextHandler(type, context, message);
}

bool isLoggingSwitch(const QByteArray& flag)
{
    for (const char* name : {"--enable-logging", "--disable-logging", "--log-level", "--v", "--vmodule"}) {
        const qsizetype length = qsizetype(std::strlen(name));
        // Matches only a whole switch: for "--v" the character after the name must be '=' or the
        // end, so "--v=1" matches "--v" while "--vmodule=x" matches only "--vmodule".
        if (flag.startsWith(name) && (flag.size() == length || flag.at(length) == '='))
            return true;
    }
    return false;
}

} // namespace

void PrepareWebEngine()
{
    // An explicit setting of the variable is left alone, whatever its value.
    if (geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX")) {
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        std::fputs("harvexa: running as root, so the web engine's sandbox is off\n", stderr);
    }
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

bool IsEngineNotice(QtMsgType type, const char* category, const QString& message)
{
    if (type == QtCriticalMsg || type == QtFatalMsg)
        return false;
    // Any "qt." category is dropped whatever its text. A null or "default" category goes on to the
    // text match, and any other category is kept.
    if (category && std::strncmp(category, "qt.", 3) == 0)
        return true;
    if (category && std::strcmp(category, "default") != 0)
        return false;
    const QStringView text = QStringView(message).trimmed();
    for (QStringView notice : UncategorisedNotices) {
        if (text.startsWith(notice))
            return true;
    }
    return false;
}

QByteArray QuietChromiumFlags(const QByteArray& userFlags)
{
    // simplified() leaves single spaces, so split(' ') yields no empty flags; a logging switch
    // returns the user's text as it was given, not the simplified one.
    const QByteArray given = userFlags.simplified();
    for (const QByteArray& flag : given.split(' ')) {
        if (isLoggingSwitch(flag))
            return userFlags;
    }
    const QByteArray quiet = "--disable-logging --log-level=3";
    // "" gives "--disable-logging --log-level=3", and "--no-sandbox" gives "--no-sandbox
    // --disable-logging --log-level=3".
    return given.isEmpty() ? quiet : given + ' ' + quiet;
}

void SilenceEngineNotices()
{
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", QuietChromiumFlags(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS")));
    s_nextHandler = qInstallMessageHandler(dropEngineNotices);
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
