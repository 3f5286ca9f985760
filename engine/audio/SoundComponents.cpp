/*
 * Turns game events into sound requests: clicks, collisions, an object being shown, a text
 * changing. The one-shot components filter their event, then hand volume, pitch and their own seed
 * to PlayShot, which varies the pitch and asks the audio module for a voice. The loop component
 * instead holds on to one voice, steers it while its level moves and gives it up when disabled or
 * destroyed. The switch flips the module's sound setting and redraws its label and image from it.
 * The module is looked up at each use, and without one the components stay quiet.
 */
#include "engine/audio/SoundComponents.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioModule.h"
#include "engine/core/Collision.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/data/Registry.h"
#include "engine/ui/Button.h"

namespace haul {

// Steps `seed` in place, so successive shots of one caller walk through a repeatable sequence of
// pitches. With no module or no sound it returns before the step, and the sequence stays where it
// was.
bool PlayShot(const SoundName& sound, float volume, float pitch, float spread, uint32_t& seed,
              float delay) {
    AudioModule* audio = AudioModule::Find();
    if (!audio || !sound) return false;
    // The unsigned product wraps at 32 bits, which the generator relies on.
    seed = seed * 1664525u + 1013904223u;
    // Drops the low 8 bits, the least random of such a generator; the 24 left fit a float exactly,
    // so `unit` stays below 1.
    float unit = static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);  // 0..1
    // Maps 0..1 to -1..1 around `pitch`: with pitch 1, spread 0.04 and unit 0.25 it gives 1 + 0.04
    // * -0.5 = 0.98.
    float p = pitch * (1 + spread * (2 * unit - 1));
    return static_cast<bool>(audio->Play(sound, volume, p, delay));
}

namespace {
// Each component gets its own spread of pitches, the same in every run.
uint32_t SeedFor(const Component& c) {
    // An FNV-1a hash of the object's name and nothing else: components on objects of the same name
    // start from the same seed, and renaming an object changes its pitches.
    uint32_t h = 2166136261u;
    for (const char* p = c.gameObject().name().c_str(); *p; ++p)
        h = (h ^ static_cast<unsigned char>(*p)) * 16777619u;
    return h;
}
}  // namespace

// PlaySoundOnClick

void PlaySoundOnClick::Awake() {
    seed_ = SeedFor(*this);
    // The Button has to be there already when this wakes; an object without one is refused here
    // rather than staying silent later.
    Button* button = GetComponent<Button>();
    if (!button) throw std::runtime_error("PlaySoundOnClick needs a Button on its object");
    // The click's own bindings may hide the button (the last of a stock):
    // the click was still made, so only a switched-off player stays quiet.
    button->AddListener([self = Ref<PlaySoundOnClick>(this)] {
        // The listener holds a Ref, not `this`, because the button may still call it once the
        // component is gone; Get then gives null and the click is ignored.
        if (PlaySoundOnClick* p = self.Get(); p && p->enabled()) p->Play();
    });
}

void PlaySoundOnClick::Play() {
    double now = Time::time();
    if (now - lastPlay_ < minInterval) return;
    // The interval counts from the last shot that played, so a failed one does not hold back the
    // next click.
    if (PlayShot(sound, volume, pitch, pitchSpread, seed_)) lastPlay_ = now;
}

// Each limit is chained right behind the field it belongs to, so a new field goes after such a
// pair and not between its halves.
void PlaySoundOnClick::Describe(TypeBuilder<PlaySoundOnClick>& t) {
    t.Field("sound", &PlaySoundOnClick::sound)
        .Field("volume", &PlaySoundOnClick::volume)
        .Range(0, 2)
        .Field("pitch", &PlaySoundOnClick::pitch)
        .Above(0, 4)
        .Field("pitchSpread", &PlaySoundOnClick::pitchSpread)
        .Range(0, 1)
        .Field("minInterval", &PlaySoundOnClick::minInterval)
        .Range(0, 60)
        .Method("Play", &PlaySoundOnClick::Play);
}

// PlaySoundOnContact

void PlaySoundOnContact::OnCollisionEnter(const Collision& collision) {
    if (!collision.gameObject) return;
    // Both filters must pass: an object whose tag equals `tag` and `exceptTag` alike makes no
    // sound.
    if (!tag.empty() && collision.tag() != tag) return;
    if (!exceptTag.empty() && collision.tag() == exceptTag) return;
    double now = Time::time();
    if (now - lastPlay_ < minInterval) return;
    // There is no Awake here, so the seed is taken at the first contact that gets this far, and
    // again until a shot has played; after that the sequence runs on.
    if (plays_ == 0) seed_ = SeedFor(*this);
    if (PlayShot(sound, volume, pitch, pitchSpread, seed_)) {
        lastPlay_ = now;
        ++plays_;
    }
}

void PlaySoundOnContact::Describe(TypeBuilder<PlaySoundOnContact>& t) {
    t.Field("sound", &PlaySoundOnContact::sound)
        .Field("volume", &PlaySoundOnContact::volume)
        .Range(0, 2)
        .Field("pitch", &PlaySoundOnContact::pitch)
        .Above(0, 4)
        .Field("pitchSpread", &PlaySoundOnContact::pitchSpread)
        .Range(0, 1)
        .Field("tag", &PlaySoundOnContact::tag)
        .Field("exceptTag", &PlaySoundOnContact::exceptTag)
        .Field("minInterval", &PlaySoundOnContact::minInterval)
        .Range(0, 60)
        .State("plays", &PlaySoundOnContact::plays_);
}

// PlaySoundOnEnable

void PlaySoundOnEnable::Awake() {
    // Must come before the shot below, which already steps the seed.
    seed_ = SeedFor(*this);
    if (onAwake) PlayShot(sound, volume, pitch, pitchSpread, seed_, delay);
}

void PlaySoundOnEnable::OnEnable() {
    PlayShot(sound, volume, pitch, pitchSpread, seed_, delay);
}

void PlaySoundOnEnable::Describe(TypeBuilder<PlaySoundOnEnable>& t) {
    t.Field("sound", &PlaySoundOnEnable::sound)
        .Field("volume", &PlaySoundOnEnable::volume)
        .Range(0, 2)
        .Field("pitch", &PlaySoundOnEnable::pitch)
        .Above(0, 4)
        .Field("pitchSpread", &PlaySoundOnEnable::pitchSpread)
        .Range(0, 1)
        .Field("delay", &PlaySoundOnEnable::delay)
        .Range(0, 60)
        .Field("onAwake", &PlaySoundOnEnable::onAwake);
}

// PlaySoundOnTextChange

void PlaySoundOnTextChange::Start() {
    seed_ = SeedFor(*this);
    if (!text) text = GetComponent<Text>();
    // Room for the usual short texts, so that the assigns in Update need not allocate while a
    // counter runs.
    last_.reserve(64);
}

// Compares the text with the copy from the last frame, so several changes within one frame count
// as one, and a change undone before the next Update goes unnoticed.
void PlaySoundOnTextChange::Update() {
    Text* t = text.Get();
    if (!t) return;
    // Every Start of the frame has run by the first Update: take the text
    // as it stands then.
    if (!primed_) {
        last_.assign(t->text);
        primed_ = true;
        return;
    }
    if (t->text == last_) return;
    // Remembered before the filters below, so a change they reject is dropped, not played late.
    // With minInterval 0.05, changes seen at 1.00 s and 1.03 s give one shot, at 1.00 s.
    last_.assign(t->text);
    if (!whenText.empty() && last_ != whenText) return;
    double now = Time::time();
    if (now - lastPlay_ < minInterval) return;
    float p = pitch;
    // The rise is applied to the base pitch and PlayShot spreads the result: pitch 1, pitchRise
    // 0.5 and a half-full bar give 1.25 before the spread.
    if (const Image* bar = pitchBy.Get())
        p *= 1 + pitchRise * std::clamp(bar->fillAmount(), 0.0f, 1.0f);
    if (PlayShot(sound, volume, p, pitchSpread, seed_, delay)) {
        lastPlay_ = now;
        ++plays_;
    }
}

void PlaySoundOnTextChange::Describe(TypeBuilder<PlaySoundOnTextChange>& t) {
    t.Field("sound", &PlaySoundOnTextChange::sound)
        .Field("volume", &PlaySoundOnTextChange::volume)
        .Range(0, 2)
        .Field("pitch", &PlaySoundOnTextChange::pitch)
        .Above(0, 4)
        .Field("pitchSpread", &PlaySoundOnTextChange::pitchSpread)
        .Range(0, 1)
        .Field("text", &PlaySoundOnTextChange::text)
        .Field("minInterval", &PlaySoundOnTextChange::minInterval)
        .Range(0, 60)
        .Field("whenText", &PlaySoundOnTextChange::whenText)
        .Field("delay", &PlaySoundOnTextChange::delay)
        .Range(0, 60)
        .Field("pitchBy", &PlaySoundOnTextChange::pitchBy)
        .Field("pitchRise", &PlaySoundOnTextChange::pitchRise)
        .Range(0, 4)
        .State("plays", &PlaySoundOnTextChange::plays_);
}

// SoundLoop

float SoundLoop::volumeNow() const {
    // A level outside 0..1 is held at the nearer end. With the default volumes, level 0.5 gives
    // 0.2 + 0.4 * 0.5 = 0.4.
    float l = std::clamp(level, 0.0f, 1.0f);
    return minVolume + (maxVolume - minVolume) * l;
}

float SoundLoop::pitchNow() const {
    float l = std::clamp(level, 0.0f, 1.0f);
    return minPitch + (maxPitch - minPitch) * l;
}

// Start, OnEnable and Update all come here, in whatever order they run; the check on `voice_`
// keeps them from starting a second voice over the first.
void SoundLoop::Begin() {
    if (voice_) return;
    AudioModule* audio = AudioModule::Find();
    if (!audio || !sound) return;
    // If no voice is given, `voice_` stays empty and Update asks again on the next frame.
    voice_ = audio->Play(sound, volumeNow(), pitchNow());
    sentLevel_ = level;
}

// Safe to repeat: OnDisable and OnDestroy both call it, and the second finds no voice. The id is
// forgotten even without a module, so a later Begin starts afresh.
void SoundLoop::End() {
    if (!voice_) return;
    if (AudioModule* audio = AudioModule::Find()) audio->Stop(voice_);
    voice_ = {};
}

void SoundLoop::Start() {
    Begin();
}

void SoundLoop::Update() {
    if (!voice_) {
        Begin();
        return;
    }
    // The mixer ramps between the values it is sent; small steps need no message.
    if (std::fabs(level - sentLevel_) < 0.002f) return;
    if (AudioModule* audio = AudioModule::Find()) audio->Set(voice_, volumeNow(), pitchNow());
    sentLevel_ = level;
}

void SoundLoop::OnEnable() {
    Begin();
}

void SoundLoop::OnDisable() {
    End();
}

void SoundLoop::OnDestroy() {
    End();
}

void SoundLoop::Describe(TypeBuilder<SoundLoop>& t) {
    t.Field("sound", &SoundLoop::sound)
        .Field("minVolume", &SoundLoop::minVolume)
        .Range(0, 2)
        .Field("maxVolume", &SoundLoop::maxVolume)
        .Range(0, 2)
        .Field("minPitch", &SoundLoop::minPitch)
        .Above(0, 4)
        .Field("maxPitch", &SoundLoop::maxPitch)
        .Above(0, 4)
        .State("level", &SoundLoop::level);
}

// SoundToggle

void SoundToggle::Awake() {
    Button* button = GetComponent<Button>();
    if (!button) throw std::runtime_error("SoundToggle needs a Button on its object");
    button->AddListener([self = Ref<SoundToggle>(this)] {
        // Stricter than PlaySoundOnClick: here an object hidden by an earlier listener of the same
        // click does not flip the setting.
        if (SoundToggle* p = self.Get(); p && p->isActiveAndEnabled()) p->Toggle();
    });
    Refresh();
}

void SoundToggle::Start() {
    Refresh();
}

void SoundToggle::Toggle() {
    AudioModule* audio = AudioModule::Find();
    if (!audio) return;
    audio->SetSoundOn(!audio->soundOn());
    // Asked for after the flip, so the sound is already on when the click is played; switching off
    // makes no request.
    if (audio->soundOn()) audio->Play(clickSound);
    Refresh();
}

void SoundToggle::Refresh() {
    AudioModule* audio = AudioModule::Find();
    // Without a module the switch shows itself as off.
    bool on = audio ? audio->soundOn() : false;
    if (Text* t = label.Get()) t->SetText(on ? onText : offText);
    if (Image* i = image.Get()) i->color = on ? onColor : offColor;
}

void SoundToggle::Describe(TypeBuilder<SoundToggle>& t) {
    t.Field("label", &SoundToggle::label)
        .Field("onText", &SoundToggle::onText)
        .Field("offText", &SoundToggle::offText)
        .Field("image", &SoundToggle::image)
        .Field("onColor", &SoundToggle::onColor)
        .Field("offColor", &SoundToggle::offColor)
        .Field("clickSound", &SoundToggle::clickSound)
        .Method("Toggle", &SoundToggle::Toggle);
}

void RegisterAudioComponents(ComponentRegistry& registry) {
    registry.Add<PlaySoundOnClick>();
    registry.Add<PlaySoundOnContact>();
    registry.Add<PlaySoundOnEnable>();
    registry.Add<PlaySoundOnTextChange>();
    registry.Add<SoundLoop>();
    registry.Add<SoundToggle>();
}

}  // namespace haul
