#pragma once

namespace hvx {

// Hands the memory the heap no longer uses back to the system before a long run or a large save,
// then delivers the pending events once. Failure is harmless and ignored.
void TrimWorkingSet();

} // namespace hvx
