/*
 * Forwards app activation and level progress to the engine's app events service. Waking and
 * resuming both end in StartFB, which activates at once or hands activation to the initialisation
 * as its completion. The level events share one helper that writes a log line before it sends the
 * event. Whether the service is ready is not remembered here: StartFB asks it afresh on each call.
 */
#include "analytics/FacebookSDK.h"

#include <string>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/data/Registry.h"
#include "engine/services/Services.h"

haul::Ref<FacebookSDK> FacebookSDK::handle;

void FacebookSDK::Awake() {
    if (!handle) {
        handle = this;
        haul::DontDestroyOnLoad(&gameObject());
    } else {
        // Only the component goes; its object stays where the scene put it.
        haul::Destroy(this);
    }
    StartFB();
}

void FacebookSDK::StartFB() {
    haul::AppEventsService& sdk = haul::Services::AppEvents();
    if (sdk.IsInitialized()) {
        sdk.ActivateApp();
    } else {
        // The completion does not ask whether the initialisation worked.
        sdk.Init([] { haul::Services::AppEvents().ActivateApp(); });
    }
}

void FacebookSDK::OnApplicationPause(bool pauseStatus) {
    if (!pauseStatus) StartFB();
}

void FacebookSDK::LogLevelStartedEvent(int32_t levelNumber) {
    LogLevelEvent("Level started: ", "Level Started", levelNumber);
}
void FacebookSDK::LogLevelCompletedEvent(int32_t levelNumber) {
    LogLevelEvent("Level completed: ", "Level Completed", levelNumber);
}
void FacebookSDK::LogLevelFailedEvent(int32_t levelNumber) {
    LogLevelEvent("Level failed: ", "Level Failed", levelNumber);
}

// For level 3 started, the log reads "Level started: 3" and the event "Level Started" goes out
// with LevelNumber 3. The log prefix and the event name are separate arguments because their
// wording and case differ.
void FacebookSDK::LogLevelEvent(const char* logPrefix, const char* eventName, int32_t levelNumber) {
    haul::Log::Info(logPrefix + std::to_string(levelNumber));
    haul::ServiceParams parameters;
    parameters.emplace("LevelNumber", levelNumber);
    haul::Services::AppEvents().LogAppEvent(eventName, parameters);
}

void FacebookSDK::Describe(haul::TypeBuilder<FacebookSDK>& t) {
    // The level events take their level number from the binding's "argument".
    t.Method("StartFB", &FacebookSDK::StartFB)
        .Method("LogLevelStartedEvent", &FacebookSDK::LogLevelStartedEvent)
        .Method("LogLevelCompletedEvent", &FacebookSDK::LogLevelCompletedEvent)
        .Method("LogLevelFailedEvent", &FacebookSDK::LogLevelFailedEvent);
}
