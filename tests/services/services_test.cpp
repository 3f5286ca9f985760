// The outside services' local layers: the outbox file, the record format, the
// app-events layer's asynchronous initialisation and the analytics layer's
// configuration, driven through a headless engine.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/core/DataError.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/platform/headless/HeadlessPlatform.h"
#include "engine/services/Services.h"

namespace haul {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Wipes the directory before making it anew, so files from an earlier run can't leak in. A second
// call with the same name deletes what the first caller wrote, so keep the returned path and give
// each test its own name.
fs::path FreshDir(const std::string& name) {
    fs::path dir = fs::path(::testing::TempDir()) / ("haul_services_" + name);
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// A file that does not exist gives an empty list, just as an empty one does: the stream fails to
// open and the first getline ends the loop. Tests that expect nothing to have been written rely on
// this.
std::vector<std::string> ReadLines(const fs::path& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// A line that is not complete JSON makes json::parse throw and fails the test, so queued lines
// must be flushed before this is called.
std::vector<json> ReadRecords(const fs::path& path) {
    std::vector<json> records;
    for (const std::string& line : ReadLines(path)) records.push_back(json::parse(line));
    return records;
}

void WriteFile(const fs::path& path, const std::string& text) {
    // The temporary stream is closed at the end of this statement, so the text can be read back by
    // the next one. Existing content is replaced.
    std::ofstream(path) << text;
}

// ---- the outbox file -------------------------------------------------------

// Every file behaviour holds alike whether a writer thread or the caller
// writes the lines.
class OutboxTest : public ::testing::TestWithParam<Outbox::Writer> {
  protected:
    // Each call empties the directory, so a test calls this once and reuses the path, even across
    // reopenings. The suffix keeps the two variants of a test apart: "order" becomes
    // haul_services_order_thread or haul_services_order_caller.
    fs::path File(const std::string& name) const {
        bool thread = GetParam() == Outbox::Writer::Thread;
        return FreshDir(name + (thread ? "_thread" : "_caller")) / "events.jsonl";
    }
};

TEST_P(OutboxTest, LinesAreAppendedInOrderAndAReopenedFileKeepsWhatItHad) {
    fs::path file = File("order");
    {
        Outbox outbox(file.string(), Outbox::kDefaultMaxBytes, GetParam());
        outbox.Append("{\"n\":1}");
        outbox.Append("{\"n\":2}");
        // With a writer thread the two lines may still be queued here; without the wait, the read
        // below would race with the writer.
        outbox.Flush();
        // Flushed per line: readable while the outbox is still open.
        EXPECT_EQ(ReadLines(file), (std::vector<std::string>{"{\"n\":1}", "{\"n\":2}"}));
    }
    {
        Outbox outbox(file.string(), Outbox::kDefaultMaxBytes, GetParam());
        outbox.Append("{\"n\":3}");
    }  // the destructor writes what is queued
    EXPECT_EQ(ReadLines(file), (std::vector<std::string>{"{\"n\":1}", "{\"n\":2}", "{\"n\":3}"}));
    // Three lines of 8 bytes each stay under the default limit, so no older generation may appear.
    EXPECT_FALSE(fs::exists(file.string() + ".1"));
}

TEST_P(OutboxTest, AFullFileIsSetAsideAndOnlyOneOlderGenerationIsKept) {
    fs::path file = File("rotate");
    const std::string older = file.string() + ".1";
    // Lines of 9 bytes with their newline; 30 bytes hold three of them.
    {
        Outbox outbox(file.string(), 30, GetParam());
        for (int i = 0; i < 8; ++i) outbox.Append("line-" + std::to_string(100 + i));
    }
    // 100..102 filled the first file, 103..105 the second, 106..107 the third:
    // the first generation is gone, and no line was split between files.
    EXPECT_EQ(ReadLines(older), (std::vector<std::string>{"line-103", "line-104", "line-105"}));
    EXPECT_EQ(ReadLines(file), (std::vector<std::string>{"line-106", "line-107"}));
    EXPECT_LE(fs::file_size(file), 30u);

    // An existing file counts towards the limit when the outbox opens.
    {
        Outbox outbox(file.string(), 30, GetParam());
        outbox.Append("line-108");
        outbox.Append("line-109");
    }
    EXPECT_EQ(ReadLines(older), (std::vector<std::string>{"line-106", "line-107", "line-108"}));
    EXPECT_EQ(ReadLines(file), (std::vector<std::string>{"line-109"}));
}

TEST_P(OutboxTest, AFileThatCannotBeOpenedIsReportedOnceAndLinesAreDropped) {
    // File() creates the directory but not this extra folder below it, so opening fails. The
    // outbox is expected not to create the folder itself.
    fs::path file = File("unopenable").parent_path() / "no-such-folder" / "events.jsonl";
    Outbox outbox(file.string(), Outbox::kDefaultMaxBytes, GetParam());
    outbox.Append("{}");
    outbox.Flush();
    // Taking the error also clears it, which is why the second call below must return nothing. The
    // flush comes first so that the line has been dealt with in either writer mode.
    auto error = outbox.TakeError();
    ASSERT_TRUE(error);
    EXPECT_NE(error->find(file.string()), std::string::npos) << *error;
    EXPECT_FALSE(outbox.TakeError());
    EXPECT_FALSE(fs::exists(file));
}

INSTANTIATE_TEST_SUITE_P(Writers, OutboxTest,
                         ::testing::Values(Outbox::Writer::Thread, Outbox::Writer::Caller),
                         [](const auto& row) {
                             // GoogleTest needs these suffixes to be unique and free of spaces and
                             // punctuation; they end up in the full test name, after the slash.
                             return row.param == Outbox::Writer::Thread ? "Thread" : "Caller";
                         });

// ---- one record as a line --------------------------------------------------

TEST(ServiceRecord, TheLineHoldsEveryFieldWithItsValuesTyped) {
    // The values have four different C++ types because the test checks that each keeps its own
    // JSON type. The quote inside the label also forces the formatter to escape text.
    ServiceRecord record{"app-events",
                         "event",
                         "Level Failed",
                         {{"LevelNumber", int32_t{-1}},
                          {"ratio", 2.0},
                          {"label", std::string("x\"y")},
                          {"first", true}}};
    // 2026-12-24T05:42:30.007Z
    json line = json::parse(FormatServiceRecord(record, "run-1", 42, 1798090950007));
    // The last argument counts milliseconds since 1970 in UTC: 1798090950 seconds and 7
    // milliseconds. The 7 must be padded to 007.
    EXPECT_EQ(line["time"], "2026-12-24T05:42:30.007Z");
    EXPECT_EQ(line["run"], "run-1");
    EXPECT_EQ(line["frame"], 42);
    EXPECT_EQ(line["service"], "app-events");
    EXPECT_EQ(line["kind"], "event");
    EXPECT_EQ(line["name"], "Level Failed");

    struct Case {
        const char* key;
        json::value_t type;
        json value;
    };
    const Case cases[] = {{"LevelNumber", json::value_t::number_integer, -1},
                          {"ratio", json::value_t::number_float, 2.0},
                          {"label", json::value_t::string, "x\"y"},
                          {"first", json::value_t::boolean, true}};
    // Checked before the loop because operator[] on a non-const json object adds a null entry for
    // a missing key, which would hide a wrong count afterwards.
    ASSERT_EQ(line["params"].size(), std::size(cases));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // The type needs its own check: nlohmann's equality compares numbers by value across
        // types, so an integer 2 would equal 2.0 in the next line.
        EXPECT_EQ(line["params"][c.key].type(), c.type);
        EXPECT_EQ(line["params"][c.key], c.value);
    }
}

TEST(ServiceRecord, TextThatIsNotUtf8StillMakesAValidLine) {
    // The byte 0xff can't occur in UTF-8, and nlohmann's dump throws on such text by default, so
    // the formatter has to handle it. The checks leave open what takes the byte's place and only
    // require the text before it to survive.
    ServiceRecord record{"app-events", "event", std::string("bad\xff name"), {}};
    std::string text = FormatServiceRecord(record, "r", 0, 0);
    json line = json::parse(text);
    EXPECT_EQ(line["time"], "1970-01-01T00:00:00.000Z");
    EXPECT_EQ(line["name"].get<std::string>().substr(0, 3), "bad");
    // A raw newline would split one record into two lines for anyone reading the file line by
    // line.
    EXPECT_EQ(text.find('\n'), std::string::npos);
}

// ---- the layers in a running engine ----------------------------------------

// Starts one initialisation from its first Update.
class InitInUpdate : public Component {
    HAUL_COMPONENT(InitInUpdate)
  public:
    void Update() override {
        // Update runs again on later frames; without the flag each of them would start another
        // initialisation and add records and completions.
        if (started_) return;
        started_ = true;
        Services::AppEvents().Init(onDone);
    }
    // Has to be set before the first frame that updates the component, since that is when it is
    // passed on.
    std::function<void()> onDone;

  private:
    bool started_ = false;
};

class ServicesTest : public ::testing::Test {
  protected:
    void Start(const std::string& name, const std::string& analyticsConfig = {}) {
        // The previous engine goes first, so nothing of it is still using the directory when
        // FreshDir deletes it.
        engine_.reset();
        dir_ = FreshDir(name);
        outbox_ = dir_ / "events.jsonl";
        fs::path config = dir_ / "analytics.json";
        // Without text no file is made, yet its path is still passed to Install. That is how a
        // test gets a missing configuration.
        if (!analyticsConfig.empty()) WriteFile(config, analyticsConfig);
        engine_ = std::make_unique<Engine>(EngineOptions{.fixedDeltaTime = 0.02f},
                                           std::make_unique<HeadlessPlatform>(1080, 1920));
        services_ = &ServicesModule::Install(*engine_, {.outboxPath = outbox_.string(),
                                                        .analyticsConfigPath = config.string(),
                                                        .runId = "test-run"});
    }
    std::vector<json> Records() {
        // Flushes first so that records still queued in the outbox are in the file when it is
        // read.
        services_->outbox().Flush();
        return ReadRecords(outbox_);
    }
    std::vector<std::string> Kinds() {
        std::vector<std::string> kinds;
        for (const json& r : Records())
            kinds.push_back(r["service"].get<std::string>() + " " + r["kind"].get<std::string>());
        return kinds;
    }

    static constexpr const char* kConfig =
        R"({"gameKey": "game-key-1", "secretKey": "secret-1", "build": "1.2.3"})";

    // Declared before engine_, so it is created first and destroyed after it; messages logged
    // while the engine shuts down are still captured.
    Log::Capture log_;
    fs::path dir_, outbox_;
    std::unique_ptr<Engine> engine_;
    ServicesModule* services_ = nullptr;
};

TEST_F(ServicesTest, TheServicesAreFoundThroughTheCurrentEngineOnly) {
    Start("lookup");
    EXPECT_EQ(&Services::AppEvents(), &services_->appEvents());
    EXPECT_EQ(&Services::GameAnalytics(), &services_->gameAnalytics());
    // Constructing a second engine makes it the current one. No services module is installed on
    // it, so the lookup throws although engine_ is still alive.
    Engine bare(EngineOptions{}, std::make_unique<HeadlessPlatform>(10, 10));
    EXPECT_THROW(Services::Module(), std::logic_error);
}

TEST_F(ServicesTest, InitialisationCompletesOnALaterFrameNeverInsideTheCall) {
    Start("init");
    AppEventsService& events = Services::AppEvents();
    std::vector<int> completedAt;
    // Before the first frame: it counts as frame 0 and completes in frame 1.
    events.Init([&] { completedAt.push_back(engine_->frameCount()); });
    EXPECT_TRUE(completedAt.empty());
    EXPECT_FALSE(events.IsInitialized());
    EXPECT_EQ(events.pendingInitialisations(), 1);
    engine_->RunFrame();  // frame 0
    EXPECT_TRUE(completedAt.empty());
    EXPECT_FALSE(events.IsInitialized());
    engine_->RunFrame();  // frame 1
    EXPECT_EQ(completedAt, std::vector<int>{1});
    EXPECT_TRUE(events.IsInitialized());
    EXPECT_EQ(events.pendingInitialisations(), 0);

    // One started during a frame (here in frame 2's Update) completes on the
    // next frame, not the same one.
    engine_->scene().CreateObject("Caller")->AddComponent<InitInUpdate>()->onDone = [&] {
        completedAt.push_back(engine_->frameCount());
    };
    // The component's first Update calls Init in this frame, so nothing new may have completed
    // when the frame ends.
    engine_->RunFrame();  // frame 2
    EXPECT_EQ(completedAt, std::vector<int>{1});
    engine_->RunFrame();  // frame 3
    EXPECT_EQ(completedAt, (std::vector<int>{1, 3}));

    std::vector<json> records = Records();
    ASSERT_EQ(records.size(), 2u);
    for (const json& r : records) {
        EXPECT_EQ(r["service"], "app-events");
        EXPECT_EQ(r["kind"], "initialise");
        EXPECT_EQ(r["run"], "test-run");
    }
    // A record carries the frame of the request, not of the completion: the requests came in
    // frames 0 and 2, the completions ran in 1 and 3.
    EXPECT_EQ(records[0]["frame"], 0);
    EXPECT_EQ(records[1]["frame"], 2);
}

TEST_F(ServicesTest, ACompletionThatStartsAnotherInitialisationWaitsForTheNextFrame) {
    Start("chain");
    AppEventsService& events = Services::AppEvents();
    std::vector<std::string> order;
    events.Init([&] {
        order.push_back("first");
        // Runs while completions are being delivered. The new request must neither run in that
        // same round nor disturb the sibling that is still waiting.
        events.Init([&] { order.push_back("second"); });
    });
    events.Init([&] { order.push_back("sibling"); });
    engine_->RunFrame();
    EXPECT_TRUE(order.empty());
    engine_->RunFrame();
    EXPECT_EQ(order, (std::vector<std::string>{"first", "sibling"}));
    engine_->RunFrame();
    EXPECT_EQ(order, (std::vector<std::string>{"first", "sibling", "second"}));
    // One frame more than needed, to show that no completion runs twice.
    engine_->RunFrame();
    EXPECT_EQ(order.size(), 3u);
    EXPECT_EQ(Kinds(), std::vector<std::string>(3, "app-events initialise"));
}

TEST_F(ServicesTest, AFailingCompletionIsLoggedAndTheOthersStillRun) {
    Start("failing");
    AppEventsService& events = Services::AppEvents();
    int ran = 0;
    events.Init([] { throw std::runtime_error("boom"); });
    events.Init([&] { ++ran; });
    engine_->RunFrame();
    // Both completions are due in this frame. The exception must not escape RunFrame, or the test
    // would end here.
    engine_->RunFrame();
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(log_.ErrorCount(), 1);
    EXPECT_TRUE(log_.Contains("boom"));
    EXPECT_TRUE(events.IsInitialized());
}

TEST_F(ServicesTest, ActivationsAndEventsAreRecordedWithTheirFrame) {
    Start("events");
    AppEventsService& events = Services::AppEvents();
    events.ActivateApp();
    engine_->RunFrame();
    engine_->RunFrame();
    // Frames 0 and 1 are done, so an event logged between frames carries the number of the coming
    // one, 2.
    events.LogAppEvent("Level Started", {{"LevelNumber", int32_t{3}}});
    events.LogAppEvent("Opened", {});

    std::vector<json> records = Records();
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0]["kind"], "activate");
    EXPECT_EQ(records[0]["frame"], 0);
    EXPECT_EQ(records[1]["kind"], "event");
    EXPECT_EQ(records[1]["frame"], 2);
    EXPECT_EQ(records[1]["name"], "Level Started");
    EXPECT_EQ(records[1]["params"], json({{"LevelNumber", 3}}));
    EXPECT_EQ(records[2]["name"], "Opened");
    // Empty parameters are written as an empty object; a missing key would read as null and fail
    // this comparison.
    EXPECT_EQ(records[2]["params"], json::object());
}

TEST_F(ServicesTest, AnalyticsInitialisesFromItsConfigurationAndSendsProgressions) {
    Start("analytics", kConfig);
    GameAnalyticsService& analytics = Services::GameAnalytics();
    EXPECT_FALSE(analytics.ready());
    analytics.Initialize();
    // Ready at once, without running a frame, unlike the app-events initialisation.
    EXPECT_TRUE(analytics.ready());
    analytics.AddProgressionEvent(ProgressionStatus::Start, "World_01", "Stage_01",
                                  "Level_Progress");

    std::vector<json> records = Records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0]["service"], "game-analytics");
    EXPECT_EQ(records[0]["kind"], "initialise");
    // The identifiers come from the file; the secret never reaches the outbox.
    EXPECT_EQ(records[0]["params"], json({{"gameKey", "game-key-1"}, {"build", "1.2.3"}}));
    EXPECT_EQ(std::string(ReadLines(outbox_)[0]).find("secret-1"), std::string::npos);
    EXPECT_EQ(records[1]["kind"], "progression");
    EXPECT_EQ(records[1]["name"], "World_01:Stage_01:Level_Progress");
    EXPECT_EQ(records[1]["params"], json({{"status", "Start"},
                                          {"progression01", "World_01"},
                                          {"progression02", "Stage_01"},
                                          {"progression03", "Level_Progress"}}));
    EXPECT_EQ(log_.ErrorCount(), 0);
}

TEST_F(ServicesTest, WithoutAConfigurationAnalyticsStaysNotReadyAndSendsNothing) {
    Start("unconfigured");
    GameAnalyticsService& analytics = Services::GameAnalytics();
    analytics.AddProgressionEvent(ProgressionStatus::Start, "World_01", "", "");
    analytics.Initialize();
    analytics.AddProgressionEvent(ProgressionStatus::Start, "World_01", "Stage_01", "");
    EXPECT_FALSE(analytics.ready());
    EXPECT_TRUE(Records().empty());
    // One error for the missing file and one for each dropped event, before and after the failed
    // Initialize.
    EXPECT_EQ(log_.ErrorCount(), 3);
    EXPECT_TRUE(log_.Contains("no configuration at " + (dir_ / "analytics.json").string()));
    // Empty parts leave no trailing colons in the name.
    EXPECT_TRUE(log_.Contains("progression event World_01 dropped"));
    EXPECT_TRUE(log_.Contains("progression event World_01:Stage_01 dropped"));
}

TEST(GameAnalyticsConfig, ABadFileIsRefusedNamingTheFileAndTheSetting) {
    fs::path file = FreshDir("config") / "analytics.json";
    struct Case {
        const char* text;
        const char* message;
    };
    // Each text has one fault, so the expected message can only come from that check. The last one
    // has all three required settings and fails only on the extra key, which differs from a known
    // one in case.
    const Case cases[] = {
        {"{", "not valid JSON"},
        {"[]", "expected an object"},
        {R"({"secretKey": "s", "build": "1"})", "missing \"gameKey\""},
        {R"({"gameKey": 7, "secretKey": "s", "build": "1"})", "\"gameKey\": expected a non-empty"},
        {R"({"gameKey": "", "secretKey": "s", "build": "1"})", "\"gameKey\": expected a non-empty"},
        {R"({"gameKey": "g", "build": "1"})", "missing \"secretKey\""},
        {R"({"gameKey": "g", "secretKey": "s"})", "missing \"build\""},
        {R"({"gameKey": "g", "secretKey": "s", "build": "1", "gamekey": "g"})",
         "unknown setting \"gamekey\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        WriteFile(file, c.text);
        try {
            GameAnalyticsConfig::Load(file.string());
            // Not fatal, so the remaining cases still run. An exception of another type is not
            // caught here and fails the test.
            ADD_FAILURE() << "accepted";
        } catch (const DataError& e) {
            std::string what = e.what();
            EXPECT_NE(what.find(file.string()), std::string::npos) << what;
            EXPECT_NE(what.find(c.message), std::string::npos) << what;
        }
    }
    // A missing file is not an error at this level: Load returns an empty result instead of
    // throwing, and the caller decides what to report.
    fs::remove(file);
    EXPECT_FALSE(GameAnalyticsConfig::Load(file.string()));
}

}  // namespace
}  // namespace haul
