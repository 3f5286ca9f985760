#pragma once
// Counts every heap allocation made through operator new, so a benchmark can
// report allocations per steady-state frame or step (the goal is 0).
// Include it in exactly one file of a benchmark program: it replaces the
// program's global operator new and delete.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace bench {
inline std::atomic<uint64_t> g_heapAllocations{0};
inline uint64_t HeapAllocations() {
    return g_heapAllocations.load(std::memory_order_relaxed);
}

inline void* CountedNew(std::size_t size) {
    g_heapAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}

inline void* CountedAlignedNew(std::size_t size, std::align_val_t align) {
    g_heapAllocations.fetch_add(1, std::memory_order_relaxed);
    auto alignment = static_cast<std::size_t>(align);
    void* p = std::aligned_alloc(
        alignment, (std::max<std::size_t>(size, 1) + alignment - 1) / alignment * alignment);
    if (!p) throw std::bad_alloc();
    return p;
}
}  // namespace bench

// GCC sees the malloc/free pair behind a replaced new/delete as a mismatch; it is not.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
    return bench::CountedNew(size);
}
void* operator new[](std::size_t size) {
    return bench::CountedNew(size);
}
void* operator new(std::size_t size, std::align_val_t a) {
    return bench::CountedAlignedNew(size, a);
}
void* operator new[](std::size_t size, std::align_val_t a) {
    return bench::CountedAlignedNew(size, a);
}
// The nothrow forms too (std::stable_sort's buffer uses one): left to the
// library's they would allocate elsewhere than the free() below releases.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return bench::CountedNew(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return bench::CountedNew(size);
    } catch (...) {
        return nullptr;
    }
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}
#pragma GCC diagnostic pop
