#pragma once

namespace hvx {

// What must happen before the application object exists for the web engine to start: as root (a
// fresh container) its sandbox cannot run, so it is turned off with a one-line notice on standard
// error; a normal user keeps it. Also shares OpenGL contexts, as the engine requires.
void PrepareWebEngine();

} // namespace hvx
