#include "loading/FillBarController.h"

#include "engine/data/Registry.h"

#include <string>

#include "loading/TransportManager.h"

haul::Ref<FillBarController> FillBarController::handle;

void FillBarController::Awake() {
    handle = this;
}

void FillBarController::SetFillBarStart(int max) {
    maxAmount = max;
    _fillImage->SetFillAmount(0);
    _text->SetText(std::to_string(currentAmount) + "/" + std::to_string(maxAmount));
}

void FillBarController::changeCurrentAmount(int val) {
    // Saturates: a total past the int range must not wrap to a large negative one.
    currentAmount = haul::SaturatingAdd(currentAmount, val);
    // The button shows only while loading; once the drive has begun the
    // meter still counts towards the true total, which the finish banks.
    if (currentAmount >= maxAmount && !TransportManager::handle->driveReady)
        startDriveButton->SetActive(true);
    StartRoutine(changeAmountSlowly(val > 0));
}

haul::Routine FillBarController::changeAmountSlowly(bool increasing) {
    if (increasing ? animAmount >= currentAmount : animAmount <= currentAmount) co_return;
    animAmount = haul::SaturatingAdd(animAmount, increasing ? 10 : -10);
    co_await haul::WaitForSeconds{0.01f};
    _fillImage->SetFillAmount(static_cast<float>(animAmount) / static_cast<float>(maxAmount));
    bool shortOfTotal = increasing ? animAmount < currentAmount : animAmount > currentAmount;
    if (shortOfTotal)
        StartRoutine(changeAmountSlowly(increasing));
    else
        animAmount = currentAmount;  // an overshoot never reaches the text
    ShowText();
}

void FillBarController::ShowText() {
    _text->SetText(std::to_string(animAmount) + "/" + std::to_string(maxAmount));
}

void FillBarController::Describe(haul::TypeBuilder<FillBarController>& t) {
    t.Field("_fillImage", &FillBarController::_fillImage)
        .Required()
        .State("currentAmount", &FillBarController::currentAmount)
        .Field("_text", &FillBarController::_text)
        .Required()
        .Field("startDriveButton", &FillBarController::startDriveButton)
        .Required()
        .State("maxAmount", &FillBarController::maxAmount)
        .State("animAmount", &FillBarController::animAmount);
}
