/*
 * Builds engines around the game's scenes, either headless or drawn offscreen, and times a bare
 * Bullet world for comparison. Both game classes follow one order: platform, engine, modules,
 * assets, level choice, scene load, then a few frames to get past start-up. StartTheDrive works on
 * an engine prepared this way, through the handles its scene has set. RawBulletFrameSeconds needs
 * no engine, only the bodies and the indices of the truck and cargo among them.
 */
#include "bench/support/GameScenes.h"

#include "engine/audio/AudioModule.h"

#include <cstdlib>
#include <stdexcept>

#include "bench/support/RawBulletWorld.h"
#include "driving/DriveManager.h"
#include "engine/data/Prefs.h"
#include "engine/gui/GuiModule.h"
#include "engine/physics/PhysicsModule.h"
#include "engine/physics/Rigidbody.h"
#include "engine/platform/sdl/SdlPlatform.h"
#include "engine/render/RenderModule.h"
#include "engine/ui/UiModule.h"
#include "levels/LevelCatalog.h"
#include "levels/LevelProgress.h"
#include "loading/ItemsUI.h"
#include "loading/MoveWithMouse.h"
#include "loading/TransportManager.h"

namespace haul {

EngineOptions BenchOptions(float dt) {
    EngineOptions options;
    options.fixedDeltaTime = dt;
    options.seed = 1;
    options.seeded = true;
    return options;
}

namespace {

std::unique_ptr<Platform> MakeHeadless(HeadlessPlatform*& keep) {
    auto platform = std::make_unique<HeadlessPlatform>(1080, 1920);
    // The engine takes ownership of the platform, so the raw pointer is kept for queuing input and
    // lives as long as the engine. In HeadlessGame input_ must stay declared before engine_:
    // otherwise its null initialiser would run after this and wipe the pointer.
    keep = platform.get();
    return platform;
}

}  // namespace

HeadlessGame::HeadlessGame(const std::string& root, float dt, int scene, bool audio, int level)
    : assets_(root), engine_(BenchOptions(dt), MakeHeadless(input_)) {
    PhysicsModule::Install(engine_);
    if (audio) AudioModule::Install(engine_, AudioOptions{});
    engine_.AddModule(std::make_unique<UiModule>());
    assets_.Attach(engine_);
    // The level has to be chosen and placed in the assets before the scene loads.
    if (level > 0) {
        LevelProgress::StartAt(level);
        PlaceCurrentLevel(assets_);
    }
    engine_.LoadSceneNow(scene);
    for (int i = 0; i < 5; ++i) engine_.RunFrame();
}

std::unique_ptr<Platform> OffscreenPlatform(int w, int h, int msaa, std::string& failure) {
    // Set before the platform is created, because SDL picks its video driver at initialisation;
    // the 1 replaces a value already in the environment.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    SdlPlatformOptions options;
    options.width = w;
    options.height = h;
    options.offscreen = true;
    options.vsync = false;
    options.msaaSamples = msaa;
    try {
        return CreateSdlPlatform(options);
    } catch (const std::exception& e) {
        failure = e.what();
        return nullptr;
    }
}

namespace {

std::filesystem::path MakePrefsDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "haul-bench-XXXXXX").string();
    // mkdtemp writes the chosen name over the X's in place, so pattern holds the real folder
    // afterwards.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    return pattern;
}

}  // namespace

DrawnGame::DrawnGame(const std::string& root, const DrawnGameOptions& options)
    : prefsDir_(MakePrefsDir()), assets_(root) {
    Prefs::Open((prefsDir_ / "prefs.json").string());
    std::unique_ptr<Platform> platform =
        OffscreenPlatform(options.width, options.height, 0, failure_);
    // With no platform the constructor ends early and engine_ and render_ stay null, so callers
    // must look at failure() before using engine(), render() or renderer().
    if (!platform) return;
    engine_ = std::make_unique<Engine>(BenchOptions(0.02f), std::move(platform));
    PhysicsModule::Install(*engine_);
    render_ = &RenderModule::Install(*engine_);
    if (options.quality) render_->SetQuality(*options.quality);
    auto ui = std::make_unique<UiModule>();
    // The UI asks for the renderer through a callback instead of being handed one, since none
    // exists until a frame has been drawn.
    ui->SetRendererSource([render = render_] { return render->renderer(); });
    engine_->AddModule(std::move(ui));
    if (options.gui) engine_->AddModule(std::make_unique<GuiModule>());
    assets_.Attach(*engine_);
    if (options.level > 0) {
        LevelProgress::StartAt(options.level);
        PlaceCurrentLevel(assets_);
    }
    engine_->LoadSceneNow(options.scene);
    for (int i = 0; i < options.warmUpFrames; ++i) engine_->RunFrame();
}

DrawnGame::~DrawnGame() {
    // The engine and its scene go before the folder their preferences are in.
    engine_.reset();
    std::error_code ec;
    // The error_code overload reports a failed removal without throwing, which a destructor must
    // not do.
    std::filesystem::remove_all(prefsDir_, ec);
}

Renderer& DrawnGame::renderer() {
    return *render_->renderer();
}

void StartTheDrive(Engine& engine) {
    TransportManager& manager = *TransportManager::handle;
    MoveWithMouse& mover = *manager.gameObject().GetComponent<MoveWithMouse>();
    const Vec3 spots[] = {{-0.45f, 2.2f, -1.75f},
                          {0.45f, 2.2f, -1.75f},
                          {-0.45f, 2.2f, -0.5f},
                          {0.45f, 2.2f, -0.5f},
                          {0, 3.4f, -1.1f}};
    for (int k = 0; k < 5; ++k) {
        manager.ButtonPressed(k, &*manager.allItemsUis[static_cast<size_t>(k)]);
        // The item just spawned is read from Damga after ButtonPressed; clearing Damga below lets
        // go of it before the next one.
        Transform& item = *mover.Damga;
        item.SetPosition(spots[k]);
        item.gameObject().GetComponent<Rigidbody>()->SetKinematic(false);
        item.gameObject().SetLayer(0);
        mover.Damga = nullptr;
        manager.changeFillBarAmount(k, false);
        // Thirty frames give each item time to fall before the next is spawned.
        for (int i = 0; i < 30; ++i) engine.RunFrame();
    }
    manager.StartDrivingGame();
    for (int i = 0; i < 100; ++i) engine.RunFrame();
}

double RawBulletFrameSeconds(const SceneBodies& bodies, int frames, float dt, bool driving,
                             int framesPerLap) {
    RawBulletWorld raw(bodies.bodies);
    const Vec3 step{0, 0, driving ? DriveManager::kForwardLimit * dt : 0};
    // Twenty untimed steps let first contacts and allocations happen before the clock starts.
    for (int i = 0; i < 20; ++i) raw.Step(dt);
    const double started = ThreadSeconds();
    for (int i = 1; i <= frames; ++i) {
        if (driving) {
            raw.MoveBy(bodies.truck, step);
            for (size_t c : bodies.cargo) raw.MoveBy(c, step);
        }
        raw.Step(dt);
        if (driving && i % framesPerLap == 0) {
            // Undoes a whole lap at once: after 100 steps of length s the move is -100 s. Truck
            // and cargo get the same move, so the load keeps its place on the bed.
            const Vec3 back{0, 0, -step.z * static_cast<float>(framesPerLap)};
            raw.MoveBy(bodies.truck, back);
            for (size_t c : bodies.cargo) raw.MoveBy(c, back);
        }
    }
    // The moves are timed along with the steps; frames must be above zero.
    return (ThreadSeconds() - started) / frames;
}

}  // namespace haul
