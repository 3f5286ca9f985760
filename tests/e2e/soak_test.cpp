// The soak: many whole runs of the game in one process, the way a host that
// restarts the game without exiting would make them. Each run loads five
// items onto the truck, starts the drive and drives on; every run must end
// with the same objects, components and routines as the first, none left
// once it is shut down, no error logged, and the heap as flat as it was.
#include <gtest/gtest.h>
#include <malloc.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "game/App.h"
#include "game/CommandLine.h"
#include "loading/LoadingTestSupport.h"
#include "support/HaulRun.h"

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's own count (mallinfo does not see its heap); GCC ships no header for it.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace haul {
namespace {

namespace fs = std::filesystem;

// Bytes the program holds on the heap now.
size_t HeapInUse() {
#if defined(__SANITIZE_ADDRESS__)
    return __sanitizer_get_current_allocated_bytes();
#else
    return mallinfo2().uordblks;
#endif
}

// Five drops on the truck's bed from the first item button, then the drive.
std::string WholeRunScript() {
    loadingtest::LoadingScene scene;
    const Vec3 spots[] = {{-0.45f, 3.2f, -1.75f},
                          {0.45f, 3.2f, -1.75f},
                          {-0.45f, 3.2f, -0.5f},
                          {0.45f, 3.2f, -0.5f},
                          {0, 3.2f, 0.35f}};
    auto point = [](Vec2 p) {
        return "[" + std::to_string(p.x) + ", " + std::to_string(p.y) + "]";
    };
    auto line = [](int f, const std::string& event) {
        return "{\"frame\": " + std::to_string(f) + ", " + event + "}\n";
    };
    const Vec2 from =
        loadingtest::LoadingScene::FingerAbove(scene.manager().objSpawnPos->position());
    std::string script;
    int frame = 10;
    for (const Vec3& spot : spots) {
        script += line(frame, "\"tap\": \"ItemButton#0\"");
        script += line(frame + 3, "\"down\": " + point(from));
        script +=
            line(frame + 4, "\"move\": " + point(loadingtest::LoadingScene::FingerAbove(spot)));
        script += line(frame + 5, "\"up\": true");
        frame += 30;
    }
    script += line(frame + 10, "\"tap\": \"StartDriveButton\"");
    return script;
}

struct RunEnd {
    int sceneObjects = 0;
    int persistentObjects = 0;
    int routines = 0;
    size_t liveObjects = 0;  // objects and components, before shutdown
    int errors = 0;
    size_t cargo = 0;  // items spawned and kept
    bool driving = false;
    bool operator==(const RunEnd&) const = default;
};

std::ostream& operator<<(std::ostream& os, const RunEnd& r) {
    return os << "{objects " << r.sceneObjects << "+" << r.persistentObjects << ", routines "
              << r.routines << ", live " << r.liveObjects << ", errors " << r.errors << ", cargo "
              << r.cargo << (r.driving ? ", driving" : ", loading") << "}";
}

class Soak : public ::testing::Test {
  protected:
    Soak() { Log::SetStderr(false); }
    ~Soak() override {
        Log::SetStderr(true);
        Log::SetFile("");
    }

    // One whole run from a fresh prefs file; the state it ends in.
    RunEnd WholeRun(const std::string& script, int frames) {
        fs::remove_all(dir_.path() / "p");
        std::vector<std::string> args =
            testrun::HeadlessArgs(11, frames, dir_ / "p/prefs.json", {"--script", script});
        CommandLineError error;
        std::optional<CommandLine> cl = ParseCommandLine(args, error);
        if (!cl) throw std::runtime_error(error.message);
        auto app = std::make_unique<App>(*cl);
        RunEnd end;
        if (app->Init()) {
            ADD_FAILURE() << "the run did not start";
            return end;
        }
        while (app->Frame()) {
        }
        Engine& engine = *app->engine();
        end.sceneObjects = engine.scene().objectCount();
        end.persistentObjects = engine.persistentScene().objectCount();
        end.routines = engine.routineCount();
        end.liveObjects = Object::LiveCount();
        end.errors = Log::ErrorCount();
        if (TransportManager* manager = TransportManager::handle.Get()) {
            end.cargo = manager->allSpawnedObjectList.size();
            end.driving = manager->driveReady;
        }
        EXPECT_EQ(app->Shutdown(), 0);
        return end;
    }

    testrun::TempDir dir_{"haul-soak"};
};

TEST_F(Soak, WholeRunsEndAlikeAndLeaveNothingBehind) {
    constexpr int kWarmUp = 10;
    constexpr int kRuns = 30;
    constexpr int kFrames = 600;
    const std::string script = dir_ / "run.jsonl";
    std::ofstream(script) << WholeRunScript();
    const size_t liveBefore = Object::LiveCount();

    RunEnd first = WholeRun(script, kFrames);
    EXPECT_EQ(first.errors, 0);
    EXPECT_EQ(first.cargo, 5u);
    EXPECT_TRUE(first.driving) << first;
    std::cout << "first run ends with " << first << "\n";
    EXPECT_GT(first.sceneObjects, 50);  // the loading scene, with its cargo aboard
    EXPECT_EQ(Object::LiveCount(), liveBefore);
    // Caches and the spare capacity of long-lived tables (object slots,
    // routine frames, sprites) settle over the first runs, by a few hundred
    // bytes at a time; from there the heap must stay put.
    for (int run = 1; run < kWarmUp; ++run) EXPECT_EQ(WholeRun(script, kFrames), first);
    const size_t heapAfterWarmUp = HeapInUse();
    for (int run = kWarmUp; run < kRuns; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        EXPECT_EQ(WholeRun(script, kFrames), first);
        EXPECT_EQ(Object::LiveCount(), liveBefore);
    }
    const long long growth =
        static_cast<long long>(HeapInUse()) - static_cast<long long>(heapAfterWarmUp);
    std::cout << "heap after " << kRuns - kWarmUp << " more runs: " << growth << " bytes more\n";
    // A leaked scene, body, routine frame or log line per run (hundreds of
    // bytes to kilobytes each) fails this; a few bytes per run would not show.
    EXPECT_LT(growth, 8 * 1024) << "the heap grew by " << growth << " bytes over "
                                << kRuns - kWarmUp << " runs";
}

}  // namespace
}  // namespace haul
