/*
 * Switches pause reasons on and off in a PauseState and checks which changes of the overall state
 * it reports. Each case starts from a fresh state and gathers the reports of its steps in one
 * list, so a step that leaves the overall state as it was adds no entry.
 */
#include <gtest/gtest.h>

#include "engine/platform/sdl/PauseState.h"

namespace haul {
namespace {

using Reason = PauseState::Reason;

struct Step {
    Reason reason;
    bool on;
};

struct Case {
    const char* name;
    std::vector<Step> steps;
    std::vector<bool> changes;
};

TEST(PauseState, ReportsOnlyChangesOfTheOverallState) {
    const Case cases[] = {
        {"minimise then restore",
         {{Reason::Minimised, true}, {Reason::Minimised, false}},
         {true, false}},
        {"minimise also loses focus",
         {{Reason::Unfocused, true},
          {Reason::Minimised, true},
          {Reason::Minimised, false},
          {Reason::Unfocused, false}},
         {true, false}},
        {"repeated focus loss", {{Reason::Unfocused, true}, {Reason::Unfocused, true}}, {true}},
        {"resume without a pause", {{Reason::Background, false}}, {}},
        {"background and back",
         {{Reason::Background, true}, {Reason::Background, false}},
         {true, false}},
        {"still minimised after focus returns",
         {{Reason::Minimised, true}, {Reason::Unfocused, true}, {Reason::Unfocused, false}},
         {true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PauseState state;
        std::vector<bool> changes;
        for (const Step& s : c.steps) state.Set(s.reason, s.on, changes);
        EXPECT_EQ(changes, c.changes);
        // The last reported change must match the state left at the end, and a case with no
        // reports must end unpaused. The && also keeps back() from being called on an empty
        // vector.
        EXPECT_EQ(state.paused(), !c.changes.empty() && c.changes.back());
    }
}

}  // namespace
}  // namespace haul
