#include "levels/LevelProgress.h"

#include <algorithm>
#include <optional>
#include <string>

#include "engine/core/Log.h"
#include "engine/data/Prefs.h"

namespace {
constexpr const char* kLevelKey = "Level";

std::optional<int> g_asked;  // --level, until a finish moves on
int g_attempt = 1;
bool g_retrying = false;
// The out-of-range stored value warned about, so it is said once.
std::optional<int> g_warnedAbout;
}  // namespace

int LevelProgress::Stored() {
    // Without a store (a tool, a test of one scene) every run is a first one.
    if (!haul::Prefs::Current()) return 1;
    const int stored = haul::Prefs::GetInt(kLevelKey, 1);
    const int level = std::clamp(stored, 1, kMaxLevel);
    if (level != stored && g_warnedAbout != stored) {
        g_warnedAbout = stored;
        haul::Log::Info("saved progress: \"Level\" " + std::to_string(stored) +
                        " is not a level; playing level " + std::to_string(level));
    }
    return level;
}

int LevelProgress::Current() {
    return g_asked ? *g_asked : Stored();
}

void LevelProgress::StartAt(int level) {
    g_asked = std::clamp(level, 1, kMaxLevel);
    g_attempt = 1;
    g_retrying = false;
}

void LevelProgress::Complete(int level, int money) {
    const int next = std::min(level, kMaxLevel - 1) + 1;
    haul::Prefs::SetInts({{"Money", money}, {kLevelKey, next}});
    if (g_asked) g_asked = next;
    g_attempt = 1;
    g_retrying = false;
}

void LevelProgress::Fail() {
    ++g_attempt;
    g_retrying = true;
}

int LevelProgress::attempt() {
    return g_attempt;
}

bool LevelProgress::retrying() {
    return g_retrying;
}

uint32_t LevelProgress::TrySeed(uint32_t seed, int level, int attempt) {
    // splitmix64's finaliser over the three numbers: nearby seeds, levels
    // and tries give unrelated streams.
    uint64_t z = (static_cast<uint64_t>(seed) << 32) ^
                 (static_cast<uint64_t>(static_cast<uint32_t>(level)) << 12) ^
                 static_cast<uint64_t>(static_cast<uint32_t>(attempt));
    z += 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    return static_cast<uint32_t>(z ^ (z >> 32));
}

void LevelProgress::Reset() {
    g_asked.reset();
    g_attempt = 1;
    g_retrying = false;
    g_warnedAbout.reset();
}
