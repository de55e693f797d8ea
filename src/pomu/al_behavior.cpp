// The creature's behaviour queue: it holds the current behaviour and the ones
// queued after it, runs the current one once a frame after the reaction checks,
// counts the slots' frame limits down and asks the decision maker for a new
// plan when a behaviour wants one.
#include "src/pomu/al_move.h"
#include "src/pomu/al_behavior.h"

#include "src/land/c_colli.h"
#include "src/pomu/al_behavior_names.h"
#include "src/pomu/al_decide.h"
#include "src/pomu/al_face.h"
#include "src/pomu/al_reactions.h"
#include "src/pomu/al_world.h"
#include "src/pomu/pomu_mode.h"
#include "src/pomu/pomu_work.h"
#include "src/sound/sound.h"
#include "src/kernel/task.h"

namespace {

PomuBehavior* BehaviorOf(Task* task) {
    PomuWork* work = PomuWorkOf(task);
    return work != nullptr ? &work->behavior : nullptr;
}

void ClearCounters(PomuBehavior* b) {
    b->mode = 0;
    b->subMode = 0;
    b->timer = 0;
    b->timer2 = 0;
    b->clock = kBehaviorStartClock;
}

// A behaviour's child task ends on its next exec and is forgotten.
void EndChildTask(Task*& child) {
    if (child != nullptr) child->exec = FreeTask;
    child = nullptr;
}

// Runs the current behaviour; an empty slot counts as finished.
int32_t RunCurrent(Task* task, PomuBehavior* b) {
    const PomuBehaviorFn fn = b->slots[b->index];
    return fn != nullptr ? fn(task) : kBehaviorDone;
}

void StartDefault(Task* task) { AL_SetBehavior(task, AL_BehaviorIdle, -1); }

void NextOrDefault(Task* task) {
    if (AL_NextBehavior(task) == 0) StartDefault(task);
}

}  // namespace

PomuBehaviorFn AL_CurrentBehavior(Task* task) {
    PomuBehavior* b = BehaviorOf(task);
    if (b == nullptr || b->index < 0 || b->index >= kBehaviorSlots) return nullptr;
    return b->slots[b->index];
}

void AL_ResetBehaviorEffects(Task* task) {
    PomuWork* work = PomuWorkOf(task);
    if (work == nullptr) return;
    work->spinAngle = 0;
    // The shape tree's per-node pose overrides and its two pose-blend targets.
    AL_ShapeResetPoses(task);
    if (work->behavior.slots[0] != work->behavior.previous) {
        const PomuData* data = work->data;
        AL_FaceSetEye(-1, data != nullptr ? data->restEye : 0, task);
        AL_FaceSetMouth(task, -1, data != nullptr ? data->restMouth : 0);
    }
    work->icon.requestCode = 0;
    work->icon.requestCounter = 0;
    work->icon.requestDuration = 0;
    EndChildTask(work->fieldTask);
    EndChildTask(work->effectTask);
    work->flags |= kPomuFlagCollide;
    work->object.flags |= 0x240;
    if (CollisionRecord* c = work->object.collision; c != nullptr && c->shapes != nullptr) {
        // Shape 1 touches again as class 7; shapes 0 and 2 are enabled again.
        if (c->shapeCount > 1) {
            c->shapes[1].classMask = uint8_t((c->shapes[1].classMask | 0x07) & 0x8F);
        }
        if (c->shapeCount > 0) c->shapes[0].flags &= ~0x10u;
        if (c->shapeCount > 2) c->shapes[2].flags &= ~0x10u;
    }
    work->flags |= kPomuFlagMove;
}

void AL_SetBehavior(Task* task, PomuBehaviorFn behavior, int32_t limit) {
    PomuBehavior* b = BehaviorOf(task);
    if (b == nullptr) return;
    ClearCounters(b);
    b->previous = AL_CurrentBehavior(task);
    for (int i = 1; i < kBehaviorSlots; ++i) b->slots[i] = nullptr;
    b->slots[0] = behavior;
    b->count = 1;
    b->index = 0;
    b->limits[0] = limit;
    b->scratch = 0;
    ALW_SendMessage(task, 3);  // a holder lets go
    AL_ResetBehaviorEffects(task);
    AL_SayBehaviorChange(task, behavior);
}

void AL_AddBehavior(Task* task, PomuBehaviorFn behavior) {
    PomuBehavior* b = BehaviorOf(task);
    if (b == nullptr || b->count < 0 || b->count >= kBehaviorQueueMax) return;
    b->slots[b->count] = behavior;
    b->limits[b->count] = -1;
    b->count += 1;
}

int32_t AL_NextBehavior(Task* task) {
    PomuBehavior* b = BehaviorOf(task);
    if (b == nullptr) return 0;
    ClearCounters(b);
    b->previous = AL_CurrentBehavior(task);
    b->count -= 1;
    // The slot after the last queued one is always empty, so the index stops
    // there; it never walks off the queue.
    if (b->index < kBehaviorSlots - 1) b->index += 1;
    if (b->slots[b->index] == nullptr) return 0;
    AL_SayBehaviorChange(task, b->slots[b->index]);
    return 1;
}

void AL_ResumePreviousBehavior(Task* task) {
    PomuBehavior* b = BehaviorOf(task);
    if (b == nullptr || b->index < 0 || b->index >= kBehaviorSlots) return;
    ClearCounters(b);
    const PomuBehaviorFn current = b->slots[b->index];
    b->slots[b->index] = b->previous;
    b->previous = current;
    b->scratch = 0;
    ALW_SendMessage(task, 3);
    AL_ResetBehaviorEffects(task);
}

void AL_InitBehavior(Task* task) {
    PomuBehavior* b = BehaviorOf(task);
    if (b == nullptr) return;
    b->mode = 0;
    b->timer = 0;
    b->timer2 = 0;
    StartDefault(task);
    for (uint32_t& t : b->intentionTimers) t = 0;
}

void AL_TickIntentionTimers(Task* task) {
    PomuBehavior* b = BehaviorOf(task);
    if (b == nullptr) return;
    for (uint32_t& t : b->intentionTimers) {
        if (t > 0) t -= 1;
    }
}

void AL_RunBehavior(Task* task) {
    PomuWork* work = PomuWorkOf(task);
    if (work == nullptr || (work->flags & kPomuFlagBehaviorOn) == 0) return;
    PomuBehavior* b = &work->behavior;
    if (b->index < 0 || b->index >= kBehaviorSlots) b->index = 0;

    if ((work->flags & kPomuFlagScripted) != 0) {
        AL_CheckReactions(task);
        const int32_t result = RunCurrent(task, b);
        if (result == kBehaviorDone) {
            NextOrDefault(task);
        } else if (result == kBehaviorGiveUp) {
            StartDefault(task);
        }
        return;
    }

    AL_TickIntentionTimers(task);
    AL_CheckReactions(task);
    int32_t result = RunCurrent(task, b);
    // The current slot's limit (slot 0 of a new queue when the behaviour
    // replaced its own).
    const int32_t slot = b->index;
    if (b->limits[slot] > 0) {
        b->limits[slot] -= 1;
        if (b->limits[slot] == 0) result = kBehaviorDone;
    }
    switch (result) {
        case kBehaviorDecide: AL_DecideBehavior(task); break;
        case kBehaviorDone: NextOrDefault(task); break;
        case kBehaviorGiveUp: StartDefault(task); break;
        default: break;
    }
}

void AL_SetEmotion(Task* task, int32_t code, int32_t duration) {
    PomuWork* work = PomuWorkOf(task);
    if (work == nullptr) return;
    work->icon.requestCode = int8_t(code);
    work->icon.requestCounter = 0;
    work->icon.requestDuration = duration;
    if (AL_AreaSteady()) PlaySoundEffectAt(&work->object.pos, kEmotionSound, 0, 0, 0);
}

int32_t AL_BehaviorStand(Task* task) {
    PomuWork* work = PomuWorkOf(task);
    if (work == nullptr) return kBehaviorContinue;
    if (work->behavior.mode == 0) {
        if (work->motion.table != nullptr) BlendMotionControl(&work->motion, 0);
        work->flags &= ~kPomuFlagCollide;
        work->behavior.mode = 1;
    }
    return kBehaviorContinue;
}

int32_t AL_BehaviorWaitThenIdle(Task* task) {
    PomuWork* work = PomuWorkOf(task);
    if (work == nullptr) return kBehaviorDone;
    PomuBehavior* b = &work->behavior;
    if (b->mode == 0) {
        if (work->motion.table != nullptr) BlendMotionControl(&work->motion, 0);
        work->flags &= ~kPomuFlagCollide;
        b->mode = 1;
    }
    // The first frame counts too: the 62nd frame sees 61.
    if (b->timer++ > 60) {
        work->flags |= kPomuFlagCollide;
        StartDefault(task);
        return kBehaviorDone;
    }
    return kBehaviorContinue;
}
