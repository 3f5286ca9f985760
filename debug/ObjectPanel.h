#pragma once
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/data/FieldTypes.h"

namespace haul {
class GameObject;
struct FieldInfo;
}  // namespace haul

// The debug build's inspector: a press on the world (the physics ray through
// the main camera, as the game's own drag casts it) or on the UI (the
// top-most image, text or button under the finger) selects that object, and
// a panel on the right shows its path, active state, pose and every
// component's fields as the scene dump writes them. Numbers step with - and
// +, booleans toggle, and any designer field can be typed anew ("edit", then
// keys and Enter), read by the field's own codec and range; nothing is
// written to a file. "copy JSON" puts the object, in the scene file's form,
// on the clipboard and in the log. A press on the GUI itself selects nothing.
class ObjectPanel : public haul::Component {
    HAUL_COMPONENT(ObjectPanel)
  public:
    // What is being shown; null for nothing.
    haul::Ref<haul::GameObject> selected;

    void Update() override;
    void OnGUI() override;

    // What a press at this screen point selects (null for nothing there).
    static haul::GameObject* ObjectAt(haul::Vec2 screen);
    void Select(haul::GameObject* object);
    // Sets a field of the selected object's `component`-th component from
    // data text, as the panel's edit does; false with `lastError` set.
    bool Edit(int component, const std::string& field, const std::string& text);
    // The selected object as scene data, also put on the clipboard and logged.
    std::string CopyJson();
    const std::string& lastError() const { return lastError_; }
    const std::string& status() const { return status_; }

    // Where the panel is drawn on a screen of this size (x, y, width,
    // height): one line until something is selected.
    static haul::Vec4 PanelRect(int screenWidth, int screenHeight, bool open);

    static void Describe(haul::TypeBuilder<ObjectPanel>& t);

  private:
    struct Editing {
        int component = -1;
        std::string field;
        std::string text;
    };
    void Step(int component, const haul::FieldInfo& field, int direction);

    haul::Vec2 scroll_{0, 0};
    Editing editing_;
    std::string lastError_;
    std::string status_;
    std::string line_;  // reused for each line of the panel
};
