#include "game/App.h"

#include <cerrno>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <stdexcept>

#include "engine/audio/AudioModule.h"
#include "engine/core/DataError.h"
#include "engine/core/Engine.h"
#include "engine/core/FileRead.h"
#include "engine/core/Log.h"
#include "engine/data/Assets.h"
#include "engine/data/Prefs.h"
#include "engine/data/Sprite.h"
#include "engine/gui/GuiModule.h"
#include "engine/physics/PhysicsModule.h"
#include "engine/platform/FileWatcher.h"
#include "engine/platform/headless/HeadlessPlatform.h"
#include "engine/platform/headless/InputRecording.h"
#include "engine/platform/headless/RecordingPlatform.h"
#include "engine/platform/headless/ScriptedPlatform.h"
#include "engine/platform/sdl/SdlPlatform.h"
#include "engine/render/Font.h"
#include "engine/render/RenderModule.h"
#include "engine/render/ScreenshotModule.h"
#include "engine/ui/SaveNote.h"
#include "engine/ui/UiModule.h"
#include "game/Autoplay.h"
#include "game/Game.h"
#include "game/SideTask.h"
#ifndef HAUL_WITHOUT_TOOLS
#include "game/LevelMap.h"
#endif
#ifndef HAUL_WITHOUT_DEBUG_GUI
#include "game/SceneWatch.h"
#endif
#include "game/Startup.h"
#include "game/StateHash.h"
#include "levels/LevelCatalog.h"
#include "levels/LevelProgress.h"

#ifndef HAUL_DEFAULT_ASSETS
#define HAUL_DEFAULT_ASSETS "assets"
#endif

namespace haul {

// Where a run's input comes from besides the platform's own: a script, a
// recording to replay (its events and deltas), or the bot.
struct InputPlan {
    std::vector<ScriptEvent> events;
    std::vector<std::pair<int, float>> deltas;
    HeadlessPlatform::LiveInput live;
    std::optional<std::pair<int, int>> size;  // the recording's screen
};

namespace {

// A folder that is there but cannot be one ("" when it is one, or is not
// there at all: then build.json's own message names what is missing).
std::string AssetsFolderProblem(const std::string& dir) {
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::status(dir, ec);
    if (ec && ec.value() == ELOOP) return "is a loop of symbolic links";
    if (!ec && std::filesystem::exists(status) && !std::filesystem::is_directory(status))
        return "is not a folder";
    return "";
}

// The build's problems, one a line; the program prints each after "haul: ".
std::string BuildProblemsMessage(const std::vector<BuildProblem>& problems) {
    std::string message;
    for (const BuildProblem& p : problems) message += (message.empty() ? "" : "\n") + p.message;
    return message;
}

std::optional<Vec2> TapTarget(const std::string& target) {
    return FindUiCenter(Engine::Current(), target);
}

// The font atlas and its smaller levels, read for the renderer, which takes
// them only after compiling its programs. A failure is left to the renderer
// to meet and report, as without this.
void ReadFontAtlasAhead() {
    try {
        FontAtlas::DefaultSmallerLevels();
    } catch (...) {
    }
}

// A window, or offscreen for pictures; headless otherwise.
bool WantsGraphics(const CommandLine& cl) {
    return !cl.headless || !cl.screenshotDir.empty() || !cl.mapPath.empty();
}

std::unique_ptr<Platform> MakePlatform(const CommandLine& cl, std::function<double()> clock,
                                       InputPlan plan) {
    bool replaces = !cl.script.empty() || !cl.replayPath.empty() || plan.live;
    bool graphics = WantsGraphics(cl);
    // Scripts speak in pixels of a 1080x1920 phone unless --size says otherwise.
    int w = plan.size ? plan.size->first : cl.sizeGiven ? cl.width : cl.headless ? 1080 : cl.width;
    int h = plan.size      ? plan.size->second
            : cl.sizeGiven ? cl.height
            : cl.headless  ? 1920
                           : cl.height;
    auto feed = [&](HeadlessPlatform& input) {
        input.SetScript(std::move(plan.events));
        input.SetTapResolver(TapTarget);
        input.SetClock(std::move(clock));
        input.SetFrameDeltas(std::move(plan.deltas));
        if (plan.live) input.SetLiveInput(std::move(plan.live));
    };
    if (!graphics) {
        auto headless = std::make_unique<HeadlessPlatform>(w, h);
        feed(*headless);
        return headless;
    }
    SdlPlatformOptions options;
    options.offscreen = cl.headless;
    if (cl.msaa) options.msaaSamples = *cl.msaa;
    options.width = w;
    options.height = h;
    std::unique_ptr<Platform> sdl = CreateSdlPlatform(options);
    if (!replaces) return sdl;
    auto scripted = std::make_unique<ScriptedPlatform>(std::move(sdl), std::vector<ScriptEvent>{});
    feed(scripted->script());
    return scripted;
}

// The renderer at the tier asked for, its shaders and font atlas made now,
// before the first frame.
RenderModule* InstallRender(Engine& engine, const CommandLine& cl) {
    RenderModule* render = &RenderModule::Install(engine);
    RenderQuality quality{};
    if (RenderQualityFromName(cl.quality, quality)) render->SetQuality(quality);
    render->Prepare(engine);
    return render;
}

// Sound: the device in a window; headless, the frames' own mix, kept as
// --audio-out asks.
void InstallAudio(Engine& engine, const CommandLine& cl) {
    AudioOptions audio;
    audio.openDevice = !cl.headless;
    audio.forceMute = cl.mute;
    audio.recordPath = cl.audioOut;
    if (cl.frames) audio.expectedSeconds = *cl.frames * cl.dt.value_or(Engine::kMaxDeltaTime);
    AudioModule::Install(engine, std::move(audio));
}

}  // namespace

std::optional<int> App::Init() {
    if (stage_ != Stage::Created) throw std::logic_error("App::Init runs once");
    ChoosePathsAndOpenLog();
    try {
        RegisterAllComponents();
        PrepareOutputPaths();
        OpenPrefsAndAssets();
        EngineOptions options = ChooseEngineOptions();
        InputPlan plan = PlanInput(options);
        CheckScreenshotFrames();
        std::unique_ptr<Platform> platform = MakeRunPlatform(options, std::move(plan));
        engine_ = std::make_unique<Engine>(options, std::move(platform));
        // The build is read and checked (and the item icons the scenes name
        // painted) while the renderer compiles its programs and the modules
        // are installed. Without graphics there is nothing to wait for, and
        // it runs here.
        const bool beside = !platformFactory_ && WantsGraphics(options_);
        // And the font atlas read on a thread of its own (the renderer takes
        // it last, after its programs).
        std::optional<SideTask> atlas;
        if (beside) atlas.emplace(ReadFontAtlasAhead, true);
        SideTask check = StartWholeBuildCheck(beside);
        InstallModules(*engine_);
        check.Wait();
        BuildScenesWithTheCurrentLevel(options);
        CheckStartScene();
        ReportRecordingPastItsEnd();
        check.Rethrow();  // the build's problems, after the start scene's
        WatchFiles();
        StartFirstScene();
    } catch (...) {
        return FailWithCurrentException();
    }
    stage_ = Stage::Running;
    return std::nullopt;
}

void App::ChoosePathsAndOpenLog() {
    assetsDir_ = options_.assets.empty() ? HAUL_DEFAULT_ASSETS : options_.assets;
    prefsPath_ = options_.prefs.empty() ? DefaultPrefsPath() : options_.prefs;
    std::error_code ec;
    std::filesystem::path prefsDir = std::filesystem::path(prefsPath_).parent_path();
    if (!prefsDir.empty()) std::filesystem::create_directories(prefsDir, ec);
    Log::SetFile((prefsDir / "haul.log").string());
    Log::ResetCounts();
}

void App::PrepareOutputPaths() const {
    const CommandLine& cl = options_;
    if (std::string problem = PrefsPathProblem(prefsPath_); !problem.empty())
        throw DataError("--prefs " + prefsPath_ + ": " + problem);
    // Files written as the run goes or at its end: a path that cannot take
    // one is refused before the run, not after it has been played through.
    const std::string cues = cl.audioOut.empty() ? "" : cl.audioOut + ".cues";
    for (const auto& [flag, path] : {std::pair{"--dump", cl.dumpPath},
                                     {"--audio-out", cl.audioOut},
                                     {"--audio-out", cues},
                                     {"--record", cl.recordPath},
                                     {"--map", cl.mapPath}})
        if (!path.empty())
            if (std::string problem = OutputFileProblem(path); !problem.empty())
                throw DataError(std::string(flag) + " " + path + ": " + problem);
    if (cl.screenshotDir.empty()) return;
    if (std::string problem = OutputFolderProblem(cl.screenshotDir); !problem.empty())
        throw DataError("--screenshot " + cl.screenshotDir + ": " + problem);
    std::error_code ec;
    std::filesystem::create_directories(cl.screenshotDir, ec);
    if (ec)
        throw DataError("--screenshot " + cl.screenshotDir + ": cannot be made: " + ec.message());
}

void App::OpenPrefsAndAssets() {
    Prefs::Open(prefsPath_);
    if (std::string problem = AssetsFolderProblem(assetsDir_); !problem.empty())
        throw DataError("--assets " + assetsDir_ + ": " + problem);
    assets_ = std::make_unique<AssetDatabase>(assetsDir_);
    LevelProgress::Reset();
}

EngineOptions App::ChooseEngineOptions() {
    const CommandLine& cl = options_;
    EngineOptions options;
    options.fixedDeltaTime = cl.dt;
    options.vibrate = !cl.noVibrate;
    // Headless, the bot plays in game time: a frame of a phone's 50 Hz
    // step each, not the few microseconds a frame without drawing takes.
    if (cl.autoplay && cl.headless && !cl.dt) {
        options.fixedDeltaTime = Engine::kFixedStep;
        options_.dt = Engine::kFixedStep;
    }
    if (cl.seed) {
        options.seed = *cl.seed;
        options.seeded = true;
    }
    return options;
}

InputPlan App::PlanInput(EngineOptions& options) {
    const CommandLine& cl = options_;
    InputPlan plan;
    if (!cl.script.empty()) plan.events = ParseInputScript(cl.script);
    if (!cl.replayPath.empty()) {
        replay_ =
            std::make_unique<InputRecording>(ReadInputRecording(cl.replayPath, kCheckpointFrames));
        plan.events = replay_->events;
        plan.deltas = replay_->deltas;
        plan.size = std::make_pair(replay_->width, replay_->height);
        options.seed = replay_->seed;
        options.seeded = true;
        if (!options_.frames) {
            options_.frames = replay_->frames;
            framesFromRecording_ = true;
        }
        if (auto it = replay_->start.find("level"); it != replay_->start.end())
            LevelProgress::StartAt(it->second);
    }
    if (cl.level) LevelProgress::StartAt(*cl.level);
#ifndef HAUL_WITHOUT_TOOLS
    if (cl.autoplay) {
        bot_ = std::make_unique<Autoplay>(cl.runs);
        Autoplay* bot = bot_.get();
        plan.live = [bot](int frame, std::vector<ScriptEvent>& events) {
            bot->Feed(frame, events);
        };
    }
#endif
    return plan;
}

void App::CheckScreenshotFrames() const {
    const CommandLine& cl = options_;
    // A picture of a frame the run never reaches would silently be missing.
    if (!options_.frames) return;
    for (int frame : cl.screenshotFrames)
        if (frame >= *options_.frames)
            throw DataError("--screenshot-at " + std::to_string(frame) +
                            " comes after the last frame (" +
                            (framesFromRecording_ ? "the recording has " : "--frames ") +
                            std::to_string(*options_.frames) +
                            (framesFromRecording_ ? " frames" : "") + ", numbered from 0)");
}

std::unique_ptr<Platform> App::MakeRunPlatform(EngineOptions& options, InputPlan plan) {
    const CommandLine& cl = options_;
    // Time-stamped script events fire on the first frame whose time (after
    // its delta) reaches them. The clock asks the App, which outlives the
    // platform, for the engine of the run.
    auto clock = [this] {
        const Engine* e = engine_.get();
        return e ? e->time() + options_.dt.value_or(e->deltaTime()) : 0.0;
    };
    // A host's own platform (the web page's) takes the place of the command line's.
    std::unique_ptr<Platform> platform =
        platformFactory_ ? platformFactory_() : MakePlatform(cl, clock, std::move(plan));
    if (cl.recordPath.empty()) return platform;
    // A recording needs the seed it ran with, chosen here when not given.
    if (!options.seeded) {
        options.seed = std::random_device{}();
        options.seeded = true;
    }
    recorder_ = std::make_unique<InputRecordingWriter>(
        cl.recordPath, options.seed, StartScene(), platform->ScreenWidth(),
        platform->ScreenHeight(), DataDigests(assetsDir_),
        std::map<std::string, int>{{"level", LevelProgress::Current()}});
    InputRecordingWriter* recorder = recorder_.get();
    return std::make_unique<RecordingPlatform>(
        std::move(platform), [recorder](int, const ScriptEvent& e) { recorder->Event(e); });
}

void App::InstallModules(Engine& engine) {
    const CommandLine& cl = options_;
    PhysicsModule::Install(engine);
    // Before the renderer: the map places the camera after the frame's updates.
#ifndef HAUL_WITHOUT_TOOLS
    if (!cl.mapPath.empty()) engine.AddModule(std::make_unique<LevelMapModule>(cl.mapPath));
#endif
    RenderModule* render = InstallRender(engine, cl);
    auto ui = std::make_unique<UiModule>();
    ui->SetRendererSource([render] { return render->renderer(); });
    engine.AddModule(std::move(ui));
    engine.AddModule(std::make_unique<SaveNoteModule>());
#ifndef HAUL_WITHOUT_DEBUG_GUI
    engine.AddModule(std::make_unique<GuiModule>());
#endif
    InstallAudio(engine, cl);
    if (cl.screenshotDir.empty()) return;
    // The bot's runs are pictured at the moments of each phase unless frames are named.
    ScreenshotModule::Moments moments;
#ifndef HAUL_WITHOUT_TOOLS
    if (bot_ && cl.screenshotFrames.empty())
        moments = [bot = bot_.get()] { return bot->TakeMoment(); };
#endif
    engine.AddModule(std::make_unique<ScreenshotModule>(cl.screenshotDir, cl.screenshotFrames,
                                                        cl.frames, std::move(moments)));
}

void App::BuildScenesWithTheCurrentLevel(const EngineOptions& options) {
    // Scene 0 drives the current level's road: its slot is filled before
    // every build, so a finish or a fall reloads the right one.
    // A seeded run draws each level's prices and stock afresh from the
    // seed, the level and the try (a replay does the same).
    engine_->SetSceneBuilder(
        [assets = assets_.get(), seeded = options.seeded, seed = options.seed](
            Engine& e, Scene& scene, int index) {
            PlaceCurrentLevel(*assets);
            if (seeded && index == 0)
                e.random().Seed(LevelProgress::TrySeed(seed, LevelProgress::Current(),
                                                       LevelProgress::attempt()));
            assets->BuildScene(index, scene);
        },
        assets_->sceneCount());
}

int App::StartScene() const {
    return replay_ ? replay_->scene : options_.scene;
}

void App::CheckStartScene() const {
    const int start = StartScene(), count = assets_->sceneCount();
    if (start < count) return;
    throw DataError(
        (replay_ ? options_.replayPath + ": the recording's scene " : std::string("--scene ")) +
        std::to_string(start) + ": the build has " + std::to_string(count) +
        (count == 1 ? " scene" : " scenes"));
}

void App::ReportRecordingPastItsEnd() {
    if (replay_ && replay_->claimedFrames)
        ReportReplayDifference("the end line claims " + std::to_string(replay_->claimedFrames) +
                               " frames, past its last line; played to frame " +
                               std::to_string(replay_->frames));
}

SideTask App::StartWholeBuildCheck(bool beside) {
    // The whole build is read and checked before the first frame, so that a
    // bad shop scene stops the start, not the end of a drive. (Scene 0 with
    // the level it starts on, placed on this thread: making a road logs.)
    try {
        PlaceCurrentLevel(*assets_);
    } catch (...) {
        return SideTask(std::current_exception());
    }
    return SideTask(
        [this, beside] {
            if (std::vector<BuildProblem> problems =
                    CheckBuild(*assets_, GameBuildNeeds({prefsPath_, options_.debug}));
                !problems.empty())
                throw DataError(BuildProblemsMessage(problems));
            if (beside) PaintWaitingSprites();
        },
        beside);
}

void App::WatchFiles() {
#ifndef HAUL_WITHOUT_DEBUG_GUI
    // The designer's watch draws its problems with the GUI, which a
    // player's build leaves out.
    if (options_.watch)
        engine_->AddModule(
            std::make_unique<SceneWatch>(*assets_, CreateFileWatcher(assetsDir_),
                                         [assets = assets_.get()] { PlaceCurrentLevel(*assets); }));
#endif
}

void App::StartFirstScene() {
    if (replay_) CompareReplayData(assetsDir_);
    PrepareStartup(*engine_, *assets_, {prefsPath_, options_.debug});
    engine_->LoadSceneNow(StartScene());
    if (!options_.dumpPath.empty() && options_.dumpAt.value_or(-1) == 0) WriteDump();
}

}  // namespace haul
