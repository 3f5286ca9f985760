#pragma once
#include "engine/core/Component.h"
#include "engine/data/FieldTypes.h"

// Turns the finger's sideways travel into the steering value: while a finger
// is down the value is its start value plus the travel since touch-down, at
// Sensivity units per screen width, held within ±X_clamp.
class MoveSwipe : public haul::Component {
    HAUL_COMPONENT(MoveSwipe)
  public:
    float SumValue = 0;
    float Sensivity = 100;
    float X_clamp = 0;

    void Start() override;
    void Update() override;

    // Sets the steering value and turns swiping off for the rest of the scene.
    void CloseSwipe(float lastSum);

    float anchorX() const { return FirstValue; }
    float lastSumValue() const { return LastSumValue; }
    float screenWidth() const { return ScreenWidth; }
    bool swipeDisabled() const { return SwipeDisable; }

    static void Describe(haul::TypeBuilder<MoveSwipe>& t);

  private:
    float FirstValue = 0;
    bool HandsUp = false;
    float ScreenWidth = 0;
    float LastSumValue = 0;
    bool SwipeDisable = false;
};
