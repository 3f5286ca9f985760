#include "engine/platform/headless/ScriptedPlatform.h"

namespace haul {

ScriptedPlatform::ScriptedPlatform(std::unique_ptr<Platform> inner, std::vector<ScriptEvent> script)
    : inner_(std::move(inner)), script_(inner_->ScreenWidth(), inner_->ScreenHeight()) {
    script_.SetScript(std::move(script));
}

void ScriptedPlatform::BeginFrame(int frame, TouchState& touch, PlatformEvents& events) {
    // The window still reports quit and pause; its own touches are ignored.
    inner_->BeginFrame(frame, ignoredTouch_, events);
    script_.BeginFrame(frame, touch, events);
}

}  // namespace haul
