// Scene and template files: JSON under the assets folder.
//
//   {"objects": [ {"name": "Truck", "tag": "Untagged", "layer": "Default",
//                  "active": true, "position": [0, 0, 0], "rotation": [0, 90, 0],
//                  "scale": [1, 1, 1], "id": "optional unique id",
//                  "components": [ {"type": "Rigidbody", "mass": 1000} ],
//                  "children": [ ... ] },
//                {"template": "templates/scenery/tree.json", "name": "Tree1",
//                 "position": [4, 0, 9],
//                 "overrides": {"Crown:MeshRenderer": {"color": "#2f7a2f"},
//                               "Crown": {"active": false}}} ]}
//
// A template file holds one object: {"object": {...}}. References inside a
// file are "@id", "@Root/Child/Path", optionally ":ComponentType"; paths go
// on into template instances ("@Tree1/Crown").
#include "engine/data/PrototypeReader.h"

#include <cmath>

#include "engine/data/PrototypeReading.h"

namespace haul {

namespace {

// The largest position or rotation number an object may have.
constexpr float kMaxPose = 1e6f;

}  // namespace

namespace prototype_reading {

// The caller checks that the key exists, since operator[] on a const Json needs it. Names are
// joined with '/' into the paths that references and overrides use.
std::string Reader::ReadName(const Json& j) {
    if (!j["name"].is_string() || j["name"].get<std::string>().empty())
        Field("name", [&] { Fail("expected a non-empty name"); });
    return j["name"].get<std::string>();
}

// An absent key leaves `out` alone: a new object keeps its default and a template instance the
// template's value. ReadPlacement and ReadObjectOverride both rely on that.
void Reader::ReadVec3(const Json& j, const char* key, Vec3& out) {
    if (!j.contains(key)) return;
    Field(key, [&] {
        FieldCodec<Vec3>::Read(DataValue(&j[key]), out, *this);
        // Past this, float positions lose the centimetres physics and
        // drawing need, and an angle its fraction of a degree.
        const std::string_view name = key;
        // The limit itself is allowed, so 1000000 passes. Scale comes through here too but is not
        // held to this range.
        if ((name == "position" || name == "rotation") &&
            (std::abs(out.x) > kMaxPose || std::abs(out.y) > kMaxPose ||
             std::abs(out.z) > kMaxPose))
            Fail("each number must be within -1000000..1000000, found " +
                 DataValue(&j[key]).Describe());
    });
}

// [x, y, z], or one number for the same scale on every axis.
void Reader::ReadScale(const Json& j, Vec3& out) {
    if (!j.contains("scale")) return;
    // Anything but a number goes to the vector reader, which also reports wrong types.
    if (!j["scale"].is_number()) {
        ReadVec3(j, "scale", out);
        return CheckScale(out);
    }
    Field("scale", [&] {
        float s = 1;
        FieldCodec<float>::Read(DataValue(&j["scale"]), s, *this);
        // A single number fills all three axes: 2 becomes (2, 2, 2).
        out = Vec3(s);
    });
    CheckScale(out);
}

// A zero scale flattens the object to nothing: no collider shape, no
// inverse for its children.
void Reader::CheckScale(const Vec3& scale) {
    // Only an exact zero is refused; negative scales pass.
    if (scale.x != 0 && scale.y != 0 && scale.z != 0) return;
    Field("scale", [&] { Fail("a scale of 0 on any axis flattens the object away"); });
}

void Reader::ReadTag(const Json& j, std::string& out) {
    if (!j.contains("tag")) return;
    Field("tag", [&] {
        if (!j["tag"].is_string()) Fail("expected a text");
        out = j["tag"].get<std::string>();
    });
}

void Reader::ReadLayer(const Json& j, int& out) {
    if (!j.contains("layer")) return;
    Field("layer", [&] {
        const Json& l = j["layer"];
        // A name goes through the project's layers, while a number is taken as the index itself.
        // Negative numbers and fractions are not unsigned JSON numbers and end in the message
        // below.
        if (l.is_string()) {
            out = LayerIndex(l.get<std::string>());
        } else if (l.is_number_unsigned() && l.get<unsigned long long>() < 32) {
            // Read wide: get<int> of 4294967301 would wrap to 5.
            out = static_cast<int>(l.get<unsigned long long>());
        } else {
            Fail("expected a layer name or a layer number 0..31, found " +
                 DataValue(&l).Describe());
        }
    });
}

void Reader::ReadActive(const Json& j, bool& out) {
    if (!j.contains("active")) return;
    Field("active", [&] {
        if (!j["active"].is_boolean()) Fail("expected true or false");
        out = j["active"].get<bool>();
    });
}

// Ids are registered for the objects and instances of the file being read. Those inside a template
// are not added when it is spliced in, so two instances of one template don't clash.
void Reader::ReadId(const Json& j, int object) {
    if (!j.contains("id")) return;
    Field("id", [&] {
        if (!j["id"].is_string()) Fail("expected a text");
        std::string id = j["id"].get<std::string>();
        // emplace keeps the first owner of an id, and its index lets the message name that object.
        auto [it, added] = byId_.emplace(id, object);
        if (!added) Fail("duplicate id '" + id + "' (also on '" + Obj(it->second).path + "')");
    });
}

// The keys a plain object and a template instance share: its id, tag,
// layer, pose and active flag.
void Reader::ReadPlacement(const Json& j, int object) {
    // Each key has a Try to itself, so a bad tag, say, is handled apart from the position or
    // scale.
    Try([&] { ReadId(j, object); });
    Try([&] { ReadTag(j, Obj(object).tag); });
    Try([&] { ReadLayer(j, Obj(object).layer); });
    Try([&] { ReadVec3(j, "position", Obj(object).position); });
    Try([&] {
        // The turn is derived in the same step, so it is skipped when the rotation could not be
        // read.
        ReadVec3(j, "rotation", Obj(object).rotation);
        Obj(object).turn = QuatFromEuler(Obj(object).rotation);
    });
    Try([&] { ReadScale(j, Obj(object).scale); });
    Try([&] { ReadActive(j, Obj(object).active); });
}

// Appends one object and then its children, depth first, and returns its index, or -1 for an
// instance that failed. Until the name is known, messages use a position such as "objects[2]".
// objectPath_ is put back at the end, because the next sibling builds its path from it.
int Reader::ReadObject(const Json& j, int parent, size_t index) {
    std::string savedPath = objectPath_;
    objectPath_ = parent < 0 ? "objects[" + std::to_string(index) + "]"
                             : objectPath_ + "/children[" + std::to_string(index) + "]";
    if (!j.is_object()) Fail("an object must be a JSON object");
    if (j.contains("template")) {
        int root = -1;
        // Remembers the path of an instance that failed, so that ResolveAll doesn't also report
        // each reference into it as dangling.
        if (!Try([&] { root = ReadInstance(j, parent, savedPath); }) && j.contains("name") &&
            j["name"].is_string())
            brokenInstances_.push_back((savedPath.empty() ? "" : savedPath + "/") +
                                       j["name"].get<std::string>());
        objectPath_ = savedPath;
        return root;
    }
    if (!j.contains("name")) Field("name", [&] { Fail("every object needs a \"name\""); });
    std::string name = ReadName(j);
    // The path within this file: references name it, wherever a template copy lands.
    objectPath_ = (savedPath.empty() ? "" : savedPath + "/") + name;
    static const std::set<std::string> kKeys = {"name",       "id",       "tag",      "layer",
                                                "active",     "position", "rotation", "scale",
                                                "components", "children"};
    for (auto it = j.begin(); it != j.end(); ++it)
        if (!kKeys.count(it.key()))
            Try([&] {
                Field(it.key().c_str(), [&] { Fail("unknown object key '" + it.key() + "'"); });
            });

    // The index is taken before the append, so a parent's index is lower than its children's.
    // Prototype::CopyInto needs this: it looks up the parent among the objects already made.
    const int self = static_cast<int>(p_.objects.size());
    p_.objects.emplace_back();
    // Objects are reached by index through Obj, because reading children grows the vector and
    // could leave a held reference dangling.
    Obj(self).name = name;
    Obj(self).path = objectPath_;
    Obj(self).parent = parent;
    // Siblings may share a name; both entries are kept, and Lookup complains only if a reference
    // uses that path.
    byPath_.emplace(objectPath_, self);

    ReadPlacement(j, self);
    if (j.contains("components")) ReadComponents(j["components"], self);
    if (j.contains("children")) {
        const Json& ch = j["children"];
        if (!ch.is_array()) Field("children", [&] { Fail("expected an array"); });
        for (size_t i = 0; i < ch.size(); ++i) Try([&] { ReadObject(ch[i], self, i); });
    }
    objectPath_ = savedPath;
    return self;
}

void Reader::ReadComponents(const Json& cs, int object) {
    if (!cs.is_array()) Field("components", [&] { Fail("expected an array"); });
    for (size_t i = 0; i < cs.size(); ++i) Try([&] { ReadComponent(object, cs[i], i); });
}

// Messages say "components[0]" until the type is known, and ReadComponentFields then uses the
// type's name. The component is built aside and appended last, so an unknown type adds nothing to
// the object.
void Reader::ReadComponent(int object, const Json& j, size_t index) {
    EnterField("components[" + std::to_string(index) + "]");
    if (!j.is_object() || !j.contains("type") || !j["type"].is_string())
        Fail("a component is an object with a \"type\"");
    std::string typeName = j["type"].get<std::string>();
    const ComponentType* type = ComponentRegistry::Instance().Find(typeName);
    if (!type) Fail("unknown component type '" + typeName + "'");
    LeaveField();
    ProtoComponent c;
    c.type = type;
    // "type" was used above to choose the component; it is not a field.
    ReadComponentFields(c, j, {"type"});
    Obj(object).components.push_back(std::move(c));
}

// Every key of `j` but the skipped ones is "enabled" or a designer field.
void Reader::ReadComponentFields(ProtoComponent& c, const Json& j, std::set<std::string> skip) {
    const std::string& typeName = c.type->name;
    EnterField(typeName);
    for (auto it = j.begin(); it != j.end(); ++it) {
        if (skip.count(it.key())) continue;
        // One Try for each key, so a wrong field is handled apart from the component's other
        // fields.
        Try([&] {
            EnterField(it.key());
            if (it.key() == "enabled") {
                if (!it->is_boolean()) Fail("expected true or false");
                c.enabled = it->get<bool>();
            } else {
                const FieldInfo* field = c.type->FindField(it.key());
                if (!field) Fail("unknown field of " + typeName);
                if (!field->designerSet)
                    Fail("working state of " + typeName + ", set by the game, not by scene data");
                // Checked on the raw JSON, before decoding, so the message can quote the number as
                // the file has it.
                CheckLimits(field->limits, *it);
                // Decoding happens once, here; the result is applied to each copy later. Scope 0
                // is this file's own reference table, and ReadInstance shifts it when the object
                // is spliced into another prototype.
                c.fields.push_back({field->decode(DataValue(&*it), *this), 0});
            }
            LeaveField();
        });
    }
    LeaveField();
}

// A number, or the numbers of an array (a vector, a list of counts).
void Reader::CheckLimits(const FieldLimits& limits, const Json& value) {
    if (!limits.set) return;
    auto check = [&](const Json& n) {
        if (!n.is_number()) return;  // the codec names the wrong type
        double d = n.get<double>();
        // With a minimum of 0, the value 0 is too low if the minimum is exclusive and fine
        // otherwise. The maximum is always inclusive.
        bool low = limits.minExclusive ? d <= limits.min : d < limits.min;
        if (!low && d <= limits.max) return;
        std::string range =
            limits.minExclusive ? "more than " + Number(limits.min) : "from " + Number(limits.min);
        // An exclusive minimum with a maximum of 1e30 or more is worded as having no upper end:
        // "more than 0".
        if (!limits.minExclusive)
            range += " to " + Number(limits.max);
        else if (limits.max < 1e30)
            range += " and at most " + Number(limits.max);
        Fail("must be " + range + ", found " + DataValue(&n).Describe());
    };
    if (value.is_array()) {
        // The message names the element that is out of bounds.
        for (size_t i = 0; i < value.size(); ++i) {
            EnterField("[" + std::to_string(i) + "]");
            check(value[i]);
            LeaveField();
        }
    } else {
        check(value);
    }
}

// Json writes a whole double as "5.0"; the ".0" is cut so messages say 5, while 0.5 stays as it
// is.
std::string Reader::Number(double d) {
    std::string s = Json(d).dump();
    if (s.size() > 2 && s.compare(s.size() - 2, 2, ".0") == 0) s.resize(s.size() - 2);
    return s;
}

// An id wins over a path of the same text. Returns -1 when neither matches, and fails when several
// objects share the path, since choosing one would be a guess.
int Reader::Lookup(const std::string& key) {
    if (auto it = byId_.find(key); it != byId_.end()) return it->second;
    auto range = byPath_.equal_range(key);
    if (range.first == range.second) return -1;
    if (std::next(range.first) != range.second) {
        Fail("the reference '@" + key +
             "' is ambiguous: several objects have that path; give one an \"id\"");
    }
    return range.first->second;
}

// Runs once the objects are in place, because a reference may name one that stands later in the
// file. Entry i of the table belongs to pending reference i, so the table is sized up front and a
// reference that fails keeps its slot, with object -1.
void Reader::ResolveAll() {
    RefTable& table = *refs_;
    table.resize(pending_.size());
    for (size_t i = 0; i < pending_.size(); ++i)
        Try([&] {
            const Pending& p = pending_[i];
            // Brings back the place where the reference was read, so that Fail and Where name that
            // field and not the end of the file.
            objectPath_ = p.objectPath;
            fieldPath_ = p.fieldPath;
            std::string body = p.text.substr(1);
            std::string componentName = p.component;
            // A type written in the reference replaces the one its field asks for:
            // "@Truck:Rigidbody" gives body "Truck" and component "Rigidbody".
            if (size_t colon = body.find(':'); colon != std::string::npos) {
                componentName = body.substr(colon + 1);
                body = body.substr(0, colon);
            }
            int target = Lookup(body);
            if (target < 0 && InBrokenInstance(body)) return;
            if (target < 0)
                Fail("dangling reference '" + p.text +
                     "': no object with that id or path in this file");
            int component = -1;
            if (!componentName.empty()) {
                const auto& cs = Obj(target).components;
                // Takes the first component of that type. The index counts all of the object's
                // components, which is how CopyInto lays them out.
                for (size_t k = 0; k < cs.size(); ++k)
                    if (cs[k].type->name == componentName) {
                        component = static_cast<int>(k);
                        break;
                    }
                if (component < 0) {
                    // Two messages: either the file named the type itself, or the field needs it
                    // and the text didn't mention it.
                    if (p.text.find(':') != std::string::npos)
                        Fail("dangling reference '" + p.text + "': '" + Obj(target).path +
                             "' has no " + componentName);
                    Fail("'" + Obj(target).path + "' has no " + componentName + " for the binding");
                }
            }
            table[i] = {target, component, Where()};
        });
    pending_.clear();
    objectPath_.clear();
    fieldPath_.clear();
}

}  // namespace prototype_reading

// The Reader is a temporary, so its ids, paths and pending references last for this one call; what
// it read stays in `into`.
void ReadObjectList(const Json& objects, const std::string& file, AssetDatabase* assets,
                    const ProjectSettings& project, Prototype& into,
                    std::vector<std::string>* problems) {
    prototype_reading::Reader(assets, project, file, into, problems).ReadList(objects);
}

// The same for a file holding one object, as a template does.
void ReadSingleObject(const Json& object, const std::string& file, AssetDatabase* assets,
                      const ProjectSettings& project, Prototype& into,
                      std::vector<std::string>* problems) {
    prototype_reading::Reader(assets, project, file, into, problems).ReadSingle(object);
}

}  // namespace haul
