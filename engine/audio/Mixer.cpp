#include "engine/audio/Mixer.h"

#include <algorithm>
#include <cmath>

namespace haul {

namespace {
// One-pole smoothing towards a target with a time constant of about 8 ms.
constexpr float kRamp = 0.00283f;
constexpr int kBlock = 256;

// One sample's step of a ramp; Render and Skip share it so that a voice
// skipped and a voice sounded reach the same state bit for bit.
inline float Ramped(float value, float target) {
    return value + (target - value) * kRamp;
}
}  // namespace

Mixer::Mixer() = default;

float Mixer::Limit(float x) {
    float a = std::fabs(x);
    if (a <= kLimitKnee) return x;
    // The part above the knee is squeezed into the room left below 1: an input one kRoom above the
    // knee comes out about 0.76 of the way from the knee to 1.
    constexpr float kRoom = 1.0f - kLimitKnee;
    // tanh has slope 1 at 0, so the curve leaves the knee without a kink.
    float bent = kLimitKnee + kRoom * std::tanh((a - kLimitKnee) / kRoom);
    return std::copysign(bent, x);
}

int16_t Mixer::ToPcm16(float x) {
    // Clamped before the conversion, as a value past the 16-bit range would not fit; -1 and 1
    // become -32767 and 32767.
    float clamped = std::clamp(x, -1.0f, 1.0f);
    return static_cast<int16_t>(std::lrint(clamped * 32767.0f));
}

void Mixer::Push(const Command& c) {
    uint32_t head = head_.load(std::memory_order_relaxed);
    uint32_t tail = tail_.load(std::memory_order_acquire);
    // The counters run on without being reset, and their unsigned difference is the number of
    // waiting commands even after a wrap. A full queue drops the command instead of waiting.
    if (head - tail >= static_cast<uint32_t>(kQueueSize)) return;
    queue_[head % kQueueSize] = c;
    // The release store comes after the slot is written, so a mixer that sees the new head also
    // sees the whole command.
    head_.store(head + 1, std::memory_order_release);
}

namespace {
// The loudest and fastest a voice may be: past them a voice is noise, and a
// step through its samples that large leaves the clip at once.
constexpr float kMaxVolume = 16;
constexpr float kMinPitch = 0.01f, kMaxPitch = 16;
// A value that is not a number (or infinite) would spread through the mix
// and silence every voice; it is refused whatever its source.
bool Usable(float volume, float pitch) {
    return std::isfinite(volume) && std::isfinite(pitch);
}
}  // namespace

VoiceId Mixer::Play(const AudioClip& clip, float volume, float pitch, int delay) {
    if (clip.samples.empty() || !Usable(volume, pitch)) return {};
    uint32_t id = nextId_++;
    if (nextId_ == 0) nextId_ = 1;
    Push({Kind::Play, id, &clip, std::clamp(volume, 0.0f, kMaxVolume),
          std::clamp(pitch, kMinPitch, kMaxPitch), std::max(delay, 0)});
    return VoiceId{id};
}

void Mixer::Set(VoiceId voice, float volume, float pitch) {
    if (!voice || !Usable(volume, pitch)) return;
    Push({Kind::Set, voice.value, nullptr, std::clamp(volume, 0.0f, kMaxVolume),
          std::clamp(pitch, kMinPitch, kMaxPitch), 0});
}

void Mixer::Stop(VoiceId voice) {
    if (!voice) return;
    Push({Kind::Stop, voice.value, nullptr, 0, 1, 0});
}

void Mixer::StopAll() {
    Push({Kind::StopAll, 0, nullptr, 0, 1, 0});
}

void Mixer::SetMasterGain(float gain) {
    if (!std::isfinite(gain)) return;
    Push({Kind::Master, 0, nullptr, std::clamp(gain, 0.0f, 1.0f), 1, 0});
}

Mixer::Voice* Mixer::FindVoice(uint32_t id) {
    for (Voice& v : voices_)
        if (v.id == id) return &v;
    return nullptr;
}

void Mixer::TakeCommands() {
    uint32_t tail = tail_.load(std::memory_order_relaxed);
    // The head is read once, so commands pushed during the loop wait for the next mix.
    uint32_t head = head_.load(std::memory_order_acquire);
    while (tail != head) {
        Apply(queue_[tail % kQueueSize]);
        ++tail;
    }
    tail_.store(tail, std::memory_order_release);
}

void Mixer::Apply(const Command& c) {
    switch (c.kind) {
        case Kind::Play: {
            Voice* slot = FindVoice(0);
            if (!slot) {
                // Every voice busy: the oldest one-shot gives way (a loop never does).
                for (Voice& v : voices_)
                    if (!v.clip->loop && (!slot || v.started < slot->started)) slot = &v;
            }
            // With loops in every voice the new sound is dropped, and later commands for its id
            // find no voice.
            if (!slot) return;
            *slot = Voice{};
            slot->id = c.id;
            slot->clip = c.clip;
            // Current and target values start equal, so a new voice has no ramp; the edge fade in
            // Render softens its start.
            slot->volume = slot->targetVolume = c.volume;
            slot->pitch = slot->targetPitch = c.pitch;
            slot->started = ++playCount_;
            slot->delay = c.delay;
            break;
        }
        case Kind::Set:
            if (Voice* v = FindVoice(c.id)) {
                v->targetVolume = c.volume;
                v->targetPitch = c.pitch;
            }
            break;
        case Kind::Stop:
            // A fade already under way is left alone, so a second stop cannot lengthen it.
            if (Voice* v = FindVoice(c.id); v && v->stopLeft < 0) v->stopLeft = kStopFade;
            break;
        case Kind::StopAll:
            for (Voice& v : voices_)
                if (v.id && v.stopLeft < 0) v.stopLeft = kStopFade;
            break;
        case Kind::Master:
            targetMaster_ = c.volume;
            break;
    }
}

bool Mixer::Render(Voice& v, float* acc, int count) {
    const std::vector<float>& s = v.clip->samples;
    const double length = static_cast<double>(s.size());
    const bool loop = v.clip->loop;
    int i = 0;
    if (v.delay > 0) {
        i = std::min(v.delay, count);
        v.delay -= i;
    }
    for (; i < count; ++i) {
        if (!loop && v.position >= length) return false;
        size_t i0 = static_cast<size_t>(v.position);
        float frac = static_cast<float>(v.position - static_cast<double>(i0));
        size_t i1 = i0 + 1;
        float a = s[i0];
        float b = i1 < s.size() ? s[i1] : (loop ? s[0] : 0.0f);
        float sample = a + (b - a) * frac;

        // Edges: in over the first kEdgeFade samples, out over the last ones
        // of a one-shot (counted in output samples at the current pitch), and
        // out over the stop fade.
        float edge = v.age < kEdgeFade ? static_cast<float>(v.age) / kEdgeFade : 1.0f;
        if (!loop) {
            float remaining = static_cast<float>((length - v.position) / v.pitch);
            if (remaining < kEdgeFade) edge = std::min(edge, remaining / kEdgeFade);
        }
        if (v.stopLeft >= 0) {
            if (v.stopLeft == 0) return false;
            edge = std::min(edge, static_cast<float>(v.stopLeft) / kStopFade);
            --v.stopLeft;
        }
        acc[i] += sample * v.volume * edge;

        v.volume = Ramped(v.volume, v.targetVolume);
        v.pitch = Ramped(v.pitch, v.targetPitch);
        v.position += v.pitch;
        if (loop && v.position >= length) v.position = std::fmod(v.position, length);
        ++v.age;
    }
    return true;
}

bool Mixer::Skip(Voice& v, int count) {
    // Render's steps, in its order, less the sample and its edge.
    const double length = static_cast<double>(v.clip->samples.size());
    const bool loop = v.clip->loop;
    int i = 0;
    if (v.delay > 0) {
        i = std::min(v.delay, count);
        v.delay -= i;
    }
    // A ramp whose next step leaves it where it is stays there, as its target
    // does not move within the block: such a voice only walks its clip.
    // (Mostly a looping voice held steady, the engine's hum on a straight.)
    if (Ramped(v.volume, v.targetVolume) == v.volume && Ramped(v.pitch, v.targetPitch) == v.pitch &&
        v.stopLeft < 0) {
        const double step = v.pitch;
        double position = v.position;
        for (int j = i; j < count; ++j) {
            if (!loop && position >= length) return false;
            position += step;
            if (loop && position >= length) position = std::fmod(position, length);
        }
        v.position = position;
        v.age += count - i;
        return true;
    }
    for (; i < count; ++i) {
        if (!loop && v.position >= length) return false;
        if (v.stopLeft >= 0) {
            if (v.stopLeft == 0) return false;
            --v.stopLeft;
        }
        v.volume = Ramped(v.volume, v.targetVolume);
        v.pitch = Ramped(v.pitch, v.targetPitch);
        v.position += v.pitch;
        if (loop && v.position >= length) v.position = std::fmod(v.position, length);
        ++v.age;
    }
    return true;
}

void Mixer::RampMaster(float* acc, int n) {
    if (acc) {
        for (int i = 0; i < n; ++i) {
            acc[i] = Limit(acc[i] * master_);
            master_ += (targetMaster_ - master_) * kRamp;
        }
    } else if (master_ != targetMaster_) {
        for (int i = 0; i < n; ++i) master_ += (targetMaster_ - master_) * kRamp;
    }
    // The ramp's tail (-60 dB of the signal, about 55 ms in) lands on the
    // target, so a muted mix is exact silence.
    if (std::fabs(targetMaster_ - master_) < 1e-3f) master_ = targetMaster_;
}

void Mixer::Mix(float* out, int count) {
    TakeCommands();
    int active = 0;
    for (int done = 0; done < count;) {
        int n = std::min(kBlock, count - done);
        float* acc = out + done;
        std::fill(acc, acc + n, 0.0f);
        for (Voice& v : voices_) {
            if (!v.id) continue;
            if (!Render(v, acc, n)) v = Voice{};
        }
        RampMaster(acc, n);
        done += n;
    }
    for (const Voice& v : voices_) active += v.id ? 1 : 0;
    active_.store(active, std::memory_order_relaxed);
}

void Mixer::Advance(int count) {
    TakeCommands();
    int active = 0;
    // In the blocks Mix would use: the master gain snaps at each block's end.
    for (int done = 0; done < count;) {
        int n = std::min(kBlock, count - done);
        for (Voice& v : voices_) {
            if (!v.id) continue;
            if (!Skip(v, n)) v = Voice{};
        }
        RampMaster(nullptr, n);
        done += n;
    }
    for (const Voice& v : voices_) active += v.id ? 1 : 0;
    active_.store(active, std::memory_order_relaxed);
}

void Mixer::Mix(int16_t* out, int count) {
    float block[kBlock];
    for (int done = 0; done < count;) {
        int n = std::min(kBlock, count - done);
        // The float overload does the mixing into a stack buffer, so nothing is allocated here,
        // and commands are taken before each block.
        Mix(block, n);
        for (int i = 0; i < n; ++i) out[done + i] = ToPcm16(block[i]);
        done += n;
    }
}

}  // namespace haul
