#pragma once
#include <functional>
#include <optional>
#include <string>
#include <utility>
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

    // Input made while the frames run (the autoplay bot): asked at the start
    // of every frame, after the script's events of that frame, for the
    // events to apply in it. They go the way scripted ones go.
    using LiveInput = std::function<void(int frame, std::vector<ScriptEvent>& events)>;
    void SetLiveInput(LiveInput input) { liveInput_ = std::move(input); }

    // Frame deltas to dictate (a replay): each entry holds from its frame
    // until the next entry's; entries in frame order. Before the first, or
    // with none, the engine keeps its own delta.
    void SetFrameDeltas(std::vector<std::pair<int, float>> deltas);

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
    std::optional<float> FrameDelta() const override { return delta_; }
    bool HasGraphics() const override { return false; }
    // No motor: the requests are counted, and the last one kept, so a test
    // (or a headless run) sees what would have buzzed.
    void Vibrate(const HapticPulse& pulse) override {
        ++vibrations_;
        lastVibration_ = pulse;
    }
    int vibrations() const { return vibrations_; }
    const HapticPulse& lastVibration() const { return lastVibration_; }

  private:
    void Queue(int frame, ScriptEvent::Kind kind, Vec2 position = {}, std::string target = {},
               bool paused = false);
    void Apply(const ScriptEvent& e, int frame, TouchState& touch, PlatformEvents& events);
    void ApplyDueInListOrder(int frame, double now, TouchState& touch, PlatformEvents& events);

    int width_, height_;
    std::vector<ScriptEvent> events_;
    size_t next_ = 0;                       // with ordered_: the first event not applied yet
    bool ordered_ = true;                   // events_ is in frame order and has frame stamps only
    std::vector<ScriptEvent> deferredUps_;  // the release half of a tap
    TapResolver tapResolver_;
    std::function<double()> clock_;
    LiveInput liveInput_;
    std::vector<ScriptEvent> liveEvents_;  // reused from frame to frame
    std::vector<std::pair<int, float>> deltas_;
    size_t nextDelta_ = 0;
    std::optional<float> delta_;
    int vibrations_ = 0;
    HapticPulse lastVibration_;
};

}  // namespace haul
