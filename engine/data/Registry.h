#pragma once
// The component registry. Each component type lists its designer-set fields
// and bindable methods once, in its own file, in a static Describe:
//
//   static void Describe(haul::TypeBuilder<ItemData>& t) {
//       t.Field("Id", &ItemData::Id);
//   }
//
// and the program registers the type by name: registry.Add<ItemData>().
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/core/AnimationCurve.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/data/DataValue.h"
#include "engine/data/Template.h"

namespace haul {

// A bit per layer. Names come from the project settings (project.json).
struct LayerMask {
    uint32_t value = 0;
    // -1 for a name that no layer has.
    static int NameToLayer(std::string_view name);
    // The bit of the named layer; 0 for an unknown name.
    static uint32_t GetMask(std::string_view name);
};

struct Sprite;
using SpritePtr = std::shared_ptr<const Sprite>;

// Reads a field's value from data, and writes it as JSON text for dumps.
template <class T, class Enable = void>
struct FieldCodec;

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

// Enumerations are stored as their integer value.
template <class E>
struct FieldCodec<E, std::enable_if_t<std::is_enum_v<E>>> {
    static void Read(const DataValue& v, E& out, LoadContext& ctx) {
        int i = 0;
        FieldCodec<int>::Read(v, i, ctx);
        out = static_cast<E>(i);
    }
    static void Write(const E& v, std::string& out) {
        FieldCodec<int>::Write(static_cast<int>(v), out);
    }
};

template <class T>
struct FieldCodec<std::vector<T>> {
    static void Read(const DataValue& v, std::vector<T>& out, LoadContext& ctx) {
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

// References: "@Path" for an object or its transform, "@Path:Type" for a
// component (a plain "@Path" also finds a component of the field's type).
template <class T>
struct FieldCodec<Ref<T>> {
    static void Read(const DataValue& v, Ref<T>& out, LoadContext& ctx) {
        out = nullptr;
        if (v.IsNull()) return;
        if (!v.IsString()) ctx.Fail("expected a reference \"@Object\", found " + v.Describe());
        Ref<T>* target = &out;
        LoadContext* context = &ctx;
        ctx.ResolveReference(v.AsString(), [target, context](GameObject* obj, Component* named) {
            (void)context;  // only components can be missing; clang warns on the other kinds
            if constexpr (std::is_same_v<T, GameObject>) {
                *target = Ref<T>(obj);
            } else if constexpr (std::is_same_v<T, Transform>) {
                *target = Ref<T>(&obj->transform());
            } else {
                T* found = named ? dynamic_cast<T*>(named) : obj->GetComponent<T>();
                if (!found) {
                    std::string message = "'";  // in steps: GCC 12 warns falsely on a + chain
                    message += obj->Path();
                    message += "' has no ";
                    message += T::StaticTypeName();
                    context->Fail(message);
                }
                *target = Ref<T>(found);
            }
        });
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

struct MethodInfo {
    std::string name;
    std::function<void(Component&)> call;
};

// A click or event binding: a public method on a component.
struct Binding {
    Ref<Component> target;
    const MethodInfo* method = nullptr;
    void Invoke() const;
};
using BindingList = std::vector<Binding>;

template <>
struct FieldCodec<Binding> {
    static void Read(const DataValue& v, Binding& out, LoadContext& ctx);
    static void Write(const Binding& v, std::string& out);
};

struct FieldInfo {
    std::string name;
    std::function<void(Component&, const DataValue&, LoadContext&)> read;
    std::function<void(const Component&, std::string&)> write;
    // Working state is set by the game at run time: dumped, never loaded.
    bool designerSet = true;
};

struct ComponentType {
    std::string name;
    std::function<std::unique_ptr<Component>()> create;
    std::vector<FieldInfo> fields;
    std::vector<MethodInfo> methods;

    const FieldInfo* FindField(std::string_view n) const;
    const MethodInfo* FindMethod(std::string_view n) const;
};

template <class T>
class TypeBuilder {
  public:
    explicit TypeBuilder(ComponentType& type) : type_(type) {}

    template <class M>
    TypeBuilder& Field(const char* name, M T::*member) {
        type_.fields.push_back({name,
                                [member](Component& c, const DataValue& v, LoadContext& ctx) {
                                    FieldCodec<M>::Read(v, static_cast<T&>(c).*member, ctx);
                                },
                                [member](const Component& c, std::string& out) {
                                    FieldCodec<M>::Write(static_cast<const T&>(c).*member, out);
                                }});
        return *this;
    }

    // Working state: shown in dumps, refused in scene data.
    template <class M>
    TypeBuilder& State(const char* name, M T::*member) {
        Field(name, member);
        type_.fields.back().designerSet = false;
        return *this;
    }

    // A field read and written through accessors (a property).
    template <class V>
    TypeBuilder& Property(const char* name, V (T::*getter)() const, void (T::*setter)(V)) {
        type_.fields.push_back({name,
                                [setter](Component& c, const DataValue& v, LoadContext& ctx) {
                                    std::decay_t<V> value{};
                                    FieldCodec<std::decay_t<V>>::Read(v, value, ctx);
                                    (static_cast<T&>(c).*setter)(value);
                                },
                                [getter](const Component& c, std::string& out) {
                                    FieldCodec<std::decay_t<V>>::Write(
                                        (static_cast<const T&>(c).*getter)(), out);
                                }});
        return *this;
    }

    TypeBuilder& Method(const char* name, void (T::*method)()) {
        type_.methods.push_back({name, [method](Component& c) { (static_cast<T&>(c).*method)(); }});
        return *this;
    }

  private:
    ComponentType& type_;
};

class ComponentRegistry {
  public:
    static ComponentRegistry& Instance();

    // T needs a default constructor and a static Describe(TypeBuilder<T>&).
    template <class T>
    void Add() {
        ComponentType& type = NewType(T::StaticTypeName());
        type.create = [] { return std::unique_ptr<Component>(new T()); };
        TypeBuilder<T> builder(type);
        T::Describe(builder);
    }

    const ComponentType* Find(std::string_view name) const;
    const std::vector<std::unique_ptr<ComponentType>>& types() const { return types_; }

  private:
    ComponentType& NewType(const char* name);
    std::vector<std::unique_ptr<ComponentType>> types_;
};

}  // namespace haul
