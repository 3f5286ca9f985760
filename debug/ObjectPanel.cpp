/*
 * Picks a scene object by a press and draws an editable panel for it. Update turns a press into a
 * selection, and OnGUI builds every row anew from the live object, keeping only the scroll offset,
 * the text being typed and the last messages between drawings. The step buttons, the field toggles
 * and the typed values all end in Edit, which finds the component by index and the field by name
 * and passes the text on to EditField.
 */
#include "debug/ObjectPanel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/data/LiveEdit.h"
#include "engine/data/Registry.h"
#include "engine/gui/Gui.h"
#include "engine/gui/GuiModule.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiModule.h"

using namespace haul;

namespace {

// Row height and button column width in GUI pixels; buttons are drawn 4 pixels smaller than their
// cell, which leaves a gap between neighbours.
constexpr float kLine = 30;
constexpr float kButton = 64;

// The left and top edges count as inside, the right and bottom ones do not, so a point on the
// border of two touching rectangles belongs to just one.
bool Inside(const GuiRect& r, Vec2 p) {
    return p.x >= r.x && p.y >= r.y && p.x < r.x + r.width && p.y < r.y + r.height;
}

// Whether the last GUI frame drew something under the point (the panel,
// the debug panel's buttons): a press there is the GUI's, not a selection.
bool OverGui(Engine& engine, Vec2 p) {
    auto* gui = engine.FindModule<GuiModule>();
    if (!gui) return false;
    // Scroll views count with their whole area, so a press on the panel's empty background does
    // not reach the world behind it.
    for (const auto& v : gui->scrollViews())
        if (Inside(v.screenRect, p)) return true;
    for (const auto& w : gui->widgets())
        if (Inside(w.visibleRect, p)) return true;
    return false;
}

// Disabled parts do not count: an object whose image, text and button are all switched off lets
// the press through.
bool Shows(const GameObject& o) {
    for (const Component* c : {static_cast<const Component*>(o.GetComponent<Image>()),
                               static_cast<const Component*>(o.GetComponent<Text>()),
                               static_cast<const Component*>(o.GetComponent<Button>())})
        if (c && c->enabled()) return true;
    return false;
}

bool IsNumber(const FieldInfo& f) {
    return f.typeName == "number" || f.typeName == "integer";
}
// References and bindings name objects of a file; everything else is typed as data.
bool IsTypable(const FieldInfo& f) {
    return f.typeName.find("reference") == std::string::npos &&
           f.typeName.find("binding") == std::string::npos;
}

std::string Vec3Text(const char* name, Vec3 v) {
    char buf[128];
    std::snprintf(buf, sizeof buf, "%s [%.3g, %.3g, %.3g]", name, v.x, v.y, v.z);
    return buf;
}

}  // namespace

// On a 1080 x 1920 screen the width is min(720, 669.6) = 669.6, so x is 400.4 and y is 864; the
// height is 710.4 when open and 38 when closed.
Vec4 ObjectPanel::PanelRect(int screenWidth, int screenHeight, bool open) {
    const float w = std::min(720.0f, static_cast<float>(screenWidth) * 0.62f);
    const float h = open ? static_cast<float>(screenHeight) * 0.37f : kLine + 8;
    return {static_cast<float>(screenWidth) - w - 10, static_cast<float>(screenHeight) * 0.45f, w,
            h};
}

GameObject* ObjectPanel::ObjectAt(Vec2 screen) {
    Engine& engine = Engine::Current();
    // The UI is drawn over the world: its top-most picture, text or button first.
    GameObject* ui = nullptr;
    // Each match overwrites the one before, so the last object visited wins; getting the top-most
    // one relies on the walk going in drawing order.
    if (auto* module = engine.FindModule<UiModule>())
        module->ForEachUiObject(engine, [&](GameObject& o, const UiFrame& frame, bool ownRect) {
            if (ownRect && Shows(o) && frame.ScreenRect().Contains(screen)) ui = &o;
        });
    if (ui) return ui;
    Camera* camera = Camera::main();
    if (!camera) return nullptr;
    Ray ray = camera->ScreenPointToRay(screen);
    // The drag plane the loading game casts against covers the whole yard.
    uint32_t mask = Physics::kDefaultRaycastLayers & ~LayerMask::GetMask("MouseControl");
    RaycastHit hit;
    if (!Physics::Raycast(ray.origin, ray.direction, hit, Physics::kInfinity, mask)) return nullptr;
    return hit.gameObject.Get();
}

void ObjectPanel::Select(GameObject* object) {
    selected = Ref<GameObject>(object);
    // The edit in progress names its component by index, which on the new object would be a
    // different component.
    editing_ = {};
    lastError_.clear();
    status_.clear();
    scroll_ = {0, 0};
}

void ObjectPanel::Update() {
    Engine& engine = Engine::Current();
    const TouchState& touch = engine.touch();
    if (!touch.pressedThisFrame || OverGui(engine, touch.position)) return;
    // A press that hits nothing keeps the current selection.
    if (GameObject* o = ObjectAt(touch.position)) Select(o);
}

bool ObjectPanel::Edit(int component, const std::string& field, const std::string& text) {
    lastError_.clear();
    GameObject* o = selected.Get();
    // The index is tested while still signed, so -1 is refused here instead of becoming a huge
    // size_t below.
    if (!o || component < 0 || component >= static_cast<int>(o->components().size())) {
        lastError_ = "no such component";
        return false;
    }
    Component& c = *o->components()[static_cast<size_t>(component)];
    const ComponentType* type = ComponentRegistry::Instance().Find(c.TypeName());
    // A component type that is not registered has no field table and fails the same way as an
    // unknown field name.
    const FieldInfo* f = type ? type->FindField(field) : nullptr;
    if (!f) {
        lastError_ = std::string(c.TypeName()) + " has no field '" + field + "'";
        return false;
    }
    return EditField(c, *f, text, lastError_);
}

std::string ObjectPanel::CopyJson() {
    GameObject* o = selected.Get();
    if (!o) return "";
    std::string json = ObjectSceneJson(*o);
    bool clipboard = Engine::Current().platform().SetClipboardText(json);
    Log::Info("inspector: " + o->Path() + " as scene data:\n" + json);
    // The log gets the text either way, so a copy exists even when the platform has no clipboard
    // to offer.
    status_ = clipboard ? "copied to the clipboard and the log" : "written to the log";
    return json;
}

// Goes through the field's text and Edit, so a stepped value meets the same checks as a typed one.
// It dereferences the selection directly and must be called only while an object is selected.
void ObjectPanel::Step(int component, const FieldInfo& field, int direction) {
    Component& c = *selected->components()[static_cast<size_t>(component)];
    double v = std::strtod(FieldText(c, field).c_str(), nullptr);
    // A tenth of the value, but at least 0.1: 50 steps by 5, while 0.4 steps by 0.1 and not 0.04.
    // Without the floor a value of 0 could never leave zero.
    double step = field.typeName == "integer" ? 1 : std::max(0.1, std::fabs(v) * 0.1);
    char text[48];
    std::snprintf(text, sizeof text, field.typeName == "integer" ? "%.0f" : "%.6g",
                  v + direction * step);
    Edit(component, field.name, text);
}

void ObjectPanel::OnGUI() {
    Engine& engine = Engine::Current();
    GameObject* o = selected.Get();
    const Vec4 r =
        PanelRect(engine.platform().ScreenWidth(), engine.platform().ScreenHeight(), o != nullptr);
    const GuiRect view{r.x, r.y, r.z, r.w};
    const float width = view.width - Gui::kScrollbarSize - 8;

    // Typed keys go to the field being edited.
    const PlatformEvents& keys = engine.events();
    if (o && editing_.component >= 0) {
        // The keys of one frame are applied in a fixed order: typed text, then backspaces, then
        // Enter.
        editing_.text += keys.typed;
        for (int i = 0; i < keys.backspaces && !editing_.text.empty(); ++i)
            editing_.text.pop_back();
        // The edit closes only if the text was accepted; a refused value stays open to be
        // corrected.
        if (keys.enter && Edit(editing_.component, editing_.field, editing_.text)) editing_ = {};
    }

    // The scroll view needs its content height before any row is drawn, so the rows are counted
    // first. The count may run high, as it includes the Transform and a message line that may not
    // be drawn; a new row below must be added here too, or the last rows can fall out of reach.
    int rows = 1;
    if (o) {
        rows += 7;
        for (const auto& c : o->components()) {
            ++rows;
            if (const ComponentType* t = ComponentRegistry::Instance().Find(c->TypeName()))
                rows += static_cast<int>(t->fields.size());
        }
        if (editing_.component >= 0) rows += 1;
    }
    Gui::Box(view, Color{0.08f, 0.1f, 0.14f, 0.86f});
    scroll_ = Gui::BeginScrollView(view, scroll_,
                                   GuiRect{0, 0, width, kLine * static_cast<float>(rows) + 8});
    float y = 4;
    auto label = [&](const std::string& text, float x = 6, float right = 0) {
        Gui::Label(GuiRect{x, y, width - x - right, kLine - 4}, text.c_str());
    };
    auto button = [&](float x, const char* text, int id) {
        return Gui::Button(GuiRect{x, y + 1, kButton - 4, kLine - 4}, text, id);
    };
    if (!o) {
        label("ObjectPanel: tap an object in the world or on the UI");
        // The view opened above has to be closed on this early return as well.
        Gui::EndScrollView();
        return;
    }
    label("ObjectPanel  " + o->Path(), 6, 2 * kButton);
    if (Gui::Button(GuiRect{width - 2 * kButton, y + 1, 2 * kButton - 4, kLine - 4}, "copy JSON",
                    1))
        CopyJson();
    y += kLine;
    label(std::string("active ") + (o->activeSelf() ? "true" : "false") +
              (o->activeInHierarchy() ? "" : " (a parent is inactive)"),
          6, kButton);
    if (button(width - kButton, "toggle", 2)) o->SetActive(!o->activeSelf());
    y += kLine;
    label("tag " + o->tag() + ", layer " + std::to_string(o->layer()));
    y += kLine;
    const Transform& t = o->transform();
    label(Vec3Text("position", t.localPosition()) + "  world" + Vec3Text("", t.position()));
    y += kLine;
    label(Vec3Text("rotation", t.localEulerAngles()));
    y += kLine;
    label(Vec3Text("scale", t.localScale()));
    y += kLine;
    // An error takes this line ahead of the status, until the next Edit or Select clears it.
    if (!status_.empty() || !lastError_.empty()) {
        label(lastError_.empty() ? status_ : "! " + lastError_);
        y += kLine;
    }
    // Field buttons are numbered from 100, three ids to a field, clear of the fixed ids 1 to 4.
    // The third field drawn has 106 to 108, whichever buttons the fields before it show.
    int id = 100;
    const auto& components = o->components();
    for (size_t ci = 0; ci < components.size(); ++ci) {
        const Component& c = *components[ci];
        const ComponentType* type = ComponentRegistry::Instance().Find(c.TypeName());
        // The Transform's pose is already shown above, and an unregistered type has no field list
        // to show.
        if (dynamic_cast<const Transform*>(&c) || !type) continue;
        label(std::string("- ") + c.TypeName() + (c.enabled() ? "" : " (disabled)"));
        y += kLine;
        for (const FieldInfo& f : type->fields) {
            const int component = static_cast<int>(ci);
            line_ = "    " + f.name + ": " + FieldText(c, f) + (f.designerSet ? "" : "  (game)");
            label(line_, 6, f.designerSet ? 3 * kButton : 0);
            if (f.designerSet) {
                // Three button columns from the right edge: minus, plus or toggle, and edit.
                float x = width - 3 * kButton;
                if (IsNumber(f)) {
                    if (button(x, "-", id)) Step(component, f, -1);
                    if (button(x + kButton, "+", id + 1)) Step(component, f, +1);
                } else if (f.typeName == "boolean") {
                    if (button(x + kButton, "toggle", id))
                        Edit(component, f.name, FieldText(c, f) == "true" ? "false" : "true");
                }
                if (IsTypable(f) && button(x + 2 * kButton, "edit", id + 2))
                    editing_ = {component, f.name, FieldText(c, f)};
            }
            id += 3;
            y += kLine;
            // Tested after the buttons, so pressing "edit" opens the typing row in the same
            // drawing.
            if (editing_.component == component && editing_.field == f.name) {
                label("      type: " + editing_.text + "_", 6, 2 * kButton);
                if (button(width - 2 * kButton, "apply", 3) &&
                    Edit(editing_.component, editing_.field, editing_.text))
                    editing_ = {};
                if (button(width - kButton, "cancel", 4)) editing_ = {};
                y += kLine;
            }
        }
    }
    Gui::EndScrollView();
}

void ObjectPanel::Describe(TypeBuilder<ObjectPanel>& t) {
    t.State("selected", &ObjectPanel::selected);
}
