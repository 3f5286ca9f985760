// --watch: a saved file reloads the scene on screen; a broken save keeps the
// last good scene with the problem drawn over it until it is fixed; a burst
// of saves reloads once. And the file watcher underneath, both kinds.
#include "game/SceneWatch.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/data/Prefs.h"
#include "engine/data/SceneDump.h"
#include "engine/gui/GuiModule.h"
#include "engine/platform/FileWatcher.h"
#include "game/App.h"
#include "support/AppFixture.h"

namespace haul {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string ReadText(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// As editors save: the whole text to a temporary file, renamed over the old.
void Save(const fs::path& file, const std::string& text) {
    fs::path tmp = file;
    tmp += ".tmp~";
    std::ofstream(tmp) << text;
    fs::rename(tmp, file);
}

void Replace(const fs::path& file, const std::string& from, const std::string& to) {
    std::string text = ReadText(file);
    size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from << " not in " << file;
    text.replace(at, from.size(), to);
    Save(file, text);
}

class WatchTest : public testrun::AppFixture {
  protected:
    WatchTest() : AppFixture("haul-watch") {
        fs::copy(HAUL_TEST_ASSETS, dir_ / "assets", fs::copy_options::recursive);
        dir_.Write("prefs.json", R"({"Money": 321})");
    }

    void Start(int scene) {
        Launch({"--headless", "--watch", "--scene", std::to_string(scene), "--assets",
                dir_ / "assets", "--prefs", dir_ / "prefs.json"});
        if (HasFatalFailure()) return;
        ASSERT_TRUE(app_->Frame());
    }
    SceneWatch& watch() { return *app_->engine()->FindModule<SceneWatch>(); }
    std::string Dump() { return DumpSceneJson(*app_->engine()); }

    // Runs frames (about 5 ms apart) until `done` or `limit` has passed.
    bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 3s) {
        auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            if (!app_->Frame()) return false;
            if (done()) return true;
            std::this_thread::sleep_for(5ms);
        }
        return done();
    }
    bool OverlayShows(const std::string& text) {
        auto* gui = app_->engine()->FindModule<GuiModule>();
        for (const auto& w : gui->widgets())
            if (w.text.find(text) != std::string::npos) return true;
        return false;
    }
};

TEST_F(WatchTest, ASavedSceneTemplateOrLevelShowsInTheRunningSceneWithinASecond) {
    struct Case {
        const char* file;
        const char* from;
        const char* to;
        const char* shows;  // in the dump once reloaded
    };
    const Case cases[] = {
        {"scenes/loading_and_driving.json", R"("color": "#5a9e3f")", R"("color": "#ff0000")",
         "[1.0,0.0,0.0,1.0]"},
        {"templates/scenery/tree.json", R"("color": "#46b964")", R"("color": "#0000ff")",
         "[0.0,0.0,1.0,1.0]"},
        {"levels/01.json", R"("position": [50.384, 0, 113.384])",
         R"("position": [50.384, 0, 113.5])", "113.5]"},
    };
    Start(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const int before = watch().reloadCount();
        const std::string shows = c.shows;
        ASSERT_EQ(Dump().find(shows), std::string::npos);
        Replace(dir_.path() / "assets" / c.file, c.from, c.to);
        auto saved = std::chrono::steady_clock::now();
        ASSERT_TRUE(RunUntil([&] { return Dump().find(shows) != std::string::npos; }));
        EXPECT_LT(std::chrono::steady_clock::now() - saved, 1s);
        EXPECT_EQ(watch().reloadCount(), before + 1);
    }
    // The saved progress is kept through every reload.
    EXPECT_EQ(Prefs::GetInt("Money"), 321);
}

TEST_F(WatchTest, ABrokenSaveKeepsTheLastGoodSceneWithTheErrorOnScreenUntilFixed) {
    Start(0);
    Log::Capture log;
    const fs::path tree = dir_ / "assets/templates/scenery/tree.json";
    const std::string good = ReadText(tree);
    const size_t objects = app_->engine()->scene().objectCount();
    std::string bad = good;
    bad.replace(bad.find(R"("mesh": "Sphere")"), 16, R"("mesh": "Sphear")");
    Save(tree, bad);
    ASSERT_TRUE(RunUntil([&] { return !watch().errors().empty(); }));
    // The file, the line the saved text shows it on, the object and the field.
    EXPECT_EQ(watch().errors()[0].rfind("templates/scenery/tree.json:7: Tree/Crown: ", 0), 0u)
        << watch().errors()[0];
    EXPECT_NE(watch().errors()[0].find("MeshRenderer.mesh"), std::string::npos);
    // The old scene runs on, the problem drawn over it.
    ASSERT_TRUE(RunUntil([&] { return OverlayShows("tree.json"); }));
    EXPECT_EQ(app_->engine()->scene().objectCount(), objects);
    EXPECT_NE(Dump().find("\"Tree1/Crown\""), std::string::npos);
    // A second broken save with the same mistake is not logged again.
    Save(tree, bad + " ");
    RunUntil([] { return false; }, 400ms);
    EXPECT_EQ(log.Count("Sphear"), 1);
    EXPECT_TRUE(OverlayShows("tree.json"));
    // Malformed JSON names its line.
    Save(tree, "{\"object\":\n  {\"name\": \"Tree\",,}}");
    ASSERT_TRUE(RunUntil([&] { return OverlayShows("line 2"); }));
    // Fixed: the scene is built again and the overlay goes.
    const int before = watch().reloadCount();
    Save(tree, good);
    ASSERT_TRUE(RunUntil([&] { return watch().reloadCount() == before + 1; }));
    EXPECT_TRUE(watch().errors().empty());
    EXPECT_TRUE(RunUntil([&] { return !OverlayShows("tree.json"); }));
    EXPECT_EQ(Dump().find("WatchErrors"), std::string::npos);
    // A save that reads cleanly but leaves a field the game needs unset is
    // held to the rules the start-up check applies.
    Replace(dir_ / "assets/scenes/loading_and_driving.json", R"("objSpawnPos": "@SpawnPoint",)",
            "");
    ASSERT_TRUE(RunUntil([&] { return OverlayShows("objSpawnPos"); }));
    EXPECT_EQ(watch().reloadCount(), before + 1);
    EXPECT_EQ(app_->engine()->scene().objectCount(), objects);
}

TEST_F(WatchTest, TenSavesInABurstReloadOnceAndUnusedFilesNone) {
    Start(1);
    const fs::path scene = dir_.path() / "assets" / "scenes/shop.json";
    ASSERT_TRUE(fs::exists(scene)) << "the shop's scene file moved";
    const std::string text = ReadText(scene);
    // Ten saves 30 ms apart, frames running between them: each frame sees a new one.
    for (int i = 0; i < 10; ++i) {
        Save(scene, text + std::string(static_cast<size_t>(i), ' '));
        RunUntil([] { return false; }, 30ms);
    }
    ASSERT_TRUE(RunUntil([&] { return watch().reloadCount() == 1; }));
    RunUntil([] { return false; }, 600ms);
    EXPECT_EQ(watch().reloadCount(), 1);
    // A level belongs to scene 0, not to the shop on screen.
    Replace(dir_ / "assets/levels/01.json", R"([50.384, 0, 113.384])", R"([50.383, 0, 113.5])");
    RunUntil([] { return false; }, 600ms);
    EXPECT_EQ(watch().reloadCount(), 1);
}

TEST(FileWatcher, SeesWritesRenamesAndNewFoldersAndIsQuietOtherwise) {
    for (auto kind : {FileWatcher::Kind::Best, FileWatcher::Kind::Polling}) {
        const testrun::TempDir tmp("haul-watcher");
        const fs::path& dir = tmp.path();
        fs::create_directories(dir / "a");
        std::ofstream(dir / "a/one.json") << "1";
        auto watcher = CreateFileWatcher(dir.string(), kind, 50ms);
        SCOPED_TRACE(watcher->how());
        std::vector<std::string> changed;
        auto seen = [&](const std::string& path) {
            auto end = std::chrono::steady_clock::now() + 2s;
            while (std::chrono::steady_clock::now() < end) {
                watcher->Poll(changed);
                for (const auto& c : changed)
                    if (c == path) return true;
                std::this_thread::sleep_for(10ms);
            }
            return false;
        };
        std::this_thread::sleep_for(120ms);
        EXPECT_FALSE(watcher->Poll(changed));
        std::ofstream(dir / "a/one.json") << "22";
        EXPECT_TRUE(seen("a/one.json"));
        changed.clear();
        Save(dir / "a/two.json", "2");
        EXPECT_TRUE(seen("a/two.json"));
        changed.clear();
        fs::create_directories(dir / "b");
        std::this_thread::sleep_for(120ms);
        std::ofstream(dir / "b/three.json") << "3";
        EXPECT_TRUE(seen("b/three.json"));
        std::this_thread::sleep_for(150ms);
        changed.clear();
        watcher->Poll(changed);
        changed.clear();
        std::this_thread::sleep_for(150ms);
        EXPECT_FALSE(watcher->Poll(changed));
        EXPECT_TRUE(changed.empty());
        watcher.reset();
    }
}

}  // namespace
}  // namespace haul
