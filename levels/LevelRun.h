#pragma once
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/data/FieldTypes.h"
#include "engine/ui/Text.h"

// The level of the run in scene 0: shows its number on the loading screen
// and in the finish banner, says when a level is being tried again, and
// reports the level's start, completion and failure. The drive tells it
// when each happens.
class LevelRun : public haul::Component {
    HAUL_COMPONENT(LevelRun)
  public:
    static haul::Ref<LevelRun> handle;

    haul::Ref<haul::Text> levelText;   // "LEVEL 3" on the loading screen
    haul::Ref<haul::Text> retryText;   // shown after a fall: the level is tried again
    haul::Ref<haul::Text> finishText;  // "LEVEL 3" in the finish banner

    void Awake() override;

    // The drive began.
    void DriveStarted();
    // The finish: `money` and the next level are committed together.
    void Completed(int money);
    // The truck fell off the world; the level is played again.
    void Failed();

    int levelNumber() const { return level; }

    static void Describe(haul::TypeBuilder<LevelRun>& t);

  private:
    int level = 1;
    bool started = false;
    bool ended = false;  // completed or failed: later reports are not this try's
};
