#pragma once
// The outside services' local layers, plugged into the frame loop: the
// outbox they record to, the social app-events layer and the game-analytics
// layer. Game code reaches them through Services::AppEvents() and
// Services::GameAnalytics(), which act on the current engine.
#include <memory>
#include <string>
#include <utility>

#include "engine/core/Engine.h"
#include "engine/services/AppEvents.h"
#include "engine/services/GameAnalytics.h"
#include "engine/services/Outbox.h"
#include "engine/services/ServiceRecord.h"

namespace haul {

// Stamps calls with the run, the frame and the time, and queues them.
class ServiceRecorder {
  public:
    ServiceRecorder(Outbox& outbox, std::string runId)
        : outbox_(outbox), runId_(std::move(runId)) {}
    void Record(const ServiceRecord& record);
    // The running engine's frame number (0 before the first frame).
    int frame() const;
    const std::string& runId() const { return runId_; }

  private:
    Outbox& outbox_;
    std::string runId_;
};

struct ServicesOptions {
    std::string outboxPath;           // events.jsonl beside the preference file
    std::string analyticsConfigPath;  // may name a file that does not exist
    std::string runId;                // empty: a fresh random one
    std::uintmax_t outboxMaxBytes = Outbox::kDefaultMaxBytes;
};

class ServicesModule : public EngineModule {
  public:
    // Reads the analytics configuration (DataError for a bad one) and opens
    // the outbox; the module pumps the services once a frame, after input.
    static ServicesModule& Install(Engine& engine, ServicesOptions options);

    explicit ServicesModule(ServicesOptions options);
    ~ServicesModule() override;

    void AfterInput(Engine& engine) override;

    AppEventsService& appEvents() { return appEvents_; }
    GameAnalyticsService& gameAnalytics() { return gameAnalytics_; }
    Outbox& outbox() { return outbox_; }
    const std::string& runId() const { return recorder_.runId(); }

  private:
    Outbox outbox_;
    ServiceRecorder recorder_;
    AppEventsService appEvents_;
    GameAnalyticsService gameAnalytics_;
};

struct Services {
    // The current engine's services; std::logic_error when none are installed.
    static ServicesModule& Module();
    static AppEventsService& AppEvents() { return Module().appEvents(); }
    static GameAnalyticsService& GameAnalytics() { return Module().gameAnalytics(); }
};

}  // namespace haul
