#pragma once
// Scene 0 in-process (the driving tests' rig) with the saved progress in a
// folder of its own, and the effect components at hand.
#include <memory>
#include <string>

#include "driving/DrivingTestSupport.h"
#include "engine/data/Prefs.h"
#include "engine/render/Camera.h"
#include "feel/CameraShake.h"
#include "feel/CargoFeedback.h"
#include "feel/DriveFeedback.h"
#include "feel/DustPuffs.h"
#include "feel/FloatingValues.h"
#include "feel/PayoutCounter.h"
#include "feel/Vibration.h"
#include "support/HaulRun.h"

namespace haul::feeltest {

using drivetest::DrivingScene;

class TempDir : public testrun::TempDir {
  public:
    TempDir() : testrun::TempDir("haul-feel") {}
};

// The prefs file is opened before the scene is made: the finish banks money
// and the vibration setting is read from it.
struct Feel {
    explicit Feel(uint32_t seed = 7, const std::string& prefsText = "") {
        if (!prefsText.empty()) dir.Write("prefs.json", prefsText);
        Prefs::Open(dir / "prefs.json");
        s = std::make_unique<DrivingScene>(seed);
    }
    FloatingValues& values() const { return *FloatingValues::handle; }
    DustPuffs& dust() const { return *DustPuffs::handle; }
    Camera& camera() const { return *Camera::main(); }
    CameraShake& shake() const { return *camera().GetComponent<CameraShake>(); }
    GameObject& driveFeel() const { return *s->engine->scene().Find("DriveFeel"); }
    PayoutCounter& payout() const { return *driveFeel().GetComponent<PayoutCounter>(); }
    int buzzes() const { return s->platform->vibrations(); }
    // The one live label, or none when there are none or several.
    const FloatingValues::Label* OnlyLiveLabel() const {
        const FloatingValues::Label* found = nullptr;
        for (const auto& l : values().labels()) {
            if (!l.live) continue;
            if (found) return nullptr;
            found = &l;
        }
        return found;
    }

    TempDir dir;
    std::unique_ptr<DrivingScene> s;
};

}  // namespace haul::feeltest
