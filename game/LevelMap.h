#pragma once
// A map of the level scene 0 plays, drawn by the game itself: the main
// camera is put high above the level looking straight down, with a narrow
// view so the picture is nearly a plan, the screen's UI is hidden, fog and
// the shadows' reach are opened out to the whole level, and after a few
// frames the picture is written as a PNG and the run ends (`--map FILE`).
//
// The level is what its road, finish and obstacles cover (their LevelPiece
// footprints) and the truck's start, with a margin round it. An obstacle
// on the road gets a red ring, or it would be a speck. The
// level's long side runs up the screen's long side; the picture's top is
// the far end of the road.
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Math.h"

namespace haul {

class LevelMapModule final : public EngineModule {
  public:
    // The picture is taken on frame `frame` (the scene settled and drawn once).
    explicit LevelMapModule(std::string path, int frame = 3);

    void AfterSceneLoad(Engine& engine, Scene& scene) override;
    // Runs before the renderer's own pass (the module is added before it):
    // the camera is placed after every update of the frame.
    void Render(Engine& engine) override;
    void AfterRender(Engine& engine) override;

    bool written() const { return written_; }

  private:
    void Measure(Scene& scene);

    std::string path_;
    int frame_;
    bool measured_ = false;
    bool written_ = false;
    Vec2 min_{0, 0}, max_{0, 0};  // the ground the level covers, (x, z)
};

}  // namespace haul
