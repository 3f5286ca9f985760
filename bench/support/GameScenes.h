#pragma once
// The game's own scenes set up for a benchmark: scene 0 on a headless engine,
// the five-item load that starts the drive, and the raw Bullet world the
// drive is measured against.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "bench/support/SceneBodies.h"
#include "engine/core/Engine.h"
#include "engine/data/Assets.h"
#include "engine/platform/headless/HeadlessPlatform.h"
#include "engine/render/RenderQuality.h"

namespace haul {

class RenderModule;
class Renderer;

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

// An SDL offscreen platform of w x h (no vsync), or null with `failure` set
// when no GL context can be made here.
std::unique_ptr<Platform> OffscreenPlatform(int w, int h, int msaa, std::string& failure);

struct DrawnGameOptions {
    int width = 540;
    int height = 960;
    std::optional<RenderQuality> quality = std::nullopt;  // none: the device's tier
    bool gui = true;                                      // the immediate-mode GUI's module too
    int scene = 0;
    int level = 0;         // the level scene 0 plays (0: the one its file names)
    int warmUpFrames = 5;  // run after the load
};

// A scene of the assets at `root` drawn offscreen through the whole engine,
// as the player sees it: physics, the renderer, the UI drawn by it (and the
// GUI's module), on the fixed step of BenchOptions(0.02). Its preferences
// live in a folder of its own, removed with it. The components must be
// registered before it is made.
class DrawnGame {
  public:
    DrawnGame(const std::string& root, const DrawnGameOptions& options);
    ~DrawnGame();
    DrawnGame(const DrawnGame&) = delete;
    DrawnGame& operator=(const DrawnGame&) = delete;

    // Why there is no game ("" when there is one): no GL context here.
    const std::string& failure() const { return failure_; }
    Engine& engine() { return *engine_; }
    RenderModule& render() { return *render_; }
    // Made by the first frame drawn.
    Renderer& renderer();

  private:
    std::filesystem::path prefsDir_;
    AssetDatabase assets_;
    std::string failure_;
    std::unique_ptr<Engine> engine_;
    RenderModule* render_ = nullptr;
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
