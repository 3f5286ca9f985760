#pragma once
// The drive measured on the same stretch of road whatever the level: the
// truck, driven by the drive manager, is put back to its start (the origin,
// facing +z) every `framesPerLap` frames, so it never reaches the first
// obstacle and every level is measured with the rest of its world around it.
#include "engine/core/Engine.h"
#include "engine/core/Transform.h"

namespace haul {

class DriveLap {
  public:
    // After StartTheDrive; puts the truck at its start and runs `settle`
    // frames so the drive is under way before anything is measured.
    DriveLap(Engine& engine, int framesPerLap, int settle);
    // After each measured frame: back to the start at the end of a lap.
    void AfterFrame();
    void Back();

  private:
    Transform& truck_;
    int framesPerLap_;
    int frame_ = 0;
};

}  // namespace haul
