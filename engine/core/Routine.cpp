/*
 * Supplies the memory for coroutine frames and ends the frames a Routine still owns. Freed small
 * frames go onto a list for their size class and are handed out again from there. The lists are
 * shared without locking, so frames must not be created or destroyed on several threads at once.
 */
#include "engine/core/Routine.h"

#include <cstdlib>
#include <new>
#include <vector>

namespace haul {

namespace {
// Size classes of 64 bytes up to 2 KiB; larger frames go to the heap.
constexpr std::size_t kClass = 64;
constexpr std::size_t kClasses = 32;

struct FramePool {
    std::vector<void*> free[kClasses];
    ~FramePool() {
        for (auto& list : free)
            for (void* p : list) std::free(p);
    }
};
FramePool& Pool() {
    static FramePool pool;
    return pool;
}
std::size_t ClassOf(std::size_t size) {
    // Rounds up to a class index: 64 bytes give 0, 65 give 1, 2048 give 31. 2049 gives 32, which
    // is past the last list.
    return (size + kClass - 1) / kClass - 1;
}
}  // namespace

void* Routine::promise_type::operator new(std::size_t size) {
    std::size_t c = ClassOf(size);
    if (c < kClasses) {
        auto& list = Pool().free[c];
        if (!list.empty()) {
            void* p = list.back();
            list.pop_back();
            return p;
        }
        // Allocates the full class size, so the block fits any later frame of that class.
        if (void* p = std::malloc((c + 1) * kClass)) return p;
        throw std::bad_alloc();
    }
    if (void* p = std::malloc(size)) return p;
    throw std::bad_alloc();
}

void Routine::promise_type::operator delete(void* p, std::size_t size) noexcept {
    std::size_t c = ClassOf(size);
    if (c < kClasses) {
        auto& list = Pool().free[c];
        // push_back may throw while growing, and this function is noexcept; the block is then
        // freed instead.
        try {
            list.push_back(p);
            return;
        } catch (...) {
        }
    }
    std::free(p);
}

Routine& Routine::operator=(Routine&& o) noexcept {
    if (this != &o) {
        if (handle_) handle_.destroy();
        handle_ = o.handle_;
        o.handle_ = {};
    }
    return *this;
}

Routine::~Routine() {
    // Destroying the suspended frame also destroys its locals. After a move or Release the handle
    // is empty, so nothing is destroyed twice.
    if (handle_) handle_.destroy();
}

}  // namespace haul
