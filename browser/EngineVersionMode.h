#pragma once

// The start-up step that records, once per executable name, which engine version mode the program's
// browser asks for: a 32-bit integer under the current user's FEATURE_BROWSER_EMULATION key, named
// after the executable's file name ("harvexa"). Later starts find the value and leave it alone.

#include <QString>

#include <functional>

class QWidget;

namespace hvx {

// The key, in the current user's hive of the key store.
inline const QString EngineVersionModeKey =
    QStringLiteral("Software\\Microsoft\\Internet Explorer\\Main\\FeatureControl\\FEATURE_BROWSER_EMULATION");

// Where the engine's version text comes from; an empty function asks the engine itself
// (qWebEngineChromiumVersion()). Tests pass their own.
using EngineVersionSource = std::function<QString()>;

// When the executable's value exists (of either type, whatever its number), does nothing more: no
// version is read, no message shown, nothing written. Otherwise shows the engine's version text in a
// message box, then its major version (the text before the first "."; empty without a ".") in a
// second one, and writes the value for that major version: "11" 11000, "10" 10000, "9" 9000,
// "8" 8000, anything else (also empty) 7000. The key is created when missing.
//
// The messages go through ShowMessage with `parent`. A key store that cannot be read or written
// throws KeyStoreError; nothing here catches it.
void RegisterEngineVersionMode(QWidget* parent = nullptr, const EngineVersionSource& engineVersion = {});

} // namespace hvx
