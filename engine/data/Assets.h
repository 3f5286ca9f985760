#pragma once
// The assets folder: the scene list (scenes/build.json), project settings
// (project.json: layer names, layer collisions), scene and template files.
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/data/ProjectSettings.h"
#include "engine/data/Template.h"

namespace haul {

class Prototype;

class AssetDatabase {
  public:
    // Templates placed inside templates, at most this many levels deep.
    static constexpr size_t kMaxTemplateNesting = 16;

    // Reads build.json and project.json; throws DataError on a bad file.
    explicit AssetDatabase(std::string assetsDir);
    ~AssetDatabase();

    static AssetDatabase* Current();

    const std::string& dir() const { return dir_; }
    std::string Resolve(const std::string& relative) const;
    const ProjectSettings& project() const { return project_; }
    int sceneCount() const { return static_cast<int>(scenes_.size()); }
    const std::string& scenePath(int index) const { return scenes_.at(static_cast<size_t>(index)); }

    // Reads and checks a template once (every type, field, reference and
    // instance), keeping it for every later copy; throws DataError naming
    // the file on a bad one.
    TemplatePtr LoadTemplate(const std::string& relative);
    // The same, for a template placed as an instance: one that is still
    // being read (an instance of itself, directly or not) is an error.
    std::shared_ptr<const Prototype> InstanceTemplate(const std::string& relative);

    // Builds scene `index` into `scene` without waking it (the engine wakes it).
    void BuildScene(int index, Scene& scene);
    // Builds any scene file (tests and tools).
    void BuildSceneFile(const std::string& relative, Scene& scene);
    // Reads and checks a scene file once, keeping it for every later build
    // of it; throws DataError naming the file on a bad one.
    std::shared_ptr<const Prototype> SceneFile(const std::string& relative);

    // Plugs BuildScene into the engine.
    void Attach(Engine& engine);

  private:
    std::shared_ptr<const Prototype> ReadTemplate(const std::string& relative);

    std::string dir_;
    ProjectSettings project_;
    std::vector<std::string> scenes_;
    std::map<std::string, std::shared_ptr<Prototype>> templates_;
    std::map<std::string, std::shared_ptr<const Prototype>> scenes_read_;
    std::set<std::string> reading_;  // templates being read, for instance cycles
    AssetDatabase* previous_ = nullptr;
};

}  // namespace haul
