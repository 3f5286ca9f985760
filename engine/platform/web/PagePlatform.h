#pragma once
// A platform inside a web page: the platform under it (SDL on a canvas)
// renders, reads touch and reports its own pause reasons (window focus), and
// the page's lifecycle adds its own. A page that is hidden (another tab, the
// phone's app switcher, the screen off) or being left (pagehide, often the
// last event a phone's browser delivers) pauses the app; shown again, or
// restored from the back-forward cache, it resumes. A page whose GL context
// the browser took away has no graphics and is paused until the context is
// back. Only changes of the overall state are reported, so a hidden page
// that also loses focus is one pause.
#include <memory>
#include <vector>

#include "engine/core/Platform.h"

namespace haul {

class PagePlatform final : public Platform {
  public:
    explicit PagePlatform(std::unique_ptr<Platform> inner);

    // Page events, from the browser. Each returns true when the app's state
    // should reach lasting storage now, because the page may never run again.
    bool SetPageHidden(bool hidden);
    bool PageHide();
    void PageShow();
    // The canvas's GL context was lost (true) or restored (false). While it
    // is lost there are no graphics: the engine makes no GL call and lets its
    // GL objects go, and makes them again once graphics are back.
    bool SetGraphicsLost(bool lost);
    bool graphicsLost() const { return (reasons_ & kGraphicsLost) != 0; }
    bool paused() const { return reasons_ != 0; }

    void BeginFrame(int frame, TouchState& touch, PlatformEvents& events) override;
    void EndFrame() override { inner_->EndFrame(); }
    int ScreenWidth() const override { return inner_->ScreenWidth(); }
    int ScreenHeight() const override { return inner_->ScreenHeight(); }
    double Now() const override { return inner_->Now(); }
    bool HasGraphics() const override { return !graphicsLost() && inner_->HasGraphics(); }
    bool IsGles() const override { return inner_->IsGles(); }
    std::vector<unsigned char> ReadPixels() const override { return inner_->ReadPixels(); }
    bool SetClipboardText(const std::string& text) override {
        return inner_->SetClipboardText(text);
    }

  private:
    enum Reason : unsigned { kHidden = 1, kLeft = 2, kInner = 4, kGraphicsLost = 8 };
    void Set(unsigned reason, bool on);

    std::unique_ptr<Platform> inner_;
    unsigned reasons_ = 0;
    // Changes since the last frame, handed to the engine at the next one.
    std::vector<bool> pending_;
    PlatformEvents innerEvents_;
};

}  // namespace haul
