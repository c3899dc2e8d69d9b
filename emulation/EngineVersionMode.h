#pragma once

// The start-up step that records, once per executable name, which engine version mode the program's
// browser asks for: an integer in the "EngineVersionMode" section of the user's settings file
// (SettingsFile::user()), named after the executable's file name ("harvexa"). Later starts find the
// value and leave it alone.

#include <QString>

#include <functional>

class QWidget;

namespace hvx {

// Where the engine's version text comes from; an empty function asks the engine itself
// (qWebEngineChromiumVersion()). Tests pass their own.
using EngineVersionSource = std::function<QString()>;

// When the executable's value exists (whatever its text), does nothing more: no
// version is read, no message shown, nothing written. Otherwise shows the engine's version text in a
// message box, then its major version (the text before the first "."; empty without a ".") in a
// second one, and writes the value for that major version: "11" 11000, "10" 10000, "9" 9000,
// "8" 8000, anything else (also empty) 7000. The file and its section are created when missing.
//
// The messages go through ShowMessage with `parent`. A settings file that cannot be read or written
// throws SettingsError before any message is shown; nothing here catches it.
void RegisterEngineVersionMode(QWidget* parent = nullptr, const EngineVersionSource& engineVersion = {});

} // namespace hvx
