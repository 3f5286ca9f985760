#pragma once
// The rules a level's road keeps, read from its pieces (LevelPiece): one
// finish holding the "EndPoint", a known piece for every child of the level,
// road and finish pieces that only touch (or fork), a finish reached from the
// truck's start along touching road, and a gap past every obstacle wider than
// the truck with room to spare. Hand-made files and generated roads are held
// to the same rules.
#include <string>
#include <vector>

#include "engine/core/Math.h"

namespace haul {
class AssetDatabase;
class GameObject;
}  // namespace haul

// The truck's width and the room a pass needs beside it: a gap past an
// obstacle must be wider than the two together.
inline constexpr float kTruckWidth = 2.1f;
inline constexpr float kPassMargin = 0.6f;
// Footprints this close (apart, or into each other) only touch: road pieces
// that touch are joined, and may go this far into one another at a joint.
inline constexpr float kTouchTolerance = 0.75f;
// Where the road forks (a broken-off spur going on where the road turns
// away), the branches overlap near the fork: two road pieces may overlap when
// they head at least this many degrees apart and are at most kForkReach joins
// apart along the road.
inline constexpr float kForkMinTurn = 7.5f;
inline constexpr int kForkReach = 3;
// Obstacles on one piece closer than this along it stand side by side: the
// truck passes them in one gap.
inline constexpr float kSideBySide = 1.0f;
// How many moments of a moving obstacle's cycle are judged.
inline constexpr int kMotionSamples = 24;

// Where a moving obstacle's footprint is at a moment of its cycle: its
// centre in the piece's own units (x across, z along; in place of the
// LevelPiece's offset) and its turn about the vertical, in degrees, against
// how the piece lies in the file.
struct PiecePose {
    haul::Vec2 offset{0, 0};
    float turnDegrees = 0;
};

// A hazard on a timed, repeating motion (a swinging barrier, a sliding gate)
// has a component that also derives from this, on its piece or under it. The
// checks judge such an obstacle at kMotionSamples moments of its cycle, every
// other moving obstacle taken at the same moment: the road is passable when
// at least one of them leaves the gap.
class MovingPiece {
  public:
    virtual ~MovingPiece() = default;
    // One cycle, in seconds; not above 0 is judged where it stands.
    virtual float CyclePeriod() const = 0;
    virtual PiecePose PoseAt(float seconds) const = 0;
};

// Every problem of the level whose root is `level` (a copy of its template),
// one message each: "<file>: <object path>: <field>: what is wrong". Empty
// for a good level.
std::vector<std::string> FindLevelProblems(const haul::GameObject& level, const std::string& file);

// Reads level template `path` through `assets` into a scratch scene and
// checks it; throws DataError with its problems on a bad one. A template
// that passed is not checked again while the assets keep it, so a reload of
// the same level costs nothing.
void CheckLevel(haul::AssetDatabase& assets, const std::string& path);
