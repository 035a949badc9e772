#include "platform/heap_setup.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

void setUpHeap() {
#if defined(__GLIBC__)
    mallopt(M_ARENA_MAX, 2);
#endif
}
