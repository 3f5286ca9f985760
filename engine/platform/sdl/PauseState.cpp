/*
 * Keeps one bit per pause reason and reports a change only when the set becomes empty or stops
 * being empty.
 */
#include "engine/platform/sdl/PauseState.h"

namespace haul {

void PauseState::Set(Reason reason, bool on, std::vector<bool>& changes) {
    bool before = paused();
    unsigned bit = 1u << static_cast<unsigned>(reason);
    reasons_ = on ? (reasons_ | bit) : (reasons_ & ~bit);
    if (paused() != before) changes.push_back(paused());
}

}  // namespace haul
