#pragma once
// The transforms whose own pose or parent changed since a consumer last took
// them, each listed once: a consumer that keeps world poses (the renderer's
// bounds for culling) re-reads only these and what hangs below them, and
// never walks what stands still. Nothing is listed until someone tracks.
#include <vector>

namespace haul {

class Transform;

class TransformChanges {
  public:
    // From now on changes are listed; it stays on for the process.
    static void Track();
    static bool tracking() { return tracking_; }
    // Hands over the listed transforms (into `out`, emptied first) and starts
    // a new list; storage is swapped, so a settled frame allocates nothing.
    static void Take(std::vector<Transform*>& out);

  private:
    friend class Transform;
    static void Note(Transform& t);
    static void Forget(Transform& t);

    static inline bool tracking_ = false;
};

}  // namespace haul
