#pragma once
// The device's vibration motor through SDL: a phone's vibrator or a force
// feedback device (SDL's haptic API, its simple rumble), else the rumble of a
// game controller. Opened on the first buzz, not at start-up, since most
// desktops have neither and the scan costs start-up time for nothing.
#include "engine/core/Platform.h"

struct _SDL_Haptic;
struct _SDL_GameController;

namespace haul {

class SdlRumble {
  public:
    SdlRumble() = default;
    SdlRumble(const SdlRumble&) = delete;
    SdlRumble& operator=(const SdlRumble&) = delete;
    ~SdlRumble();

    // Starts a buzz and returns at once; nothing happens without a motor.
    void Play(const HapticPulse& pulse);
    // Lets the motor go (before SDL_Quit); a later Play opens it again.
    void Close();
    // Whether a motor was found (after the first Play).
    bool hasMotor() const { return haptic_ != nullptr || controller_ != nullptr; }

  private:
    void Open();

    bool opened_ = false;
    unsigned subsystems_ = 0;  // the SDL subsystems this opened, closed with it
    _SDL_Haptic* haptic_ = nullptr;
    _SDL_GameController* controller_ = nullptr;
};

}  // namespace haul
