#include "game/SceneWatch.h"

#include <algorithm>

#include "engine/core/DataError.h"
#include "engine/core/FileRead.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/data/Assets.h"
#include "engine/gui/Gui.h"
#include "engine/platform/FileWatcher.h"
#include "game/Check.h"

namespace haul {

namespace {

// The problems of the last save, over the scene it could not replace.
class WatchErrorOverlay : public Component {
    HAUL_COMPONENT(WatchErrorOverlay)
  public:
    std::vector<std::string> lines;

    void OnGUI() override {
        constexpr float kLine = 20, kMargin = 8;
        const float width = static_cast<float>(Screen::width()) - 2 * kMargin;
        const float height = kLine * static_cast<float>(lines.size()) + 2 * kMargin;
        Gui::Box(GuiRect{kMargin, kMargin, width, height}, Color{0.45f, 0.05f, 0.05f, 0.88f});
        float y = 2 * kMargin;
        for (const std::string& line : lines) {
            Gui::Label(GuiRect{2 * kMargin, y, width - 2 * kMargin, kLine - 2}, line.c_str());
            y += kLine;
        }
    }
};

// Breaks a message at spaces into lines of about `columns` characters.
void Wrap(const std::string& text, size_t columns, std::vector<std::string>& out) {
    size_t start = 0;
    while (start < text.size()) {
        size_t end = std::min(text.size(), start + columns);
        if (end < text.size()) {
            size_t space = text.rfind(' ', end);
            if (space != std::string::npos && space > start + columns / 2) end = space;
        }
        out.push_back((start == 0 ? "" : "    ") + text.substr(start, end - start));
        start = end;
        while (start < text.size() && text[start] == ' ') ++start;
    }
}

bool IsData(const std::string& path) {
    return path.size() > 5 && path.compare(path.size() - 5, 5, ".json") == 0;
}

}  // namespace

SceneWatch::SceneWatch(AssetDatabase& assets, std::unique_ptr<FileWatcher> watcher,
                       std::function<void()> beforeBuild)
    : assets_(assets), watcher_(std::move(watcher)), beforeBuild_(std::move(beforeBuild)) {
    changed_.reserve(64);
    Log::Info(std::string("watching ") + assets_.dir() + " (" + watcher_->how() + ")");
}

SceneWatch::~SceneWatch() = default;

void SceneWatch::AfterSceneLoad(Engine& engine, Scene& scene) {
    (void)engine;
    used_ = assets_.FilesOfScene(scene.buildIndex());
}

void SceneWatch::AfterRender(Engine& engine) {
    changed_.clear();
    if (watcher_->Poll(changed_)) {
        for (const std::string& path : changed_) {
            // Editors' temporary files are not data; while a save is broken,
            // any data file may be the one that mends it.
            bool relevant = used_.count(path) || (!errors_.empty() && IsData(path));
            if (!relevant) continue;
            pending_.insert(path);
            due_ = true;
            dueAt_ = Clock::now() + kQuiet;
        }
    }
    if (due_ && Clock::now() >= dueAt_) {
        due_ = false;
        std::set<std::string> changed;
        changed.swap(pending_);
        Reload(engine, changed);
    }
}

void SceneWatch::Reload(Engine& engine, const std::set<std::string>& changed) {
    const int index = engine.scene().buildIndex();
    assets_.BeginReread(changed);
    assets_.SetHoldBuildsToRules(true);
    struct Release {
        AssetDatabase& assets;
        ~Release() { assets.SetHoldBuildsToRules(false); }
    } release{assets_};
    try {
        if (beforeBuild_) beforeBuild_();
        // The new scene is built whole before the old one goes: a failure
        // leaves the old one running.
        engine.LoadSceneNow(index);
        assets_.CommitReread();
        ++reloads_;
        Log::Info("watch: scene " + std::to_string(index) + " reloaded");
        errors_.clear();
        logged_.clear();
        HideErrors(engine);
    } catch (const DataError& e) {
        assets_.CancelReread();
        // Every problem of the saved files, where they have their own; the
        // build's message when the problem lies elsewhere (a file it uses).
        errors_.clear();
        for (const std::string& file : changed)
            if (used_.count(file) || IsData(file))
                for (std::string& p : assets_.FileProblems(file)) errors_.push_back(std::move(p));
        if (errors_.empty()) errors_.push_back(e.what());
        // "file:line: ..." where the saved text shows the line.
        for (std::string& error : errors_)
            for (const std::string& file : changed) {
                if (error.rfind(file + ": ", 0) != 0) continue;
                std::string text;
                if (ReadRegularFile(assets_.Resolve(file), text, size_t{64} << 20).error != 0)
                    break;
                const std::string rest = error.substr(file.size() + 2);
                if (int line = LineOfProblem(text, rest); line > 0)
                    error = file + ":" + std::to_string(line) + ": " + rest;
                break;
            }
        for (const std::string& error : errors_)
            if (logged_.insert(error).second) Log::Error("watch: " + error);
        ShowErrors(engine);
    }
}

void SceneWatch::ShowErrors(Engine& engine) {
    std::vector<std::string> lines{
        "The last save has a mistake; this is the last good scene. Fix and save again:"};
    const size_t columns =
        static_cast<size_t>(std::max(24, engine.platform().ScreenWidth() / 9 - 2));
    for (const std::string& e : errors_) Wrap(e, columns, lines);
    if (!overlay_) {
        GameObject* o = CreateGameObject("WatchErrors");
        DontDestroyOnLoad(o);
        o->AddComponent<WatchErrorOverlay>();
        overlay_ = Ref<GameObject>(o);
    }
    overlay_->GetComponent<WatchErrorOverlay>()->lines = std::move(lines);
}

void SceneWatch::HideErrors(Engine& engine) {
    if (overlay_) engine.Destroy(overlay_.Get());
    overlay_ = nullptr;
}

}  // namespace haul
