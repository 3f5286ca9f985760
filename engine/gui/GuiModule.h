#pragma once
// The engine module behind Gui.h. Each frame that has an OnGUI to call (the
// first such frame sets the GUI up), after the 3D and UI passes, it
// opens a GUI frame, runs every component's OnGUI, and draws the result over
// the screen (or, without graphics, builds it and throws it away). Graphics
// that go away and come back (a browser's lost GL context) stop its GL
// objects and make them again. Input is the engine's primary touch and
// nothing else.
#include <memory>
#include <span>
#include <string>

#include "engine/core/Engine.h"
#include "engine/gui/Gui.h"

namespace haul {

// What the last GUI frame drew, as laid out (for tests and debugging); the
// spans below stay valid until the next frame.
struct GuiWidgetRecord {
    enum class Kind { Button, Label };
    Kind kind = Kind::Button;
    std::string text;
    GuiRect screenRect;   // where it is drawn, before clipping
    GuiRect visibleRect;  // the part inside its scroll view; empty when scrolled out
    float fontSize = 0;   // pixel height of the font the text is drawn in
    Vec2 textSize{0, 0};  // the text's extent in that font
};

struct GuiScrollViewRecord {
    GuiRect screenRect;  // the whole view, scrollbars included
    GuiRect innerRect;   // where the content shows: the whole view (the bars lie over it)
    Vec2 scroll{0, 0};
    Vec2 maxScroll{0, 0};
    bool horizontalBar = false;
    bool verticalBar = false;
};

class GuiModule : public EngineModule {
  public:
    GuiModule();
    ~GuiModule() override;
    GuiModule(const GuiModule&) = delete;
    GuiModule& operator=(const GuiModule&) = delete;

    void Gui(Engine& engine) override;

    std::span<const GuiWidgetRecord> widgets() const;
    std::span<const GuiScrollViewRecord> scrollViews() const;
    // Size of the last frame's draw data (vertices, and indices of its triangles).
    int drawnVertexCount() const;
    int drawnIndexCount() const;
    // True once the GL backend is up and draws each frame onto the screen.
    bool drawsToScreen() const;

    // The GUI's frame state, shared with the Gui.h calls (GuiSession.h).
    class Session;

  private:
    std::unique_ptr<Session> session_;
};

}  // namespace haul
