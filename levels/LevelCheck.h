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
// (A bend's footprint stops short of its joints, by up to 0.8 for the tight
// one, where its slab goes on to meet the next piece.)
inline constexpr float kTouchTolerance = 1.0f;
// Where the road forks (a broken-off spur going on where the road turns
// away), the branches overlap near the fork: two road pieces may overlap when
// they head apart as branches do (at least kForkMinTurn degrees, at most
// kForkMaxTurn: a piece across the road is no branch) and are at most
// kForkReach joins apart along the road.
inline constexpr float kForkMinTurn = 7.5f;
inline constexpr float kForkMaxTurn = 45.0f;
inline constexpr int kForkReach = 3;
// Obstacles on one piece closer than this along it stand side by side: the
// truck passes them in one gap.
inline constexpr float kSideBySide = 1.0f;
// How many moments of a moving obstacle's cycle are judged.
inline constexpr int kMotionSamples = 24;

// A moving obstacle is a piece with an Oscillator on its moving part (the
// sliding gate's Gate). Its footprint shows it at the peak of the swing (the
// Oscillator's `move` and `turn` fully applied), where it reaches furthest;
// the checks move the footprint with the part through its cycle, turning
// about the part's origin (turns about the vertical only), every moving
// obstacle of the level at the same moment. Such an obstacle is passable
// when at least one of kMotionSamples moments leaves the gap.

// Every problem of the level whose root is `level` (a copy of its template),
// one message each: "<file>: <object path>: <field>: what is wrong". Empty
// for a good level.
std::vector<std::string> FindLevelProblems(const haul::GameObject& level, const std::string& file);

// Reads level template `path` through `assets` into a scratch scene and
// checks it; throws DataError with its problems on a bad one. A template
// that passed is not checked again while the assets keep it, so a reload of
// the same level costs nothing.
void CheckLevel(haul::AssetDatabase& assets, const std::string& path);
