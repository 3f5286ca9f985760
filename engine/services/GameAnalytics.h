#pragma once
// The game-analytics layer, as the game uses it: initialise from its own
// configuration, then progression events (a status and up to three names of
// the progression's levels). Every call is recorded in the outbox.
#include <optional>
#include <string>
#include <string_view>

namespace haul {

class ServiceRecorder;

// The settings the service knows the app by (assets/services/analytics.json).
struct GameAnalyticsConfig {
    std::string gameKey;
    std::string secretKey;  // kept for an uploader; never written to the outbox
    std::string build;

    // Reads and checks the file. nullopt when it does not exist; a file that
    // exists but is not valid throws DataError naming the file and the key.
    static std::optional<GameAnalyticsConfig> Load(const std::string& path);
};

enum class ProgressionStatus { Start, Complete, Fail };
const char* ProgressionStatusName(ProgressionStatus status);

class GameAnalyticsService {
  public:
    static constexpr const char* kServiceName = "game-analytics";

    GameAnalyticsService(ServiceRecorder& recorder, std::optional<GameAnalyticsConfig> config,
                         std::string configPath);

    // Without a configuration this logs an error and the service stays not
    // ready. Each call initialises again.
    void Initialize();
    bool ready() const { return ready_; }
    // Before Initialize (or without a configuration) the event is dropped
    // with an error line, as nothing could ever send it.
    void AddProgressionEvent(ProgressionStatus status, std::string_view progression01,
                             std::string_view progression02, std::string_view progression03);

  private:
    ServiceRecorder& recorder_;
    std::optional<GameAnalyticsConfig> config_;
    std::string configPath_;
    bool ready_ = false;
};

}  // namespace haul
