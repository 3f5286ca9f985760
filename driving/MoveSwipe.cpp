#include "driving/MoveSwipe.h"

#include "engine/core/Runtime.h"
#include "engine/data/Registry.h"

void MoveSwipe::Start() {
    // Read once: turning the phone later does not change the swipe scale.
    ScreenWidth = static_cast<float>(haul::Screen::width());
}

void MoveSwipe::Update() {
    if (SwipeDisable) return;
    if (haul::Input::TouchHeld()) {
        const float x = haul::Input::TouchPosition().x;
        if (HandsUp) {
            FirstValue = x;
            HandsUp = false;
        }
        SumValue = LastSumValue + (x - FirstValue) / ScreenWidth * Sensivity;
    } else {
        HandsUp = true;
        LastSumValue = SumValue;
    }
    // At a limit the drag is anchored afresh, so travel past it is not kept
    // and turning the finger back lowers the value at once.
    if (SumValue > X_clamp) {
        SumValue = LastSumValue = X_clamp;
        HandsUp = true;
    } else if (SumValue < -X_clamp) {
        SumValue = LastSumValue = -X_clamp;
        HandsUp = true;
    }
}

void MoveSwipe::CloseSwipe(float lastSum) {
    SumValue = lastSum;
    SwipeDisable = true;
}

void MoveSwipe::Describe(haul::TypeBuilder<MoveSwipe>& t) {
    t.State("FirstValue", &MoveSwipe::FirstValue)
        .Field("SumValue", &MoveSwipe::SumValue)
        .Range(-1e6, 1e6)
        .State("HandsUp", &MoveSwipe::HandsUp)
        .State("ScreenWidth", &MoveSwipe::ScreenWidth)
        .Field("Sensivity", &MoveSwipe::Sensivity)
        .Range(0, 1e6)
        .State("LastSumValue", &MoveSwipe::LastSumValue)
        .Field("X_clamp", &MoveSwipe::X_clamp)
        .Range(0, 1e6)
        .State("SwipeDisable", &MoveSwipe::SwipeDisable)
        .Method("CloseSwipe", &MoveSwipe::CloseSwipe);
}
