// What the program builds once before its first scene: the services, the
// start-up object set and, with --debug, the debug panel in scene 0.
#include "game/Startup.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "analytics/FacebookSDK.h"
#include "debug/GUIpos.h"
#include "engine/core/DataError.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/data/Assets.h"
#include "engine/platform/headless/HeadlessPlatform.h"
#include "engine/services/Services.h"
#include "game/Game.h"

namespace haul {
namespace {

namespace fs = std::filesystem;

// Clears the whole test folder, both the assets and the data folder that Open puts beside them, so
// neither a broken file nor an old outbox reaches the next use of the name.
fs::path FreshDir(const std::string& name) {
    fs::path dir = fs::path(::testing::TempDir()) / ("haul_startup_" + name);
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// Replaces a file that already exists, which lets a test overwrite one of the files MakeAssets
// wrote with a broken one.
void Write(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

// A small assets folder; `startup` empty leaves the start-up set out.
fs::path MakeAssets(const std::string& name, const std::string& startup) {
    // The assets sit one level down so that Open can place the prefs and the outbox next to them
    // instead of among them.
    fs::path dir = FreshDir(name) / "assets";
    Write(dir / "project.json", R"({"layers": {"0": "Default"}})");
    // The order here gives the scene numbers: LoadSceneNow(0) brings "InA" and LoadSceneNow(1)
    // brings scenes/b.json.
    Write(dir / "scenes/build.json", R"({"scenes": ["scenes/a.json", "scenes/b.json"]})");
    Write(dir / "scenes/a.json", R"({"objects": [{"name": "InA"}]})");
    Write(dir / "scenes/b.json", R"({"objects": [{"name": "InB"}]})");
    Write(dir / "services/analytics.json", R"({"gameKey": "g", "secretKey": "s", "build": "b"})");
    Write(dir / "templates/debug_panel.json",
          R"({"object": {"name": "DebugPanel", "components": [{"type": "GUIpos"}]}})");
    // Skipped rather than written empty, so the test without a start-up set meets a missing file,
    // not one that fails to parse.
    if (!startup.empty()) Write(dir / "scenes/startup.json", startup);
    return dir;
}

class StartupTest : public ::testing::Test {
  protected:
    // Runs before any Open, since the JSON files name components by type and those names must be
    // registered to be found.
    void SetUp() override { RegisterAllComponents(); }
    void Open(const fs::path& assetsDir, bool debug) {
        // The engine goes before the database it was attached to. The members are declared so that
        // destruction keeps this order too: engine_ first, then assets_, and log_ last, still
        // capturing while the engine shuts down.
        engine_.reset();
        assets_.reset();
        assets_ = std::make_unique<AssetDatabase>(assetsDir.string());
        engine_ = std::make_unique<Engine>(EngineOptions{.fixedDeltaTime = 0.02f},
                                           std::make_unique<HeadlessPlatform>(1080, 1920));
        assets_->Attach(*engine_);
        // For ".../assets" this gives ".../data/prefs.json"; OutboxKinds reads events.jsonl from
        // the same folder, which has to exist before the start-up runs.
        prefs_ = assetsDir.parent_path() / "data" / "prefs.json";
        fs::create_directories(prefs_.parent_path());
        // May throw DataError on bad files. The engine and database are then already set, and the
        // next Open or the fixture's end releases them.
        PrepareStartup(*engine_, *assets_, {prefs_.string(), debug});
    }
    int Count(Scene& scene, const std::string& type) const {
        int n = 0;
        // A component whose object is already marked destroyed can still be listed, so it is left
        // out of the count.
        for (Component* c : scene.components())
            if (c->TypeName() == type && !c->gameObject().destroyed()) ++n;
        return n;
    }
    std::vector<std::string> OutboxKinds() {
        // Lines still held in memory would be missing from the file read below, as the program
        // under test is this same process and has not ended.
        Services::Module().outbox().Flush();
        std::vector<std::string> kinds;
        std::ifstream in(prefs_.parent_path() / "events.jsonl");
        for (std::string line; std::getline(in, line);) {
            auto j = nlohmann::json::parse(line);
            kinds.push_back(j["service"].get<std::string>() + " " + j["kind"].get<std::string>());
        }
        return kinds;
    }

    Log::Capture log_;
    fs::path prefs_;
    std::unique_ptr<AssetDatabase> assets_;
    std::unique_ptr<Engine> engine_;
};

TEST_F(StartupTest, TheStartupSetIsBuiltOnceAndOutlivesEveryLoadOfSceneZero) {
    // The game's own start-up set, in a folder of small scenes.
    std::ifstream real(std::string(HAUL_TEST_ASSETS) + "/scenes/startup.json");
    std::string startup((std::istreambuf_iterator<char>(real)), {});
    // A file that could not be opened reads as an empty string, and MakeAssets would then quietly
    // leave the set out.
    ASSERT_FALSE(startup.empty());
    Open(MakeAssets("real", startup), false);
    engine_->LoadSceneNow(0);
    for (int run = 0; run < 3; ++run) {
        for (int i = 0; i < 5; ++i) engine_->RunFrame();
        // The loads run 0, then 0, 1 and 0 again, so scene 0 is loaded both over itself and after
        // another scene, with five frames between loads.
        engine_->LoadSceneNow(run == 1 ? 1 : 0);
    }
    for (int i = 0; i < 3; ++i) engine_->RunFrame();
    EXPECT_EQ(Count(engine_->persistentScene(), "FacebookSDK"), 1);
    EXPECT_EQ(Count(engine_->persistentScene(), "GameAnalyticSDK"), 1);
    EXPECT_EQ(log_.Count("GA"), 1);
    EXPECT_EQ(OutboxKinds(),
              (std::vector<std::string>{"game-analytics initialise", "app-events initialise",
                                        "game-analytics progression", "app-events activate"}));
    EXPECT_EQ(log_.ErrorCount(), 0);
}

TEST_F(StartupTest, WhatDoesNotKeepItselfGoesWithTheFirstLoad) {
    Open(MakeAssets("extra", R"({"objects": [{"name": "Passing"},
        {"name": "Analytics", "components": [{"type": "GameAnalyticSDK"}]}]})"),
         false);
    // Shows that the object was built into the current scene before any load; otherwise its
    // absence afterwards would prove nothing.
    ASSERT_NE(engine_->scene().Find("Passing"), nullptr);
    engine_->LoadSceneNow(0);
    EXPECT_EQ(engine_->scene().Find("Passing"), nullptr);
    EXPECT_NE(engine_->persistentScene().Find("Analytics"), nullptr);
    EXPECT_NE(engine_->scene().Find("InA"), nullptr);
}

TEST_F(StartupTest, WithoutAStartupSetNothingIsBuiltAndNothingIsWrong) {
    Open(MakeAssets("none", ""), false);
    // Checked before the first load, while the current scene could hold only what the start-up put
    // there.
    EXPECT_EQ(engine_->scene().objectCount(), 0);
    engine_->LoadSceneNow(0);
    engine_->RunFrame();
    EXPECT_EQ(engine_->persistentScene().objectCount(), 0);
    EXPECT_TRUE(OutboxKinds().empty());
    EXPECT_EQ(log_.ErrorCount(), 0);
}

TEST_F(StartupTest, TheDebugPanelIsInEveryLoadOfSceneZeroOnlyWithDebug) {
    // Both rounds use the same folder name, and Open drops the first round's engine before
    // building the second.
    for (bool debug : {false, true}) {
        SCOPED_TRACE(debug ? "--debug" : "without --debug");
        Open(MakeAssets("debug", ""), debug);
        auto panels = [this] { return Count(engine_->scene(), "GUIpos"); };
        engine_->LoadSceneNow(0);
        EXPECT_EQ(panels(), debug ? 1 : 0);
        GameObject* panel = engine_->scene().Find("DebugPanel");
        if (debug) {
            ASSERT_NE(panel, nullptr);
            // Moved off its starting value so that the check after the reload can tell a new panel
            // from the old one kept alive.
            panel->GetComponent<GUIpos>()->scrollPosition = {5, 5};
        }
        engine_->RunFrame();
        engine_->LoadSceneNow(1);
        // The panel belongs to scene 0 alone, so it must go when scene 1 replaces it, with or
        // without the option.
        EXPECT_EQ(panels(), 0);
        engine_->LoadSceneNow(0);
        EXPECT_EQ(panels(), debug ? 1 : 0);
        if (debug) {  // a fresh panel, scrolled back to its start
            EXPECT_EQ(engine_->scene().Find("DebugPanel")->GetComponent<GUIpos>()->scrollPosition,
                      Vec2(0, 0));
        }
    }
}

TEST_F(StartupTest, ABadFileStopsTheStartWithItsName) {
    struct Case {
        const char* name;
        const char* file;  // under the assets folder
        const char* text;
        bool debug;
        const char* message;
    };
    // Each row breaks one file and leaves the others good, so the name in the message can only
    // come from that file. The panel row alone turns debug on, because the template matters only
    // then.
    const Case cases[] = {
        {"unknown type", "scenes/startup.json",
         R"({"objects": [{"name": "X", "components": [{"type": "NoSuchSdk"}]}]})", false,
         "scenes/startup.json"},
        {"bad analytics settings", "services/analytics.json", R"({"gameKey": 1})", false,
         "analytics.json"},
        {"bad debug panel", "templates/debug_panel.json", R"({"object": 3})", true,
         "templates/debug_panel.json"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Rebuilt for each row, which removes the file broken by the row before.
        fs::path dir = MakeAssets("bad", "");
        Write(dir / c.file, c.text);
        try {
            Open(dir, c.debug);
            // Reached only if Open returns. An exception of another type is not caught here and
            // fails the test as well.
            ADD_FAILURE() << "accepted";
        } catch (const DataError& e) {
            // Looks for the file name anywhere in the message, so the rest of the wording may
            // change freely.
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

}  // namespace
}  // namespace haul
