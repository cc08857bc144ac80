#pragma once
// Hands memory the program has freed back to the system. The C library keeps freed blocks for
// later allocations, and they count as the process's resident memory until it returns them;
// after a step that freed much (the loading screen gone, a change of screen, a scenery's
// pictures given up) most of them are not asked for again soon.

namespace engine {

// Returns the free memory the allocator holds where the C library can (glibc); elsewhere it
// does nothing. It walks the allocator's free blocks (a millisecond or so): for moments of
// change, not for every frame.
void returnFreeMemory();

}  // namespace engine
