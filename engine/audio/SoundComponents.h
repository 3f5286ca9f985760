#pragma once
// Components that play the effects where scene data puts them. Each has the
// sound's name, its volume (0..1) and pitch (1 is the sound as made), and
// most a small random spread of pitch so a sound heard many times does not
// repeat exactly.
#include <cstdint>
#include <string>

#include "engine/audio/Mixer.h"
#include "engine/audio/SoundField.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/data/FieldTypes.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

namespace haul {

class ComponentRegistry;

// Plays `sound` at a pitch picked within ±spread of `pitch` from the
// caller's own generator (the engine's random sequence stays the game's);
// false when nothing could play (no sound module, no sound named).
bool PlayShot(const SoundName& sound, float volume, float pitch, float spread, uint32_t& seed,
              float delay = 0);

// Plays on each click of the Button on its object, at most once per
// `minInterval` seconds (a control that ignores presses while it moves).
class PlaySoundOnClick : public Component {
    HAUL_COMPONENT(PlaySoundOnClick)
  public:
    SoundName sound;
    float volume = 1;
    float pitch = 1;
    float pitchSpread = 0.04f;
    float minInterval = 0;

    void Awake() override;
    void Play();

    static void Describe(TypeBuilder<PlaySoundOnClick>& t);

  private:
    uint32_t seed_ = 0x9e3779b9u;
    double lastPlay_ = -1e9;
};

// Plays when a contact begins with an object of `tag` (any object when
// empty) and not of `exceptTag`, at most once per `minInterval` seconds.
class PlaySoundOnContact : public Component {
    HAUL_COMPONENT(PlaySoundOnContact)
  public:
    SoundName sound;
    float volume = 1;
    float pitch = 1;
    float pitchSpread = 0.06f;
    std::string tag;
    std::string exceptTag;
    float minInterval = 0.15f;

    void OnCollisionEnter(const Collision& collision) override;

    static void Describe(TypeBuilder<PlaySoundOnContact>& t);

  private:
    uint32_t seed_ = 0x9e3779b9u;
    double lastPlay_ = -1e9;
    int plays_ = 0;
};

// Plays when its object is shown (made active, or this component enabled,
// after the scene was built); `onAwake` also plays when it first wakes
// (an object made from a template, a scene's start).
class PlaySoundOnEnable : public Component {
    HAUL_COMPONENT(PlaySoundOnEnable)
  public:
    SoundName sound;
    float volume = 1;
    float pitch = 1;
    float pitchSpread = 0;
    float delay = 0;  // seconds after the show
    bool onAwake = false;

    void Awake() override;
    void OnEnable() override;

    static void Describe(TypeBuilder<PlaySoundOnEnable>& t);

  private:
    uint32_t seed_ = 0x9e3779b9u;
};

// Plays when the watched Text changes (a counter counting), at most once per
// `minInterval` seconds; with `whenText`, only a change to that text. What
// the text reads when its first frame's Updates begin (set by the scene or
// by any Start) is not a change. With `pitchBy`, a filled bar, the pitch
// rises by `pitchRise` times its fill (ticks climbing as the bar fills).
class PlaySoundOnTextChange : public Component {
    HAUL_COMPONENT(PlaySoundOnTextChange)
  public:
    SoundName sound;
    float volume = 1;
    float pitch = 1;
    float pitchSpread = 0.03f;
    Ref<Text> text;  // none: the Text on its own object
    float minInterval = 0.05f;
    std::string whenText;  // empty: any change
    float delay = 0;       // seconds after the change
    Ref<Image> pitchBy;
    float pitchRise = 0;

    void Start() override;
    void Update() override;

    static void Describe(TypeBuilder<PlaySoundOnTextChange>& t);

  private:
    uint32_t seed_ = 0x9e3779b9u;
    std::string last_;
    bool primed_ = false;
    double lastPlay_ = -1e9;
    int plays_ = 0;
};

// A looping sound (an engine's hum) that plays while the component is
// enabled on an active object. `level` (0..1), set by code every frame,
// moves its pitch and volume between the min and max values.
class SoundLoop : public Component {
    HAUL_COMPONENT(SoundLoop)
  public:
    SoundName sound;
    float minVolume = 0.2f, maxVolume = 0.6f;
    float minPitch = 0.8f, maxPitch = 1.6f;
    float level = 0;

    void Start() override;
    void Update() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    bool playing() const { return static_cast<bool>(voice_); }
    float volumeNow() const;
    float pitchNow() const;

    static void Describe(TypeBuilder<SoundLoop>& t);

  private:
    void Begin();
    void End();

    VoiceId voice_;
    float sentLevel_ = -1;
};

// The sound on/off switch: a click on the Button of its object flips the
// kept setting; the label and the image show it.
class SoundToggle : public Component {
    HAUL_COMPONENT(SoundToggle)
  public:
    Ref<Text> label;
    std::string onText = "SOUND ON";
    std::string offText = "SOUND OFF";
    Ref<Image> image;
    Color onColor{1, 1, 1, 1};
    Color offColor{0.6f, 0.6f, 0.6f, 1};
    SoundName clickSound;  // played after turning the sound on

    void Awake() override;
    void Start() override;
    void Toggle();
    void Refresh();

    static void Describe(TypeBuilder<SoundToggle>& t);
};

void RegisterAudioComponents(ComponentRegistry& registry);

}  // namespace haul
