#pragma once
// One piece of start-up work done beside the main thread's: the build's
// check while the renderer compiles its programs. Where the program has no
// threads (the browser build) the work runs at once, in the caller. What the work throws
// is kept and thrown again by Rethrow, so it reaches the caller at the step
// where it would have been met had the work run there.
#include <exception>
#include <functional>
#include <memory>
#include <thread>

namespace haul {

class SideTask {
  public:
    // Starts `work`, on a thread of its own when `beside` and the build has threads.
    SideTask(std::function<void()> work, bool beside);
    // Work that failed before it began: Rethrow throws `failure`.
    explicit SideTask(std::exception_ptr failure);
    // Waits for the work; what it threw is dropped (the caller is failing already).
    ~SideTask();
    SideTask(SideTask&&) noexcept = default;
    SideTask& operator=(SideTask&&) = delete;

    // Waits for the work to end.
    void Wait();
    // Waits, then throws what the work threw (once).
    void Rethrow();

  private:
    struct State {
        std::thread thread;
        std::exception_ptr failure;
    };
    std::unique_ptr<State> state_;
};

}  // namespace haul
