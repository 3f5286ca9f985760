#pragma once
#include <cstdint>

// The level a run plays, kept across scene loads for the whole process.
//
// The player's level is "Level" in the preference store (1 when absent). A
// finish moves it on by one in the same commit as its money, so a crash can
// neither pay a level twice nor lose one; a fall plays the same level again.

// The highest level number; a stored or asked-for number past it plays it.
inline constexpr int kMaxLevel = 1000000;

class LevelProgress {
  public:
    // The level this run plays: the one asked for (StartAt) until a finish
    // moves on, else the stored one.
    static int Current();
    // Plays `level` from now on without writing it (a --level flag); the
    // store learns of it only when a finish commits the next one.
    static void StartAt(int level);

    // The stored level: "Level", 1 when absent. A value below 1 plays as 1
    // (past kMaxLevel as kMaxLevel) with one warning; the file keeps it until
    // the game writes the key.
    static int Stored();

    // A finish of `level`: commits `money` and the level after it together,
    // and plays that level from now on. A second finish of the same try
    // commits the same level again, never one further.
    static void Complete(int level, int money);
    // A fall: the same level is tried again.
    static void Fail();

    // Tries of the current level so far, this one included (1 on the first).
    static int attempt();
    // The last try of this level ended in a fall.
    static bool retrying();

    // The seed of a try's random draws (item prices and stock) in a run
    // seeded with `seed`: made from the seed, the level and the try, so a
    // change to one level leaves every other level's draws as they were,
    // and a try after a fall draws anew. The program seeds scene 0 with it
    // for the current level and try.
    static uint32_t TrySeed(uint32_t seed, int level, int attempt);

    // Forgets everything (tests, and a new store).
    static void Reset();
};
