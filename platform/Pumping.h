#pragma once

// Waits that keep the user interface alive. Everything in Harvexa runs on the GUI thread, so a long
// wait must keep delivering events: that is how STOP and every other command stay live during a
// capture run.

#include <QtGlobal>

namespace hvx {

// Waits `ms` milliseconds in an event loop that a precise timer ends, delivering every event as it
// comes. A wait of 0 returns at once without delivering anything. Without an application object it
// simply sleeps.
void WaitPumping(quint32 ms);

// Delivers the events waiting now, once, and returns.
void ProcessPendingMessages();

} // namespace hvx
