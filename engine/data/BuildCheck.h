#pragma once
// The whole build read and checked at once, before anything runs: every scene
// of build.json and any other scene file, every template they place or name,
// the templates code loads by path, and what the game needs of the build
// (which scene holds which component, which files must be there). Every
// problem is collected, not just the first, each naming its file, object,
// component and field as the loader does.
#include <string>
#include <vector>

namespace haul {

class AssetDatabase;
class GameObject;

struct BuildProblem {
    std::string file;     // the file it is in, or "scenes/build.json" for the build itself
    std::string message;  // the whole sentence, starting with the file
};

// A component the game needs in one scene of the build.
struct SceneRequirement {
    int scene = 0;          // build index
    std::string component;  // type name
    std::string role;       // what it is to the game ("the loading manager")
};

// A file the game loads by its path, and what it is to the game.
struct NeededFile {
    std::string path;  // under the assets folder
    std::string role;  // "the start-up objects file"
};

struct BuildCheckOptions {
    // Scene files outside build.json that the program builds (the start-up
    // set); each must be there.
    std::vector<NeededFile> sceneFiles{};
    // Templates that code loads by path rather than a scene naming them
    // (a debug panel, a level placed at run time); each must be there.
    std::vector<NeededFile> templateFiles{};
    std::vector<SceneRequirement> requirements{};
};

// Reads every file the options and build.json name (through the database's
// caches, so what is read here is not read again) and copies each scene once,
// unwoken, to check what only a copy shows. Returns the problems in file
// order: build.json's scenes first, then the options' files, then the
// build's requirements.
std::vector<BuildProblem> CheckBuild(AssetDatabase& assets, const BuildCheckOptions& options);

// The required fields left unset and the component rules broken among loaded
// objects of `file`: "<file>: <object path>: <Type>.<field>: <why>". The
// build check holds every scene copy to them; a scene built on its own (a
// test's rig of a few components) is not.
std::vector<std::string> LoadedComponentProblems(const std::string& file,
                                                 const std::vector<GameObject*>& objects);

}  // namespace haul
