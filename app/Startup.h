#pragma once

class QString;

namespace hvx {

class StyleEngine;

// What must happen before the application object exists for the web engine to start: as root (a
// fresh container) its sandbox cannot run, so it is turned off with a one-line notice on standard
// error; a normal user keeps it. Also shares OpenGL contexts, as the engine requires.
void PrepareWebEngine();

// The look the program starts in, before the stored one is read. An unknown name is said in an error
// box ("Style 'NAME' not found") and the current look stays. False when the style was not set.
bool ApplyStartStyle(StyleEngine& styles, const QString& name);

} // namespace hvx
