#pragma once
// The game's own scenes set up for a benchmark: scene 0 on a headless engine,
// the five-item load that starts the drive, and the raw Bullet world the
// drive is measured against.
#include <memory>
#include <string>

#include "bench/support/SceneBodies.h"
#include "engine/core/Engine.h"
#include "engine/data/Assets.h"
#include "engine/platform/headless/HeadlessPlatform.h"

namespace haul {

// The fixed step and seed every game benchmark runs on, so runs compare.
EngineOptions BenchOptions(float dt);

// A scene of the assets at `root` on a headless 1080 x 1920 engine with
// physics and the UI, a few frames in. The components must be registered
// before it is made.
class HeadlessGame {
  public:
    // With `audio`, the sound module as a headless run has it (no device,
    // no recording); `level`: the level scene 0 plays (0: the one its file names).
    HeadlessGame(const std::string& root, float dt, int scene = 0, bool audio = false,
                 int level = 0);
    Engine& engine() { return engine_; }
    // The platform, to queue touches on.
    HeadlessPlatform& input() { return *input_; }

  private:
    AssetDatabase assets_;
    HeadlessPlatform* input_ = nullptr;
    Engine engine_;
};

// Scene 0 with five items dropped on the bed as a drop does (spawned, put
// over the bed, handed to physics) and the drive started, 100 frames in.
void StartTheDrive(Engine& engine);

// Seconds per step of a raw Bullet world of `bodies`, stepped `frames` times
// at `dt`; when `driving`, the truck and its cargo are moved each step as
// the drive moves them and put back every `framesPerLap` steps.
double RawBulletFrameSeconds(const SceneBodies& bodies, int frames, float dt, bool driving,
                             int framesPerLap);

}  // namespace haul
