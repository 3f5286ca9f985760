#pragma once
// A scene or template file read and checked once: a flat object tree in
// hierarchy order with every component's decoded field values and every
// reference resolved to an object index. Template instances are spliced in
// as they are read, so a copy is made without looking at the file again.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/data/Registry.h"
#include "engine/data/Template.h"

namespace haul {

class Scene;

// One reference of a file, resolved once the file was read.
struct ResolvedRef {
    int object = -1;     // index into the objects of the prototype that read the file
    int component = -1;  // index among that object's components; -1 when none is named
    std::string where;   // "<file>: <object path>: <field>", for messages
};
using RefTable = std::vector<ResolvedRef>;

// The reference table of one file and where that file's objects start in
// this prototype (a template spliced in as an instance starts further on).
struct RefScope {
    std::shared_ptr<const RefTable> refs;
    int offset = 0;
};

struct ProtoField {
    FieldApply apply;
    int scope = 0;  // index into Prototype::scopes, for the references the value holds
};

struct ProtoComponent {
    const ComponentType* type = nullptr;
    bool enabled = true;
    // Applied in order: a template's values, then an instance's overrides.
    std::vector<ProtoField> fields;
};

struct ProtoObject {
    std::string name;
    // The path in the file that was read, through instances ("Yard/Tree1/Trunk").
    std::string path;
    int parent = -1;  // index of the parent; -1 for a root
    std::string tag = "Untagged";
    int layer = 0;
    bool active = true;
    Vec3 position{0};
    Vec3 rotation{0};       // Euler degrees, in the engine's order
    Quat turn{1, 0, 0, 0};  // the same, worked out once as the file is read
    Vec3 scale{1};
    std::vector<ProtoComponent> components;
};

class Prototype final : public Template {
  public:
    explicit Prototype(std::string path) : path_(std::move(path)) {}
    const std::string& path() const override { return path_; }

    std::vector<ProtoObject> objects;  // each parent before its children
    std::vector<RefScope> scopes;      // scopes[0] is the file's own

    // Makes every object in `scene` (the roots under `parent` if given),
    // unawoken, with every field and reference set. `made` receives the
    // objects as they are made, so a caller can take them away after a
    // failure (a reference of the wrong component type is only seen here).
    void CopyInto(Scene& scene, Transform* parent, std::vector<GameObject*>& made) const;

    // Drops the objects (and with them any reference the template holds to
    // itself); a copy of an emptied template is an error.
    void Release() {
        objects.clear();
        scopes.clear();
    }

  private:
    std::string path_;
};

}  // namespace haul
