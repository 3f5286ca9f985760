#include "engine/gui/Gui.h"

// ImVec2 arithmetic for the layout below.
#define IMGUI_DEFINE_MATH_OPERATORS
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <stdexcept>

#include "engine/gui/GuiSession.h"

namespace haul {

namespace {

using Session = GuiModule::Session;

GuiRect ToGuiRect(const ImRect& r) {
    return {r.Min.x, r.Min.y, r.GetWidth(), r.GetHeight()};
}

GuiRect Intersect(const GuiRect& a, const GuiRect& b) {
    float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    float x1 = std::min(a.x + a.width, b.x + b.width),
          y1 = std::min(a.y + a.height, b.y + b.height);
    if (x1 <= x0 || y1 <= y0) return {x0, y0, 0, 0};
    return {x0, y0, x1 - x0, y1 - y0};
}

// The rectangle in screen pixels, through the coordinates of the innermost view.
ImRect OnScreen(const Session& s, const GuiRect& rect) {
    Vec2 o = s.top().origin;
    return ImRect(o.x + rect.x, o.y + rect.y, o.x + rect.x + rect.width,
                  o.y + rect.y + rect.height);
}

struct FittedText {
    ImFont* font;
    ImVec2 size;
};

// The largest font, from `first` down, in which the text fits the space;
// the smallest when none does.
FittedText FitText(const Session& s, size_t first, const char* text, float width, float height) {
    FittedText fit{nullptr, ImVec2(0, 0)};
    for (size_t i = first; i < Session::kFontSizes.size(); ++i) {
        ImFont* font = s.font(i);
        fit = {font, font->CalcTextSizeA(font->FontSize, FLT_MAX, 0.0f, text)};
        if (fit.size.x <= width && font->FontSize <= height) break;
    }
    return fit;
}

GuiWidgetRecord& Record(Session& s, GuiWidgetRecord::Kind kind, const char* text, const ImRect& bb,
                        const FittedText& fit) {
    GuiWidgetRecord& r = s.AddWidget();
    r.kind = kind;
    r.text.assign(text);
    r.screenRect = ToGuiRect(bb);
    r.visibleRect = Intersect(r.screenRect, s.top().clip);
    r.fontSize = fit.font->FontSize;
    r.textSize = {fit.size.x, fit.size.y};
    return r;
}

void DrawText(const FittedText& fit, const ImRect& area, const ImRect& clip, const char* text,
              ImVec2 align) {
    ImGui::PushFont(fit.font);
    ImGui::RenderTextClipped(area.Min, area.Max, text, nullptr, &fit.size, align, &clip);
    ImGui::PopFont();
}

// One of a view's bars, along its bottom (x) or right (y) edge and over the
// content; the horizontal one leaves the corner to the vertical one. It is
// submitted before the content, so a press in its strip is the bar's and not
// that of a button under it.
void OverlayScrollbar(ImGuiWindow* w, ImGuiAxis axis, const ScrollLayout& layout,
                      ImVec2 contentSize) {
    const float bar = Gui::kScrollbarSize;
    const ImVec2 min = w->Pos, max = w->Pos + w->Size;
    const ImRect strip =
        axis == ImGuiAxis_X
            ? ImRect(min.x, max.y - bar, max.x - (layout.verticalBar ? bar : 0.0f), max.y)
            : ImRect(max.x - bar, min.y, max.x, max.y - (layout.horizontalBar ? bar : 0.0f));
    const ImGuiID id = ImGui::GetWindowScrollbarID(w, axis);
    ImGui::KeepAliveID(id);
    // Whole pixels, as the GUI library's own bars keep the scroll.
    ImS64 scroll = static_cast<ImS64>(w->Scroll[axis]);
    ImGui::ScrollbarEx(strip, id, axis, &scroll, static_cast<ImS64>(w->Size[axis]),
                       static_cast<ImS64>(contentSize[axis]), ImDrawFlags_RoundCornersNone);
    w->Scroll[axis] = static_cast<float>(scroll);
}

}  // namespace

Vec2 Gui::BeginScrollView(GuiRect view, Vec2 scrollPosition, GuiRect content) {
    Session& s = Session::Open("Gui::BeginScrollView");
    ImGuiWindow* parent = ImGui::GetCurrentWindow();
    const ImRect viewBox = OnScreen(s, view);
    const ImGuiID id = parent->GetID(s.NextScrollViewIndex());
    Session::ScrollState& state = s.ScrollStateFor(id);
    const ScrollLayout layout = ScrollLayout::For({view.width, view.height},
                                                  {content.width, content.height}, kScrollbarSize);

    // The caller's position wins when it is not the one handed out last
    // frame (a new view, or the caller moved it); a dragging finger wins over both.
    const bool fresh = state.lastFrame != s.frame() - 1;
    std::optional<Vec2> wanted;
    if (fresh || scrollPosition != state.returned) wanted = scrollPosition;
    // A view that cannot scroll leaves a wandering finger to its buttons.
    const bool canScroll = layout.maxScroll.x > 0 || layout.maxScroll.y > 0;
    const GuiRect dragArea =
        canScroll ? Intersect({viewBox.Min.x, viewBox.Min.y, layout.dragSize.x, layout.dragSize.y},
                              s.top().clip)
                  : GuiRect{};
    if (auto dragged = state.drag.Update(s.pointer(), dragArea, wanted.value_or(state.returned)))
        wanted = *dragged;
    // Whatever the finger pressed in the view is not pressed any more.
    if (state.drag.startedThisFrame()) ImGui::ClearActiveID();
    if (wanted) {
        Vec2 clamped = layout.Clamp(*wanted);
        ImGui::SetNextWindowScroll(ImVec2(clamped.x, clamped.y));
    }

    // The GUI library's own bars would take their width from the content;
    // the view draws its bars itself, over the content.
    const ImGuiWindowFlags flags =
        ImGuiWindowFlags_NoNav | ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoScrollbar;
    ImGui::SetNextWindowContentSize(ImVec2(content.width, content.height));
    ImGui::SetCursorScreenPos(viewBox.Min);
    // A zero size would mean "fill the parent" to the GUI library.
    ImGui::BeginChild(id, ImVec2(std::max(view.width, 1.0f), std::max(view.height, 1.0f)), false,
                      flags);

    ImGuiWindow* w = ImGui::GetCurrentWindow();
    // The bars, decided from this frame's sizes (so a new view has them on
    // its first frame), draw on a channel above the content's; the view's
    // end merges the two.
    w->DrawList->ChannelsSplit(2);
    w->DrawList->ChannelsSetCurrent(1);
    const ImVec2 contentSize(content.width, content.height);
    if (layout.horizontalBar) OverlayScrollbar(w, ImGuiAxis_X, layout, contentSize);
    if (layout.verticalBar) OverlayScrollbar(w, ImGuiAxis_Y, layout, contentSize);
    w->DrawList->ChannelsSetCurrent(0);
    const Vec2 scroll{w->Scroll.x, w->Scroll.y};
    state.returned = scroll;
    state.lastFrame = s.frame();
    s.PushFrame({Vec2{w->Pos.x, w->Pos.y} - scroll - Vec2{content.x, content.y},
                 ToGuiRect(w->InnerClipRect)});

    GuiScrollViewRecord& r = s.AddScrollView();
    r.screenRect = {w->Pos.x, w->Pos.y, w->Size.x, w->Size.y};
    r.innerRect = ToGuiRect(w->InnerRect);
    r.scroll = scroll;
    r.maxScroll = {w->ScrollMax.x, w->ScrollMax.y};
    r.horizontalBar = layout.horizontalBar;
    r.verticalBar = layout.verticalBar;
    return scroll;
}

void Gui::EndScrollView() {
    Session& s = Session::Open("Gui::EndScrollView");
    if (s.openViews() == 0)
        throw std::logic_error("Gui::EndScrollView without a matching Gui::BeginScrollView");
    s.CloseView();
}

namespace {
bool ButtonWithId(Session& s, GuiRect rect, const char* text, ImGuiID id) {
    const ImGuiStyle& style = ImGui::GetStyle();
    const ImRect bb = OnScreen(s, rect);
    const FittedText fit = FitText(s, Session::kButtonFirstFont, text,
                                   rect.width - 2 * style.FramePadding.x, rect.height - 2);
    Record(s, GuiWidgetRecord::Kind::Button, text, bb, fit);

    if (!ImGui::ItemAdd(bb, id)) return false;  // scrolled out of sight
    bool hovered = false, held = false;
    const bool pressed = ImGui::ButtonBehavior(bb, id, &hovered, &held);
    const ImGuiCol colour = held && hovered ? ImGuiCol_ButtonActive
                            : hovered       ? ImGuiCol_ButtonHovered
                                            : ImGuiCol_Button;
    ImGui::RenderFrame(bb.Min, bb.Max, ImGui::GetColorU32(colour), false, style.FrameRounding);
    DrawText(fit, ImRect(bb.Min + style.FramePadding, bb.Max - style.FramePadding), bb, text,
             style.ButtonTextAlign);
    return pressed;
}
}  // namespace

bool Gui::Button(GuiRect rect, const char* label) {
    Session& s = Session::Open("Gui::Button");
    const char* text = label ? label : "";
    return ButtonWithId(s, rect, text, ImGui::GetCurrentWindow()->GetID(text));
}

bool Gui::Button(GuiRect rect, const char* label, int id) {
    Session& s = Session::Open("Gui::Button");
    return ButtonWithId(s, rect, label ? label : "", ImGui::GetCurrentWindow()->GetID(id));
}

void Gui::Label(GuiRect rect, const char* text) {
    Session& s = Session::Open("Gui::Label");
    const char* t = text ? text : "";
    const ImRect bb = OnScreen(s, rect);
    const FittedText fit = FitText(s, 0, t, rect.width, rect.height);
    Record(s, GuiWidgetRecord::Kind::Label, t, bb, fit);
    if (!ImGui::ItemAdd(bb, 0)) return;
    DrawText(fit, bb, bb, t, ImVec2(0.0f, 0.5f));
}

void Gui::Box(GuiRect rect, Color color) {
    Session& s = Session::Open("Gui::Box");
    const ImRect bb = OnScreen(s, rect);
    ImGui::GetWindowDrawList()->AddRectFilled(
        bb.Min, bb.Max, ImGui::ColorConvertFloat4ToU32(ImVec4(color.r, color.g, color.b, color.a)));
}

}  // namespace haul
