#include "src/pomu/al_behavior_standins.h"

#include <cstdio>

#include "platform/win_debug.h"
#include "src/pomu/al_behavior.h"
#include "src/pomu/pomu_standins.h"
#include "src/pomu/pomu_work.h"

namespace {

// Runs a stand-in: the first frame logs and counts it, then it runs `frames`
// frames in all and ends with `result`.
int32_t RunStandIn(Task* task, int32_t id, const char* name, int32_t frames, int32_t result) {
    PomuWork* work = PomuWorkOf(task);
    if (work == nullptr) return result;
    PomuBehavior* b = &work->behavior;
    if (b->mode == 0) {
        b->mode = 1;
        CallGardenStandIn(kStandInBehavior, id, frames);
        char line[128];
        std::snprintf(line, sizeof line, "garden: creature %d starts %s (stand-in, %d frames)\n",
                      int(work->object.character), name, int(frames));
        win::OutputDebugString(line);
    }
    b->timer += 1;
    return b->timer >= frames ? result : kBehaviorContinue;
}

}  // namespace

#define AL_DEFINE_STANDIN(name) \
    int32_t name(Task* task) { return RunStandIn(task, k##name, #name, kStandInBehaviorFrames, kBehaviorDone); }
AL_STANDIN_BEHAVIORS(AL_DEFINE_STANDIN)
#undef AL_DEFINE_STANDIN

const char* AL_StandInBehaviorName(int32_t (*behavior)(Task*)) {
    if (behavior == AL_BehaviorIdle) return "AL_BehaviorIdle";
#define AL_NAME_OF(name) \
    if (behavior == name) return #name;
    AL_STANDIN_BEHAVIORS(AL_NAME_OF)
#undef AL_NAME_OF
    return nullptr;
}
