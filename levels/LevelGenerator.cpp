#include "levels/LevelGenerator.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <map>
#include <vector>

#include "engine/core/DataError.h"
#include "engine/data/Assets.h"
#include "levels/LevelCheck.h"

namespace {

using i64 = int64_t;

// Lengths are whole thousandths of a world unit; every sum and product is
// an integer, so no build or processor can round them differently.
constexpr i64 kUnit = 1000;

// sin(15 k degrees) for k = 0..6, times 10^9: the only angles a road takes.
constexpr i64 kTrig = 1000000000;
constexpr i64 kSin[7] = {0, 258819045, 500000000, 707106781, 866025404, 965925826, 1000000000};

// Headings are k x 15 degrees from +z towards +x, k in -6..6: a road never
// turns back on itself.
constexpr int kMaxHeading = 6;

i64 SinOf(int k) {
    return k >= 0 ? kSin[k] : -kSin[-k];
}
i64 CosOf(int k) {
    return kSin[kMaxHeading - std::abs(k)];
}

// d x f / 10^9, rounded half away from zero.
i64 Scaled(i64 d, i64 f) {
    const i64 p = d * f;
    return p >= 0 ? (p + kTrig / 2) / kTrig : -((-p + kTrig / 2) / kTrig);
}

struct Point {
    i64 x = 0, z = 0;
};

// `d` ahead along heading k, and `d` to its right.
Point Ahead(Point p, int k, i64 d) {
    return {p.x + Scaled(d, SinOf(k)), p.z + Scaled(d, CosOf(k))};
}
Point Right(Point p, int k, i64 d) {
    return {p.x + Scaled(d, CosOf(k)), p.z - Scaled(d, SinOf(k))};
}

// A number of thousandths as the text of its units, three decimals.
std::string Units(i64 v) {
    char text[32];
    const i64 a = v < 0 ? -v : v;
    std::snprintf(text, sizeof text, "%s%lld.%03lld", v < 0 ? "-" : "",
                  static_cast<long long>(a / kUnit), static_cast<long long>(a % kUnit));
    return text;
}

// splitmix64: small, fast, and the same on every machine. At most one draw
// in a call's arguments: compilers order the arguments as they like.
class Random {
  public:
    explicit Random(uint64_t seed) : state_(seed) {}
    uint64_t Next() {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // lo..hi, both included.
    int Between(int lo, int hi) {
        return lo + static_cast<int>(Next() % static_cast<uint64_t>(hi - lo + 1));
    }
    bool Percent(int p) { return Between(0, 99) < p; }
    int Side() { return Percent(50) ? 1 : -1; }

  private:
    uint64_t state_;
};

struct Knot {
    int level, value;
};

// Straight lines between the knots; the ends hold beyond them.
int Ramp(int number, std::initializer_list<Knot> knots) {
    const Knot* k = knots.begin();
    if (number <= k->level) return k->value;
    for (; k + 1 != knots.end(); ++k) {
        const Knot &a = k[0], &b = k[1];
        if (number <= b.level)
            return a.value + (b.value - a.value) * (number - a.level) / (b.level - a.level);
    }
    return k->value;
}

// A look: the light and the colours of a place.
struct Look {
    const char* sun;
    const char* intensity;
    const char* ambient;
    int elevation, azimuth;
    const char* water;
    const char* island;
    const char* crown;
    const char* crownTop;
    const char* skyTop;
    const char* skyHorizon;
};

constexpr Look kLooks[] = {
    // noon, morning, evening, overcast, tropical, autumn, moonlit dusk
    {"#fff6e5", "1.0", "[0.45, 0.5, 0.6, 1]", 52, -35, "#3b8fd6", "#6aa84f", "#3aa655", "#46b964",
     "#4a9be8", "#cfe9fb"},
    {"#ffe2b8", "0.9", "[0.42, 0.45, 0.55, 1]", 28, 40, "#4a9fd8", "#7cb35a", "#4caf50", "#66bb6a",
     "#6fa8dc", "#fde6c8"},
    {"#ffc38a", "0.85", "[0.5, 0.42, 0.45, 1]", 20, -62, "#33689f", "#8a9a4a", "#6b8e23", "#8fae3a",
     "#3d5a99", "#f6b27a"},
    {"#e8edf2", "0.8", "[0.55, 0.58, 0.62, 1]", 62, -18, "#5b8fa8", "#5f8f55", "#2e7d4f", "#3c9160",
     "#8796a8", "#d5dde5"},
    {"#fffbe8", "1.1", "[0.4, 0.5, 0.55, 1]", 66, 12, "#1fb5c9", "#d9c27a", "#2fa84f", "#5cc46e",
     "#2f9fe8", "#bdf1f7"},
    {"#ffe9c7", "0.95", "[0.48, 0.45, 0.42, 1]", 38, -80, "#3d7fa6", "#b07a3c", "#d9822b",
     "#e8a33d", "#5d8fc4", "#f3dcb8"},
    {"#dfe6ff", "0.75", "[0.38, 0.42, 0.6, 1]", 24, 70, "#2c4f8a", "#55705a", "#2f6e5a", "#3f8a70",
     "#27306b", "#8f7fb8"},
};

enum class Kind { Straight, Bend, Spur, Finish };

// A piece of road laid, for placing what goes beside it.
struct Laid {
    Kind kind;
    Point centre;
    int heading;
    i64 radius;              // reach of its ground from the centre
    bool obstacles = false;  // a straight that may hold an obstacle
    bool afterTurn = false;  // the first straight out of a bend
    bool planks = false;     // a straight of loose planks
};

constexpr i64 kStraightLength = 10 * kUnit;
constexpr i64 kBendLength = 4 * kUnit;  // a bend's joints are 2 either side of its centre
// A 30-degree step's length along the road: shorter than its slab, so its
// ends meet the pieces either side within the checks' join.
constexpr i64 kTightBendLength = 4200;

class Builder {
  public:
    Builder(int number, int attempt)
        : number_(number),
          rng_((static_cast<uint64_t>(number) << 16) ^ static_cast<uint64_t>(attempt) ^
               0x6C6576656C67656Eull),
          d_(DifficultyOf(number)),
          look_(kLooks[rng_.Between(0, static_cast<int>(sizeof kLooks / sizeof kLooks[0]) - 1)]) {}

    std::string Make(RoadFigures* figures) {
        Sun();
        Road();
        Obstacles();
        Islands();
        FinishTrees();
        Water();
        if (figures) *figures = figures_;
        std::string text = "{\"object\": {\"name\": \"Level\",\n \"children\": [\n";
        for (size_t i = 0; i < lines_.size(); ++i)
            text += "   " + lines_[i] + (i + 1 < lines_.size() ? ",\n" : "\n");
        text += " ]}}\n";
        return text;
    }

  private:
    static std::string Position(Point p, const char* y = "0") {
        return "\"position\": [" + Units(p.x) + ", " + y + ", " + Units(p.z) + "]";
    }
    static std::string Rotation(int k) {
        return "\"rotation\": [0, " + std::to_string(15 * k) + ", 0]";
    }
    std::string Name(const char* base) { return base + std::to_string(counts_[base]++); }

    void Place(const char* templ, const std::string& name, Point p, int k,
               const std::string& more = "", const char* y = "0") {
        lines_.push_back("{\"template\": \"templates/" + std::string(templ) +
                         ".json\", \"name\": \"" + name + "\", " + Position(p, y) + ", " +
                         Rotation(k) + (more.empty() ? "" : ", " + more) + "}");
    }

    void Sun() {
        const int azimuth = look_.azimuth + rng_.Between(-15, 15);
        lines_.push_back(
            "{\"name\": \"Sun\", \"rotation\": [" + std::to_string(look_.elevation) + ", " +
            std::to_string(azimuth) + ", 0], \"components\": [{\"type\": \"Light\", \"color\": \"" +
            look_.sun + "\", \"intensity\": " + look_.intensity +
            ", \"ambient\": " + look_.ambient + "}, {\"type\": \"LevelPiece\", \"kind\": 4}]}");
        lines_.push_back(
            std::string("{\"name\": \"Sky\", \"components\": [{\"type\": \"LevelLook\", ") +
            "\"skyTop\": \"" + look_.skyTop + "\", \"skyHorizon\": \"" + look_.skyHorizon +
            "\"}, {\"type\": \"LevelPiece\", \"kind\": 4}]}");
    }

    void Straight(bool mayHoldObstacle) {
        const Point centre = Ahead(at_, heading_, kStraightLength / 2);
        // Loose planks shake the cargo and a narrow bridge leaves the truck
        // 1.45 either side; neither holds anything else.
        // Out of a bend the truck is still turning: after a tight turn or
        // an S the first straight is plain road and holds nothing. A
        // bridge comes after a clear straight, so the truck arrives on it
        // lined up, and the straight after it holds nothing, so it leaves
        // with room to steer.
        const bool afterTurn = !laid_.empty() && laid_.back().kind == Kind::Bend;
        // Planks come in stretches: one more after planks is twice as likely.
        const bool afterPlanks = !laid_.empty() && laid_.back().planks;
        const bool planks =
            mayHoldObstacle && !(afterTurn && hardTurn_) &&
            rng_.Percent(afterPlanks ? std::min(100, 2 * d_.planksPercent) : d_.planksPercent);
        const bool narrow = mayHoldObstacle && !afterTurn && !planks &&
                            laid_.back().kind == Kind::Straight && rng_.Percent(d_.narrowPercent);
        if (narrow) laid_.back().obstacles = false;
        const bool afterNarrow = narrowLast_;
        narrowLast_ = narrow;
        if (planks) {
            Place("road/planks", Name("Planks"), centre, heading_, PlankLift());
            ++figures_.planks;
        } else if (narrow) {
            Place("road/narrow", Name("Narrow"), centre, heading_);
            ++figures_.narrows;
        } else {
            Place("road/straight", Name("Straight"), centre, heading_);
        }
        laid_.push_back(
            {Kind::Straight, centre, heading_, 6403,
             mayHoldObstacle && !planks && !narrow && !afterNarrow && !(afterTurn && hardTurn_),
             afterTurn, planks});
        at_ = Ahead(centre, heading_, kStraightLength / 2);
        ++figures_.straights;
        figures_.roadLength += 10;
    }

    // The planks' swing of this level, each of the eight boards of a piece.
    std::string PlankLift() const {
        std::string text = "\"overrides\": {";
        for (int i = 0; i < 8; ++i)
            text += std::string(i ? ", " : "") + "\"Plank" + std::to_string(i) +
                    ":Oscillator\": {\"move\": [0, " + Units(d_.plankLift) + ", 0]}";
        return text + "}";
    }

    // One step of a bend: 15 degrees on a wide one, 30 on a tight one.
    void Bend(int turn, bool tight) {
        const i64 length = tight ? kTightBendLength : kBendLength;
        heading_ += tight ? 2 * turn : turn;
        const Point centre = Ahead(at_, heading_, length / 2);
        Place(tight ? "road/bend_tight" : "road/bend", Name("Bend"), centre, heading_);
        laid_.push_back({Kind::Bend, centre, heading_, 4600});
        at_ = Ahead(centre, heading_, length / 2);
        ++figures_.bends;
        if (tight) ++figures_.tightBends;
        figures_.roadLength += 4;
    }

    // The road goes on straight where it turns away, and breaks off.
    void Spur() {
        const Point centre = Ahead(at_, heading_, 4 * kUnit);
        Place("road/edge", Name("Spur"), centre, heading_);
        laid_.push_back({Kind::Spur, Ahead(centre, heading_, -kUnit), heading_, 5000});
        ++figures_.spurs;
        // The straight it leaves stays clear: the choice there is the spur.
        for (auto it = laid_.rbegin(); it != laid_.rend(); ++it)
            if (it->kind == Kind::Straight) {
                it->obstacles = false;
                break;
            }
    }

    void Turn(int side) {
        const int room = side > 0 ? kMaxHeading - heading_ : kMaxHeading + heading_;
        // A quarter turn at most at a time.
        const int most = std::min(room, 6);
        // A tight turn is one to three 30-degree steps; a spur leaves only
        // where the road turns wide.
        hardTurn_ = most >= 2 && rng_.Percent(d_.tightPercent);
        if (hardTurn_) {
            const int steps = rng_.Between(1, most / 2);
            for (int i = 0; i < steps; ++i) Bend(side, true);
            return;
        }
        const int pieces = most >= 2 ? rng_.Between(2, most) : most;
        const bool afterStraight = !laid_.empty() && laid_.back().kind == Kind::Straight;
        // More likely once half the road is laid, so the level's spurs come.
        const int chance = 2 * figures_.roadLength > d_.roadLength ? 90 : 45;
        if (spursLeft_ > 0 && afterStraight && pieces >= 3 && rng_.Percent(chance)) {
            Spur();
            --spursLeft_;
        }
        for (int i = 0; i < pieces; ++i) Bend(side, false);
    }

    int TurnSide() {
        if (heading_ >= kMaxHeading) return -1;
        if (heading_ <= -kMaxHeading) return 1;
        if (heading_ == 0) return rng_.Side();
        // Back towards straight ahead more often the further off it the road is.
        const int back = heading_ > 0 ? -1 : 1;
        return rng_.Percent(50 + 7 * std::abs(heading_)) ? back : -back;
    }

    void Road() {
        // Behind the truck and under it, as every level starts, then a run
        // straight out of the yard.
        at_ = {0, -26 * kUnit};
        for (int i = 0; i < 3; ++i) Straight(false);
        for (int i = 0; i < 4; ++i) Straight(i > 0);
        spursLeft_ = d_.spurs;
        const int target = d_.roadLength - 20;  // the last run before the finish
        int lastSide = 0;
        while (figures_.roadLength < target) {
            int side = TurnSide();
            const int room = side > 0 ? kMaxHeading - heading_ : kMaxHeading + heading_;
            if (room == 0) side = -side;
            Turn(side);
            lastSide = side;
            if (rng_.Percent(d_.backToBackPercent)) {
                // An S: straight into the other way, no straight between.
                const int other = -lastSide;
                const int otherRoom = other > 0 ? kMaxHeading - heading_ : kMaxHeading + heading_;
                if (otherRoom >= 2) {
                    Turn(other);
                    hardTurn_ = true;
                }
            }
            const int run = rng_.Between(1, d_.maxRun);
            for (int i = 0; i < run; ++i) Straight(true);
        }
        Straight(true);
        Straight(false);
        finish_ = Ahead(at_, heading_, 9 * kUnit);
        lines_.push_back("{\"template\": \"templates/road/finish.json\", \"name\": \"Finish\", " +
                         Position(finish_) + ", " + Rotation(heading_) + "}");
        laid_.push_back({Kind::Finish, Ahead(finish_, heading_, 2 * kUnit), heading_, 17805});
    }

    // One pattern of obstacles across a straight, in its own frame: x across
    // (to its right), z along, from its centre.
    void Obstacle(const char* templ, const char* base, const Laid& s, i64 x, i64 z, int turn = 0) {
        Place(templ, Name(base), Right(Ahead(s.centre, s.heading, z), s.heading, x),
              s.heading + turn);
        ++figures_.obstacles;
    }

    // The straight laid_[i] has a bend right before it and right after it
    // (a spur that leaves where the next turns is not road ahead).
    bool Lone(size_t i) const {
        size_t next = i + 1;
        while (next < laid_.size() && laid_[next].kind == Kind::Spur) ++next;
        return i > 0 && laid_[i - 1].kind == Kind::Bend && next < laid_.size() &&
               laid_[next].kind == Kind::Bend;
    }

    void Obstacles() {
        int slalom = 0;         // the side a rock goes on the next straight, 0 for none
        bool previous = false;  // the straight before holds obstacles
        for (size_t i = 0; i < laid_.size(); ++i) {
            const Laid& s = laid_[i];
            if (s.kind != Kind::Straight) {
                slalom = 0;
                continue;
            }
            if (slalom != 0 && s.obstacles) {
                const i64 x = slalom * 100 * rng_.Between(18, 24);
                Obstacle("road/rock", "Rock", s, x, 100 * rng_.Between(5, 30));
                slalom = 0;
                previous = true;
                continue;
            }
            slalom = 0;
            // A straight after one with obstacles stays clear, so the truck
            // has room to come back across before the next.
            const bool after = previous;
            previous = false;
            if (after || !s.obstacles || !rng_.Percent(d_.obstaclePercent)) continue;
            previous = true;
            const int side = rng_.Side();
            // Out of a bend what stands in the way does so in the far half.
            const i64 z = 100 * rng_.Between(s.afterTurn ? 5 : -25, 25);
            // Harder patterns join in as the levels go on.
            enum { kCones, kBarrier, kRock, kNarrow, kGate, kSlalom };
            std::vector<int> kinds{kCones, kBarrier};
            if (number_ >= 3) kinds.push_back(kRock);
            // A narrow pass needs a straight on at least one side of its
            // own: on a lone straight between two turns the truck comes
            // out of the first still turning, meets the pass in the far
            // half, and has no room left to line up for it before the next.
            if (number_ >= 6 && !Lone(i)) kinds.push_back(kNarrow);
            if (number_ >= 13) kinds.push_back(kSlalom);
            // The moving gate comes more often as the levels rise.
            const bool gate = number_ >= 6 && rng_.Percent(d_.gatePercent);
            const int kind = gate ? kGate
                                  : kinds[static_cast<size_t>(
                                        rng_.Between(0, static_cast<int>(kinds.size()) - 1))];
            switch (kind) {
                case kCones: {  // two cones by one edge
                    const i64 x = side * 100 * rng_.Between(26, 34);
                    Obstacle("road/cone", "Cone", s, x, z - 800);
                    Obstacle("road/cone", "Cone", s, x, z + 800);
                    break;
                }
                case kBarrier:  // a barrier across one side
                    Obstacle("road/barrier", "Barrier", s, side * 50 * rng_.Between(34, 47), z);
                    break;
                case kRock:  // a rock off the middle
                    Obstacle("road/rock", "Rock", s, side * 100 * rng_.Between(6, 24), z);
                    break;
                case kGate: {
                    // A sliding gate from either side, starting anywhere in
                    // its swing; fully in, it leaves 3.4 free.
                    const int from = side > 0 ? 0 : 12;  // turned half round: from the right
                    char phase[64];
                    std::snprintf(phase, sizeof phase,
                                  "\"overrides\": {\"Gate:Oscillator\": {\"phase\": 0.%02d}}",
                                  5 * rng_.Between(0, 19));
                    Place("road/sliding_gate", Name("SlidingGate"), s.centre, s.heading + from,
                          phase);
                    ++figures_.obstacles;
                    ++figures_.gates;
                    break;
                }
                case kNarrow: {
                    // A narrow pass: a barrier on one side, cones on the
                    // other, the gap between them no less than the level's
                    // narrowest.
                    // (Cones by the edge leave at most 3.9.)
                    const int narrowest = std::min(d_.narrowestPass / 100, 37);
                    const i64 pass = 100 * rng_.Between(narrowest, std::min(39, narrowest + 8));
                    const i64 cone = side * (700 - pass - 360);
                    Obstacle("road/barrier", "Barrier", s, side * 2350, z);
                    Obstacle("road/cone", "Cone", s, cone, z - 500);
                    Obstacle("road/cone", "Cone", s, cone, z + 500);
                    break;
                }
                default:  // kSlalom
                    // A slalom: a barrier early on this straight, a rock on
                    // the other side late on the next, room to swing across
                    // between them.
                    Obstacle("road/barrier", "Barrier", s, side * 2350,
                             100 * rng_.Between(-35, -25));
                    slalom = -side;
                    break;
            }
        }
    }

    bool Clear(Point c, i64 radius) const {
        // Out of the loading yard, clear of the road and of other islands.
        if (c.z - radius < 16 * kUnit) return false;
        auto apart = [&](Point o, i64 reach) {
            const i64 dx = c.x - o.x, dz = c.z - o.z;
            return dx * dx + dz * dz >= reach * reach;
        };
        for (const Laid& l : laid_)
            if (!apart(l.centre, radius + l.radius + 1500)) return false;
        for (const auto& [p, r] : islands_)
            if (!apart(p, radius + r + 1000)) return false;
        return true;
    }

    void Islands() {
        const int count = 3 + figures_.roadLength / 120;
        std::vector<size_t> road;
        for (size_t i = 0; i < laid_.size(); ++i)
            if (laid_[i].kind == Kind::Straight || laid_[i].kind == Kind::Bend) road.push_back(i);
        for (int n = 0, tries = 0; n < count && tries < 12 * count; ++tries) {
            const Laid& by = laid_[road[static_cast<size_t>(
                rng_.Between(0, static_cast<int>(road.size()) - 1))]];
            const int side = rng_.Side();
            const i64 sx = 1000 * rng_.Between(7, 10), sz = 1000 * rng_.Between(5, 8);
            const Point c = Right(by.centre, by.heading, side * 1000 * rng_.Between(12, 18));
            const i64 radius = (sx + sz) / 2;
            if (!Clear(c, radius)) continue;
            islands_.push_back({c, radius});
            const std::string island = Name("Island");
            Place("scenery/island", island, c, by.heading,
                  "\"scale\": [" + Units(sx) + ", 1.2, " + Units(sz) +
                      "], \"overrides\": {\":MeshRenderer\": {\"color\": \"" + look_.island +
                      "\"}}",
                  "-0.62");  // their top at y = -0.02, below the road's
            const Point tree = Right(c, by.heading, -side * sx / 5);
            Tree(Name("IslandTree"), tree, "1.1");
            if (rng_.Percent(60))
                Place("road/rock", Name("IslandRock"), Right(c, by.heading, side * sx / 4),
                      by.heading + 2 * rng_.Between(0, 3));
            ++n;
        }
        figures_.islands = static_cast<int>(islands_.size());
    }

    void Tree(const std::string& name, Point p, const char* scale) {
        Place("scenery/tree", name, p, 0,
              std::string("\"scale\": ") + scale +
                  ", \"overrides\": {\"Crown:MeshRenderer\": {\"color\": \"" + look_.crown +
                  "\"}, \"CrownTop:MeshRenderer\": {\"color\": \"" + look_.crownTop + "\"}}");
    }

    void FinishTrees() {
        // Beside the finish ground, as the hand-made levels have them.
        constexpr struct {
            i64 across, along;
            const char* scale;
        } kTrees[] = {{-10000, 6000, "1.2"},
                      {10000, 5000, "1.0"},
                      {-11000, -6000, "0.9"},
                      {11000, -7000, "1.3"}};
        for (const auto& t : kTrees)
            Tree(Name("FinishTree"), Right(Ahead(finish_, heading_, t.along), heading_, t.across),
                 t.scale);
    }

    void Water() {
        i64 minX = 0, maxX = 0, minZ = 0, maxZ = 0;
        for (const Laid& l : laid_) {
            minX = std::min(minX, l.centre.x);
            maxX = std::max(maxX, l.centre.x);
            minZ = std::min(minZ, l.centre.z);
            maxZ = std::max(maxZ, l.centre.z);
        }
        const Point centre{(minX + maxX) / 2, (minZ + maxZ) / 2};
        // The plane is 10 units across; it reaches well past the road.
        const i64 reach = std::max(maxX - minX, maxZ - minZ) + 120 * kUnit;
        const i64 scale = std::max<i64>(70, reach / (10 * kUnit) + 1);
        lines_.push_back("{\"name\": \"Water\", " + Position(centre, "-1.6") + ", \"scale\": [" +
                         std::to_string(scale) + ", 1, " + std::to_string(scale) +
                         "], \"components\": [{\"type\": \"MeshRenderer\", \"mesh\": \"Plane\", "
                         "\"color\": \"" +
                         look_.water +
                         "\", \"castShadows\": false}, {\"type\": \"LevelPiece\", \"kind\": 4}]}");
    }

    int number_;
    Random rng_;
    LevelDifficulty d_;
    const Look& look_;
    std::vector<std::string> lines_;
    std::vector<Laid> laid_;
    std::vector<std::pair<Point, i64>> islands_;
    std::map<std::string, int> counts_;  // the next number of each name
    RoadFigures figures_;
    Point at_;
    int heading_ = 0;
    int spursLeft_ = 0;
    bool narrowLast_ = false;  // the last straight laid is a narrow bridge
    bool hardTurn_ = false;    // the last turn was tight, or an S
    Point finish_;
};

}  // namespace

LevelDifficulty DifficultyOf(int number) {
    LevelDifficulty d;
    d.roadLength = Ramp(number, {{1, 170}, {13, 450}, {kPlateauLevel, 560}});
    d.obstaclePercent = Ramp(number, {{1, 0}, {2, 20}, {13, 50}, {kPlateauLevel, 100}});
    d.spurs = Ramp(number, {{2, 0}, {3, 1}, {13, 1}, {kPlateauLevel, 3}});
    d.maxRun = Ramp(number, {{1, 5}, {13, 4}, {kPlateauLevel, 4}});
    d.backToBackPercent = Ramp(number, {{1, 0}, {13, 10}, {kPlateauLevel, 30}});
    d.narrowestPass = Ramp(number, {{1, 4500}, {13, 3800}, {kPlateauLevel, 3200}});
    d.planksPercent = Ramp(number, {{4, 0}, {5, 8}, {13, 12}, {kPlateauLevel, 25}});
    d.narrowPercent = Ramp(number, {{6, 0}, {7, 8}, {13, 10}, {kPlateauLevel, 40}});
    d.tightPercent = Ramp(number, {{6, 0}, {7, 15}, {13, 20}, {kPlateauLevel, 35}});
    d.gatePercent = Ramp(number, {{5, 0}, {6, 15}, {13, 18}, {kPlateauLevel, 30}});
    // Higher planks throw the truck higher: the load comes down harder and
    // is thrown further.
    d.plankLift = Ramp(number, {{13, 194}, {kPlateauLevel, 206}});
    return d;
}

std::string GeneratedLevelPath(int number) {
    return kGeneratedLevelFolder + std::to_string(number) + ".json";
}

std::string GenerateLevelText(int number, int attempt, RoadFigures* figures) {
    return Builder(number, attempt).Make(figures);
}

uint64_t LevelDigest(const std::string& text) {
    uint64_t h = 0xCBF29CE484222325ull;
    for (unsigned char c : text) {
        h ^= c;
        h *= 0x100000001B3ull;
    }
    return h;
}

std::string DigestText(uint64_t digest) {
    char text[20];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(digest));
    return text;
}

GeneratedLevel GenerateLevel(haul::AssetDatabase& assets, int number) {
    GeneratedLevel level;
    level.path = GeneratedLevelPath(number);
    std::string last;
    for (int attempt = 0; attempt < kGenerationAttempts; ++attempt) {
        const std::string text = GenerateLevelText(number, attempt, &level.figures);
        assets.ProvideTemplateText(level.path, text);
        try {
            CheckLevel(assets, level.path);
        } catch (const haul::DataError& e) {
            last = e.what();
            continue;
        }
        level.digest = LevelDigest(text);
        level.attempt = attempt;
        return level;
    }
    throw haul::DataError(level.path + ": none of " + std::to_string(kGenerationAttempts) +
                          " roads made for level " + std::to_string(number) +
                          " passed the level checks; the last: " + last);
}
