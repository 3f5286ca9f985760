#include "engine/gui/GuiSession.h"

#include <imgui.h>
#include <imgui_impl_opengl3.h>

#include <algorithm>
#include <cfloat>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "engine/core/Log.h"

#ifndef HAUL_FONT_PATH
#define HAUL_FONT_PATH ""
#endif

namespace haul {

namespace {

GuiModule::Session* g_open = nullptr;

// The GUI refuses a zero frame time (a --dt 0 run).
constexpr float kMinDeltaTime = 1e-4f;
constexpr size_t kReservedWidgets = 64;
constexpr size_t kReservedViews = 16;

constexpr ImGuiWindowFlags kScreenWindowFlags =
    ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoMove |
    ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus |
    ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoScrollWithMouse |
    ImGuiWindowFlags_NoNav;

ImVec4 Rgba(int r, int g, int b, float a = 1.0f) {
    return ImVec4(r / 255.0f, g / 255.0f, b / 255.0f, a);
}

}  // namespace

GuiModule::Session::Session() {
    IMGUI_CHECKVERSION();
    ImGuiContext* previous = ImGui::GetCurrentContext();
    context_ = ImGui::CreateContext();
    ImGui::SetCurrentContext(context_);
    ImGuiIO& io = ImGui::GetIO();
    // Nothing of the GUI is saved between runs.
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    io.MouseDragThreshold = haul::Gui::kDragThreshold;
    io.ConfigWindowsResizeFromEdges = false;
    LoadFonts();
    ApplyStyle();
    ImGui::SetCurrentContext(previous);

    scrollStates_.reserve(kReservedViews);
    frames_.reserve(kReservedViews);
    widgets_.reserve(kReservedWidgets);
    scrollViews_.reserve(kReservedViews);
}

GuiModule::Session::~Session() {
    ImGui::SetCurrentContext(context_);
    if (glReady_) ImGui_ImplOpenGL3_Shutdown();
    ImGui::DestroyContext(context_);
}

void GuiModule::Session::LoadFonts() {
    ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
    std::error_code ec;
    const bool haveFile = std::filesystem::is_regular_file(HAUL_FONT_PATH, ec);
    if (!haveFile)
        Log::Info(std::string("GUI font ") + HAUL_FONT_PATH +
                  " not found: using the GUI's built-in font");
    for (size_t i = 0; i < kFontSizes.size(); ++i) {
        ImFontConfig config;
        config.SizePixels = kFontSizes[i];
        // Whole-pixel glyph positions keep small text crisp.
        config.PixelSnapH = true;
        ImFont* font =
            haveFile ? atlas.AddFontFromFileTTF(HAUL_FONT_PATH, kFontSizes[i], &config) : nullptr;
        fonts_[i] = font ? font : atlas.AddFontDefault(&config);
    }
    // The atlas has to exist before the first frame, with or without a GPU.
    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    atlas.GetTexDataAsRGBA32(&pixels, &width, &height);
    ImGui::GetIO().FontDefault = fonts_[0];
}

void GuiModule::Session::ApplyStyle() {
    ImGuiStyle& s = ImGui::GetStyle();
    ImGui::StyleColorsDark(&s);
    // Rounded, roomy and high-contrast: it is read at arm's length on a phone.
    s.WindowPadding = ImVec2(0, 0);
    s.WindowBorderSize = 0;
    s.WindowRounding = 0;
    s.ChildRounding = 8;
    s.ChildBorderSize = 0;
    s.FrameRounding = 6;
    s.FramePadding = ImVec2(6, 3);
    s.FrameBorderSize = 0;
    s.ScrollbarSize = haul::Gui::kScrollbarSize;
    s.ScrollbarRounding = haul::Gui::kScrollbarSize * 0.5f;
    s.GrabMinSize = 20;
    s.GrabRounding = 6;
    s.ItemSpacing = ImVec2(0, 0);
    s.ButtonTextAlign = ImVec2(0.5f, 0.5f);

    ImVec4* c = s.Colors;
    c[ImGuiCol_Text] = Rgba(245, 247, 250);
    c[ImGuiCol_ChildBg] = Rgba(22, 26, 33, 0.88f);
    c[ImGuiCol_Button] = Rgba(47, 111, 214);
    c[ImGuiCol_ButtonHovered] = Rgba(66, 133, 240);
    c[ImGuiCol_ButtonActive] = Rgba(31, 82, 168);
    // The bars lie over the content: only their thumbs show.
    c[ImGuiCol_ScrollbarBg] = Rgba(0, 0, 0, 0);
    c[ImGuiCol_ScrollbarGrab] = Rgba(150, 160, 178, 0.85f);
    c[ImGuiCol_ScrollbarGrabHovered] = Rgba(180, 190, 206, 0.95f);
    c[ImGuiCol_ScrollbarGrabActive] = Rgba(210, 218, 230);
}

void GuiModule::Session::FollowGraphics(Engine& engine) {
    Platform& platform = engine.platform();
    const bool graphics = platform.HasGraphics();
    if (glReady_ && !graphics) {
        // The context is gone (a browser took it): the backend's objects go
        // with it, and it starts again, objects and font texture made anew,
        // once graphics are back.
        ImGui_ImplOpenGL3_Shutdown();
        glReady_ = false;
        return;
    }
    if (glReady_ || !graphics || graphicsFailed_) return;
    const char* glsl = platform.IsGles() ? "#version 300 es" : "#version 330 core";
    if (!ImGui_ImplOpenGL3_Init(glsl)) {
        graphicsFailed_ = true;
        Log::Error("GUI: the OpenGL backend did not start; the GUI is built but not drawn");
        return;
    }
    glReady_ = true;
}

void GuiModule::Session::FeedInput(Engine& engine) {
    pointer_ = feed_.Next(engine.touch());
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = pointer_.present ? ImVec2(pointer_.position.x, pointer_.position.y)
                                   : ImVec2(-FLT_MAX, -FLT_MAX);
    std::fill(std::begin(io.MouseDown), std::end(io.MouseDown), false);
    io.MouseDown[0] = pointer_.down;
    io.MouseWheel = 0;
    io.MouseWheelH = 0;
}

void GuiModule::Session::RunFrame(Engine& engine) {
    ImGui::SetCurrentContext(context_);
    FollowGraphics(engine);

    ImGuiIO& io = ImGui::GetIO();
    const float width = static_cast<float>(std::max(0, engine.platform().ScreenWidth()));
    const float height = static_cast<float>(std::max(0, engine.platform().ScreenHeight()));
    io.DisplaySize = ImVec2(width, height);
    io.DisplayFramebufferScale = ImVec2(1, 1);
    io.DeltaTime = std::max(engine.deltaTime(), kMinDeltaTime);
    FeedInput(engine);

    if (glReady_) ImGui_ImplOpenGL3_NewFrame();
    ImGui::NewFrame();
    widgetCount_ = 0;
    scrollViewCount_ = 0;
    scrollViewCounter_ = 0;
    frames_.clear();
    frames_.push_back({{0, 0}, {0, 0, width, height}});

    // Widgets outside any scroll view live in one invisible window that
    // covers the screen, so their rectangles are screen pixels.
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(io.DisplaySize);
    ImGui::Begin("##haul_screen", nullptr, kScreenWindowFlags);

    Session* outer = g_open;
    g_open = this;
    try {
        engine.CallOnGUI();
    } catch (...) {
        // Hooks are guarded, so only something like running out of memory
        // lands here; leave the GUI library ready for another frame.
        g_open = outer;
        CloseUnbalancedViews();
        ImGui::End();
        ImGui::EndFrame();
        throw;
    }
    g_open = outer;
    CloseUnbalancedViews();
    ImGui::End();

    ImGui::Render();
    ImDrawData* data = ImGui::GetDrawData();
    drawnVertices_ = data ? data->TotalVtxCount : 0;
    drawnIndices_ = data ? data->TotalIdxCount : 0;
    if (glReady_ && data) ImGui_ImplOpenGL3_RenderDrawData(data);
    ++frame_;
}

void GuiModule::Session::CloseView() {
    // The view's bars over its content (split in Gui::BeginScrollView).
    ImGui::GetWindowDrawList()->ChannelsMerge();
    ImGui::EndChild();
    PopFrame();
}

void GuiModule::Session::CloseUnbalancedViews() {
    // An OnGUI that threw (or forgot) leaves its views open; close them so
    // the next frame starts clean.
    if (openViews() == 0) return;
    Log::Error("GUI: " + std::to_string(openViews()) +
               " scroll view(s) begun without EndScrollView this frame");
    while (openViews() > 0) CloseView();
}

GuiModule::Session& GuiModule::Session::Open(const char* caller) {
    if (!g_open)
        throw std::logic_error(std::string(caller) +
                               " called outside OnGUI (no GUI frame is open)");
    return *g_open;
}

GuiModule::Session::ScrollState& GuiModule::Session::ScrollStateFor(uint32_t id) {
    for (ScrollState& s : scrollStates_)
        if (s.id == id) return s;
    ScrollState& s = scrollStates_.emplace_back();
    s.id = id;
    return s;
}

GuiWidgetRecord& GuiModule::Session::AddWidget() {
    if (widgetCount_ == widgets_.size()) widgets_.emplace_back();
    return widgets_[widgetCount_++];
}

GuiScrollViewRecord& GuiModule::Session::AddScrollView() {
    if (scrollViewCount_ == scrollViews_.size()) scrollViews_.emplace_back();
    return scrollViews_[scrollViewCount_++];
}

// The module is the session's public face. The session (the GUI library's
// context, its fonts, and its GL objects) is made on the first frame that
// has an OnGUI to call: a run without one never pays for it.
GuiModule::GuiModule() = default;
GuiModule::~GuiModule() = default;
void GuiModule::Gui(Engine& engine) {
    if (!session_) {
        if (!engine.HasListeners(Hook::OnGUI)) return;
        session_ = std::make_unique<Session>();
    }
    session_->RunFrame(engine);
}
std::span<const GuiWidgetRecord> GuiModule::widgets() const {
    return session_ ? session_->widgets() : std::span<const GuiWidgetRecord>();
}
std::span<const GuiScrollViewRecord> GuiModule::scrollViews() const {
    return session_ ? session_->scrollViews() : std::span<const GuiScrollViewRecord>();
}
int GuiModule::drawnVertexCount() const {
    return session_ ? session_->drawnVertexCount() : 0;
}
int GuiModule::drawnIndexCount() const {
    return session_ ? session_->drawnIndexCount() : 0;
}
bool GuiModule::drawsToScreen() const {
    return session_ && session_->drawsToScreen();
}

}  // namespace haul
