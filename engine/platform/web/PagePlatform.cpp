#include "engine/platform/web/PagePlatform.h"

namespace haul {

PagePlatform::PagePlatform(std::unique_ptr<Platform> inner) : inner_(std::move(inner)) {
    pending_.reserve(16);
    innerEvents_.pauseChanges.reserve(16);
}

void PagePlatform::Set(unsigned reason, bool on) {
    bool before = paused();
    reasons_ = on ? (reasons_ | reason) : (reasons_ & ~reason);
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
