/*
 * Collects a build's problems as entries of one list, in three passes that share state. CheckBuild
 * first reads and copies each scene of build.json, noting by build index whether that worked and
 * which component types the copy holds. Then it reads the files named in the options, and last it
 * answers the requirements from those notes alone, so the scene pass has to come first. A
 * DataError from one file becomes an entry and the next file is still read.
 */
#include "engine/data/BuildCheck.h"

#include <filesystem>
#include <set>

#include "engine/core/DataError.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/data/Assets.h"
#include "engine/data/Prototype.h"
#include "engine/data/Registry.h"

namespace haul {

// Problems come out in the order of `objects`, and for each component the unset fields come before
// the failed checks. AssetDatabase::BuildSceneFile reports just the first entry, so this order
// decides which one it shows.
std::vector<std::string> LoadedComponentProblems(const std::string& file,
                                                 const std::vector<GameObject*>& objects) {
    std::vector<std::string> problems;
    const ComponentRegistry& registry = ComponentRegistry::Instance();
    for (const GameObject* object : objects)
        for (const auto& component : object->components()) {
            const ComponentType* type = registry.Find(component->TypeName());
            if (!type) continue;  // a Transform, or a type no file can name
            // The shared start of each message: file "scenes/a.json", object path "Lamp" and type
            // "Light" give "scenes/a.json: Lamp: Light".
            std::string where = file;
            where += ": ";
            where += object->Path();
            where += ": ";
            where += type->name;
            // A field without an isSet test may stay empty and is skipped.
            for (const FieldInfo& field : type->fields)
                if (field.isSet && !field.isSet(*component))
                    problems.push_back(where + "." + field.name +
                                       ": must be set: the component cannot work without it");
            // An empty answer means the rule holds. The checks run even when a field above was
            // found unset, so a check must cope with that.
            for (const ComponentCheck& check : type->checks)
                if (std::string why = check(*component); !why.empty())
                    problems.push_back(where + ": " + why);
        }
    return problems;
}

namespace {

// The component types of a copied scene.
using TypeNames = std::set<std::string, std::less<>>;

// Reads and copies one scene file; the types it holds, or none after a problem.
bool CheckSceneFile(AssetDatabase& assets, const std::string& file,
                    std::vector<BuildProblem>& problems, TypeNames* types) {
    try {
        std::shared_ptr<const Prototype> prototype = assets.SceneFile(file);
        Scene scratch(-1, "build check");
        std::vector<GameObject*> made;
        prototype->CopyInto(scratch, nullptr, made);
        for (std::string& p : LoadedComponentProblems(file, made))
            problems.push_back({file, std::move(p)});
        // Kept as names, because the objects belong to the scratch scene and go with it on return.
        if (types)
            for (const GameObject* object : made)
                for (const auto& component : object->components())
                    types->insert(component->TypeName());
        // True says that the file was read and copied, even if component rules were broken, so the
        // requirements can still be judged.
        return true;
    } catch (const DataError& e) {
        problems.push_back({file, e.what()});
        return false;
    }
}

}  // namespace

std::vector<BuildProblem> CheckBuild(AssetDatabase& assets, const BuildCheckOptions& options) {
    std::vector<BuildProblem> problems;
    std::vector<TypeNames> sceneTypes(static_cast<size_t>(assets.sceneCount()));
    std::vector<bool> sceneRead(sceneTypes.size(), false);
    for (int i = 0; i < assets.sceneCount(); ++i)
        sceneRead[static_cast<size_t>(i)] = CheckSceneFile(assets, assets.scenePath(i), problems,
                                                           &sceneTypes[static_cast<size_t>(i)]);
    // With an error code `exists` does not throw; a path it cannot examine counts as missing.
    auto missing = [&](const NeededFile& file) {
        std::error_code ec;
        if (std::filesystem::exists(assets.Resolve(file.path), ec)) return false;
        problems.push_back(
            {file.path, file.path + ": missing: the build needs it as " + file.role});
        return true;
    };
    // No types are collected here, since a requirement names a scene by its build index.
    for (const NeededFile& file : options.sceneFiles)
        if (!missing(file)) CheckSceneFile(assets, file.path, problems, nullptr);
    for (const NeededFile& file : options.templateFiles) {
        if (missing(file)) continue;
        try {
            // Called for its errors; the database keeps the template. One that failed under a
            // scene was not kept, so it is read again and reported here too.
            assets.LoadTemplate(file.path);
        } catch (const DataError& e) {
            problems.push_back({file.path, e.what()});
        }
    }
    for (const SceneRequirement& need : options.requirements) {
        const std::string what = need.role + " (component " + need.component + ")";
        if (need.scene < 0 || need.scene >= assets.sceneCount()) {
            problems.push_back({"scenes/build.json", "scenes/build.json: the build has no scene " +
                                                         std::to_string(need.scene) +
                                                         ", which must hold " + what});
            continue;
        }
        const size_t index = static_cast<size_t>(need.scene);
        if (!sceneRead[index]) continue;  // its own problem is reported already
        if (sceneTypes[index].count(need.component)) continue;
        std::string also;
        // The last match wins: if scene 0 lacks the component and scenes 1 and 2 hold it, the hint
        // names scene 2.
        for (size_t other = 0; other < sceneTypes.size(); ++other)
            if (other != index && sceneTypes[other].count(need.component))
                also = " (scene " + std::to_string(other) + " holds one: are the scenes swapped?)";
        problems.push_back(
            {"scenes/build.json", "scenes/build.json: scene " + std::to_string(need.scene) + ", " +
                                      assets.scenePath(need.scene) + ", must hold " + what + also});
    }
    return problems;
}

}  // namespace haul
