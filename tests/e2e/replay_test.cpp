// Exact replays: a recorded run played back gives the state digest it ended
// with, every time; a replay on other data, or of a cut recording, says so.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <signal.h>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "support/HaulRun.h"

namespace haul::e2e {
namespace {

namespace fs = std::filesystem;
using namespace testrun;

// Each run keeps its own saved progress, so runs start alike.
std::vector<std::string> Base(const TempDir& dir, const std::string& prefs) {
    return {"--headless", "--summary", "--prefs", dir / (prefs + "/prefs.json")};
}

std::vector<std::string> With(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

void CopyAssets(const std::string& to) {
    fs::copy(HAUL_TEST_ASSETS, to, fs::copy_options::recursive);
}

class Replay : public ::testing::Test {
  protected:
    // A bot's whole run, loading, drive and shop, recorded.
    void SetUp() override {
        recording_ = dir_ / "run.jsonl";
        Outcome run =
            RunHaul(With(Base(dir_, "rec"), {"--assets", HAUL_TEST_ASSETS, "--autoplay", "--seed",
                                             "11", "--dt", "0.02", "--record", recording_}),
                    dir_, Tagged("record"));
        ASSERT_TRUE(run.exited && run.status == 0) << run.err;
        recorded_ = run.Summary();
        ASSERT_TRUE(recorded_.is_object()) << run.out;
        ASSERT_EQ(recorded_["autoplay"]["results"][0]["outcome"], "shop") << run.out;
        ASSERT_GT(recorded_["upg"].get<int>(), 0) << run.out;
    }

    Outcome Play(const std::string& assets, const std::string& tag) {
        return RunHaul(With(Base(dir_, tag), {"--assets", assets, "--replay", recording_}), dir_,
                       Tagged(tag));
    }

    TempDir dir_;
    std::string recording_;
    nlohmann::json recorded_;
};

TEST_F(Replay, ThreeReplaysEndOnTheRecordedHash) {
    for (int i = 0; i < 3; ++i) {
        Outcome run = Play(HAUL_TEST_ASSETS, "play" + std::to_string(i));
        ASSERT_TRUE(run.exited && run.status == 0) << run.err;
        nlohmann::json s = run.Summary();
        EXPECT_EQ(s["hash"], recorded_["hash"]) << run.out;
        EXPECT_EQ(s["frames"], recorded_["frames"]);
        EXPECT_EQ(s["money"], recorded_["money"]);
        EXPECT_EQ(s["upg"], recorded_["upg"]);
        EXPECT_EQ(s["replay"]["same"], true) << run.out;
        EXPECT_EQ(s["errors"], 0) << run.err;
    }
}

// The same replay on a copy of the data with the truck moved aside: the
// changed file is named, the drift is found at a checkpoint, and the run
// still ends normally.
TEST_F(Replay, ChangedSceneDataIsReportedNotCrashedOn) {
    std::string assets = dir_ / "assets";
    CopyAssets(assets);
    std::string scene = assets + "/scenes/loading_and_driving.json";
    std::string text = ReadFile(scene);
    size_t truck = text.find("\"name\": \"Truck\"");
    ASSERT_NE(truck, std::string::npos);
    size_t at = text.find("[0, 0, 0]", truck);
    ASSERT_NE(at, std::string::npos);
    text.replace(at, 9, "[0.75, 0, 0]");
    std::ofstream(scene) << text;

    Outcome run = Play(assets, "changed");
    ASSERT_TRUE(run.exited) << "crashed: " << run.err;
    EXPECT_EQ(run.status, 0) << run.err;
    nlohmann::json s = run.Summary();
    ASSERT_TRUE(s.is_object()) << run.out;
    EXPECT_EQ(s["replay"]["same"], false);
    EXPECT_EQ(s["replay"]["changedData"],
              nlohmann::json::array({"scenes/loading_and_driving.json"}));
    EXPECT_TRUE(s["replay"].contains("divergedAfterFrame")) << run.out;
    EXPECT_NE(s["hash"], recorded_["hash"]);
    EXPECT_NE(run.err.find("scenes/loading_and_driving.json"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("differs from the recording after frame"), std::string::npos) << run.err;
}

TEST_F(Replay, ARecordingCutShortIsReported) {
    std::string text = ReadFile(recording_);
    text.erase(text.rfind("{\"end\""));
    std::ofstream(recording_) << text;
    Outcome run = Play(HAUL_TEST_ASSETS, "cut");
    ASSERT_TRUE(run.exited && run.status == 0) << run.err;
    EXPECT_EQ(run.Summary()["replay"]["same"], false);
    EXPECT_NE(run.err.find("cut short"), std::string::npos) << run.err;
}

TEST_F(Replay, ABrokenRecordingStopsWithItsLine) {
    std::ofstream(recording_, std::ios::app) << "{\"frame\": 3, \"warp\": 9}\n";
    Outcome run = Play(HAUL_TEST_ASSETS, "broken");
    ASSERT_TRUE(run.exited) << run.err;
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("run.jsonl:"), std::string::npos) << run.err;
}

// In a window (SDL's offscreen video driver stands in for a display) the
// frames run on the real clock; their recorded deltas replay headless to the
// same state.
TEST(WindowReplay, ARunOnTheRealClockReplaysHeadlessToItsHash) {
    TempDir dir;
    std::string recording = dir / "window.jsonl";
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    Outcome window = RunHaul({"--assets", HAUL_TEST_ASSETS, "--autoplay", "--frames", "150",
                              "--summary", "--prefs", dir / "a/prefs.json", "--record", recording},
                             dir, Tagged("window"));
    unsetenv("SDL_VIDEODRIVER");
    ASSERT_TRUE(window.exited && window.status == 0) << window.err;
    nlohmann::json recorded = window.Summary();
    ASSERT_TRUE(recorded.is_object()) << window.out;
    // Frame deltas from the clock: more than the one line a fixed delta gives.
    std::string text = ReadFile(recording);
    int deltaLines = 0;
    for (size_t at = text.find("\"dt\""); at != std::string::npos; at = text.find("\"dt\"", at + 1))
        ++deltaLines;
    EXPECT_GT(deltaLines, 10);
    Outcome replay = RunHaul({"--headless", "--assets", HAUL_TEST_ASSETS, "--summary", "--prefs",
                              dir / "b/prefs.json", "--replay", recording},
                             dir, Tagged("replay"));
    ASSERT_TRUE(replay.exited && replay.status == 0) << replay.err;
    nlohmann::json s = replay.Summary();
    EXPECT_EQ(s["hash"], recorded["hash"]) << replay.out;
    EXPECT_EQ(s["frames"], 150);
    EXPECT_EQ(s["replay"]["same"], true) << replay.err;
}

// A replay part way: the checkpoints it passed say whether it held.
TEST_F(Replay, ACutReplayIsJudgedByItsCheckpoints) {
    Outcome run = RunHaul(With(Base(dir_, "part"), {"--assets", HAUL_TEST_ASSETS, "--replay",
                                                    recording_, "--frames", "300"}),
                          dir_, Tagged("part"));
    ASSERT_TRUE(run.exited && run.status == 0) << run.err;
    nlohmann::json s = run.Summary();
    EXPECT_EQ(s["frames"], 300);
    EXPECT_EQ(s["replay"]["same"], true) << run.out;
    EXPECT_EQ(s["errors"], 0) << run.err;
}

// A run of another level than the kept one replays that level, whatever the
// replaying store holds.
TEST(LevelReplay, ARecordingPlaysTheLevelItStartedOn) {
    TempDir dir;
    const std::string recording = dir / "level.jsonl";
    Outcome rec = RunHaul(
        With(Base(dir, "rec"), {"--assets", HAUL_TEST_ASSETS, "--autoplay", "--seed", "5", "--dt",
                                "0.02", "--level", "4", "--frames", "400", "--record", recording}),
        dir, Tagged("rec"));
    ASSERT_TRUE(rec.exited && rec.status == 0) << rec.err;
    EXPECT_NE(ReadFile(recording).find("\"start\":{\"level\":4}"), std::string::npos);
    Outcome play =
        RunHaul(With(Base(dir, "play"), {"--assets", HAUL_TEST_ASSETS, "--replay", recording}), dir,
                Tagged("play"));
    ASSERT_TRUE(play.exited && play.status == 0) << play.err;
    nlohmann::json s = play.Summary();
    EXPECT_EQ(s["level"], 4);
    EXPECT_EQ(s["replay"]["same"], true) << play.out;
    EXPECT_EQ(s["hash"], rec.Summary()["hash"]);
}

// One input source at a time; a replay takes its seed, deltas, size and
// scene from the recording.
TEST(InputFlags, ConflictingInputFlagsAreRefused) {
    TempDir dir;
    const std::vector<std::vector<std::string>> refused = {
        {"--replay", "x.jsonl", "--seed", "1"},
        {"--replay", "x.jsonl", "--dt", "0.02"},
        {"--replay", "x.jsonl", "--size", "100", "100"},
        {"--replay", "x.jsonl", "--scene", "1"},
        {"--replay", "x.jsonl", "--autoplay"},
        {"--replay", "x.jsonl", "--script", "s"},
        {"--replay", "x.jsonl", "--record", "x.jsonl"},
        {"--autoplay", "--script", "s"},
        {"--runs", "2"},
        {"--autoplay", "--runs", "0"},
        {"--record"},
    };
    for (std::vector<std::string> args : refused) {
        args.insert(args.begin(), "--headless");
        Outcome run = RunHaul(args, dir);
        ASSERT_TRUE(run.exited);
        EXPECT_EQ(run.status, 2) << args[1] << " " << args[2] << ": " << run.err;
    }
}

// A --record run killed at any moment, from its first milliseconds to deep
// in the drive, leaves a recording that replays to its last line and ends,
// or is refused with exit 2 (one that holds no frame yet), within 30 s.
TEST(RecordKill, EveryPartialRecordingReplaysToItsEndOrIsRefused) {
    TempDir dir;
    std::mt19937 rng(20270102);
    std::uniform_int_distribution<int> pauseMs(0, 600);
    int replayed = 0, cut = 0;
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const std::string tag = "kill" + std::to_string(round);
        const std::string recording = dir / (tag + ".jsonl");
        const int pause = round == 0 ? 20 : pauseMs(rng);
        Spawned rec =
            Start(HAUL_BINARY,
                  With(Base(dir, tag), {"--assets", HAUL_TEST_ASSETS, "--autoplay", "--runs", "3",
                                        "--seed", "5", "--record", recording}),
                  dir.path(), Tagged(tag + "-record"));
        ASSERT_NE(rec.pid, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(pause));
        ::kill(rec.pid, SIGKILL);
        Finish(rec, 0);
        if (!fs::exists(recording)) continue;  // killed before it opened the file

        RunOptions opts = Tagged(tag + "-replay");
        opts.timeoutSeconds = 30;
        Outcome play = RunHaul(
            With(Base(dir, tag + "-replay"), {"--assets", HAUL_TEST_ASSETS, "--replay", recording}),
            dir, opts);
        ASSERT_FALSE(play.hung) << "a partial recording played for over 30 s";
        ASSERT_TRUE(play.exited) << play.err;
        if (play.status == 2) {
            EXPECT_NE(play.err.find("haul: " + recording + ": "), std::string::npos) << play.err;
            continue;
        }
        ASSERT_EQ(play.status, 0) << play.err;
        // It ran up to the frame the recording's end line gives or, cut
        // short, through the last frame its lines name, and no further.
        int lastFrame = -1, endFrame = -1;
        std::ifstream in(recording);
        for (std::string line; std::getline(in, line);) {
            const nlohmann::json j = nlohmann::json::parse(line, nullptr, false);
            if (!j.is_object() || !j.contains("frame") || !j["frame"].is_number_integer()) continue;
            if (j.contains("end"))
                endFrame = j["frame"].get<int>();
            else
                lastFrame = std::max(lastFrame, j["frame"].get<int>());
        }
        EXPECT_EQ(play.Summary()["frames"], endFrame >= 0 ? endFrame : lastFrame + 1) << play.out;
        if (endFrame < 0) ++cut;
        ++replayed;
    }
    EXPECT_GT(replayed, 0) << "no kill left a recording to replay";
    EXPECT_GT(cut, 0) << "no kill came before the run's end";
}

}  // namespace
}  // namespace haul::e2e
