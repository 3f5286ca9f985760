/*
 * Writes the live objects of the persistent and current scenes as one JSON text, built by
 * appending to a single string. DumpObject adds an object and then its descendants to a flat list,
 * where the path shows the hierarchy. Registered callbacks can add keys to an object, and the
 * component registry supplies the writers for component fields.
 */
#include "engine/data/SceneDump.h"

#include <nlohmann/json.hpp>

#include <fstream>

#include "engine/core/Log.h"
#include "engine/data/Registry.h"

namespace haul {

namespace {
using Json = nlohmann::json;

// Names and tags are set at run time and need not be valid UTF-8; a dump
// must never throw over them.
std::string Quote(const std::string& s) {
    // Invalid bytes come out as the Unicode replacement character.
    return Json(s).dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::vector<DumpExtra>& Extras() {
    // Built on first use, so AddDumpExtra also works during static initialisation.
    static std::vector<DumpExtra> extras;
    return extras;
}

void DumpObject(const GameObject& obj, std::string& out, bool& first) {
    if (!first) out += ",\n";
    first = false;
    Vec3 p = obj.transform().position();
    out += "{\"path\": " + Quote(obj.Path());
    out += ", \"activeSelf\": " + std::string(obj.activeSelf() ? "true" : "false");
    out += ", \"active\": " + std::string(obj.activeInHierarchy() ? "true" : "false");
    out += ", \"tag\": " + Quote(obj.tag());
    out += ", \"layer\": " + std::to_string(obj.layer());
    out += ", \"position\": " + Json::array({p.x, p.y, p.z}).dump();
    std::string extra;
    // Callbacks share one string and may end with a separator: `"speed": 3, ` is trimmed to
    // `"speed": 3` before it is joined.
    for (auto& e : Extras()) e(obj, extra);
    if (!extra.empty()) {
        while (!extra.empty() && (extra.back() == ' ' || extra.back() == ',')) extra.pop_back();
        out += ", " + extra;
    }
    out += ", \"components\": [";
    bool firstComponent = true;
    for (auto& c : obj.components()) {
        // The transform is left out because its position is already written above.
        if (dynamic_cast<const Transform*>(c.get())) continue;
        if (!firstComponent) out += ", ";
        firstComponent = false;
        out += "{\"type\": " + Quote(c->TypeName());
        out += ", \"enabled\": " + std::string(c->enabled() ? "true" : "false");
        // A type that is not registered still shows its name and enabled flag.
        if (const ComponentType* type = ComponentRegistry::Instance().Find(c->TypeName())) {
            for (const FieldInfo& f : type->fields) {
                out += ", " + Quote(f.name) + ": ";
                f.write(*c, out);
            }
        }
        out += "}";
    }
    out += "]}";
    for (Transform* child : obj.transform().children()) DumpObject(child->gameObject(), out, first);
}
}  // namespace

void AddDumpExtra(DumpExtra extra) {
    Extras().push_back(std::move(extra));
}

std::string DumpSceneJson(Engine& engine) {
    std::string out = "{\"scene\": " + std::to_string(engine.scene().buildIndex()) +
                      ", \"frame\": " + std::to_string(engine.frameCount()) + ", \"objects\": [\n";
    bool first = true;
    // `first` is shared by both scenes, so commas stay right even if one is empty.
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
