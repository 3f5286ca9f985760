#pragma once
// Where the mixed sound goes. A device pulls from the mixer on its own
// (SDL's audio callback); without one the audio module pulls in the frame
// loop, from the frames' delta times, which is what a headless run and the
// tests use: the same frames give the same samples.
#include <memory>
#include <string>

#include "engine/audio/Mixer.h"

namespace haul {

class AudioOutput {
  public:
    virtual ~AudioOutput() = default;
    // "sdl (<driver>)", for the log.
    virtual std::string name() const = 0;
};

// Opens the default SDL audio device at kAudioRate, mono 16-bit, with the
// mixer as its callback, and starts it. Null with the reason in `error` when
// no device can be opened (the game then runs silent). Uses SDL's ordinary
// audio API only, so the same code serves emscripten's SDL2 in a browser.
std::unique_ptr<AudioOutput> OpenSdlAudio(Mixer& mixer, std::string& error);

}  // namespace haul
