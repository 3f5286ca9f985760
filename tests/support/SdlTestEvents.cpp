/*
 * Builds SDL events by hand and puts them on SDL's own queue, so the backend receives them as it
 * would real input. Each function zeroes an event, fills in the fields for its kind and hands it
 * to one shared helper, which stamps the time and queues it.
 */
#include "tests/support/SdlTestEvents.h"

#include <SDL.h>

namespace haul::sdl_test {

namespace {
void Push(SDL_Event& e) {
    // `common` overlays the leading fields shared by all SDL event types, so one helper serves
    // them all.
    e.common.timestamp = SDL_GetTicks();
    // SDL copies the event into its queue, so the caller's local may go out of scope.
    SDL_PushEvent(&e);
}
}  // namespace

void PushFinger(FingerPhase phase, int64_t fingerId, Vec2 normalised, bool fromMouse) {
    SDL_Event e{};
    e.type = phase == FingerPhase::Down   ? SDL_FINGERDOWN
             : phase == FingerPhase::Move ? SDL_FINGERMOTION
                                          : SDL_FINGERUP;
    // SDL_MOUSE_TOUCHID is how SDL marks touches it made from the mouse.
    e.tfinger.touchId = fromMouse ? SDL_MOUSE_TOUCHID : 1;
    e.tfinger.fingerId = fingerId;
    e.tfinger.x = normalised.x;
    e.tfinger.y = normalised.y;
    e.tfinger.pressure = 1;
    Push(e);
}

void PushMouseButton(bool down, Vec2 position, bool fromTouch) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.which = fromTouch ? SDL_TOUCH_MOUSEID : 0;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    // The cast drops fractions, so 10.9 becomes pixel 10.
    e.button.x = static_cast<Sint32>(position.x);
    e.button.y = static_cast<Sint32>(position.y);
    Push(e);
}

void PushMouseMotion(Vec2 position, bool fromTouch) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.which = fromTouch ? SDL_TOUCH_MOUSEID : 0;
    e.motion.x = static_cast<Sint32>(position.x);
    e.motion.y = static_cast<Sint32>(position.y);
    Push(e);
}

void PushWindow(WindowChange change) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    switch (change) {
        case WindowChange::Minimised:
            e.window.event = SDL_WINDOWEVENT_MINIMIZED;
            break;
        case WindowChange::Restored:
            e.window.event = SDL_WINDOWEVENT_RESTORED;
            break;
        case WindowChange::FocusLost:
            e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
            break;
        case WindowChange::FocusGained:
            e.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
            break;
    }
    Push(e);
}

void PushApp(bool enteringBackground) {
    SDL_Event e{};
    e.type = enteringBackground ? SDL_APP_WILLENTERBACKGROUND : SDL_APP_DIDENTERFOREGROUND;
    Push(e);
}

void PushQuit() {
    SDL_Event e{};
    e.type = SDL_QUIT;
    Push(e);
}

}  // namespace haul::sdl_test
