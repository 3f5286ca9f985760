#include "game/Autoplay.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/physics/Collider.h"
#include "game/AutoplaySight.h"

namespace haul {

using namespace autoplay;

// --- Driving -----------------------------------------------------------------

namespace {

constexpr float kLookAhead = 5.0f;   // world units ahead on the route to aim at
constexpr float kHalfTruck = 1.05f;  // half the truck's width
constexpr float kClearance = 0.65f;  // kept between the truck and an obstacle
constexpr float kEdgeRoom = 0.35f;   // kept between the truck and the road's edge
constexpr float kHold = 1.4f;        // the pass is held this far before and past an obstacle
constexpr float kFinishHalf = 4.0f;  // the finish ground, as wide as a road or more
constexpr float kNearRoad = 4.0f;    // obstacles this far off the road are watched too
constexpr float kMaxSteer = 9.0f;    // steering asked for, either way

Vec3 Flat(Vec3 v) {
    return {v.x, 0, v.z};
}

float FlatLength(Vec3 v) {
    return std::sqrt(v.x * v.x + v.z * v.z);
}

// The footprint of an obstacle as a circle on the ground: its collider's
// extent across.
float FootprintRadius(const GameObject& o) {
    Vec3 s = o.transform().lossyScale();
    if (const auto* box = o.GetComponent<BoxCollider>())
        return 0.5f * std::max(box->size().x * std::abs(s.x), box->size().z * std::abs(s.z));
    if (const auto* sphere = o.GetComponent<SphereCollider>())
        return sphere->radius() * std::max(std::abs(s.x), std::abs(s.z));
    if (const auto* cylinder = o.GetComponent<CylinderCollider>())
        return cylinder->radius() * std::max(std::abs(s.x), std::abs(s.z));
    return 0.5f;
}

// Half the extent of an obstacle's collider along the ground direction `n`
// (a unit vector), as the obstacle stands now.
float ExtentAlong(const GameObject& o, Vec3 n) {
    const Transform& t = o.transform();
    Vec3 s = t.lossyScale();
    if (const auto* box = o.GetComponent<BoxCollider>()) {
        float hx = 0.5f * box->size().x * std::abs(s.x), hz = 0.5f * box->size().z * std::abs(s.z);
        Vec3 r = t.right(), f = t.forward();
        return hx * std::abs(r.x * n.x + r.z * n.z) + hz * std::abs(f.x * n.x + f.z * n.z);
    }
    return FootprintRadius(o);
}

// A piece of road is laid as an object whose surface is a child "Slab"
// (the level's pieces sit under the level's root); its surface, or none.
const GameObject* RoadSlab(const GameObject& o) {
    for (const Transform* c : o.transform().children())
        if (c->gameObject().name() == "Slab") return &c->gameObject();
    return nullptr;
}

}  // namespace

void Autoplay::PlanRoute(Engine& engine) {
    route_.clear();
    routeAlong_.clear();
    routeHalf_.clear();
    obstacles_.clear();
    segment_ = 0;
    GameObject* truck = FindShown(engine, "Truck");
    GameObject* finish = FindShown(engine, "EndPoint");
    if (!truck || !finish) return;
    // Each piece of road where it lies, and half the width of its surface.
    std::vector<Vec3> pieces;
    std::vector<float> halves;
    ForEachShown(engine, [&](GameObject& o) {
        if (const GameObject* slab = RoadSlab(o)) {
            pieces.push_back(Flat(o.transform().position()));
            halves.push_back(0.5f * std::abs(slab->transform().lossyScale().x));
        }
    });
    Vec3 start = Flat(truck->transform().position());
    Vec3 end = Flat(finish->transform().position());
    // The road as it lies: pieces next to one another are joined, and the way
    // to the finish is the cheapest chain of joins. Squared lengths favour
    // the pieces that follow each other closely over a jump past a side
    // piece (a dead end off the bend).
    const float kJoin = 10.5f;
    size_t n = pieces.size();
    auto nearest = [&](Vec3 p) {
        size_t best = 0;
        for (size_t i = 1; i < n; ++i)
            if (FlatLength(pieces[i] - p) < FlatLength(pieces[best] - p)) best = i;
        return best;
    };
    std::vector<size_t> chain;
    float startHalf = kFinishHalf;
    if (n > 0) {
        size_t from = nearest(start), to = nearest(end);
        startHalf = halves[from];
        std::vector<float> cost(n, 1e30f);
        std::vector<size_t> previous(n, n);
        std::vector<bool> done(n, false);
        cost[from] = 0;
        for (size_t round = 0; round < n; ++round) {
            size_t u = n;
            for (size_t i = 0; i < n; ++i)
                if (!done[i] && (u == n || cost[i] < cost[u])) u = i;
            if (u == n || cost[u] >= 1e30f) break;
            done[u] = true;
            for (size_t v = 0; v < n; ++v) {
                float d = FlatLength(pieces[v] - pieces[u]);
                if (v == u || d > kJoin) continue;
                if (cost[u] + d * d < cost[v]) {
                    cost[v] = cost[u] + d * d;
                    previous[v] = u;
                }
            }
        }
        for (size_t at = to; at != n; at = previous[at]) chain.push_back(at);
        std::reverse(chain.begin(), chain.end());
    }
    route_.push_back(start);
    routeHalf_.push_back(startHalf);
    // The truck stands on its first piece: go on from the pieces ahead of it.
    Vec3 forward = Flat(truck->transform().forward());
    for (size_t k : chain) {
        Vec3 d = pieces[k] - start;
        if (route_.size() == 1 && d.x * forward.x + d.z * forward.z < 1.0f) continue;
        route_.push_back(pieces[k]);
        routeHalf_.push_back(halves[k]);
    }
    route_.push_back(end);
    routeHalf_.push_back(kFinishHalf);
    // Beyond the finish, straight on, so the aim point never runs out.
    Vec3 last = route_[route_.size() - 1] - route_[route_.size() - 2];
    float len = FlatLength(last);
    if (len > 0) {
        route_.push_back(end + last * (20.0f / len));
        routeHalf_.push_back(kFinishHalf);
    }
    routeAlong_.push_back(0);
    for (size_t i = 1; i < route_.size(); ++i)
        routeAlong_.push_back(routeAlong_.back() + FlatLength(route_[i] - route_[i - 1]));

    // The obstacles on the road or near it: those beside it may swing or
    // slide into the way, so each is watched for the whole drive.
    ForEachShown(engine, [&](GameObject& o) {
        if (!o.CompareTag("Obstacle")) return;
        Obstacle ob;
        ob.object = &o;
        ob.radius = FootprintRadius(o);
        LocateObstacle(ob, 0, route_.size() - 1, true);
        if (std::abs(ob.lateral) < ob.radius + HalfWidthAt(ob.along) + kNearRoad)
            obstacles_.push_back(ob);
    });
}

void Autoplay::LocateObstacle(Obstacle& ob, size_t from, size_t to, bool first) const {
    GameObject* o = ob.object.Get();
    if (!o || o->destroyed()) {
        ob.inWay = false;
        return;
    }
    if (!first && o->transform().position() == ob.seenAt) return;  // still where it was
    ob.seenAt = o->transform().position();
    float bestDistance = 1e30f;
    Vec3 p = Flat(o->transform().position());
    for (size_t i = from; i < to && i + 1 < route_.size(); ++i) {
        Vec3 a = route_[i], ab = route_[i + 1] - a;
        float l2 = ab.x * ab.x + ab.z * ab.z;
        float t =
            l2 > 0 ? std::clamp(((p - a).x * ab.x + (p - a).z * ab.z) / l2, 0.0f, 1.0f) : 0.0f;
        Vec3 q = a + ab * t;
        float d = FlatLength(p - q);
        if (d < bestDistance) {
            bestDistance = d;
            float l = std::sqrt(l2);
            Vec3 dir = l > 0 ? ab * (1.0f / l) : Vec3(0, 0, 1);
            ob.along = routeAlong_[i] + t * l;
            ob.lateral = (p - q).x * dir.z - (p - q).z * dir.x;
            ob.across = ExtentAlong(*o, Vec3(dir.z, 0, -dir.x));
            ob.alongHalf = ExtentAlong(*o, dir);
        }
    }
    ob.lowest = first ? ob.lateral - ob.across : std::min(ob.lowest, ob.lateral - ob.across);
    ob.highest = first ? ob.lateral + ob.across : std::max(ob.highest, ob.lateral + ob.across);
    const float reach = kHalfTruck + kClearance + 0.5f;
    ob.inWay = ob.lowest < reach && ob.highest > -reach;
}

float Autoplay::HalfWidthAt(float along) const {
    size_t i = 0;
    while (i + 2 < route_.size() && routeAlong_[i + 1] < along) ++i;
    if (i + 1 >= routeHalf_.size()) return kFinishHalf;
    // Between two pieces, the narrower one holds.
    return std::min(routeHalf_[i], routeHalf_[i + 1]);
}

void Autoplay::Locate(Vec3 p, float& along, float& lateral) {
    p = Flat(p);
    float bestDistance = 1e30f;
    size_t from = segment_ > 0 ? segment_ - 1 : 0;
    size_t to = std::min(route_.size() - 1, segment_ + 4);
    for (size_t i = from; i < to; ++i) {
        Vec3 a = route_[i], ab = route_[i + 1] - a;
        float l2 = ab.x * ab.x + ab.z * ab.z;
        if (l2 <= 0) continue;
        float t = std::clamp(((p - a).x * ab.x + (p - a).z * ab.z) / l2, 0.0f, 1.0f);
        Vec3 q = a + ab * t;
        float d = FlatLength(p - q);
        if (d < bestDistance) {
            bestDistance = d;
            float l = std::sqrt(l2);
            along = routeAlong_[i] + t * l;
            lateral = ((p - q).x * ab.z - (p - q).z * ab.x) / l;
            segment_ = i;
        }
    }
}

Vec3 Autoplay::RoutePoint(float along, Vec3* direction) const {
    size_t i = 0;
    while (i + 2 < route_.size() && routeAlong_[i + 1] < along) ++i;
    Vec3 ab = route_[i + 1] - route_[i];
    float l = std::max(1e-4f, routeAlong_[i + 1] - routeAlong_[i]);
    if (direction) *direction = ab * (1.0f / l);
    return route_[i] + ab * std::clamp((along - routeAlong_[i]) / l, 0.0f, 1.0f);
}

namespace {

struct Span {
    float lo, hi;
};

// The free offset nearest `preferred` within [-room, room] outside every
// blocked span: the preferred one itself, a span's edge or the road's edge.
bool FreeNearest(const Span* blocked, int count, float room, float preferred, float& out) {
    auto free = [&](float x) {
        if (x < -room - 1e-3f || x > room + 1e-3f) return false;
        for (int i = 0; i < count; ++i)
            if (x > blocked[i].lo + 1e-3f && x < blocked[i].hi - 1e-3f) return false;
        return true;
    };
    float bestDistance = 1e30f;
    auto consider = [&](float x) {
        if (free(x) && std::abs(x - preferred) < bestDistance) {
            out = x;
            bestDistance = std::abs(x - preferred);
        }
    };
    consider(std::clamp(preferred, -room, room));
    consider(-room);
    consider(room);
    for (int i = 0; i < count; ++i) {
        consider(blocked[i].lo);
        consider(blocked[i].hi);
    }
    return bestDistance < 1e29f;
}

}  // namespace

float Autoplay::PassAt(float along, float preferred, bool& held) const {
    // Farthest off the route's middle the truck goes here.
    const float room = std::max(0.0f, HalfWidthAt(along) - kHalfTruck - kEdgeRoom);
    // The offsets the truck may take: the road's room less what each
    // obstacle beside it blocks. Clear of all each one has covered, or when
    // that leaves no gap (a gate that crosses the whole road), clear of where
    // each is now.
    Span blocked[16];
    for (int pass = 0; pass < 2; ++pass) {
        int count = 0;
        for (const Obstacle& ob : obstacles_) {
            if (!ob.inWay || count == 16) continue;
            if (std::abs(along - ob.along) > ob.alongHalf + kHold) continue;
            const float need = kHalfTruck + kClearance;
            blocked[count++] =
                pass == 0 ? Span{ob.lowest - need, ob.highest + need}
                          : Span{ob.lateral - ob.across - need, ob.lateral + ob.across + need};
        }
        held = count > 0;
        if (!held) return std::clamp(preferred, -room, room);
        float x = 0;
        if (FreeNearest(blocked, count, room, preferred, x)) return x;
    }
    // No gap fits: the side of the road with the more room.
    return preferred >= 0 ? room : -room;
}

float Autoplay::OffsetAt(float along) const {
    bool held = false;
    // Beside an obstacle: clear of it, as near the middle as it allows.
    const float here = PassAt(along, 0, held);
    if (held) return here;
    // Between obstacles: from the last pass straight to the next when they
    // are close, else eased back to the middle after one and out before the
    // next.
    float prevEnd = -1e30f, nextStart = 1e30f;
    for (const Obstacle& ob : obstacles_) {
        if (!ob.inWay) continue;
        const float start = ob.along - ob.alongHalf - kHold, end = ob.along + ob.alongHalf + kHold;
        if (end < along) prevEnd = std::max(prevEnd, end);
        if (start > along) nextStart = std::min(nextStart, start);
    }
    bool h = false;
    const float prevSide = prevEnd > -1e29f ? PassAt(prevEnd - 0.01f, 0, h) : 0.0f;
    const float nextSide = nextStart < 1e29f ? PassAt(nextStart + 0.01f, prevSide, h) : 0.0f;
    if (prevEnd > -1e29f && nextStart < 1e29f && nextStart - prevEnd < 12.0f) {
        const float t = (along - prevEnd) / std::max(0.01f, nextStart - prevEnd);
        return prevSide + (nextSide - prevSide) * t;
    }
    const float fromPrev =
        prevEnd > -1e29f ? prevSide * std::max(0.0f, 1 - (along - prevEnd) / 4.0f) : 0.0f;
    const float toNext =
        nextStart < 1e29f ? nextSide * std::max(0.0f, 1 - (nextStart - along) / 6.0f) : 0.0f;
    return std::abs(fromPrev) > std::abs(toNext) ? fromPrev : toNext;
}

void Autoplay::SteerTo(Engine& engine, float value) {
    // The steering wheel on screen shows the steering: it turns 6 degrees
    // the other way per unit.
    GameObject* wheel = FindShown(engine, "SteeringWheel");
    float shown = 0;
    if (wheel) {
        float z = wheel->transform().localEulerAngles().z;
        if (z > 180) z -= 360;
        shown = -z / 6.0f;
    }
    float w = static_cast<float>(engine.platform().ScreenWidth());
    float h = static_cast<float>(engine.platform().ScreenHeight());
    if (!fingerDown_) {
        // A swipe starts where no button is, in the middle of the screen.
        Vec2 at(w * 0.5f, h * 0.45f);
        UiModule* ui = engine.FindModule<UiModule>();
        for (float y = 0.45f; ui && ui->ButtonAt(engine, at) && y > 0.2f; y -= 0.05f)
            at = Vec2(w * 0.5f, h * y);
        Press(at);
        return;
    }
    // A swipe across the width moves the steering by a number of units the
    // bot does not know; half a guess per frame closes in either way.
    float step = std::clamp((value - shown) * w / 60.0f, -w * 0.04f, w * 0.04f);
    Vec2 next(finger_.x + step, finger_.y);
    if (next.x < w * 0.05f || next.x > w * 0.95f) {
        // Out of room for the finger: lift it; the next frame starts a new swipe.
        Release();
        return;
    }
    MoveTo(next);
}

void Autoplay::TapLever(Engine& engine, bool reverse) {
    // Lift the steering finger, tap the lever, then steer again.
    if (fingerDown_) {
        Release();
        return;
    }
    std::optional<Vec2> at = Tappable(engine, "GearLever", FindShown(engine, "GearLever"));
    if (!at) return;
    Tap(*at);
    reverse_ = reverse;
    Log::Info(reverse ? "autoplay: no headway; lever to R, backing out"
                      : "autoplay: lever to D, on again");
}

void Autoplay::StepDrive(Engine& engine) {
    GameObject* truck = FindShown(engine, "Truck");
    if (!truck) return;
    if (phase_ == Phase::Arrive || FindShown(engine, "FinishBanner")) {
        // Finished: hands off until the shop. What is on the bed now is
        // what the finish paid for.
        if (fingerDown_) Release();
        if (phase_ != Phase::Arrive) {
            run_.lost = run_.items - CargoOnBed(engine);
            Moment("finish");
            Enter(Phase::Arrive);
        }
        return;
    }
    // Up to a fall, the items seen leaving the bed.
    run_.lost = std::max(run_.lost, run_.items - CargoOnBed(engine));
    // The drive begins once the camera has glided behind the truck and the
    // driving controls show.
    if (!FindShown(engine, "SteeringWheel")) return;
    if (route_.empty()) {
        PlanRoute(engine);
        if (route_.size() >= 3) run_.road = routeAlong_[route_.size() - 2];
        run_.obstacles = 0;
        for (const Obstacle& ob : obstacles_) run_.obstacles += ob.inWay ? 1 : 0;
        bestAlong_ = -1e9f;
        bestTime_ = now_;
        reverses_ = 0;
        reverse_ = false;
        lastTruck_ = truck->transform().position();
    }
    if (route_.size() < 2) return;
    if (Elapsed() > 3.0) Moment("drive");

    Vec3 position = truck->transform().position();
    Vec3 forward = Flat(truck->transform().forward());
    float fl = FlatLength(forward);
    if (fl > 0) forward = forward * (1.0f / fl);
    Vec3 moved = Flat(position - lastTruck_);
    lastTruck_ = position;
    float along = 0, lateral = 0;
    Locate(position, along, lateral);
    if (along > bestAlong_ + 0.5f) {
        bestAlong_ = along;
        bestTime_ = now_;
    }

    if (wantReverse_ != reverse_) {
        TapLever(engine, wantReverse_);
        return;
    }
    if (reverse_) {
        // Backing out: straight back, then forward again.
        if (fingerDown_) Release();
        if (now_ >= reverseUntil_) {
            wantReverse_ = false;
            bestTime_ = now_;
        }
        return;
    }
    bool goingBack = moved.x * forward.x + moved.z * forward.z < -1e-4f;
    // No headway for a while, and not being knocked back: back out.
    if (!goingBack && now_ - bestTime_ > 4.0) {
        if (++reverses_ > 4) {
            EndRun(engine, "stuck");
            return;
        }
        wantReverse_ = true;
        reverseUntil_ = now_ + 1.6;
        return;
    }

    // The obstacles ahead as they stand now.
    for (Obstacle& ob : obstacles_)
        if (ob.along > along - 10.0f) LocateObstacle(ob, 0, route_.size() - 1, false);

    // Aim at a point ahead on the route, moved aside to pass the obstacles.
    Vec3 direction;
    float aim = along + kLookAhead;
    Vec3 target = RoutePoint(aim, &direction);
    Vec3 right(direction.z, 0, -direction.x);
    target = target + right * OffsetAt(aim);
    Vec3 to = Flat(target - position);
    float distance = FlatLength(to);
    float steer = 0;
    if (distance > 1e-3f) {
        float sinAngle = (to.x * forward.z - to.z * forward.x) / distance;
        float cosAngle = (to.x * forward.x + to.z * forward.z) / distance;
        // Turning at steer x speed degrees a second, the truck meets the aim
        // point on an arc: steer = 2 sin(angle) / distance, in degrees.
        float s = 2.0f * sinAngle / std::max(distance, 1.0f) * 57.29578f;
        if (cosAngle < 0) s = sinAngle >= 0 ? kMaxSteer : -kMaxSteer;
        steer = std::clamp(s, -kMaxSteer, kMaxSteer);
    }
    SteerTo(engine, steer);
}

}  // namespace haul
