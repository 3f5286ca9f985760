#pragma once
// The game as a run the platform drives one frame at a time. Everything a run
// needs between frames (engine, modules, asset database, options, the state
// of the dump) lives in the App on the heap, so a host that owns the main
// loop (a browser's animation frames) can call Frame as the native loop does:
//
//     auto app = std::make_unique<App>(commandLine);
//     if (auto failed = app->Init()) return *failed;
//     while (app->Frame()) {}
//     return app->Shutdown();
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/CommandLine.h"

namespace haul {

class AssetDatabase;
class Autoplay;
class Engine;
struct EngineOptions;
struct InputPlan;
class InputRecordingWriter;
struct InputRecording;
class Platform;
class SideTask;

class App {
  public:
    // Makes the run's platform in place of the one the command line picks (a
    // host with a platform of its own: the web page's). Throws PlatformError
    // when it cannot.
    using PlatformFactory = std::function<std::unique_ptr<Platform>()>;

    explicit App(CommandLine options, PlatformFactory platform = {});
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // Sets the run up: log file, preferences, components, assets, engine and
    // modules, the first scene, and the dump of frame 0 if asked for. Returns
    // nothing when the run can begin, else its exit status (2 for bad data, 1
    // for a window that cannot open or an unexpected error), with the
    // message logged and written to stderr. Call it once.
    std::optional<int> Init();

    // Runs one frame, and the dump of --dump-at after it. False once the run
    // is over: the game quit, --frames were run, or a failure (reported as
    // Init's are; Shutdown returns its status). Calls after that do nothing.
    bool Frame();

    // Ends the run: the dump of the final scene (unless --dump-at wrote it)
    // and the summary line, then the engine and the assets go. Returns the
    // exit status: 0, or the status of the failure that ended the run.
    int Shutdown();

    // The engine of a run set up and not yet shut down; for hosts and tests.
    Engine* engine() const { return engine_.get(); }
    // The message of the failure that ended the run; empty without one.
    const std::string& failure() const { return failure_; }

  private:
    enum class Stage { Created, Running, Finished, Failed, Closed };

    // Init's steps, in order.
    // The assets folder and the preference file; the log goes beside the latter.
    void ChoosePathsAndOpenLog();
    // Refuses a preference file, an output file or a screenshot folder that
    // cannot be written, and makes the screenshot folder.
    void PrepareOutputPaths() const;
    // The saved progress, the asset database and the level to play.
    void OpenPrefsAndAssets();
    // Fixed delta time, seed, vibration.
    EngineOptions ChooseEngineOptions();
    // Where the input comes from: a script, a recording (which also gives the
    // seed, the length, the screen and the level), or the bot; and --level.
    InputPlan PlanInput(EngineOptions& options);
    void CheckScreenshotFrames() const;
    // The command line's platform or the host's; with --record, wrapped in
    // the recorder (the seed is chosen here when none is given).
    std::unique_ptr<Platform> MakeRunPlatform(EngineOptions& options, InputPlan plan);
    // Physics, the level map, render, UI, the save note, GUI, audio, screenshots.
    void InstallModules(Engine& engine);
    void BuildScenesWithTheCurrentLevel(const EngineOptions& options);
    // The scene the run starts in: the recording's, else --scene.
    int StartScene() const;
    void CheckStartScene() const;
    void ReportRecordingPastItsEnd();
    // Every scene and file of the build, before the first frame: the level
    // placed here, the rest read and checked (and the icons it names
    // painted) beside this thread when `beside`; its problems are thrown by
    // the task's Rethrow.
    SideTask StartWholeBuildCheck(bool beside);
    // --watch: build the scene again when its files are saved.
    void WatchFiles();
    // The start-up set, the start scene and the dump of frame 0.
    void StartFirstScene();

    // True when no further frame is to run.
    bool Over() const;
    // The recording's frame delta and checkpoints; the replay's comparison.
    void AfterFrame();
    void CompareReplayData(const std::string& assetsDir);
    void CompareReplayEnd(const std::string& hash);
    void ReportReplayDifference(const std::string& what);
    std::string FullSummary(const std::string& hash);
    void WriteDump();
    // Logs how long after the process start frame 0 was shown.
    void ReportFirstFrame();
    // Reports the exception being handled, tears the run down and returns
    // its exit status.
    int FailWithCurrentException();
    void TearDown();

    CommandLine options_;
    PlatformFactory platformFactory_;
    std::string assetsDir_;
    std::string prefsPath_;
    std::string failure_;
    Stage stage_ = Stage::Created;
    int status_ = 0;
    bool dumped_ = false;
    // Made before the engine and gone after it: the engine builds its scenes from them.
    std::unique_ptr<AssetDatabase> assets_;
    std::unique_ptr<Engine> engine_;

    // A recording has the state digest every this many frames.
    static constexpr int kCheckpointFrames = 60;
    std::unique_ptr<InputRecordingWriter> recorder_;
    std::unique_ptr<InputRecording> replay_;
    bool framesFromRecording_ = false;        // no --frames: the replay plays the recording's
    std::vector<std::string> replayChanged_;  // data files not as recorded
    std::optional<int> replayDivergedAt_;
    bool replayFinalSame_ = false;
    // Made before the engine and gone after it: the platform asks it for input.
    std::unique_ptr<Autoplay> bot_;
};

}  // namespace haul
