#pragma once
// Writes frames as PNGs into a folder: the frames named, else the last one of
// the run, else every 60th, and the moments a watcher names (the bot's
// phases). The pixels are read after everything is drawn; the file is
// encoded after the frame is shown (at the next frame's start, or as the run
// ends), so a screenshot never holds up the frame it takes.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Engine.h"

namespace haul {

class ScreenshotModule : public EngineModule {
  public:
    // Names the moment worth a picture in this frame; empty for none. With
    // moments and no frames named, only the moments are pictured.
    using Moments = std::function<std::string()>;

    // `frames`: the frames to picture (empty: `lastFrame - 1` when the run's
    // length is known, else every 60th without moments).
    ScreenshotModule(std::string dir, std::vector<int> frames, std::optional<int> lastFrame,
                     Moments moments);
    ~ScreenshotModule() override;

    void AfterInput(Engine&) override;
    void AfterRender(Engine& engine) override;

    // How long this frame's picture took to copy off the screen (0 without
    // one): a run that takes no pictures never spends it.
    double readbackMilliseconds() const { return readbackMs_; }

  private:
    struct Shot {
        std::string path;
        int width = 0, height = 0;
        std::vector<unsigned char> pixels;
    };

    bool Wanted(int frame, const std::string& moment) const;
    void WritePending();

    std::string dir_;
    std::vector<int> frames_;
    std::optional<int> lastFrame_;
    Moments moments_;
    Shot pending_;
    double readbackMs_ = 0;
};

}  // namespace haul
