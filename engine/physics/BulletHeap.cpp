#include "engine/physics/BulletHeap.h"

#include <LinearMath/btAlignedAllocator.h>

#include <cstddef>
#include <cstdlib>
#include <mutex>

namespace haul {

namespace {

// Size classes of 32 bytes up to 32 << (kClasses - 1); a block's class sits
// in a header before it, which keeps malloc's 16-byte alignment.
constexpr int kClasses = 12;  // 32 B .. 64 KiB
constexpr size_t kSmallest = 32;
constexpr size_t kHeader = 16;
constexpr int kLarge = -1;

struct FreeBlock {
    FreeBlock* next;
};

struct Heap {
    std::mutex lock;
    FreeBlock* lists[kClasses] = {};
    uint64_t allocations = 0;
    uint64_t fromSystem = 0;
    unsigned char* reserve = nullptr;  // the block the first kept blocks were carved from
};

// Never destroyed: Bullet's objects may be freed after the statics at exit.
Heap& TheHeap() {
    static Heap* heap = new Heap;
    return *heap;
}

int ClassOf(size_t size) {
    size_t block = kSmallest;
    for (int c = 0; c < kClasses; ++c, block <<= 1)
        if (size <= block) return c;
    return kLarge;
}

void* Allocate(size_t size) {
    Heap& heap = TheHeap();
    const int c = ClassOf(size);
    std::lock_guard<std::mutex> guard(heap.lock);
    ++heap.allocations;
    unsigned char* raw = nullptr;
    if (c != kLarge && heap.lists[c]) {
        FreeBlock* b = heap.lists[c];
        heap.lists[c] = b->next;
        raw = reinterpret_cast<unsigned char*>(b) - kHeader;
    } else {
        ++heap.fromSystem;
        const size_t bytes = c == kLarge ? size : kSmallest << c;
        raw = static_cast<unsigned char*>(std::malloc(bytes + kHeader));
        if (!raw) return nullptr;
        *reinterpret_cast<int*>(raw) = c;
    }
    return raw + kHeader;
}

void Free(void* p) {
    if (!p) return;
    unsigned char* raw = static_cast<unsigned char*>(p) - kHeader;
    const int c = *reinterpret_cast<int*>(raw);
    if (c == kLarge) {
        std::free(raw);
        return;
    }
    Heap& heap = TheHeap();
    std::lock_guard<std::mutex> guard(heap.lock);
    auto* b = static_cast<FreeBlock*>(p);
    b->next = heap.lists[c];
    heap.lists[c] = b;
}

// Blocks kept from the start, by size class (32 B up): the first time two
// bodies meet in a run, Bullet makes their pair's tables (a compound pair's
// child algorithms and its pair cache, a manifold's array), and the solver's
// arrays grow with the contacts; those come from these, not from the system
// in the middle of a frame. About 72 KiB, carved from one block that is
// never given back (no kept block is).
constexpr int kReserved[kClasses] = {256, 128, 64, 32, 16, 8, 4, 2, 0, 0, 0, 0};

void Reserve(Heap& heap) {
    size_t bytes = 0;
    for (int c = 0; c < kClasses; ++c) bytes += kReserved[c] * ((kSmallest << c) + kHeader);
    auto* slab = static_cast<unsigned char*>(std::malloc(bytes));
    if (!slab) return;  // the heap still works, from the system
    heap.reserve = slab;
    for (int c = 0; c < kClasses; ++c) {
        const size_t block = (kSmallest << c) + kHeader;
        for (int i = 0; i < kReserved[c]; ++i, slab += block) {
            *reinterpret_cast<int*>(slab) = c;
            auto* b = reinterpret_cast<FreeBlock*>(slab + kHeader);
            b->next = heap.lists[c];
            heap.lists[c] = b;
        }
    }
}

// Installed as the program starts, before any Bullet object exists: a block
// freed through other functions than the ones that made it would be lost.
const bool kInstalled = [] {
    Reserve(TheHeap());
    btAlignedAllocSetCustom(&Allocate, &Free);
    return true;
}();

}  // namespace

bool BulletHeapInstalled() {
    return kInstalled;
}

BulletHeapCounts BulletHeap() {
    Heap& heap = TheHeap();
    std::lock_guard<std::mutex> guard(heap.lock);
    return {heap.allocations, heap.fromSystem};
}

}  // namespace haul
