// Wandering and the move behaviours: a creature with nothing planned picks a
// random destination and goes there by crawling, walking, running or running
// fast (by its run stat), through one shared step that notices arrival,
// walls, the shore, slopes and ledges; walkers and runners sometimes trip, and
// one that steps off a ledge hops down or glides.
#pragma once
#include <cstdint>

struct Task;

int32_t AL_BehaviorWander(Task* task);  // the decision maker's fallback
int32_t AL_BehaviorGo(Task* task);      // starts the move toward the MoveWork target
int32_t AL_BehaviorGoSwim(Task* task);  // toward a random water cell
// The shared step: 1 on arrival, else 0.
int32_t AL_MoveStep(Task* task);
int32_t AL_BehaviorCrawl(Task* task);
int32_t AL_BehaviorWalk(Task* task);
int32_t AL_BehaviorRun(Task* task);
int32_t AL_BehaviorRunFast(Task* task);
int32_t AL_BehaviorTrip(Task* task);
int32_t AL_BehaviorHopDown(Task* task);
int32_t AL_BehaviorGlide(Task* task);
