#pragma once

// Behaviours Harvexa keeps only because the program it replaces had them, gathered in one library so
// that they are easy to find, and easy to drop once nobody relies on them. Each has a header of its
// own:
//
//   EngineVersionMode.h  At the first start, the browser's engine version is shown in two message
//                        boxes and recorded in the settings file's [EngineVersionMode] section.
//                        Kept because users know the two boxes from the first start, and settings
//                        files of earlier versions carry the value; nothing reads it back.
//   FloatingPoint.h      The x87 floating-point control word, set when the program starts (0x133F)
//                        and when the window shows (0x1332). On this platform it changes only long
//                        double arithmetic, which Harvexa does not use; kept so that a number any
//                        component rounds comes out as it did.
//   SecurityZones.h      The security zone of an address (Computer, Local intranet, Internet) with its
//                        icon, shown in the status bar. Kept because users read the zone there; the
//                        zones decide nothing.

#include <emulation/EngineVersionMode.h>
#include <emulation/FloatingPoint.h>
#include <emulation/SecurityZones.h>
