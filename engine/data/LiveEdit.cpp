/*
 * Turns component fields into JSON text and typed JSON text back into fields, and writes a whole
 * object tree as scene data. Reading goes through each field's write function, then a parse and a
 * rewrite that shortens the floats. Editing runs the other way: the text is parsed, checked
 * against the field's limits, decoded under a context that refuses references, and only then
 * applied to the component. Errors along the edit path travel as DataError and come back to the
 * caller as a false result with a message.
 */
#include "engine/data/LiveEdit.h"

#include <charconv>
#include <cstdlib>
#include <vector>

#include "engine/core/DataError.h"
#include "engine/core/GameObject.h"
#include "engine/data/Assets.h"
#include "engine/data/JsonFile.h"
#include "engine/data/Registry.h"

namespace haul {

namespace {

// Scene data keeps its keys in the order a person writes them.
using OJson = nlohmann::ordered_json;

// A value typed into the inspector, read as a field of no file.
class EditContext final : public LoadContext {
  public:
    explicit EditContext(std::string field) : field_(std::move(field)) {}

    // The path parts are joined with no separator, so each name given to EnterField has to carry
    // its own punctuation.
    [[noreturn]] void Fail(const std::string& message) const override {
        std::string where = field_;
        for (const std::string& p : path_) where += p;
        throw DataError(where + ": " + message);
    }
    void EnterField(std::string_view name) override { path_.emplace_back(name); }
    void LeaveField() override { path_.pop_back(); }
    // Throwing here stops a decode that meets a reference before anything is applied, which is why
    // NoReferences can answer every lookup with null.
    int Reference(const std::string&, std::string_view) override {
        Fail("a reference names objects of a file; change it in the file");
    }
    std::shared_ptr<const Template> LoadTemplate(const std::string& path) override {
        AssetDatabase* assets = AssetDatabase::Current();
        if (!assets) Fail("no assets to read the template from");
        return assets->LoadTemplate(path);
    }
    // Without an asset database the path passes through unchanged, while LoadTemplate fails, since
    // it has to return a template.
    std::string AssetPath(const std::string& relative) const override {
        AssetDatabase* assets = AssetDatabase::Current();
        return assets ? assets->Resolve(relative) : relative;
    }
    int LayerIndex(const std::string& name) const override {
        int layer = LayerMask::NameToLayer(name);
        if (layer < 0) Fail("unknown layer '" + name + "'");
        return layer;
    }

  private:
    std::string field_;
    std::vector<std::string> path_;
};

// The scope of a copy that holds no references (EditContext makes none).
class NoReferences final : public CopyScope {
  public:
    GameObject* Object(int) const override { return nullptr; }
    Component* NamedComponent(int) const override { return nullptr; }
    [[noreturn]] void Fail(int, const std::string& message) const override {
        throw DataError(message);
    }
};

// An array is checked element by element, one level deep, and anything that is not a number
// passes. The maximum is always allowed; the minimum is not when minExclusive is set, so with an
// exclusive minimum of 0, 0 fails and 0.01 passes.
void CheckLimits(const FieldLimits& limits, const Json& value, EditContext& ctx) {
    if (!limits.set) return;
    auto check = [&](const Json& n) {
        if (!n.is_number()) return;
        double d = n.get<double>();
        bool low = limits.minExclusive ? d <= limits.min : d < limits.min;
        if (low || d > limits.max) ctx.Fail("out of the field's range, found " + n.dump());
    };
    if (value.is_array())
        for (const Json& n : value) check(n);
    else
        check(value);
}

// Field values are single-precision: written with the fewest digits that
// read back as the same float, "0.3" rather than "0.30000001192092896".
void Compact(const OJson& v, std::string& out) {
    // Narrowing to float first is what shortens the text: 0.30000001192092896 becomes 0.3f and
    // prints as 0.3. A whole float such as 2.0 comes out as 2. Integers take the last branch and
    // keep all their digits.
    if (v.is_number_float()) {
        char buf[32];
        auto r = std::to_chars(buf, buf + sizeof buf, static_cast<float>(v.get<double>()));
        out.append(buf, r.ptr);
    } else if (v.is_array()) {
        out += '[';
        for (size_t i = 0; i < v.size(); ++i) {
            if (i) out += ", ";
            Compact(v[i], out);
        }
        out += ']';
    } else if (v.is_object()) {
        out += '{';
        bool first = true;
        for (auto it = v.begin(); it != v.end(); ++it) {
            if (!first) out += ", ";
            first = false;
            // Dumping the key as a JSON string adds the quotes and escapes.
            out += OJson(it.key()).dump() + ": ";
            Compact(it.value(), out);
        }
        out += '}';
    } else {
        out += v.dump();
    }
}

std::string CompactJsonTextImpl(const std::string& json) {
    // With exceptions off, bad text gives a discarded value, and the input is returned untouched.
    OJson v = OJson::parse(json, nullptr, false);
    if (v.is_discarded()) return json;
    std::string out;
    Compact(v, out);
    return out;
}

// A float as the double its shortest text reads as: 0.3f is written 0.3.
double Tidy(float f) {
    char buf[32];
    // to_chars writes no terminator, and strtod below needs one.
    auto r = std::to_chars(buf, buf + sizeof buf, f);
    *r.ptr = '\0';
    return std::strtod(buf, nullptr);
}

OJson FieldJson(const Component& c, const FieldInfo& f) {
    std::string text;
    f.write(c, text);
    OJson v = OJson::parse(CompactJsonTextImpl(text), nullptr, false);
    return v.is_discarded() ? OJson(text) : v;
}

OJson ObjectJson(const GameObject& object) {
    const Transform& t = object.transform();
    Vec3 p = t.localPosition(), r = t.localEulerAngles(), s = t.localScale();
    OJson o = OJson::object();
    o["name"] = object.name();
    o["tag"] = object.tag();
    std::string layer;
    // The range test guards the index into layerNames. With no database, a layer outside 0 to 31
    // or an unnamed layer, the number is written instead.
    if (AssetDatabase* assets = AssetDatabase::Current())
        if (object.layer() >= 0 && object.layer() < 32)
            layer = assets->project().layerNames[static_cast<size_t>(object.layer())];
    o["layer"] = layer.empty() ? OJson(object.layer()) : OJson(layer);
    o["position"] = {Tidy(p.x), Tidy(p.y), Tidy(p.z)};
    o["rotation"] = {Tidy(r.x), Tidy(r.y), Tidy(r.z)};
    o["scale"] = {Tidy(s.x), Tidy(s.y), Tidy(s.z)};
    o["active"] = object.activeSelf();
    OJson components = OJson::array();
    for (const auto& c : object.components()) {
        // The pose is already written above as position, rotation and scale.
        if (dynamic_cast<const Transform*>(c.get())) continue;
        const ComponentType* type = ComponentRegistry::Instance().Find(c->TypeName());
        if (!type) continue;  // made by code, not a scene's to have
        OJson j = {{"type", c->TypeName()}};
        if (!c->enabled()) j["enabled"] = false;
        for (const FieldInfo& f : type->fields)
            if (f.designerSet) j[f.name] = FieldJson(*c, f);
        components.push_back(std::move(j));
    }
    o["components"] = std::move(components);
    OJson children = OJson::array();
    for (const Transform* child : t.children()) children.push_back(ObjectJson(child->gameObject()));
    if (!children.empty()) o["children"] = std::move(children);
    return o;
}

}  // namespace

std::string CompactJsonText(const std::string& json) {
    return CompactJsonTextImpl(json);
}

std::string FieldText(const Component& component, const FieldInfo& field) {
    std::string text;
    field.write(component, text);
    return CompactJsonText(text);
}

bool EditField(Component& component, const FieldInfo& field, const std::string& text,
               std::string& error) {
    if (!field.designerSet) {
        error = field.name + ": working state, set by the game";
        return false;
    }
    try {
        Json value = ParseJsonText(text, field.name);
        EditContext ctx(std::string(component.TypeName()) + "." + field.name);
        CheckLimits(field.limits, value, ctx);
        // decode is not given the component, so a value it rejects leaves the field unchanged.
        // `value` must outlive the DataValue that points to it.
        FieldApply apply = field.decode(DataValue(&value), ctx);
        apply(component, NoReferences());
    } catch (const DataError& e) {
        error = e.what();
        return false;
    }
    return true;
}

std::string ObjectSceneJson(const GameObject& object) {
    // The replace handler turns invalid UTF-8 in a name into the replacement character, where the
    // default would throw.
    return ObjectJson(object).dump(2, ' ', false, OJson::error_handler_t::replace);
}

}  // namespace haul
