/*
 * Checks the audio module's behaviour without a real device, where stepping frames is what mixes
 * samples. The playback tests request sounds on a SoundEngine, run a number of frames, then
 * measure peaks in the recording over windows counted in frames, so a sound's timing shows up as
 * sample positions. Prefs is opened through static calls and shared by whatever runs next, so the
 * tests about the kept setting open their own file first and pass AsOpened when building the
 * engine. The last two tests go through the command line instead, one running a whole App and one
 * only parsing.
 */
#include "engine/audio/AudioModule.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "AudioTestSupport.h"
#include "engine/data/Prefs.h"
#include "game/App.h"
#include "game/CommandLine.h"

namespace haul {
namespace {

using audiotest::kFrameSamples;
using audiotest::Peak;
using audiotest::SoundEngine;
using audiotest::TempDir;

// Gives an empty string when the file cannot be opened, so a missing file fails the caller's
// comparison. Zero bytes are kept, which lets the WAV test compare sizes.
std::string ReadText(const std::string& path) {
    std::ifstream f(path);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

TEST(AudioModule, WithoutADeviceTheFrameLoopMixesTheFramesTimes) {
    SoundEngine se;
    EXPECT_EQ(se.audio->outputName(), "null");
    EXPECT_FALSE(se.audio->hasDevice());
    se.Frames(10);
    se.audio->Play(Sound("tap"));  // between frames 9 and 10: lands at the start of frame 10
    se.Frames(40);
    const std::vector<int16_t>& rec = se.audio->recording();
    // Fatal on a wrong length, because the peak windows below reach up to frame 50.
    ASSERT_EQ(rec.size(), 50u * kFrameSamples);
    EXPECT_EQ(se.audio->mixedSamples(), 50 * kFrameSamples);
    ASSERT_EQ(se.audio->cues().size(), 1u);
    EXPECT_EQ(se.audio->cues()[0].frame, 10);
    EXPECT_EQ(se.audio->cues()[0].sample, 10 * kFrameSamples);
    EXPECT_EQ(Peak(rec, 0, 10 * kFrameSamples), 0);
    // The window is only 300 of the frame's 882 samples, so a tap starting late in frame 10 would
    // fail.
    EXPECT_GT(Peak(rec, 10 * kFrameSamples, 10 * kFrameSamples + 300), 1000);
    // The tap is 70 ms: silence again by 5 frames later.
    EXPECT_EQ(Peak(rec, 15 * kFrameSamples, 50 * kFrameSamples), 0);
}

TEST(AudioModule, ARecordingIsDeterministicAndWrittenAsWavWithCues) {
    TempDir dir("haul-audio-wav");
    // Each call builds a fresh engine and repeats the same script, so only the output path differs
    // between the two recordings.
    auto run = [&](const std::string& path) {
        AudioOptions o = SoundEngine::Recording();
        o.recordPath = path;
        SoundEngine se(o);
        se.Frames(3);
        se.audio->Play(Sound("knock"), 0.8f, 1.1f);
        se.Frames(2);
        se.audio->Play(Sound("buy"));
        se.Frames(20);
        std::string error;
        EXPECT_TRUE(se.audio->WriteRecording(error)) << error;
        return se.audio->recording();
    };
    std::vector<int16_t> a = run(dir / "a.wav");
    std::vector<int16_t> b = run(dir / "b.wav");
    EXPECT_EQ(a, b);
    std::string wav = ReadText(dir / "a.wav");
    // A 44-byte header, then two bytes per sample: 25 frames of 882 samples make 22050 samples and
    // a 44144-byte file.
    ASSERT_EQ(wav.size(), 44 + 2 * a.size());
    EXPECT_EQ(wav.substr(0, 4), "RIFF");
    EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(wav.substr(36, 4), "data");
    // Cues go to a second file, named by adding .cues to the WAV path. Samples follow from the
    // frames: 3 * 882 = 2646 and 5 * 882 = 4410.
    EXPECT_EQ(ReadText(dir / "a.wav.cues"),
              "{\"frame\": 3, \"sample\": 2646, \"sound\": \"knock\", \"volume\": 0.800, "
              "\"pitch\": 1.100}\n"
              "{\"frame\": 5, \"sample\": 4410, \"sound\": \"buy\", \"volume\": 1.000, "
              "\"pitch\": 1.000}\n");

    // The folder does not exist, so writing must fail and the error must name the path.
    AudioOptions bad = SoundEngine::Recording();
    bad.recordPath = dir / "no/such/folder/x.wav";
    SoundEngine se(bad);
    se.Frames(1);
    std::string error;
    EXPECT_FALSE(se.audio->WriteRecording(error));
    EXPECT_NE(error.find("no/such/folder/x.wav"), std::string::npos);
}

TEST(AudioModule, TheSoundSettingIsKeptAcrossARestart) {
    TempDir dir("haul-audio-prefs");
    const std::string prefs = dir / "prefs.json";
    Prefs::Open(prefs);
    {
        SoundEngine first(SoundEngine::Recording(), audiotest::PrefsUse::AsOpened);
        EXPECT_TRUE(first.audio->soundOn());  // never set: on
        first.audio->SetSoundOn(false);
        EXPECT_FALSE(first.audio->audible());
    }
    // Read from disk before Prefs is opened again, which shows the value reached the file and not
    // just memory.
    EXPECT_NE(ReadText(prefs).find("\"Sound\":0"), std::string::npos);

    Prefs::Open(prefs);  // the next run reads the file again
    {
        SoundEngine second(SoundEngine::Recording(), audiotest::PrefsUse::AsOpened);
        EXPECT_FALSE(second.audio->soundOn());
        second.Frames(1);
        second.audio->Play(Sound("finish"));
        second.Frames(30);
        // 31 frames: the one before the request and the 30 after it.
        EXPECT_EQ(Peak(second.audio->recording(), 0, 31 * kFrameSamples), 0);
        second.audio->SetSoundOn(true);
    }
    Prefs::Open(prefs);
    {
        SoundEngine third(SoundEngine::Recording(), audiotest::PrefsUse::AsOpened);
        EXPECT_TRUE(third.audio->soundOn());
        third.audio->Play(Sound("finish"));
        third.Frames(30);
        EXPECT_GT(Peak(third.audio->recording(), 0, 30 * kFrameSamples), 1000);
    }
}

// Muting by option affects only audible(); soundOn() and the stored value stay on, and the
// recording still grows by full frames, all of them zero.
TEST(AudioModule, MuteSilencesTheRunAndLeavesTheSettingAlone) {
    TempDir dir("haul-audio-mute");
    const std::string prefs = dir / "prefs.json";
    Prefs::Open(prefs);
    Prefs::SetInt(AudioModule::kSoundKey, 1);
    AudioOptions o = SoundEngine::Recording();
    o.forceMute = true;
    SoundEngine se(o, audiotest::PrefsUse::AsOpened);
    EXPECT_TRUE(se.audio->soundOn());
    EXPECT_FALSE(se.audio->audible());
    se.audio->Play(Sound("finish"));
    se.Frames(30);
    EXPECT_EQ(se.audio->recording().size(), 30u * kFrameSamples);
    EXPECT_EQ(Peak(se.audio->recording(), 0, 30 * kFrameSamples), 0);
    EXPECT_EQ(Prefs::GetInt(AudioModule::kSoundKey), 1);
}

TEST(AudioModule, TheBackgroundFadesTheSoundOutAndBack) {
    SoundEngine se;
    se.audio->Play(Sound("engine"));  // a loop: it plays on through the pause
    se.platform->QueuePause(10, true);
    se.platform->QueuePause(30, false);
    se.Frames(50);
    const std::vector<int16_t>& rec = se.audio->recording();
    EXPECT_GT(Peak(rec, 5 * kFrameSamples, 10 * kFrameSamples), 5000);
    // Faded within two frames of going, silent until the return.
    EXPECT_EQ(Peak(rec, 13 * kFrameSamples, 30 * kFrameSamples), 0);
    // Starts five frames after the return, leaving room for the fade back in.
    EXPECT_GT(Peak(rec, 35 * kFrameSamples, 50 * kFrameSamples), 5000);
    EXPECT_TRUE(se.audio->soundOn());
}

TEST(AudioModule, AHeadlessProgramRunHasTheNullDevice) {
    TempDir dir("haul-audio-app");
    CommandLineError error;
    auto cl = ParseCommandLine({"--headless", "--frames", "3", "--dt", "0.02", "--assets",
                                HAUL_TEST_ASSETS, "--prefs", dir / "prefs.json"},
                               error);
    // Must be fatal: cl is dereferenced on the next line.
    ASSERT_TRUE(cl) << error.message;
    App app(*cl);
    // Init gives a false value on success. It has to run before the module is looked up.
    ASSERT_FALSE(app.Init());
    AudioModule* audio = app.engine()->FindModule<AudioModule>();
    ASSERT_NE(audio, nullptr);
    EXPECT_EQ(audio->outputName(), "null");
    while (app.Frame()) {
    }
    // Three frames of 0.02 s are 3 * 882 = 2646 samples. Read before Shutdown, while the engine
    // that holds the module is still up.
    EXPECT_EQ(audio->mixedSamples(), 3 * kFrameSamples);
    EXPECT_EQ(app.Shutdown(), 0);
}

TEST(AudioModule, CommandLineForSound) {
    struct Case {
        std::vector<std::string> args;
        bool ok;
        std::string message;
    };
    const Case cases[] = {
        {{"--headless", "--audio-out", "x.wav"}, true, ""},
        {{"--mute"}, true, ""},
        {{"--audio-out", "x.wav"}, false, "--audio-out needs --headless"},
        {{"--headless", "--audio-out"}, false, "--audio-out needs a path"},
    };
    for (const Case& c : cases) {
        CommandLineError error;
        auto cl = ParseCommandLine(c.args, error);
        EXPECT_EQ(static_cast<bool>(cl), c.ok) << c.args.back();
        // The message is compared only for refused command lines.
        if (!c.ok) {
            EXPECT_EQ(error.message, c.message);
        }
    }
    CommandLineError error;
    auto cl = ParseCommandLine({"--headless", "--mute", "--audio-out", "run.wav"}, error);
    ASSERT_TRUE(cl);
    EXPECT_TRUE(cl->mute);
    EXPECT_EQ(cl->audioOut, "run.wav");
}

}  // namespace
}  // namespace haul
