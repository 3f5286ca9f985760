#pragma once
// Engine-private: the state of the GUI shared by the module (which runs the
// frame) and the Gui.h calls (which draw into it). The GUI library stays in
// the .cpp files; only opaque pointers to it appear here.
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/gui/GuiModule.h"
#include "engine/gui/GuiPointer.h"
#include "engine/gui/ScrollView.h"

struct ImGuiContext;
struct ImFont;

namespace haul {

class GuiModule::Session {
  public:
    // Pixel heights of the fonts, largest first. Labels take the largest that
    // fits their rectangle; buttons start one size down, so a short, wide
    // button still holds a dozen letters.
    static constexpr std::array<float, 3> kFontSizes{18.0f, 15.0f, 12.0f};
    static constexpr int kButtonFirstFont = 1;

    Session();
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    void RunFrame(Engine& engine);

    // The session whose OnGUI pass is running. Throws std::logic_error
    // naming `caller` when there is none.
    static Session& Open(const char* caller);

    struct ScrollState {
        uint32_t id = 0;
        int lastFrame = -2;
        Vec2 returned{0, 0};
        ScrollDrag drag;
    };
    // Where the coordinates of the innermost open view (or the screen) land.
    struct Frame {
        Vec2 origin{0, 0};  // screen position of coordinate (0, 0)
        GuiRect clip;       // screen rectangle the content is cut to
    };

    ImFont* font(size_t i) const { return fonts_[i]; }
    const GuiPointer& pointer() const { return pointer_; }
    int frame() const { return frame_; }
    ScrollState& ScrollStateFor(uint32_t id);
    // Views are numbered in the order they begin within a frame.
    int NextScrollViewIndex() { return scrollViewCounter_++; }

    const Frame& top() const { return frames_.back(); }
    void PushFrame(Frame f) { frames_.push_back(f); }
    void PopFrame() { frames_.pop_back(); }
    // Ends the innermost open view.
    void CloseView();
    // The screen frame is always at the bottom.
    int openViews() const { return static_cast<int>(frames_.size()) - 1; }

    GuiWidgetRecord& AddWidget();
    GuiScrollViewRecord& AddScrollView();
    std::span<const GuiWidgetRecord> widgets() const { return {widgets_.data(), widgetCount_}; }
    std::span<const GuiScrollViewRecord> scrollViews() const {
        return {scrollViews_.data(), scrollViewCount_};
    }
    int drawnVertexCount() const { return drawnVertices_; }
    int drawnIndexCount() const { return drawnIndices_; }
    bool drawsToScreen() const { return glReady_; }

  private:
    void LoadFonts();
    void ApplyStyle();
    // Starts the GL backend once the platform has graphics, and stops it
    // when they go.
    void FollowGraphics(Engine& engine);
    void FeedInput(Engine& engine);
    void CloseUnbalancedViews();

    ImGuiContext* context_ = nullptr;
    std::array<ImFont*, kFontSizes.size()> fonts_{};
    GuiPointerFeed feed_;
    GuiPointer pointer_;
    int frame_ = 0;
    int scrollViewCounter_ = 0;
    bool graphicsFailed_ = false;
    bool glReady_ = false;

    std::vector<ScrollState> scrollStates_;
    std::vector<Frame> frames_;
    // Reused element by element so their strings keep their buffers.
    std::vector<GuiWidgetRecord> widgets_;
    size_t widgetCount_ = 0;
    std::vector<GuiScrollViewRecord> scrollViews_;
    size_t scrollViewCount_ = 0;
    int drawnVertices_ = 0;
    int drawnIndices_ = 0;
};

}  // namespace haul
