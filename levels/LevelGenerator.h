#pragma once
// The roads past the hand-made levels, made by the game from the same
// pieces (straights, loose planks, narrow bridges, 15- and 30-degree bends,
// broken-off spurs,
// barriers, cones, rocks, sliding gates, islands, trees, the finish) and a
// look of their own (sun, sky, water, islands, trees), seeded by the
// level number alone. The same number makes the same text on every platform
// and build: an integer generator of our own, headings on a 15-degree grid
// with a table of exact constants, positions in whole thousandths of a unit
// printed with three decimals. Every road made is held to the level checks
// (LevelCheck) before it is used; one that fails is made again from the next
// sub-seed.
#include <cstdint>
#include <string>

namespace haul {
class AssetDatabase;
}

// Past this level the difficulty stays where it is.
inline constexpr int kPlateauLevel = 40;
// Sub-seeds tried before a number is given up (none has ever been needed).
inline constexpr int kGenerationAttempts = 16;

// What a level's road is asked to be: the difficulty at its number.
struct LevelDifficulty {
    int roadLength = 0;         // world units of road (straights and bends)
    int obstaclePercent = 0;    // of the straights that can hold one, how many do
    int spurs = 0;              // broken-off ends where the road turns away
    int maxRun = 0;             // most straights between two turns
    int backToBackPercent = 0;  // turns that follow a turn with no straight between
    int narrowestPass = 0;      // the narrowest gap left past obstacles, in thousandths
    int planksPercent = 0;      // of the straights past the start, how many are loose planks
    int narrowPercent = 0;      // of the straights past the start, how many are narrow bridges
    int tightPercent = 0;       // of the turns, how many are tight (30-degree pieces)
    int gatePercent = 0;        // of the obstacle patterns, how many are sliding gates
    int plankLift = 0;          // how far loose planks rise and fall, in thousandths
};
LevelDifficulty DifficultyOf(int number);

// What a made road holds.
struct RoadFigures {
    int roadLength = 0;  // world units of road, straights and bends
    int straights = 0, bends = 0, spurs = 0, obstacles = 0, islands = 0;
    int gates = 0, planks = 0, narrows = 0;  // of the obstacles and of the straights
    int tightBends = 0;                      // of the bends
};

// The template path a generated level is provided under, in this folder.
inline const std::string kGeneratedLevelFolder = "levels/generated/";
std::string GeneratedLevelPath(int number);

// The level file of `number` made from sub-seed `attempt`, unchecked.
std::string GenerateLevelText(int number, int attempt = 0, RoadFigures* figures = nullptr);

// FNV-1a of a level's text: the road's fingerprint, the same on every build.
uint64_t LevelDigest(const std::string& text);
std::string DigestText(uint64_t digest);  // 16 hexadecimal digits

struct GeneratedLevel {
    std::string path;
    uint64_t digest = 0;
    int attempt = 0;  // the sub-seed that passed
    RoadFigures figures;
};

// Makes level `number`, hands it to `assets` under GeneratedLevelPath and
// checks it there, trying the next sub-seed after a failed check. Throws
// DataError (with the last problems) when no attempt passes.
GeneratedLevel GenerateLevel(haul::AssetDatabase& assets, int number);
