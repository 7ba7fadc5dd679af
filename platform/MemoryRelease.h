// Giving freed memory back to the system. The allocator keeps memory that was freed, all the more
// when it was allocated on one thread and freed on others; after a playback has freed its frames
// and pictures, that memory is returned, so that the player's resident size does not grow from
// one playback to the next.
#pragma once

// Returns the free memory the allocator holds to the system; does nothing where the C library
// cannot.
void returnFreedMemory();
