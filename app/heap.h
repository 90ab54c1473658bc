#pragma once

// How the C library's heap keeps memory that the program frees.
namespace Heap {

// A fetch builds and drops lists of a few megabytes at a time. By default the
// heap hands such blocks back to the system as soon as they are freed, and the
// next fetch pays a page fault for every page again (more than the reading
// itself costs). Blocks of up to a few megabytes and a freed top of the heap
// of up to 16 MB are kept for reuse instead, for the whole process from the
// first call on. Each fetch calls it: start-up, with its own peak of memory,
// runs with keepStartUpLean's settings instead.
void keepFreedBlocks();

// Start-up: the web engine's browser side runs on many threads of this
// process, and by default the first allocation of each thread opens an arena
// of its own, which keeps its freed memory apart from all others. One arena
// shares it instead. The threshold for blocks that come straight from the
// system stays at its default, but no longer grows when such a block is freed:
// a growing one also raises the level at which a freed top of the heap goes
// back to the system. Together about a megabyte less at the start-up peak.
// Call first thing in main(), before any thread starts.
void keepStartUpLean();

} // namespace Heap
