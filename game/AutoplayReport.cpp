/*
 * Keeps the books of the bot's runs: it resets the state for a run, fills in one result as the run
 * goes on, and turns the finished results into a JSON summary. BeginRun has to come first, since
 * EndRun does nothing unless a run is open. In between, the step methods in the other files add to
 * the same run_, and TakeCargo narrows the list of dropped items to those that CargoOnBed can
 * later count. EndRun stores a copy of run_ in results_, which NoteLevel reads to number the
 * attempts and Summary reads for the report.
 */
#include "game/Autoplay.h"

#include <cmath>
#include <cstdio>
#include <utility>

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/data/Prefs.h"
#include "engine/platform/ProcessMemory.h"
#include "game/AutoplaySight.h"

namespace haul {

using namespace autoplay;

// --- A run: its start, level, cargo and end ----------------------------------

void Autoplay::BeginRun(Engine& engine) {
    running_ = true;
    run_ = RunResult{};
    runMoments_.clear();
    moneyAtStart_ = Prefs::GetInt("Money", 0);
    runStart_ = now_;
    runStartFrame_ = frame_;
    cargo_.clear();
    // Needs the fresh run_ above: NoteLevel returns at once when a level is already set.
    NoteLevel(engine);
    held_ = nullptr;
    placed_ = 0;
    attempts_ = 0;
    // No reading yet, so even a meter showing 0 counts as a change when an item settles.
    meterSeen_ = -1;
    route_.clear();
    obstacles_.clear();
    reverse_ = wantReverse_ = false;
    reverses_ = 0;
}

int Autoplay::LevelShown(Engine& engine) const {
    std::string badge = TextOf(FindShown(engine, "LevelBadge"));
    // Only a badge that starts with "LEVEL" counts: "LEVEL 7" gives 7, other text or no badge
    // gives 0.
    if (badge.rfind("LEVEL", 0) != 0) return 0;
    return NumberIn(badge).value_or(0);
}

void Autoplay::NoteLevel(Engine& engine) {
    // A level of 0 means the badge was not readable yet, so later calls try again until one is
    // found.
    if (run_.level > 0) return;
    run_.level = LevelShown(engine);
    // A fall sends the player back to the same level: the next try of it.
    run_.attempt = 1;
    if (!results_.empty() && results_.back().outcome == "fell" &&
        results_.back().level == run_.level)
        run_.attempt = results_.back().attempt + 1;
}

int Autoplay::CargoOnBed(Engine& engine) const {
    GameObject* bed = FindShown(engine, "BedFloor");
    if (!bed) return 0;
    int on = 0;
    for (const Ref<GameObject>& ref : cargo_) {
        GameObject* item = ref.Get();
        if (!item || item->destroyed() || !item->activeInHierarchy()) continue;
        // In the floor's own units (a unit box): over it, and not far above
        // (items stack a few high) nor below it.
        Vec3 local = bed->transform().InverseTransformPoint(item->transform().position());
        // Half the box is 0.5, so 0.75 leaves a margin past each edge: an item at x 0.6 counts,
        // one at 0.8 does not.
        if (std::abs(local.x) < 0.75f && std::abs(local.z) < 0.75f && local.y > -2.0f &&
            local.y < 30.0f)
            ++on;
    }
    return on;
}

void Autoplay::TakeCargo(Engine& engine) {
    // What sits on the bed as the drive starts is the cargo; an item that
    // missed it while loading was never driven.
    GameObject* bed = FindShown(engine, "BedFloor");
    size_t kept = 0;
    for (const Ref<GameObject>& ref : cargo_) {
        GameObject* item = ref.Get();
        if (!item || !bed) continue;
        Vec3 local = bed->transform().InverseTransformPoint(item->transform().position());
        // The same bounds as in CargoOnBed; keep the two alike, or the count of items kept here
        // and the later count on the bed disagree.
        if (std::abs(local.x) < 0.75f && std::abs(local.z) < 0.75f && local.y > -2.0f &&
            local.y < 30.0f)
            cargo_[kept++] = ref;
    }
    cargo_.resize(kept);
    run_.items = static_cast<int>(kept);
    run_.lost = 0;
}

void Autoplay::EndRun(Engine& engine, std::string outcome) {
    if (!running_) return;
    if (outcome != "shop") {
        // Indexed by the value of phase_ with no bounds check, so the entries must follow the
        // order of Phase. It is read before Enter below changes the phase.
        static const char* const kPhases[] = {"start",   "loading",     "loading", "loading",
                                              "loading", "start drive", "driving", "finish",
                                              "shop",    "shop",        "done"};
        run_.where = kPhases[static_cast<int>(phase_)];
    }
    run_.outcome = std::move(outcome);
    run_.objects = engine.scene().objectCount() + engine.persistentScene().objectCount();
    run_.routines = engine.routineCount();
    run_.residentKb = static_cast<long long>(ResidentMemoryBytes() / 1024);
    results_.push_back(run_);
    running_ = false;
    std::string where = run_.where.empty() ? "" : " (" + run_.where + ")";
    if (run_.where == "driving") {
        // Where the truck was last seen, to find the place on the map.
        char at[64];
        std::snprintf(at, sizeof at, " at x %.1f z %.1f", static_cast<double>(lastTruck_.x),
                      static_cast<double>(lastTruck_.z));
        where += at;
    }
    Log::Info("autoplay: run " + std::to_string(results_.size()) + " " + run_.outcome + where);
    // The run just stored is included: with runs_ at 3, the second result gives 2 < 3 and goes on,
    // the third ends it.
    bool more = static_cast<int>(results_.size()) < runs_;
    // A run stuck before the shop leaves no way on to the next one.
    if (!more || results_.back().outcome == "stuck") {
        if (fingerDown_) Release();
        Enter(Phase::Done);
        engine.Quit();
    } else {
        Enter(Phase::WaitScene);
    }
}

// Reports each name once per run, comparing the text and not the pointer. The pointer itself is
// kept, so pass a string literal or something that lives as long.
void Autoplay::Moment(const char* name) {
    for (const char* seen : runMoments_)
        if (std::string_view(seen) == name) return;
    runMoments_.push_back(name);
    moment_ = name;
}

std::string Autoplay::TakeMoment() {
    // Hands the moment over and empties it, so it is seen once; one not taken before the next is
    // overwritten.
    return std::exchange(moment_, std::string());
}

// --- Report ------------------------------------------------------------------

JsonLine Autoplay::Summary() const {
    int shop = 0, bought = 0;
    JsonLine results = JsonLine::Array();
    for (const RunResult& r : results_) {
        if (r.outcome == "shop") ++shop;
        // Counts runs with a purchase, not purchases: a run that bought 3 adds 1.
        if (r.bought > 0) ++bought;
        JsonLine run;
        run.Set("outcome", r.outcome).Set("level", r.level).Set("attempt", r.attempt);
        if (!r.where.empty()) run.Set("where", r.where);
        run.Set("loaded", r.loaded).Set("earned", r.earned).Set("bought", r.bought);
        run.Set("items", r.items).Set("lost", r.lost);
        run.Set("road", static_cast<int>(std::lround(r.road))).Set("obstacles", r.obstacles);
        run.Set("objects", r.objects).Set("routines", r.routines).Set("residentKb", r.residentKb);
        results.Append(std::move(run));
    }
    JsonLine s;
    s.Set("runs", results_.size()).Set("shop", shop).Set("bought", bought);
    s.Set("results", std::move(results));
    return s;
}

}  // namespace haul
