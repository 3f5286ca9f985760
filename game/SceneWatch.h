#pragma once
// --watch: the running game follows the files of the scene on screen. Once a
// frame, at its end, the module asks the file watcher what changed; a saved
// scene, template or level that the current scene was built from (any data
// file while the last save had a mistake) starts a short wait, and when no
// further save has come for `kQuiet` the scene is built again from the files.
// An editor's burst of writes (a temporary file, a rename) is one reload.
// A build that fails leaves the running scene as it was: the problems are
// drawn over it and logged once each, until a save builds again.
#include <chrono>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/core/Engine.h"

namespace haul {

class AssetDatabase;
class FileWatcher;
class GameObject;

class SceneWatch : public EngineModule {
  public:
    static constexpr std::chrono::milliseconds kQuiet{120};

    // `beforeBuild` prepares the database as every build of the program does
    // (the level slot).
    SceneWatch(AssetDatabase& assets, std::unique_ptr<FileWatcher> watcher,
               std::function<void()> beforeBuild = {});
    ~SceneWatch() override;

    void AfterRender(Engine& engine) override;
    void AfterSceneLoad(Engine& engine, Scene& scene) override;

    // Builds the current scene again now, reading `changed` (all files when
    // empty) and what uses them: what a save causes, without the wait.
    void Reload(Engine& engine, const std::set<std::string>& changed = {});

    // Reloads done so far, and the problems of the last failed one (empty
    // once a reload succeeds).
    int reloadCount() const { return reloads_; }
    const std::vector<std::string>& errors() const { return errors_; }

  private:
    using Clock = std::chrono::steady_clock;
    void ShowErrors(Engine& engine);
    void HideErrors(Engine& engine);

    AssetDatabase& assets_;
    std::unique_ptr<FileWatcher> watcher_;
    std::function<void()> beforeBuild_;
    std::set<std::string> used_;        // the files of the scene on screen
    std::vector<std::string> changed_;  // reused: a quiet frame allocates nothing
    std::set<std::string> pending_;     // saved since the last reload
    bool due_ = false;
    Clock::time_point dueAt_{};
    int reloads_ = 0;
    std::vector<std::string> errors_;
    std::set<std::string> logged_;
    Ref<GameObject> overlay_;
};

}  // namespace haul
