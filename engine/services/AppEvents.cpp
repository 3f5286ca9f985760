#include "engine/services/AppEvents.h"

#include <exception>
#include <utility>

#include "engine/services/Services.h"

namespace haul {

void AppEventsService::Init(std::function<void()> onInitialized) {
    recorder_.Record({kServiceName, "initialise", "", {}});
    pending_.push_back({recorder_.frame(), std::move(onInitialized)});
}

void AppEventsService::ActivateApp() {
    recorder_.Record({kServiceName, "activate", "", {}});
}

void AppEventsService::LogAppEvent(std::string_view name, const ServiceParams& parameters) {
    recorder_.Record({kServiceName, "event", std::string(name), parameters});
}

void AppEventsService::Pump(int frame) {
    // Only those started in earlier frames complete now; one started by a
    // completion below is stamped with this frame and waits for the next.
    ready_.clear();
    for (auto it = pending_.begin(); it != pending_.end();) {
        if (it->frame < frame) {
            ready_.push_back(std::move(*it));
            it = pending_.erase(it);
        } else {
            ++it;
        }
    }
    if (ready_.empty()) return;
    initialized_ = true;
    std::exception_ptr failure;
    for (Pending& p : ready_) {
        if (!p.onInitialized) continue;
        try {
            p.onInitialized();
        } catch (...) {
            if (!failure) failure = std::current_exception();
        }
    }
    ready_.clear();
    if (failure) std::rethrow_exception(failure);
}

}  // namespace haul
