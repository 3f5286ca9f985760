/*
 * Turns each frame into at most a few touches. Feed stores the frame, the time and the caller's
 * event list, then either lifts the finger of a pending tap or runs Look and then Step. Look
 * watches for scene changes, which begin and end runs, and Step hands the frame to the current
 * phase's handler. The touch helpers write through out_, which is set only while Feed runs, so
 * they must be called from inside it.
 */
#include "game/Autoplay.h"

#include <algorithm>

#include "engine/core/Scene.h"
#include "engine/data/Prefs.h"

namespace haul {

namespace {

// Patience, in seconds of game time.
constexpr double kRunLimit = 300.0;  // a whole run
// A whole run in frames as well: with a tiny --dt the game time of
// kRunLimit is never reached (twice its frames at a phone's 50 Hz step).
constexpr int kRunFrameLimit = 30000;

}  // namespace

// A count of zero or less still gives one run.
Autoplay::Autoplay(int runs) : runs_(std::max(1, runs)) {
    results_.reserve(static_cast<size_t>(runs_));
    cargo_.reserve(16);
}

// --- Touches ---------------------------------------------------------------

void Autoplay::Press(Vec2 p) {
    ScriptEvent e;
    e.frame = frame_;
    e.kind = ScriptEvent::Kind::Down;
    e.position = p;
    out_->push_back(e);
    fingerDown_ = true;
    finger_ = p;
}

void Autoplay::MoveTo(Vec2 p) {
    if (p == finger_) return;
    ScriptEvent e;
    e.frame = frame_;
    e.kind = ScriptEvent::Kind::Move;
    e.position = p;
    out_->push_back(e);
    finger_ = p;
}

void Autoplay::Release() {
    if (!fingerDown_) return;
    ScriptEvent e;
    e.frame = frame_;
    e.kind = ScriptEvent::Kind::Up;
    out_->push_back(e);
    fingerDown_ = false;
}

void Autoplay::Tap(Vec2 p) {
    Press(p);
    // Down and up fall on separate frames; Look and Step are skipped on the frame that lifts the
    // finger.
    releaseNext_ = true;
}

// --- The frame ---------------------------------------------------------------

void Autoplay::Feed(int frame, std::vector<ScriptEvent>& events) {
    Engine* engine = Engine::CurrentOrNull();
    if (!engine || phase_ == Phase::Done) return;
    out_ = &events;
    frame_ = frame;
    now_ = engine->time();
    if (releaseNext_) {
        // A tap's finger lifts on the frame after it went down.
        releaseNext_ = false;
        Release();
    } else {
        Look(*engine);
        if (phase_ != Phase::Done) Step(*engine);
    }
    out_ = nullptr;
}

void Autoplay::Enter(Phase phase) {
    phase_ = phase;
    phaseStart_ = now_;
}

double Autoplay::Elapsed() const {
    return now_ - phaseStart_;
}

void Autoplay::Look(Engine& engine) {
    // The index alone can't show a reload of the same scene; the mark can, since it goes null when
    // its scene unloads.
    bool sameScene = sceneMark_ && sceneIndex_ == engine.scene().buildIndex();
    if (sameScene) return;
    auto roots = engine.scene().RootObjects();
    sceneMark_ = roots.empty() ? nullptr : roots.front();
    int index = engine.scene().buildIndex();
    // Must be worked out before sceneIndex_ is overwritten: 0 then 0 is a reload, while -1 or 1
    // then 0 is not.
    bool reload = sceneIndex_ == 0 && index == 0;
    sceneIndex_ = index;
    // A drag must not carry over into the new scene.
    if (fingerDown_) Release();
    if (index == 1 && !shopDone_) {
        if (running_ && (phase_ == Phase::Drive || phase_ == Phase::Arrive)) {
            // Taken on arrival, before purchases change the saved money.
            run_.earned = SaturatingSub(Prefs::GetInt("Money", 0), moneyAtStart_);
            Enter(Phase::Shop);
            shopActed_ = now_;
            priceSeen_.clear();
        } else if (!running_) {
            // Started in the shop: the run is its visit.
            BeginRun(engine);
            Enter(Phase::Shop);
        } else {
            EndRun(engine, "stuck");
        }
        return;
    }
    if (running_ && shopDone_) {
        shopDone_ = false;
        EndRun(engine, "shop");
    } else if (running_ && reload) {
        EndRun(engine, "fell");
    }
    // EndRun may have finished the last run, and then no new one may begin.
    if (phase_ == Phase::Done) return;
    BeginRun(engine);
    Enter(Phase::PickItem);
}

void Autoplay::Step(Engine& engine) {
    // At 0.02 s a frame, 300 s passes after 15000 frames, so time decides; at 0.001 s, 30000
    // frames are only 30 s, so the frame count does.
    if (running_ && (now_ - runStart_ > kRunLimit || frame_ - runStartFrame_ > kRunFrameLimit)) {
        EndRun(engine, "stuck");
        return;
    }
    switch (phase_) {
        case Phase::WaitScene:
            break;
        case Phase::PickItem:
            StepPickItem(engine);
            break;
        case Phase::WaitItem:
            StepWaitItem(engine);
            break;
        case Phase::Drag:
            StepDrag(engine);
            break;
        case Phase::Settle:
            StepSettle(engine);
            break;
        case Phase::StartDrive:
            StepStartDrive(engine);
            break;
        case Phase::Drive:
        // StepDrive tells the two apart itself and keeps the finger off once in Arrive.
        case Phase::Arrive:
            StepDrive(engine);
            break;
        case Phase::Shop:
            StepShop(engine);
            break;
        case Phase::Leave:
            StepLeave(engine);
            break;
        case Phase::Done:
            break;
    }
}

}  // namespace haul
