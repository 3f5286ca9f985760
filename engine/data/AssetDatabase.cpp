#include <filesystem>

#include "engine/core/DataError.h"
#include "engine/core/Scene.h"
#include "engine/data/Assets.h"
#include "engine/data/BuildCheck.h"
#include "engine/data/JsonFile.h"
#include "engine/data/Prototype.h"
#include "engine/data/PrototypeReader.h"

namespace haul {

struct ParsedSceneFile {
    Json json;
};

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
    for (auto& [path, prototype] : beforeReread_) prototype->Release();
    for (auto& prototype : retired_) prototype->Release();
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
    auto provided = providedTexts_.find(relative);
    Json j = provided != providedTexts_.end() ? ParseJsonText(provided->second, relative)
                                              : ReadJsonFile(Resolve(relative), relative);
    if (!j.is_object() || !j.contains("object") || j.size() != 1)
        throw DataError(relative + ": a template file is {\"object\": {...}}");
    auto prototype = std::make_shared<Prototype>(relative);
    // Kept before it is read, so a template whose field names itself (a
    // spawner of its own kind) terminates; an instance of itself does not.
    templates_[relative] = prototype;
    reading_.insert(relative);
    uses_[relative].clear();
    readingStack_.push_back(relative);
    struct Pop {
        std::vector<std::string>& stack;
        ~Pop() { stack.pop_back(); }
    } pop{readingStack_};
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

void AssetDatabase::NoteUse(const std::string& relative) {
    if (!readingStack_.empty()) uses_[readingStack_.back()].insert(relative);
}

TemplatePtr AssetDatabase::LoadTemplate(const std::string& relative) {
    NoteUse(relative);
    if (auto it = templates_.find(relative); it != templates_.end()) return it->second;
    return ReadTemplate(relative);
}

std::shared_ptr<const Prototype> AssetDatabase::InstanceTemplate(const std::string& relative) {
    if (reading_.count(relative))
        throw DataError(relative +
                        ": the template holds an instance of itself (directly or through others)");
    NoteUse(relative);
    if (auto it = templates_.find(relative); it != templates_.end()) return it->second;
    return ReadTemplate(relative);
}

void AssetDatabase::FillSlot(const std::string& slot, std::string templatePath) {
    slots_[slot] = std::move(templatePath);
}

void AssetDatabase::ClearSlot(const std::string& slot) {
    slots_.erase(slot);
}

std::string AssetDatabase::SlotTemplate(const std::string& slot) const {
    auto it = slots_.find(slot);
    return it == slots_.end() ? std::string() : it->second;
}

void AssetDatabase::ProvideTemplateText(const std::string& relative, std::string jsonText) {
    auto it = providedTexts_.find(relative);
    if (it != providedTexts_.end() && it->second == jsonText) return;
    providedTexts_[relative] = std::move(jsonText);
    // A scene read with the old text placed it; it is read again when next built.
    scenes_read_.clear();
    // Copies already made keep the old prototype alive; new ones read the new text.
    if (auto t = templates_.find(relative); t != templates_.end()) {
        t->second->Release();
        templates_.erase(t);
    }
}

void AssetDatabase::WithdrawTemplateTexts(const std::string& prefix, const std::string& keep) {
    for (auto it = providedTexts_.begin(); it != providedTexts_.end();) {
        if (it->first == keep || it->first.compare(0, prefix.size(), prefix) != 0) {
            ++it;
            continue;
        }
        if (auto t = templates_.find(it->first); t != templates_.end()) {
            t->second->Release();
            templates_.erase(t);
        }
        it = providedTexts_.erase(it);
    }
}

bool AssetDatabase::HasTemplate(const std::string& relative) const {
    if (providedTexts_.count(relative) || templates_.count(relative)) return true;
    std::error_code ec;
    return std::filesystem::is_regular_file(Resolve(relative), ec);
}

std::shared_ptr<const Prototype> AssetDatabase::SceneFile(const std::string& relative) {
    // A scene read before is read again when the slots have changed since:
    // the instance of a slot took the template the slot held then.
    if (auto it = scenes_read_.find(relative);
        it != scenes_read_.end() && it->second.slots == slots_)
        return it->second.prototype;
    std::shared_ptr<const ParsedSceneFile>& parsed = parsedScenes_[relative];
    if (!parsed) {
        auto read = std::make_shared<ParsedSceneFile>();
        read->json = ReadJsonFile(Resolve(relative), relative);
        const Json& j = read->json;
        if (!j.is_object() || !j.contains("objects")) {
            parsedScenes_.erase(relative);
            throw DataError(relative + ": a scene file is {\"objects\": [...]}");
        }
        for (auto it = j.begin(); it != j.end(); ++it)
            if (it.key() != "objects") {
                parsedScenes_.erase(relative);
                throw DataError(relative + ": unknown key '" + it.key() + "'");
            }
        parsed = std::move(read);
    }
    // Held here: a failed read below forgets the parsed file too.
    std::shared_ptr<const ParsedSceneFile> file = parsed;
    const Json& j = file->json;
    auto prototype = std::make_shared<Prototype>(relative);
    uses_[relative].clear();
    readingStack_.push_back(relative);
    try {
        ReadObjectList(j.at("objects"), relative, this, project_, *prototype);
    } catch (...) {
        readingStack_.pop_back();
        parsedScenes_.erase(relative);
        throw;
    }
    readingStack_.pop_back();
    scenes_read_[relative] = {prototype, slots_};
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
        if (holdToRules_)
            if (std::vector<std::string> broken = LoadedComponentProblems(relative, made);
                !broken.empty())
                throw DataError(broken.front());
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

std::vector<std::string> AssetDatabase::FileProblems(const std::string& relative) {
    std::vector<std::string> problems;
    try {
        Json j = ReadJsonFile(Resolve(relative), relative);
        Prototype prototype(relative);
        const bool scene = j.is_object() && j.contains("objects");
        if (scene) {
            for (auto it = j.begin(); it != j.end(); ++it)
                if (it.key() != "objects")
                    problems.push_back(relative + ": unknown key '" + it.key() + "'");
            ReadObjectList(j["objects"], relative, this, project_, prototype, &problems);
        } else if (j.is_object() && j.contains("object") && j.size() == 1) {
            ReadSingleObject(j["object"], relative, this, project_, prototype, &problems);
        } else {
            problems.push_back(relative +
                               ": a scene file is {\"objects\": [...]}, a template file "
                               "{\"object\": {...}}");
        }
        if (problems.empty()) {
            Scene scratch(-1, "file check");
            std::vector<GameObject*> made;
            prototype.CopyInto(scratch, nullptr, made);
        }
    } catch (const DataError& e) {
        problems.push_back(e.what());
    }
    return problems;
}

std::set<std::string> AssetDatabase::FilesOfScene(int index) const {
    std::set<std::string> files;
    if (index < 0 || index >= sceneCount()) return files;
    const std::string& scene = scenes_[static_cast<size_t>(index)];
    if (!uses_.count(scene)) return files;
    std::vector<std::string> todo{scene};
    while (!todo.empty()) {
        std::string file = std::move(todo.back());
        todo.pop_back();
        if (!files.insert(file).second) continue;
        if (auto it = uses_.find(file); it != uses_.end())
            for (const std::string& used : it->second) todo.push_back(used);
    }
    for (auto it = files.begin(); it != files.end();)
        it = providedTexts_.count(*it) ? files.erase(it) : std::next(it);
    return files;
}

void AssetDatabase::BeginReread(const std::set<std::string>& changed) {
    if (rereading_) CancelReread();
    rereading_ = true;
    usesBeforeReread_ = uses_;
    // The changed files and, growing outwards, every template that uses one.
    std::set<std::string> stale = changed;
    for (bool grew = !changed.empty(); grew;) {
        grew = false;
        for (const auto& [file, used] : uses_)
            if (!stale.count(file))
                for (const std::string& u : used)
                    if (stale.count(u)) {
                        stale.insert(file);
                        grew = true;
                        break;
                    }
    }
    for (auto it = parsedScenes_.begin(); it != parsedScenes_.end();)
        it = changed.empty() || stale.count(it->first) ? parsedScenes_.erase(it) : std::next(it);
    for (auto it = scenes_read_.begin(); it != scenes_read_.end();) {
        if (changed.empty() || stale.count(it->first)) {
            scenesBeforeReread_.insert(*it);
            it = scenes_read_.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = templates_.begin(); it != templates_.end();) {
        // (A template made by code is read again from its text: it may use a
        // file that changed.)
        if (changed.empty() || stale.count(it->first)) {
            beforeReread_.insert(*it);
            it = templates_.erase(it);
        } else {
            ++it;
        }
    }
}

void AssetDatabase::CommitReread() {
    if (!rereading_) return;
    rereading_ = false;
    // An old template nothing else holds goes now; one still held (by a copy,
    // or by its own field) is let go of with the database.
    for (auto& [path, prototype] : beforeReread_)
        if (prototype.use_count() > 1) retired_.push_back(std::move(prototype));
    beforeReread_.clear();
    usesBeforeReread_.clear();
    scenesBeforeReread_.clear();
}

void AssetDatabase::CancelReread() {
    if (!rereading_) return;
    rereading_ = false;
    for (auto& [path, prototype] : beforeReread_) {
        std::shared_ptr<Prototype>& now = templates_[path];
        if (now) retired_.push_back(std::move(now));
        now = std::move(prototype);
    }
    beforeReread_.clear();
    uses_ = std::move(usesBeforeReread_);
    usesBeforeReread_.clear();
    for (auto& [path, read] : scenesBeforeReread_) scenes_read_[path] = std::move(read);
    scenesBeforeReread_.clear();
}

void AssetDatabase::Attach(Engine& engine) {
    engine.SetSceneBuilder([this](Engine&, Scene& scene, int index) { BuildScene(index, scene); },
                           sceneCount());
}

}  // namespace haul
