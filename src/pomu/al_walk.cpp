#include "src/pomu/al_walk.h"

#include <cstdlib>

#include "platform/crt.h"
#include "port/vx_math.h"
#include "port/vx_motionctl.h"
#include "src/player/move_work.h"
#include "src/pomu/al_behavior.h"
#include "src/pomu/al_face.h"
#include "src/pomu/al_field.h"
#include "src/pomu/al_param.h"
#include "src/pomu/al_world.h"
#include "src/pomu/pomu_work.h"

namespace {

constexpr float kWalkAcceleration = 0.044f;  // 0.055 x 0.8 along the facing
constexpr float kWalkArrival = 4.0f;
constexpr float kWalkSpeedFactor = 1.5f;
constexpr float kWalkTurnSpeedFactor = 1.6f;
constexpr int32_t kWalkTurnStep = 364;  // two degrees a frame
constexpr int32_t kWalkClock = 1800;
constexpr int32_t kWalkMotionWalk = 100;
constexpr int32_t kWalkMotionCrawl = 115;
constexpr int32_t kWalkMotionTouch = 190;
constexpr int32_t kWalkCrawlBelow = 150;
constexpr int32_t kWalkFacedWithin = 182;  // one degree

// A blend of the creature's motion (the table's own blend length when
// `frames` is negative); nothing without a motion table.
void WalkBlend(PomuWork* work, int32_t entry, int32_t frames) {
    if (work->motion.table == nullptr) return;
    if (frames < 0) BlendMotionControl(&work->motion, entry);
    else BlendMotionControlFrames(&work->motion, entry, uint16_t(frames));
}

void WalkStartDefault(Task* task) { AL_SetBehavior(task, AL_BehaviorIdle, -1); }

// Acceleration along the creature's facing.
void WalkPushForward(Task* task, const ObjectWork& object) {
    MoveWork* move = GetMoveWork(task);
    if (move == nullptr) return;
    move->acceleration.x = kWalkAcceleration * vxSin(object.ang.y);
    move->acceleration.z = kWalkAcceleration * vxCos(object.ang.y);
}

// The standing frames before a walk: the eye, the clock held at its start,
// and on the 32nd frame the motion.
void WalkGetReady(Task* task, PomuWork* work, bool mayCrawl) {
    PomuBehavior& b = work->behavior;
    AL_FaceSetEye(-1, 4, task);
    b.clock = kWalkClock;
    if (b.timer++ > 30) {
        const bool crawl = mayCrawl && AL_GetStatPoints(2, task) < kWalkCrawlBelow;
        WalkBlend(work, crawl ? kWalkMotionCrawl : kWalkMotionWalk, -1);
        b.mode = 1;
    }
}

// Every frame of a walk that did not arrive: the faster playback and the
// walk's own length.
int32_t WalkCountDown(Task* task, PomuWork* work) {
    work->motion.speedFactor = kWalkSpeedFactor;
    if (--work->behavior.clock <= 0) WalkStartDefault(task);
    return kBehaviorContinue;
}

// The three turns on the spot: the walking motion, a random direction, and
// `frames` turning frames.
int32_t WalkTurnOnTheSpot(Task* task, int32_t (*frames)()) {
    PomuWork* work = PomuWorkOf(task);
    if (work == nullptr) return kBehaviorDone;
    PomuBehavior& b = work->behavior;
    if (b.mode == 0) {
        WalkBlend(work, kWalkMotionWalk, 15);
        b.mode = crt::Rand01() < 0.5f ? 1 : 2;
        b.timer = frames();
    } else {
        if (b.timer-- <= 0) return kBehaviorDone;
        work->object.ang.y += b.mode == 1 ? kWalkTurnStep : -kWalkTurnStep;
    }
    work->motion.speedFactor = kWalkTurnSpeedFactor;
    return kBehaviorContinue;
}

int32_t WalkAwayFrames() { return 45 + crt::FloatToInt(46.0f * crt::Rand01()); }
int32_t WalkAroundFrames() { return 90; }
int32_t WalkRandomFrames() { return crt::FloatToInt(91.0f * crt::Rand01()); }

// The posture transitions: by the current motion entry, a blend to the
// entry's row (an entry without a row finishes at once), then the wait for the
// motion's end.
struct WalkPostureRow {
    int32_t from, to, frames;
};
int32_t WalkPosture(Task* task, const WalkPostureRow (&rows)[3]) {
    PomuWork* work = PomuWorkOf(task);
    if (work == nullptr || work->motion.table == nullptr) return kBehaviorDone;
    PomuBehavior& b = work->behavior;
    if (b.mode == 0) {
        for (const WalkPostureRow& row : rows) {
            if (work->motion.index != row.from) continue;
            WalkBlend(work, row.to, row.frames);
            b.mode = 1;
            return kBehaviorContinue;
        }
        return kBehaviorDone;
    }
    return (work->motion.flags & kMotionCtlEnded) != 0 ? kBehaviorDone : kBehaviorContinue;
}

constexpr WalkPostureRow kWalkStandUpRows[3] = {{1, 48, 40}, {2, 38, 40}, {3, 38, 35}};
constexpr WalkPostureRow kWalkSettleRows[3] = {{0, 47, 40}, {2, 42, 40}, {3, 42, 35}};

}  // namespace

int32_t AL_BehaviorNotice(Task* task) {
    PomuWork* work = PomuWorkOf(task);
    if (work == nullptr) return kBehaviorDone;
    PomuBehavior& b = work->behavior;
    if (b.mode == 0) {
        b.clock = kWalkClock;
        AL_SetEmotion(task, 1, 180);
        b.mode = 1;
        b.timer = 0;
        b.timer2 = 0;
        return kBehaviorContinue;
    }
    return b.timer++ > 120 ? kBehaviorDone : kBehaviorContinue;
}

int32_t AL_BehaviorFaceMoveTarget(Task* task) {
    PomuWork* work = PomuWorkOf(task);
    if (work == nullptr) return kBehaviorDone;
    if (work->behavior.mode == 0) {
        WalkBlend(work, kWalkMotionWalk, 15);
        work->behavior.mode = 1;
    }
    const int32_t left = MoveTurnToTarget(task, 512);
    return std::abs(left) < kWalkFacedWithin ? kBehaviorDone : kBehaviorContinue;
}

int32_t AL_BehaviorWalkToMoveTarget(Task* task) {
    PomuWork* work = PomuWorkOf(task);
    if (work == nullptr) return kBehaviorDone;
    if (work->behavior.mode == 0) {
        WalkGetReady(task, work, true);
    } else {
        MoveTurnToTarget(task, 384);
        WalkPushForward(task, work->object);
        // The distance from the position to the MoveWork target point.
        if (MoveDistanceToTarget(task) < kWalkArrival) return kBehaviorDone;
    }
    return WalkCountDown(task, work);
}

int32_t AL_BehaviorWalkToTarget(Task* task) {
    PomuWork* work = PomuWorkOf(task);
    if (work == nullptr) return kBehaviorDone;
    if (work->behavior.mode == 0) {
        WalkGetReady(task, work, false);
    } else {
        ALW_TurnToTarget(task, 384);
        WalkPushForward(task, work->object);
        const float d = ALW_TargetDistance(task);
        if (d < 0.0f) {
            WalkStartDefault(task);  // no registry target
        } else if (d < kWalkArrival) {
            return kBehaviorDone;
        }
    }
    return WalkCountDown(task, work);
}

int32_t AL_BehaviorTurnTowardTarget(Task* task) {
    PomuWork* work = PomuWorkOf(task);
    if (work == nullptr) return kBehaviorDone;
    PomuBehavior& b = work->behavior;
    if (b.mode == 0) {
        WalkBlend(work, kWalkMotionWalk, 15);
        b.timer = 90;
        b.mode = 1;
    } else {
        if (b.timer-- <= 0) return kBehaviorDone;
        ALW_TurnToTarget(task, 512);
    }
    work->motion.speedFactor = kWalkTurnSpeedFactor;
    return kBehaviorContinue;
}

int32_t AL_BehaviorTurnAway(Task* task) { return WalkTurnOnTheSpot(task, WalkAwayFrames); }
int32_t AL_BehaviorTurnAround(Task* task) { return WalkTurnOnTheSpot(task, WalkAroundFrames); }
int32_t AL_BehaviorTurnRandom(Task* task) { return WalkTurnOnTheSpot(task, WalkRandomFrames); }

int32_t AL_BehaviorTouchFront(Task* task) {
    PomuWork* work = PomuWorkOf(task);
    if (work == nullptr) return kBehaviorDone;
    PomuBehavior& b = work->behavior;
    if (b.mode == 0) {
        WalkBlend(work, kWalkMotionTouch, -1);
        b.mode = 1;
        b.timer = 0;
    }
    if (b.timer++ > 60) {
        const ObjectWork& o = work->object;
        const VxVector at{o.pos.x + 3.0f * vxSin(o.ang.y), o.pos.y + 1.0f, o.pos.z + 3.0f * vxCos(o.ang.y)};
        AL_CreateChildField(10, &at, task, kFieldTouch, 3.5f);
        return kBehaviorDone;
    }
    if (MoveWork* move = GetMoveWork(task); move != nullptr && (move->flags & kMoveOnGround) != 0) {
        move->velocity.x *= 0.9f;
        move->velocity.y *= 0.9f;
        move->velocity.z *= 0.9f;
    }
    return kBehaviorContinue;
}

int32_t AL_BehaviorStandUp(Task* task) { return WalkPosture(task, kWalkStandUpRows); }
int32_t AL_BehaviorSettle(Task* task) { return WalkPosture(task, kWalkSettleRows); }
