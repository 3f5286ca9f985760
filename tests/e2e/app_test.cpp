// The application object driven the way a host drives it: set up in one call,
// one frame per call from wherever the host loops, torn down in another.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/platform/headless/HeadlessPlatform.h"
#include "engine/platform/sdl/SdlPlatform.h"
#include "game/App.h"
#include "game/CommandLine.h"
#include "support/HaulRun.h"

namespace haul {
namespace {

namespace fs = std::filesystem;

class AppTest : public ::testing::Test {
  protected:
    AppTest() { Log::SetStderr(false); }
    ~AppTest() override {
        Log::SetStderr(true);
        Log::SetFile("");
    }

    // A headless run of the real assets at 0.02 s frames, plus `extra` flags.
    std::unique_ptr<App> MakeApp(std::vector<std::string> extra,
                                 App::PlatformFactory platform = {}) const {
        std::vector<std::string> args = {"--headless", "--assets", HAUL_TEST_ASSETS,
                                         "--dt",       "0.02",     "--seed",
                                         "4",          "--prefs",  Path("prefs.json")};
        args.insert(args.end(), extra.begin(), extra.end());
        CommandLineError error;
        std::optional<CommandLine> cl = ParseCommandLine(args, error);
        if (!cl) throw std::runtime_error(error.message);
        return std::make_unique<App>(*cl, std::move(platform));
    }
    std::string Path(const std::string& name) const { return dir_ / name; }
    std::string Write(const std::string& name, const std::string& text) const {
        return dir_.Write(name, text);
    }
    static nlohmann::json ReadJson(const std::string& path) {
        std::ifstream in(path);
        std::stringstream s;
        s << in.rdbuf();
        return nlohmann::json::parse(s.str());
    }

    // Calls Frame until it says the run is over; the number of calls.
    static int FramesUntilOver(App& app) {
        int calls = 0;
        while (calls < 1000) {
            ++calls;
            if (!app.Frame()) break;
        }
        return calls;
    }

    testrun::TempDir dir_{"haul-app"};
};

TEST_F(AppTest, RunsTheAskedFramesOnePerCallAndSaysWhenItIsOver) {
    auto app = MakeApp({"--frames", "5", "--dump", Path("end.json")});
    ASSERT_EQ(app->Init(), std::nullopt);
    ASSERT_NE(app->engine(), nullptr);
    EXPECT_EQ(app->engine()->frameCount(), 0);
    EXPECT_TRUE(app->Frame());
    EXPECT_EQ(app->engine()->frameCount(), 1);
    // The fifth call runs the last frame and already answers false.
    EXPECT_EQ(FramesUntilOver(*app), 4);
    EXPECT_EQ(app->engine()->frameCount(), 5);
    EXPECT_FALSE(app->Frame());
    EXPECT_EQ(app->engine()->frameCount(), 5);
    EXPECT_FALSE(fs::exists(Path("end.json")));

    EXPECT_EQ(app->Shutdown(), 0);
    EXPECT_EQ(app->engine(), nullptr);
    EXPECT_EQ(ReadJson(Path("end.json")).at("frame"), 5);
    EXPECT_FALSE(app->Frame());
}

TEST_F(AppTest, ScriptedEventsAtATimeFireWhileTheHostDrivesTheFrames) {
    // Frame k (0-based) ends at time 0.02 (k + 1): the touch lands on frame 4,
    // the first to end past 0.09.
    std::string script = Write("touch.jsonl", "{\"time\": 0.09, \"down\": [540, 900]}\n");
    auto app = MakeApp({"--script", script});
    ASSERT_EQ(app->Init(), std::nullopt);
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(app->Frame());
    EXPECT_FALSE(app->engine()->touch().held);
    ASSERT_TRUE(app->Frame());
    EXPECT_TRUE(app->engine()->touch().pressedThisFrame);
    EXPECT_EQ(app->engine()->touch().position, Vec2(540, 900));
    EXPECT_EQ(app->Shutdown(), 0);
}

struct FailedRun {
    const char* name;
    std::vector<std::string> flags;  // "DIR/" is replaced by the test's folder
    int framesBeforeFailure;         // -1: Init fails
    int status;
    const char* message;
};

void PrintTo(const FailedRun& c, std::ostream* os) {
    *os << c.name;
}

class AppFailureTest : public AppTest, public ::testing::WithParamInterface<FailedRun> {};

TEST_P(AppFailureTest, EndsTheRunWithItsStatusAndMessage) {
    const FailedRun& c = GetParam();
    std::vector<std::string> flags;
    for (std::string f : c.flags) {
        if (f.rfind("DIR/", 0) == 0) f = Path(f.substr(4));
        flags.push_back(f);
    }
    auto app = MakeApp(flags);
    Log::Capture cap;
    std::optional<int> failed = app->Init();
    if (c.framesBeforeFailure < 0) {
        EXPECT_EQ(failed, c.status);
    } else {
        ASSERT_EQ(failed, std::nullopt) << (cap.lines().empty() ? "" : cap.lines()[0].text);
        EXPECT_EQ(FramesUntilOver(*app), c.framesBeforeFailure);
    }
    EXPECT_TRUE(cap.Contains(c.message)) << (cap.lines().empty() ? "" : cap.lines().back().text);
    EXPECT_NE(app->failure().find(c.message), std::string::npos) << app->failure();
    // The run is gone at once; later calls only repeat the status.
    EXPECT_EQ(app->engine(), nullptr);
    EXPECT_FALSE(app->Frame());
    EXPECT_EQ(app->Shutdown(), c.status);
    EXPECT_EQ(app->Shutdown(), c.status);
}

INSTANTIATE_TEST_SUITE_P(
    Table, AppFailureTest,
    ::testing::Values(
        FailedRun{
            "NoAssetsFolder", {"--assets", "DIR/none"}, -1, 2, "scenes/build.json: cannot open"},
        FailedRun{
            "SceneNotInTheBuild", {"--scene", "9"}, -1, 2, "--scene 9: the build has 2 scenes"},
        // Refused before the run: the dump would be lost after playing it through.
        FailedRun{"DumpIntoAMissingFolder",
                  {"--frames", "5", "--dump", "DIR/no/such/dir/d.json", "--dump-at", "3"},
                  -1,
                  2,
                  "d.json: there is no folder"}),
    [](const auto& run) { return std::string(run.param.name); });

// A host with a platform of its own (the web page) hands it over; a platform
// that cannot be made fails the set-up as a window that cannot open does.
TEST_F(AppTest, HostsPlatformReplacesTheOneTheCommandLinePicks) {
    HeadlessPlatform* made = nullptr;
    auto app = MakeApp({"--frames", "3"}, [&made] {
        auto platform = std::make_unique<HeadlessPlatform>(390, 844);
        made = platform.get();
        return platform;
    });
    ASSERT_EQ(app->Init(), std::nullopt);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(&app->engine()->platform(), made);
    EXPECT_EQ(app->engine()->platform().ScreenWidth(), 390);
    EXPECT_EQ(FramesUntilOver(*app), 3);
    EXPECT_EQ(app->Shutdown(), 0);
    EXPECT_EQ(app->failure(), "");

    auto refused = MakeApp(
        {}, []() -> std::unique_ptr<Platform> { throw PlatformError("no WebGL 2 context"); });
    Log::Capture cap;
    EXPECT_EQ(refused->Init(), 1);
    EXPECT_EQ(refused->failure(), "cannot open the game's window: no WebGL 2 context");
    EXPECT_EQ(refused->engine(), nullptr);
    EXPECT_EQ(refused->Shutdown(), 1);
}

// The folder was there at the start and is gone when the dump is due: on the
// frame named by --dump-at, or as the run ends.
TEST_F(AppTest, ADumpThatCannotBeWrittenWhenDueEndsTheRunWithItsStatus) {
    for (const char* at : {"3", ""}) {
        SCOPED_TRACE(*at ? "at frame 3" : "at the end");
        std::filesystem::create_directories(Path("gone"));
        std::vector<std::string> flags = {"--frames", "5", "--dump", Path("gone/d.json")};
        if (*at) flags.insert(flags.end(), {"--dump-at", at});
        auto app = MakeApp(flags);
        ASSERT_EQ(app->Init(), std::nullopt);
        std::filesystem::remove_all(Path("gone"));
        Log::Capture cap;
        EXPECT_EQ(FramesUntilOver(*app), *at ? 3 : 5);
        EXPECT_EQ(app->Shutdown(), 2);
        EXPECT_TRUE(cap.Contains("--dump: cannot write"));
        EXPECT_EQ(app->engine(), nullptr);
    }
}

}  // namespace
}  // namespace haul
