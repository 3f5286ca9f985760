#include "game/Summary.h"

#include "driving/DriveManager.h"
#include "driving/MoveSwipe.h"
#include "engine/core/Log.h"
#include "engine/data/Prefs.h"
#include "levels/LevelProgress.h"
#include "loading/FillBarController.h"
#include "loading/ItemData.h"
#include "loading/TransportManager.h"
#include "shop/UpgradeSceneController.h"

namespace haul {

namespace {
// The drive's state, speed factor, steering value and the truck's place.
void AddDrive(Engine& engine, const DriveManager& drive, JsonLine& s) {
    s.Set("driveState", static_cast<int>(drive._driveEvents));
    s.Set("speed", drive.forceMultiply);
    for (Component* c : engine.scene().components())
        if (auto* swipe = dynamic_cast<MoveSwipe*>(c)) {
            s.Set("steer", swipe->SumValue);
            break;
        }
    if (Rigidbody* body = drive.rb.Get()) {
        const Vec3 p = body->transform().position();
        s.Set("truck", JsonLine::Array().Append(p.x).Append(p.y).Append(p.z));
    }
}
}  // namespace

JsonLine RunSummary(Engine& engine) {
    JsonLine s;
    s.Set("scene", engine.scene().buildIndex());
    s.Set("frames", engine.frameCount());
    s.Set("money", Prefs::GetInt("Money", 0));
    s.Set("upg", Prefs::GetInt("Upg", 0));
    // The level scene 0 plays (after a finish, the next one).
    s.Set("level", LevelProgress::Current());
    s.Set("errors", Log::ErrorCount());
    if (const PrefsStore* store = Prefs::Current(); store && !store->saving())
        s.Set("progressSaved", false);
    if (FillBarController* meter = FillBarController::handle.Get()) {
        s.Set("meter", meter->currentAmount);
        s.Set("meterText", meter->shownAmount());
        GameObject* button = meter->startDriveButton.Get();
        s.Set("meterShown", button && button->activeSelf());
    }
    if (TransportManager* manager = TransportManager::handle.Get()) {
        s.Set("cargo", manager->allSpawnedObjectList.size());
        s.Set("lost", ItemData::lostCount);
        s.Set("driveReady", manager->driveReady);
    }
    s.Set("sceneLoads", Scene::BuiltCount());
    if (DriveManager* drive = DriveManager::handle.Get()) AddDrive(engine, *drive, s);
    if (UpgradeSceneController* shop = UpgradeSceneController::FindIn(engine.scene())) {
        s.Set("moneyText", shop->moneyText ? shop->moneyText->text : "");
        s.Set("priceText", shop->upgradePriceText ? shop->upgradePriceText->text : "");
        s.Set("shown", shop->shownCount());
    }
    return s;
}

std::string SummaryLine(Engine& engine) {
    return RunSummary(engine).Text();
}

}  // namespace haul
