#pragma once
// The app is paused while any reason holds: sent to the background (phones),
// minimised or without focus (desktops). Only changes are reported, so a
// minimise that also loses focus is one pause.
#include <vector>

namespace haul {

class PauseState {
  public:
    enum class Reason { Background = 0, Minimised = 1, Unfocused = 2 };

    // Appends true (paused) or false (resumed) to `changes` when the overall
    // state flips.
    void Set(Reason reason, bool on, std::vector<bool>& changes);
    bool paused() const { return reasons_ != 0; }

  private:
    unsigned reasons_ = 0;
};

}  // namespace haul
