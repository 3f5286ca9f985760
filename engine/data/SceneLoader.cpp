// Scene and template files: JSON under the assets folder.
//
//   {"objects": [ {"name": "Truck", "tag": "Untagged", "layer": "Default",
//                  "active": true, "position": [0, 0, 0], "rotation": [0, 90, 0],
//                  "scale": [1, 1, 1], "id": "optional unique id",
//                  "components": [ {"type": "Rigidbody", "mass": 1000} ],
//                  "children": [ ... ] } ]}
//
// A template file holds one object: {"object": {...}}. References inside a
// file are "@id", "@Root/Child/Path", optionally ":ComponentType".
#include <nlohmann/json.hpp>

#include <charconv>
#include <climits>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "engine/core/DataError.h"
#include "engine/core/Log.h"
#include "engine/data/Assets.h"
#include "engine/data/Registry.h"
#include "engine/data/Sprite.h"

namespace haul {

using Json = nlohmann::json;

// ---------------------------------------------------------------- DataValue

namespace {
// A DataValue keeps its node as an untyped pointer and each accessor casts it back here. Nothing
// checks the cast, so the pointer must come from a Json that is still alive; no data is copied or
// owned.
const Json& J(const void* n) {
    return *static_cast<const Json*>(n);
}
// One static null stands in for absent members, so the pointer that Get hands out stays valid
// after it returns.
const Json& NullJson() {
    static const Json null;
    return null;
}
}  // namespace

bool DataValue::IsNull() const {
    return J(node_).is_null();
}
bool DataValue::IsBool() const {
    return J(node_).is_boolean();
}
// Only values a long long holds: a larger unsigned would wrap, a larger float
// would not convert.
bool DataValue::IsInteger() const {
    const Json& j = J(node_);
    // The unsigned test comes first because nlohmann also reports unsigned numbers as integers.
    // 9223372036854775808 is one past LLONG_MAX and is refused here, where the next line would
    // accept it.
    if (j.is_number_unsigned()) return j.get<unsigned long long>() <= LLONG_MAX;
    if (j.is_number_integer()) return true;
    if (!j.is_number_float()) return false;
    double d = j.get<double>();
    // A whole float counts as an integer: 3.0 passes, 3.5 does not. The upper bound is exclusive
    // because 2^63 is exact as a double but one too large for a long long. NaN fails the equality
    // and infinities fail the range.
    return std::floor(d) == d && d >= -0x1p63 && d < 0x1p63;
}
bool DataValue::IsNumber() const {
    return J(node_).is_number();
}
bool DataValue::IsString() const {
    return J(node_).is_string();
}
bool DataValue::IsArray() const {
    return J(node_).is_array();
}
bool DataValue::IsObject() const {
    return J(node_).is_object();
}
// The As getters throw nlohmann's own type error on the wrong kind of node. Codecs test with the
// matching Is call first, so that the error goes through Fail and carries the file, object and
// field.
bool DataValue::AsBool() const {
    return J(node_).get<bool>();
}
// Call only after IsInteger: it has bounded the float case, without which the cast from double
// would be undefined.
long long DataValue::AsInteger() const {
    const Json& j = J(node_);
    return j.is_number_integer() ? j.get<long long>() : static_cast<long long>(j.get<double>());
}
double DataValue::AsNumber() const {
    return J(node_).get<double>();
}
std::string DataValue::AsString() const {
    return J(node_).get<std::string>();
}
size_t DataValue::Size() const {
    return J(node_).size();
}
// The index is not checked; on a const array an index past the end is undefined, so callers stay
// below Size().
DataValue DataValue::At(size_t i) const {
    return DataValue(&J(node_)[i]);
}
// A key holding an explicit null counts as present, which Get alone cannot tell from a missing
// key.
bool DataValue::Has(std::string_view key) const {
    return J(node_).is_object() && J(node_).contains(key);
}
// A missing key and a node that is not an object both read as null instead of failing. Callers can
// therefore write Get("target").IsString() with no separate presence test.
DataValue DataValue::Get(std::string_view key) const {
    const Json& j = J(node_);
    if (!j.is_object()) return DataValue(&NullJson());
    auto it = j.find(key);
    return DataValue(it == j.end() ? &NullJson() : &*it);
}
// For error messages: the kind, then the JSON text cut to 40 characters. A text of 41 keeps its
// first 37 and gains three dots.
std::string DataValue::Describe() const {
    std::string s = J(node_).dump();
    if (s.size() > 40) s = s.substr(0, 37) + "...";
    const char* kind = J(node_).type_name();
    return std::string(kind) + " " + s;
}

// ------------------------------------------------------------------ codecs

namespace {
// The value is widened to double before printing, so a float 0.1 appears as 0.10000000149011612,
// which reads back to the same float. NaN and infinities come out as null, since JSON has no form
// for them.
void WriteNumber(double v, std::string& out) {
    out += Json(v).dump();
}

// A JSON text that survives any bytes a name or label holds at run time.
std::string Quote(const std::string& s) {
    // The replace handler turns invalid UTF-8 into the replacement character; the default handler
    // would throw in the middle of a dump.
    return Json(s).dump(-1, ' ', false, Json::error_handler_t::replace);
}

// A number that fits a float (a larger one would become an infinity).
bool IsFloat(const DataValue& v) {
    return v.IsNumber() && std::isfinite(static_cast<float>(v.AsNumber()));
}

float ReadFloat(const DataValue& v, LoadContext& ctx) {
    // Here and in the codecs below, the code after Fail relies on it not returning: the conversion
    // is only valid for a value that passed the test.
    if (!IsFloat(v)) ctx.Fail("expected a number, found " + v.Describe());
    return static_cast<float>(v.AsNumber());
}

// Requires exactly N elements and writes them to out[0] to out[N-1] one by one, so a bad later
// element leaves the earlier ones already stored. That is harmless to a load, because Fail
// abandons it.
template <int N>
void ReadFloats(const DataValue& v, float* out, LoadContext& ctx, const char* what) {
    if (!v.IsArray() || v.Size() != N)
        ctx.Fail(std::string("expected ") + what + ", found " + v.Describe());
    for (int i = 0; i < N; ++i) {
        DataValue e = v.At(static_cast<size_t>(i));
        if (!IsFloat(e))
            ctx.Fail(std::string("expected ") + what + " of numbers, found " + v.Describe());
        out[i] = static_cast<float>(e.AsNumber());
    }
}
}  // namespace

void FieldCodec<bool>::Read(const DataValue& v, bool& out, LoadContext& ctx) {
    if (!v.IsBool()) ctx.Fail("expected true or false, found " + v.Describe());
    out = v.AsBool();
}
void FieldCodec<bool>::Write(const bool& v, std::string& out) {
    out += v ? "true" : "false";
}

void FieldCodec<int>::Read(const DataValue& v, int& out, LoadContext& ctx) {
    if (!v.IsInteger()) ctx.Fail("expected an integer, found " + v.Describe());
    long long i = v.AsInteger();
    // A second check is needed because IsInteger only promises 64 bits: 3000000000 passes there
    // and is refused here. A whole float such as 5.0 is accepted and stored as 5.
    if (i < INT32_MIN || i > INT32_MAX)
        ctx.Fail("integer out of the 32-bit range: " + v.Describe());
    out = static_cast<int>(i);
}
void FieldCodec<int>::Write(const int& v, std::string& out) {
    out += std::to_string(v);
}

void FieldCodec<float>::Read(const DataValue& v, float& out, LoadContext& ctx) {
    out = ReadFloat(v, ctx);
}
void FieldCodec<float>::Write(const float& v, std::string& out) {
    WriteNumber(v, out);
}

void FieldCodec<std::string>::Read(const DataValue& v, std::string& out, LoadContext& ctx) {
    if (!v.IsString()) ctx.Fail("expected a text, found " + v.Describe());
    out = v.AsString();
}
void FieldCodec<std::string>::Write(const std::string& v, std::string& out) {
    out += Quote(v);
}

void FieldCodec<Vec2>::Read(const DataValue& v, Vec2& out, LoadContext& ctx) {
    // The vector is filled as a float array starting at x, which relies on its members being
    // adjacent and in the order x, y. The Vec3 codec depends on the same layout.
    ReadFloats<2>(v, &out.x, ctx, "[x, y]");
}
void FieldCodec<Vec2>::Write(const Vec2& v, std::string& out) {
    out += Json::array({v.x, v.y}).dump();
}

void FieldCodec<Vec3>::Read(const DataValue& v, Vec3& out, LoadContext& ctx) {
    ReadFloats<3>(v, &out.x, ctx, "[x, y, z]");
}
void FieldCodec<Vec3>::Write(const Vec3& v, std::string& out) {
    out += Json::array({v.x, v.y, v.z}).dump();
}

// Colours: [r, g, b], [r, g, b, a] in 0..1, or "#rrggbb" / "#rrggbbaa".
void FieldCodec<Color>::Read(const DataValue& v, Color& out, LoadContext& ctx) {
    if (v.IsString()) {
        std::string s = v.AsString();
        bool ok = s.size() == 7 || s.size() == 9;
        // The length test runs first, so s[0] exists. The digit test covers everything after the
        // '#', so stoi below can neither throw nor stop early.
        ok = ok && s[0] == '#' &&
             s.find_first_not_of("0123456789abcdefABCDEF", 1) == std::string::npos;
        if (!ok) ctx.Fail("expected a colour \"#rrggbb\" or \"#rrggbbaa\", found " + v.Describe());
        // Reads two hex digits at i and scales them to 0..1. "#ff8000" gives 255/255 = 1, 128/255
        // = about 0.502 and 0; with only 7 characters there is no alpha pair and alpha becomes 1.
        auto byte = [&](size_t i) { return std::stoi(s.substr(i, 2), nullptr, 16) / 255.0f; };
        out = {byte(1), byte(3), byte(5), s.size() == 9 ? byte(7) : 1.0f};
        return;
    }
    if (v.IsArray() && v.Size() == 3) {
        float c[3];
        ReadFloats<3>(v, c, ctx, "a colour [r, g, b]");
        out = {c[0], c[1], c[2], 1};
        return;
    }
    // Whatever is neither a text nor a list of three ends here, even a number or an object, so
    // that the message of ReadFloats names the accepted forms.
    float c[4];
    ReadFloats<4>(v, c, ctx, "a colour [r, g, b, a] or \"#rrggbb\"");
    out = {c[0], c[1], c[2], c[3]};
}
void FieldCodec<Color>::Write(const Color& v, std::string& out) {
    out += Json::array({v.r, v.g, v.b, v.a}).dump();
}

// Layer masks: a list of layer names, or the bits as an integer.
void FieldCodec<LayerMask>::Read(const DataValue& v, LayerMask& out, LoadContext& ctx) {
    if (v.IsInteger()) {
        long long bits = v.AsInteger();
        // The range spans both signed and unsigned 32-bit values, so all layers can be written as
        // -1 or as 4294967295; the cast turns both into the same bits.
        if (bits < INT32_MIN || bits > UINT32_MAX)
            ctx.Fail("layer mask bits out of the 32-bit range: " + v.Describe());
        out.value = static_cast<uint32_t>(bits);
        return;
    }
    if (!v.IsArray()) ctx.Fail("expected a list of layer names, found " + v.Describe());
    // The list replaces the field's previous mask instead of adding to it, so an empty list
    // selects no layer.
    out.value = 0;
    for (size_t i = 0; i < v.Size(); ++i) {
        DataValue e = v.At(i);
        if (!e.IsString()) ctx.Fail("expected a layer name, found " + e.Describe());
        // LayerIndex fails on an unknown name, so the shift stays within 0..31. Names at indexes 0
        // and 8 give 1 | 256 = 257.
        out.value |= 1u << ctx.LayerIndex(e.AsString());
    }
}
// Written as an unsigned integer, not as names, so layers without a name survive; Read accepts
// that form.
void FieldCodec<LayerMask>::Write(const LayerMask& v, std::string& out) {
    out += std::to_string(v.value);
}

// Curves: [[time, value], ...] or [[time, value, inTangent, outTangent], ...].
void FieldCodec<AnimationCurve>::Read(const DataValue& v, AnimationCurve& out, LoadContext& ctx) {
    if (!v.IsArray())
        ctx.Fail("expected a list of keys [time, value, in, out], found " + v.Describe());
    // Keys are collected aside and moved in at the end, so a bad key leaves the field's old curve
    // untouched.
    std::vector<Keyframe> keys;
    for (size_t i = 0; i < v.Size(); ++i) {
        DataValue k = v.At(i);
        if (!k.IsArray() || (k.Size() != 2 && k.Size() != 4))
            ctx.Fail(
                "a curve key is [time, value] or [time, value, inTangent, outTangent], found " +
                k.Describe());
        // A two-number key leaves its tangents at zero, which makes the curve data flat at that
        // key.
        float f[4] = {0, 0, 0, 0};
        for (size_t j = 0; j < k.Size(); ++j) f[j] = ReadFloat(k.At(j), ctx);
        keys.push_back({f[0], f[1], f[2], f[3]});
    }
    out = AnimationCurve(std::move(keys));
}
void FieldCodec<AnimationCurve>::Write(const AnimationCurve& v, std::string& out) {
    Json a = Json::array();
    for (const Keyframe& k : v.keys()) a.push_back({k.time, k.value, k.inTangent, k.outTangent});
    out += a.dump();
}

void FieldCodec<TemplatePtr>::Read(const DataValue& v, TemplatePtr& out, LoadContext& ctx) {
    if (v.IsNull()) {
        out = nullptr;
        return;
    }
    if (!v.IsString()) ctx.Fail("expected a template path, found " + v.Describe());
    // The first request for a path reads the file and builds it once as a trial, so a mistake
    // inside the template surfaces here, under the field that names it.
    out = ctx.LoadTemplate(v.AsString());
}
void FieldCodec<TemplatePtr>::Write(const TemplatePtr& v, std::string& out) {
    out += v ? Quote(v->path()) : "null";
}

void FieldCodec<SpritePtr>::Read(const DataValue& v, SpritePtr& out, LoadContext& ctx) {
    if (v.IsNull()) {
        out = nullptr;
        return;
    }
    if (!v.IsString()) ctx.Fail("expected a sprite path, found " + v.Describe());
    std::string name = v.AsString();
    try {
        // rfind from position 0 is a starts-with test. A "builtin:" name is passed on unchanged,
        // while other names become paths through the context. LoadSprite gets the short name as
        // well as the path.
        out = LoadSprite(name, name.rfind("builtin:", 0) == 0 ? name : ctx.AssetPath(name));
    } catch (const DataError& e) {
        // Thrown again through Fail, so the message also says which object and field asked for the
        // sprite.
        ctx.Fail(e.what());
    }
}
void FieldCodec<SpritePtr>::Write(const SpritePtr& v, std::string& out) {
    out += v ? Quote(v->name) : "null";
}

// Writes the reference syntax that scene files use, such as "@Truck/Cab:Rigidbody". A Transform
// gets no suffix and looks the same as a reference to its object; a null object becomes null.
void WriteObjectReference(const GameObject* object, const Component* component, std::string& out) {
    if (!object) {
        out += "null";
        return;
    }
    // Appended piece by piece: "@" + Path() trips GCC 12's -Wrestrict at -O3.
    std::string s = "@";
    s += object->Path();
    if (component && dynamic_cast<const Transform*>(component) == nullptr) {
        s += ':';
        s += component->TypeName();
    }
    out += Quote(s);
}

// Bindings: {"target": "@Object", "component": "Type", "method": "Name"}.
void FieldCodec<Binding>::Read(const DataValue& v, Binding& out, LoadContext& ctx) {
    if (!v.IsObject() || !v.Get("target").IsString() || !v.Get("component").IsString() ||
        !v.Get("method").IsString())
        ctx.Fail(
            "a binding is {\"target\": \"@Object\", \"component\": \"Type\", \"method\": "
            "\"Name\"}");
    std::string typeName = v.Get("component").AsString();
    std::string methodName = v.Get("method").AsString();
    // The type and method are checked at once, since they need only the registry. The target may
    // be an object further down the file, so it has to wait for ResolveReference.
    const ComponentType* type = ComponentRegistry::Instance().Find(typeName);
    if (!type) ctx.Fail("unknown component type '" + typeName + "' in a binding");
    const MethodInfo* method = type->FindMethod(methodName);
    if (!method) ctx.Fail("'" + typeName + "' has no bindable method '" + methodName + "'");
    out.method = method;
    // The callback runs after the whole tree is built and writes through these raw pointers. The
    // Binding must therefore stay at this address until then; moving it or growing a container
    // around it would leave the pointer dangling.
    Binding* target = &out;
    LoadContext* context = &ctx;
    ctx.ResolveReference(v.Get("target").AsString(), [=](GameObject* obj, Component*) {
        // The binding takes the first component whose type name matches its own "component" entry.
        // The component argument, from a ":Type" suffix on the target, is ignored.
        for (auto& c : obj->components()) {
            if (typeName == c->TypeName()) {
                target->target = Ref<Component>(c.get());
                return;
            }
        }
        // This reports the binding's own place in the file, because ResolveAll restores the saved
        // object and field path before it runs the callback.
        context->Fail("'" + obj->Path() + "' has no " + typeName + " for the binding");
    });
}
void FieldCodec<Binding>::Write(const Binding& v, std::string& out) {
    Component* c = v.target.Get();
    // All three keys are written even when the target or method is missing; the missing parts
    // become empty texts.
    Json j = {{"target", c ? "@" + c->gameObject().Path() : ""},
              {"component", c ? c->TypeName() : ""},
              {"method", v.method ? v.method->name : ""}};
    out += j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

void Binding::Invoke() const {
    if (!method) throw NullReferenceError("binding without a method");
    method->call(*target);  // a destroyed target throws NullReferenceError
}

// ---------------------------------------------------------------- registry

ComponentRegistry& ComponentRegistry::Instance() {
    // Built on the first call, so the registry is ready even for code that runs during static
    // initialisation.
    static ComponentRegistry registry;
    return registry;
}

ComponentType& ComponentRegistry::NewType(const char* name) {
    // Registering a name again blanks the existing entry in place, so a ComponentType pointer
    // obtained earlier stays valid and sees the new contents. New entries are held by unique_ptr,
    // so their addresses do not move as the list grows.
    for (auto& t : types_)
        if (t->name == name) {
            *t = ComponentType{};
            t->name = name;
            return *t;
        }
    types_.push_back(std::make_unique<ComponentType>());
    types_.back()->name = name;
    return *types_.back();
}

const ComponentType* ComponentRegistry::Find(std::string_view name) const {
    for (auto& t : types_)
        if (t->name == name) return t.get();
    return nullptr;
}

// The result points into this type's own list and is null for an unknown name. It must not be kept
// across a change to that list.
const FieldInfo* ComponentType::FindField(std::string_view n) const {
    for (auto& f : fields)
        if (f.name == n) return &f;
    return nullptr;
}
const MethodInfo* ComponentType::FindMethod(std::string_view n) const {
    for (auto& m : methods)
        if (m.name == n) return &m;
    return nullptr;
}

// ------------------------------------------------------------- the builder

int ProjectSettings::LayerIndex(std::string_view name) const {
    // Unnamed slots are skipped, so an empty name finds nothing instead of the first free layer.
    // If two slots share a name, the lower index wins.
    for (int i = 0; i < 32; ++i)
        if (!layerNames[static_cast<size_t>(i)].empty() &&
            layerNames[static_cast<size_t>(i)] == name)
            return i;
    return -1;
}

int LayerMask::NameToLayer(std::string_view name) {
    AssetDatabase* assets = AssetDatabase::Current();
    // With no asset database alive, the only known layer is "Default" at index 0.
    if (!assets) return name == "Default" ? 0 : -1;
    return assets->project().LayerIndex(name);
}

// An unknown name gives 0, a mask that selects nothing, rather than an error; a layer at index 8
// gives 256.
uint32_t LayerMask::GetMask(std::string_view name) {
    int layer = NameToLayer(name);
    return layer < 0 ? 0u : 1u << layer;
}

namespace {

// A template is its parsed JSON, not a set of live objects: each Instantiate runs a new Builder
// over the same root, which is not changed after construction.
class TemplateData final : public Template {
  public:
    TemplateData(std::string path, Json root) : path_(std::move(path)), root_(std::move(root)) {}
    const std::string& path() const override { return path_; }
    const Json& root() const { return root_; }

  private:
    std::string path_;
    Json root_;
};

// The full path is used to open the file and the short one in messages. Both a missing file and
// malformed JSON become a DataError, the type that the loaders and codecs catch.
Json ReadJsonFile(const std::string& fullPath, const std::string& shownPath) {
    std::ifstream in(fullPath);
    if (!in) throw DataError(shownPath + ": cannot open the file");
    try {
        return Json::parse(in);
    } catch (const Json::parse_error& e) {
        throw DataError(shownPath + ": malformed JSON: " + e.what());
    }
}

// Clears the scene's building flag even when the build throws. The flag is not counted, so a
// nested scope on the same scene would end it early; template checks made during a build use a
// scene of their own.
struct BuildingScope {
    explicit BuildingScope(Scene& s) : scene(s) { scene.SetBuilding(true); }
    ~BuildingScope() { scene.SetBuilding(false); }
    Scene& scene;
};

// Builds an object tree from one file's data and resolves its references.
class Builder final : public LoadContext {
  public:
    // The project settings and the scene are held by reference and must outlive the builder. The
    // database may be null, in which case templates cannot be loaded and asset paths stay as
    // given.
    Builder(AssetDatabase* assets, const ProjectSettings& project, std::string file, Scene& scene)
        : assets_(assets), project_(project), file_(std::move(file)), scene_(scene) {}

    std::vector<GameObject*> BuildList(const Json& objects, Transform* parent) {
        BuildingScope building(scene_);
        if (!objects.is_array()) FailAt("\"objects\" must be an array of objects");
        std::vector<GameObject*> roots;
        for (size_t i = 0; i < objects.size(); ++i)
            roots.push_back(BuildObject(objects[i], parent, i));
        // References are resolved only once all the roots and their children exist, so an object
        // can refer to one that comes later in the file.
        ResolveAll();
        return roots;
    }

    GameObject* BuildSingle(const Json& object, Transform* parent) {
        BuildingScope building(scene_);
        GameObject* root = BuildObject(object, parent, 0);
        ResolveAll();
        return root;
    }

    // Objects in build order, parents before children. It stays readable after a failed build,
    // which InstantiateInto uses to find what to remove.
    const std::vector<GameObject*>& created() const { return created_; }

    [[noreturn]] void Fail(const std::string& message) const override {
        std::string where = file_;
        if (!objectPath_.empty()) where += ": " + objectPath_;
        std::string field;
        // Joins the field path with dots, except before an index, so "points" and "[2]" become
        // points[2]. A full message reads like "scenes/a.json: Truck/Cab: Rigidbody.mass: expected
        // a number, found ...".
        for (const std::string& f : fieldPath_) {
            if (!field.empty() && f[0] != '[') field += '.';
            field += f;
        }
        if (!field.empty()) where += ": " + field;
        throw DataError(where + ": " + message);
    }
    // Enter and leave calls must pair up on success. After a failure the path is left as it was,
    // because the exception ends the whole build and the builder is not used to build again.
    void EnterField(std::string_view name) override { fieldPath_.emplace_back(name); }
    void LeaveField() override { fieldPath_.pop_back(); }

    void ResolveReference(const std::string& text,
                          std::function<void(GameObject*, Component*)> apply) override {
        // Only the syntax is checked at this point; a bare "@" is too short. Whether the target
        // exists is not known until ResolveAll.
        if (text.size() < 2 || text[0] != '@')
            Fail("a reference starts with '@', found \"" + text + "\"");
        // The current object and field path are saved with the reference, so an error found after
        // the build still points at the place where it was written.
        pending_.push_back({text, std::move(apply), objectPath_, fieldPath_});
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

    // Unlike the lookup in ProjectSettings this never returns -1, so callers can shift by the
    // result without a test.
    int LayerIndex(const std::string& name) const override {
        int i = project_.LayerIndex(name);
        if (i < 0) Fail("unknown layer '" + name + "' (see project.json)");
        return i;
    }

  private:
    struct Pending {
        std::string text;
        std::function<void(GameObject*, Component*)> apply;
        std::string objectPath;
        std::vector<std::string> fieldPath;
    };

    [[noreturn]] void FailAt(const std::string& message) const { Fail(message); }

    GameObject* BuildObject(const Json& j, Transform* parent, size_t index) {
        std::string savedPath = objectPath_;
        // Until the name is known, errors identify the object by position, such as "objects[2]" or
        // "Truck/children[0]".
        std::string indexPath = objectPath_.empty()
                                    ? "objects[" + std::to_string(index) + "]"
                                    : objectPath_ + "/children[" + std::to_string(index) + "]";
        objectPath_ = indexPath;
        if (!j.is_object()) Fail("an object must be a JSON object");
        if (!j.contains("name") || !j["name"].is_string() || j["name"].get<std::string>().empty())
            Field("name", [&] { Fail("every object needs a \"name\""); });
        std::string name = j["name"].get<std::string>();
        // The path within this file: references name it, wherever a template copy lands.
        objectPath_ = (savedPath.empty() ? "" : savedPath + "/") + name;
        // Keys are checked before the object is created, so a misspelled key is an error instead
        // of a setting silently ignored.
        static const std::set<std::string> kKeys = {"name",       "id",       "tag",      "layer",
                                                    "active",     "position", "rotation", "scale",
                                                    "components", "children"};
        for (auto it = j.begin(); it != j.end(); ++it)
            if (!kKeys.count(it.key()))
                Field(it.key().c_str(), [&] { Fail("unknown object key '" + it.key() + "'"); });

        GameObject* obj = scene_.CreateObject(name, parent);
        // Recorded before anything else can fail and before the children are built, so cleanup
        // sees even a half-built object and the root is the first entry.
        created_.push_back(obj);
        // Siblings may share a name, so one path can hold several objects. That becomes an error
        // only if a reference uses the path.
        byPath_.emplace(objectPath_, obj);

        if (j.contains("id")) {
            Field("id", [&] {
                if (!j["id"].is_string()) Fail("expected a text");
                std::string id = j["id"].get<std::string>();
                // emplace keeps the first owner of an id, so on a clash the iterator gives the
                // object to name in the message. Ids are unique within one build only; each copy
                // of a template has its own set.
                auto [it, added] = byId_.emplace(id, obj);
                if (!added)
                    Fail("duplicate id '" + id + "' (also on '" + it->second->Path() + "')");
            });
        }
        if (j.contains("tag")) {
            Field("tag", [&] {
                if (!j["tag"].is_string()) Fail("expected a text");
                obj->SetTag(j["tag"].get<std::string>());
            });
        }
        if (j.contains("layer")) {
            Field("layer", [&] {
                const Json& l = j["layer"];
                if (l.is_string()) {
                    obj->SetLayer(LayerIndex(l.get<std::string>()));
                } else if (l.is_number_integer() && l.get<int>() >= 0 && l.get<int>() < 32) {
                    obj->SetLayer(l.get<int>());
                } else {
                    Fail("expected a layer name or 0..31");
                }
            });
        }
        // Position, rotation and scale are relative to the parent. A key that is left out keeps
        // the value the new object started with.
        Transform& t = obj->transform();
        if (j.contains("position")) {
            Field("position", [&] {
                Vec3 p;
                FieldCodec<Vec3>::Read(DataValue(&j["position"]), p, *this);
                t.SetLocalPosition(p);
            });
        }
        if (j.contains("rotation")) {
            Field("rotation", [&] {
                Vec3 e;
                FieldCodec<Vec3>::Read(DataValue(&j["rotation"]), e, *this);
                t.SetLocalEulerAngles(e);
            });
        }
        if (j.contains("scale")) {
            Field("scale", [&] {
                Vec3 s;
                FieldCodec<Vec3>::Read(DataValue(&j["scale"]), s, *this);
                t.SetLocalScale(s);
            });
        }
        if (j.contains("components")) {
            const Json& cs = j["components"];
            if (!cs.is_array()) Field("components", [&] { Fail("expected an array"); });
            // An object's components are attached before its children are built. None of them
            // wakes during the build, so they cannot observe the half-built tree through Awake.
            for (size_t i = 0; i < cs.size(); ++i) BuildComponent(*obj, cs[i], i);
        }
        if (j.contains("children")) {
            const Json& ch = j["children"];
            if (!ch.is_array()) Field("children", [&] { Fail("expected an array"); });
            for (size_t i = 0; i < ch.size(); ++i) BuildObject(ch[i], &t, i);
        }
        // Active last, so children take the flag in the hierarchy.
        if (j.contains("active")) {
            Field("active", [&] {
                if (!j["active"].is_boolean()) Fail("expected true or false");
                obj->SetActive(j["active"].get<bool>());
            });
        }
        objectPath_ = savedPath;
        return obj;
    }

    void BuildComponent(GameObject& obj, const Json& j, size_t index) {
        // The component is identified by index until its type is known, then by type name:
        // components[1] first, Rigidbody afterwards.
        EnterField("components[" + std::to_string(index) + "]");
        if (!j.is_object() || !j.contains("type") || !j["type"].is_string())
            Fail("a component is an object with a \"type\"");
        std::string typeName = j["type"].get<std::string>();
        const ComponentType* type = ComponentRegistry::Instance().Find(typeName);
        if (!type) Fail("unknown component type '" + typeName + "'");
        LeaveField();
        EnterField(typeName);
        // Attached before its fields are read, since the fields are read straight into it and
        // queued references may hold pointers to members that must already be in their final
        // place.
        Component* c = obj.AttachUnawoken(type->create());
        for (auto it = j.begin(); it != j.end(); ++it) {
            if (it.key() == "type") continue;
            if (it.key() == "enabled") {
                EnterField("enabled");
                if (!it->is_boolean()) Fail("expected true or false");
                // Set before Awake: SetEnabled sends no hooks to an unawoken component.
                c->SetEnabled(it->get<bool>());
                LeaveField();
                continue;
            }
            const FieldInfo* field = type->FindField(it.key());
            // Entered before the null test, so the message for an unknown field includes the key
            // as written.
            EnterField(it.key());
            if (!field) Fail("unknown field of " + typeName);
            if (!field->designerSet)
                Fail("working state of " + typeName + ", set by the game, not by scene data");
            // The field's codec may call back into this builder to queue a reference, load a
            // template or look up a layer.
            field->read(*c, DataValue(&*it), *this);
            LeaveField();
        }
        LeaveField();
    }

    template <class F>
    void Field(const char* name, F&& f) {
        EnterField(name);
        f();
        LeaveField();
    }

    // An id takes precedence over a path with the same text. Null means no match; several matches
    // fail, because picking one would make the result depend on order.
    GameObject* Lookup(const std::string& key) {
        if (auto it = byId_.find(key); it != byId_.end()) return it->second;
        auto range = byPath_.equal_range(key);
        if (range.first == range.second) return nullptr;
        if (std::next(range.first) != range.second) {
            Fail("the reference '@" + key +
                 "' is ambiguous: several objects have that path; give one an \"id\"");
        }
        return range.first->second;
    }

    void ResolveAll() {
        // Callbacks must not queue further references: growing the list here would invalidate the
        // loop.
        for (Pending& p : pending_) {
            objectPath_ = p.objectPath;
            fieldPath_ = p.fieldPath;
            // "@Truck/Cab:Rigidbody" splits into the key "Truck/Cab" and the component
            // "Rigidbody". The split is at the first colon, so an id or name containing one cannot
            // be used in a reference.
            std::string body = p.text.substr(1);
            std::string componentName;
            if (size_t colon = body.find(':'); colon != std::string::npos) {
                componentName = body.substr(colon + 1);
                body = body.substr(0, colon);
            }
            GameObject* target = Lookup(body);
            if (!target)
                Fail("dangling reference '" + p.text +
                     "': no object with that id or path in this file");
            // Stays null when the reference has no component suffix; the callback decides what
            // that means for its field. With a suffix, the first component of that type is taken.
            Component* named = nullptr;
            if (!componentName.empty()) {
                for (auto& c : target->components())
                    if (componentName == c->TypeName()) {
                        named = c.get();
                        break;
                    }
                if (!named)
                    Fail("dangling reference '" + p.text + "': '" + target->Path() + "' has no " +
                         componentName);
            }
            p.apply(target, named);
        }
        pending_.clear();
        objectPath_.clear();
        fieldPath_.clear();
    }

    AssetDatabase* assets_;
    const ProjectSettings& project_;
    std::string file_;
    Scene& scene_;
    std::string objectPath_;
    std::vector<std::string> fieldPath_;
    std::vector<Pending> pending_;
    std::vector<GameObject*> created_;
    std::map<std::string, GameObject*> byId_;
    std::multimap<std::string, GameObject*> byPath_;
};

AssetDatabase* g_assets = nullptr;

}  // namespace

// ------------------------------------------------------------ AssetDatabase

AssetDatabase::AssetDatabase(std::string assetsDir) : dir_(std::move(assetsDir)) {
    // Databases nest: the newest is current, and its destructor puts the previous one back. They
    // must be destroyed in the reverse order of their creation.
    previous_ = g_assets;
    g_assets = this;
    // Defaults for a project without a project.json: one named layer, and each layer collides with
    // all 32. The file can rename layer 0 and clear collision bits.
    project_.layerNames[0] = "Default";
    project_.collides.fill(0xffffffffu);

    std::string projectFile = Resolve("project.json");
    if (std::filesystem::exists(projectFile)) {
        Json p = ReadJsonFile(projectFile, "project.json");
        if (!p.is_object()) throw DataError("project.json: expected an object");
        for (auto it = p.begin(); it != p.end(); ++it)
            if (it.key() != "layers" && it.key() != "ignoreCollisions")
                throw DataError("project.json: unknown key '" + it.key() + "'");
        if (p.contains("layers")) {
            const Json& layers = p["layers"];
            if (!layers.is_object())
                throw DataError("project.json: layers: expected {\"index\": \"name\"}");
            for (auto it = layers.begin(); it != layers.end(); ++it) {
                int index = -1;
                const std::string& key = it.key();
                // The whole key must be a number: "12x" stops before the end and "" gives an
                // error, and both become -1, which the range check refuses along with 32 and
                // above.
                auto [end, ec] = std::from_chars(key.data(), key.data() + key.size(), index);
                if (ec != std::errc() || end != key.data() + key.size()) index = -1;
                if (index < 0 || index > 31 || !it->is_string())
                    throw DataError("project.json: layers: \"" + it.key() +
                                    "\" must be an index 0..31 with a name");
                project_.layerNames[static_cast<size_t>(index)] = it->get<std::string>();
            }
        }
        if (p.contains("ignoreCollisions")) {
            const Json& pairs = p["ignoreCollisions"];
            if (!pairs.is_array())
                throw DataError("project.json: ignoreCollisions: expected [[layerA, layerB], ...]");
            for (const Json& pair : pairs) {
                if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() ||
                    !pair[1].is_string())
                    throw DataError(
                        "project.json: ignoreCollisions: each entry is [\"LayerA\", \"LayerB\"]");
                // Runs after the layers block wherever the keys stand in the file, so pairs can
                // use the names defined there.
                int a = project_.LayerIndex(pair[0].get<std::string>());
                int b = project_.LayerIndex(pair[1].get<std::string>());
                if (a < 0 || b < 0)
                    throw DataError("project.json: ignoreCollisions: unknown layer in " +
                                    pair.dump());
                // Both rows are cleared to keep the table symmetric: for layers 8 and 9, row 8
                // loses bit 9 and row 9 loses bit 8. A layer paired with itself loses its own bit.
                project_.collides[static_cast<size_t>(a)] &= ~(1u << b);
                project_.collides[static_cast<size_t>(b)] &= ~(1u << a);
            }
        }
    }

    // Unlike project.json this file is required, and a missing one throws.
    Json build = ReadJsonFile(Resolve("scenes/build.json"), "scenes/build.json");
    if (!build.is_object() || !build.contains("scenes") || !build["scenes"].is_array() ||
        build["scenes"].empty())
        throw DataError(
            "scenes/build.json: expected {\"scenes\": [\"scenes/a.json\", ...]} with at least one "
            "scene");
    for (auto it = build.begin(); it != build.end(); ++it)
        if (it.key() != "scenes")
            throw DataError("scenes/build.json: unknown key '" + it.key() + "'");
    for (const Json& s : build["scenes"]) {
        if (!s.is_string()) throw DataError("scenes/build.json: scenes: each entry is a file path");
        // The position in this list is the scene index that BuildScene takes. The scene files are
        // not opened here, so an error in one appears when it is built.
        scenes_.push_back(s.get<std::string>());
    }
}

AssetDatabase::~AssetDatabase() {
    g_assets = previous_;
}

AssetDatabase* AssetDatabase::Current() {
    return g_assets;
}

std::string AssetDatabase::Resolve(const std::string& relative) const {
    return (std::filesystem::path(dir_) / relative).string();
}

TemplatePtr AssetDatabase::LoadTemplate(const std::string& relative) {
    // The cache key is the path as written, so two spellings of one file are loaded as two
    // templates.
    if (auto it = templates_.find(relative); it != templates_.end()) return it->second;
    Json j = ReadJsonFile(Resolve(relative), relative);
    if (!j.is_object() || !j.contains("object") || j.size() != 1)
        throw DataError(relative + ": a template file is {\"object\": {...}}");
    auto templ = std::make_shared<TemplateData>(relative, j["object"]);
    // Cached before the check, so a template that refers to itself terminates.
    templates_[relative] = templ;
    try {
        // A trial build in a throwaway scene finds bad fields and dangling references at load
        // time, and loads the templates this one names. Nothing in the scratch scene is woken.
        Scene scratch(-1, "template check");
        Builder builder(this, project_, relative, scratch);
        builder.BuildSingle(templ->root(), nullptr);
    } catch (...) {
        // Without this, the next request would find the rejected template in the cache and return
        // it as if it had passed.
        templates_.erase(relative);
        throw;
    }
    return templ;
}

void AssetDatabase::BuildSceneFile(const std::string& relative, Scene& scene) {
    Json j = ReadJsonFile(Resolve(relative), relative);
    if (!j.is_object() || !j.contains("objects"))
        throw DataError(relative + ": a scene file is {\"objects\": [...]}");
    for (auto it = j.begin(); it != j.end(); ++it)
        if (it.key() != "objects") throw DataError(relative + ": unknown key '" + it.key() + "'");
    // A bad file leaves an empty scene as it found it. (Nothing in it has
    // woken, so the objects can go without hooks.)
    const bool wasEmpty = scene.objectCount() == 0;
    try {
        Builder builder(this, project_, relative, scene);
        builder.BuildList(j["objects"], nullptr);
    } catch (...) {
        // Done only for a scene that began empty, because DestroyAll would also take objects that
        // were there before.
        if (wasEmpty) scene.DestroyAll();
        throw;
    }
}

void AssetDatabase::BuildScene(int index, Scene& scene) {
    if (index < 0 || index >= sceneCount())
        throw DataError("scenes/build.json: there is no scene " + std::to_string(index) +
                        " (the build has " + std::to_string(sceneCount()) + ")");
    BuildSceneFile(scenes_[static_cast<size_t>(index)], scene);
}

void AssetDatabase::Attach(Engine& engine) {
    // The callback captures this database by pointer, so it must outlive the engine's use of the
    // scene builder.
    engine.SetSceneBuilder([this](Engine&, Scene& scene, int index) { BuildScene(index, scene); },
                           sceneCount());
}

// ------------------------------------------------------------- Instantiate

namespace {
// Builds the copy but leaves it unwoken, so that callers can still place it before any Awake runs.
GameObject* InstantiateInto(const TemplatePtr& templ, Transform* parent) {
    if (!templ) throw NullReferenceError("Instantiate of a none template");
    auto* data = dynamic_cast<const TemplateData*>(templ.get());
    Engine& engine = Engine::Current();
    Scene& scene = parent ? parent->gameObject().scene() : engine.scene();
    // Stands in when no database is current, with the same defaults the AssetDatabase constructor
    // sets. It is static because the builder keeps a reference to it.
    static const ProjectSettings kDefaultProject = [] {
        ProjectSettings p;
        p.layerNames[0] = "Default";
        p.collides.fill(0xffffffffu);
        return p;
    }();
    AssetDatabase* assets = AssetDatabase::Current();
    Builder builder(assets, assets ? assets->project() : kDefaultProject, data->path(), scene);
    try {
        return builder.BuildSingle(data->root(), parent);
    } catch (...) {
        // A failed copy never wakes: hide what was built and let it go at the end of the frame.
        if (!builder.created().empty()) {
            GameObject* root = builder.created().front();
            root->SetActive(false);
            engine.Destroy(root);
        }
        throw;
    }
}
}  // namespace

namespace {
void AwakeSubtree(GameObject& root) {
    Scene::AwakeObjects(Scene::Subtree(root));
}
}  // namespace

GameObject* Instantiate(const TemplatePtr& templ, Transform* parent) {
    GameObject* root = InstantiateInto(templ, parent);
    AwakeSubtree(*root);
    return root;
}

GameObject* Instantiate(const TemplatePtr& templ, const Vec3& position) {
    GameObject* root = InstantiateInto(templ, nullptr);
    // Placed before waking, so Awake sees the final position. This replaces the root position from
    // the template; its rotation and scale are kept.
    root->transform().SetPosition(position);
    AwakeSubtree(*root);
    return root;
}

}  // namespace haul
