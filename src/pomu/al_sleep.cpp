#include "src/pomu/al_sleep.h"

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "port/vx_math.h"
#include "port/vx_motionctl.h"
#include "src/kernel/task.h"
#include "src/player/move_work.h"
#include "src/pomu/al_decide.h"
#include "src/pomu/al_face.h"
#include "src/pomu/al_param.h"
#include "src/pomu/al_toy/al_tv.h"
#include "src/pomu/al_world.h"
#include "src/pomu/pomu_mode.h"
#include "src/pomu/pomu_work.h"
#include "src/sound/sound.h"

namespace {

// Drive words (record offsets).
constexpr int32_t kAlSleepiness = 308;
constexpr int32_t kAlSleepDepth = 310;
constexpr int32_t kAlSleepTiredness = 320;
constexpr int32_t kAlSleepDriveTop = 10000;

constexpr int32_t kAlSleepThreshold = 8000;
constexpr int32_t kAlSleepDrowsyFrom = 6000;
constexpr int32_t kAlSleepDrowsyPeak = 8000;
constexpr int32_t kAlSleepDrowsyTo = 9000;
constexpr int32_t kAlSleepSulkThreshold = 500;
constexpr float kAlSleepScoreFactor = 0.99f;

// Per drive period while asleep.
constexpr int32_t kAlSleepDeepenStep = 1500;
constexpr int32_t kAlSleepDrainStep = 1500;
constexpr int32_t kAlSleepLightenStep = 3500;
// Awake below both.
constexpr int32_t kAlSleepWakeSleepiness = 1000;
constexpr int32_t kAlSleepWakeDepth = 2000;

constexpr float kAlSleepTreeReach = 30.0f;
constexpr int32_t kAlSleepSoundPriority = 110;
constexpr int32_t kAlSleepEyeClosed = 7;
constexpr int32_t kAlSleepSulkIcon = 5;
constexpr int32_t kAlSleepSulkIconFrames = 360;

// Snores and sighs.
constexpr int32_t kAlSleepSnoreFirstA = 24584, kAlSleepSnoreFirstB = 24585;
constexpr int32_t kAlSleepSnoreSecondA = 24587, kAlSleepSnoreSecondB = 24586;
constexpr int32_t kAlSleepSighA = 24591, kAlSleepSighB = 24593;
constexpr int32_t kAlSleepYawn = 24581, kAlSleepDrowsySigh = 24590;

// Sight list 3 holds the trees and plots; a tree stands in one of these states.
constexpr int kAlSleepTreeList = 3;

uint16_t& AlSleepDrive(PomuData* d, int32_t offset) { return d->emotion.drives[(offset - 308) / 2]; }

// Motions only play with a motion table.
void AlSleepBlend(PomuWork* work, int32_t entry) {
    if (work->motion.table != nullptr) BlendMotionControl(&work->motion, entry);
}
void AlSleepBlendFrames(PomuWork* work, int32_t entry, int32_t frames) {
    if (work->motion.table != nullptr) BlendMotionControlFrames(&work->motion, entry, uint16_t(frames));
}
bool AlSleepMotionEnded(const PomuWork* work) { return (work->motion.flags & kMotionCtlEnded) != 0; }
bool AlSleepBlendDone(const PomuWork* work) { return (work->motion.flags & kMotionCtlHeld) != 0; }

void AlSleepSound(PomuWork* work, int32_t effect) {
    if (AL_AreaSteady()) PlaySoundEffectAt(&work->object.pos, effect, 0, kAlSleepSoundPriority, 0);
}

int32_t AlSleepTrunc(float v) { return crt::FloatToInt(v); }

// Mode 3 of the sleep: snoring in the chosen style and, when the pose's time
// is up, the draw of the next pose.
void AlSleepSnore(Task* task, PomuWork* work) {
    PomuBehavior& b = work->behavior;
    const bool first = b.scratch == kSleepStyleFirst;
    const float chance = first ? 0.5f : 0.4f;
    if (b.timer % 120 == 0 && crt::Rand01() < chance) {
        const bool a = crt::Rand01() < 0.8f;
        AlSleepSound(work, first ? (a ? kAlSleepSnoreFirstA : kAlSleepSnoreFirstB)
                                 : (a ? kAlSleepSnoreSecondA : kAlSleepSnoreSecondB));
    }
    if (b.timer-- < 1) {
        const float r = crt::Rand01();
        if (r < 0.3f) {
            b.timer = 1000;
            AlSleepBlend(work, 24);
            b.mode = 4;
        } else if (r < 0.6f) {
            b.timer = 1000;
            if (crt::Rand01() < 0.5f) {
                AlSleepBlend(work, 52);
                b.mode = 6;
            } else {
                AlSleepBlend(work, 55);
                b.mode = 8;
            }
        } else if (r < 0.9f) {
            b.timer = 2 + AlSleepTrunc(crt::Rand01() * 4.0f);
            if (crt::Rand01() < 0.5f) {
                AlSleepBlend(work, 34);
                b.mode = 10;
            } else {
                AlSleepBlend(work, 31);
                b.mode = 12;
            }
        } else {
            b.timer = 1000;
        }
        if (crt::Rand01() < 0.25f) AlSleepSound(work, crt::Rand01() < 0.5f ? kAlSleepSighA : kAlSleepSighB);
    }
    if (AL_SleepWakeCheck(task) == 1) b.mode = 15;
}

// The tree the creature sees within reach, or null (the draw against p332
// happens only when one is near).
Task* AlSleepNearTree(PomuWork* work) {
    const PomuSightList& list = work->perception.lists[kAlSleepTreeList];
    if (list.count == 0 || list.nearest < 0 || list.nearest >= kSightEntries) return nullptr;
    if (!(list.nearestDistance < kAlSleepTreeReach)) return nullptr;
    const float bar = 0.5f + 0.003f * float(AL_PersonalityOf(work->data, 332));
    if (!(crt::Rand01() > bar)) return nullptr;
    const ALW_Entry* entry = list.entries[list.nearest].entry;
    Task* tree = entry != nullptr ? entry->task : nullptr;
    if (tree == nullptr || tree->objectWork == nullptr) return nullptr;
    const uint8_t state = tree->objectWork->action;
    return state == 3 || state == 5 ? tree : nullptr;
}

}  // namespace

void AL_IntentDrowsy(Task* task, float* best) {
    PomuWork* work = PomuWorkOf(task);
    const PomuData* d = PomuDataOf(task);
    if (d == nullptr || *best >= 1.0f) return;
    const int32_t s = AL_DriveOf(d, kAlSleepiness);
    uint32_t& countdown = work->behavior.intentionTimers[kSleepDrowsyCountdown];
    if (countdown == 0 && s > kAlSleepDrowsyFrom) {
        float score = 0.0f;
        if (s < kAlSleepDrowsyPeak)
            score = float(s - kAlSleepDrowsyFrom) / float(kAlSleepDrowsyPeak - kAlSleepDrowsyFrom);
        else if (s < kAlSleepDrowsyTo)
            score = 1.0f - float(s - kAlSleepDrowsyPeak) / float(kAlSleepDrowsyTo - kAlSleepDrowsyPeak);
        score = AL_JitterScore(kAlSleepScoreFactor * score);
        AL_Compete(task, best, score, AL_BehaviorDrowsy);
    }
    // Every evaluation re-arms the hold time: 600 to 3,000 frames, longer the
    // less sleepy the creature is.
    const float hold = 600.0f + (crt::Rand01() + float(kAlSleepDriveTop - s) / float(kAlSleepDriveTop)) * 1200.0f;
    countdown = uint32_t(AlSleepTrunc(hold));
}

void AL_IntentSleepDepth(Task* task, float* best) {
    const PomuData* d = PomuDataOf(task);
    if (d == nullptr || *best >= 1.0f) return;
    const int32_t depth = AL_DriveOf(d, kAlSleepDepth);
    if (depth <= kAlSleepSulkThreshold) return;
    AL_Compete(task, best, AL_JitterScore(0.5f * AL_ScoreAbove(depth, kAlSleepSulkThreshold) + 0.5f),
               AL_BehaviorSleepSulk);
}

void AL_IntentSleep(Task* task, float* best) {
    PomuWork* work = PomuWorkOf(task);
    const PomuData* d = PomuDataOf(task);
    if (d == nullptr || *best >= 1.0f) return;
    // Never below the water level.
    if (const MoveWork* move = GetMoveWork(task); move != nullptr && work->object.pos.y < move->waterHeight) return;
    const int32_t s = AL_DriveOf(d, kAlSleepiness);
    if (s <= kAlSleepThreshold) return;
    AL_Compete(task, best, AL_JitterScore(kAlSleepScoreFactor * AL_ScoreAbove(s, kAlSleepThreshold)),
               AL_BehaviorGoToSleep);
}

int32_t AL_BehaviorGoToSleep(Task* task) {
    PomuWork* work = PomuWorkOf(task);
    if (work == nullptr || work->data == nullptr) return kBehaviorDone;
    AL_SetBehavior(task, AL_BehaviorSleep, -1);
    // Sometimes the creature first walks to a tree it sees close by and
    // sleeps under it.
    Task* tree = AlSleepNearTree(work);
    if (tree != nullptr) {
        ALW_SetTarget(task, tree);
        if (MoveWork* move = GetMoveWork(task)) move->target = tree->objectWork->pos;
        AL_SetBehavior(task, AL_BehaviorWalkToMoveTarget, -1);
        AL_AddBehavior(task, AL_BehaviorWalkToTarget);
        AL_AddBehavior(task, AL_BehaviorSleep);
    }
    // The new plan starts next frame.
    return kBehaviorContinue;
}

int32_t AL_BehaviorSleep(Task* task) {
    PomuWork* work = PomuWorkOf(task);
    if (work == nullptr || work->data == nullptr) return kBehaviorDone;
    PomuBehavior& b = work->behavior;
    switch (b.mode) {
        case 0:
            b.scratch = kSleepStyleNone;
            if (work->motion.index == 0) {
                AlSleepBlend(work, 37);  // lies down from standing
                b.mode = 1;
            } else if (work->motion.index == 1 && AL_DriveOf(work->data, kAlSleepTiredness) > 7000 &&
                       crt::Rand01() < 0.5f) {
                AL_SetBehavior(task, AL_BehaviorDoze, -1);  // too tired to lie down: dozes sitting
                return kBehaviorContinue;
            } else {
                b.mode = 2;
            }
            break;
        case 1:
            if (AlSleepMotionEnded(work)) b.mode = 2;
            break;
        case 2:
            if (b.scratch == kSleepStyleNone) {
                if (crt::Rand01() * 100.0f < float(AL_PersonalityOf(work->data, 332))) {
                    b.scratch = kSleepStyleFirst;
                    AlSleepBlendFrames(work, 27, 40);
                } else {
                    b.scratch = kSleepStyleSecond;
                    AlSleepBlendFrames(work, 18, 40);
                }
            } else {
                AlSleepBlend(work, b.scratch == kSleepStyleFirst ? 28 : 19);
            }
            b.timer = 1000;
            AL_FaceSetEye(-1, kAlSleepEyeClosed, task);
            b.mode = 3;
            AlSleepSnore(task, work);
            break;
        case 3: AlSleepSnore(task, work); break;
        case 4:
        case 6:
        case 8: {
            const bool up = b.timer-- <= 0;
            if (up || AL_SleepWakeCheck(task) == 1) {
                AlSleepBlend(work, b.mode == 4 ? 26 : b.mode == 6 ? 54 : 57);
                b.mode = uint16_t(b.mode + 1);
            }
            break;
        }
        case 10:
        case 12: {
            bool back = AL_SleepWakeCheck(task) == 1;
            if (!back && AlSleepMotionEnded(work)) back = b.timer-- < 1;
            if (back) {
                AlSleepBlend(work, b.mode == 10 ? 36 : 33);
                b.mode = uint16_t(b.mode + 1);
            }
            break;
        }
        case 5:
        case 7:
        case 9:
        case 11:
        case 13:
            if (AlSleepMotionEnded(work)) b.mode = 2;
            break;
        case 15:
            AlSleepBlendFrames(work, 30, 40);  // gets up
            b.mode = 16;
            AL_FaceSetEye(-1, 1, task);
            AL_FaceSetMouth(task, -1, 3);
            break;
        case 16:
            if (AlSleepBlendDone(work)) return kBehaviorDone;
            break;
        default: break;
    }
    AL_SleepDriveStep(task);
    return kBehaviorContinue;
}

int32_t AL_BehaviorDoze(Task* task) {
    PomuWork* work = PomuWorkOf(task);
    if (work == nullptr || work->data == nullptr) return kBehaviorDone;
    PomuBehavior& b = work->behavior;
    switch (b.mode) {
        case 0:
            if (crt::Rand01() < float(AL_DriveOf(work->data, kAlSleepTiredness)) * 0.0001f) {
                AlSleepBlend(work, 20);
                b.mode = 1;
            } else {
                AlSleepBlend(work, 22);
                b.mode = 2;
                b.timer = AlSleepTrunc(crt::Rand01() * 10.0f + 3.0f);
            }
            AL_FaceSetEye(-1, kAlSleepEyeClosed, task);
            break;
        case 1:
            if (AL_SleepWakeCheck(task) == 1) {
                AlSleepBlend(work, 62);
                return kBehaviorDone;
            }
            break;
        case 2:
            if (AlSleepMotionEnded(work) && b.timer-- <= 0) {
                AlSleepBlend(work, 23);  // nods
                b.timer = AlSleepTrunc(crt::Rand01() * 10.0f + 3.0f);
            }
            if (AL_SleepWakeCheck(task) == 1) {
                AlSleepBlend(work, 62);
                return kBehaviorDone;
            }
            break;
        default: break;
    }
    AL_SleepDriveStep(task);
    return kBehaviorContinue;
}

int32_t AL_BehaviorDrowsy(Task* task) {
    PomuWork* work = PomuWorkOf(task);
    if (work == nullptr) return kBehaviorDone;
    PomuBehavior& b = work->behavior;
    switch (b.mode) {
        case 0:
            if (work->motion.index != 0) {
                const float r = crt::Rand01();
                if (r < 0.3f) {
                    b.timer = AlSleepTrunc(crt::Rand01() * 6.0f + 2.0f);
                    AlSleepBlend(work, 15);
                    b.mode = 4;
                    AlSleepSound(work, kAlSleepYawn);
                    AL_FaceSetEye(-1, 3, task);
                    AL_FaceSetMouth(task, -1, 2);
                } else if (r < 0.6f) {
                    AlSleepBlend(work, 30);
                    b.mode = 6;
                    AlSleepSound(work, kAlSleepDrowsySigh);
                    AL_FaceSetEye(-1, 1, task);
                    AL_FaceSetMouth(task, -1, 2);
                } else {
                    AlSleepBlend(work, 21);
                    b.mode = 7;
                    AL_FaceSetEye(-1, 3, task);
                    AL_FaceSetMouth(task, -1, 8);
                }
            } else if (crt::Rand01() < 0.5f) {
                b.timer = AlSleepTrunc(crt::Rand01() * 6.0f + 3.0f);
                AlSleepBlend(work, 39);
                b.mode = 1;
                AlSleepSound(work, kAlSleepYawn);
                AL_FaceSetEye(-1, 3, task);
                AL_FaceSetMouth(task, -1, 2);
            } else {
                AlSleepBlend(work, 84);
                b.mode = 3;
                AlSleepSound(work, kAlSleepDrowsySigh);
                AL_FaceSetEye(-1, 1, task);
                AL_FaceSetMouth(task, -1, 2);
            }
            break;
        case 1:
        case 4:
            if (AlSleepMotionEnded(work) && b.timer-- <= 0) {
                AlSleepBlend(work, b.mode == 1 ? 41 : 17);
                b.mode = uint16_t(b.mode + 1);
            }
            break;
        case 2:
        case 3:
        case 5:
        case 6:
        case 7:
            if (AlSleepMotionEnded(work)) b.mode = 8;
            break;
        case 8: return kBehaviorDone;
        default: break;
    }
    return kBehaviorContinue;
}

int32_t AL_BehaviorSleepSulk(Task* task) {
    PomuWork* work = PomuWorkOf(task);
    if (work == nullptr || work->data == nullptr) return kBehaviorDone;
    PomuBehavior& b = work->behavior;
    if (b.mode == 0) {
        const int32_t entry = work->motion.index;
        AlSleepBlend(work, entry == 1 ? 63 : entry == 2 ? 18 : 0);
        AL_FaceSetEye(-1, 9, task);
        if (crt::Rand01() < 0.3f) AL_FaceSetMouth(task, -1, 8);
        AL_SetEmotion(task, kAlSleepSulkIcon, kAlSleepSulkIconFrames);
        b.mode = 1;
    }
    if (b.timer++ > 400) {
        AL_SetEmotion(task, kAlSleepSulkIcon, kAlSleepSulkIconFrames);
        b.timer = 0;
    }
    uint16_t& depth = AlSleepDrive(work->data, kAlSleepDepth);
    depth = uint16_t(depth > 2 ? (depth > kAlSleepDriveTop ? kAlSleepDriveTop : depth) - 2 : 0);
    return depth == 0 ? kBehaviorDone : kBehaviorContinue;
}

int32_t AL_SleepWakeCheck(Task* task) {
    const PomuData* d = PomuDataOf(task);
    if (d == nullptr) return 1;
    return AL_DriveOf(d, kAlSleepiness) < kAlSleepWakeSleepiness && AL_DriveOf(d, kAlSleepDepth) < kAlSleepWakeDepth
               ? 1
               : 0;
}

void AL_SleepDriveStep(Task* task) {
    PomuWork* work = PomuWorkOf(task);
    if (work == nullptr || work->data == nullptr) return;
    // Once per drive period, right after the period rolls over.
    if (AL_TakeDriveClockOnce(task) == 0) return;
    PomuData* d = work->data;
    PomuBehavior& b = work->behavior;
    uint16_t& sleepiness = AlSleepDrive(d, kAlSleepiness);
    uint16_t& depth = AlSleepDrive(d, kAlSleepDepth);
    const auto lower = [](uint16_t& v, int32_t by) { v = uint16_t(v > by ? v - by : 0); };
    switch (b.subMode) {
        case 0:  // falling asleep: deepen to the top
            depth =
                uint16_t(depth + kAlSleepDeepenStep < kAlSleepDriveTop ? depth + kAlSleepDeepenStep : kAlSleepDriveTop);
            if (depth >= kAlSleepDriveTop) b.subMode = 1;
            break;
        case 1: {  // asleep: sleepiness and tiredness drain
            lower(sleepiness, kAlSleepDrainStep);
            const int32_t p337 = AL_PersonalityOf(d, 337);
            lower(AlSleepDrive(d, kAlSleepTiredness), (p337 + 300) * 300 / 300);
            if (sleepiness == 0) b.subMode = 2;
            break;
        }
        case 2:  // waking: lighter every period
            lower(sleepiness, kAlSleepDrainStep);
            lower(depth, kAlSleepLightenStep);
            break;
        default: break;
    }
}

bool AL_IsSleepBehavior(PomuBehaviorFn behavior) {
    return behavior != nullptr && (behavior == AL_BehaviorSleep || behavior == AL_BehaviorDoze);
}

int32_t AL_RandomPointByTv(VxVector* out) {
    const Task* tv = ALO_TVTask;
    if (tv == nullptr || tv->objectWork == nullptr || out == nullptr) return 0;
    const ObjectWork& o = *tv->objectWork;
    // In front of the screen: the set faces away from its own y angle.
    const float distance = 10.0f + 3.0f * crt::Rand01();
    const int32_t angle = o.ang.y + 0x8000 + AlSleepTrunc((80.0f * crt::Rand01() - 40.0f) * kDegreesToAngleF);
    out->x = o.pos.x + vxSin(angle) * distance;
    out->y = o.pos.y;
    out->z = o.pos.z + vxCos(angle) * distance;
    return 1;
}
