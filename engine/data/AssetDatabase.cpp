#include <filesystem>

#include "engine/core/DataError.h"
#include "engine/core/Scene.h"
#include "engine/data/Assets.h"
#include "engine/data/JsonFile.h"
#include "engine/data/Prototype.h"
#include "engine/data/PrototypeReader.h"

namespace haul {

namespace {
AssetDatabase* g_assets = nullptr;
}  // namespace

AssetDatabase::AssetDatabase(std::string assetsDir) : dir_(std::move(assetsDir)) {
    previous_ = g_assets;
    g_assets = this;
    try {
        Json build = ReadJsonFile(Resolve("scenes/build.json"), "scenes/build.json");
        if (!build.is_object() || !build.contains("scenes") || !build["scenes"].is_array() ||
            build["scenes"].empty())
            throw DataError(
                "scenes/build.json: expected {\"scenes\": [\"scenes/a.json\", ...]} with at least "
                "one scene");
        for (auto it = build.begin(); it != build.end(); ++it)
            if (it.key() != "scenes")
                throw DataError("scenes/build.json: unknown key '" + it.key() + "'");
        for (const Json& s : build["scenes"]) {
            if (!s.is_string())
                throw DataError("scenes/build.json: scenes: each entry is a file path");
            scenes_.push_back(s.get<std::string>());
        }
        // Read after build.json, so that a missing assets folder is named by it.
        project_ = ProjectSettings::Read(Resolve("project.json"));
    } catch (...) {
        g_assets = previous_;  // the destructor does not run for a half-made database
        throw;
    }
}

AssetDatabase::~AssetDatabase() {
    g_assets = previous_;
    // A template whose field names itself holds itself; emptied, every
    // template goes once the last copy that names it does.
    for (auto& [path, prototype] : templates_) prototype->Release();
    scenes_read_.clear();
}

AssetDatabase* AssetDatabase::Current() {
    return g_assets;
}

std::string AssetDatabase::Resolve(const std::string& relative) const {
    return (std::filesystem::path(dir_) / relative).string();
}

std::shared_ptr<const Prototype> AssetDatabase::ReadTemplate(const std::string& relative) {
    // Each template in the chain being read is a level of the reader's stack.
    if (reading_.size() >= kMaxTemplateNesting)
        throw DataError(relative + ": templates nested too deeply (more than " +
                        std::to_string(kMaxTemplateNesting) + " inside one another)");
    Json j = ReadJsonFile(Resolve(relative), relative);
    if (!j.is_object() || !j.contains("object") || j.size() != 1)
        throw DataError(relative + ": a template file is {\"object\": {...}}");
    auto prototype = std::make_shared<Prototype>(relative);
    // Kept before it is read, so a template whose field names itself (a
    // spawner of its own kind) terminates; an instance of itself does not.
    templates_[relative] = prototype;
    reading_.insert(relative);
    try {
        ReadSingleObject(j["object"], relative, this, project_, *prototype);
        // One copy, never woken, shows what only a copy can: a plain
        // reference to a component finds one of the field's type.
        Scene scratch(-1, "template check");
        std::vector<GameObject*> made;
        prototype->CopyInto(scratch, nullptr, made);
    } catch (...) {
        templates_.erase(relative);
        reading_.erase(relative);
        throw;
    }
    reading_.erase(relative);
    return prototype;
}

TemplatePtr AssetDatabase::LoadTemplate(const std::string& relative) {
    if (auto it = templates_.find(relative); it != templates_.end()) return it->second;
    return ReadTemplate(relative);
}

std::shared_ptr<const Prototype> AssetDatabase::InstanceTemplate(const std::string& relative) {
    if (reading_.count(relative))
        throw DataError(relative +
                        ": the template holds an instance of itself (directly or through others)");
    if (auto it = templates_.find(relative); it != templates_.end()) return it->second;
    return ReadTemplate(relative);
}

std::shared_ptr<const Prototype> AssetDatabase::SceneFile(const std::string& relative) {
    if (auto it = scenes_read_.find(relative); it != scenes_read_.end()) return it->second;
    Json j = ReadJsonFile(Resolve(relative), relative);
    if (!j.is_object() || !j.contains("objects"))
        throw DataError(relative + ": a scene file is {\"objects\": [...]}");
    for (auto it = j.begin(); it != j.end(); ++it)
        if (it.key() != "objects") throw DataError(relative + ": unknown key '" + it.key() + "'");
    auto prototype = std::make_shared<Prototype>(relative);
    ReadObjectList(j["objects"], relative, this, project_, *prototype);
    scenes_read_[relative] = prototype;
    return prototype;
}

void AssetDatabase::BuildSceneFile(const std::string& relative, Scene& scene) {
    std::shared_ptr<const Prototype> prototype = SceneFile(relative);
    // A bad file leaves an empty scene as it found it. (Nothing in it has
    // woken, so the objects can go without hooks.)
    const bool wasEmpty = scene.objectCount() == 0;
    try {
        std::vector<GameObject*> made;
        prototype->CopyInto(scene, nullptr, made);
    } catch (...) {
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
    engine.SetSceneBuilder([this](Engine&, Scene& scene, int index) { BuildScene(index, scene); },
                           sceneCount());
}

}  // namespace haul
