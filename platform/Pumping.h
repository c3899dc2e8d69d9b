#pragma once

// Waits that keep the user interface alive. Everything in Harvexa runs on the GUI thread, so a long
// wait must keep delivering events: that is how STOP and every other command stay live during a
// capture run.

#include <QtGlobal>

namespace hvx {

// Waits `ms` milliseconds by a monotonic clock, delivering every pending event and sleeping 10 ms
// between rounds. A wait of 0 returns at once without delivering anything. Without an application
// object it simply sleeps.
void WaitPumping(quint32 ms);

// Delivers the events waiting now, once, and returns.
void ProcessPendingMessages();

} // namespace hvx
