// The start-up analytics components against the services' local layers,
// read back from the outbox they record to.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "analytics/FacebookSDK.h"
#include "analytics/GameAnalyticSDK.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/platform/headless/HeadlessPlatform.h"
#include "engine/services/Services.h"

namespace {

namespace fs = std::filesystem;
using haul::Engine;
using haul::GameObject;
using nlohmann::json;

// Runs one engine per Start call over a folder named for the case. Tests drive it with
// LoadSceneNow and Tick, then compare what the outbox recorded. platform_ and services_ do not own
// anything and are set again by Start, so pointers taken from an earlier engine must not be used
// after it.
class AnalyticsTest : public ::testing::Test {
  protected:
    // Scene 0 holds one object with the component under test, as a scene
    // file would; loading it again makes another instance.
    template <class T>
    void Start(const std::string& name) {
        // A test may call Start several times. Assigning the new engine straight over the old one
        // would construct the second while the first still existed, so the old one is destroyed
        // here.
        engine_.reset();
        fs::path dir = fs::path(::testing::TempDir()) / ("haul_analytics_" + name);
        fs::remove_all(dir);
        fs::create_directories(dir);
        outbox_ = dir / "events.jsonl";
        std::ofstream(dir / "analytics.json")
            << R"({"gameKey": "test-game", "secretKey": "test-secret", "build": "test"})";
        auto platform = std::make_unique<haul::HeadlessPlatform>(1080, 1920);
        // Taken before the move below, which leaves the unique_ptr empty; tests need it to queue
        // pauses.
        platform_ = platform.get();
        engine_ = std::make_unique<Engine>(haul::EngineOptions{.fixedDeltaTime = 0.02f},
                                           std::move(platform));
        services_ = &haul::ServicesModule::Install(
            *engine_, {.outboxPath = outbox_.string(),
                       .analyticsConfigPath = (dir / "analytics.json").string(),
                       .runId = "run"});
        // Scene 1 is built empty, so loading it shows what survives a scene change without making
        // another instance.
        engine_->SetSceneBuilder(
            [](Engine&, haul::Scene& scene, int index) {
                if (index == 0) scene.CreateObject("Services")->AddComponent<T>();
            },
            2);
    }
    void Tick(int frames = 1) {
        for (int i = 0; i < frames; ++i) engine_->RunFrame();
    }
    std::vector<json> Records() {
        // Flushed so that buffered lines are in the file before it is read. The file is read from
        // its start, so the result is the whole history of this engine, not what came since the
        // last call.
        services_->outbox().Flush();
        std::vector<json> records;
        std::ifstream in(outbox_);
        for (std::string line; std::getline(in, line);) records.push_back(json::parse(line));
        return records;
    }
    // "kind@frame" for each line, e.g. "initialise@0".
    std::vector<std::string> Calls() {
        std::vector<std::string> calls;
        for (const json& r : Records())
            calls.push_back(r["kind"].get<std::string>() + "@" +
                            std::to_string(r["frame"].get<int>()));
        return calls;
    }
    using Calls_t = std::vector<std::string>;
    // Objects already marked destroyed are skipped even if their components are still listed in
    // the scene.
    int CountIn(haul::Scene& scene, const char* type) {
        int n = 0;
        for (haul::Component* c : scene.components())
            if (std::string(c->TypeName()) == type && !c->gameObject().destroyed()) ++n;
        return n;
    }

    // Declared before engine_, so it is destroyed after it and still captures lines logged while
    // the engine shuts down.
    haul::Log::Capture log_;
    fs::path outbox_;
    std::unique_ptr<Engine> engine_;
    haul::HeadlessPlatform* platform_ = nullptr;
    haul::ServicesModule* services_ = nullptr;
};

TEST_F(AnalyticsTest, TheFirstFacebookSdkInitialisesAndActivatesOnALaterFrame) {
    Start<FacebookSDK>("fb_first");
    engine_->LoadSceneNow(0);
    FacebookSDK* first = FacebookSDK::handle.Get();
    ASSERT_NE(first, nullptr);
    // Marked to survive scene loads: it lives in the persistent set now.
    EXPECT_EQ(&first->gameObject().scene(), &engine_->persistentScene());
    // Recorded during the scene load, before any frame has run, hence frame 0.
    EXPECT_EQ(Calls(), Calls_t{"initialise@0"});
    // This runs frame 0, in which the initialisation has not completed yet; the next tick is frame
    // 1 and brings the activation.
    Tick();
    EXPECT_EQ(Calls(), Calls_t{"initialise@0"});
    Tick();
    EXPECT_EQ(Calls(), (Calls_t{"initialise@0", "activate@1"}));
    EXPECT_TRUE(haul::Services::AppEvents().IsInitialized());
    // Further frames must not activate again.
    Tick(3);
    EXPECT_EQ(Calls().size(), 2u);

    engine_->LoadSceneNow(1);
    // Scene 1 creates no FacebookSDK, so the handle must still refer to the instance that outlived
    // scene 0.
    EXPECT_EQ(FacebookSDK::handle.Get(), first);
    EXPECT_EQ(log_.ErrorCount(), 0);
}

TEST_F(AnalyticsTest, ASecondFacebookSdkGoesButReportsOnceMore) {
    struct Case {
        const char* name;
        int framesBeforeReload;  // 1: the first initialisation is still running
        Calls_t calls;
    };
    // Two frames first means frames 0 and 1 have run, so the copy finds the service initialised
    // and just activates in frame 2. With one frame first, the reload comes before frame 1: the
    // copy starts its own initialisation, the first one completes in frame 1 and the copy's in
    // frame 2.
    const Case cases[] = {
        {"initialised", 2, {"initialise@0", "activate@1", "activate@2"}},
        {"still initialising", 1, {"initialise@0", "initialise@1", "activate@1", "activate@2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The frame count keeps the two cases in separate folders, and so in separate outboxes.
        Start<FacebookSDK>(std::string("fb_second_") + std::to_string(c.framesBeforeReload));
        engine_->LoadSceneNow(0);
        FacebookSDK* first = FacebookSDK::handle.Get();
        Tick(c.framesBeforeReload);
        engine_->LoadSceneNow(0);  // the scene's copy is made again
        // Searches the current scene, where the first instance's object no longer is, so this
        // finds the newly built one.
        GameObject* copy = engine_->scene().Find("Services");
        ASSERT_NE(copy, nullptr);
        Tick();
        // Its component is gone at the end of the frame; its object stays.
        EXPECT_EQ(FacebookSDK::handle.Get(), first);
        EXPECT_EQ(engine_->scene().Find("Services"), copy);
        EXPECT_EQ(copy->GetComponent<FacebookSDK>(), nullptr);
        EXPECT_EQ(CountIn(engine_->persistentScene(), "FacebookSDK"), 1);
        // Gives the copy's initialisation time to complete although its component is already gone;
        // the activation must still be recorded.
        Tick(2);
        EXPECT_EQ(Calls(), c.calls);
    }
}

TEST_F(AnalyticsTest, AResumeActivatesOrStartsAnotherInitialisationAndAPauseSendsNothing) {
    struct Case {
        const char* name;
        int pauseFrame, resumeFrame;
        Calls_t calls;
    };
    // A resume acts by the state it finds: in frame 5 the service is initialised, so it activates
    // at once. A resumeFrame of -1 means that the app stays paused.
    const Case cases[] = {
        // Resumed in frame 0, before the first initialisation completes: a
        // second one, whose completion activates the app too.
        {"during the first initialisation",
         0,
         0,
         {"initialise@0", "initialise@0", "activate@1", "activate@1"}},
        {"once initialised", 3, 5, {"initialise@0", "activate@1", "activate@5"}},
        {"paused only", 3, -1, {"initialise@0", "activate@1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start<FacebookSDK>(std::string("fb_pause_") + std::to_string(c.resumeFrame));
        // Queued before the scene load so that a pause and resume in frame 0 are already waiting
        // when the first frame runs.
        platform_->QueuePause(c.pauseFrame, true);
        if (c.resumeFrame >= 0) platform_->QueuePause(c.resumeFrame, false);
        engine_->LoadSceneNow(0);
        // Runs frames 0 to 7, past the latest resume at 5.
        Tick(8);
        EXPECT_EQ(Calls(), c.calls);
    }
}

TEST_F(AnalyticsTest, LevelEventsLogTheirLineAndSendTheNumberAsAnInteger) {
    struct Case {
        // A pointer to member lets one loop drive the three logging methods.
        void (FacebookSDK::*op)(int32_t);
        int32_t level;
        const char* logLine;
        const char* eventName;
    };
    // Zero, a negative level and the smallest 32-bit value must come through unchanged, both in
    // the log text and in the number sent.
    const Case cases[] = {
        {&FacebookSDK::LogLevelStartedEvent, 3, "Level started: 3", "Level Started"},
        {&FacebookSDK::LogLevelCompletedEvent, 0, "Level completed: 0", "Level Completed"},
        {&FacebookSDK::LogLevelFailedEvent, -1, "Level failed: -1", "Level Failed"},
        {&FacebookSDK::LogLevelFailedEvent, INT32_MIN, "Level failed: -2147483648", "Level Failed"},
    };
    Start<FacebookSDK>("fb_levels");
    engine_->LoadSceneNow(0);
    // Frames 0 and 1 complete the initialisation, so its records come before the events and back()
    // below is the event just sent.
    Tick(2);
    FacebookSDK* sdk = FacebookSDK::handle.Get();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.logLine);
        // Drops earlier lines, so the count of one below belongs to this call alone.
        log_.Clear();
        (sdk->*c.op)(c.level);
        ASSERT_EQ(log_.lines().size(), 1u);
        EXPECT_EQ(log_.lines()[0].text, c.logLine);
        EXPECT_EQ(log_.lines()[0].level, haul::LogLevel::Info);
        json last = Records().back();
        EXPECT_EQ(last["kind"], "event");
        EXPECT_EQ(last["name"], c.eventName);
        ASSERT_EQ(last["params"].size(), 1u);
        // Checked apart from the value, because get<int64_t> would also convert a floating-point
        // 3.0 and hide the wrong type.
        EXPECT_TRUE(last["params"]["LevelNumber"].is_number_integer());
        EXPECT_EQ(last["params"]["LevelNumber"].get<int64_t>(), c.level);
    }
}

// Unlike FacebookSDK, a second instance is kept: both stay in the persistent set, and both
// initialise and report progression.
TEST_F(AnalyticsTest, EveryGameAnalyticSdkInitialisesLogsAndSendsTheProgressionStart) {
    Start<GameAnalyticSDK>("ga");
    engine_->LoadSceneNow(0);
    // Logged during the load itself, before a frame has run.
    EXPECT_EQ(log_.Count("GA"), 1);
    EXPECT_EQ(CountIn(engine_->persistentScene(), "GameAnalyticSDK"), 1);
    Tick();  // Start, before its first frame tick
    engine_->LoadSceneNow(0);
    EXPECT_EQ(log_.Count("GA"), 2);
    Tick(2);
    EXPECT_EQ(CountIn(engine_->persistentScene(), "GameAnalyticSDK"), 2);
    // Both instances must outlive the change to the empty scene.
    engine_->LoadSceneNow(1);
    EXPECT_EQ(CountIn(engine_->persistentScene(), "GameAnalyticSDK"), 2);

    std::vector<json> records = Records();
    // The first instance does both steps in frame 0. The second is loaded after that frame, so
    // both of its records carry frame 1.
    EXPECT_EQ(Calls(), (Calls_t{"initialise@0", "progression@0", "initialise@1", "progression@1"}));
    for (const json& r : records) {
        EXPECT_EQ(r["service"], "game-analytics");
        // The initialise records share the service name but have no progression parameters to
        // compare.
        if (r["kind"] != "progression") continue;
        EXPECT_EQ(r["params"], json({{"status", "Start"},
                                     {"progression01", "World_01"},
                                     {"progression02", "Stage_01"},
                                     {"progression03", "Level_Progress"}}));
    }
    EXPECT_EQ(log_.ErrorCount(), 0);
}

}  // namespace
