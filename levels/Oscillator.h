#pragma once
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/data/FieldTypes.h"

// Swings or slides its object to and fro about the pose it was placed in: a
// sine of the time since the level was built, with the object's own clock so
// a replay with the same frame times sees the same motion and the motion
// holds still while the app is in the background. A moving hazard carries a
// kinematic Rigidbody beside it: writing the transform moves the body.
class Oscillator : public haul::Component {
    HAUL_COMPONENT(Oscillator)
  public:
    haul::Vec3 move{0, 0, 0};  // local offset at the swing's peak
    haul::Vec3 turn{0, 0, 0};  // local Euler angles at the swing's peak, degrees
    float period = 4;          // seconds for one whole swing
    float phase = 0;           // where in its swing it starts, 0..1 of the period
    // Farther than this from the main camera the object holds still while its
    // clock runs on (0: it always moves): nothing out there can meet it or see
    // it move, and a long level's far hazards cost the frame nothing. Back in
    // range it takes the pose its clock gives. The distance is taken from
    // where the object stood at its first frame (a level's hazards stand on
    // ground that holds still), so the check costs no walk up its parents.
    float restBeyond = 90;

    void Awake() override;
    void Update() override;
    void OnApplicationPause(bool paused) override;

    // The sine of the motion, -1..1, at `seconds` of its own clock.
    float SwingAt(double seconds) const;
    double elapsed() const { return elapsed_; }

    static void Describe(haul::TypeBuilder<Oscillator>& t);

  private:
    void Place();

    haul::Vec3 basePosition_{0};
    haul::Quat baseRotation_{1, 0, 0, 0};
    double elapsed_ = 0;
    bool paused_ = false;
    bool resting_ = false;
    bool placed_ = false;      // worldBase_ taken
    haul::Vec3 worldBase_{0};  // in the world, at the first frame
};
