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

struct FieldInfo {
    std::string name;
    // Reads and checks a value once; the result sets it on a component.
    std::function<FieldApply(const DataValue&, LoadContext&)> decode;
    std::function<void(const Component&, std::string&)> write;
    // Working state is set by the game at run time: dumped, never loaded.
    bool designerSet = true;
    FieldLimits limits{};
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
        type_.fields.push_back(
            {name, Decoder<M>([member](Component& c) -> M& { return static_cast<T&>(c).*member; }),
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
        using Value = std::decay_t<V>;
        type_.fields.push_back({name,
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
