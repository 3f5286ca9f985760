// The field codecs of the engine's value types: how each reads from data and
// writes for dumps.
#include <climits>
#include <cmath>
#include <string>

#include "engine/core/DataError.h"
#include "engine/data/JsonFile.h"
#include "engine/data/Registry.h"
#include "engine/data/Sprite.h"

namespace haul {

namespace {
// A float arrives widened to a double and is written with that double's digits: 0.1f becomes
// 0.10000000149011612. An infinity or NaN is written as null.
void WriteNumber(double v, std::string& out) {
    out += Json(v).dump();
}
// A number that fits a float (a larger one would become an infinity).
bool IsFloat(const DataValue& v) {
    // For example 1e39 is a valid number in the file but is refused here, as a float ends near
    // 3.4e38.
    return v.IsNumber() && std::isfinite(static_cast<float>(v.AsNumber()));
}

// Like the other readers here, this counts on Fail not returning: the conversion below it is meant
// for a checked number only.
float ReadFloat(const DataValue& v, LoadContext& ctx) {
    if (!IsFloat(v)) ctx.Fail("expected a number, found " + v.Describe());
    return static_cast<float>(v.AsNumber());
}

// `out` must have room for N floats, and the array must hold exactly N. Numbers are stored as they
// are checked, so [1, "a", 3] has already written out[0] when the second entry fails.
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
    // Held in 64 bits until the range is checked, so 2147483648 is refused instead of wrapping to
    // a negative int.
    long long i = v.AsInteger();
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
    // Writes through the address of x, so Vec2 must keep x and y as neighbouring floats in this
    // order; Vec3 below needs the same of x, y and z.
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
        // The length is tested first, so s[0] exists. Allowing only hex digits after the "#" keeps
        // stoi from throwing, or from accepting a sign or a space.
        ok = ok && s[0] == '#' &&
             s.find_first_not_of("0123456789abcdefABCDEF", 1) == std::string::npos;
        if (!ok) ctx.Fail("expected a colour \"#rrggbb\" or \"#rrggbbaa\", found " + v.Describe());
        // Each pair of digits becomes a channel: "#ff8000" gives 255/255 = 1, 128/255 = about
        // 0.502 and 0, with alpha 1 because there is no fourth pair.
        auto byte = [&](size_t i) { return std::stoi(s.substr(i, 2), nullptr, 16) / 255.0f; };
        out = {byte(1), byte(3), byte(5), s.size() == 9 ? byte(7) : 1.0f};
        return;
    }
    // Outside 0..1 a channel overflows the shading and the blending.
    auto inUnit = [&](const float* c, size_t n) {
        for (size_t i = 0; i < n; ++i)
            if (!(c[i] >= 0 && c[i] <= 1))
                ctx.Fail("each number of a colour must be from 0 to 1, found " + v.Describe());
    };
    if (v.IsArray() && v.Size() == 3) {
        // Read into a local array, so a number outside the range fails before `out` is touched.
        float c[3];
        ReadFloats<3>(v, c, ctx, "a colour [r, g, b]");
        inUnit(c, 3);
        out = {c[0], c[1], c[2], 1};
        return;
    }
    // Whatever is neither a text nor a list of three ends here, so the message of this call also
    // serves values of the wrong kind.
    float c[4];
    ReadFloats<4>(v, c, ctx, "a colour [r, g, b, a] or \"#rrggbb\"");
    inUnit(c, 4);
    out = {c[0], c[1], c[2], c[3]};
}
// Writes four numbers even for a colour given as three or as a text; Read takes that form back.
void FieldCodec<Color>::Write(const Color& v, std::string& out) {
    out += Json::array({v.r, v.g, v.b, v.a}).dump();
}

// Layer masks: a list of layer names, or the bits as an integer.
void FieldCodec<LayerMask>::Read(const DataValue& v, LayerMask& out, LoadContext& ctx) {
    if (v.IsInteger()) {
        long long bits = v.AsInteger();
        // The range covers both the signed and the unsigned way of writing 32 bits: -1 and
        // 4294967295 both set every bit.
        if (bits < INT32_MIN || bits > UINT32_MAX)
            ctx.Fail("layer mask bits out of the 32-bit range: " + v.Describe());
        out.value = static_cast<uint32_t>(bits);
        return;
    }
    if (!v.IsArray()) ctx.Fail("expected a list of layer names, found " + v.Describe());
    // Cleared first, so the list replaces the field's earlier mask instead of adding to it; an
    // empty list means no layers.
    out.value = 0;
    for (size_t i = 0; i < v.Size(); ++i) {
        DataValue e = v.At(i);
        if (!e.IsString()) ctx.Fail("expected a layer name, found " + e.Describe());
        // Layers with index 0 and 3 give 1 | 8 = 9, and a name listed twice changes nothing. The
        // index must be below 32 for the shift to be defined.
        out.value |= 1u << ctx.LayerIndex(e.AsString());
    }
}
// Writes the bits as an unsigned number, not the names, so a mask read from -1 is written as
// 4294967295, which Read accepts.
void FieldCodec<LayerMask>::Write(const LayerMask& v, std::string& out) {
    out += std::to_string(v.value);
}

// Curves: [[time, value], ...] or [[time, value, inTangent, outTangent], ...].
void FieldCodec<AnimationCurve>::Read(const DataValue& v, AnimationCurve& out, LoadContext& ctx) {
    if (!v.IsArray())
        ctx.Fail("expected a list of keys [time, value, in, out], found " + v.Describe());
    // Gathered apart from `out`, so a bad key leaves the field's curve as it was.
    std::vector<Keyframe> keys;
    for (size_t i = 0; i < v.Size(); ++i) {
        DataValue k = v.At(i);
        if (!k.IsArray() || (k.Size() != 2 && k.Size() != 4))
            ctx.Fail(
                "a curve key is [time, value] or [time, value, inTangent, outTangent], found " +
                k.Describe());
        // The zeros stand in for tangents a short key leaves out: [1, 5] becomes time 1, value 5
        // and both tangents 0.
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
    // Null is a proper value here and empties the field.
    if (v.IsNull()) {
        out = nullptr;
        return;
    }
    if (!v.IsString()) ctx.Fail("expected a template path, found " + v.Describe());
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
        // Names that begin with "builtin:" are passed on as they are; others are turned into a
        // path under the assets. Searching backwards from position 0 can match only at the very
        // start.
        out = LoadSprite(name, name.rfind("builtin:", 0) == 0 ? name : ctx.AssetPath(name));
    } catch (const DataError& e) {
        // Passed on through Fail, so that a sprite that cannot be loaded is reported in the same
        // way as the field's other mistakes.
        ctx.Fail(e.what());
    }
}
void FieldCodec<SpritePtr>::Write(const SpritePtr& v, std::string& out) {
    out += v ? Quote(v->name) : "null";
}

// Gives null, "@Path" or "@Path:Type". Without an object the component is ignored.
void WriteObjectReference(const GameObject* object, const Component* component, std::string& out) {
    if (!object) {
        out += "null";
        return;
    }
    // Appended piece by piece: "@" + Path() trips GCC 12's -Wrestrict at -O3.
    std::string s = "@";
    s += object->Path();
    // A Transform is written as its object alone, so in a dump a reference to an object and one to
    // its Transform look the same.
    if (component && dynamic_cast<const Transform*>(component) == nullptr) {
        s += ':';
        s += component->TypeName();
    }
    out += Quote(s);
}

std::string HasNoMessage(const GameObject& object, const char* type) {
    std::string message = "'";
    message += object.Path();
    message += "' has no ";
    message += type;
    return message;
}

// Bindings: {"target": "@Object", "component": "Type", "method": "Name"}, and
// "argument": 3 for a method that takes a number.
void FieldCodec<Binding>::Read(const DataValue& v, Decoded& out, LoadContext& ctx) {
    if (!v.IsObject() || !v.Get("target").IsString() || !v.Get("component").IsString() ||
        !v.Get("method").IsString())
        ctx.Fail(
            "a binding is {\"target\": \"@Object\", \"component\": \"Type\", \"method\": "
            "\"Name\"}");
    std::string typeName = v.Get("component").AsString();
    std::string methodName = v.Get("method").AsString();
    // Type, method and argument can be checked now, from the registry alone; the target may be an
    // object further down the file, so it is only noted as a slot.
    const ComponentType* type = ComponentRegistry::Instance().Find(typeName);
    if (!type) ctx.Fail("unknown component type '" + typeName + "' in a binding");
    const MethodInfo* method = type->FindMethod(methodName);
    if (!method) ctx.Fail("'" + typeName + "' has no bindable method '" + methodName + "'");
    out.method = method;
    // The tests below count on an absent key reading as null.
    const DataValue argument = v.Get("argument");
    if (method->argument == MethodArgument::None) {
        if (!argument.IsNull())
            ctx.Fail("'" + typeName + "." + methodName + "' takes no \"argument\"");
    } else {
        const bool integer = method->argument == MethodArgument::Int;
        if (argument.IsNull())
            ctx.Fail("'" + typeName + "." + methodName +
                     "' takes an \"argument\": " + (integer ? "an integer" : "a number"));
        if (integer ? !argument.IsInteger() : !argument.IsNumber())
            ctx.Fail("\"argument\" of '" + typeName + "." + methodName + "' must be " +
                     (integer ? "an integer" : "a number") + ", found " + argument.Describe());
        const double a = argument.AsNumber();
        // Both integer limits are exact in a double. Other numbers may go to 1e30 either way,
        // which still fits a float.
        const double limit = integer ? 2147483647.0 : 1e30;
        if (a < (integer ? -2147483648.0 : -limit) || a > limit)
            ctx.Fail("\"argument\" of '" + typeName + "." + methodName + "' is out of range");
        out.argument = a;
    }
    // The target's component of that type, checked once the file is read.
    out.slot = ctx.Reference(v.Get("target").AsString(), typeName);
}

// Method and argument are taken over unchanged, while the slot is looked up in `scope`, so the
// binding points at the component of the copy being made. A negative slot means no target.
void FieldCodec<Binding>::Apply(const Decoded& decoded, Binding& out, const CopyScope& scope) {
    out.method = decoded.method;
    out.argument = decoded.argument;
    out.target = decoded.slot < 0 ? nullptr : Ref<Component>(scope.NamedComponent(decoded.slot));
}

void FieldCodec<Binding>::Write(const Binding& v, std::string& out) {
    Component* c = v.target.Get();
    // Without a target both names are written as empty texts, but the method is still shown.
    Json j = {{"target", c ? "@" + c->gameObject().Path() : ""},
              {"component", c ? c->TypeName() : ""},
              {"method", v.method ? v.method->name : ""}};
    // Kept as a double in the binding, so the cast makes an Int argument print as 3 and not 3.0. A
    // method without an argument gets no key, as Read refuses one there.
    if (v.method && v.method->argument == MethodArgument::Int)
        j["argument"] = static_cast<int64_t>(v.argument);
    else if (v.method && v.method->argument == MethodArgument::Float)
        j["argument"] = v.argument;
    // Writes one line and replaces bytes that are not valid UTF-8, where the default would throw
    // and lose the dump.
    out += j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

void Binding::Invoke() const {
    // Read refuses an unknown method, so this meets a binding that was never filled from data.
    if (!method) throw NullReferenceError("binding without a method");
    method->call(*target, argument);  // a destroyed target throws NullReferenceError
}

}  // namespace haul
