#pragma once
#include <functional>
#include <memory>

#include "engine/platform/headless/HeadlessPlatform.h"

namespace haul {

// Passes another platform through and reports what its input did in each
// frame as the scripted events that reproduce it: "down" where the touch went
// down, "move" where it is when it moved (hovering included), "up" where it
// lifted, and each pause change. Played back through a HeadlessPlatform, the
// events give the same touch state, frame for frame.
class RecordingPlatform : public Platform {
  public:
    using Sink = std::function<void(int frame, const ScriptEvent& event)>;

    RecordingPlatform(std::unique_ptr<Platform> inner, Sink sink)
        : inner_(std::move(inner)), sink_(std::move(sink)) {}

    void BeginFrame(int frame, TouchState& touch, PlatformEvents& events) override;
    void EndFrame() override { inner_->EndFrame(); }
    int ScreenWidth() const override { return inner_->ScreenWidth(); }
    int ScreenHeight() const override { return inner_->ScreenHeight(); }
    double Now() const override { return inner_->Now(); }
    std::optional<float> FrameDelta() const override { return inner_->FrameDelta(); }
    bool HasGraphics() const override { return inner_->HasGraphics(); }
    bool IsGles() const override { return inner_->IsGles(); }
    std::vector<unsigned char> ReadPixels() const override { return inner_->ReadPixels(); }
    bool SetClipboardText(const std::string& text) override {
        return inner_->SetClipboardText(text);
    }

    Platform& inner() { return *inner_; }

  private:
    void Report(int frame, ScriptEvent::Kind kind, Vec2 position = {}, bool paused = false);

    std::unique_ptr<Platform> inner_;
    Sink sink_;
    Vec2 lastPosition_{0, 0};
    ScriptEvent event_;  // reused, so quiet frames allocate nothing
};

}  // namespace haul
