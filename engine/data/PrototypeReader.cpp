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
#include <map>
#include <set>
#include <string_view>

#include "engine/core/DataError.h"
#include "engine/data/Assets.h"
#include "engine/data/ProjectSettings.h"

namespace haul {

namespace {

// The largest position or rotation number an object may have.
constexpr float kMaxPose = 1e6f;

class Reader final : public LoadContext {
  public:
    Reader(AssetDatabase* assets, const ProjectSettings& project, std::string file, Prototype& p,
           std::vector<std::string>* problems)
        : assets_(assets),
          project_(project),
          file_(std::move(file)),
          p_(p),
          refs_(std::make_shared<RefTable>()),
          problems_(problems) {
        p_.objects.clear();
        p_.scopes.clear();
        p_.scopes.push_back({refs_, 0});
    }

    void ReadList(const Json& objects) {
        if (!objects.is_array()) Fail("\"objects\" must be an array of objects");
        for (size_t i = 0; i < objects.size(); ++i) Try([&] { ReadObject(objects[i], -1, i); });
        ResolveAll();
    }

    void ReadSingle(const Json& object) {
        Try([&] { ReadObject(object, -1, 0); });
        ResolveAll();
    }

    [[noreturn]] void Fail(const std::string& message) const override {
        throw DataError(Where() + ": " + message);
    }
    void EnterField(std::string_view name) override { fieldPath_.emplace_back(name); }
    void LeaveField() override { fieldPath_.pop_back(); }

    int Reference(const std::string& text, std::string_view component) override {
        if (text.size() < 2 || text[0] != '@')
            Fail("a reference starts with '@', found \"" + text + "\"");
        pending_.push_back({text, std::string(component), objectPath_, fieldPath_});
        return static_cast<int>(pending_.size() - 1);
    }

    TemplatePtr LoadTemplate(const std::string& path) override {
        if (!assets_) Fail("templates cannot be loaded here");
        try {
            return assets_->LoadTemplate(path);
        } catch (const DataError& e) {
            Fail(e.what());  // the template's own message starts with its file
        }
    }

    std::string AssetPath(const std::string& relative) const override {
        return assets_ ? assets_->Resolve(relative) : relative;
    }

    int LayerIndex(const std::string& name) const override {
        int i = project_.LayerIndex(name);
        if (i < 0) Fail("unknown layer '" + name + "' (see project.json)");
        return i;
    }

  private:
    struct Pending {
        std::string text;
        std::string component;  // the type the target must have, if the text names none
        std::string objectPath;
        std::vector<std::string> fieldPath;
    };

    std::string Where() const {
        std::string where = file_;
        if (!objectPath_.empty()) where += ": " + objectPath_;
        std::string field;
        for (const std::string& f : fieldPath_) {
            if (!field.empty() && f[0] != '[') field += '.';
            field += f;
        }
        if (!field.empty()) where += ": " + field;
        return where;
    }

    // Reading to list every problem of the file: a failure inside `f` is
    // noted and the reading goes on after it (the value, component, object
    // or instance left out). Otherwise the first failure ends the reading.
    template <class F>
    bool Try(F&& f) {
        if (!problems_) {
            f();
            return true;
        }
        const std::string savedObject = objectPath_;
        const size_t savedFields = fieldPath_.size();
        try {
            f();
            return true;
        } catch (const DataError& e) {
            problems_->push_back(e.what());
            objectPath_ = savedObject;
            fieldPath_.resize(savedFields);
            return false;
        }
    }
    // References into an instance whose template failed are not dangling:
    // their target was left out with it.
    bool InBrokenInstance(const std::string& path) const {
        for (const std::string& b : brokenInstances_)
            if (path == b || path.rfind(b + "/", 0) == 0) return true;
        return false;
    }

    template <class F>
    void Field(const char* name, F&& f) {
        EnterField(name);
        f();
        LeaveField();
    }

    ProtoObject& Obj(int index) { return p_.objects[static_cast<size_t>(index)]; }

    std::string ReadName(const Json& j) {
        if (!j["name"].is_string() || j["name"].get<std::string>().empty())
            Field("name", [&] { Fail("expected a non-empty name"); });
        return j["name"].get<std::string>();
    }

    void ReadVec3(const Json& j, const char* key, Vec3& out) {
        if (!j.contains(key)) return;
        Field(key, [&] {
            FieldCodec<Vec3>::Read(DataValue(&j[key]), out, *this);
            // Past this, float positions lose the centimetres physics and
            // drawing need, and an angle its fraction of a degree.
            const std::string_view name = key;
            if ((name == "position" || name == "rotation") &&
                (std::abs(out.x) > kMaxPose || std::abs(out.y) > kMaxPose ||
                 std::abs(out.z) > kMaxPose))
                Fail("each number must be within -1000000..1000000, found " +
                     DataValue(&j[key]).Describe());
        });
    }

    // [x, y, z], or one number for the same scale on every axis.
    void ReadScale(const Json& j, Vec3& out) {
        if (!j.contains("scale")) return;
        if (!j["scale"].is_number()) {
            ReadVec3(j, "scale", out);
            return CheckScale(out);
        }
        Field("scale", [&] {
            float s = 1;
            FieldCodec<float>::Read(DataValue(&j["scale"]), s, *this);
            out = Vec3(s);
        });
        CheckScale(out);
    }

    // A zero scale flattens the object to nothing: no collider shape, no
    // inverse for its children.
    void CheckScale(const Vec3& scale) {
        if (scale.x != 0 && scale.y != 0 && scale.z != 0) return;
        Field("scale", [&] { Fail("a scale of 0 on any axis flattens the object away"); });
    }

    void ReadTag(const Json& j, std::string& out) {
        if (!j.contains("tag")) return;
        Field("tag", [&] {
            if (!j["tag"].is_string()) Fail("expected a text");
            out = j["tag"].get<std::string>();
        });
    }

    void ReadLayer(const Json& j, int& out) {
        if (!j.contains("layer")) return;
        Field("layer", [&] {
            const Json& l = j["layer"];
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

    void ReadActive(const Json& j, bool& out) {
        if (!j.contains("active")) return;
        Field("active", [&] {
            if (!j["active"].is_boolean()) Fail("expected true or false");
            out = j["active"].get<bool>();
        });
    }

    void ReadId(const Json& j, int object) {
        if (!j.contains("id")) return;
        Field("id", [&] {
            if (!j["id"].is_string()) Fail("expected a text");
            std::string id = j["id"].get<std::string>();
            auto [it, added] = byId_.emplace(id, object);
            if (!added) Fail("duplicate id '" + id + "' (also on '" + Obj(it->second).path + "')");
        });
    }

    // The keys a plain object and a template instance share: its id, tag,
    // layer, pose and active flag.
    void ReadPlacement(const Json& j, int object) {
        Try([&] { ReadId(j, object); });
        Try([&] { ReadTag(j, Obj(object).tag); });
        Try([&] { ReadLayer(j, Obj(object).layer); });
        Try([&] { ReadVec3(j, "position", Obj(object).position); });
        Try([&] { ReadVec3(j, "rotation", Obj(object).rotation); });
        Try([&] { ReadScale(j, Obj(object).scale); });
        Try([&] { ReadActive(j, Obj(object).active); });
    }

    int ReadObject(const Json& j, int parent, size_t index) {
        std::string savedPath = objectPath_;
        objectPath_ = parent < 0 ? "objects[" + std::to_string(index) + "]"
                                 : objectPath_ + "/children[" + std::to_string(index) + "]";
        if (!j.is_object()) Fail("an object must be a JSON object");
        if (j.contains("template")) {
            int root = -1;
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

        const int self = static_cast<int>(p_.objects.size());
        p_.objects.emplace_back();
        Obj(self).name = name;
        Obj(self).path = objectPath_;
        Obj(self).parent = parent;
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

    void ReadComponents(const Json& cs, int object) {
        if (!cs.is_array()) Field("components", [&] { Fail("expected an array"); });
        for (size_t i = 0; i < cs.size(); ++i) Try([&] { ReadComponent(object, cs[i], i); });
    }

    void ReadComponent(int object, const Json& j, size_t index) {
        EnterField("components[" + std::to_string(index) + "]");
        if (!j.is_object() || !j.contains("type") || !j["type"].is_string())
            Fail("a component is an object with a \"type\"");
        std::string typeName = j["type"].get<std::string>();
        const ComponentType* type = ComponentRegistry::Instance().Find(typeName);
        if (!type) Fail("unknown component type '" + typeName + "'");
        LeaveField();
        ProtoComponent c;
        c.type = type;
        ReadComponentFields(c, j, {"type"});
        Obj(object).components.push_back(std::move(c));
    }

    // Every key of `j` but the skipped ones is "enabled" or a designer field.
    void ReadComponentFields(ProtoComponent& c, const Json& j, std::set<std::string> skip) {
        const std::string& typeName = c.type->name;
        EnterField(typeName);
        for (auto it = j.begin(); it != j.end(); ++it) {
            if (skip.count(it.key())) continue;
            Try([&] {
                EnterField(it.key());
                if (it.key() == "enabled") {
                    if (!it->is_boolean()) Fail("expected true or false");
                    c.enabled = it->get<bool>();
                } else {
                    const FieldInfo* field = c.type->FindField(it.key());
                    if (!field) Fail("unknown field of " + typeName);
                    if (!field->designerSet)
                        Fail("working state of " + typeName +
                             ", set by the game, not by scene data");
                    CheckLimits(field->limits, *it);
                    c.fields.push_back({field->decode(DataValue(&*it), *this), 0});
                }
                LeaveField();
            });
        }
        LeaveField();
    }

    // A number, or the numbers of an array (a vector, a list of counts).
    void CheckLimits(const FieldLimits& limits, const Json& value) {
        if (!limits.set) return;
        auto check = [&](const Json& n) {
            if (!n.is_number()) return;  // the codec names the wrong type
            double d = n.get<double>();
            bool low = limits.minExclusive ? d <= limits.min : d < limits.min;
            if (!low && d <= limits.max) return;
            std::string range = limits.minExclusive ? "more than " + Number(limits.min)
                                                    : "from " + Number(limits.min);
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

    static std::string Number(double d) {
        std::string s = Json(d).dump();
        if (s.size() > 2 && s.compare(s.size() - 2, 2, ".0") == 0) s.resize(s.size() - 2);
        return s;
    }

    // {"template": "templates/x.json", "name", "id", "tag", "layer", "active",
    //  "position", "rotation", "scale", "overrides": {"Child/Path:Type": {...}}}
    int ReadInstance(const Json& j, int parent, const std::string& parentPath) {
        static const std::set<std::string> kKeys = {
            "template", "slot",     "name",  "id",        "tag",        "layer",   "active",
            "position", "rotation", "scale", "overrides", "components", "children"};
        // Named first, so that a message about the template names the instance.
        std::string name;
        if (j.contains("name")) {
            name = ReadName(j);
            objectPath_ = (parentPath.empty() ? "" : parentPath + "/") + name;
        }
        std::shared_ptr<const Prototype> templ;
        Field("template", [&] {
            if (!j["template"].is_string())
                Fail("expected a template path, found " + DataValue(&j["template"]).Describe());
            if (!assets_) Fail("templates cannot be loaded here");
            std::string path = j["template"].get<std::string>();
            if (j.contains("slot")) {
                if (!j["slot"].is_string() || j["slot"].get<std::string>().empty())
                    Fail("\"slot\" names the slot the program fills, found " +
                         DataValue(&j["slot"]).Describe());
                std::string chosen = assets_->SlotTemplate(j["slot"].get<std::string>());
                if (!chosen.empty()) path = std::move(chosen);
            }
            try {
                templ = assets_->InstanceTemplate(path);
            } catch (const DataError& e) {
                Fail(e.what());
            }
        });
        const ProtoObject& templateRoot = templ->objects.front();
        if (name.empty()) name = templateRoot.name;
        objectPath_ = (parentPath.empty() ? "" : parentPath + "/") + name;
        for (auto it = j.begin(); it != j.end(); ++it)
            if (!kKeys.count(it.key()))
                Try([&] {
                    Field(it.key().c_str(), [&] {
                        Fail(
                            "unknown key '" + it.key() +
                            "' of a template instance (change the template, or override a field in "
                            "\"overrides\")");
                    });
                });

        // The template's objects, renamed under this instance's path, its
        // references kept pointing into the copy.
        const int root = static_cast<int>(p_.objects.size());
        const int scopeBase = static_cast<int>(p_.scopes.size());
        for (const RefScope& s : templ->scopes) p_.scopes.push_back({s.refs, s.offset + root});
        const size_t rootNameLength = templateRoot.path.size();
        for (const ProtoObject& o : templ->objects) {
            ProtoObject copy = o;
            copy.parent = o.parent < 0 ? parent : o.parent + root;
            copy.path = objectPath_ + o.path.substr(rootNameLength);
            for (ProtoComponent& c : copy.components)
                for (ProtoField& f : c.fields) f.scope += scopeBase;
            byPath_.emplace(copy.path, static_cast<int>(p_.objects.size()));
            p_.objects.push_back(std::move(copy));
        }
        const int end = static_cast<int>(p_.objects.size());
        Obj(root).name = name;

        ReadPlacement(j, root);
        if (j.contains("overrides"))
            Try([&] { ReadOverrides(j["overrides"], root, end, templ->path()); });
        // What the instance adds to its template: components on its root and
        // children after the template's (a variant: the driving truck is the
        // truck's looks with its body and colliders added).
        if (j.contains("components")) ReadComponents(j["components"], root);
        if (j.contains("children")) {
            const Json& ch = j["children"];
            if (!ch.is_array()) Field("children", [&] { Fail("expected an array"); });
            for (size_t i = 0; i < ch.size(); ++i) Try([&] { ReadObject(ch[i], root, i); });
        }
        return root;
    }

    // "Child/Path": {"active", "tag", "layer", "position", "rotation", "scale"}
    // "Child/Path:Type" (":Type" for the instance's root): {"field": value, "enabled": bool}
    void ReadOverrides(const Json& overrides, int root, int end, const std::string& templatePath) {
        EnterField("overrides");
        if (!overrides.is_object())
            Fail("expected {\"Child/Path:Component\": {\"field\": value}, ...}");
        const std::string instancePath = objectPath_;
        for (auto it = overrides.begin(); it != overrides.end(); ++it)
            Try([&] {
                const std::string& key = it.key();
                std::string keyField = "[";
                keyField += Quote(key);
                keyField += ']';
                EnterField(keyField);
                size_t colon = key.find(':');
                std::string childPath = key.substr(0, colon);
                std::string typeName = colon == std::string::npos ? "" : key.substr(colon + 1);
                int target = root;
                if (!childPath.empty()) {
                    std::string full = instancePath + "/" + childPath;
                    target = -1;
                    for (int i = root + 1; i < end; ++i) {
                        if (Obj(i).path != full) continue;
                        if (target >= 0)
                            Fail("the override path '" + childPath +
                                 "' is ambiguous: several objects of " + templatePath +
                                 " have that path");
                        target = i;
                    }
                    if (target < 0)
                        Fail(
                            "no object '" + childPath + "' in " + templatePath +
                            " (an override path is relative to the instance, e.g. \"Child/Part\")");
                }
                if (colon != std::string::npos && typeName.empty())
                    Fail("expected \"Child/Path:Component\", the component type after ':'");
                if (!it->is_object())
                    Fail("expected {\"field\": value, ...}, found " + DataValue(&*it).Describe());
                ProtoComponent* component = nullptr;
                if (!typeName.empty()) {
                    for (ProtoComponent& c : Obj(target).components)
                        if (c.type->name == typeName) {
                            component = &c;
                            break;
                        }
                    if (!component)
                        Fail("'" + Obj(target).path + "' has no " + typeName +
                             " to override (see " + templatePath + ")");
                }
                LeaveField();

                // Messages now name the overridden object and its field.
                std::vector<std::string> savedFields = fieldPath_;
                fieldPath_.clear();
                objectPath_ = Obj(target).path;
                if (component) {
                    ReadComponentFields(*component, *it, {});
                } else {
                    ReadObjectOverride(*it, target);
                }
                objectPath_ = instancePath;
                fieldPath_ = std::move(savedFields);
            });
        LeaveField();
    }

    void ReadObjectOverride(const Json& j, int target) {
        static const std::set<std::string> kKeys = {"active",   "tag",   "layer",     "position",
                                                    "rotation", "scale", "components"};
        for (auto it = j.begin(); it != j.end(); ++it)
            if (!kKeys.count(it.key()))
                Field(it.key().c_str(), [&] {
                    Fail("unknown override key '" + it.key() +
                         "' of an object (active, tag, layer, position, rotation, scale, "
                         "components to add; a component's fields are overridden under "
                         "\"Path:Component\")");
                });
        ReadTag(j, Obj(target).tag);
        ReadLayer(j, Obj(target).layer);
        ReadVec3(j, "position", Obj(target).position);
        ReadVec3(j, "rotation", Obj(target).rotation);
        ReadScale(j, Obj(target).scale);
        ReadActive(j, Obj(target).active);
        // Components the instance adds to this object, after the template's.
        if (j.contains("components")) ReadComponents(j["components"], target);
    }

    int Lookup(const std::string& key) {
        if (auto it = byId_.find(key); it != byId_.end()) return it->second;
        auto range = byPath_.equal_range(key);
        if (range.first == range.second) return -1;
        if (std::next(range.first) != range.second) {
            Fail("the reference '@" + key +
                 "' is ambiguous: several objects have that path; give one an \"id\"");
        }
        return range.first->second;
    }

    void ResolveAll() {
        RefTable& table = *refs_;
        table.resize(pending_.size());
        for (size_t i = 0; i < pending_.size(); ++i)
            Try([&] {
                const Pending& p = pending_[i];
                objectPath_ = p.objectPath;
                fieldPath_ = p.fieldPath;
                std::string body = p.text.substr(1);
                std::string componentName = p.component;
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
                    for (size_t k = 0; k < cs.size(); ++k)
                        if (cs[k].type->name == componentName) {
                            component = static_cast<int>(k);
                            break;
                        }
                    if (component < 0) {
                        if (p.text.find(':') != std::string::npos)
                            Fail("dangling reference '" + p.text + "': '" + Obj(target).path +
                                 "' has no " + componentName);
                        Fail("'" + Obj(target).path + "' has no " + componentName +
                             " for the binding");
                    }
                }
                table[i] = {target, component, Where()};
            });
        pending_.clear();
        objectPath_.clear();
        fieldPath_.clear();
    }

    AssetDatabase* assets_;
    const ProjectSettings& project_;
    std::string file_;
    Prototype& p_;
    std::shared_ptr<RefTable> refs_;
    std::string objectPath_;
    std::vector<std::string> fieldPath_;
    std::vector<Pending> pending_;
    std::map<std::string, int> byId_;
    std::multimap<std::string, int> byPath_;
    std::vector<std::string>* problems_;
    std::vector<std::string> brokenInstances_;
};

}  // namespace

void ReadObjectList(const Json& objects, const std::string& file, AssetDatabase* assets,
                    const ProjectSettings& project, Prototype& into,
                    std::vector<std::string>* problems) {
    Reader(assets, project, file, into, problems).ReadList(objects);
}

void ReadSingleObject(const Json& object, const std::string& file, AssetDatabase* assets,
                      const ProjectSettings& project, Prototype& into,
                      std::vector<std::string>* problems) {
    Reader(assets, project, file, into, problems).ReadSingle(object);
}

}  // namespace haul
