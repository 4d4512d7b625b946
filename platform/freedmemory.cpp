#include "platform/freedmemory.h"

#include <cstdlib> // names the C library, through <features.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

void FreedMemory::release()
{
#if defined(__GLIBC__)
    // Every arena, the other threads' too, and the free pages inside the heap, not only its top.
    malloc_trim(0);
#endif
}
