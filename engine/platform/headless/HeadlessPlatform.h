#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Platform.h"

namespace haul {

// One line of a scripted-input file.
struct ScriptEvent {
    enum class Kind { Down, Move, Up, Tap, Pause };
    int frame = -1;    // at this frame, or
    double time = -1;  // at the first frame whose time is at or after this
    Kind kind = Kind::Down;
    Vec2 position{0, 0};  // Down, Move
    std::string target;   // Tap: UI object name or path, "Name#k" for the k-th
    bool paused = false;  // Pause
    int line = 0;
};

// Parses JSON lines; throws DataError naming the file and line on bad input.
std::vector<ScriptEvent> ParseInputScript(const std::string& path);
// The same for a script's text; `path` only names it in messages.
std::vector<ScriptEvent> ParseInputScriptText(const std::string& text, const std::string& path);
// Longer scripts are refused unread.
constexpr size_t kMaxScriptBytes = size_t{16} << 20;

// No window: the screen is a fixed size, time advances only as frames run,
// input comes from a script.
class HeadlessPlatform : public Platform {
  public:
    // Finds the centre of a UI object for a `tap`; none if there is no such object.
    using TapResolver = std::function<std::optional<Vec2>(const std::string& target)>;

    HeadlessPlatform(int width, int height) : width_(width), height_(height) {}

    void SetScript(std::vector<ScriptEvent> events);
    void SetTapResolver(TapResolver resolver) { tapResolver_ = std::move(resolver); }
    // Frame time for time-stamped events (the engine's time at BeginFrame).
    void SetClock(std::function<double()> clock) { clock_ = std::move(clock); }

    // Direct control for tests.
    void QueueDown(int frame, Vec2 p);
    void QueueMove(int frame, Vec2 p);
    void QueueUp(int frame);
    void QueueTap(int frame, std::string target);
    void QueuePause(int frame, bool paused);

    void BeginFrame(int frame, TouchState& touch, PlatformEvents& events) override;
    void EndFrame() override {}
    int ScreenWidth() const override { return width_; }
    int ScreenHeight() const override { return height_; }
    double Now() const override;
    bool HasGraphics() const override { return false; }

  private:
    void Queue(int frame, ScriptEvent::Kind kind, Vec2 position = {}, std::string target = {},
               bool paused = false);
    void Apply(const ScriptEvent& e, int frame, TouchState& touch, PlatformEvents& events);

    int width_, height_;
    std::vector<ScriptEvent> events_;
    size_t next_ = 0;
    std::vector<ScriptEvent> deferredUps_;  // the release half of a tap
    TapResolver tapResolver_;
    std::function<double()> clock_;
};

}  // namespace haul
