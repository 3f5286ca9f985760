/*
 * Initialises the analytics service in Awake because Start, which the engine calls later, sends
 * its progression event through that service; Describe adds nothing to the type builder.
 */
#include "analytics/GameAnalyticSDK.h"

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/data/Registry.h"
#include "engine/services/Services.h"

void GameAnalyticSDK::Awake() {
    haul::Services::GameAnalytics().Initialize();
    haul::Log::Info("GA");
    haul::DontDestroyOnLoad(&gameObject());
}

void GameAnalyticSDK::Start() {
    haul::Services::GameAnalytics().AddProgressionEvent(haul::ProgressionStatus::Start, "World_01",
                                                        "Stage_01", "Level_Progress");
}

void GameAnalyticSDK::Describe(haul::TypeBuilder<GameAnalyticSDK>&) {}
