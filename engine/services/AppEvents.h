#pragma once
// The social network's app-events layer, as the game uses it: ask whether it
// is initialised, initialise it (the completion runs on a later frame, never
// inside the call), report the app as active, log a named event. Every call
// is recorded in the outbox.
#include <functional>
#include <optional>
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
    // completes, on the next frame's pump. Each call starts its own.
    void Init(std::function<void()> onInitialized);
    void ActivateApp();
    // `valueToSum` is the optional amount that the service adds up per name.
    void LogAppEvent(std::string_view name, std::optional<double> valueToSum,
                     const ServiceParams& parameters);

    // Completes the initialisations started before this pump (once a frame).
    // A completion that throws is passed on after the others have run.
    void Pump();
    int pendingInitialisations() const { return static_cast<int>(pending_.size()); }

  private:
    struct Pending {
        uint64_t pump;  // the pump during which (or before which) it was started
        std::function<void()> onInitialized;
    };
    ServiceRecorder& recorder_;
    bool initialized_ = false;
    uint64_t pumps_ = 0;
    std::vector<Pending> pending_;
    std::vector<Pending> ready_;
};

}  // namespace haul
