#pragma once
// Bullet's heap. Bullet takes its memory through btAlignedAlloc (contact
// manifolds, the arrays of compound pairs, the pair cache); the physics
// folder installs its own functions there for the whole process, before
// Bullet allocates anything. Freed blocks up to 64 KiB are kept in
// lists by size and handed out again, so a world that keeps making and
// dropping the same kinds of pairs (a truck driving past obstacles, cargo
// touching and parting) stops asking the system for memory once it has
// settled. Blocks over 64 KiB go straight to the system.
#include <cstdint>

namespace haul {

struct BulletHeapCounts {
    uint64_t allocations = 0;  // Bullet's asks
    uint64_t fromSystem = 0;   // of those, the ones the kept blocks could not serve
};

BulletHeapCounts BulletHeap();

// True: the heap is installed (as the program starts). A file that makes
// Bullet objects names it at namespace scope, which links the heap in.
bool BulletHeapInstalled();

}  // namespace haul
