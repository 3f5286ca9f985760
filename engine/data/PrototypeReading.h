#pragma once
// The reader of one scene or template file, shared by its two halves:
// PrototypeReader.cpp reads objects, components and references,
// PrototypeInstances.cpp template instances and their overrides. Only those
// include it.
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/DataError.h"
#include "engine/data/Assets.h"
#include "engine/data/ProjectSettings.h"
#include "engine/data/PrototypeReader.h"

namespace haul::prototype_reading {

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

    // Objects, components, fields and references (PrototypeReader.cpp).
    std::string ReadName(const Json& j);
    void ReadVec3(const Json& j, const char* key, Vec3& out);
    void ReadScale(const Json& j, Vec3& out);
    void CheckScale(const Vec3& scale);
    void ReadTag(const Json& j, std::string& out);
    void ReadLayer(const Json& j, int& out);
    void ReadActive(const Json& j, bool& out);
    void ReadId(const Json& j, int object);
    void ReadPlacement(const Json& j, int object);
    int ReadObject(const Json& j, int parent, size_t index);
    void ReadComponents(const Json& cs, int object);
    void ReadComponent(int object, const Json& j, size_t index);
    void ReadComponentFields(ProtoComponent& c, const Json& j, std::set<std::string> skip);
    void CheckLimits(const FieldLimits& limits, const Json& value);
    static std::string Number(double d);
    int Lookup(const std::string& key);
    void ResolveAll();

    // Template instances and their overrides (PrototypeInstances.cpp).
    int ReadInstance(const Json& j, int parent, const std::string& parentPath);
    void ReadOverrides(const Json& overrides, int root, int end, const std::string& templatePath);
    void ReadObjectOverride(const Json& j, int target);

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

}  // namespace haul::prototype_reading
