#include "engine/platform/web/PagePlatform.h"

#include <algorithm>

#ifdef __EMSCRIPTEN__
#include <emscripten/emscripten.h>

// clang-format off
// Browsers without the API (desktop Safari, Firefox on some systems) have
// no navigator.vibrate; those that have it may still refuse before the
// first touch, which the game's buzzes always follow.
EM_JS(void, haul_page_vibrate, (int ms), {
    if (typeof navigator !== "undefined" && typeof navigator.vibrate === "function")
        navigator.vibrate(ms);
});
// clang-format on
#endif

namespace haul {

PagePlatform::PagePlatform(std::unique_ptr<Platform> inner) : inner_(std::move(inner)) {
    pending_.reserve(16);
    innerEvents_.pauseChanges.reserve(16);
}

void PagePlatform::Set(unsigned reason, bool on) {
    bool before = paused();
    reasons_ = on ? (reasons_ | reason) : (reasons_ & ~reason);
    // Going from 1 to 3 and then to 2 queues nothing; reaching 0 queues the resume.
    if (paused() != before) pending_.push_back(paused());
}

bool PagePlatform::SetPageHidden(bool hidden) {
    Set(kHidden, hidden);
    return hidden;
}

bool PagePlatform::PageHide() {
    Set(kLeft, true);
    return true;
}

void PagePlatform::PageShow() {
    Set(kLeft, false);
}

bool PagePlatform::SetGraphicsLost(bool lost) {
    Set(kGraphicsLost, lost);
    return lost;
}

void PagePlatform::SetTurnedAway(bool turned) {
    Set(kTurnedAway, turned);
}

void PagePlatform::BeginFrame(int frame, TouchState& touch, PlatformEvents& events) {
    innerEvents_.quit = false;
    innerEvents_.pauseChanges.clear();
    inner_->BeginFrame(frame, touch, innerEvents_);
    events.quit = events.quit || innerEvents_.quit;
    // The inner platform reports only its own overall flips: one reason here.
    for (bool innerPaused : innerEvents_.pauseChanges) Set(kInner, innerPaused);
    events.pauseChanges.insert(events.pauseChanges.end(), pending_.begin(), pending_.end());
    pending_.clear();
}

}  // namespace haul

namespace haul {

void PagePlatform::Vibrate(const HapticPulse& pulse) {
    if (paused()) return;  // a hidden page's buzz would come from nowhere
#ifdef __EMSCRIPTEN__
    // The page's motor has one strength; the length carries the weight.
    haul_page_vibrate(static_cast<int>(std::clamp(pulse.seconds, 0.0f, 5.0f) * 1000.0f + 0.5f));
#else
    inner_->Vibrate(pulse);
#endif
}

}  // namespace haul
