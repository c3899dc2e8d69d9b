#include "WorkingSet.h"

#include <platform/Pumping.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace hvx {

void TrimWorkingSet()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
    ProcessPendingMessages();
}

} // namespace hvx
