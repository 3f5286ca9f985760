#pragma once
// The assets folder: the scene list (scenes/build.json), project settings
// (project.json: layer names, layer collisions), scene and template files.
#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/data/Template.h"

namespace haul {

struct ProjectSettings {
    std::array<std::string, 32> layerNames{};  // "" for an unnamed layer
    // collides[a] has bit b set when layers a and b collide.
    std::array<uint32_t, 32> collides{};
    int LayerIndex(std::string_view name) const;  // -1 when unknown
};

class AssetDatabase {
  public:
    // Reads build.json and project.json; throws DataError on a bad file.
    explicit AssetDatabase(std::string assetsDir);
    ~AssetDatabase();

    static AssetDatabase* Current();

    const std::string& dir() const { return dir_; }
    std::string Resolve(const std::string& relative) const;
    const ProjectSettings& project() const { return project_; }
    int sceneCount() const { return static_cast<int>(scenes_.size()); }
    const std::string& scenePath(int index) const { return scenes_.at(static_cast<size_t>(index)); }

    // Parses and checks a template once (every type, field and reference);
    // throws DataError naming the file on a bad one.
    TemplatePtr LoadTemplate(const std::string& relative);

    // Builds scene `index` into `scene` without waking it (the engine wakes it).
    void BuildScene(int index, Scene& scene);
    // Builds any scene file (tests and tools).
    void BuildSceneFile(const std::string& relative, Scene& scene);

    // Plugs BuildScene into the engine.
    void Attach(Engine& engine);

  private:
    std::string dir_;
    ProjectSettings project_;
    std::vector<std::string> scenes_;
    std::map<std::string, TemplatePtr> templates_;
    AssetDatabase* previous_ = nullptr;
};

}  // namespace haul
