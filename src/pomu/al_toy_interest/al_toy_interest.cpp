#include "src/pomu/al_toy_interest/al_toy_interest.h"

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "port/vx_math.h"
#include "port/vx_motionctl.h"
#include "src/kernel/task.h"
#include "src/player/move_work.h"
#include "src/pomu/al_behavior.h"
#include "src/pomu/al_decide.h"
#include "src/pomu/al_doodle.h"
#include "src/pomu/al_face.h"
#include "src/pomu/al_field.h"
#include "src/pomu/al_perception.h"
#include "src/pomu/al_play.h"
#include "src/pomu/al_sleep.h"
#include "src/pomu/al_toy/al_radicase.h"
#include "src/pomu/al_toy/al_tv.h"
#include "src/pomu/al_util.h"
#include "src/pomu/al_walk.h"
#include "src/pomu/al_world.h"
#include "src/pomu/pomu_work.h"

namespace {

// The sight list that holds the toys a creature has seen.
constexpr int kToyIntSightList = 4;

// Watching poses, the two extra poses a creature that knows them may take
// (trick bit 0x200 of its record), and the disappointed motion once the set
// has gone quiet.
constexpr int32_t kToyIntPoseA = 62;
constexpr int32_t kToyIntPoseB = 63;
constexpr int32_t kToyIntPoseC = 459;
constexpr int32_t kToyIntExtraPoseA = 58;
constexpr int32_t kToyIntExtraPoseB = 60;
constexpr int32_t kToyIntExtraPoses = 0x200;
constexpr int32_t kToyIntQuietMotion = 573;
// Riding: the hop, the landing on the horse and the seat.
constexpr int32_t kToyIntHopMotion = 132;
constexpr int32_t kToyIntLandMotion = 344;
constexpr uint16_t kToyIntLandBlendFrames = 30;
constexpr int32_t kToyIntSeatMotion = 345;
// The face a creature makes at a toy.
constexpr int32_t kToyIntEye = 4;
constexpr int32_t kToyIntMouth = 3;

// Sub-steps of the toy behaviours (the behaviour record's sub-step word).
enum : uint16_t { kToyIntNewPose = 0, kToyIntWatching = 1, kToyIntQuiet = 2 };
enum : uint16_t { kToyIntHop = 0, kToyIntAirborne = 1, kToyIntLanding = 2, kToyIntRiding = 3 };

constexpr float kToyIntHopForward = 0.08f;
constexpr float kToyIntHopUp = 0.65f;
constexpr int32_t kToyIntLandingFrames = 29;
constexpr float kToyIntReachRadius = 3.5f;
constexpr int32_t kToyIntReachFrames = 10;
constexpr int32_t kToyIntRideFrames = 1800;
constexpr float kToyIntFollow = 0.1f;  // of the way to the horse, a frame
constexpr int32_t kToyIntTurnStep = 1024;
constexpr float kToyIntHopOffSide = 0.3f;
constexpr float kToyIntHopOffUp = 0.8f;

// base + trunc(fraction x span) frames.
int32_t ToyIntFrames(int32_t base, int32_t span) {
    return base + crt::FloatToInt(crt::Rand01() * static_cast<float>(span));
}

void ToyIntBlend(PomuWork* work, int32_t row) {
    if (work->motion.table != nullptr) BlendMotionControl(&work->motion, row);
}

// Eye 4 or the resting eye, mouth 3 or the resting mouth, each an even chance.
void ToyIntFace(Task* task, PomuWork* work) {
    AL_FaceSetEye(-1, crt::Rand01() < 0.5f ? kToyIntEye : work->face.restEye, task);
    AL_FaceSetMouth(task, -1, crt::Rand01() < 0.5f ? kToyIntMouth : work->face.restMouth);
}

// The interest cooldown: the toy row's countdown.
void ToyIntCooldown(PomuWork* work) {
    work->behavior.intentionTimers[kPlayToyCountdown] = static_cast<uint32_t>(ToyIntFrames(1800, 1801));
}

// The chosen entry of the toy sight list when it is a live registry entry
// with a task, else null. The index is checked against the list's count as
// well as against zero: the entries past the count are left over from earlier
// looks and name things that may be gone.
ALW_Entry* ToyIntNoticed(Task* task) {
    PomuWork* work = PomuWorkOf(task);
    if (work == nullptr) return nullptr;
    const PomuSightList& list = work->perception.lists[kToyIntSightList];
    const int32_t count = list.count < kSightEntries ? list.count : kSightEntries;
    if (count <= 0 || list.nearest < 0 || list.nearest >= count) return nullptr;
    ALW_Entry* entry = list.entries[list.nearest].entry;
    return entry != nullptr && entry->task != nullptr ? entry : nullptr;
}

// The TV and radio intentions: `spot` picks the place to watch (listen) from,
// 0 when the set does not exist.
int32_t ToyIntGoToSet(Task* task, int32_t (*spot)(VxVector*), PomuBehaviorFn watch) {
    ALW_Entry* toy = ToyIntNoticed(task);
    MoveWork* move = GetMoveWork(task);
    if (toy == nullptr || move == nullptr) return 1;
    VxVector at{};
    if (spot(&at) == 0) return 1;
    ALW_SetTarget(task, toy->task);  // nothing when the creature has no entry
    move->target = at;
    AL_SetBehavior(task, AL_BehaviorStandUp, -1);
    AL_AddBehavior(task, AL_BehaviorNotice);
    AL_AddBehavior(task, AL_BehaviorWalkToTarget);
    AL_AddBehavior(task, AL_BehaviorTouchFront);
    AL_AddBehavior(task, AL_BehaviorWalkToMoveTarget);
    AL_AddBehavior(task, AL_BehaviorTurnTowardTarget);
    AL_AddBehavior(task, watch);
    return 0;
}

// A new watching pose: one of the three plain poses; a creature that knows
// the two extra poses takes one of them 3 times in 10 unless it shows one
// already (the row still playing, not the blend's target).
void ToyIntNewPose(Task* task, PomuWork* work) {
    const float r = crt::Rand01();
    ToyIntBlend(work, r < 0.3f ? kToyIntPoseA : r < 0.7f ? kToyIntPoseB : kToyIntPoseC);
    const bool knows = work->data != nullptr && (work->data->knowledge & kToyIntExtraPoses) != 0;
    if (knows && crt::Rand01() < 0.3f && work->motion.index != kToyIntExtraPoseA &&
        work->motion.index != kToyIntExtraPoseB) {
        ToyIntBlend(work, crt::Rand01() < 0.5f ? kToyIntExtraPoseA : kToyIntExtraPoseB);
    }
    ToyIntFace(task, work);
    work->behavior.timer = ToyIntFrames(300, 301);
}

// Watching (listening) while a field of the kind touches shape 1.
int32_t ToyIntWatch(Task* task, int32_t field) {
    PomuWork* work = PomuWorkOf(task);
    if (work == nullptr) return kBehaviorDone;
    PomuBehavior& b = work->behavior;
    switch (b.mode) {
        case kToyIntNewPose:
            ToyIntNewPose(task, work);
            b.mode = kToyIntWatching;
            [[fallthrough]];
        case kToyIntWatching:
            if (b.timer-- <= 0) b.mode = kToyIntNewPose;  // a new pose next frame
            if (!AL_TouchesField(task, field)) {
                ToyIntBlend(work, kToyIntQuietMotion);
                b.timer = ToyIntFrames(120, 91);
                b.mode = kToyIntQuiet;
            }
            return kBehaviorContinue;
        default:
            if (b.timer-- > 0) return kBehaviorContinue;
            ToyIntCooldown(work);
            return kBehaviorDone;
    }
}

}  // namespace

int32_t AL_TvToySequence(Task* task) { return ToyIntGoToSet(task, AL_RandomPointByTv, AL_BehaviorWatchTv); }

int32_t AL_RadioToySequence(Task* task) { return ToyIntGoToSet(task, ALO_RadicaseListenPoint, AL_BehaviorListenRadio); }

int32_t AL_HorseToySequence(Task* task) {
    ALW_Entry* horse = ToyIntNoticed(task);
    MoveWork* move = GetMoveWork(task);
    if (horse == nullptr || move == nullptr || horse->task->objectWork == nullptr) return 1;
    // Another creature rides it.
    if (horse->partner != nullptr && horse->partner != ALW_EntryOf(task)) return 1;
    move->target = horse->task->objectWork->pos;
    ALW_LinkBoth(task, horse->task);
    AL_SetBehavior(task, AL_BehaviorStandUp, -1);
    AL_AddBehavior(task, AL_BehaviorNotice);
    AL_AddBehavior(task, AL_BehaviorWalkToMoveTarget);
    AL_AddBehavior(task, AL_BehaviorFaceMoveTarget);
    AL_AddBehavior(task, AL_BhvRideHorse);
    return 0;
}

int32_t AL_BoxToySequence(Task* task) {
    ALW_Entry* box = ToyIntNoticed(task);
    if (box == nullptr) return 1;
    ALW_SetTarget(task, box->task);
    AL_SetBehavior(task, AL_BehaviorStandUp, -1);
    AL_AddBehavior(task, AL_BehaviorNotice);
    AL_AddBehavior(task, AL_BehaviorWalkToTarget);
    AL_AddBehavior(task, AL_BehaviorTouchFront);
    AL_AddBehavior(task, AL_BehaviorIdle);
    return 0;
}

int32_t AL_StartDrawing(Task* task) { return AL_TryDrawDoodle(task); }

int32_t AL_BehaviorWatchTv(Task* task) { return ToyIntWatch(task, kFieldTelevision); }

int32_t AL_BehaviorListenRadio(Task* task) { return ToyIntWatch(task, kFieldRadio); }

// A behaviour that replaces the queue itself goes on: the queue's next run is
// the new behaviour's (a finished one would move past it).
int32_t AL_BhvRideHorse(Task* task) {
    PomuWork* work = PomuWorkOf(task);
    MoveWork* move = GetMoveWork(task);
    if (work == nullptr || move == nullptr) return kBehaviorDone;
    PomuBehavior& b = work->behavior;
    ObjectWork& o = work->object;
    switch (b.mode) {
        case kToyIntHop:
            ToyIntBlend(work, kToyIntHopMotion);
            ToyIntFace(task, work);
            AL_SetShapeOneMask(task);
            move->velocity = {kToyIntHopForward * vxSin(o.ang.y), kToyIntHopUp, kToyIntHopForward * vxCos(o.ang.y)};
            b.mode = kToyIntAirborne;
            [[fallthrough]];
        case kToyIntAirborne:
            if (move->velocity.y < 0.0f) {
                // Falling onto the seat: the creature stops moving by itself.
                if (work->motion.table != nullptr)
                    BlendMotionControlFrames(&work->motion, kToyIntLandMotion, kToyIntLandBlendFrames);
                work->flags &= ~kPomuFlagMove;
                b.timer = kToyIntLandingFrames;
                b.mode = kToyIntLanding;
            }
            break;
        case kToyIntLanding:
            if (--b.timer <= 0) {
                if (work->motion.table != nullptr) SetMotionControl(&work->motion, kToyIntSeatMotion);
                // The reach-out starts the horse rocking.
                AL_CreateChildField(kToyIntReachFrames, &o.pos, task, kFieldTouch, kToyIntReachRadius);
                b.timer = kToyIntRideFrames;
                b.mode = kToyIntRiding;
            }
            break;
        default:
            if (--b.timer <= 0) {
                ToyIntCooldown(work);
                work->flags |= kPomuFlagMove;
                AL_SetBehavior(task, AL_BhvHopOffHorse, -1);
                return kBehaviorContinue;
            }
            break;
    }
    // The horse is the partner that links back.
    const ALW_Entry* partner = ALW_GetPartner(task);
    const Task* horse = partner != nullptr ? partner->task : nullptr;
    if (horse == nullptr || horse->objectWork == nullptr) {
        AL_SetBehavior(task, AL_BehaviorIdle, -1);
        return kBehaviorContinue;
    }
    const ObjectWork& h = *horse->objectWork;
    if (b.mode >= kToyIntLanding) {
        o.pos.x += (h.pos.x - o.pos.x) * kToyIntFollow;
        o.pos.y += (h.pos.y - o.pos.y) * kToyIntFollow;
        o.pos.z += (h.pos.z - o.pos.z) * kToyIntFollow;
    }
    o.ang.y = ApproachAngle(h.ang.y, kToyIntTurnStep, o.ang.y);
    return kBehaviorContinue;
}

int32_t AL_BhvHopOffHorse(Task* task) {
    PomuWork* work = PomuWorkOf(task);
    MoveWork* move = GetMoveWork(task);
    if (work == nullptr || move == nullptr) return kBehaviorDone;
    PomuBehavior& b = work->behavior;
    if (b.mode == 0) {
        if (work->motion.table != nullptr) SetMotionControl(&work->motion, kToyIntHopMotion);
        const int32_t side = work->object.ang.y + 0x4000;
        move->velocity = {kToyIntHopOffSide * vxSin(side), kToyIntHopOffUp, kToyIntHopOffSide * vxCos(side)};
        AL_SetShapeOneMask(task);
        b.mode = 1;
    }
    return (move->flags & kMoveOnGround) != 0 ? kBehaviorDone : kBehaviorContinue;
}
