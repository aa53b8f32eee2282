#include "platform/HeapRules.h"

#include <malloc.h>

namespace vnk {

void setHeapRules()
{
    // Blocks of a megabyte or more (a record's text, its page, a picture)
    // get pages of their own and give them back when freed. Left to itself
    // the library raises this bound to the largest block freed so far, and
    // the next large blocks come from the heap and leave holes in it.
    mallopt(M_MMAP_THRESHOLD, 1024 * 1024);
    // The browser engine runs dozens of threads in this process; each would
    // get an arena of its own, each keeping free memory of its own.
    mallopt(M_ARENA_MAX, 2);
}

void trimHeap()
{
    malloc_trim(0);
}

} // namespace vnk
