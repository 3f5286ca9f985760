#pragma once
// A mixer of short effects. The game thread asks for voices (Play, Set, Stop,
// the master gain) through a fixed ring of commands; whoever pulls the sound
// (the device's audio thread, or the frame loop when no device is open) calls
// Mix, which takes the commands and sums the voices. Nothing on the pulling
// side allocates, locks or logs.
//
// Every voice fades in over a few milliseconds, fades out when stopped and
// before the end of its clip, and follows volume and pitch changes through a
// short ramp, so nothing clicks. The sum goes through a soft limiter: below
// kLimitKnee the output is the plain sum, above it bends towards full scale
// and never wraps.
#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace haul {

inline constexpr int kAudioRate = 44100;

// Mono samples at kAudioRate in -1..1.
struct AudioClip {
    std::string name;
    std::vector<float> samples;
    bool loop = false;
};

// A voice asked for by Play; 0 is none. Ids are never reused, so a stale id
// addresses nothing.
struct VoiceId {
    uint32_t value = 0;
    explicit operator bool() const { return value != 0; }
};

class Mixer {
  public:
    static constexpr int kVoices = 24;
    static constexpr int kQueueSize = 256;
    // 3 ms of fade at the start and the end of every voice.
    static constexpr int kEdgeFade = kAudioRate * 3 / 1000;
    // 12 ms of fade for a voice stopped before its end.
    static constexpr int kStopFade = kAudioRate * 12 / 1000;
    static constexpr float kLimitKnee = 0.7f;

    Mixer();
    Mixer(const Mixer&) = delete;
    Mixer& operator=(const Mixer&) = delete;

    // Game thread. A command that finds the ring full is dropped (a burst
    // of more than kQueueSize requests between two pulls).
    // `clip` must outlive the mixer's use of it; it starts `delay` samples
    // into the next pull.
    VoiceId Play(const AudioClip& clip, float volume = 1, float pitch = 1, int delay = 0);
    // Moves a playing voice's volume and pitch there through the ramp.
    void Set(VoiceId voice, float volume, float pitch);
    // Fades the voice out and frees it.
    void Stop(VoiceId voice);
    // Fades every voice out.
    void StopAll();
    // The gain after the sum, reached through the ramp (0 mutes without a click).
    void SetMasterGain(float gain);
    // The same without the ramp; only before anything pulls (set-up).
    void SetMasterGainAtOnce(float gain) { master_ = targetMaster_ = gain; }

    // Pulling side: the next `count` samples.
    void Mix(float* out, int count);
    void Mix(int16_t* out, int count);
    // Moves on by `count` samples as Mix would, without making them: the
    // commands are taken and every voice, fade, ramp and delay steps the
    // same, so what is mixed afterwards is the same to the bit. For a run
    // that neither plays nor keeps its sound.
    void Advance(int count);

    // Pulling side's view: voices sounding after the last Mix.
    int activeVoices() const { return active_.load(std::memory_order_relaxed); }

    // The limiter's curve: identity up to the knee, then a smooth bend
    // whose magnitude stays below 1.
    static float Limit(float x);
    static int16_t ToPcm16(float x);

  private:
    enum class Kind : uint8_t { Play, Set, Stop, StopAll, Master };
    struct Command {
        Kind kind = Kind::Play;
        uint32_t id = 0;
        const AudioClip* clip = nullptr;
        float volume = 0;
        float pitch = 1;
        int delay = 0;
    };
    struct Voice {
        uint32_t id = 0;  // 0: free
        const AudioClip* clip = nullptr;
        double position = 0;
        float volume = 0, targetVolume = 0;
        float pitch = 1, targetPitch = 1;
        int age = 0;        // samples sounded, for the fade-in
        int stopLeft = -1;  // samples of the stop fade left; -1 when not stopping
        int delay = 0;      // silent samples before it starts
        uint64_t started = 0;
    };

    void Push(const Command& c);
    void TakeCommands();
    void Apply(const Command& c);
    Voice* FindVoice(uint32_t id);
    // One voice's samples added into `acc`; false once it has ended.
    bool Render(Voice& v, float* acc, int count);
    // The same steps of the voice's state without its samples.
    bool Skip(Voice& v, int count);
    // The master gain's ramp over a block of `n` samples, with its snap.
    void RampMaster(float* acc, int n);

    std::array<Command, kQueueSize> queue_;
    std::atomic<uint32_t> head_{0};  // written by the game thread
    std::atomic<uint32_t> tail_{0};  // written by the pulling side
    uint32_t nextId_ = 1;

    std::array<Voice, kVoices> voices_;
    uint64_t playCount_ = 0;
    float master_ = 1, targetMaster_ = 1;
    std::atomic<int> active_{0};
};

}  // namespace haul
