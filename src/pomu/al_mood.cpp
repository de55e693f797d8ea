#include "src/pomu/al_mood.h"

#include <cmath>

#include "platform/crt.h"
#include "port/vx_math.h"
#include "port/vx_motionctl.h"
#include "src/kernel/task.h"
#include "src/object/ef_particles.h"
#include "src/player/move_work.h"
#include "src/pomu/al_decide.h"
#include "src/pomu/al_face.h"
#include "src/pomu/al_move.h"
#include "src/pomu/al_perception.h"
#include "src/pomu/al_relation.h"
#include "src/pomu/pomu_data.h"
#include "src/pomu/pomu_mode.h"
#include "src/pomu/pomu_work.h"
#include "src/sound/sound.h"

namespace {

constexpr int32_t kAlMoodSoundPriority = 110;
constexpr int32_t kAlMoodSob = 24621;
constexpr int32_t kAlMoodFleeCry = 24622;
constexpr int32_t kAlMoodLazeSound = 24577;
constexpr int32_t kAlMoodFearOfPlayer = 75;  // the fear above which the player is fled
constexpr int32_t kAlMoodFleeFrames = 1000;
constexpr int32_t kAlMoodFleeTurn = 288;
constexpr float kAlMoodFleeReach = 40.0f;   // how far away from the player the creature runs
constexpr float kAlMoodFleeArrival = 6.0f;  // across the ground
constexpr float kAlMoodFleeSpeed = 0.03f;

void AlMoodBlend(PomuWork* work, int32_t entry) {
    if (work->motion.table != nullptr) BlendMotionControl(&work->motion, entry);
}
void AlMoodBlendFrames(PomuWork* work, int32_t entry, int32_t frames) {
    if (work->motion.table != nullptr) BlendMotionControlFrames(&work->motion, entry, uint16_t(frames));
}
bool AlMoodMotionEnded(const PomuWork* work) {
    return work->motion.table == nullptr || (work->motion.flags & kMotionCtlEnded) != 0;
}
void AlMoodSound(PomuWork* work, int32_t effect) {
    if (AL_AreaSteady()) PlaySoundEffectAt(&work->object.pos, effect, 0, kAlMoodSoundPriority, 0);
}
bool AlMoodHalf() { return crt::Rand01() < 0.5f; }
int32_t AlMoodFrames(int32_t base, int32_t spread) { return base + crt::FloatToInt(crt::Rand01() * float(spread)); }
// One of n, evenly.
int32_t AlMoodPick(int32_t n) {
    const int32_t i = crt::FloatToInt(crt::Rand01() * float(n));
    return i < n ? i : n - 1;
}

// 1 - (P + 100) 0.005 0.3: a placid creature (P332 100) scores 0.7, a moody
// one (-100) 1.0.
float AlMoodSteadyScore(const PomuData* d) { return 1.0f - float(AL_PersonalityOf(d, 332) + 100) * 0.005f * 0.3f; }

}  // namespace

void AL_IntentFear(Task* task, float* best) {
    const PomuData* d = PomuDataOf(task);
    if (d == nullptr || *best >= 1.0f) return;
    const int32_t m303 = AL_MoodOf(d, 303);
    if (m303 <= 100) return;
    if (AL_SeenPlayer(task) != nullptr) {
        // Only the player it fears makes it flee; either way the row ends here.
        const PomuRelation* r = AL_CurrentRelation(task);
        float score = 0.0f;
        if (r != nullptr && r->fear > kAlMoodFearOfPlayer) score = AL_JitterScore(0.99f * AL_ScoreAbove200(m303, 100));
        if (score > *best) {
            AL_SetBehavior(task, AL_BehaviorCower, -1);
            AL_AddBehavior(task, AL_BehaviorFleePlayer);
            *best = score;
        }
        return;
    }
    // Nobody to flee from: it cowers, as strongly as its temper says.
    AL_Compete(task, best, AlMoodSteadyScore(d), AL_BehaviorCower);
}

void AL_IntentMood302(Task* task, float* best) {
    const PomuData* d = PomuDataOf(task);
    if (d == nullptr || *best >= 1.0f || AL_MoodOf(d, 302) <= 90) return;
    AL_Compete(task, best, AlMoodSteadyScore(d), AL_BehaviorMood302);
}

void AL_IntentMood305(Task* task, float* best) {
    const PomuData* d = PomuDataOf(task);
    if (d == nullptr || *best >= 1.0f || AL_MoodOf(d, 305) <= 150) return;
    const float score = AL_JitterScore(1.0f - float(100 - AL_PersonalityOf(d, 332)) * 0.005f * 0.5f);
    AL_Compete(task, best, score, AL_BehaviorMood305);
}

void AL_IntentMood300(Task* task, float* best) {
    const PomuData* d = PomuDataOf(task);
    if (d == nullptr || *best >= 1.0f || AL_MoodOf(d, 300) <= 100) return;
    const float score = AL_JitterScore(1.0f - float(100 - AL_PersonalityOf(d, 341)) * 0.005f * 0.4f);
    AL_Compete(task, best, score, AL_BehaviorMood300);
}

int32_t AL_BehaviorCower(Task* task) {
    PomuWork* work = PomuWorkOf(task);
    if (work == nullptr) return kBehaviorDone;
    PomuBehavior& b = work->behavior;
    if (b.mode == 0) {
        AlMoodBlend(work, AlMoodHalf() ? 497 : 498);
        AL_FaceSetEye(-1, 1, task);
        AL_FaceSetMouth(task, -1, 8);
        b.timer = AlMoodFrames(300, 301);
        b.timer2 = 0;
        b.mode = 1;
        return kBehaviorContinue;
    }
    if (++b.timer2 % 150 == 0 && crt::Rand01() < 0.5f) AlMoodSound(work, kAlMoodSob);
    return --b.timer <= 1 ? kBehaviorDone : kBehaviorContinue;
}

int32_t AL_BehaviorFleePlayer(Task* task) {
    PomuWork* work = PomuWorkOf(task);
    MoveWork* move = GetMoveWork(task);
    if (work == nullptr || move == nullptr) return kBehaviorDone;
    PomuBehavior& b = work->behavior;
    ObjectWork& o = work->object;
    if (b.mode == 0) {
        AlMoodBlendFrames(work, AlMoodHalf() ? 118 : 106, 10);
        AL_FaceSetEye(-1, 1, task);
        AL_FaceSetMouth(task, -1, 8);
        if (AL_AreaSteady()) PlaySoundEffectTimedOnTask(task, kAlMoodFleeCry, 0, 120);
        // The target lies straight away from the player (or ahead when the
        // player stands on the spot).
        float ax = vxSin(o.ang.y), az = vxCos(o.ang.y);
        if (Task* player = AL_SeenPlayer(task); player != nullptr && player->objectWork != nullptr) {
            const float dx = o.pos.x - player->objectWork->pos.x;
            const float dz = o.pos.z - player->objectWork->pos.z;
            const float len = std::sqrt(dx * dx + dz * dz);
            if (len > 0.001f) {
                ax = dx / len;
                az = dz / len;
            }
        }
        move->target = {o.pos.x + kAlMoodFleeReach * ax, o.pos.y, o.pos.z + kAlMoodFleeReach * az};
        b.timer = 1;  // this frame
        b.mode = 1;
        return kBehaviorContinue;
    }
    b.timer += 1;
    if (b.timer >= kAlMoodFleeFrames || MoveDistanceToTarget(task) < kAlMoodFleeArrival) return kBehaviorDone;
    if (b.timer % 100 == 0 && crt::Rand01() < 0.2f) {
        AL_SetBehavior(task, AL_BehaviorTrip, -1);
        return kBehaviorContinue;
    }
    MoveTurnToTarget(task, kAlMoodFleeTurn);
    if ((move->flags & kMoveOnGround) != 0) {
        move->acceleration.x = kAlMoodFleeSpeed * vxSin(o.ang.y);
        move->acceleration.z = kAlMoodFleeSpeed * vxCos(o.ang.y);
    }
    return kBehaviorContinue;
}

int32_t AL_BehaviorMood302(Task* task) {
    static const PomuBehaviorFn kLazes[3] = {AL_BehaviorLaze0, AL_BehaviorLaze1, AL_BehaviorLaze2};
    AL_SetBehavior(task, kLazes[AlMoodPick(3)], -1);
    return kBehaviorContinue;
}

// Lies about: motion 502 a while, then 505.
int32_t AL_BehaviorLaze0(Task* task) {
    PomuWork* work = PomuWorkOf(task);
    if (work == nullptr) return kBehaviorDone;
    PomuBehavior& b = work->behavior;
    switch (b.mode) {
        case 0:
            AlMoodBlend(work, 502);
            AL_FaceSetEye(-1, 3, task);
            b.timer = AlMoodFrames(180, 121);
            b.mode = 1;
            return kBehaviorContinue;
        case 1:
            if (--b.timer <= 0) {
                AlMoodBlend(work, 505);
                b.timer = AlMoodFrames(120, 61);
                b.mode = 2;
            }
            return kBehaviorContinue;
        default: return --b.timer <= 0 ? kBehaviorDone : kBehaviorContinue;
    }
}

// Fidgets through two to four of the poses 544 to 553.
int32_t AL_BehaviorLaze1(Task* task) {
    PomuWork* work = PomuWorkOf(task);
    if (work == nullptr) return kBehaviorDone;
    PomuBehavior& b = work->behavior;
    if (b.mode == 0) {
        b.subMode = uint16_t(2 + AlMoodPick(3));  // poses to go
        b.mode = 1;
        b.timer = 0;
    }
    if (--b.timer > 0) return kBehaviorContinue;
    if (b.subMode == 0) return kBehaviorDone;
    b.subMode = uint16_t(b.subMode - 1);
    AlMoodBlendFrames(work, 544 + AlMoodPick(10), 30);
    AL_FaceSetEye(-1, AlMoodHalf() ? 1 : 3, task);
    b.timer = AlMoodFrames(90, 61);
    return kBehaviorContinue;
}

// Rolls about through the motions 523 to 533, with a sigh and a puff of dust.
int32_t AL_BehaviorLaze2(Task* task) {
    PomuWork* work = PomuWorkOf(task);
    if (work == nullptr) return kBehaviorDone;
    PomuBehavior& b = work->behavior;
    if (b.mode == 0) {
        b.subMode = 523;
        AlMoodBlend(work, b.subMode);
        AlMoodSound(work, kAlMoodLazeSound);
        const VxVector at{work->object.pos.x, work->object.pos.y + 0.5f, work->object.pos.z};
        const VxVector up{0.0f, 0.03f, 0.0f};
        SpawnSmokePuff(&at, &up, 1.0f);
        b.timer = 60;
        b.mode = 1;
        return kBehaviorContinue;
    }
    if (--b.timer > 0 && !AlMoodMotionEnded(work)) return kBehaviorContinue;
    if (b.subMode >= 533) return kBehaviorDone;
    b.subMode = uint16_t(b.subMode + 1);
    AlMoodBlend(work, b.subMode);
    b.timer = 60;
    return kBehaviorContinue;
}

// Beams: motion 560, then two or three poses of 562 to 564, 120 to 240
// frames each.
int32_t AL_BehaviorMood305(Task* task) {
    PomuWork* work = PomuWorkOf(task);
    if (work == nullptr) return kBehaviorDone;
    PomuBehavior& b = work->behavior;
    if (b.mode == 0) {
        AlMoodBlendFrames(work, 560, 35);
        AL_FaceSetEye(-1, 6, task);
        AL_FaceSetMouth(task, -1, AlMoodHalf() ? 8 : 4);
        b.subMode = uint16_t(2 + AlMoodPick(2));
        b.timer = 60;
        b.mode = 1;
        return kBehaviorContinue;
    }
    if (--b.timer > 0) return kBehaviorContinue;
    if (b.subMode == 0) return kBehaviorDone;
    b.subMode = uint16_t(b.subMode - 1);
    AlMoodBlendFrames(work, 562 + AlMoodPick(3), 35);
    AL_FaceSetEye(-1, AlMoodHalf() ? 3 : 1, task);
    AL_FaceSetMouth(task, -1, 4);
    b.timer = AlMoodFrames(120, 121);
    return kBehaviorContinue;
}

// Shows off: one of the motions 468, 463 or 492 with a cry, then 470.
int32_t AL_BehaviorMood300(Task* task) {
    static const int32_t kMotions[3] = {468, 463, 492};
    static const int32_t kMouths[3] = {3, 4, 5};
    PomuWork* work = PomuWorkOf(task);
    if (work == nullptr) return kBehaviorDone;
    PomuBehavior& b = work->behavior;
    switch (b.mode) {
        case 0:
            AlMoodBlend(work, kMotions[AlMoodPick(3)]);
            AL_FaceSetEye(-1, AlMoodHalf() ? 1 : 4, task);
            AL_FaceSetMouth(task, -1, kMouths[AlMoodPick(3)]);
            AlMoodSound(work, 24623 + AlMoodPick(5));
            b.timer = 180;
            b.mode = 1;
            return kBehaviorContinue;
        case 1:
            if (--b.timer <= 0 || AlMoodMotionEnded(work)) {
                AlMoodBlend(work, 470);
                b.timer = 120;
                b.mode = 2;
            }
            return kBehaviorContinue;
        default: return --b.timer <= 0 ? kBehaviorDone : kBehaviorContinue;
    }
}

bool AL_IsLazeBehavior(PomuBehaviorFn behavior) {
    return behavior == AL_BehaviorLaze0 || behavior == AL_BehaviorLaze1 || behavior == AL_BehaviorLaze2;
}
