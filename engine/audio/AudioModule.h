#pragma once
// The engine's sound: the effects made at start-up, the mixer, and the
// device it plays through, plugged into the frame loop. Components reach it
// through AudioModule::Find() (null in an engine without sound, where they
// stay quiet).
//
// The player's sound setting is kept in the preference store under "Sound"
// (1 on, 0 off; on when never set). `forceMute` (the --mute flag) silences
// a run without touching the setting.
//
// Without a device (headless runs, tests, or a machine with no sound) the
// module mixes in the frame loop: each frame adds the samples of its delta
// time, so the mix of a run depends only on its frames. Without a recording
// path nothing is made of them: the voices move on by the same samples
// (Mixer::Advance) and no sample is computed. With a recording path those
// samples are made and kept and written as a 16-bit WAV file at the end,
// beside a cue list (<path>.cues) of every effect played: its frame, its
// first sample, its name, volume and pitch.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/Mixer.h"
#include "engine/audio/SoundField.h"
#include "engine/core/Engine.h"

namespace haul {

class AudioOutput;

struct AudioOptions {
    bool openDevice = false;  // try the SDL device; the frame loop mixes without one
    bool forceMute = false;
    std::string recordPath;      // empty: keep nothing
    double expectedSeconds = 0;  // of the recording, to reserve its memory once
};

class AudioModule : public EngineModule {
  public:
    static constexpr const char* kSoundKey = "Sound";

    explicit AudioModule(AudioOptions options);
    ~AudioModule() override;

    static AudioModule& Install(Engine& engine, AudioOptions options);
    // The module of the current engine, or null.
    static AudioModule* Find();

    // Plays an effect `delay` seconds from now (a loop keeps playing until
    // stopped). Quiet for none. A one-shot asked for again in the same frame
    // (two items touching each other both report the contact) sounds once.
    VoiceId Play(const SoundName& sound, float volume = 1, float pitch = 1, float delay = 0);
    void Set(VoiceId voice, float volume, float pitch) { mixer_.Set(voice, volume, pitch); }
    void Stop(VoiceId voice) { mixer_.Stop(voice); }

    // The kept setting; SetSoundOn writes it to the preference store.
    bool soundOn() const { return soundOn_; }
    void SetSoundOn(bool on);
    bool forceMute() const { return options_.forceMute; }
    // Whether anything can be heard: the setting is on, the run not muted
    // and the app not in the background.
    bool audible() const { return soundOn_ && !options_.forceMute && !paused_; }

    // "null" when the frame loop mixes, else the device's name.
    std::string outputName() const;
    bool hasDevice() const { return output_ != nullptr; }
    Mixer& mixer() { return mixer_; }
    // The effect's samples, drawn on its first use. Throws std::out_of_range
    // for an index that names no effect.
    const AudioClip& clip(int index) const;

    struct Cue {
        int frame = 0;
        int64_t sample = 0;
        int sound = -1;
        float volume = 1;
        float pitch = 1;
    };
    const std::vector<int16_t>& recording() const { return recording_; }
    const std::vector<Cue>& cues() const { return cues_; }
    // Samples the frame loop has mixed so far.
    int64_t mixedSamples() const { return mixed_; }
    // Writes the recording and its cue list; false (with the reason) if it cannot.
    bool WriteRecording(std::string& error) const;

    void AfterRender(Engine& engine) override;
    // In the background the sound fades out (a hum would go on in a hidden
    // page or behind another app) and comes back on return.
    void ApplicationPause(Engine& engine, bool paused) override;

  private:
    void ApplyGain(bool atOnce);

    AudioOptions options_;
    // One slot per effect, drawn when it first plays (a millisecond or two
    // each): a run waits for none at its start, and one that plays nothing
    // (a headless check, most tests) never draws them. The slots never move,
    // so the mixer's pointers into them hold.
    mutable std::vector<AudioClip> bank_;
    mutable std::vector<bool> drawn_;
    std::vector<int> lastFrame_;  // per effect: the frame it was last started on
    Mixer mixer_;
    std::unique_ptr<AudioOutput> output_;
    bool soundOn_ = true;
    bool paused_ = false;
    bool recording_on_ = false;
    int64_t mixed_ = 0;
    std::vector<float> scratch_;
    std::vector<int16_t> recording_;
    std::vector<Cue> cues_;
};

}  // namespace haul
