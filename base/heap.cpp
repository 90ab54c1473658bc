#include "base/heap.h"

#include <malloc.h>

void Heap::keepFreedBlocks()
{
    // Answers (up to 64 MB) and bigger blocks still come straight from the system.
    mallopt(M_MMAP_THRESHOLD, 4 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 16 * 1024 * 1024);
}

void Heap::shareOneArena()
{
    mallopt(M_ARENA_MAX, 1);
}
