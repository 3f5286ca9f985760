/*
 * Finds one vibration motor on the first Play and sends every later pulse to it, turning to game
 * controllers only when no haptic device will do. Open notes the subsystems it started in
 * subsystems_, and Close gives back the device and those subsystems, so both must run while SDL is
 * up.
 */
#include "engine/platform/sdl/SdlRumble.h"

#include <SDL.h>

#include <algorithm>
#include <string>

#include "engine/core/Log.h"

namespace haul {

SdlRumble::~SdlRumble() {
    Close();
}

// Devices close before the subsystems they belong to. Clearing the fields makes a second Close,
// such as the destructor's, do nothing.
void SdlRumble::Close() {
    if (haptic_) SDL_HapticClose(haptic_);
    if (controller_) SDL_GameControllerClose(controller_);
    if (subsystems_) SDL_QuitSubSystem(subsystems_);
    haptic_ = nullptr;
    controller_ = nullptr;
    subsystems_ = 0;
    opened_ = false;
}

void SdlRumble::Open() {
    // Set before the scan, so a device without a motor is searched once and not on every pulse.
    opened_ = true;
    if (SDL_InitSubSystem(SDL_INIT_HAPTIC) == 0) {
        subsystems_ |= SDL_INIT_HAPTIC;
        for (int i = 0; i < SDL_NumHaptics() && !haptic_; ++i) {
            SDL_Haptic* h = SDL_HapticOpen(i);
            if (!h) continue;
            if (SDL_HapticRumbleSupported(h) == SDL_TRUE && SDL_HapticRumbleInit(h) == 0) {
                haptic_ = h;
                Log::Info(std::string("vibration: ") +
                          (SDL_HapticName(i) ? SDL_HapticName(i) : "haptic device"));
            } else {
                SDL_HapticClose(h);
            }
        }
    }
    if (!haptic_ && SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0) {
        subsystems_ |= SDL_INIT_GAMECONTROLLER;
        for (int i = 0; i < SDL_NumJoysticks() && !controller_; ++i) {
            if (!SDL_IsGameController(i)) continue;
            SDL_GameController* c = SDL_GameControllerOpen(i);
            if (!c) continue;
            if (SDL_GameControllerHasRumble(c) == SDL_TRUE) {
                controller_ = c;
                const char* name = SDL_GameControllerName(c);
                Log::Info(std::string("vibration: ") + (name ? name : "game controller"));
            } else {
                SDL_GameControllerClose(c);
            }
        }
    }
    if (!hasMotor()) Log::Info("vibration: no motor on this device");
}

void SdlRumble::Play(const HapticPulse& pulse) {
    if (!opened_) Open();
    const float strength = std::clamp(pulse.strength, 0.0f, 1.0f);
    // Adding 0.5 rounds to whole milliseconds: 0.0204 s gives 20.9, cut to 20, and anything under
    // half a millisecond becomes 0 and plays nothing.
    const auto ms = static_cast<Uint32>(std::clamp(pulse.seconds, 0.0f, 5.0f) * 1000.0f + 0.5f);
    if (ms == 0 || strength <= 0) return;
    if (haptic_) {
        SDL_HapticRumblePlay(haptic_, strength, ms);
    } else if (controller_) {
        // Scales to the 16-bit range, so 0.5 gives 32767.
        const auto level = static_cast<Uint16>(strength * 65535.0f);
        SDL_GameControllerRumble(controller_, level, level, ms);
    }
}

}  // namespace haul
