/*
 * Ties one try of a level to the stored progress. The number is read once on waking, and the
 * labels, the commit and the analytics events all use that copy, so they agree even after a finish
 * has moved LevelProgress on. The two flags let the start and the end be reported once each.
 */
#include "levels/LevelRun.h"

#include <string>

#include "analytics/FacebookSDK.h"
#include "engine/core/GameObject.h"
#include "engine/data/Registry.h"
#include "levels/LevelProgress.h"

haul::Ref<LevelRun> LevelRun::handle;

void LevelRun::Awake() {
    handle = this;
    level = LevelProgress::Current();
    const std::string name = "LEVEL " + std::to_string(level);
    if (levelText) levelText->SetText(name);
    if (finishText) finishText->SetText(name);
    if (retryText) {
        retryText->SetText("Trying level " + std::to_string(level) + " again");
        retryText->gameObject().SetActive(LevelProgress::retrying());
    }
}

void LevelRun::DriveStarted() {
    if (started) return;
    started = true;
    if (retryText) retryText->gameObject().SetActive(false);
    if (FacebookSDK::handle) FacebookSDK::handle->LogLevelStartedEvent(level);
}

void LevelRun::Completed(int money) {
    // Committed ahead of the ended check, so a repeated finish still writes its money; the run's
    // own number keeps it on the same level.
    LevelProgress::Complete(level, money);
    if (ended) return;
    ended = true;
    if (FacebookSDK::handle) FacebookSDK::handle->LogLevelCompletedEvent(level);
}

void LevelRun::Failed() {
    // A fall after the finish costs nothing: the level is already banked.
    if (ended) return;
    ended = true;
    LevelProgress::Fail();
    if (FacebookSDK::handle) FacebookSDK::handle->LogLevelFailedEvent(level);
}

void LevelRun::Describe(haul::TypeBuilder<LevelRun>& t) {
    t.Field("levelText", &LevelRun::levelText)
        .Field("retryText", &LevelRun::retryText)
        .Field("finishText", &LevelRun::finishText)
        .State("level", &LevelRun::level)
        .State("started", &LevelRun::started)
        .State("ended", &LevelRun::ended);
}
