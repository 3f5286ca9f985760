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
struct ParsedSceneFile;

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

    // A scene's instance that names a slot ({"template": "levels/01.json",
    // "slot": "level"}) takes the template the program put in that slot
    // before the scene is built; an empty slot keeps the instance's own.
    void FillSlot(const std::string& slot, std::string templatePath);
    void ClearSlot(const std::string& slot);
    // The template in `slot`, or "" when it is empty.
    std::string SlotTemplate(const std::string& slot) const;

    // A template made by code (a generated level) under a path of its own:
    // read and checked like a file of that name when first used. Providing
    // the same path again with other text replaces the template.
    void ProvideTemplateText(const std::string& relative, std::string jsonText);
    // Forgets every template made by code whose path starts with `prefix`,
    // except `keep`: a long session that makes a template per level would
    // otherwise hold every one it ever made. Copies already made keep theirs.
    void WithdrawTemplateTexts(const std::string& prefix, const std::string& keep);
    bool HasTemplate(const std::string& relative) const;

    // Builds scene `index` into `scene` without waking it (the engine wakes it).
    void BuildScene(int index, Scene& scene);
    // Builds any scene file (tests and tools).
    void BuildSceneFile(const std::string& relative, Scene& scene);
    // Reads and checks a scene file once, keeping it for every later build
    // of it; throws DataError naming the file on a bad one.
    std::shared_ptr<const Prototype> SceneFile(const std::string& relative);

    // Every problem of one scene or template file, read as the loader reads
    // it but stepping past each problem instead of stopping at the first;
    // then, when the file reads cleanly, one copy that is never woken (for
    // what only a copy shows). Nothing is kept. Empty for a clean file.
    std::vector<std::string> FileProblems(const std::string& relative);

    // The files a scene was last built from: its own and every template it
    // used, directly or through other templates (slots as they were filled
    // then; templates made by code are left out). Empty before its first build.
    std::set<std::string> FilesOfScene(int index) const;

    // Reading files again while a scene built from them runs (they were
    // saved): BeginReread forgets the templates of `changed` and every
    // template that uses one of them, directly or not (all of them when
    // `changed` is empty), so the next build reads those from disk;
    // CommitReread keeps what was read since, CancelReread (the files had a
    // mistake) puts the old templates back. Copies already made keep their
    // own templates either way.
    void BeginReread(const std::set<std::string>& changed = {});
    void CommitReread();
    void CancelReread();

    // While set, a scene built is also held to the component rules the
    // whole-build check applies (required fields, component checks): a
    // breach throws DataError before the build is used. --watch sets it for
    // its reloads, which replace a scene that passed that check at start-up.
    void SetHoldBuildsToRules(bool hold) { holdToRules_ = hold; }

    // Plugs BuildScene into the engine.
    void Attach(Engine& engine);

  private:
    std::shared_ptr<const Prototype> ReadTemplate(const std::string& relative);
    // Notes that the file being read uses `relative`.
    void NoteUse(const std::string& relative);

    std::string dir_;
    ProjectSettings project_;
    std::vector<std::string> scenes_;
    std::map<std::string, std::shared_ptr<Prototype>> templates_;
    // Scene files read, each with the slots as they were filled then.
    struct SceneRead {
        std::shared_ptr<const Prototype> prototype;
        std::map<std::string, std::string> slots;
    };
    std::map<std::string, SceneRead> scenes_read_;
    // Scene files as parsed, so a build after the slots changed (the next
    // level) reads the objects again without parsing the text again.
    std::map<std::string, std::shared_ptr<const ParsedSceneFile>> parsedScenes_;
    std::map<std::string, SceneRead> scenesBeforeReread_;
    std::set<std::string> reading_;  // templates being read, for instance cycles
    std::map<std::string, std::string> slots_;
    std::map<std::string, std::string> providedTexts_;
    // What each template and scene file used when it was read, and the
    // files being read now (innermost last).
    std::map<std::string, std::set<std::string>> uses_;
    std::vector<std::string> readingStack_;
    std::map<std::string, std::shared_ptr<Prototype>> beforeReread_;
    std::map<std::string, std::set<std::string>> usesBeforeReread_;
    bool rereading_ = false;
    bool holdToRules_ = false;
    // Templates forgotten by a reread that may still hold themselves; let
    // go of with the database.
    std::vector<std::shared_ptr<Prototype>> retired_;
    AssetDatabase* previous_ = nullptr;
};

}  // namespace haul
