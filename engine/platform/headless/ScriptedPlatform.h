#pragma once
#include <memory>

#include "engine/platform/headless/HeadlessPlatform.h"

namespace haul {

// Scripted input over another platform: the window or offscreen context of
// `inner` renders and reports app events, while the primary touch comes from
// the script. Used for screenshots of scripted runs and for replays in a window.
class ScriptedPlatform : public Platform {
  public:
    ScriptedPlatform(std::unique_ptr<Platform> inner, std::vector<ScriptEvent> script);

    HeadlessPlatform& script() { return script_; }

    void BeginFrame(int frame, TouchState& touch, PlatformEvents& events) override;
    void EndFrame() override { inner_->EndFrame(); }
    int ScreenWidth() const override { return inner_->ScreenWidth(); }
    int ScreenHeight() const override { return inner_->ScreenHeight(); }
    double Now() const override { return inner_->Now(); }
    std::optional<float> FrameDelta() const override {
        std::optional<float> d = script_.FrameDelta();
        return d ? d : inner_->FrameDelta();
    }
    bool HasGraphics() const override { return inner_->HasGraphics(); }
    bool IsGles() const override { return inner_->IsGles(); }
    std::vector<unsigned char> ReadPixels() const override { return inner_->ReadPixels(); }
    bool SetClipboardText(const std::string& text) override {
        return inner_->SetClipboardText(text);
    }

  private:
    std::unique_ptr<Platform> inner_;
    HeadlessPlatform script_;
    TouchState ignoredTouch_;
};

}  // namespace haul
