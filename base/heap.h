#pragma once

// How the C library's heap keeps memory that the program frees.
namespace Heap {

// A fetch builds and drops lists of a few megabytes at a time. By default the
// heap hands such blocks back to the system as soon as they are freed, and the
// next fetch pays a page fault for every page again (more than the reading
// itself costs). Blocks of up to a few megabytes and a freed top of the heap
// of up to 16 MB are kept for reuse instead, for the whole process from the
// first call on. Each fetch calls it: start-up, with its own peak of memory,
// keeps the library's defaults for these.
void keepFreedBlocks();

// The web engine's browser side runs on many threads of this process. By
// default each thread that allocates gets an arena of its own, which keeps
// its freed blocks and the unused top of its heap to itself. One arena shared
// by all threads, for the whole run, holds close to a megabyte less at the
// start-up peak, at no cost in start-up time that shows. Call first thing in
// main(), before any thread starts.
void shareOneArena();

} // namespace Heap
