#include "src/pomu/al_behavior_names.h"

#include <cstdio>

#include "platform/win_debug.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/task.h"
#include "src/pomu/al_behavior_standins.h"
#include "src/pomu/al_animal_parts.h"
#include "src/pomu/al_eat.h"
#include "src/pomu/al_egg.h"
#include "src/pomu/al_held.h"
#include "src/pomu/al_move.h"
#include "src/pomu/al_seed_plant.h"
#include "src/pomu/al_swim.h"
#include "src/pomu/al_walk.h"
#include "src/pomu/pomu_work.h"

namespace {

struct BehaviorNameRow {
    PomuBehaviorFn behavior;
    const char* name;
};

#define AL_NAME_ROW(name) \
    { AL_Behavior##name, "AL_Behavior" #name }
const BehaviorNameRow kBehaviorNameRows[] = {
    AL_NAME_ROW(Idle),
    AL_NAME_ROW(Stand),
    AL_NAME_ROW(WaitThenIdle),
    AL_NAME_ROW(Wander),
    AL_NAME_ROW(Go),
    AL_NAME_ROW(GoSwim),
    AL_NAME_ROW(Crawl),
    AL_NAME_ROW(Walk),
    AL_NAME_ROW(Run),
    AL_NAME_ROW(RunFast),
    AL_NAME_ROW(Trip),
    AL_NAME_ROW(HopDown),
    AL_NAME_ROW(Glide),
    AL_NAME_ROW(Swim),
    AL_NAME_ROW(SwimPoor),
    AL_NAME_ROW(SwimSlow),
    AL_NAME_ROW(SwimFast),
    AL_NAME_ROW(SwimFancy),
    AL_NAME_ROW(SwimFloat),
    AL_NAME_ROW(ClimbOut),
    AL_NAME_ROW(HeldStart),
    AL_NAME_ROW(HeldCalm),
    AL_NAME_ROW(HeldRestless),
    AL_NAME_ROW(HeldStruggle),
    AL_NAME_ROW(HeldCuddled),
    AL_NAME_ROW(Thrown),
    AL_NAME_ROW(TurnToFruit),
    AL_NAME_ROW(EatFruit),
    AL_NAME_ROW(PickUpFruit),
    AL_NAME_ROW(FetchFruit),
    AL_NAME_ROW(GoToPlayer),
    AL_NAME_ROW(WaitForFood),
    AL_NAME_ROW(ShowHunger),
    AL_NAME_ROW(Starving),
    AL_NAME_ROW(Notice),
    AL_NAME_ROW(FaceMoveTarget),
    AL_NAME_ROW(WalkToMoveTarget),
    AL_NAME_ROW(TurnTowardTarget),
    AL_NAME_ROW(TurnAway),
    AL_NAME_ROW(TurnAround),
    AL_NAME_ROW(TurnRandom),
    AL_NAME_ROW(WalkToTarget),
    AL_NAME_ROW(TouchFront),
    AL_NAME_ROW(StandUp),
    AL_NAME_ROW(Settle),
    AL_NAME_ROW(ApproachSeed),
    AL_NAME_ROW(HoldSeed),
    AL_NAME_ROW(SeekPlot),
    AL_NAME_ROW(PlantSeed),
    AL_NAME_ROW(GoWaterTree),
    AL_NAME_ROW(Water),
    AL_NAME_ROW(PourWater),
    AL_NAME_ROW(BornA),
    AL_NAME_ROW(BornB),
    AL_NAME_ROW(ApproachAnimal),
    AL_NAME_ROW(TakeInAnimal),
};
#undef AL_NAME_ROW

}  // namespace

const char* AL_BehaviorName(PomuBehaviorFn behavior) {
    if (behavior == nullptr) return "none";
    for (const BehaviorNameRow& row : kBehaviorNameRows)
        if (row.behavior == behavior) return row.name;
    const char* standIn = AL_StandInBehaviorName(behavior);
    return standIn != nullptr ? standIn : "other";
}

void AL_SayBehaviorChange(Task* task, PomuBehaviorFn behavior) {
    const PomuWork* work = PomuWorkOf(task);
    if (work == nullptr) return;
    char line[128];
    const VxVector& p = work->object.pos;
    std::snprintf(line, sizeof line, "garden: creature %d behaviour %s at frame %u at (%.1f, %.1f, %.1f)\n",
                  int(work->object.character), AL_BehaviorName(behavior), unsigned(GlobalFrameCounter), double(p.x),
                  double(p.y), double(p.z));
    win::OutputDebugString(line);
}
