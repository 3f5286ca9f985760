/*
 * Captured pixels pass through a single slot, pending_: AfterRender fills it when Wanted picks the
 * frame, and WritePending empties it to disk. AfterInput, the destructor and the next capture all
 * trigger that write. An empty path marks the slot as free, so a write with nothing captured does
 * nothing.
 */
#include "engine/render/ScreenshotModule.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>

#include "engine/core/Log.h"
#include "engine/render/RenderModule.h"
#include "engine/render/Screenshot.h"

namespace haul {

ScreenshotModule::ScreenshotModule(std::string dir, std::vector<int> frames,
                                   std::optional<int> lastFrame, Moments moments)
    : dir_(std::move(dir)),
      frames_(std::move(frames)),
      lastFrame_(lastFrame),
      moments_(std::move(moments)) {}

ScreenshotModule::~ScreenshotModule() {
    WritePending();
}

void ScreenshotModule::AfterInput(Engine&) {
    WritePending();
}

bool ScreenshotModule::Wanted(int frame, const std::string& moment) const {
    // A named moment wins even over a frame list.
    if (!moment.empty()) return true;
    if (!frames_.empty()) return std::find(frames_.begin(), frames_.end(), frame) != frames_.end();
    // With lastFrame_ at 300, frame 299 is taken.
    if (lastFrame_) return frame == *lastFrame_ - 1;
    return !moments_ && frame % 60 == 0;
}

void ScreenshotModule::AfterRender(Engine& engine) {
    readbackMs_ = 0;
    int frame = engine.frameCount();
    std::string moment = moments_ ? moments_() : std::string();
    if (!Wanted(frame, moment)) return;
    // A picture still waiting is written now, as filling the slot below would discard it.
    WritePending();
    Platform& p = engine.platform();
    // The frame is finished first: only the copy is the picture's own cost.
    if (auto* render = engine.FindModule<RenderModule>(); render && render->renderer())
        render->renderer()->Finish();
    auto readStart = std::chrono::steady_clock::now();
    std::vector<unsigned char> pixels = p.ReadPixels();
    readbackMs_ =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - readStart)
            .count();
    if (pixels.empty()) {
        Log::Error("screenshot: the platform has no pixels to read");
        return;
    }
    // Cutting the moment to 32 bytes keeps the longest name, 54 characters and the terminator,
    // within these 64 bytes.
    char name[64];
    if (moment.empty())
        std::snprintf(name, sizeof name, "frame-%06d.png", frame);
    else
        std::snprintf(name, sizeof name, "frame-%06d-%.32s.png", frame, moment.c_str());
    pending_ = {(std::filesystem::path(dir_) / name).string(), p.ScreenWidth(), p.ScreenHeight(),
                std::move(pixels)};
}

void ScreenshotModule::WritePending() {
    if (pending_.path.empty()) return;
    Shot shot = std::move(pending_);
    // A moved-from string's contents are unspecified, so this reset is what guarantees the empty
    // path.
    pending_ = Shot{};
    if (!WritePng(shot.path, shot.width, shot.height, shot.pixels))
        Log::Error("screenshot: cannot write " + shot.path);
    else
        Log::Info("screenshot " + shot.path);
}

}  // namespace haul
