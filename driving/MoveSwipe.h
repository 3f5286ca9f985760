#pragma once
#include "engine/core/Component.h"
#include "engine/data/FieldTypes.h"

// Turns the finger's sideways travel into the steering value: while a finger
// is down the value is its start value plus the travel since touch-down, at
// Sensivity units per screen width, held within ±X_clamp.
class MoveSwipe : public haul::Component {
    HAUL_COMPONENT(MoveSwipe)
  private:
    float FirstValue = 0;

  public:
    float SumValue = 0;

  private:
    bool HandsUp = false;
    float ScreenWidth = 0;

  public:
    float Sensivity = 100;

  private:
    float LastSumValue = 0;

  public:
    float X_clamp = 0;

  private:
    bool SwipeDisable = false;

  public:
    void Start() override;
    void Update() override;

    // Sets the steering value and turns swiping off for the rest of the scene.
    void CloseSwipe(float lastSum);

    float anchorX() const { return FirstValue; }
    float lastSumValue() const { return LastSumValue; }
    float screenWidth() const { return ScreenWidth; }
    bool swipeDisabled() const { return SwipeDisable; }

    static void Describe(haul::TypeBuilder<MoveSwipe>& t);
};
