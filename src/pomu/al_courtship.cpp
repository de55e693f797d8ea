#include "src/pomu/al_courtship.h"

#include "platform/crt.h"
#include "port/vx_math.h"
#include "port/vx_motionctl.h"
#include "src/kernel/task.h"
#include "src/player/move_work.h"
#include "src/pomu/al_behavior.h"
#include "src/pomu/al_decide.h"
#include "src/pomu/al_egg.h"
#include "src/pomu/al_face.h"
#include "src/pomu/al_field.h"
#include "src/pomu/al_genes.h"
#include "src/pomu/al_population.h"
#include "src/pomu/al_util.h"
#include "src/pomu/al_walk.h"
#include "src/pomu/al_world.h"
#include "src/pomu/pomu_mode.h"
#include "src/pomu/pomu_work.h"
#include "src/sound/adx.h"

namespace {

constexpr int32_t kAlCourtMating = 314;
constexpr int32_t kAlCourtTiredness = 320;
constexpr int32_t kAlCourtFullDrive = 10000;
constexpr int32_t kAlCourtJoinDrive = 5000;
constexpr float kAlCourtJoinScore = 0.871f;  // 0.99 x 0.88
constexpr int32_t kAlCourtFullGarden = 7;    // more than this: no courtship

// The courter's field and its waiting time.
constexpr float kAlCourtFieldRadius = 30.0f;
constexpr int32_t kAlCourtFieldLife = 8880;
constexpr int32_t kAlCourtWait = 300;

// The joiner's approach, dance and the egg.
constexpr float kAlCourtArrival = 4.0f;
constexpr float kAlCourtAcceleration = 0.044f;
constexpr int32_t kAlCourtTurnStep = 364;
constexpr int32_t kAlCourtApproachFrames = 1800;
constexpr int32_t kAlCourtDanceFrames = 300;
constexpr int32_t kAlCourtDanceIcon = 4;
constexpr int32_t kAlCourtDanceIconFrames = 400;
constexpr char kAlCourtJingle[] = "pomu_g_dance.adx";

// The courting poses.
constexpr int32_t kAlCourtStand = 48;
constexpr int32_t kAlCourtBeckon = 62;
constexpr int32_t kAlCourtDance = 252;
constexpr int32_t kAlCourtBow = 468;
constexpr int32_t kAlCourtEnd = 492;
constexpr int32_t kAlCourtGreet = 120;

// Rest: poses 60 to 71, 120 to 300 frames in all, tiredness down a little
// every frame.
constexpr int32_t kAlRestFirstPose = 60;
constexpr int32_t kAlRestPoses = 12;
constexpr int32_t kAlRestMinFrames = 120;
constexpr int32_t kAlRestMaxFrames = 300;
constexpr int32_t kAlRestDrain = 10;
constexpr int32_t kAlRestDoneBelow = 100;
constexpr int32_t kAlRestPoseEvery = 60;

uint16_t& AlCourtDrive(PomuData* d, int32_t offset) { return d->emotion.drives[(offset - 308) / 2]; }

void AlCourtBlend(PomuWork* work, int32_t entry) {
    if (work->motion.table != nullptr) BlendMotionControl(&work->motion, entry);
}
void AlCourtBlendFrames(PomuWork* work, int32_t entry, int32_t frames) {
    if (work->motion.table != nullptr) BlendMotionControlFrames(&work->motion, entry, uint16_t(frames));
}
bool AlCourtMotionEnded(const PomuWork* work) { return (work->motion.flags & kMotionCtlEnded) != 0; }

// Adults of the ordinary kinds court; children, eggs and the special kinds
// 20 to 25 never do.
bool AlCourtMayCourt(const PomuData* d) { return d->kind >= kPomuKindAdultFirst && d->kind <= kPomuKindAdultLast; }

// The creature the joiner dances with: its registry target while that one
// still courts.
Task* AlCourtPartnerOf(Task* task) {
    const ALW_Entry* e = ALW_EntryOf(task);
    Task* partner = e != nullptr && e->target != nullptr ? e->target->task : nullptr;
    if (partner == nullptr || partner == task || AL_CurrentBehavior(partner) != AL_BehaviorCourt) return nullptr;
    return partner;
}

// The pair's egg, halfway between them: one allele of each gene pair from
// each partner.
void AlCourtLayEgg(Task* task, Task* partner) {
    PomuGenes genes;
    AL_GeneBreed(task, partner, &genes);
    const VxVector& a = task->objectWork->pos;
    const VxVector& b = partner->objectWork->pos;
    const VxVector at{(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f, (a.z + b.z) * 0.5f};
    AL_CreateEgg(&genes, nullptr, 0, &at, kEggLaid);
}

}  // namespace

int32_t AL_CourtshipPopulation() { return AL_CountGardenCreatures(AL_CurrentArea); }

int32_t AL_RestThreshold(int32_t p330, int32_t p341) {
    const float share = float(p330 - p341 + 200) / 400.0f;
    return 2000 + crt::FloatToInt(share * 4000.0f);
}

void AL_IntentRest(Task* task, float* best) {
    const PomuData* d = PomuDataOf(task);
    if (d == nullptr || *best >= 1.0f) return;
    const int32_t t = AL_RestThreshold(AL_PersonalityOf(d, 330), AL_PersonalityOf(d, 341));
    const int32_t tiredness = AL_DriveOf(d, kAlCourtTiredness);
    if (tiredness <= t) return;
    const float score = AL_JitterScore(0.99f * AL_ScoreAbove(tiredness, t));
    if (score <= *best) return;
    AL_SetBehavior(task, AL_BehaviorSettle, -1);
    AL_AddBehavior(task, AL_BehaviorRest);
    *best = score;
}

void AL_IntentJoinCourtship(Task* task, float* best) {
    const PomuData* d = PomuDataOf(task);
    if (d == nullptr || *best >= 1.0f || !AlCourtMayCourt(d)) return;
    Task* field = AL_FieldPartner(task, kCourtshipField);
    if (field == nullptr || AL_DriveOf(d, kAlCourtMating) <= kAlCourtJoinDrive) return;
    const float score = AL_JitterScore(kAlCourtJoinScore);
    if (score <= *best) return;
    AL_SetBehavior(task, AL_BehaviorCourtshipDance, -1);
    // The field is a child of the one who courts: the dance goes to it.
    if (field->parent != nullptr && field->parent != task) ALW_SetTarget(task, field->parent);
    *best = score;
}

void AL_IntentCourtship(Task* task, float* best) {
    PomuData* d = PomuDataOf(task);
    if (d == nullptr || *best >= 1.0f || !AlCourtMayCourt(d)) return;
    if (AL_TouchesField(task, kCourtshipField) || AL_DriveOf(d, kAlCourtMating) < kAlCourtFullDrive) return;
    if (AL_CourtshipPopulation() > kAlCourtFullGarden) {
        AlCourtDrive(d, kAlCourtMating) = 0;  // no courtship in a full garden
        return;
    }
    if (AL_IsResting(task) == 0) return;
    AL_SetBehavior(task, AL_BehaviorSettle, -1);
    AL_AddBehavior(task, AL_BehaviorCourt);
    *best = 1.0f;
}

int32_t AL_BehaviorCourt(Task* task) {
    PomuWork* work = PomuWorkOf(task);
    if (work == nullptr || work->data == nullptr) return kBehaviorDone;
    PomuBehavior& b = work->behavior;
    const bool partnered = ALW_GetPartnerOfCategory(task, kAlwPomu) != nullptr;
    switch (b.mode) {
        case 0:
            // The field ends with this behaviour (the queue ends a behaviour's
            // field task when the behaviour changes).
            AL_CreateChildField(kAlCourtFieldLife, &work->object.pos, task, kCourtshipField, kAlCourtFieldRadius);
            AlCourtBlend(work, kAlCourtStand);
            b.timer = kAlCourtWait;
            b.mode = 1;
            break;
        case 1:  // waiting for a partner, beckoning
            if (partnered) {
                AlCourtBlend(work, kAlCourtDance);
                b.timer = kAlCourtWait;
                b.mode = 2;
                break;
            }
            if (b.timer-- <= 0) return kBehaviorDone;
            if (AlCourtMotionEnded(work))
                AlCourtBlend(work, work->motion.index == kAlCourtBeckon ? kAlCourtStand : kAlCourtBeckon);
            break;
        case 2:  // dancing while the partner dances; the wait renews
            if (partnered) {
                b.timer = kAlCourtWait;
                break;
            }
            // The partner let go: the dance is over.
            AlCourtBlend(work, kAlCourtBow);
            AlCourtDrive(work->data, kAlCourtMating) = 0;
            b.mode = 3;
            break;
        case 3:
            if (AlCourtMotionEnded(work)) {
                AlCourtBlend(work, kAlCourtEnd);
                b.mode = 4;
            }
            break;
        case 4:
            if (AlCourtMotionEnded(work)) return kBehaviorDone;
            break;
        default: return kBehaviorDone;
    }
    return kBehaviorContinue;
}

int32_t AL_BehaviorCourtshipDance(Task* task) {
    PomuWork* work = PomuWorkOf(task);
    if (work == nullptr || work->data == nullptr) return kBehaviorDone;
    PomuBehavior& b = work->behavior;
    Task* partner = AlCourtPartnerOf(task);
    if (partner == nullptr) {
        // The one who courted is gone (or stopped courting): the dance ends.
        if (b.mode >= 2) ALW_ClearLink(task);
        return kBehaviorDone;
    }
    switch (b.mode) {
        case 0:  // turn to the partner and go to it
            AlCourtBlendFrames(work, work->motion.index == 1 ? kAlCourtStand : 38, 15);
            b.clock = kAlCourtApproachFrames;
            b.mode = 1;
            break;
        case 1: {
            ALW_TurnToTarget(task, kAlCourtTurnStep);
            if (ALW_TargetDistance(task) > kAlCourtArrival) {
                if (--b.clock <= 0) return kBehaviorDone;
                if (MoveWork* move = GetMoveWork(task)) {
                    move->acceleration.x = kAlCourtAcceleration * vxSin(work->object.ang.y);
                    move->acceleration.z = kAlCourtAcceleration * vxCos(work->object.ang.y);
                }
                break;
            }
            AlCourtBlend(work, kAlCourtGreet);
            AL_FaceSetEye(-1, 4, task);
            AL_SetEmotion(task, kAlCourtDanceIcon, kAlCourtDanceIconFrames);
            if (ALW_LinkBoth(task, partner) == 0) return kBehaviorDone;
            b.mode = 2;
            break;
        }
        case 2:
            if (!AlCourtMotionEnded(work)) break;
            if (AL_AreaSteady()) PlayJingleThenBgm(kAlCourtJingle);
            AlCourtBlend(work, kAlCourtDance);
            b.timer = 0;
            b.mode = 3;
            break;
        case 3:
            if (++b.timer < kAlCourtDanceFrames) break;
            AlCourtBlend(work, kAlCourtBow);
            AlCourtDrive(work->data, kAlCourtMating) = 0;
            b.mode = 4;
            break;
        case 4:
            if (!AlCourtMotionEnded(work)) break;
            AlCourtLayEgg(task, partner);
            AlCourtBlend(work, kAlCourtEnd);
            b.mode = 5;
            break;
        case 5:
            if (!AlCourtMotionEnded(work)) break;
            ALW_ClearLink(task);  // lets the partner end its dance too
            return kBehaviorDone;
        default: return kBehaviorDone;
    }
    return kBehaviorContinue;
}

int32_t AL_BehaviorRest(Task* task) {
    PomuWork* work = PomuWorkOf(task);
    if (work == nullptr || work->data == nullptr) return kBehaviorDone;
    PomuBehavior& b = work->behavior;
    if (b.mode == 0) {
        b.timer = kAlRestMinFrames + crt::FloatToInt(crt::Rand01() * float(kAlRestMaxFrames - kAlRestMinFrames + 1));
        AlCourtBlend(work, kAlRestFirstPose + crt::FloatToInt(crt::Rand01() * float(kAlRestPoses)));
        b.timer2 = 0;
        b.mode = 1;
    } else if (++b.timer2 % kAlRestPoseEvery == 0 && crt::Rand01() < 0.5f) {
        AlCourtBlend(work, kAlRestFirstPose + crt::FloatToInt(crt::Rand01() * float(kAlRestPoses)));
    }
    uint16_t& tiredness = AlCourtDrive(work->data, kAlCourtTiredness);
    tiredness = uint16_t(tiredness > kAlRestDrain ? tiredness - kAlRestDrain : 0);
    if (tiredness < kAlRestDoneBelow) return kBehaviorDone;
    return b.timer-- <= 0 ? kBehaviorDone : kBehaviorContinue;
}
