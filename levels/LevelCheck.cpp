/*
 * Turns the pieces of a level into flat rectangles on the ground and holds them to the road rules,
 * gathering problems as text instead of stopping at the first. CheckLevel loads a template, copies
 * it into a scratch scene and passes the root to FindLevelProblems, which runs one Checker over
 * it. The order inside Run matters: reading fills the piece and index lists, and joining fills the
 * separation table that the overlap and reach checks look up. Obstacles are judged last, with
 * moving ones posed by At at sampled moments. A template that passes is remembered by path, while
 * a bad one ends in a DataError.
 */
#include "levels/LevelCheck.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <deque>
#include <limits>
#include <map>
#include <memory>
#include <set>

#include "engine/core/DataError.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/data/Assets.h"
#include "levels/LevelPiece.h"
#include "levels/Oscillator.h"

using haul::GameObject;
using haul::Vec2;

namespace {

constexpr float kPi = 3.14159265358979f;
// At most this many problems are listed in one message.
constexpr size_t kListedProblems = 10;

// A footprint on the ground: centre, the unit axes across (u) and along (v),
// and the half sizes along them.
struct Rect {
    Vec2 c{0, 0}, u{1, 0}, v{0, 1};
    float hu = 0, hv = 0;
};

// What the checks need to know of one child of the level, filled in by Read. It keeps pointers
// into the scene, so it must not outlive the copy it was read from.
struct Piece {
    const GameObject* object = nullptr;
    std::string path;
    PieceKind kind = PieceKind::Scenery;
    // Set by the kind or by the "Obstacle" tag, so a piece of another kind can be an obstacle too.
    bool obstacle = false;
    // A moving obstacle: the Oscillator of its moving part, where the part
    // stands in the file and the ground it moves by at the swing's peak.
    const Oscillator* motion = nullptr;
    // Both stay zero unless `motion` is set.
    Vec2 moverAt{0, 0}, moverMove{0, 0};
    // How the piece lies: its origin, unit axes and scale on the ground.
    Vec2 origin{0, 0}, right{1, 0}, forward{0, 1}, scale{1, 1};
    // In the piece's own units before scale: the full size, and how far its centre lies from the
    // origin.
    Vec2 footprint{0, 0}, offset{0, 0};
    float heading = 0;  // degrees, 0 along +z, 90 along +x
    // The footprint with offset and scale applied. For a still piece this is final; for a moving
    // one it is the pose that At works back from.
    Rect rest;

    bool road() const { return kind == PieceKind::Road; }
    bool roadOrFinish() const { return kind == PieceKind::Road || kind == PieceKind::Finish; }
};

// Drops the height: world z becomes the `y` of a Vec2, so a `y` in the geometry below means
// distance along the ground.
Vec2 Flat(haul::Vec3 v) {
    return {v.x, v.z};
}

// An axis that points straight up flattens to nearly nothing; `otherwise` then stands in, so there
// is no division by zero.
Vec2 Unit(Vec2 v, Vec2 otherwise) {
    const float l = std::sqrt(v.x * v.x + v.y * v.y);
    return l > 1e-6f ? v / l : otherwise;
}

float Dot(Vec2 a, Vec2 b) {
    return a.x * b.x + a.y * b.y;
}

// `w` turned by `degrees` the way a heading grows (from +z towards +x).
Vec2 Turn(Vec2 w, float degrees) {
    // With 90 degrees, (0, 1) becomes (1, 0): from +z to +x.
    const float a = degrees * kPi / 180.0f, s = std::sin(a), c = std::cos(a);
    return {w.x * c + w.y * s, -w.x * s + w.y * c};
}

// A mirrored (negative) scale moves the offset to the other side, but the half sizes take its
// absolute value, since Project and Contains need them non-negative.
Rect Place(const Piece& p, Vec2 offset, float turnDegrees) {
    Rect r;
    r.c = p.origin + p.right * (offset.x * p.scale.x) + p.forward * (offset.y * p.scale.y);
    r.u = turnDegrees != 0 ? Turn(p.right, turnDegrees) : p.right;
    r.v = turnDegrees != 0 ? Turn(p.forward, turnDegrees) : p.forward;
    r.hu = 0.5f * p.footprint.x * std::abs(p.scale.x);
    r.hv = 0.5f * p.footprint.y * std::abs(p.scale.y);
    return r;
}

// A period of zero or less counts as standing still, and the piece then keeps its rest footprint.
bool Moves(const Piece& p) {
    return p.motion && p.motion->period > 0;
}

// Where a piece's footprint is `seconds` into the level's run.
Rect At(const Piece& p, float seconds) {
    if (!Moves(p)) return p.rest;
    // From the peak, where the footprint shows it, back by (1 - s) of the swing.
    const float back = p.motion->SwingAt(seconds) - 1;
    // `back` is 0 at the peak, which gives the rest footprint again, and -1 when the swing is at
    // 0, which undoes the whole move and turn.
    const float turn = p.motion->turn.y * back;
    const Vec2 peak = p.moverAt + p.moverMove;
    Rect r = p.rest;
    // The part's origin slides along the move while the footprint's arm from that origin turns
    // with it. With moverAt (0, 0), a move of (6, 0), a rest centre of (6, 0) and no turn, a swing
    // of 0.5 puts the centre at (3, 0).
    r.c = p.moverAt + p.moverMove * (back + 1) + Turn(p.rest.c - peak, turn);
    r.u = Turn(p.rest.u, turn);
    r.v = Turn(p.rest.v, turn);
    return r;
}

// The interval a footprint covers along `axis` (a unit vector).
void Project(const Rect& r, Vec2 axis, float& lo, float& hi) {
    const float centre = Dot(r.c, axis);
    // A rectangle's half extent along a slanted axis is the sum of what its two half sizes show of
    // themselves there: 1 and 2 at 45 degrees reach about 2.12.
    const float reach = r.hu * std::abs(Dot(r.u, axis)) + r.hv * std::abs(Dot(r.v, axis));
    lo = centre - reach;
    hi = centre + reach;
}

// The corners go round the rectangle in order, so out[j] and out[(j + 1) % 4] are the ends of one
// side. Separation depends on that.
void Corners(const Rect& r, Vec2 out[4]) {
    const Vec2 du = r.u * r.hu, dv = r.v * r.hv;
    out[0] = r.c - du - dv;
    out[1] = r.c + du - dv;
    out[2] = r.c + du + dv;
    out[3] = r.c - du + dv;
}

float PointToSegment(Vec2 p, Vec2 a, Vec2 b) {
    const Vec2 ab = b - a;
    const float l2 = Dot(ab, ab);
    // Clamping keeps the nearest point within the segment; a segment of no length counts as its
    // point `a`.
    const float t = l2 > 0 ? std::clamp(Dot(p - a, ab) / l2, 0.0f, 1.0f) : 0.0f;
    const Vec2 d = p - (a + ab * t);
    return std::sqrt(Dot(d, d));
}

// How far apart two footprints are: the distance between them when they are
// apart, minus how deep they go into one another when they overlap (the
// least push along a side's normal that parts them).
float Separation(const Rect& a, const Rect& b) {
    // Two rectangles are apart exactly when their intervals leave each other free along one of
    // these four side directions, so no other axis needs a test.
    const Vec2 axes[4] = {a.u, a.v, b.u, b.v};
    float depth = std::numeric_limits<float>::max();
    bool apart = false;
    for (const Vec2& axis : axes) {
        float alo, ahi, blo, bhi;
        Project(a, axis, alo, ahi);
        Project(b, axis, blo, bhi);
        const float overlap = std::min(ahi, bhi) - std::max(alo, blo);
        if (overlap <= 0) apart = true;
        depth = std::min(depth, overlap);
    }
    // Overlaps come back negative: sharing 8 along one axis and 0.4 along the other gives -0.4.
    // Callers compare this with minus the tolerance.
    if (!apart) return -depth;
    Vec2 ca[4], cb[4];
    Corners(a, ca);
    Corners(b, cb);
    float distance = std::numeric_limits<float>::max();
    // Between two separate rectangles the shortest distance has a corner at one end at least, so
    // testing corners against sides, both ways round, finds it.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            distance = std::min(distance, PointToSegment(ca[i], cb[j], cb[(j + 1) % 4]));
            distance = std::min(distance, PointToSegment(cb[i], ca[j], ca[(j + 1) % 4]));
        }
    return distance;
}

// Whether two footprints share ground (more than an edge).
bool Overlap(const Rect& a, const Rect& b) {
    // Half width plus half length is no less than the half diagonal (3 and 4 give 7 against 5), so
    // centres further apart than the sum cannot share ground and the axis tests are skipped.
    const float reach = a.hu + a.hv + b.hu + b.hv;
    const Vec2 d = a.c - b.c;
    if (Dot(d, d) >= reach * reach) return false;
    const Vec2 axes[4] = {a.u, a.v, b.u, b.v};
    for (const Vec2& axis : axes) {
        float alo, ahi, blo, bhi;
        Project(a, axis, alo, ahi);
        Project(b, axis, blo, bhi);
        if (std::min(ahi, bhi) - std::max(alo, blo) <= 0) return false;
    }
    return true;
}

// Points on the edge count as inside.
bool Contains(const Rect& r, Vec2 p) {
    const Vec2 d = p - r.c;
    return std::abs(Dot(d, r.u)) <= r.hu && std::abs(Dot(d, r.v)) <= r.hv;
}

// Degrees between two headings, as lines: 0 to 90.
float HeadingApart(float a, float b) {
    // Headings 170 and -170 differ by 340, which leaves 160 after the remainder and folds to 20.
    float d = std::fmod(std::abs(a - b), 180.0f);
    return std::min(d, 180.0f - d);
}

std::string Fixed(float v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", static_cast<double>(v));
    return text;
}

// Looks at the object itself first, then at its descendants to any depth.
bool HoldsNamed(const GameObject& o, const std::string& name) {
    if (o.name() == name) return true;
    for (const haul::Transform* child : o.transform().children())
        if (HoldsNamed(child->gameObject(), name)) return true;
    return false;
}

// Depth first, with an object before its children: the first Oscillator met is the one used, and
// null means there is none.
const Oscillator* FindMotion(const GameObject& o) {
    if (const auto* m = o.GetComponent<Oscillator>()) return m;
    for (const haul::Transform* child : o.transform().children())
        if (const Oscillator* m = FindMotion(child->gameObject())) return m;
    return nullptr;
}

Piece Read(const GameObject& o, const LevelPiece& lp) {
    Piece p;
    p.object = &o;
    p.path = o.Path();
    p.kind = lp.kind;
    p.obstacle = lp.kind == PieceKind::Obstacle || o.CompareTag("Obstacle");
    p.motion = FindMotion(o);
    const haul::Transform& t = o.transform();
    p.origin = Flat(t.position());
    p.forward = Unit(Flat(t.forward()), {0, 1});
    // Should the right axis flatten to nothing, it is made from forward by a quarter turn: (0, 1)
    // gives (1, 0).
    p.right = Unit(Flat(t.right()), {p.forward.y, -p.forward.x});
    const haul::Vec3 s = t.lossyScale();
    p.scale = {s.x, s.z};
    p.footprint = lp.footprint;
    p.offset = lp.offset;
    p.heading = std::atan2(p.forward.x, p.forward.y) * 180.0f / kPi;
    // Place reads the origin, axes, scale and footprint, so these must be set before this line.
    p.rest = Place(p, p.offset, 0);
    if (p.motion && p.obstacle) {
        // The part's move is in its parent's axes and scale.
        const haul::Transform& mover = p.motion->transform();
        p.moverAt = Flat(mover.position());
        if (const haul::Transform* parent = mover.parent()) {
            const haul::Vec3 s3 = parent->lossyScale();
            // Scale comes before rotation, as for a child's local position, and height is dropped
            // last: a move of 3 under a parent scaled by 2 covers 6 on the ground.
            p.moverMove = Flat(parent->rotation() * (p.motion->move * s3));
        } else {
            p.moverMove = Flat(p.motion->move);
        }
    } else {
        // Whatever swings inside a piece that is no obstacle is ignored, and the piece is judged
        // as still.
        p.motion = nullptr;
    }
    return p;
}

// Good for one run: it holds references to the level and file name, which must outlive it, and Run
// moves the problems out.
class Checker {
  public:
    Checker(const GameObject& level, const std::string& file) : level_(level), file_(file) {}

    std::vector<std::string> Run() {
        ReadPieces();
        CheckFinish();
        JoinRoad();
        CheckOverlaps();
        CheckReach();
        CheckObstacles();
        return std::move(problems_);
    }

  private:
    void Problem(const std::string& where, const std::string& what) {
        problems_.push_back(file_ + ": " + where + ": " + what);
    }

    void ReadPieces() {
        // A child without a LevelPiece is reported here and then left out of the other checks,
        // having no footprint to judge.
        for (const haul::Transform* child : level_.transform().children()) {
            const GameObject& o = child->gameObject();
            if (const auto* lp = o.GetComponent<LevelPiece>())
                pieces_.push_back(Read(o, *lp));
            else
                Problem(o.Path(),
                        "no LevelPiece: every child of a level is a piece the checks know (road, "
                        "finish, obstacle, scenery or look)");
        }
        // The lists hold indices into pieces_, and one piece can be in several: a finish is in
        // ground_ and finishes_, a road tagged "Obstacle" in ground_ and obstacles_.
        for (size_t i = 0; i < pieces_.size(); ++i) {
            if (pieces_[i].roadOrFinish()) ground_.push_back(i);
            if (pieces_[i].kind == PieceKind::Finish) finishes_.push_back(i);
            if (pieces_[i].obstacle) obstacles_.push_back(i);
        }
    }

    void CheckFinish() {
        std::vector<size_t> holding;
        for (size_t f : finishes_)
            if (HoldsNamed(*pieces_[f].object, "EndPoint")) holding.push_back(f);
        if (holding.size() == 1) return;
        // Without a finish the level itself is named; with finishes but no EndPoint, each finish
        // gets its own message.
        if (holding.empty()) {
            if (finishes_.empty())
                Problem(level_.Path(),
                        "no EndPoint: a level has one finish piece (a LevelPiece of kind Finish) "
                        "holding an object named \"EndPoint\"");
            for (size_t f : finishes_)
                Problem(pieces_[f].path,
                        "no EndPoint: the finish holds no object named \"EndPoint\"");
            return;
        }
        std::string names;
        for (size_t f : holding) names += (names.empty() ? "" : ", ") + pieces_[f].path;
        Problem(level_.Path(), "EndPoint: " + std::to_string(holding.size()) +
                                   " finish pieces hold an \"EndPoint\" (" + names +
                                   "); a level has exactly one");
    }

    // Which road and finish pieces are joined: footprints that touch, or
    // overlap (an overlap that is no fork is a problem of its own).
    void JoinRoad() {
        const size_t n = ground_.size();
        separation_.assign(n * n, 0);
        for (size_t i = 0; i < n; ++i)
            for (size_t j = i + 1; j < n; ++j) {
                const Rect& a = pieces_[ground_[i]].rest;
                const Rect& b = pieces_[ground_[j]].rest;
                // The tolerance is part of the reach so that pairs lying just within it are still
                // measured. Pairs further off get the largest float, which reads as "not joined"
                // but is no distance to report.
                const float reach = a.hu + a.hv + b.hu + b.hv + kTouchTolerance;
                const Vec2 d = a.c - b.c;
                const float s = Dot(d, d) > reach * reach ? std::numeric_limits<float>::max()
                                                          : Separation(a, b);
                separation_[i * n + j] = separation_[j * n + i] = s;
            }
    }

    // `i` and `j` are positions in ground_, not in pieces_; the table is symmetric, so their order
    // does not matter.
    float SeparationOf(size_t i, size_t j) const { return separation_[i * ground_.size() + j]; }

    // Joins along the road from `from` (touching pieces only), up to `limit`.
    std::vector<int> JoinsFrom(size_t from, int limit) const {
        const size_t n = ground_.size();
        // -1 marks a piece not reached within `limit`. The search goes breadth first, so a count
        // is the fewest joins.
        std::vector<int> joins(n, -1);
        std::deque<size_t> queue{from};
        joins[from] = 0;
        while (!queue.empty()) {
            const size_t at = queue.front();
            queue.pop_front();
            if (joins[at] >= limit) continue;
            for (size_t next = 0; next < n; ++next) {
                if (joins[next] >= 0) continue;
                const float s = SeparationOf(at, next);
                // A deep overlap is not a join here. Otherwise two overlapping branches would be
                // one join apart and the fork test would prove nothing.
                if (s < -kTouchTolerance || s > kTouchTolerance) continue;
                joins[next] = joins[at] + 1;
                queue.push_back(next);
            }
        }
        return joins;
    }

    void CheckOverlaps() {
        const size_t n = ground_.size();
        for (size_t i = 0; i < n; ++i)
            for (size_t j = i + 1; j < n; ++j) {
                const float s = SeparationOf(i, j);
                // With a tolerance of 1.0, going 0.8 into each other passes as a joint and 1.2
                // does not.
                if (s >= -kTouchTolerance) continue;
                const Piece& a = pieces_[ground_[i]];
                const Piece& b = pieces_[ground_[j]];
                const float apart = HeadingApart(a.heading, b.heading);
                if (a.road() && b.road() && apart >= kForkMinTurn && apart <= kForkMaxTurn) {
                    // A spur at heading 0 and the second 15-degree step of a bend are 30 degrees
                    // apart. Where each piece touches the next, the way from spur to straight to
                    // first step to second step is 3 joins, just within reach.
                    const int joins = JoinsFrom(i, kForkReach)[j];
                    if (joins >= 0 && joins <= kForkReach) continue;  // a fork
                }
                Problem(b.path, "position: its footprint overlaps " + a.path + " by " + Fixed(-s) +
                                    " (road and finish pieces only touch, or fork where a "
                                    "spur leaves the road)");
            }
    }

    void CheckReach() {
        // The walk and its message need a single target; with no finish at all, CheckFinish has
        // already reported it.
        if (finishes_.size() != 1) return;
        const size_t n = ground_.size();
        std::vector<bool> reached(n, false);
        std::deque<size_t> queue;
        // Each road piece under the start is a beginning of the walk, since several may cover that
        // point.
        for (size_t i = 0; i < n; ++i)
            if (pieces_[ground_[i]].road() && Contains(pieces_[ground_[i]].rest, {0, 0})) {
                reached[i] = true;
                queue.push_back(i);
            }
        if (queue.empty()) {
            Problem(level_.Path(),
                    "position: no road piece under the truck's start at (0, 0), where the road "
                    "must begin");
            return;
        }
        size_t finish = n;
        while (!queue.empty()) {
            const size_t at = queue.front();
            queue.pop_front();
            if (pieces_[ground_[at]].kind == PieceKind::Finish) {
                finish = at;
                continue;  // the road ends at the finish
            }
            // Unlike JoinsFrom, this accepts deep overlaps as connected; those that are no fork
            // get their own problem from CheckOverlaps.
            for (size_t next = 0; next < n; ++next)
                if (!reached[next] && SeparationOf(at, next) <= kTouchTolerance) {
                    reached[next] = true;
                    queue.push_back(next);
                }
        }
        if (finish != n) return;
        // This search needs no bound: there is exactly one finish, and finishes are in ground_.
        size_t target = 0;
        while (pieces_[ground_[target]].kind != PieceKind::Finish) ++target;
        // At least one piece was reached, or the method would have returned, so `nearest` is set
        // by the end. Separation is measured afresh because the table holds no true distance for
        // far pairs.
        size_t nearest = n;
        for (size_t i = 0; i < n; ++i)
            if (reached[i] &&
                (nearest == n ||
                 Separation(pieces_[ground_[i]].rest, pieces_[ground_[target]].rest) <
                     Separation(pieces_[ground_[nearest]].rest, pieces_[ground_[target]].rest)))
                nearest = i;
        const Piece& end = pieces_[ground_[nearest]];
        Problem(pieces_[ground_[target]].path,
                "position: not reached from the truck's start along touching road pieces; the "
                "nearest road it reaches, " +
                    end.path + ", is " +
                    Fixed(Separation(end.rest, pieces_[ground_[target]].rest)) + " away");
    }

    // The widest gap across road piece `road` at the cross-section of
    // obstacle `judged`, `seconds` into the run.
    float WidestGap(const Piece& road, size_t judged, float seconds) const {
        const Rect& r = road.rest;
        // The cross-section where the obstacle passes, whether or not it is
        // on the piece at that moment: others may be.
        const Rect at = At(pieces_[judged], seconds);
        float lo, hi;
        Project(at, r.v, lo, hi);
        // Obstacles within this margin along the road count as one row: a judged span of 2 to 3
        // takes in whatever reaches between 1 and 4.
        lo -= kSideBySide;
        hi += kSideBySide;
        std::vector<std::pair<float, float>> blocked;
        const float across = Dot(r.c, r.u);
        for (size_t o : obstacles_) {
            const Rect q = At(pieces_[o], seconds);
            if (!Overlap(q, r)) continue;
            float qlo, qhi;
            Project(q, r.v, qlo, qhi);
            if (qhi < lo || qlo > hi) continue;
            Project(q, r.u, qlo, qhi);
            // Measured from the road's centre line and cut off at its edges, so ground beside the
            // road neither blocks nor adds to a gap.
            blocked.emplace_back(std::max(qlo - across, -r.hu), std::min(qhi - across, r.hu));
        }
        // The sweep below needs the intervals by their left ends.
        std::sort(blocked.begin(), blocked.end());
        // `free` is where the blocked ground so far ends. On a road from -3.5 to 3.5 blocked at
        // -3.5 to -1 and 2 to 2.5, the gaps are 0, 3 and 1, so the answer is 3.
        float widest = 0, free = -r.hu;
        for (const auto& [b0, b1] : blocked) {
            widest = std::max(widest, b0 - free);
            // The maximum matters when an interval lies inside an earlier one; otherwise `free`
            // would step back and invent a gap.
            free = std::max(free, b1);
        }
        // The last gap runs to the right edge; with nothing blocked this is the full width.
        return std::max(widest, r.hu - free);
    }

    void CheckObstacles() {
        // 2.1 + 0.6 = 2.7, and a gap of exactly that is still too narrow.
        constexpr float kNeeded = kTruckWidth + kPassMargin;
        std::vector<size_t> moving;
        for (size_t o : obstacles_)
            if (Moves(pieces_[o])) moving.push_back(o);
        // The moments that matter on each road piece: the start, and the
        // cycle of every moving obstacle that comes onto it.
        std::vector<std::vector<float>> moments(ground_.size(), std::vector<float>{0});
        for (size_t i = 0; i < ground_.size(); ++i)
            for (size_t m : moving) {
                std::vector<float> cycle;
                bool onto = false;
                // The samples start at 0 and stop one step short of the period, where the cycle
                // repeats: a period of 4.8 is sampled every 0.2.
                for (int k = 0; k < kMotionSamples; ++k) {
                    cycle.push_back(pieces_[m].motion->period * static_cast<float>(k) /
                                    kMotionSamples);
                    onto = onto || Overlap(At(pieces_[m], cycle.back()), pieces_[ground_[i]].rest);
                }
                // The whole cycle is added even if the obstacle is on the piece for just part of
                // it, as the moments when it is away may be the ones that let the truck by.
                if (onto) moments[i].insert(moments[i].end(), cycle.begin(), cycle.end());
            }
        for (size_t o : obstacles_) {
            const bool moves = Moves(pieces_[o]);
            for (size_t i = 0; i < ground_.size(); ++i) {
                const Piece& road = pieces_[ground_[i]];
                if (!road.road()) continue;
                bool onRoad = false;
                // A still obstacle is settled by the first moment; a moving one is tried until a
                // moment finds it on the piece.
                for (float t : moments[i]) {
                    onRoad = Overlap(At(pieces_[o], t), road.rest);
                    if (onRoad || !moves) break;
                }
                if (!onRoad) continue;
                float best = 0;
                // One good moment is enough. Still obstacles go through these moments too, because
                // a moving one beside them can open or close their gap.
                for (float t : moments[i]) {
                    best = std::max(best, WidestGap(road, o, t));
                    if (best > kNeeded) break;
                }
                if (best > kNeeded) continue;
                Problem(pieces_[o].path,
                        "position: the widest gap it leaves across " + road.path + " is " +
                            Fixed(best) + (moves ? " at every moment of its cycle" : "") +
                            "; the truck needs more than " + Fixed(kNeeded) + " (" +
                            Fixed(kTruckWidth) + " wide and " + Fixed(kPassMargin) + " to spare)");
                // One message per obstacle, even if it also blocks the next road piece.
                break;
            }
        }
    }

    const GameObject& level_;
    const std::string& file_;
    std::vector<Piece> pieces_;
    std::vector<size_t> ground_, finishes_, obstacles_;
    std::vector<float> separation_;  // between ground_ pieces, ground_.size() squared
    std::vector<std::string> problems_;
};

}  // namespace

std::vector<std::string> FindLevelProblems(const GameObject& level, const std::string& file) {
    return Checker(level, file).Run();
}

void CheckLevel(haul::AssetDatabase& assets, const std::string& path) {
    // Templates that passed, by path: the assets hand back the same one
    // until its text is replaced.
    static std::map<std::string, std::weak_ptr<const haul::Template>> passed;
    const haul::TemplatePtr templ = assets.LoadTemplate(path);
    // Compares identity, not content: replaced text gives another template, which is checked
    // again. The weak pointer does not keep a withdrawn template alive, and once that is gone it
    // yields null and matches nothing.
    if (auto it = passed.find(path); it != passed.end() && it->second.lock() == templ) return;
    // The pieces point into this scene, so it must last until the problems have been turned into
    // text.
    haul::Scene scratch(-1, "level check");
    const GameObject* root = haul::CopyUnwoken(templ, scratch);
    std::vector<std::string> problems = FindLevelProblems(*root, path);
    if (problems.empty()) {
        // Passes alone are remembered, so a bad template is checked and thrown again on the next
        // call.
        passed[path] = templ;
        return;
    }
    std::string message = problems.front();
    // Starts at 1 because the first problem is already in the message. With 13 problems, 10 are
    // listed and the closing line says 3 more.
    for (size_t i = 1; i < problems.size() && i < kListedProblems; ++i)
        message += "\n" + problems[i];
    if (problems.size() > kListedProblems)
        message += "\n(and " + std::to_string(problems.size() - kListedProblems) + " more)";
    // GenerateLevel catches this to try its next attempt and keeps the text for its own error if
    // none passes.
    throw haul::DataError(message);
}
