// A racing Pomu: its exec and step, the water sections, the terrain speeds
// and the racing behaviours (the course events are race_events.cpp's).
#include "src/pomu/stg_race/race_pomu.h"

#include <cstdio>
#include <cstring>

#include "platform/crt.h"
#include "platform/win_debug.h"
#include "port/vx_angle.h"
#include "port/vx_math.h"
#include "port/vx_motionctl.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/task.h"
#include "src/land/c_colli.h"
#include "src/player/move_work.h"
#include "src/pomu/al_behavior.h"
#include "src/pomu/al_creature.h"
#include "src/pomu/al_face.h"
#include "src/pomu/al_ground.h"
#include "src/pomu/al_icon.h"
#include "src/pomu/al_param.h"
#include "src/pomu/al_shape.h"
#include "src/pomu/al_util.h"
#include "src/pomu/al_walk.h"
#include "src/pomu/al_world.h"
#include "src/pomu/pomu_mode.h"
#include "src/pomu/pomu_work.h"
#include "src/pomu/stg_race/race_master.h"
#include "src/sound/sound.h"

namespace {

// Ability indexes of the record's stat words (0x38 swim ... 0x44 intelligence).
constexpr int32_t kRacerSwim = 0;
constexpr int32_t kRacerFly = 1;
constexpr int32_t kRacerRun = 2;
constexpr int32_t kRacerPower = 3;

constexpr uint16_t kRacerWallBits = kMoveTouchWall | kMoveFacingWall;  // 0x4800
constexpr uint16_t kRacerStumbled = 0x4;                               // the stumble's contact bit
constexpr uint8_t kRacerSpecialForm = 3;                               // the display form with a second motion control

// One water section: the course progress range and the surface height.
struct RacerWaterSection {
    float from, to, height;
};
// Per course kind, read in order until a negative start.
constexpr RacerWaterSection kRacerWaterEnd = {-1.0f, -1.0f, 0.0f};
constexpr RacerWaterSection kRacerWater[10][4] = {
    {{20.0f, 22.0f, -47.0f}, kRacerWaterEnd},
    {{7.0f, 11.0f, -30.0f}, kRacerWaterEnd},
    {kRacerWaterEnd},
    {kRacerWaterEnd},
    {{3.0f, 7.4f, -30.0f}, {19.3f, 25.0f, -47.0f}, kRacerWaterEnd},
    {{5.0f, 27.0f, -30.0f}, {31.0f, 38.0f, -47.0f}, kRacerWaterEnd},
    {kRacerWaterEnd},
    {{5.0f, 8.0f, -30.0f}, kRacerWaterEnd},
    {{4.0f, 8.0f, 37.5f}, kRacerWaterEnd},
    {{5.5f, 8.0f, -30.0f}, {26.7f, 30.5f, 37.5f}, {63.5f, 66.0f, -47.0f}, kRacerWaterEnd},
};

int32_t RacerCourseKind() {
    const RaceCourse* course = ALR_GetCourse();
    return course != nullptr ? course->kind : -1;
}

bool RacerSpecial(const PomuWork* w) { return w->data != nullptr && w->data->displayForm == kRacerSpecialForm; }

// A row of the motion table: a table from the data module is only read inside
// the module (the table carries no count of its own).
bool RacerMotionRowReadable(const MotionTableEntry* table, int32_t row) {
    if (table == nullptr || row < 0) return false;
    if (!InsideDataModule(table, sizeof(MotionTableEntry))) return true;
    return InsideDataModule(table + row, sizeof(MotionTableEntry));
}
// Blends into a row (its own blend frames, or the given ones).
void RacerMotion(PomuWork* w, int32_t row, int32_t frames = -1) {
    if (!RacerMotionRowReadable(w->motion.table, row)) return;
    if (frames < 0) BlendMotionControl(&w->motion, row);
    else BlendMotionControlFrames(&w->motion, row, uint16_t(frames));
}
void RacerMotion2(PomuWork* w, int32_t row) {
    if (RacerSpecial(w) && w->motion2.table != nullptr) BlendMotionControl(&w->motion2, row);
}
bool RacerMotionEnded(const PomuWork* w) {
    if (w->motion.table == nullptr) return true;
    return HasMotionControlLooped(&w->motion) != 0 || IsMotionControlHeld(&w->motion) != 0;
}

bool RacerOnGround(const MoveWork* m) { return (m->flags & kMoveOnGround) != 0; }
bool RacerAtWall(const MoveWork* m) { return (m->flags & kRacerWallBits) != 0; }

// The terrain speed's factor: 0.7 without stamina, else the boost when cheered.
float RacerSpeedFactor(const PomuWork* w, float boost) {
    if (w->stamina == 0) return 0.7f;
    return (w->flags & kRacerFlagCheered) != 0 ? boost : 1.0f;
}

void RacerStaminaDrain(PomuWork* w) {
    w->stamina -= 20;
    if (w->stamina < 0) w->stamina = 0;
}

void RacerZeroVelocity(MoveWork* m) { m->velocity = {0.0f, 0.0f, 0.0f}; }

void RacerEdgesOffGroundOn(PomuWork* w) {
    w->flags &= ~kPomuFlagCourseCollide;
    w->flags |= kPomuFlagCourseLand;
}

// The run and the fast run (toward a chosen item): they differ in the stumble
// chance, the wall test and the stamina period.
int32_t RacerRunFrame(Task* task, bool fast) {
    PomuWork* w = PomuWorkOf(task);
    MoveWork* m = GetMoveWork(task);
    if (w == nullptr || m == nullptr) return kBehaviorContinue;
    PomuBehavior& b = w->behavior;
    if (b.mode == 0) {
        AL_SetMoveMotionBySkill(task);
        b.timer = 0;
        if (w->data != nullptr) AL_FaceSetEye(-1, w->data->restEye, task);
        w->flags |= kPomuFlagCourseSteer;
        RacerMotion2(w, 1);
        b.mode = 1;
    }
    const int32_t a = AL_GetStatPoints(kRacerRun, task);
    if (a > 150 && b.timer % 50 == 0 && !RacerSpecial(w)) {
        const float chance = float(10000 - a) * (fast ? 0.0000008f : 0.000001f) + 0.001f;
        if (crt::Rand01() < chance) {
            AL_SetBehavior(task, ALR_BhvStumble, -1);
            return kBehaviorContinue;
        }
    }
    b.timer += 1;
    if (RacerAtWall(m) && (fast || m->facedWall.normal.y < 0.3f)) {
        AL_SetBehavior(task, ALR_BhvClimb, -1);
        RacerZeroVelocity(m);
        return kBehaviorContinue;
    }
    ALR_CheckWater(task);
    if ((w->flags & kRacerFlagNoTurn) == 0) MoveTurnToTarget(task, 160);
    if (RacerOnGround(m)) ALR_RunSpeed(task);
    if (b.timer % (fast ? 6 : 12) == 0) RacerStaminaDrain(w);
    return kBehaviorContinue;
}

// The queue step of the race: the current behaviour, its frame limit, and the
// run when nothing follows.
void RacerRunQueue(Task* task, PomuWork* w) {
    PomuBehavior& b = w->behavior;
    if (b.index < 0 || b.index >= kBehaviorSlots) b.index = 0;
    const PomuBehaviorFn fn = b.slots[b.index];
    int32_t result = fn != nullptr ? fn(task) : kBehaviorDone;
    // The limit of the slot now current (slot 0 of a new queue when the
    // behaviour replaced its own).
    const int32_t slot = b.index;
    if (b.limits[slot] > 0) {
        b.limits[slot] -= 1;
        if (b.limits[slot] == 0) result = kBehaviorDone;
    }
    if (result == kBehaviorDone && AL_NextBehavior(task) == 0) AL_SetBehavior(task, ALR_BhvRun, -1);
}

}  // namespace

int32_t ALR_StartStamina(const PomuData* data) {
    return data != nullptr ? int32_t(data->statPoints[4]) * 15 + 10000 : 10000;
}

void ALR_SetStamina(Task* task, int32_t stamina) {
    PomuWork* w = PomuWorkOf(task);
    if (w == nullptr) return;
    w->stamina = stamina;
    w->staminaTarget = stamina;
}

float ALR_WaterHeightAt(int32_t courseKind, float progress) {
    if (courseKind < 0 || courseKind >= 10) return kRacerNoWater;
    for (const RacerWaterSection& s : kRacerWater[courseKind]) {
        if (s.from < 0.0f) break;
        if (progress > s.from && progress < s.to) return s.height;
    }
    return kRacerNoWater;
}

// ---- The exec ----

void ALR_RacerExec(Task* task) {
    PomuWork* w = PomuWorkOf(task);
    if (w == nullptr || w->data == nullptr) return;
    if (w->object.action == 0) {
        AL_SetBehavior(task, ALR_BhvWaitStart, -1);
        w->object.action = 1;
    }
    if (ALW_GardenRunning == 0) return;
    ALR_RacerStep(task);
    if ((w->flags & kPomuFlagStepMotion) != 0 && w->motion.table != nullptr) StepMotionControl(&w->motion);
    AL_IconStep(task);
    AL_FaceUpdate(task);
    AL_ShapeStep(task);
    if (GetMoveWork(task) != nullptr) MoveIntegrate(task);
    AL_GroundStep(task);
    w->frameCounter += 1;
    if ((w->flags & kPomuFlagCollide) != 0) CollisionRegister(task);
    else CollisionResetHits(task);
    if (RacerSpecial(w) && w->motion2.table != nullptr) StepMotionControl(&w->motion2);
}

void ALR_RacerStep(Task* task) {
    PomuWork* w = PomuWorkOf(task);
    if (w == nullptr || (w->flags & kPomuFlagBehaviorOn) == 0) return;
    ALR_CourseEvents(task);
    if (ALR_RaceState() < kRaceStateResults) ALR_CheckWater(task);
    if ((w->flags & kPomuFlagCourseNearLine) == 0 && AL_CurrentBehavior(task) != ALR_BhvClimb &&
        w->frameCounter % 200 == 0) {
        if (crt::Rand01() < 0.3f) w->lane = 0.1f + 0.8f * crt::Rand01();
    }
    RacerRunQueue(task, w);
}

void ALR_RacerDestructor(Task* task) {
    // The shapes and palette, the registry entry, and a record of the
    // creature's own when it has one (in-place records stay the caller's).
    PomuDestroy(task);
}

int32_t ALR_CheckWater(Task* task) {
    PomuWork* w = PomuWorkOf(task);
    MoveWork* m = GetMoveWork(task);
    if (w == nullptr || m == nullptr) return 0;
    m->waterHeight = ALR_WaterHeightAt(RacerCourseKind(), w->courseProgress);
    PomuBehavior& b = w->behavior;
    if (m->waterHeight - 1.4f - 0.1f > w->object.pos.y) {
        if ((b.status & kRacerInWater) == 0) {
            b.status |= kRacerInWater;
            if (AL_AreaSteady()) PlaySoundEffectAt(&w->object.pos, kRacerSplashSound, 0, 0, 0);
            AL_SetBehavior(task, ALR_BhvSwim, -1);
            // Said in the debug output: which racer took to the water, where.
            char line[112];
            std::snprintf(line, sizeof line, "race: racer %d swims at frame %u at progress %.2f (%.1f, %.1f, %.1f)\n",
                          int(ALR_SlotOf(task)), unsigned(GlobalFrameCounter), double(w->courseProgress),
                          double(w->object.pos.x), double(w->object.pos.y), double(w->object.pos.z));
            win::OutputDebugString(line);
        }
        b.status |= kRacerUnderSurface;
        return 1;
    }
    b.status &= uint16_t(~(kRacerInWater | kRacerUnderSurface));
    return 0;
}

// ---- Terrain speeds ----

void ALR_RunSpeed(Task* task) {
    PomuWork* w = PomuWorkOf(task);
    MoveWork* m = GetMoveWork(task);
    if (w == nullptr || m == nullptr) return;
    const float a = float(AL_GetStatPoints(kRacerRun, task));
    const float speed = (a * 0.0001f * 0.055f + 0.095f) * RacerSpeedFactor(w, 1.3f);
    m->acceleration.x = vxSin(w->object.ang.y) * speed;
    m->acceleration.z = vxCos(w->object.ang.y) * speed;
    w->motion.speedFactor = vxVectorLength(&m->acceleration) * 16.0f;
}

void ALR_FlySpeed(Task* task) {
    PomuWork* w = PomuWorkOf(task);
    MoveWork* m = GetMoveWork(task);
    if (w == nullptr || m == nullptr) return;
    const float a = float(AL_GetStatPoints(kRacerFly, task));
    const float speed = (a * 0.0001f * 0.067f + 0.018f) * RacerSpeedFactor(w, 1.2f);
    // A better flyer sinks more slowly.
    const float sink = (10000.0f - a) * 0.0001f * 0.005f + 0.01f;
    m->acceleration.y = -m->gravity - m->velocity.y * 0.05f - sink;
    m->acceleration.x = vxSin(w->object.ang.y) * speed - m->velocity.x * 0.1f;
    m->acceleration.z = vxCos(w->object.ang.y) * speed - m->velocity.z * 0.1f;
    w->motion.speedFactor = 1.6f;
}

void ALR_SwimSpeed(Task* task) {
    PomuWork* w = PomuWorkOf(task);
    MoveWork* m = GetMoveWork(task);
    if (w == nullptr || m == nullptr) return;
    const float a = float(AL_GetStatPoints(kRacerSwim, task));
    const float speed = (a * 0.0001f * 0.018f + 0.0027f) * RacerSpeedFactor(w, 1.3f);
    m->acceleration.y = -m->gravity - m->velocity.y * 0.05f;
    m->acceleration.x = vxSin(w->object.ang.y) * speed - m->velocity.x * 0.06f;
    m->acceleration.z = vxCos(w->object.ang.y) * speed - m->velocity.z * 0.06f;
}

void ALR_ClimbSpeed(Task* task) {
    PomuWork* w = PomuWorkOf(task);
    MoveWork* m = GetMoveWork(task);
    if (w == nullptr || m == nullptr) return;
    const float a = float(AL_GetStatPoints(kRacerPower, task));
    const float speed = (a * 0.0001f * 0.1f + 0.04f) * RacerSpeedFactor(w, 1.3f);
    m->velocity.x *= 0.95f;
    m->velocity.z *= 0.95f;
    VxVector& p = w->object.pos;
    p.x += vxSin(w->object.ang.y) * speed * 1.1f;
    p.y += speed;
    p.z += vxCos(w->object.ang.y) * speed * 1.1f;
    m->acceleration.y = -m->gravity;
    w->motion.speedFactor = speed * 15.0f;
}

// ---- Behaviours ----

int32_t ALR_BhvWaitStart(Task* task) {
    PomuWork* w = PomuWorkOf(task);
    if (w == nullptr) return kBehaviorContinue;
    if (w->behavior.mode == 0) {
        const float r = crt::Rand01();
        if (r < 0.2f) {
            RacerMotion(w, 0);
        } else if (r < 0.4f) {
            RacerMotion(w, 27);
            AL_FaceSetEye(-1, 2, task);
        } else if (r < 0.6f) {
            RacerMotion(w, 62);
        } else if (r < 0.8f) {
            RacerMotion(w, 12);
        } else {
            RacerMotion(w, 6);
        }
        RacerMotion2(w, 0);
        w->behavior.mode = 1;
    }
    // Still waiting when the start is late: the racer gets up from its pose.
    if (w->frameCounter >= 1200) AL_SetBehavior(task, AL_BehaviorStandUp, -1);
    return kBehaviorContinue;
}

int32_t ALR_BhvRun(Task* task) { return RacerRunFrame(task, false); }

int32_t ALR_BhvRunFast(Task* task) { return RacerRunFrame(task, true); }

int32_t ALR_BhvStumble(Task* task) {
    PomuWork* w = PomuWorkOf(task);
    MoveWork* m = GetMoveWork(task);
    if (w == nullptr || m == nullptr) return kBehaviorContinue;
    PomuBehavior& b = w->behavior;
    m->flags |= kRacerStumbled;
    if (RacerOnGround(m)) {
        m->velocity.x *= 0.985f;
        m->velocity.y *= 0.985f;
        m->velocity.z *= 0.985f;
    }
    switch (b.mode) {
        case 0:
            RacerMotion(w, 159, 15);
            b.timer = 0;
            b.mode = 1;
            break;
        case 1:
            if (++b.timer >= 70) {
                AL_FaceSetEye(240, 1, task);
                AL_SetEmotion(task, 5, 240);
                b.timer2 = 0;
                b.mode = 2;
            }
            break;
        case 2:
            b.timer2 += (w->flags & kRacerFlagCheered) != 0 ? 2 : 1;
            if (b.timer2 >= 100) {
                RacerMotion(w, 160, 15);
                b.mode = 3;
            }
            break;
        default:
            if (RacerMotionEnded(w)) AL_ResumePreviousBehavior(task);
            break;
    }
    return kBehaviorContinue;
}

int32_t ALR_BhvJump(Task* task) {
    PomuWork* w = PomuWorkOf(task);
    MoveWork* m = GetMoveWork(task);
    if (w == nullptr || m == nullptr) return kBehaviorContinue;
    m->acceleration.y = m->gravity * -0.75f;
    if (w->behavior.mode == 0) {
        RacerMotion(w, 130);
        m->velocity.x *= 1.9f;
        m->velocity.z *= 1.9f;
        m->velocity.y = 0.38f;
        w->behavior.mode = 1;
        return kBehaviorContinue;
    }
    if (RacerAtWall(m)) {
        AL_SetBehavior(task, ALR_BhvClimb, -1);
        RacerZeroVelocity(m);
    } else if (RacerOnGround(m)) {
        AL_SetBehavior(task, ALR_BhvRun, -1);
    }
    return kBehaviorContinue;
}

int32_t ALR_BhvFly(Task* task) {
    PomuWork* w = PomuWorkOf(task);
    MoveWork* m = GetMoveWork(task);
    if (w == nullptr || m == nullptr) return kBehaviorContinue;
    if (w->behavior.mode == 0) {
        // The take-off frame still stands on the ground it leaves.
        RacerMotion(w, 130);
        m->velocity.y = 0.2f;
        w->behavior.mode = 1;
        ALR_FlySpeed(task);
        return kBehaviorContinue;
    }
    MoveTurnToTarget(task, 256);
    if (ALR_CheckWater(task) == 0 && RacerOnGround(m)) {
        AL_SetBehavior(task, ALR_BhvRun, -1);
        return kBehaviorContinue;
    }
    if (RacerAtWall(m)) {
        AL_SetBehavior(task, ALR_BhvClimb, -1);
        RacerZeroVelocity(m);
        return kBehaviorContinue;
    }
    ALR_FlySpeed(task);
    return kBehaviorContinue;
}

int32_t ALR_BhvSwim(Task* task) {
    PomuWork* w = PomuWorkOf(task);
    MoveWork* m = GetMoveWork(task);
    if (w == nullptr || m == nullptr) return kBehaviorContinue;
    if (w->behavior.mode == 0) {
        m->velocity.y *= 0.4f;
        const int32_t a = AL_GetStatPoints(kRacerSwim, task);
        RacerMotion(w, a < 300 ? 142 : a < 2000 ? 148 : 145);
        RacerEdgesOffGroundOn(w);
        w->behavior.mode = 1;
    }
    ALR_SwimSpeed(task);
    if (RacerAtWall(m)) {
        AL_SetBehavior(task, ALR_BhvClimb, -1);
        RacerZeroVelocity(m);
        return kBehaviorContinue;
    }
    const float level = m->waterHeight - 1.4f;
    VxVector& p = w->object.pos;
    if (p.y <= level) {
        p.y += 0.05f;
        if (p.y > level) p.y = level;
    } else if (RacerOnGround(m)) {
        AL_SetBehavior(task, ALR_BhvRun, -1);
        return kBehaviorContinue;
    }
    MoveTurnToTarget(task, 256);
    if (AL_AreaSteady()) PlaySoundEffectTimedAt(SoundOwnerKey(task), &p, kRacerSwimSound, 1, -25, 90);
    return kBehaviorContinue;
}

int32_t ALR_BhvClimb(Task* task) {
    PomuWork* w = PomuWorkOf(task);
    MoveWork* m = GetMoveWork(task);
    if (w == nullptr || m == nullptr) return kBehaviorContinue;
    PomuBehavior& b = w->behavior;
    ALR_ClimbSpeed(task);
    VxVector& p = w->object.pos;
    if (b.mode == 0) {
        RacerMotion(w, 155);
        w->flags &= ~kPomuFlagCourseCollide;
        b.timer = 0;
        b.mode = 1;
    }
    if (b.mode == 1) {
        if ((m->flags & kMoveFacingWall) != 0) {
            const VxVector& n = m->facedWall.normal;
            const int32_t target = Atan2Angle(n.x, n.z) + 0x8000;
            w->object.ang.y = ApproachAngle(target, 256, w->object.ang.y);
            b.timer = 0;
            m->flags &= uint16_t(~kRacerWallBits);
        } else if (++b.timer > 3) {
            b.timer = 0;
            std::memcpy(&b.scratch, &p.y, sizeof b.scratch);  // the height the rise is measured from
            b.mode = 2;
        }
        return kBehaviorContinue;
    }
    b.timer += 1;
    p.x += vxSin(w->object.ang.y) * 0.1f;
    p.y += 0.05f;
    p.z += vxCos(w->object.ang.y) * 0.1f;
    float from = 0.0f;
    std::memcpy(&from, &b.scratch, sizeof from);
    bool top = false;
    if (b.timer > 3 && RacerOnGround(m) && m->surfaces[kMoveFloor].normal.y > 0.7f) {
        top = true;
    } else if (RacerAtWall(m)) {
        b.timer = 0;
        b.mode = 1;
        return kBehaviorContinue;
    }
    if (top || b.timer > 25 || p.y - from > 2.5f) {
        w->flags |= kPomuFlagCourseCollide;
        w->flags &= ~kPomuFlagCourseLand;
        AL_SetBehavior(task, ALR_BhvRun, -1);
    }
    return kBehaviorContinue;
}

int32_t ALR_BhvGoalRun(Task* task) {
    PomuWork* w = PomuWorkOf(task);
    MoveWork* m = GetMoveWork(task);
    if (w == nullptr || m == nullptr) return kBehaviorContinue;
    if (w->behavior.mode == 0) {
        RacerMotion(w, 100);
        RacerEdgesOffGroundOn(w);
        w->behavior.mode = 1;
    }
    if (RacerOnGround(m)) {
        m->acceleration.x = vxSin(w->object.ang.y) * 0.045f;
        m->acceleration.z = vxCos(w->object.ang.y) * 0.045f;
    }
    return kBehaviorContinue;
}

int32_t ALR_BhvGoalStop(Task* task) {
    PomuWork* w = PomuWorkOf(task);
    if (w == nullptr) return kBehaviorContinue;
    RacerEdgesOffGroundOn(w);
    AL_SetBehavior(task, ALR_BhvPodiumWin, -1);
    return kBehaviorContinue;
}

int32_t ALR_BhvPodiumWin(Task* task) {
    PomuWork* w = PomuWorkOf(task);
    if (w == nullptr) return kBehaviorContinue;
    if (w->behavior.mode == 0) {
        RacerMotion(w, 492);
        RacerMotion2(w, 0);
        w->behavior.mode = 1;
    }
    return kBehaviorContinue;
}

int32_t ALR_BhvPodiumWatch(Task* task) {
    PomuWork* w = PomuWorkOf(task);
    if (w == nullptr) return kBehaviorContinue;
    if (w->behavior.mode == 0) {
        RacerMotion(w, 574);
        RacerEdgesOffGroundOn(w);
        RacerMotion2(w, 0);
        w->behavior.mode = 1;
    }
    return kBehaviorContinue;
}
