#pragma once

// The states of the drive, stored as an int in dumps.
enum class DriveEvents : int {
    Idle = 0,     // nothing is driven: before the drive and after the finish
    Driving = 1,  // the truck moves under the lever and the steering
    HitBack = 2,  // a knock-back is running
    Finish = 3,   // the end point was reached; the finish runs on the next frame
};
