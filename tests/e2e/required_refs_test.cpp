// The references the game cannot work without, as the registry declares them
// (`.Required()`): removing any one of them from the shipped scenes stops the
// program at start-up with exit 2, naming the file, the object, the component
// and the field. The cases come from the registry and the real scene files,
// so a field newly declared required is covered without a new line here.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "engine/data/Registry.h"
#include "game/Game.h"
#include "support/HaulRun.h"

namespace haul {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

struct RequiredRef {
    std::string file;       // under assets/
    std::string path;       // the object's path in the scene
    std::string component;  // type
    std::string field;
    std::vector<std::string> where;  // JSON pointer steps to the component
};

// Every required field a scene file sets on its own objects (not inside
// template instances, whose fields live in the template).
void Collect(const Json& objects, const std::string& file, const std::string& parent,
             std::vector<std::string> at, std::vector<RequiredRef>& out) {
    for (size_t i = 0; i < objects.size(); ++i) {
        const Json& o = objects[i];
        if (o.contains("template")) continue;
        const std::string path = parent + (parent.empty() ? "" : "/") + o.value("name", "");
        std::vector<std::string> here = at;
        here.push_back(std::to_string(i));
        if (o.contains("components"))
            for (size_t c = 0; c < o["components"].size(); ++c) {
                const Json& comp = o["components"][c];
                const ComponentType* type =
                    ComponentRegistry::Instance().Find(comp.value("type", ""));
                if (!type) continue;
                for (const FieldInfo& f : type->fields)
                    if (f.isSet && comp.contains(f.name)) {
                        std::vector<std::string> where = here;
                        where.insert(where.end(), {"components", std::to_string(c)});
                        out.push_back({file, path, type->name, f.name, where});
                    }
            }
        if (o.contains("children")) {
            here.push_back("children");
            Collect(o["children"], file, path, here, out);
        }
    }
}

std::vector<RequiredRef> ShippedRequiredRefs() {
    RegisterAllComponents();
    std::vector<RequiredRef> refs;
    const Json build =
        Json::parse(testrun::ReadFile(fs::path(HAUL_TEST_ASSETS) / "scenes/build.json"));
    for (const Json& scene : build["scenes"]) {
        const std::string file = scene.get<std::string>();
        const Json doc = Json::parse(testrun::ReadFile(fs::path(HAUL_TEST_ASSETS) / file));
        Collect(doc["objects"], file, "", {"objects"}, refs);
    }
    return refs;
}

TEST(RequiredReferences, RemovingAnyOneFromTheShippedScenesStopsTheStartNamingIt) {
    const std::vector<RequiredRef> refs = ShippedRequiredRefs();
    // The ones the game is known to need are among them, in both scenes.
    std::set<std::string> names;
    for (const RequiredRef& r : refs) names.insert(r.component + "." + r.field);
    for (const char* needed :
         {"DriveManager.endPoint", "DriveManager.rb", "FillBarController._text",
          "TransportManager.mainCam", "UpgradeSceneController.Items",
          "UpgradeSceneController.Prices", "UpgradeSceneController.moneyText"})
        EXPECT_TRUE(names.count(needed)) << needed;

    testrun::TempDir dir("haul-required");
    fs::copy(HAUL_TEST_ASSETS, dir.path() / "assets", fs::copy_options::recursive);
    for (const RequiredRef& r : refs) {
        SCOPED_TRACE(r.file + ": " + r.path + ": " + r.component + "." + r.field);
        const fs::path scenePath = dir.path() / "assets" / r.file;
        const std::string original = testrun::ReadFile(scenePath.string());
        Json doc = Json::parse(original);
        Json* component = &doc;
        for (const std::string& step : r.where)
            component =
                component->is_array() ? &(*component)[std::stoul(step)] : &(*component)[step];
        component->erase(r.field);
        dir.Write("assets/" + r.file, doc.dump());

        testrun::Outcome run =
            testrun::RunHaul({"--headless", "--frames", "1", "--dt", "0.02", "--assets",
                              (dir.path() / "assets").string(), "--prefs", dir / "prefs.json"},
                             dir.path());
        dir.Write("assets/" + r.file, original);
        ASSERT_TRUE(run.exited) << run.err;
        EXPECT_EQ(run.status, 2) << run.err;
        EXPECT_NE(run.err.find("haul: " + r.file + ": " + r.path + ": " + r.component + "." +
                               r.field + ": must be set"),
                  std::string::npos)
            << run.err;
    }
    EXPECT_GE(refs.size(), 30u);
}

}  // namespace
}  // namespace haul
