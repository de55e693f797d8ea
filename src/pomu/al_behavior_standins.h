// Stand-ins for the later behaviours the decision maker installs. Each
// stand-in behaviour says once in the debug output that it started, counts
// the garden stand-in row `kStandInBehavior` (its number, its frames) and
// finishes after a set number of frames; the default behaviour then asks for
// a decision. A behaviour's stand-in goes when its own part of the garden
// lands.
#pragma once
#include <cstdint>

#include "src/pomu/al_evolve.h"  // evolution and the end of life the decision maker installs
#include "src/pomu/al_move.h"    // the wander and swim-drive behaviours the decision maker installs

struct Task;

// Frames every stand-in behaviour runs.
constexpr int32_t kStandInBehaviorFrames = 240;

// Every later behaviour has landed: the list is empty.
#define AL_STANDIN_BEHAVIORS(X)

#define AL_DECLARE_STANDIN(name) int32_t name(Task* task);
AL_STANDIN_BEHAVIORS(AL_DECLARE_STANDIN)
#undef AL_DECLARE_STANDIN

// The stand-in behaviours' numbers (the first argument of their row), in the
// order of the list above; the default behaviour is -1.
enum AL_StandInBehaviorId : int32_t {
#define AL_STANDIN_ID(name) k##name,
    AL_STANDIN_BEHAVIORS(AL_STANDIN_ID)
#undef AL_STANDIN_ID
        kStandInBehaviorCount,
};
// The name of a stand-in behaviour function, null for any other.
const char* AL_StandInBehaviorName(int32_t (*behavior)(Task*));
