#pragma once
// Frame routines: C++20 coroutines the engine resumes once per frame at most.
//
//   Routine Blink() { for (;;) { Toggle(); co_await WaitForSeconds{0.5f}; } }
//   StartRoutine(Blink());
//
// Calling a routine function runs its body at once up to the first co_await;
// StartRoutine hands the suspended routine to the engine, which resumes it on
// the first frame whose time is at or after the wait's end. A routine dies
// with its component.
#include <coroutine>
#include <cstddef>
#include <exception>

namespace haul {

struct WaitForSeconds {
    float seconds;
};
// Resumes on the next frame.
struct NextFrame {};

class Routine {
  public:
    struct promise_type {
        float waitSeconds = 0;
        std::exception_ptr failure;

        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_never initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept { failure = std::current_exception(); }

        std::suspend_always await_transform(WaitForSeconds w) noexcept {
            waitSeconds = w.seconds;
            return {};
        }
        std::suspend_always await_transform(NextFrame) noexcept {
            waitSeconds = 0;
            return {};
        }

        // Routine frames come from a free list, so a steady stream of short
        // routines does not touch the heap.
        static void* operator new(std::size_t size);
        static void operator delete(void* p, std::size_t size) noexcept;
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : handle_(h) {}
    Routine(Routine&& o) noexcept : handle_(o.handle_) { o.handle_ = {}; }
    Routine& operator=(Routine&& o) noexcept;
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine();

    // Gives up ownership to the scheduler.
    Handle Release() {
        Handle h = handle_;
        handle_ = {};
        return h;
    }

  private:
    Handle handle_{};
};

}  // namespace haul
