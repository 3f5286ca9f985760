#pragma once
// The social network's app-events layer, as the game uses it: ask whether it
// is initialised, initialise it (the completion runs on a later frame, never
// inside the call), report the app as active, log a named event. Every call
// is recorded in the outbox.
#include <functional>
#include <string_view>
#include <vector>

#include "engine/services/ServiceRecord.h"

namespace haul {

class ServiceRecorder;

class AppEventsService {
  public:
    static constexpr const char* kServiceName = "app-events";

    explicit AppEventsService(ServiceRecorder& recorder) : recorder_(recorder) {}

    // True once an initialisation has completed.
    bool IsInitialized() const { return initialized_; }
    // Starts an initialisation; `onInitialized` (may be empty) runs when it
    // completes, in the first pump of a frame numbered after the one in
    // which it was started (a start before the first frame counts as frame
    // 0). Each call starts its own.
    void Init(std::function<void()> onInitialized);
    void ActivateApp();
    // A named event with its parameters, and no value to sum.
    void LogAppEvent(std::string_view name, const ServiceParams& parameters);

    // Completes the initialisations started in frames before `frame` (the
    // services module pumps once a frame, after input). A completion that
    // throws is passed on after the others have run.
    void Pump(int frame);
    int pendingInitialisations() const { return static_cast<int>(pending_.size()); }

  private:
    struct Pending {
        int frame;  // the frame in which it was started
        std::function<void()> onInitialized;
    };
    ServiceRecorder& recorder_;
    bool initialized_ = false;
    std::vector<Pending> pending_;
    std::vector<Pending> ready_;
};

}  // namespace haul
