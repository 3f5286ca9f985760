#pragma once
#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/data/FieldTypes.h"

// Starts the social network's app events when the program starts and reports
// the app as active on every resume. The first instance lives for the whole
// run; a later one (a reloaded scene's copy) removes its own component but
// still reports once.
class FacebookSDK : public haul::Component {
    HAUL_COMPONENT(FacebookSDK)
  public:
    // The first instance; nothing but Awake reads it.
    static haul::Ref<FacebookSDK> handle;

    void Awake() override;
    void OnApplicationPause(bool pauseStatus) override;

    // Activates the app when the SDK is initialised, else initialises it
    // with a completion that activates it (whatever the outcome).
    void StartFB();

    void LogLevelStartedEvent(int32_t levelNumber);
    void LogLevelCompletedEvent(int32_t levelNumber);
    void LogLevelFailedEvent(int32_t levelNumber);

    static void Describe(haul::TypeBuilder<FacebookSDK>& t);

  private:
    static void LogLevelEvent(const char* logPrefix, const char* eventName, int32_t levelNumber);
};
