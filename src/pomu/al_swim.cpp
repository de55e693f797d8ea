// Water and swimming: the water check that notices a creature sinking into a
// pond, the dispatcher that picks where to swim and a style by the swim stat,
// the styles that keep the creature at the surface, floating, and climbing out
// onto the shore.
#include "src/pomu/al_swim.h"

#include <bit>
#include <cmath>
#include <cstring>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "port/vx_math.h"
#include "src/land/c_colli.h"
#include "src/player/move_work.h"
#include "src/pomu/al_behavior.h"
#include "src/pomu/al_face.h"
#include "src/pomu/al_map.h"
#include "src/pomu/al_move.h"
#include "src/pomu/al_param.h"
#include "src/pomu/al_util.h"
#include "src/pomu/pomu_mode.h"
#include "src/pomu/pomu_work.h"
#include "src/sound/sound.h"

namespace {

constexpr uint16_t kSwimStatusDeep = 0x1;
constexpr uint16_t kSwimStatusUnder = 0x4;
constexpr uint16_t kSwimCarried = 0x8000;  // ObjectWork flags: a player carries it

constexpr float kSwimSurfaceOffset = 2.1f;
constexpr float kSwimSinkDepth = 2.0f;
constexpr int32_t kSwimStat = 0;     // the swim stat (points at record offset 56)
constexpr int kSwimDrivePlay = 316;  // drive words by record offset
constexpr int kSwimDriveTired = 320;
constexpr int kSwimDriveSwim = 328;
constexpr uint32_t kSwimKnowsFancy = 0x4;  // knowledge bit 2
constexpr int32_t kSwimShoreKind = 203;    // the placed shore ("C_CLIMB")
constexpr int kSwimDriveClockAt = 6;       // the drive clock word (record offset 298)

constexpr int32_t kSoundFallIn = 4128;
constexpr int32_t kSoundStroke = 4127;
constexpr int32_t kSoundFloating = 4129;
constexpr int32_t kSoundPoorSwimmer = 24612;
constexpr int32_t kSoundFloatSigh = 24613;

uint16_t& SwimDrive(PomuData* d, int offset) { return d->emotion.drives[(offset - 308) / 2]; }

// Whether the drive period has just rolled over (the clock word is 0); the
// moving and floating steps take it.
bool SwimDriveClockDue(const PomuData* d) {
    uint16_t v = 0;
    std::memcpy(&v, d->emotion.head + kSwimDriveClockAt, sizeof v);
    return v == 0;
}

// The swim stat as it counts here (three times outside the activity areas).
int32_t SwimStatPoints(Task* task) { return AL_GetStatPoints(kSwimStat, task); }

// The first-frame eye of the moving styles: 1 or 4 with chance 0.2 each.
void SwimStyleEye(Task* task) {
    const float u = crt::Rand01();
    if (u < 0.2f) AL_FaceSetEye(-1, 1, task);
    else if (u < 0.4f) AL_FaceSetEye(-1, 4, task);
}

void SwimBlend(PomuWork* work, int32_t motion) {
    if (work->motion.table != nullptr) BlendMotionControl(&work->motion, motion);
}

// Keeps the creature at the surface: rises by `rise` up to the float line,
// damps the y speed by `damping` and pushes it forward by `push` minus the
// horizontal damping.
void SwimHold(Task* task, MoveWork* move, float rise, float damping, float push) {
    ObjectWork* object = task->objectWork;
    const float line = move->waterHeight - kSwimSurfaceOffset;
    if (!(object->pos.y <= line)) return;
    object->pos.y += rise;
    if (object->pos.y > line) object->pos.y = line;
    move->acceleration.y = -move->gravity - damping * move->velocity.y;
    move->acceleration.x = push * vxSin(object->ang.y) - 0.05f * move->velocity.x;
    move->acceleration.z = push * vxCos(object->ang.y) - 0.05f * move->velocity.z;
}

// The drive period's changes: swim -600, play -100, tiredness by `tired`.
void SwimDrivePeriod(Task* task, int32_t tired) {
    if (AL_TakeDriveClockOnce(task) == 0) return;
    PomuData* d = PomuDataOf(task);
    AL_AddDrive(d, kSwimDriveSwim, -600);
    AL_AddDrive(d, kSwimDrivePlay, -100);
    AL_AddDrive(d, kSwimDriveTired, tired);
}

// Whether a shore shape touches the creature.
bool SwimTouchesShore(Task* task) {
    if (task->objectWork == nullptr || task->objectWork->collision == nullptr) return false;
    CollisionResetHitIterator();
    return CollisionNextHitByPartnerKind(task, kSwimShoreKind) != nullptr;
}

// The moving styles' first frame: the eye, then their motion.
int32_t SwimMovingStyle(Task* task, int32_t motion) {
    PomuWork* work = PomuWorkOf(task);
    if (work == nullptr) return kBehaviorContinue;
    if (work->behavior.mode == 0) {
        SwimStyleEye(task);
        SwimBlend(work, motion);
        work->behavior.mode = 1;
    }
    AL_SwimStep(task);
    return kBehaviorContinue;
}

}  // namespace

float AL_WaterCheckLevel(int32_t area) {
    switch (area) {
        case kAreaNeutralGarden: return -2.2f;
        case kAreaHeroGarden: return -1.5f;
        case kAreaDarkGarden: return -1.0f;
        default: return -10000.0f;
    }
}

int32_t AL_CheckWater(Task* task) {
    PomuWork* work = PomuWorkOf(task);
    MoveWork* move = GetMoveWork(task);
    if (work == nullptr || move == nullptr) return 0;
    PomuBehavior& b = work->behavior;
    if ((work->object.flags & kSwimCarried) != 0) {
        b.status &= uint16_t(~kSwimStatusDeep);
        return 0;
    }
    move->waterHeight = AL_WaterCheckLevel(AL_CurrentArea);
    if (work->object.pos.y + kSwimSinkDepth < move->waterHeight) {
        if ((b.status & kSwimStatusDeep) == 0) {
            b.status |= kSwimStatusDeep;
            if (AL_AreaSteady()) PlaySoundEffectAt(&work->object.pos, kSoundFallIn, 0, 0, 0);
            AL_SetBehavior(task, AL_BehaviorSwim, -1);
        }
        if (move->velocity.y < 0.0f) move->velocity.y *= 0.1f;
        b.status |= kSwimStatusUnder;
        return 1;
    }
    b.status &= uint16_t(~(kSwimStatusDeep | kSwimStatusUnder));
    return 0;
}

int32_t AL_BehaviorSwim(Task* task) {
    PomuWork* work = PomuWorkOf(task);
    if (work == nullptr || work->data == nullptr || GetMoveWork(task) == nullptr) return kBehaviorContinue;
    const int32_t s = SwimStatPoints(task);
    AL_ChooseSwimTarget(task);
    CollisionDisableShape(task, 2);
    if (s < 300) {
        AL_SetBehavior(task, AL_BehaviorSwimPoor, -1);
    } else {
        AL_SetBehavior(task, s < 2000 ? AL_BehaviorSwimSlow : AL_BehaviorSwimFast, -1);
        if ((uint32_t(work->data->knowledge) & kSwimKnowsFancy) != 0 && crt::Rand01() < 0.5f) {
            AL_SetBehavior(task, AL_BehaviorSwimFancy, -1);
        }
        if (crt::Rand01() < 0.2f) AL_SetBehavior(task, AL_BehaviorSwimFloat, -1);
    }
    AL_SwimStep(task);
    return kBehaviorContinue;
}

void AL_ChooseSwimTarget(Task* task) {
    PomuWork* work = PomuWorkOf(task);
    MoveWork* move = GetMoveWork(task);
    if (work == nullptr || work->data == nullptr || move == nullptr) return;
    const VxVector at = work->object.pos;
    if (SwimDrive(work->data, kSwimDriveSwim) < 100 && AL_MapPointLists[kMapCodeGround].count > 0) {
        AL_RandomMapPoint(kMapCodeGround, &move->target);
        return;
    }
    VxVector candidate{0.0f, at.y, 0.0f};
    for (int tries = 0; tries < 100; ++tries) {
        const float distance = (0.3f + 0.7f * crt::Rand01()) * 60.0f;
        const int32_t turn = crt::FloatToInt((0.5f - crt::Rand01()) * 200.0f * kDegreesToAngleF);
        const int32_t direction = work->object.ang.y - turn;
        const VxVector p{at.x + distance * vxSin(direction), at.y, at.z + distance * vxCos(direction)};
        if (AL_GetMapCell(&p) == kMapCodeWater) {
            candidate = p;
            break;
        }
    }
    move->target = candidate;
    move->targetYaw = crt::FloatToInt(std::atan2(candidate.x - at.x, candidate.z - at.z) * kRadiansToAngleF);
}

void AL_SwimStep(Task* task) {
    PomuWork* work = PomuWorkOf(task);
    MoveWork* move = GetMoveWork(task);
    if (work == nullptr || work->data == nullptr || move == nullptr) return;
    PomuBehavior& b = work->behavior;
    ObjectWork* object = &work->object;
    // A change of behaviour ends this frame's swimming: what follows belongs
    // to the behaviour that was running.
    if ((b.status & kSwimStatusUnder) == 0 && (move->flags & kMoveOnGround) != 0) {
        AL_SetBehavior(task, AL_BehaviorWander, -1);
        return;
    }
    if ((move->flags & kMoveFacingWall) != 0) {
        if (SwimDrive(work->data, kSwimDriveSwim) > 999) {
            if (crt::Rand01() < 0.002f) {
                AL_SetBehavior(task, AL_BehaviorSwim, -1);
                return;
            }
        } else if (SwimTouchesShore(task)) {
            AL_SetBehavior(task, AL_BehaviorClimbOut, -1);
            return;
        }
    }
    const float dx = move->target.x - object->pos.x;
    const float dz = move->target.z - object->pos.z;
    b.timer2 += 1;
    const bool longSwim = b.timer2 > 600;
    b.timer2 += 1;
    if (dx * dx + dz * dz < 36.0f || longSwim) {
        AL_SetBehavior(task, AL_BehaviorSwim, -1);
        return;
    }
    MoveTurnToTarget(task, 288);
    const float speed = 0.0025f + 0.000001f * float(SwimStatPoints(task));
    SwimHold(task, move, 0.1f, 0.1f, speed);
    SwimDrivePeriod(task, 100);
    if (AL_AreaSteady()) {
        PlaySoundEffectTimedAt(SoundOwnerKey(task), &object->pos, kSoundStroke, 1, -25, 90);
    }
}

void AL_FloatStep(Task* task) {
    PomuWork* work = PomuWorkOf(task);
    MoveWork* move = GetMoveWork(task);
    if (work == nullptr || work->data == nullptr || move == nullptr) return;
    if ((work->behavior.status & kSwimStatusDeep) == 0 && (move->flags & kMoveOnGround) != 0) {
        AL_SetBehavior(task, AL_BehaviorWander, -1);
        return;
    }
    SwimHold(task, move, 0.02f, 0.05f, 0.0f);
    SwimDrivePeriod(task, -100);
    if (AL_AreaSteady()) {
        PlaySoundEffectTimedAt(SoundOwnerKey(task), &work->object.pos, kSoundFloating, 1, 0, 120);
    }
}

int32_t AL_BehaviorSwimPoor(Task* task) {
    PomuWork* work = PomuWorkOf(task);
    if (work == nullptr || work->data == nullptr) return kBehaviorContinue;
    PomuBehavior& b = work->behavior;
    if (b.mode == 0) {
        AL_FaceSetEye(-1, 1, task);
        const float u = crt::Rand01();
        if (work->data->restMouth == 1) {
            if (u < 0.25f) AL_FaceSetMouth(task, -1, 9);
        } else {
            constexpr int32_t kMouths[4] = {6, 8, 11, 4};
            int q = crt::FloatToInt(u * 4.0f);
            if (q > 3) q = 3;
            AL_FaceSetMouth(task, -1, kMouths[q]);
        }
        SwimBlend(work, 142);
        b.mode = 1;
    }
    if (work->frameCounter % 120 == 0 && crt::Rand01() < 0.2f && AL_AreaSteady()) {
        PlaySoundEffectAt(&work->object.pos, kSoundPoorSwimmer, 0, 0, 0);
    }
    // The extra loss of the period comes before the step takes the clock.
    if (SwimDriveClockDue(work->data)) AL_AddDrive(work->data, kSwimDriveSwim, -6000);
    AL_SwimStep(task);
    return kBehaviorContinue;
}

int32_t AL_BehaviorSwimSlow(Task* task) { return SwimMovingStyle(task, 148); }
int32_t AL_BehaviorSwimFast(Task* task) { return SwimMovingStyle(task, 145); }
int32_t AL_BehaviorSwimFancy(Task* task) { return SwimMovingStyle(task, 146); }

int32_t AL_BehaviorSwimFloat(Task* task) {
    PomuWork* work = PomuWorkOf(task);
    if (work == nullptr || work->data == nullptr) return kBehaviorContinue;
    PomuBehavior& b = work->behavior;
    const bool ended = (work->motion.flags & kMotionCtlEnded) != 0;
    switch (b.mode) {
        case 0:
            if (work->motion.table != nullptr) BlendMotionControlFrames(&work->motion, 154, 20);
            b.mode = 1;
            break;
        case 1:
        case 2:
            if (b.mode == 1 && ++b.timer == 31) {
                AL_FaceSetEye(120, 1, task);
                AL_FaceSetMouth(task, 120, 2);
                if (AL_AreaSteady()) PlaySoundEffectAt(&work->object.pos, kSoundFloatSigh, 0, 0, 0);
            }
            if (ended) {
                const float u = crt::Rand01();
                if (u < 0.5f) AL_FaceSetEye(120, 3, task);
                else if (u < 0.8f) AL_FaceSetEye(120, 4, task);
                SwimBlend(work, 150);
                b.mode += 1;
                b.timer = 600 + crt::FloatToInt(crt::Rand01() * 601.0f);
            }
            break;
        default:
            if (b.timer-- <= 0) {
                AL_SetBehavior(task, AL_BehaviorSwim, -1);
                return kBehaviorContinue;
            }
            break;
    }
    AL_FloatStep(task);
    return kBehaviorContinue;
}

int32_t AL_BehaviorClimbOut(Task* task) {
    PomuWork* work = PomuWorkOf(task);
    MoveWork* move = GetMoveWork(task);
    if (work == nullptr || move == nullptr) return kBehaviorDone;
    PomuBehavior& b = work->behavior;
    ObjectWork* object = &work->object;
    const bool wall = (move->flags & (kMoveTouchWall | kMoveFacingWall)) != 0;
    switch (b.mode) {
        case 0:
            SwimBlend(work, 155);
            move->velocity = {0.0f, 0.0f, 0.0f};
            b.mode = 1;
            break;
        case 1:
            if (wall) {
                const VxVector& n = move->facedWall.normal;
                const int32_t heading = crt::FloatToInt(std::atan2(n.x, n.z) * kRadiansToAngleF);
                object->ang.y = ApproachAngle(0x8000 - heading, 2048, object->ang.y);
                move->flags &= uint16_t(~kMoveFacingWall);
                b.timer = 0;
            } else if (++b.timer > 3) {
                // The height it started climbing from, kept in the scratch word.
                b.scratch = std::bit_cast<int32_t>(object->pos.y);
                b.timer = 0;
                b.mode = 2;
            }
            break;
        default: {
            b.timer += 1;
            if ((move->flags & kMoveOnGround) != 0 && b.timer > 3 && move->surfaces[kMoveFloor].normal.y > 0.7f) {
                AL_SetBehavior(task, AL_BehaviorWander, -1);
                return kBehaviorContinue;
            }
            if (wall) b.mode = 1;
            const float from = std::bit_cast<float>(b.scratch);
            if (b.timer > 30 || object->pos.y > from + 2.5f) {
                AL_SetBehavior(task, AL_BehaviorWander, -1);
                return kBehaviorContinue;
            }
            break;
        }
    }
    if (++b.timer2 > 240) return kBehaviorDone;
    object->pos.x += 0.1f * vxSin(object->ang.y);
    object->pos.z += 0.1f * vxCos(object->ang.y);
    object->pos.y += 0.08f;
    move->acceleration.y = -move->gravity;
    return kBehaviorContinue;
}
