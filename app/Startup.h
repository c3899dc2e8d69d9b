#pragma once

#include <QtGlobal>

class QByteArray;
class QString;

namespace hvx {

class StyleEngine;

// What must happen before the application object exists for the web engine to start: as root (a
// fresh container) its sandbox cannot run, so it is turned off with a one-line notice on standard
// error; a normal user keeps it. Also shares OpenGL contexts, as the engine requires.
void PrepareWebEngine();

// Whether a message is one of the start-up notices of the web engine, the platform plugin or Qt
// itself that a user can do nothing about: Qt's own categories ("qt.webenginecontext: ... Init
// Parameters"), and, without a category, the engine's "Sandboxing disabled by user.", "No suitable
// graphics backend found", "WebEngineContext used before ...", a platform plugin's "This plugin does
// not support propagateSizeHints()" and "QStandardPaths: XDG_RUNTIME_DIR not set ...". Critical and
// fatal messages never are; neither is any of the program's own warnings.
bool IsEngineNotice(QtMsgType type, const char* category, const QString& message);

// The Chromium switches the engine starts with: the user's own (QTWEBENGINE_CHROMIUM_FLAGS) followed
// by the ones that keep Chromium's log off standard error. Flags that already say how Chromium logs
// (--enable-logging, --disable-logging, --log-level, --v, --vmodule) are the user's choice and are
// given back unchanged.
QByteArray QuietChromiumFlags(const QByteArray& userFlags);

// Keeps the engine's notices off standard error for the rest of the run: a message handler drops
// those IsEngineNotice() names and hands every other message to the handler before it, and Chromium
// is started with QuietChromiumFlags(). Call before the application object exists, once.
void SilenceEngineNotices();

// The look the program starts in, before the stored one is read. An unknown name is said in an error
// box ("Style 'NAME' not found") and the current look stays. False when the style was not set.
bool ApplyStartStyle(StyleEngine& styles, const QString& name);

} // namespace hvx
