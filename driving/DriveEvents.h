#pragma once
#include "engine/data/FieldTypes.h"

// The states of the drive, stored as an int in dumps.
enum class DriveEvents : int {
    Idle = 0,     // nothing is driven: before the drive and after the finish
    Driving = 1,  // the truck moves under the lever and the steering
    HitBack = 2,  // a knock-back is running
    Finish = 3,   // the end point was reached; the finish runs on the next frame
};

// The values a field of this type may hold in data (the codec every field shares checks them).
template <>
struct haul::EnumRange<DriveEvents> {
    static constexpr int min = 0, max = 3;
};
