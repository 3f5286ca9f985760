/*
 * Hands effect requests to the mixer and settles who pulls samples from it: a sound device on its
 * own, or AfterRender once per frame when none is open. Clips are synthesized on first use into a
 * bank sized once, because the mixer keeps pointers to them. The player's setting, the forced mute
 * and the pause state combine into one master gain. With a record path, the frame loop also keeps
 * the samples and Play logs cues, which WriteRecording then saves.
 */
#include "engine/audio/AudioModule.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>

#include "engine/audio/AudioOutput.h"
#include "engine/audio/Sounds.h"
#include "engine/audio/WavFile.h"
#include "engine/core/Log.h"
#include "engine/data/Prefs.h"

namespace haul {

AudioModule::AudioModule(AudioOptions options) : options_(std::move(options)) {
    bank_.resize(SoundNames().size());
    drawn_.assign(SoundNames().size(), false);
    // -1 matches no frame, so an effect's first play on frame 0 is not taken for a repeat.
    lastFrame_.assign(SoundNames().size(), -1);

    if (PrefsStore* prefs = Prefs::Current()) soundOn_ = prefs->GetInt(kSoundKey, 1) != 0;
    // Set without a ramp and before a device can start pulling, so playback begins at the right
    // level.
    ApplyGain(true);

    recording_on_ = !options_.recordPath.empty();
    // The longest frame the engine runs (its delta is cut at kMaxDeltaTime).
    scratch_.resize(static_cast<size_t>(std::ceil(Engine::kMaxDeltaTime * kAudioRate)) + 2);
    if (recording_on_) {
        // Only an estimate: a longer run still records, but the vector then has to grow.
        recording_.reserve(static_cast<size_t>(options_.expectedSeconds * kAudioRate) + 64);
        cues_.reserve(1024);
    }

    // A recording rules out the device, so its samples come from the frame loop alone and depend
    // on the frames' delta times.
    if (options_.openDevice && !options_.forceMute && !recording_on_) {
        std::string error;
        output_ = OpenSdlAudio(mixer_, error);
        if (!output_) Log::Info("audio: no sound device (" + error + "), playing silent");
    }
    Log::Info("audio: " + outputName() + (audible() ? "" : ", muted"));
}

AudioModule::~AudioModule() {
    // The device stops pulling before the mixer and the clips go.
    output_.reset();
}

const AudioClip& AudioModule::clip(int index) const {
    const size_t i = static_cast<size_t>(index);
    if (index < 0 || i >= bank_.size())
        throw std::out_of_range("sound index " + std::to_string(index));
    if (!drawn_[i]) {
        bank_[i] = SynthesizeSound(index);
        drawn_[i] = true;
    }
    return bank_[i];
}

AudioModule& AudioModule::Install(Engine& engine, AudioOptions options) {
    auto module = std::make_unique<AudioModule>(std::move(options));
    AudioModule& ref = *module;
    engine.AddModule(std::move(module));
    return ref;
}

AudioModule* AudioModule::Find() {
    Engine* engine = Engine::CurrentOrNull();
    return engine ? engine->FindModule<AudioModule>() : nullptr;
}

VoiceId AudioModule::Play(const SoundName& sound, float volume, float pitch, float delay) {
    // An index past the bank gives an empty id here, where clip() would throw.
    if (!sound || sound.index >= static_cast<int>(bank_.size())) return {};
    const size_t index = static_cast<size_t>(sound.index);
    const AudioClip& clip = this->clip(sound.index);
    Engine* engine = Engine::CurrentOrNull();
    const int frame = engine ? engine->frameCount() : 0;
    // Loops and delayed effects skip the same-frame test, so every such call asks for its own
    // voice.
    if (!clip.loop && delay <= 0) {
        if (lastFrame_[index] == frame) return {};
        lastFrame_[index] = frame;
    }
    int delaySamples = static_cast<int>(std::lround(std::max(delay, 0.0f) * kAudioRate));
    // Cues stop at the reserved room, so logging never reallocates; the effect itself still plays.
    // The logged sample is the count mixed so far plus the delay, which is where the next mix
    // starts the voice.
    if (recording_on_ && cues_.size() < cues_.capacity())
        cues_.push_back({frame, mixed_ + delaySamples, sound.index, volume, pitch});
    return mixer_.Play(clip, volume, pitch, delaySamples);
}

// The choice is stored even under a forced mute, but the gain then stays at zero. The flag changes
// before ApplyGain, which reads it through audible().
void AudioModule::SetSoundOn(bool on) {
    soundOn_ = on;
    if (PrefsStore* prefs = Prefs::Current()) prefs->SetInt(kSoundKey, on ? 1 : 0);
    ApplyGain(false);
}

void AudioModule::ApplyGain(bool atOnce) {
    float gain = audible() ? 1.0f : 0.0f;
    if (atOnce)
        mixer_.SetMasterGainAtOnce(gain);
    else
        mixer_.SetMasterGain(gain);
}

void AudioModule::ApplicationPause(Engine&, bool paused) {
    paused_ = paused;
    ApplyGain(false);
}

std::string AudioModule::outputName() const {
    return output_ ? output_->name() : "null";
}

void AudioModule::AfterRender(Engine& engine) {
    // The device's callback already drains the mixer; mixing here too would use up its samples.
    if (output_) return;
    // The frame's share of the run's samples: the total at the end of the
    // frame, less what is mixed. Rounding the total (not each frame) keeps
    // the length exact whatever the deltas.
    int64_t total = std::llround(engine.time() * kAudioRate);
    // If frames end at 10.4, 20.8 and 31.2 samples, the totals are 10, 21 and 31, so they mix 10,
    // 11 and 10. A share larger than the scratch buffer takes several passes.
    while (mixed_ < total) {
        int n = static_cast<int>(
            std::min<int64_t>(total - mixed_, static_cast<int64_t>(scratch_.size())));
        if (recording_on_) {
            mixer_.Mix(scratch_.data(), n);
            for (int i = 0; i < n; ++i)
                recording_.push_back(Mixer::ToPcm16(scratch_[static_cast<size_t>(i)]));
        } else {
            // Nobody hears or keeps these samples: the voices only move on.
            mixer_.Advance(n);
        }
        mixed_ += n;
    }
}

bool AudioModule::WriteRecording(std::string& error) const {
    if (!recording_on_) return true;
    if (!WriteWav16(options_.recordPath, recording_, kAudioRate)) {
        error = "cannot write " + options_.recordPath;
        return false;
    }
    std::string cuePath = options_.recordPath + ".cues";
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(cuePath.c_str(), "w"),
                                                      std::fclose);
    if (!f) {
        error = "cannot write " + cuePath;
        return false;
    }
    // One JSON object per line, in the order the effects were asked for.
    for (const Cue& c : cues_)
        std::fprintf(f.get(),
                     "{\"frame\": %d, \"sample\": %lld, \"sound\": \"%s\", \"volume\": %.3f, "
                     "\"pitch\": %.3f}\n",
                     c.frame, static_cast<long long>(c.sample),
                     std::string(SoundNames()[static_cast<size_t>(c.sound)]).c_str(),
                     static_cast<double>(c.volume), static_cast<double>(c.pitch));
    // Closed by hand because buffered text may fail to reach the disk only now; release() keeps
    // the pointer's deleter from closing the file twice.
    if (std::fclose(f.release()) != 0) {
        error = "cannot write " + cuePath;
        return false;
    }
    return true;
}

}  // namespace haul
