#pragma once
// How a field's value is read from data, kept, set on a component and
// written for dumps.
//
// A codec reads a value once, into its `Decoded` form, when a file is read;
// every copy made from that file then applies the decoded value to its own
// component. For plain values the decoded form is the value and applying it
// is an assignment; references decode to a slot of the file's reference
// table and are resolved to the copy's own objects when applied.
#include <string>
#include <type_traits>
#include <vector>

#include "engine/core/AnimationCurve.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/data/DataValue.h"
#include "engine/data/FieldTypes.h"

namespace haul {

// The objects of one copy that decoded references point at.
class CopyScope {
  public:
    virtual ~CopyScope() = default;
    virtual GameObject* Object(int slot) const = 0;
    // The component named in the reference ("@Path:Type"), or null.
    virtual Component* NamedComponent(int slot) const = 0;
    // Throws DataError naming the file, object and field of the reference.
    [[noreturn]] virtual void Fail(int slot, const std::string& message) const = 0;
};

template <class T, class Enable = void>
struct FieldCodec;

// The decoded form and how it is applied: the codec's own `Decoded` and
// `Apply` when it has them, else the value itself, assigned.
template <class T, class Enable = void>
struct CodecTraits {
    using Decoded = T;
    static void Apply(const T& decoded, T& out, const CopyScope&) { out = decoded; }
};
template <class T>
struct CodecTraits<T, std::void_t<typename FieldCodec<T>::Decoded>> {
    using Decoded = typename FieldCodec<T>::Decoded;
    static void Apply(const Decoded& decoded, T& out, const CopyScope& scope) {
        FieldCodec<T>::Apply(decoded, out, scope);
    }
};

#define HAUL_DECLARE_CODEC(Type)                                           \
    template <>                                                            \
    struct FieldCodec<Type> {                                              \
        static void Read(const DataValue& v, Type& out, LoadContext& ctx); \
        static void Write(const Type& v, std::string& out);                \
    };

HAUL_DECLARE_CODEC(bool)
HAUL_DECLARE_CODEC(int)
HAUL_DECLARE_CODEC(float)
HAUL_DECLARE_CODEC(std::string)
HAUL_DECLARE_CODEC(Vec2)
HAUL_DECLARE_CODEC(Vec3)
HAUL_DECLARE_CODEC(Color)
HAUL_DECLARE_CODEC(LayerMask)
HAUL_DECLARE_CODEC(AnimationCurve)
HAUL_DECLARE_CODEC(std::shared_ptr<const Template>)
HAUL_DECLARE_CODEC(SpritePtr)
#undef HAUL_DECLARE_CODEC

// Enumerations are stored as their integer value, within EnumRange<E>: a
// value no enumerator has would index tables past their end.
template <class E>
struct FieldCodec<E, std::enable_if_t<std::is_enum_v<E>>> {
    static_assert(
        requires { EnumRange<E>::min + EnumRange<E>::max; },
        "an enum used as a field needs haul::EnumRange<E> {min, max} beside it");
    static void Read(const DataValue& v, E& out, LoadContext& ctx) {
        int i = 0;
        FieldCodec<int>::Read(v, i, ctx);
        if (i < EnumRange<E>::min || i > EnumRange<E>::max)
            ctx.Fail("expected " + std::to_string(EnumRange<E>::min) + ".." +
                     std::to_string(EnumRange<E>::max) + ", found " + std::to_string(i));
        out = static_cast<E>(i);
    }
    static void Write(const E& v, std::string& out) {
        FieldCodec<int>::Write(static_cast<int>(v), out);
    }
};

template <class T>
struct FieldCodec<std::vector<T>> {
    using Decoded = std::vector<typename CodecTraits<T>::Decoded>;
    static void Read(const DataValue& v, Decoded& out, LoadContext& ctx) {
        if (!v.IsArray()) ctx.Fail("expected an array, found " + v.Describe());
        out.clear();
        out.resize(v.Size());
        for (size_t i = 0; i < v.Size(); ++i) {
            std::string index = "[";  // built in steps: GCC 12 warns falsely on "[" + s + "]"
            index += std::to_string(i);
            index += ']';
            ctx.EnterField(index);
            FieldCodec<T>::Read(v.At(i), out[i], ctx);
            ctx.LeaveField();
        }
    }
    static void Apply(const Decoded& decoded, std::vector<T>& out, const CopyScope& scope) {
        out.clear();
        out.resize(decoded.size());
        for (size_t i = 0; i < decoded.size(); ++i)
            CodecTraits<T>::Apply(decoded[i], out[i], scope);
    }
    static void Write(const std::vector<T>& v, std::string& out) {
        out += '[';
        for (size_t i = 0; i < v.size(); ++i) {
            if (i) out += ", ";
            FieldCodec<T>::Write(v[i], out);
        }
        out += ']';
    }
};

void WriteObjectReference(const GameObject* object, const Component* component, std::string& out);
// "'<path>' has no <type>", built in steps (GCC 12 warns falsely on a + chain).
std::string HasNoMessage(const GameObject& object, const char* type);

// A reference as read: the slot of the file's reference table, -1 for none.
struct RefSlot {
    int slot = -1;
};

// References: "@Path" for an object or its transform, "@Path:Type" for a
// component (a plain "@Path" finds a component of the field's type).
template <class T>
struct FieldCodec<Ref<T>> {
    using Decoded = RefSlot;
    static void Read(const DataValue& v, RefSlot& out, LoadContext& ctx) {
        out = {};
        if (v.IsNull()) return;
        if (!v.IsString()) ctx.Fail("expected a reference \"@Object\", found " + v.Describe());
        out.slot = ctx.Reference(v.AsString());
    }
    static void Apply(const RefSlot& decoded, Ref<T>& out, const CopyScope& scope) {
        out = nullptr;
        if (decoded.slot < 0) return;
        GameObject* obj = scope.Object(decoded.slot);
        if constexpr (std::is_same_v<T, GameObject>) {
            out = Ref<T>(obj);
        } else if constexpr (std::is_same_v<T, Transform>) {
            out = Ref<T>(&obj->transform());
        } else {
            Component* named = scope.NamedComponent(decoded.slot);
            T* found = named ? dynamic_cast<T*>(named) : obj->GetComponent<T>();
            if (!found) scope.Fail(decoded.slot, HasNoMessage(*obj, T::StaticTypeName()));
            out = Ref<T>(found);
        }
    }
    static void Write(const Ref<T>& v, std::string& out) {
        T* p = v.Get();
        if constexpr (std::is_same_v<T, GameObject>) {
            WriteObjectReference(p, nullptr, out);
        } else {
            WriteObjectReference(p ? &p->gameObject() : nullptr, p, out);
        }
    }
};

// Bindings: {"target": "@Object", "component": "Type", "method": "Name"}, and
// "argument": a number for a method that takes one.
template <>
struct FieldCodec<Binding> {
    struct Decoded {
        int slot = -1;
        const MethodInfo* method = nullptr;
        double argument = 0;
    };
    static void Read(const DataValue& v, Decoded& out, LoadContext& ctx);
    static void Apply(const Decoded& decoded, Binding& out, const CopyScope& scope);
    static void Write(const Binding& v, std::string& out);
};

}  // namespace haul
