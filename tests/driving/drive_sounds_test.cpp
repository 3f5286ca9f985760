// Scene 0's drive as heard: the engine and wheel hum run with the drive and
// follow the speed factor, and the lever, a knock-back, lost cargo and the
// finish each sound on the frame they happen.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "DrivingTestSupport.h"
#include "driving/DriveHum.h"
#include "engine/audio/AudioModule.h"
#include "engine/audio/SoundComponents.h"
#include "engine/audio/Sounds.h"
#include "loading/ItemData.h"
#include "support/HaulRun.h"

namespace haul::drivetest {
namespace {

std::vector<AudioModule::Cue> CuesOf(const AudioModule& audio, const char* name) {
    std::vector<AudioModule::Cue> out;
    for (const AudioModule::Cue& c : audio.cues())
        if (c.sound == SoundIndex(name)) out.push_back(c);
    return out;
}

TEST(DriveSounds, TheHumFollowsTheDriveAndEachEventSoundsOnItsFrame) {
    const testrun::TempDir dir("haul-drive-sounds");
    const std::string prefs = dir / "prefs.json";
    Prefs::Open(prefs);
    DrivingScene s;
    AudioOptions options;
    options.recordPath = prefs + ".wav";  // kept in memory; never written here
    options.expectedSeconds = 120;
    AudioModule& audio = AudioModule::Install(*s.engine, options);
    auto loop = [&](const char* name) {
        return s.engine->scene()
            .Find(std::string("DriveSounds/") + name)
            ->GetComponent<SoundLoop>();
    };

    s.Frames(5);
    EXPECT_FALSE(loop("Engine")->playing());  // quiet while loading
    s.LoadAndStart();
    ASSERT_EQ(s.drive()._driveEvents, DriveEvents::Driving);
    s.Frames(40);  // the lever is forward: the factor ramps to its limit
    for (const char* name : {"Engine", "Wheels"}) {
        EXPECT_TRUE(loop(name)->playing()) << name;
        EXPECT_FLOAT_EQ(loop(name)->level, 1.0f) << name;
    }

    // The lever: heard on its click; backing, the level is the share of the reverse limit.
    s.TapRecorded("GearLever");
    auto gears = CuesOf(audio, "gear");
    ASSERT_EQ(gears.size(), 1u);
    EXPECT_EQ(gears[0].frame, s.frame() - 1);
    s.Frames(100);
    EXPECT_FLOAT_EQ(s.drive().forceMultiply, DriveManager::kReverseLimit);
    EXPECT_FLOAT_EQ(loop("Engine")->level, 1.0f);
    EXPECT_FLOAT_EQ(DriveHum::LevelOf(DriveManager::kReverseLimit), 1.0f);
    EXPECT_FLOAT_EQ(DriveHum::LevelOf(DriveManager::kForwardLimit / 2), 0.5f);
    s.TapRecorded("GearLever");
    s.Frames(100);
    EXPECT_EQ(CuesOf(audio, "gear").size(), 2u);

    // The frame on which the drive first enters a state.
    auto frameOf = [&](DriveEvents state, int& at) {
        return [&s, state, &at] {
            if (s.drive()._driveEvents == state && at < 0) at = s.frame() - 1;
            return at >= 0;
        };
    };
    // Into the first barrier: the knock-back sounds on the frame of the contact.
    int hitAt = -1;
    s.SteerAlong(DrivingScene::RoadRoute("middle"), 0, 1500, frameOf(DriveEvents::HitBack, hitAt));
    ASSERT_GE(hitAt, 0);
    auto knocks = CuesOf(audio, "knock");
    ASSERT_EQ(knocks.size(), 1u);
    EXPECT_EQ(knocks[0].frame, hitAt);
    EXPECT_TRUE(loop("Engine")->playing()) << "the hum goes on through a knock-back";

    // On to the finish.
    int finishedAt = -1;
    s.SteerAlong(DrivingScene::RoadRoute("lane"), 0, 3000, frameOf(DriveEvents::Idle, finishedAt));
    ASSERT_GE(finishedAt, 0);
    // One "lost" for each item that came down off the truck, if any did.
    EXPECT_EQ(static_cast<int>(CuesOf(audio, "lost").size()), ItemData::lostCount);
    auto finish = CuesOf(audio, "finish");
    ASSERT_EQ(finish.size(), 1u);
    EXPECT_EQ(finish[0].frame, finishedAt);
    s.Frames(2);
    for (const char* name : {"Engine", "Wheels"}) EXPECT_FALSE(loop(name)->playing()) << name;
    s.Frames(30);
    // The fanfare still rings; the two loops are gone.
    EXPECT_EQ(audio.mixer().activeVoices(), 1);
    EXPECT_EQ(s.log.ErrorCount(), 0);
    std::filesystem::remove(prefs);
    std::filesystem::remove(prefs + ".bak");
}

// The same drive replayed by the program with --audio-out: the file is as
// long as the run, the knock-back and the finish fall on the frames they
// fell on in-process, and the hum is heard while driving only.
TEST(DriveSounds, AProgramRunsRecordingHasTheDrivesEventsOnTheirFrames) {
    testrun::TempDir dir("haul-drive-audio");
    Prefs::Open(dir / "inprocess-prefs.json");
    DrivingScene s;
    s.LoadAndStart();
    const int driveFrom = s.frame();
    int hitAt = -1, finishedAt = -1;
    s.SteerAlong(DrivingScene::RoadRoute("middle"), 0, 1500, [&] {
        if (s.drive()._driveEvents == DriveEvents::HitBack && hitAt < 0) hitAt = s.frame() - 1;
        return hitAt >= 0;
    });
    s.SteerAlong(DrivingScene::RoadRoute("lane"), 0, 3000, [&] {
        if (s.drive()._driveEvents == DriveEvents::Idle && finishedAt < 0)
            finishedAt = s.frame() - 1;
        return finishedAt >= 0;
    });
    ASSERT_GE(hitAt, 0);
    ASSERT_GE(finishedAt, 0);
    const int frames = finishedAt + 60;  // the fanfare, before the shop loads

    std::ofstream(dir / "drive.jsonl") << s.script();
    testrun::Outcome run =
        testrun::Run(HAUL_BINARY,
                     {"--headless", "--assets", HAUL_TEST_ASSETS, "--level",
                      std::to_string(loadingtest::kClassicLevelNumber), "--dt", "0.02", "--seed",
                      "7", "--frames", std::to_string(frames), "--prefs", dir / "prefs.json",
                      "--script", dir / "drive.jsonl", "--audio-out", dir / "drive.wav"},
                     dir);
    ASSERT_TRUE(run.exited && run.status == 0) << run.err;

    const std::string wav = testrun::ReadFile(dir / "drive.wav");
    constexpr int kFrameSamples = 882;
    ASSERT_EQ(wav.size(), 44 + 2u * frames * kFrameSamples);
    auto sample = [&](int64_t i) {
        int16_t v;
        std::memcpy(&v, wav.data() + 44 + 2 * i, 2);
        return static_cast<int>(v);
    };
    auto peak = [&](int fromFrame, int toFrame) {
        int p = 0;
        for (int64_t i = int64_t{fromFrame} * kFrameSamples; i < int64_t{toFrame} * kFrameSamples;
             ++i)
            p = std::max(p, std::abs(sample(i)));
        return p;
    };
    std::vector<int> knocks, finishes;
    std::istringstream cues(testrun::ReadFile(dir / "drive.wav.cues"));
    for (std::string line; std::getline(cues, line);) {
        nlohmann::json c = nlohmann::json::parse(line);
        if (c.at("sound") == "knock") knocks.push_back(c.at("frame"));
        if (c.at("sound") == "finish") finishes.push_back(c.at("frame"));
    }
    ASSERT_FALSE(knocks.empty());
    EXPECT_EQ(knocks[0], hitAt);
    EXPECT_EQ(finishes, std::vector<int>{finishedAt});
    // Before the start press the loading is quiet between its effects; the
    // drive hums all along; after the finish the hum is gone and the
    // fanfare alone rings, then fades.
    EXPECT_GT(peak(driveFrom + 100, driveFrom + 150), 2000) << "no hum while driving";
    EXPECT_LT(peak(finishedAt + 56, finishedAt + 60), 50) << "still humming after the finish";
}

}  // namespace
}  // namespace haul::drivetest
