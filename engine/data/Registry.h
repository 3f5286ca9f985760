#pragma once
// The component registry. Each component type lists its designer-set fields
// and bindable methods once, in its own file, in a static Describe:
//
//   static void Describe(haul::TypeBuilder<ItemData>& t) {
//       t.Field("Id", &ItemData::Id);
//   }
//
// and the program registers the type by name: registry.Add<ItemData>().
// A component's header needs only engine/data/FieldTypes.h; the file that
// defines Describe includes this one.
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/data/FieldCodec.h"

namespace haul {

// A bindable method: no argument, or one number given in the binding.
enum class MethodArgument { None, Int, Float };

struct MethodInfo {
    std::string name;
    MethodArgument argument = MethodArgument::None;
    std::function<void(Component&, double)> call;  // the number is ignored without an argument
};

// A decoded field value, ready to be set on any copy of its component.
using FieldApply = std::function<void(Component&, const CopyScope&)>;

// The numbers a field accepts in data (each number of a vector or a list):
// min..max, or above min when `minExclusive` (a mass, a size).
struct FieldLimits {
    bool set = false;
    double min = 0;
    double max = 0;
    bool minExclusive = false;
};

// How a field's value is written in data, for the component list that
// `haul --describe` prints: "number", "list of vec3", "reference to Text".
// A codec of its own may say it with a static TypeName(); an enumeration
// stored as its number is "enum min..max".
template <class M>
struct FieldTypeName {
    static std::string Get() {
        if constexpr (requires { FieldCodec<M>::TypeName(); }) {
            return FieldCodec<M>::TypeName();
        } else {
            static_assert(std::is_enum_v<M>, "a field type needs a FieldTypeName or a TypeName()");
            return "enum " + std::to_string(EnumRange<M>::min) + ".." +
                   std::to_string(EnumRange<M>::max);
        }
    }
};
template <>
struct FieldTypeName<bool> {
    static std::string Get() { return "boolean"; }
};
template <>
struct FieldTypeName<int> {
    static std::string Get() { return "integer"; }
};
template <>
struct FieldTypeName<float> {
    static std::string Get() { return "number"; }
};
template <>
struct FieldTypeName<std::string> {
    static std::string Get() { return "text"; }
};
template <>
struct FieldTypeName<Vec2> {
    static std::string Get() { return "vec2"; }
};
template <>
struct FieldTypeName<Vec3> {
    static std::string Get() { return "vec3"; }
};
template <>
struct FieldTypeName<Color> {
    static std::string Get() { return "colour"; }
};
template <>
struct FieldTypeName<LayerMask> {
    static std::string Get() { return "layer mask"; }
};
template <>
struct FieldTypeName<AnimationCurve> {
    static std::string Get() { return "curve"; }
};
template <>
struct FieldTypeName<std::shared_ptr<const Template>> {
    static std::string Get() { return "template"; }
};
template <>
struct FieldTypeName<SpritePtr> {
    static std::string Get() { return "sprite"; }
};
template <>
struct FieldTypeName<Binding> {
    static std::string Get() { return "binding"; }
};
template <class T>
struct FieldTypeName<std::vector<T>> {
    static std::string Get() { return "list of " + FieldTypeName<T>::Get(); }
};
template <class T>
struct FieldTypeName<Ref<T>> {
    static std::string Get() {
        if constexpr (std::is_same_v<T, GameObject>)
            return "reference to an object";
        else if constexpr (std::is_same_v<T, Transform>)
            return "reference to a transform";
        else
            return std::string("reference to ") + T::StaticTypeName();
    }
};

struct FieldInfo {
    std::string name;
    // How the value is written in data ("number", "list of vec3").
    std::string typeName;
    // Reads and checks a value once; the result sets it on a component.
    std::function<FieldApply(const DataValue&, LoadContext&)> decode;
    std::function<void(const Component&, std::string&)> write;
    // Working state is set by the game at run time: dumped, never loaded.
    bool designerSet = true;
    FieldLimits limits{};
    // Set for a field the component cannot work without (`.Required()`):
    // whether a loaded copy has it (a reference to something, a template, a
    // list with entries).
    std::function<bool(const Component&)> isSet = nullptr;
};

// Why a loaded component cannot work ("Items has 3 entries for 5 prices"),
// or "" when it can; for fields that must agree with one another.
using ComponentCheck = std::function<std::string(const Component&)>;

struct ComponentType {
    std::string name;
    std::function<std::unique_ptr<Component>()> create;
    std::vector<FieldInfo> fields;
    std::vector<MethodInfo> methods;
    std::vector<ComponentCheck> checks;

    const FieldInfo* FindField(std::string_view n) const;
    const MethodInfo* FindMethod(std::string_view n) const;
};

// The kinds of field a scene can leave without a value.
template <class M>
struct CanBeUnset : std::false_type {};
template <class U>
struct CanBeUnset<Ref<U>> : std::true_type {};
template <class U>
struct CanBeUnset<std::shared_ptr<U>> : std::true_type {};
template <class U>
struct CanBeUnset<std::vector<U>> : std::true_type {};

template <class T>
class TypeBuilder {
  public:
    explicit TypeBuilder(ComponentType& type) : type_(type) {}

    template <class M>
    TypeBuilder& Field(const char* name, M T::*member) {
        type_.fields.push_back(
            {name, FieldTypeName<M>::Get(),
             Decoder<M>([member](Component& c) -> M& { return static_cast<T&>(c).*member; }),
             [member](const Component& c, std::string& out) {
                 FieldCodec<M>::Write(static_cast<const T&>(c).*member, out);
             }});
        isSet_ = nullptr;
        if constexpr (CanBeUnset<M>::value)
            isSet_ = [member](const Component& c) {
                return FieldIsSet(static_cast<const T&>(c).*member);
            };
        return *this;
    }

    // The last field (a reference, a template or a list) must be set in the
    // data of every loaded copy: a scene that leaves it unset is refused at
    // load, naming the file, the object, the component and the field.
    TypeBuilder& Required() {
        if (!isSet_) throw std::logic_error("Required() follows a Field that can be unset");
        type_.fields.back().isSet = isSet_;
        return *this;
    }

    // A rule over the loaded component as a whole (lists that must pair up),
    // checked at load with the required fields; `check` returns why the
    // component cannot work, or "".
    TypeBuilder& Check(std::function<std::string(const T&)> check) {
        type_.checks.push_back([check = std::move(check)](const Component& c) {
            return check(static_cast<const T&>(c));
        });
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
        using Value = std::decay_t<V>;
        isSet_ = nullptr;
        type_.fields.push_back({name, FieldTypeName<Value>::Get(),
                                [setter](const DataValue& v, LoadContext& ctx) -> FieldApply {
                                    typename CodecTraits<Value>::Decoded decoded{};
                                    FieldCodec<Value>::Read(v, decoded, ctx);
                                    return [setter, decoded](Component& c, const CopyScope& scope) {
                                        Value value{};
                                        CodecTraits<Value>::Apply(decoded, value, scope);
                                        (static_cast<T&>(c).*setter)(value);
                                    };
                                },
                                [getter](const Component& c, std::string& out) {
                                    FieldCodec<Value>::Write((static_cast<const T&>(c).*getter)(),
                                                             out);
                                }});
        return *this;
    }

    // The last field's numbers must lie in min..max.
    TypeBuilder& Range(double min, double max) {
        type_.fields.back().limits = {true, min, max, false};
        return *this;
    }
    // The last field's numbers must be above min (and at most max).
    TypeBuilder& Above(double min, double max = 1e30) {
        type_.fields.back().limits = {true, min, max, true};
        return *this;
    }

    TypeBuilder& Method(const char* name, void (T::*method)()) {
        type_.methods.push_back({name, MethodArgument::None, [method](Component& c, double) {
                                     (static_cast<T&>(c).*method)();
                                 }});
        return *this;
    }
    TypeBuilder& Method(const char* name, void (T::*method)(int)) {
        type_.methods.push_back({name, MethodArgument::Int, [method](Component& c, double v) {
                                     (static_cast<T&>(c).*method)(static_cast<int>(v));
                                 }});
        return *this;
    }
    TypeBuilder& Method(const char* name, void (T::*method)(float)) {
        type_.methods.push_back({name, MethodArgument::Float, [method](Component& c, double v) {
                                     (static_cast<T&>(c).*method)(static_cast<float>(v));
                                 }});
        return *this;
    }

  private:
    template <class U>
    static bool FieldIsSet(const Ref<U>& v) {
        return v.Get() != nullptr;
    }
    template <class U>
    static bool FieldIsSet(const std::shared_ptr<U>& v) {
        return v != nullptr;
    }
    template <class U>
    static bool FieldIsSet(const std::vector<U>& v) {
        return !v.empty();
    }

    template <class M, class Access>
    static std::function<FieldApply(const DataValue&, LoadContext&)> Decoder(Access access) {
        return [access](const DataValue& v, LoadContext& ctx) -> FieldApply {
            typename CodecTraits<M>::Decoded decoded{};
            FieldCodec<M>::Read(v, decoded, ctx);
            return [access, decoded = std::move(decoded)](Component& c, const CopyScope& scope) {
                CodecTraits<M>::Apply(decoded, access(c), scope);
            };
        };
    }

    ComponentType& type_;
    std::function<bool(const Component&)> isSet_;  // of the last Field, for Required()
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
