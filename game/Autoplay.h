#pragma once
// The bot that plays whole runs by itself. It plays as a player does: it
// looks at the screen (where objects appear through the main camera, which
// UI objects are shown, what their texts say) and touches it, through the
// same platform input path a finger takes. It never calls into the game's
// components nor changes their state.
//
// A run: tap the cheapest item button, drag the item that appears over the truck's
// bed, let go, and again until the meter reads 500 or more; press the
// start-drive button; drive the road to the finish with swipes and the gear
// lever, reversing out after a knock-back or when stuck; in the shop buy
// upgrades while the money allows, then press the next-game button.
//
// Runs follow one another as a player's would: a finish leads to the next
// level, a fall to the same level again. Each run's report names the level
// it played (the "LEVEL N" badge on the loading screen), which try of that
// level it was, and how many of the items it drove off with did not reach
// the finish (those no longer seen on the truck's bed); and the road as the
// bot saw it when the drive began: its length and the obstacles in the way.
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Ref.h"
#include "engine/data/JsonLine.h"
#include "engine/platform/headless/HeadlessPlatform.h"

namespace haul {

class Autoplay {
  public:
    // How a run ended.
    struct RunResult {
        std::string outcome;  // "shop", "fell", "stuck"
        std::string where;    // the phase it ended in when not "shop"
        int loaded = 0;       // the meter's reading when the drive started
        int earned = 0;       // saved money gained by the run
        int bought = 0;       // upgrades bought in the shop
        int level = 0;        // as the loading screen showed it; 0 when not seen
        int attempt = 1;      // tries of this level in a row, this one included
        int items = 0;        // items on the bed when the drive started
        int lost = 0;         // of those, the ones off the bed at the finish or the fall
        float road = 0;       // the road's length from the truck to the finish, as seen
        int obstacles = 0;    // obstacles seen on or beside that road
        // As the run ended: when its scene went (the next one is loaded),
        // or when it was given up.
        int objects = 0;   // objects alive
        int routines = 0;  // frame routines waiting
        long long residentKb = 0;
    };

    explicit Autoplay(int runs);

    // The touches of frame `frame`, decided from what the last frame showed.
    // Plugged into the platform's live input.
    void Feed(int frame, std::vector<ScriptEvent>& events);

    bool done() const { return phase_ == Phase::Done; }
    const std::vector<RunResult>& results() const { return results_; }
    // A moment worth a screenshot since the last call ("loading", "drag",
    // "drive", "shop", ...), once; empty when there is none.
    std::string TakeMoment();
    // The runs so far, for the summary's "autoplay": how many, how many
    // reached the shop and bought there, and each run's report.
    JsonLine Summary() const;

  private:
    enum class Phase {
        WaitScene,   // until a scene is seen
        PickItem,    // choose an item button and tap it
        WaitItem,    // the item should appear at the spawn point
        Drag,        // drag it over the bed
        Settle,      // let it fall and the meter count
        StartDrive,  // tap the start-drive button
        Drive,       // drive to the finish
        Arrive,      // the finish: wait for the shop
        Shop,        // buy what the money allows
        Leave,       // tap the next-game button
        Done,
    };

    void Look(Engine& engine);
    void Step(Engine& engine);
    void StepPickItem(Engine& engine);
    void StepWaitItem(Engine& engine);
    void StepDrag(Engine& engine);
    void StepSettle(Engine& engine);
    void StepStartDrive(Engine& engine);
    void StepDrive(Engine& engine);
    void StepShop(Engine& engine);
    void StepLeave(Engine& engine);

    void EndRun(Engine& engine, std::string outcome);
    // The number on the loading screen's level badge, 0 when none is shown.
    int LevelShown(Engine& engine) const;
    void NoteLevel(Engine& engine);  // the run's level and try, once seen
    // The driven items still on the bed; the cargo as the drive starts.
    int CargoOnBed(Engine& engine) const;
    void TakeCargo(Engine& engine);
    void BeginRun(Engine& engine);
    void Enter(Phase phase);
    double Elapsed() const;  // seconds in the current phase

    // Touches.
    void Press(Vec2 p);
    void MoveTo(Vec2 p);
    void Release();
    void Tap(Vec2 p);

    int runs_;
    Phase phase_ = Phase::WaitScene;
    std::vector<RunResult> results_;
    RunResult run_;
    bool running_ = false;  // a run is under way
    int moneyAtStart_ = 0;

    // What the bot saw.
    Ref<GameObject> sceneMark_;  // an object of the scene in view; null once it unloads
    int sceneIndex_ = -1;
    double now_ = 0;
    double phaseStart_ = 0;
    double runStart_ = 0;
    int runStartFrame_ = 0;

    // Touch state as the bot left it, and this frame's events.
    std::vector<ScriptEvent>* out_ = nullptr;
    int frame_ = 0;
    bool fingerDown_ = false;
    Vec2 finger_{0, 0};
    bool releaseNext_ = false;  // the second half of a tap

    // Loading.
    Ref<GameObject> held_;
    int placed_ = 0;
    int attempts_ = 0;
    std::vector<Ref<GameObject>> cargo_;  // items put on the bed, this run
    int meterSeen_ = -1;
    double meterChanged_ = 0;
    std::optional<Vec2> lastButton_;

    // Driving: the road seen as a line of points from the truck to the
    // finish, and the obstacles beside it.
    struct Obstacle {
        Ref<GameObject> object;
        float along = 0;      // distance along the route to its nearest point
        float lateral = 0;    // to the right of the route, world units
        float radius = 0;     // its reach, any way
        float across = 0;     // half its extent across the route, as it stands now
        float alongHalf = 0;  // half its extent along the route
        // What it has covered across the route since the drive began: one
        // that slides or swings is passed clear of everywhere it has been.
        float lowest = 0, highest = 0;
        Vec3 seenAt{0};
        bool inWay = false;  // what it covered reaches the truck's way
    };
    void PlanRoute(Engine& engine);
    // Where each obstacle is seen now (some swing or slide), against the route.
    void LocateObstacle(Obstacle& ob, size_t from, size_t to, bool first) const;
    float HalfWidthAt(float along) const;  // the road's, at that distance along
    // The route's nearest point to p from the last one on: distance along it
    // and the signed distance to its right.
    void Locate(Vec3 p, float& along, float& lateral);
    Vec3 RoutePoint(float along, Vec3* direction = nullptr) const;
    float OffsetAt(float along) const;  // to the right, to pass the obstacles
    // The offset nearest `preferred` that keeps clear of every obstacle the
    // truck is beside at `along`; `held` says whether one is.
    float PassAt(float along, float preferred, bool& held) const;
    void SteerTo(Engine& engine, float value);
    void TapLever(Engine& engine, bool reverse);

    std::vector<Vec3> route_;
    std::vector<float> routeAlong_;  // distance along the route at each point
    std::vector<float> routeHalf_;   // half the road's width at each point
    std::vector<Obstacle> obstacles_;
    size_t segment_ = 0;
    float bestAlong_ = -1e9f;
    double bestTime_ = 0;
    double reverseUntil_ = 0;
    bool reverse_ = false;  // the lever as last asked
    bool wantReverse_ = false;
    Vec3 lastTruck_{0};
    int reverses_ = 0;

    // Marks a moment for the screenshots, once per run.
    void Moment(const char* name);
    std::string moment_;
    std::vector<const char*> runMoments_;

    // Shop.
    std::string priceSeen_;
    bool shopDone_ = false;  // the next-game button was pressed
    double shopActed_ = 0;
};

}  // namespace haul
