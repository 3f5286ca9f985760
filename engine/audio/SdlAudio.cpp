#include <SDL.h>

#include "engine/audio/AudioOutput.h"

namespace haul {

namespace {

class SdlAudioOutput : public AudioOutput {
  public:
    SdlAudioOutput(SDL_AudioDeviceID device, std::string driver)
        : device_(device), driver_(std::move(driver)) {}
    ~SdlAudioOutput() override {
        // Closing waits for a callback in progress, so the mixer outlives it.
        SDL_CloseAudioDevice(device_);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    std::string name() const override { return "sdl (" + driver_ + ")"; }

  private:
    SDL_AudioDeviceID device_;
    std::string driver_;
};

void Pull(void* user, Uint8* stream, int bytes) {
    static_cast<Mixer*>(user)->Mix(reinterpret_cast<int16_t*>(stream),
                                   bytes / static_cast<int>(sizeof(int16_t)));
}

}  // namespace

std::unique_ptr<AudioOutput> OpenSdlAudio(Mixer& mixer, std::string& error) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error = SDL_GetError();
        return nullptr;
    }
    SDL_AudioSpec want{};
    want.freq = kAudioRate;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    // About 23 ms: short enough for a tap to be heard with the touch.
    want.samples = 1024;
    want.callback = Pull;
    want.userdata = &mixer;
    SDL_AudioSpec have{};
    // No changes allowed: SDL converts to whatever the hardware wants.
    SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device == 0) {
        error = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    const char* driver = SDL_GetCurrentAudioDriver();
    auto output = std::make_unique<SdlAudioOutput>(device, driver ? driver : "unknown");
    SDL_PauseAudioDevice(device, 0);
    return output;
}

}  // namespace haul
