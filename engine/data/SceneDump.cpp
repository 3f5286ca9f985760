#include "engine/data/SceneDump.h"

#include <nlohmann/json.hpp>

#include <fstream>

#include "engine/core/Log.h"
#include "engine/data/Registry.h"

namespace haul {

namespace {
std::vector<DumpExtra>& Extras() {
    static std::vector<DumpExtra> extras;
    return extras;
}

void DumpObject(const GameObject& obj, std::string& out, bool& first) {
    if (!first) out += ",\n";
    first = false;
    using Json = nlohmann::json;
    Vec3 p = obj.transform().position();
    out += "{\"path\": " + Json(obj.Path()).dump();
    out += ", \"activeSelf\": " + std::string(obj.activeSelf() ? "true" : "false");
    out += ", \"active\": " + std::string(obj.activeInHierarchy() ? "true" : "false");
    out += ", \"tag\": " + Json(obj.tag()).dump();
    out += ", \"layer\": " + std::to_string(obj.layer());
    out += ", \"position\": " + Json::array({p.x, p.y, p.z}).dump();
    std::string extra;
    for (auto& e : Extras()) e(obj, extra);
    if (!extra.empty()) {
        while (!extra.empty() && (extra.back() == ' ' || extra.back() == ',')) extra.pop_back();
        out += ", " + extra;
    }
    out += ", \"components\": [";
    bool firstComponent = true;
    for (auto& c : obj.components()) {
        if (dynamic_cast<const Transform*>(c.get())) continue;
        if (!firstComponent) out += ", ";
        firstComponent = false;
        out += "{\"type\": " + Json(c->TypeName()).dump();
        out += ", \"enabled\": " + std::string(c->enabled() ? "true" : "false");
        if (const ComponentType* type = ComponentRegistry::Instance().Find(c->TypeName())) {
            for (const FieldInfo& f : type->fields) {
                out += ", " + Json(f.name).dump() + ": ";
                f.write(*c, out);
            }
        }
        out += "}";
    }
    out += "]}";
    for (Transform* child : obj.transform().children()) DumpObject(child->gameObject(), out, first);
}
}  // namespace

void AddDumpExtra(DumpExtra extra) { Extras().push_back(std::move(extra)); }

std::string DumpSceneJson(Engine& engine) {
    std::string out = "{\"scene\": " + std::to_string(engine.scene().buildIndex()) +
                      ", \"frame\": " + std::to_string(engine.frameCount()) + ", \"objects\": [\n";
    bool first = true;
    for (Scene* s : {&engine.persistentScene(), &engine.scene()})
        for (GameObject* root : s->RootObjects()) DumpObject(*root, out, first);
    out += "\n]}\n";
    return out;
}

bool WriteSceneDump(Engine& engine, const std::string& path) {
    std::ofstream f(path);
    if (!f) {
        Log::Error("cannot write the scene dump to " + path);
        return false;
    }
    f << DumpSceneJson(engine);
    return static_cast<bool>(f);
}

}  // namespace haul
