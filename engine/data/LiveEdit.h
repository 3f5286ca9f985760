#pragma once
// Changing a running object's fields and writing an object back as scene
// data: what the inspector of the debug build does. Nothing here touches a
// file.
#include <string>

namespace haul {

class Component;
class GameObject;
struct FieldInfo;

// A field's JSON as written for a person: numbers with the fewest digits
// that read back as the same float ("0.3", not "0.30000001192092896").
std::string CompactJsonText(const std::string& json);
// The field's value on the component, in that form.
std::string FieldText(const Component& component, const FieldInfo& field);

// Sets the field of a running component from its data text ("12.5", "true",
// "\"#ff8800\"", "[1, 2, 3]", "\"LOAD\""), read and checked by the field's
// own codec and range as a scene file's value is. References cannot be
// edited this way (they name objects of a file). Returns false with the
// reason in `error`, leaving the field as it was.
bool EditField(Component& component, const FieldInfo& field, const std::string& text,
               std::string& error);

// The object and its children in the scene file's own form: name, tag,
// layer, local pose, active, every component with its designer fields, the
// children; ready to paste into a scene's "objects".
std::string ObjectSceneJson(const GameObject& object);

}  // namespace haul
