/*
 * Draws the scrollable panel in one pass: the offset kept in the component goes into the scroll
 * view and the one handed back replaces it, so the scroll position carries over to the next
 * drawing.
 */
#include "debug/GUIpos.h"

#include "engine/data/Registry.h"
#include "engine/gui/Gui.h"

void GUIpos::OnGUI() {
    using haul::Gui;
    using haul::GuiRect;
    scrollPosition =
        Gui::BeginScrollView(GuiRect{10, 300, 100, 100}, scrollPosition, GuiRect{0, 0, 220, 200});
    // Pressing a button is deliberately without effect.
    Gui::Button(GuiRect{0, 0, 100, 20}, "Top-left");
    Gui::Button(GuiRect{120, 0, 100, 20}, "Top-right");
    Gui::Button(GuiRect{0, 180, 100, 20}, "Bottom-left");
    Gui::Button(GuiRect{120, 180, 100, 20}, "Bottom-right");
    Gui::EndScrollView();
}

void GUIpos::Describe(haul::TypeBuilder<GUIpos>& t) {
    t.Field("scrollPosition", &GUIpos::scrollPosition).Range(-1e6, 1e6);
}
