#include "game/SideTask.h"

#include <utility>

namespace haul {

namespace {
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
constexpr bool kThreads = false;
#else
constexpr bool kThreads = true;
#endif

void Run(const std::function<void()>& work, std::exception_ptr& failure) {
    try {
        work();
    } catch (...) {
        failure = std::current_exception();
    }
}
}  // namespace

SideTask::SideTask(std::function<void()> work, bool beside) : state_(std::make_unique<State>()) {
    State* s = state_.get();
    if (beside && kThreads)
        s->thread = std::thread([s, work = std::move(work)] { Run(work, s->failure); });
    else
        Run(work, s->failure);
}

SideTask::SideTask(std::exception_ptr failure) : state_(std::make_unique<State>()) {
    state_->failure = std::move(failure);
}

SideTask::~SideTask() {
    if (state_) Wait();
}

void SideTask::Wait() {
    if (state_->thread.joinable()) state_->thread.join();
}

void SideTask::Rethrow() {
    Wait();
    if (std::exception_ptr failure = std::exchange(state_->failure, nullptr))
        std::rethrow_exception(failure);
}

}  // namespace haul
