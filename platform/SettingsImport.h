#pragma once

// Older versions kept the user's settings in a JSON document, "current-user.json" in the same folder as
// today's INI file, under registry-like key paths:
//
//     {"keys": {"Software\\HVX-US-YP\\Main": {"Timer": {"type": "dword", "data": 3},
//                                             "Interface": {"type": "string", "data": "Luna"}}}}
//
// They are carried over into the INI file once, on the first start that finds no INI file, and the
// document is then renamed to "current-user.json.imported": it is kept for the user to look at, but
// nothing reads it again, and removing the INI file later resets the settings instead of bringing the
// old ones back.

#include <QString>

namespace hvx {

class SettingsFile;

// The older document's name in SettingsFile::folder().
inline constexpr QStringView OlderSettingsFileName = u"current-user.json";

// When `target`'s file does not exist and the document at `jsonPath` does, writes the values of the two
// keys the program used: "\Software\HVX-US-YP\Main" into SettingsFile::MainGroup and
// "\Software\Microsoft\Internet Explorer\Main\FeatureControl\FEATURE_BROWSER_EMULATION" into
// SettingsFile::EngineVersionModeGroup, each under its name as stored and with its type, all in one
// write; then renames the document to "<document>.imported". Key paths match without regard to case,
// with or without the leading backslash, as the older store matched them. A value that is not a
// string or a 32-bit integer is left out (it read as missing before, too), and so is every other key.
//
// Nothing is thrown: a document that is not JSON of that shape, or an INI file that cannot be written,
// leaves the document where it is, with a warning, and the settings take their defaults. Returns true
// when the document was carried over and renamed.
bool ImportOlderSettings(const QString& jsonPath, SettingsFile& target);

} // namespace hvx
