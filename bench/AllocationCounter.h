#pragma once
// Counts the heap allocations of the thread that reads the count, so a
// benchmark or a test can report allocations per steady-state frame or step
// (the goal is 0). Every way in is counted once: malloc, calloc, realloc and
// the aligned forms (what Bullet's btAlignedAlloc, the C library and the
// drivers' own code on this thread reach), and operator new, which goes
// through the counted malloc. Under a sanitizer, which owns malloc, only
// operator new is counted. Other threads' allocations (a driver's
// rasteriser threads, the log writer) are not this thread's frame.
// Include it in exactly one file of a program: it replaces the program's
// malloc family and its global operator new and delete.
#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define HAUL_COUNT_MALLOC 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define HAUL_COUNT_MALLOC 0
#endif
#endif
#ifndef HAUL_COUNT_MALLOC
#define HAUL_COUNT_MALLOC 1
#endif

namespace bench {
// Plain thread-local storage: no constructor, safe inside malloc itself.
inline thread_local uint64_t t_heapAllocations = 0;
inline thread_local uint64_t t_newAllocations = 0;
// Allocations made on the calling thread so far.
inline uint64_t HeapAllocations() {
    return t_heapAllocations;
}
// Of those, the ones through operator new: C++ code's own, where a GL
// driver's allocations on this thread (made with malloc) are not.
inline uint64_t NewAllocations() {
    return t_newAllocations;
}
// True when the malloc family is counted, not operator new alone.
constexpr bool kCountsMalloc = HAUL_COUNT_MALLOC != 0;

inline void* CountedNew(std::size_t size) {
    ++t_newAllocations;
    if (!kCountsMalloc) ++t_heapAllocations;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}

inline void* CountedAlignedNew(std::size_t size, std::align_val_t align) {
    ++t_newAllocations;
    if (!kCountsMalloc) ++t_heapAllocations;
    auto alignment = static_cast<std::size_t>(align);
    void* p = std::aligned_alloc(
        alignment, (std::max<std::size_t>(size, 1) + alignment - 1) / alignment * alignment);
    if (!p) throw std::bad_alloc();
    return p;
}
}  // namespace bench

#if HAUL_COUNT_MALLOC
// glibc's own entry points, which its malloc, calloc, ... are names for.
extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);

void* malloc(std::size_t n) noexcept {
    ++bench::t_heapAllocations;
    return __libc_malloc(n);
}
void* calloc(std::size_t count, std::size_t n) noexcept {
    ++bench::t_heapAllocations;
    return __libc_calloc(count, n);
}
void* realloc(void* p, std::size_t n) noexcept {
    ++bench::t_heapAllocations;
    return __libc_realloc(p, n);
}
void* aligned_alloc(std::size_t alignment, std::size_t n) noexcept {
    ++bench::t_heapAllocations;
    return __libc_memalign(alignment, n);
}
void* memalign(std::size_t alignment, std::size_t n) noexcept {
    ++bench::t_heapAllocations;
    return __libc_memalign(alignment, n);
}
int posix_memalign(void** out, std::size_t alignment, std::size_t n) noexcept {
    ++bench::t_heapAllocations;
    void* p = __libc_memalign(alignment, n);
    if (!p) return ENOMEM;
    *out = p;
    return 0;
}
}
#endif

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
