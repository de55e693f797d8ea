// Wandering and locomotion: the decision maker's fallback picks a random spot
// on plain ground; going there is one of four move behaviours chosen by the
// run stat, all sharing one step that notices arrival, walls, the shore,
// steep slopes and ledges. Walkers and runners sometimes trip; a creature
// that steps off a ledge hops down, or glides when it flies well.
#include "src/pomu/al_move.h"

#include <cmath>

#include "platform/crt.h"
#include "port/vx_math.h"
#include "port/vx_motionctl.h"
#include "src/land/c_colli.h"
#include "src/player/move_work.h"
#include "src/pomu/al_behavior.h"
#include "src/pomu/al_face.h"
#include "src/pomu/al_map.h"
#include "src/pomu/al_param.h"
#include "src/pomu/al_swim.h"
#include "src/pomu/al_util.h"
#include "src/pomu/al_walk.h"
#include "src/pomu/pomu_mode.h"
#include "src/pomu/pomu_work.h"
#include "src/sound/sound.h"

namespace {

// Run-stat thresholds of the four ways of moving.
constexpr int32_t kMoveCrawlBelow = 150;
constexpr int32_t kMoveWalkBelow = 2000;
constexpr int32_t kMoveRunBelow = 4000;
// Motions.
constexpr int32_t kMoveMotionCrawl = 115;
constexpr int32_t kMoveMotionWalk = 100;
constexpr int32_t kMoveMotionRun = 101;
constexpr int32_t kMoveMotionRunFast = 102;
constexpr int32_t kMoveMotionTrip = 159;
constexpr int32_t kMoveMotionTripUp = 160;
constexpr int32_t kMoveMotionHop = 138;
constexpr int32_t kMoveMotionGlide = 130;
// Accelerations along the facing while on the ground.
constexpr float kMoveCrawlSpeed = 0.038f;
constexpr float kMoveWalkSpeed = 0.055f;
constexpr float kMoveRunBase = 0.028f;
constexpr float kMoveRunPerPoint = 0.000007f;
// Sounds.
constexpr int32_t kMoveSoundCrawlA = 24596;
constexpr int32_t kMoveSoundCrawlB = 24597;
constexpr int32_t kMoveSoundFall = 4106;
constexpr int32_t kMoveSoundSwimOff = 24643;
constexpr int32_t kMoveSoundSwimOffRare = 24644;
// Collision kinds the step looks for: the shore and the garden's walls.
constexpr int32_t kMoveShoreKind = 203;
constexpr int32_t kMoveWallKind = 204;
constexpr int32_t kMovePlayDrive = 316;
constexpr int32_t kMoveTiredDrive = 320;

void MovePlay(PomuWork* work, int32_t effect) {
    if (AL_AreaSteady()) PlaySoundEffectAt(&work->object.pos, effect, 0, 0, 0);
}

void MoveBlend(PomuWork* work, int32_t motion) {
    if (work->motion.table != nullptr) BlendMotionControl(&work->motion, motion);
}

void MoveBlendFrames(PomuWork* work, int32_t motion, uint16_t frames) {
    if (work->motion.table != nullptr) BlendMotionControlFrames(&work->motion, motion, frames);
}

// Acceleration k along the facing (y angle).
void MoveAlongFacing(const PomuWork* work, MoveWork* move, float k) {
    move->acceleration.x = k * vxSin(work->object.ang.y);
    move->acceleration.z = k * vxCos(work->object.ang.y);
}

float MoveHorizontalSpeed(const MoveWork* move) {
    return std::sqrt(move->velocity.x * move->velocity.x + move->velocity.z * move->velocity.z);
}

bool MoveOnGround(const MoveWork* move) { return (move->flags & kMoveOnGround) != 0; }

// The run stat's speed of running and running fast.
float MoveRunSpeed(Task* task) { return kMoveRunBase + kMoveRunPerPoint * float(AL_GetStatPoints(2, task)); }

// The velocity a hop or a glide starts with.
void MoveLeap(const PomuWork* work, MoveWork* move) {
    const int32_t a = work->object.ang.y;
    move->velocity = {0.4f * vxSin(a), 0.35f, 0.4f * vxCos(a)};
}

// Whether a collision partner of the kind touches any of the creature's shapes.
bool MoveTouchedBy(Task* task, int32_t kind) {
    if (task->objectWork == nullptr || task->objectWork->collision == nullptr) return false;
    CollisionResetHitIterator();
    return CollisionNextHitByPartnerKind(task, kind) != nullptr;
}

// The shared body of the four move behaviours: the first frame blends to the
// motion; every frame the extras, the push along the facing on the ground and
// the shared step.
template <typename Extras>
int32_t MoveBehavior(Task* task, int32_t motion, float speed, Extras extras) {
    PomuWork* work = PomuWorkOf(task);
    MoveWork* move = GetMoveWork(task);
    if (work == nullptr || work->data == nullptr || move == nullptr) return kBehaviorContinue;
    if (work->behavior.mode == 0) {
        MoveBlend(work, motion);
        work->behavior.mode = 1;
    }
    if (!extras(work, move)) return kBehaviorContinue;  // it tripped: the trip runs from the next frame
    if (MoveOnGround(move)) MoveAlongFacing(work, move, speed);
    return AL_MoveStep(task);
}

}  // namespace

int32_t AL_BehaviorWander(Task* task) {
    MoveWork* move = GetMoveWork(task);
    if (move == nullptr) return kBehaviorContinue;
    if (AL_MapPointLists[kMapCodeGround].count > 0) AL_RandomMapPoint(kMapCodeGround, &move->target);
    AL_BehaviorGo(task);
    return kBehaviorContinue;
}

int32_t AL_BehaviorGoSwim(Task* task) {
    PomuWork* work = PomuWorkOf(task);
    MoveWork* move = GetMoveWork(task);
    if (work == nullptr || move == nullptr) return kBehaviorContinue;
    if (AL_MapPointLists[kMapCodeWater].count > 0) AL_RandomMapPoint(kMapCodeWater, &move->target);
    MovePlay(work, crt::rand() == 0 ? kMoveSoundSwimOffRare : kMoveSoundSwimOff);
    AL_BehaviorGo(task);
    return kBehaviorContinue;
}

int32_t AL_BehaviorGo(Task* task) {
    if (PomuDataOf(task) == nullptr) return kBehaviorContinue;
    const int32_t s = AL_GetStatPoints(2, task);
    if (s < kMoveCrawlBelow) {
        AL_SetBehavior(task, AL_BehaviorSettle, -1);
        AL_AddBehavior(task, AL_BehaviorCrawl);
        return kBehaviorContinue;
    }
    AL_SetBehavior(task, AL_BehaviorStandUp, -1);
    if (s < kMoveWalkBelow) AL_AddBehavior(task, AL_BehaviorWalk);
    else if (s < kMoveRunBelow) AL_AddBehavior(task, AL_BehaviorRun);
    else AL_AddBehavior(task, AL_BehaviorRunFast);
    return kBehaviorContinue;
}

int32_t AL_MoveStep(Task* task) {
    PomuWork* work = PomuWorkOf(task);
    MoveWork* move = GetMoveWork(task);
    if (work == nullptr || work->data == nullptr || move == nullptr) return 0;
    ObjectWork& object = work->object;
    // 1. Arrival: within 6.0 across the ground.
    const float dx = move->target.x - object.pos.x;
    const float dz = move->target.z - object.pos.z;
    if (dx * dx + dz * dz < 36.0f) return 1;
    // 2. Against a wall: out onto the shore, or turn away.
    if ((move->flags & kMoveFacingWall) != 0) {
        if (MoveTouchedBy(task, kMoveShoreKind)) {
            AL_SetBehavior(task, AL_BehaviorClimbOut, -1);
            object.pos.y += 0.1f;
        } else {
            AL_SetBehavior(task, AL_BehaviorTurnAway, -1);
        }
    }
    // 3. The garden's walls, once the move has gone on for a while.
    const uint16_t frames = object.spare;
    object.spare = uint16_t(frames + 1);
    if (frames > 30 && AL_FindTouchingTask(task, 1, kMoveWallKind) != nullptr) {
        AL_SetBehavior(task, AL_BehaviorTurnAway, -1);
    }
    // 4. Steer.
    MoveTurnToTarget(task, 288);
    // 5. Slopes and ledges.
    const LandSurfaceHit& floor = move->surfaces[kMoveFloor];
    if (MoveOnGround(move)) {
        if (floor.found != 0 && floor.normal.y < 0.7f) {
            move->velocity.y += 0.55f;
            AL_SetBehavior(task, AL_BehaviorHopDown, -1);
        }
    } else if (object.pos.y > floor.value + 2.0f) {
        move->velocity.y += 0.55f;
        if (AL_GetMapCell(&move->target) == kMapCodeWater) {
            AL_SetBehavior(task, AL_BehaviorHopDown, -1);
        } else if (AL_GetStatPoints(1, task) < 400 || crt::Rand01() < 0.6f) {
            AL_SetBehavior(task, AL_BehaviorHopDown, -1);
        } else {
            AL_SetBehavior(task, AL_BehaviorGlide, -1);
        }
    }
    // 6. Moving tires and uses up play, once a drive period.
    if (AL_TakeDriveClockOnce(task) != 0) {
        AL_AddDrive(work->data, kMovePlayDrive, -100);
        AL_AddDrive(work->data, kMoveTiredDrive, 300);
    }
    return 0;
}

int32_t AL_BehaviorCrawl(Task* task) {
    return MoveBehavior(task, kMoveMotionCrawl, kMoveCrawlSpeed, [](PomuWork* work, MoveWork*) {
        if (work->frameCounter % 120 == 0 && crt::Rand01() < 0.3f) {
            MovePlay(work, crt::Rand01() < 0.5f ? kMoveSoundCrawlA : kMoveSoundCrawlB);
        }
        return true;
    });
}

int32_t AL_BehaviorWalk(Task* task) {
    return MoveBehavior(task, kMoveMotionWalk, kMoveWalkSpeed, [task](PomuWork* work, MoveWork* move) {
        PomuBehavior& b = work->behavior;
        b.timer += 1;
        if (b.timer % 85 == 1 && crt::Rand01() < 0.03f) {
            AL_SetBehavior(task, AL_BehaviorTrip, -1);
            return false;
        }
        work->motion.speedFactor = 16.0f * MoveHorizontalSpeed(move);
        return true;
    });
}

int32_t AL_BehaviorRun(Task* task) {
    return MoveBehavior(task, kMoveMotionRun, MoveRunSpeed(task), [task](PomuWork* work, MoveWork* move) {
        PomuBehavior& b = work->behavior;
        b.timer += 1;
        if (b.timer % 100 == 0 && crt::Rand01() < 0.02f) {
            AL_SetBehavior(task, AL_BehaviorTrip, -1);
            return false;
        }
        work->motion.speedFactor = 14.0f * MoveHorizontalSpeed(move);
        return true;
    });
}

int32_t AL_BehaviorRunFast(Task* task) {
    return MoveBehavior(task, kMoveMotionRunFast, MoveRunSpeed(task), [](PomuWork* work, MoveWork* move) {
        work->motion.speedFactor = 14.0f * MoveHorizontalSpeed(move);
        return true;
    });
}

int32_t AL_BehaviorTrip(Task* task) {
    PomuWork* work = PomuWorkOf(task);
    MoveWork* move = GetMoveWork(task);
    if (work == nullptr || move == nullptr) return kBehaviorContinue;
    PomuBehavior& b = work->behavior;
    switch (b.mode) {
        case 0:
            MoveBlendFrames(work, kMoveMotionTrip, 15);
            b.timer = 0;
            b.mode = 1;
            break;
        case 1:
            if (b.timer == 40) MovePlay(work, kMoveSoundFall);
            if (MoveOnGround(move)) MoveAlongFacing(work, move, kMoveWalkSpeed);
            if (b.timer > 60) {
                AL_SetEmotion(task, 5, 240);
                AL_FaceSetEye(-1, 1, task);
                b.mode = 2;
            }
            b.timer += 1;
            break;
        case 2:
            if (b.timer > 300) {
                MoveBlendFrames(work, kMoveMotionTripUp, 15);
                b.mode = 3;
            }
            b.timer += 1;
            break;
        default:
            if ((work->motion.flags & kMotionCtlEnded) != 0) AL_ResumePreviousBehavior(task);
            break;
    }
    return kBehaviorContinue;
}

int32_t AL_BehaviorHopDown(Task* task) {
    PomuWork* work = PomuWorkOf(task);
    MoveWork* move = GetMoveWork(task);
    if (work == nullptr || move == nullptr) return kBehaviorContinue;
    PomuBehavior& b = work->behavior;
    if (b.mode == 0) {
        AL_FaceSetEye(-1, 1, task);
        AL_FaceSetMouth(task, -1, 2);
        MoveBlend(work, kMoveMotionHop);
        MoveLeap(work, move);
        b.mode = 1;
    } else if (MoveOnGround(move)) {
        AL_SetBehavior(task, AL_BehaviorWander, -1);
    }
    move->acceleration.y = -0.45f * move->gravity;
    return kBehaviorContinue;
}

int32_t AL_BehaviorGlide(Task* task) {
    PomuWork* work = PomuWorkOf(task);
    MoveWork* move = GetMoveWork(task);
    if (work == nullptr || move == nullptr) return kBehaviorContinue;
    PomuBehavior& b = work->behavior;
    if (b.mode == 0) {
        AL_FaceSetEye(-1, 4, task);
        MoveBlendFrames(work, kMoveMotionGlide, 15);
        MoveLeap(work, move);
        b.timer = 300 + crt::FloatToInt(crt::Rand01() * 301.0f);
        b.mode = 1;
    } else if (MoveOnGround(move)) {
        AL_SetBehavior(task, AL_BehaviorWander, -1);
    }
    MoveTurnToTarget(task, 256);
    const int32_t a = work->object.ang.y;
    move->acceleration.x = 0.05f * vxSin(a) - 0.1f * move->velocity.x;
    move->acceleration.z = 0.05f * vxCos(a) - 0.1f * move->velocity.z;
    if (b.timer > 0) {
        b.timer -= 1;
        move->acceleration.y = -0.95f * move->gravity;
    } else {
        move->acceleration.y = -0.92f * move->gravity;
    }
    if (work->object.pos.y > 100.0f) work->object.pos.y = 100.0f;
    return kBehaviorContinue;
}
