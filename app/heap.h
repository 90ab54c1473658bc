#pragma once

// How the C library's heap keeps memory that the program frees.
namespace Heap {

// A fetch builds and drops lists of a few megabytes at a time. By default the
// heap hands such blocks back to the system as soon as they are freed, and the
// next fetch pays a page fault for every page again (more than the reading
// itself costs). Blocks of up to a few megabytes and a freed top of the heap
// of up to 16 MB are kept for reuse instead. Call once, first thing in main().
void keepFreedBlocks();

} // namespace Heap
