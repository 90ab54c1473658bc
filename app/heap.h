#pragma once

// How the C library's heap keeps memory that the program frees.
namespace Heap {

// A fetch builds and drops lists of a few megabytes at a time. By default the
// heap hands such blocks back to the system as soon as they are freed, and the
// next fetch pays a page fault for every page again (more than the reading
// itself costs). Blocks of up to a few megabytes and a freed top of the heap
// of up to 16 MB are kept for reuse instead, for the whole process from the
// first call on. Each fetch calls it: start-up, with its own peak of memory,
// runs with the library's defaults.
void keepFreedBlocks();

} // namespace Heap
