// The real device path: SDL's audio callback pulling from the mixer, through
// SDL's "disk" driver, which writes what the device would play to a file
// (as fast as the callback fills it), so no sound card is needed.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "AudioTestSupport.h"

namespace haul {
namespace {

using audiotest::TempDir;

std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(SdlDevice, TheCallbackPlaysWhatTheGameAsksFor) {
    TempDir dir("haul-audio-disk");
    const std::string out = dir / "device.raw";
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", out.c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", "0", 1);
    {
        AudioOptions options;
        options.openDevice = true;
        audiotest::SoundEngine se(options);
        if (!se.audio->hasDevice()) GTEST_SKIP() << "SDL has no disk audio driver here";
        EXPECT_EQ(se.audio->outputName(), "sdl (disk)");
        se.audio->Play(Sound("knock"));
        // Wait for the device to have pulled the whole effect (0.35 s); the
        // disk driver runs faster than real time.
        // One second of 16-bit mono past what the device had written when
        // the effect was asked for.
        const size_t wanted = std::filesystem::file_size(out) + static_cast<size_t>(kAudioRate) * 2;
        for (int i = 0; i < 500 && std::filesystem::file_size(out) < wanted; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_GE(std::filesystem::file_size(out), wanted);
        // The frame loop does not mix while a device pulls.
        se.Frames(5);
        EXPECT_EQ(se.audio->mixedSamples(), 0);
    }  // the device closes with the module
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("SDL_DISKAUDIOFILE");
    unsetenv("SDL_DISKAUDIODELAY");

    std::string raw = ReadBytes(out);
    std::vector<int16_t> s(raw.size() / 2);
    std::memcpy(s.data(), raw.data(), s.size() * 2);
    // The knock, whole and alone: its peak near the effect's own, then silence.
    AudioClip knock = SynthesizeSound(SoundIndex("knock"));
    float clipPeak = 0;
    for (float v : knock.samples) clipPeak = std::max(clipPeak, std::fabs(v));
    const int64_t length = static_cast<int64_t>(knock.samples.size());
    // The device starts pulling silence at once; the knock begins wherever
    // the effects were ready, and nothing follows its length.
    int64_t onset = 0;
    while (onset < static_cast<int64_t>(s.size()) && s[static_cast<size_t>(onset)] == 0) ++onset;
    ASSERT_LT(onset, static_cast<int64_t>(s.size())) << "the device played nothing";
    int first = audiotest::Peak(s, onset, onset + length + 2048);
    EXPECT_NEAR(first, clipPeak * 32767, clipPeak * 32767 * 0.05);
    EXPECT_EQ(audiotest::Peak(s, onset + length + 2048, static_cast<int64_t>(s.size())), 0);
}

}  // namespace
}  // namespace haul
