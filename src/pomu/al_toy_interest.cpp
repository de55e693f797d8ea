#include "src/pomu/al_toy_interest.h"

#include "port/vx_math.h"
#include "src/kernel/task.h"
#include "src/player/move_work.h"
#include "src/pomu/al_behavior.h"
#include "src/pomu/al_decide.h"
#include "src/pomu/al_field.h"
#include "src/pomu/al_sleep.h"
#include "src/pomu/al_toy/al_radicase.h"
#include "src/pomu/al_toy/al_tv.h"
#include "src/pomu/al_walk.h"
#include "src/pomu/al_world.h"
#include "src/pomu/pomu_work.h"

namespace {

// Walks to the set, reaches out to it, walks to the spot, turns to the set and
// ends with the watching (listening) behaviour.
int32_t AlInterestGoToSet(Task* task, Task* set, int32_t (*spot)(VxVector*), PomuBehaviorFn watch) {
    MoveWork* move = GetMoveWork(task);
    if (set == nullptr || move == nullptr || ALW_EntryOf(task) == nullptr || ALW_EntryOf(set) == nullptr) return 1;
    VxVector at{};
    if (spot(&at) == 0) return 1;
    move->target = at;
    ALW_SetTarget(task, set);
    AL_SetBehavior(task, AL_BehaviorStandUp, -1);
    AL_AddBehavior(task, AL_BehaviorNotice);
    AL_AddBehavior(task, AL_BehaviorWalkToTarget);
    AL_AddBehavior(task, AL_BehaviorTouchFront);
    AL_AddBehavior(task, AL_BehaviorWalkToMoveTarget);
    AL_AddBehavior(task, AL_BehaviorTurnTowardTarget);
    AL_AddBehavior(task, watch);
    return 0;
}

// Stays while the set's field touches, 600 frames at most.
int32_t AlInterestStayBy(Task* task, int32_t field) {
    PomuWork* work = PomuWorkOf(task);
    if (work == nullptr) return kBehaviorDone;
    PomuBehavior& b = work->behavior;
    if (b.mode == 0) {
        b.timer = 0;
        b.mode = 1;
    }
    b.timer += 1;
    if (b.timer > kToyInterestFrames || !AL_TouchesField(task, field)) return kBehaviorDone;
    return kBehaviorContinue;
}

// The toy the creature's registry entry targets (null without one).
Task* AlInterestTarget(Task* task) {
    const ALW_Entry* e = ALW_EntryOf(task);
    return e != nullptr && e->target != nullptr ? e->target->task : nullptr;
}

int32_t AlInterestWalkTo(Task* task, Task* toy, PomuBehaviorFn last) {
    if (toy == nullptr || ALW_EntryOf(task) == nullptr || ALW_EntryOf(toy) == nullptr) return 1;
    ALW_SetTarget(task, toy);
    AL_SetBehavior(task, AL_BehaviorStandUp, -1);
    AL_AddBehavior(task, AL_BehaviorWalkToTarget);
    AL_AddBehavior(task, AL_BehaviorTouchFront);
    if (last != nullptr) AL_AddBehavior(task, last);
    return 0;
}

}  // namespace

int32_t AL_TvToySequence(Task* task) {
    return AlInterestGoToSet(task, ALO_TVTask, AL_RandomPointByTv, AL_BehaviorWatchTv);
}

int32_t AL_RadioToySequence(Task* task) {
    return AlInterestGoToSet(task, ALO_RadicaseTask, ALO_RadicaseListenPoint, AL_BehaviorListenRadio);
}

int32_t AL_HorseToySequence(Task* task, Task* horse) { return AlInterestWalkTo(task, horse, AL_BehaviorRideHorse); }

int32_t AL_BoxToySequence(Task* task, Task* box) { return AlInterestWalkTo(task, box, nullptr); }

int32_t AL_StartDrawing(Task*) { return 0; }

int32_t AL_BehaviorWatchTv(Task* task) { return AlInterestStayBy(task, kFieldTelevision); }

int32_t AL_BehaviorListenRadio(Task* task) { return AlInterestStayBy(task, kFieldRadio); }

int32_t AL_BehaviorRideHorse(Task* task) {
    PomuWork* work = PomuWorkOf(task);
    if (work == nullptr) return kBehaviorDone;
    PomuBehavior& b = work->behavior;
    Task* horse = AlInterestTarget(task);
    if (b.mode == 0) {
        if (horse == nullptr || ALW_LinkBoth(task, horse) == 0) return kBehaviorDone;
        b.timer = 1;  // this frame
        b.mode = 1;
        return kBehaviorContinue;
    }
    // Gone off the horse (the link was cleared elsewhere): the ride is over.
    const ALW_Entry* e = ALW_EntryOf(task);
    const bool riding = e != nullptr && e->partner != nullptr && horse != nullptr && e->partner == ALW_EntryOf(horse);
    if (++b.timer < kToyInterestFrames && riding) return kBehaviorContinue;
    if (riding) ALW_ClearLink(task);
    return kBehaviorDone;
}
