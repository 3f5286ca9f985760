#include "game/Summary.h"

#include <cstdio>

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
std::string Number(float v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", static_cast<double>(v));
    return text;
}

// The drive's state, speed factor, steering value and the truck's place.
void AppendDrive(Engine& engine, const DriveManager& drive, std::string& s) {
    s += ", \"driveState\": " + std::to_string(static_cast<int>(drive._driveEvents));
    s += ", \"speed\": " + Number(drive.forceMultiply);
    for (Component* c : engine.scene().components())
        if (auto* swipe = dynamic_cast<MoveSwipe*>(c)) {
            s += ", \"steer\": " + Number(swipe->SumValue);
            break;
        }
    if (Rigidbody* body = drive.rb.Get()) {
        const Vec3 p = body->transform().position();
        s += ", \"truck\": [" + Number(p.x) + ", " + Number(p.y) + ", " + Number(p.z) + "]";
    }
}

// A label's text as a JSON string.
std::string Quoted(const std::string& text) {
    std::string q = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') q += '\\';
        if (static_cast<unsigned char>(c) >= 0x20) q += c;
    }
    return q + "\"";
}
}  // namespace

std::string SummaryLine(Engine& engine) {
    std::string s = "{\"scene\": " + std::to_string(engine.scene().buildIndex());
    s += ", \"frames\": " + std::to_string(engine.frameCount());
    s += ", \"money\": " + std::to_string(Prefs::GetInt("Money", 0));
    s += ", \"upg\": " + std::to_string(Prefs::GetInt("Upg", 0));
    // The level scene 0 plays (after a finish, the next one).
    s += ", \"level\": " + std::to_string(LevelProgress::Current());
    s += ", \"errors\": " + std::to_string(Log::ErrorCount());
    if (const PrefsStore* store = Prefs::Current(); store && !store->saving())
        s += ", \"progressSaved\": false";
    if (FillBarController* meter = FillBarController::handle.Get()) {
        s += ", \"meter\": " + std::to_string(meter->currentAmount);
        s += ", \"meterText\": " + std::to_string(meter->shownAmount());
        GameObject* button = meter->startDriveButton.Get();
        s += ", \"meterShown\": " + std::string(button && button->activeSelf() ? "true" : "false");
    }
    if (TransportManager* manager = TransportManager::handle.Get()) {
        s += ", \"cargo\": " + std::to_string(manager->allSpawnedObjectList.size());
        s += ", \"lost\": " + std::to_string(ItemData::lostCount);
        s += ", \"driveReady\": " + std::string(manager->driveReady ? "true" : "false");
    }
    s += ", \"sceneLoads\": " + std::to_string(Scene::BuiltCount());
    if (DriveManager* drive = DriveManager::handle.Get()) AppendDrive(engine, *drive, s);
    if (UpgradeSceneController* shop = UpgradeSceneController::FindIn(engine.scene())) {
        s += ", \"moneyText\": " + Quoted(shop->moneyText ? shop->moneyText->text : "");
        s += ", \"priceText\": " +
             Quoted(shop->upgradePriceText ? shop->upgradePriceText->text : "");
        s += ", \"shown\": " + std::to_string(shop->shownCount());
    }
    s += "}";
    return s;
}

}  // namespace haul
