// Whole runs of the program with --audio-out: the WAV file's format and
// length against the run's frames, and where the effects fall in it against
// the frames of the scripted events that cause them. The onsets are found in
// the samples themselves (sound after silence), independently of the cue
// list the program writes beside the file.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "loading/LoadingTestSupport.h"
#include "support/HaulRun.h"

namespace haul {
namespace {

using Json = nlohmann::json;
using testrun::TempDir;

constexpr int kRate = 44100;
constexpr int kFrameSamples = 882;  // at --dt 0.02
// An onset is found within this many samples of its start: the voice's
// 3 ms fade-in and the effect's own attack keep its first samples tiny.
constexpr int kOnsetSlack = 220;
constexpr int kSilence = 16;    // |sample| at or below: silence
constexpr int kQuietRun = 441;  // 10 ms of silence before an onset

struct Wav {
    int format = 0, channels = 0, rate = 0, bits = 0;
    std::vector<int16_t> samples;
};

uint32_t Le32(const std::string& s, size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(s[at + i]);
    return v;
}
uint16_t Le16(const std::string& s, size_t at) {
    return static_cast<uint16_t>(static_cast<unsigned char>(s[at]) |
                                 (static_cast<unsigned char>(s[at + 1]) << 8));
}

// Reads a RIFF WAVE file chunk by chunk.
Wav ReadWav(const std::string& path) {
    std::string f = testrun::ReadFile(path);
    Wav w;
    if (f.size() < 12 || f.compare(0, 4, "RIFF") != 0 || f.compare(8, 4, "WAVE") != 0) {
        ADD_FAILURE() << path << " is not a WAVE file";
        return w;
    }
    EXPECT_EQ(Le32(f, 4), f.size() - 8) << "RIFF size";
    for (size_t at = 12; at + 8 <= f.size();) {
        std::string id = f.substr(at, 4);
        uint32_t size = Le32(f, at + 4);
        size_t body = at + 8;
        if (id == "fmt ") {
            w.format = Le16(f, body);
            w.channels = Le16(f, body + 2);
            w.rate = static_cast<int>(Le32(f, body + 4));
            w.bits = Le16(f, body + 14);
        } else if (id == "data") {
            w.samples.resize(size / 2);
            std::memcpy(w.samples.data(), f.data() + body, w.samples.size() * 2);
        }
        at = body + size + (size & 1);
    }
    return w;
}

struct Cue {
    int frame;
    int64_t sample;
    std::string sound;
};

std::vector<Cue> ReadCues(const std::string& path) {
    std::vector<Cue> cues;
    std::istringstream lines(testrun::ReadFile(path));
    for (std::string line; std::getline(lines, line);) {
        Json j = Json::parse(line);
        cues.push_back({j.at("frame"), j.at("sample"), j.at("sound")});
    }
    return cues;
}

std::vector<Cue> Only(const std::vector<Cue>& cues, const std::string& sound) {
    std::vector<Cue> out;
    for (const Cue& c : cues)
        if (c.sound == sound) out.push_back(c);
    return out;
}

// Sample indices where sound begins after at least kQuietRun of silence.
std::vector<int64_t> Onsets(const std::vector<int16_t>& s) {
    std::vector<int64_t> out;
    int64_t quiet = kQuietRun;  // the file begins after silence
    for (size_t i = 0; i < s.size(); ++i) {
        if (std::abs(static_cast<int>(s[i])) <= kSilence) {
            ++quiet;
            continue;
        }
        if (quiet >= kQuietRun) out.push_back(static_cast<int64_t>(i));
        quiet = 0;
    }
    return out;
}

// True when an onset lies at `sample` or up to kOnsetSlack after it.
bool HasOnsetAt(const std::vector<int64_t>& onsets, int64_t sample) {
    for (int64_t o : onsets)
        if (o >= sample && o <= sample + kOnsetSlack) return true;
    return false;
}

int Peak(const std::vector<int16_t>& s) {
    int p = 0;
    for (int16_t v : s) p = std::max(p, std::abs(static_cast<int>(v)));
    return p;
}

testrun::Outcome RunHaul(const TempDir& dir, std::vector<std::string> args) {
    std::vector<std::string> all = {"--headless", "--assets", HAUL_TEST_ASSETS,  "--dt",
                                    "0.02",       "--prefs",  dir / "prefs.json"};
    all.insert(all.end(), args.begin(), args.end());
    testrun::Outcome run = testrun::Run(HAUL_BINARY, all, dir);
    EXPECT_TRUE(run.exited && run.status == 0) << run.status << "\n" << run.err;
    return run;
}

std::string Line(int frame, const std::string& event) {
    return "{\"frame\": " + std::to_string(frame) + ", " + event + "}\n";
}

TEST(AudioOut, ALoadingRunsEffectsFallOnTheFramesOfItsEvents) {
    constexpr int kFrames = 300;
    constexpr int kFirstTap = 10, kPerDrop = 30, kStartTap = 230;
    std::string script;
    std::vector<int> tapFrames;
    {
        // Pixels for the drags from the scene's own camera.
        loadingtest::LoadingScene scene;
        const Vec2 from =
            loadingtest::LoadingScene::FingerAbove(scene.manager().objSpawnPos->position());
        auto point = [](Vec2 p) {
            return "[" + std::to_string(p.x) + ", " + std::to_string(p.y) + "]";
        };
        int f = kFirstTap;
        for (const Vec3& spot : loadingtest::LoadingScene::BedSpots()) {
            const Vec2 to = loadingtest::LoadingScene::FingerAbove(spot);
            script += Line(f, "\"tap\": \"ItemButton#0\"") +
                      Line(f + 3, "\"down\": " + point(from)) +
                      Line(f + 4, "\"move\": " + point(to)) + Line(f + 5, "\"up\": true");
            tapFrames.push_back(f);
            f += kPerDrop;
        }
        script += Line(kStartTap, "\"tap\": \"StartDriveButton\"");
    }
    TempDir dir("haul-audio-out");
    RunHaul(dir, {"--seed", "11", "--frames", std::to_string(kFrames), "--script",
                  dir.Write("load.jsonl", script), "--audio-out", dir / "run.wav"});

    Wav wav = ReadWav(dir / "run.wav");
    EXPECT_EQ(wav.format, 1);
    EXPECT_EQ(wav.channels, 1);
    EXPECT_EQ(wav.rate, kRate);
    EXPECT_EQ(wav.bits, 16);
    // As long as the run: 300 frames of 0.02 s.
    ASSERT_EQ(wav.samples.size(), static_cast<size_t>(kFrames) * kFrameSamples);

    std::vector<Cue> cues = ReadCues(dir / "run.wav.cues");
    for (const Cue& c : cues) EXPECT_EQ(c.sample, int64_t{c.frame} * kFrameSamples) << c.sound;

    // A tap presses on its frame and clicks on the next: the pick-up sounds there.
    std::vector<Cue> pickups = Only(cues, "pickup");
    ASSERT_EQ(pickups.size(), tapFrames.size());
    for (size_t i = 0; i < pickups.size(); ++i) EXPECT_EQ(pickups[i].frame, tapFrames[i] + 1);
    // Each dropped item lands once its fall of about half a metre (0.3 s,
    // 15 frames) from the drag height onto the bed is over.
    std::vector<Cue> lands = Only(cues, "land");
    for (int tap : tapFrames) {
        const int release = tap + 5;
        bool landed = false;
        for (const Cue& c : lands) landed |= c.frame >= release + 10 && c.frame <= release + 22;
        EXPECT_TRUE(landed) << "no landing after the drop of frame " << release;
    }
    // The meter counts up in ticks.
    EXPECT_GE(Only(cues, "tick").size(), 10u);
    std::vector<Cue> ready = Only(cues, "ready");
    ASSERT_EQ(ready.size(), 1u);
    // The start button shows (and chimes) on the frame of the drop that
    // brings the total to the target.
    bool onARelease = false;
    for (int tap : tapFrames) onARelease |= ready[0].frame == tap + 5;
    EXPECT_TRUE(onARelease) << "ready at frame " << ready[0].frame;
    std::vector<Cue> start = Only(cues, "start");
    ASSERT_EQ(start.size(), 1u);
    EXPECT_EQ(start[0].frame, kStartTap + 1);
    EXPECT_TRUE(Only(cues, "lost").empty());

    // In the samples: nothing before the first click, then sound there, and
    // every onset after a silence is one of the effects played.
    const int64_t firstClick = int64_t{tapFrames[0] + 1} * kFrameSamples;
    for (int64_t i = 0; i < firstClick; ++i) ASSERT_EQ(wav.samples[static_cast<size_t>(i)], 0) << i;
    std::vector<int64_t> onsets = Onsets(wav.samples);
    ASSERT_FALSE(onsets.empty());
    EXPECT_GE(onsets.front(), firstClick);
    EXPECT_LE(onsets.front(), firstClick + kOnsetSlack);
    EXPECT_TRUE(HasOnsetAt(onsets, int64_t{kStartTap + 1} * kFrameSamples))
        << "the start press is not heard at its frame";
    for (int64_t o : onsets) {
        bool known = false;
        for (const Cue& c : cues) known |= o >= c.sample && o <= c.sample + kOnsetSlack;
        EXPECT_TRUE(known) << "sound at sample " << o << " (frame " << o / kFrameSamples
                           << ") that no event played";
    }
    // Modest levels: several effects at once stay well below full scale.
    EXPECT_LT(Peak(wav.samples), 32767 * 7 / 10);
}

TEST(AudioOut, AShopPurchaseSoundsOnItsClickAndMaxFollowsIt) {
    TempDir dir("haul-audio-shop");
    dir.Write("prefs.json", "{\"Money\": 10000, \"Upg\": 8}");
    std::string script =
        Line(10, "\"tap\": \"UpgradeButton\"") + Line(80, "\"tap\": \"UpgradeButton\"");
    RunHaul(dir, {"--scene", "1", "--frames", "120", "--script", dir.Write("shop.jsonl", script),
                  "--audio-out", dir / "shop.wav"});
    Wav wav = ReadWav(dir / "shop.wav");
    ASSERT_EQ(wav.samples.size(), 120u * kFrameSamples);
    std::vector<Cue> cues = ReadCues(dir / "shop.wav.cues");
    const int64_t click = 11 * kFrameSamples;
    ASSERT_EQ(Only(cues, "buy").size(), 1u);
    EXPECT_EQ(Only(cues, "buy")[0].sample, click);
    ASSERT_EQ(Only(cues, "pop").size(), 1u);  // the part's burst
    EXPECT_EQ(Only(cues, "pop")[0].sample, click);
    ASSERT_EQ(Only(cues, "max").size(), 1u);  // the last part: the price reads MAX
    EXPECT_EQ(Only(cues, "max")[0].sample, click + kRate * 35 / 100);
    // The press at MAX buys nothing: its tap only.
    std::vector<Cue> taps = Only(cues, "tap");
    ASSERT_EQ(taps.size(), 2u);
    EXPECT_EQ(taps[1].frame, 81);
    EXPECT_EQ(cues.size(), 5u);

    std::vector<int64_t> onsets = Onsets(wav.samples);
    EXPECT_TRUE(HasOnsetAt(onsets, click));
    EXPECT_TRUE(HasOnsetAt(onsets, 81 * kFrameSamples));
    for (int64_t i = 0; i < click; ++i) ASSERT_EQ(wav.samples[static_cast<size_t>(i)], 0) << i;
}

TEST(AudioOut, SoundOffIsKeptForTheNextRunAndMuteLeavesTheSettingAlone) {
    TempDir dir("haul-audio-kept");
    dir.Write("prefs.json", "{\"Money\": 10000}");
    const std::string buy = Line(40, "\"tap\": \"UpgradeButton\"");
    // First run: the sound button, then a purchase; nothing heard after the switch.
    RunHaul(dir, {"--scene", "1", "--frames", "80", "--script",
                  dir.Write("off.jsonl", Line(5, "\"tap\": \"SoundButton\"") + buy), "--audio-out",
                  dir / "off.wav"});
    EXPECT_NE(testrun::ReadFile(dir / "prefs.json").find("\"Sound\":0"), std::string::npos);
    Wav off = ReadWav(dir / "off.wav");
    ASSERT_EQ(off.samples.size(), 80u * kFrameSamples);
    EXPECT_EQ(Peak(off.samples), 0);
    EXPECT_EQ(Only(ReadCues(dir / "off.wav.cues"), "buy").size(), 1u);  // bought, silently

    // Second run, same preferences: still silent, the button says so.
    RunHaul(dir, {"--scene", "1", "--frames", "80", "--script", dir.Write("again.jsonl", buy),
                  "--audio-out", dir / "again.wav", "--dump", dir / "again.json"});
    EXPECT_EQ(Peak(ReadWav(dir / "again.wav").samples), 0);
    EXPECT_NE(testrun::ReadFile(dir / "again.json").find("SOUND OFF"), std::string::npos);

    // Third run: the button turns it back on, and the purchase is heard.
    RunHaul(dir, {"--scene", "1", "--frames", "80", "--script",
                  dir.Write("on.jsonl", Line(5, "\"tap\": \"SoundButton\"") + buy), "--audio-out",
                  dir / "on.wav"});
    EXPECT_NE(testrun::ReadFile(dir / "prefs.json").find("\"Sound\":1"), std::string::npos);
    Wav on = ReadWav(dir / "on.wav");
    EXPECT_TRUE(HasOnsetAt(Onsets(on.samples), 6 * kFrameSamples));  // the switch's own tap
    EXPECT_TRUE(HasOnsetAt(Onsets(on.samples), 41 * kFrameSamples));

    // --mute: silent, and the kept setting stays on.
    RunHaul(dir, {"--scene", "1", "--frames", "80", "--mute", "--script",
                  dir.Write("mute.jsonl", buy), "--audio-out", dir / "mute.wav"});
    EXPECT_EQ(Peak(ReadWav(dir / "mute.wav").samples), 0);
    EXPECT_NE(testrun::ReadFile(dir / "prefs.json").find("\"Sound\":1"), std::string::npos);
}

}  // namespace
}  // namespace haul
