#pragma once
#include "engine/core/Component.h"
#include "engine/data/FieldTypes.h"

// Starts game analytics when the program starts and reports the start of the
// progression before its first frame. Every instance does both and lives for
// the rest of the run.
class GameAnalyticSDK : public haul::Component {
    HAUL_COMPONENT(GameAnalyticSDK)
  public:
    void Awake() override;
    void Start() override;

    static void Describe(haul::TypeBuilder<GameAnalyticSDK>& t);
};
