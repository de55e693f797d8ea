#include "src/pomu/al_play.h"

#include "platform/crt.h"
#include "port/vx_motionctl.h"
#include "src/kernel/task.h"
#include "src/player/move_work.h"
#include "src/pomu/al_decide.h"
#include "src/pomu/al_face.h"
#include "src/pomu/al_map.h"
#include "src/pomu/al_perception.h"
#include "src/pomu/al_show.h"
#include "src/pomu/al_skill.h"
#include "src/pomu/al_sleep.h"
#include "src/pomu/al_toy/al_radicase.h"
#include "src/pomu/al_toy/al_toy_skill.h"
#include "src/pomu/al_toy/al_tv.h"
#include "src/pomu/al_toy_interest/al_toy_interest.h"
#include "src/pomu/al_walk.h"
#include "src/pomu/al_world.h"
#include "src/pomu/pomu_work.h"

namespace {

constexpr int32_t kAlPlayDrive = 316;
constexpr int32_t kAlPlayThreshold = 2000;
constexpr int32_t kAlPlayCost = 5000;
constexpr float kAlPlayWin = 0.99f;
// A toy on a map cell of this code is out of reach (the horse is not ridden
// there).
constexpr int32_t kAlPlayToyOutOfReach = 3;
// Registry kinds of the toys.
constexpr int32_t kAlPlayToyTv = 2;
constexpr int32_t kAlPlayToyRadio = 3;
constexpr int32_t kAlPlayToyHorse = 7;
constexpr int32_t kAlPlayToyBox = 8;

uint16_t& AlPlayDrive(PomuData* d) { return d->emotion.drives[(kAlPlayDrive - 308) / 2]; }

void AlPlaySpend(PomuData* d) {
    const int32_t v = int32_t(AlPlayDrive(d)) - kAlPlayCost;
    AlPlayDrive(d) = uint16_t(v < 0 ? 0 : v);
}

float AlPlayScore(int32_t drive) { return AL_JitterScore(kAlPlayWin * AL_ScoreAbove(drive, kAlPlayThreshold)); }

void AlPlayBlend(PomuWork* work, int32_t entry) {
    if (work->motion.table != nullptr) BlendMotionControl(&work->motion, entry);
}
void AlPlayBlendFrames(PomuWork* work, int32_t entry, int32_t frames) {
    if (work->motion.table != nullptr) BlendMotionControlFrames(&work->motion, entry, uint16_t(frames));
}
int32_t AlPlayFrames(int32_t base, int32_t spread) { return base + crt::FloatToInt(crt::Rand01() * float(spread)); }

// Watching the TV or listening to the radio from a spot by the set: the spot
// becomes the MoveWork target and the set the registry target. Whether or not
// a spot was found best becomes 0.99, so without one the current queue stays
// and the later rows cannot win this decision.
void AlPlayWatchSet(Task* task, float* best, int32_t field, Task* set, int32_t (*spot)(VxVector*),
                    PomuBehaviorFn watch) {
    const PomuData* d = PomuDataOf(task);
    if (d == nullptr || *best >= 1.0f || !AL_TouchesField(task, field)) return;
    const float score = AlPlayScore(AL_BoostedPlay(d));
    if (!(score > *best)) return;
    VxVector at{};
    MoveWork* move = GetMoveWork(task);
    if (set != nullptr && move != nullptr && spot(&at) != 0) {
        move->target = at;
        ALW_SetTarget(task, set);
        AL_SetBehavior(task, AL_BehaviorStandUp, -1);
        AL_AddBehavior(task, AL_BehaviorNotice);
        AL_AddBehavior(task, AL_BehaviorWalkToMoveTarget);
        AL_AddBehavior(task, AL_BehaviorTurnTowardTarget);
        AL_AddBehavior(task, watch);
    }
    *best = kAlPlayWin;
}

}  // namespace

void AL_IntentJoinKind167(Task* task, float* best) {
    const PomuData* d = PomuDataOf(task);
    if (d == nullptr || *best >= 1.0f) return;
    Task* field = AL_FieldPartner(task, kPlayFieldSong);
    if (field == nullptr) return;
    const float score = AlPlayScore(AL_BoostedPlay(d));
    if (!(score > *best)) return;
    // The song's field is a child of the singer: face the singer.
    Task* owner = field->parent != nullptr && field->parent->objectWork != nullptr ? field->parent : field;
    if (MoveWork* move = GetMoveWork(task); move != nullptr && owner->objectWork != nullptr) {
        move->target = owner->objectWork->pos;
    }
    AL_SetBehavior(task, AL_BehaviorFaceMoveTarget, -1);
    AL_AddBehavior(task, AL_BehaviorSettle);
    AL_AddBehavior(task, AL_BehaviorCheerSinger);
    *best = kAlPlayWin;
}

void AL_IntentWatchKind168(Task* task, float* best) {
    const PomuData* d = PomuDataOf(task);
    if (d == nullptr || *best >= 1.0f || !AL_TouchesField(task, kPlayFieldHum)) return;
    if (AL_DriveOf(d, kAlPlayDrive) <= kAlPlayThreshold) return;
    const float score = crt::Rand01() < 0.7f ? kAlPlayWin : 0.0f;
    AL_Compete(task, best, score, AL_BehaviorWatchShow);
}

void AL_IntentWatchTv(Task* task, float* best) {
    AlPlayWatchSet(task, best, kPlayFieldTv, ALO_TVTask, AL_RandomPointByTv, AL_BehaviorWatchTv);
}

void AL_IntentListenRadio(Task* task, float* best) {
    AlPlayWatchSet(task, best, kPlayFieldRadio, ALO_RadicaseTask, ALO_RadicaseListenPoint, AL_BehaviorListenRadio);
}

void AL_IntentPlayWithToy(Task* task, float* best) {
    PomuWork* work = PomuWorkOf(task);
    PomuData* d = PomuDataOf(task);
    if (d == nullptr || *best >= 1.0f || work->behavior.intentionTimers[kPlayToyCountdown] != 0) return;
    Task* toyTask = AL_NearestToy(task);
    const ALW_Entry* toy = toyTask != nullptr ? ALW_EntryOf(toyTask) : nullptr;
    if (toy == nullptr) return;
    // The play drive as it is: a toy is no show.
    const float score = AlPlayScore(AL_DriveOf(d, kAlPlayDrive));
    if (!(score > *best)) return;
    switch (toy->kind) {
        case kAlPlayToyTv: AL_TvToySequence(task); break;
        case kAlPlayToyRadio: AL_RadioToySequence(task); break;
        case kAlPlayToyHorse:
            if (toyTask->objectWork != nullptr && AL_GetMapCell(&toyTask->objectWork->pos) == kAlPlayToyOutOfReach)
                return;
            AL_HorseToySequence(task);
            break;
        case kAlPlayToyBox: AL_BoxToySequence(task); break;
        default: AL_SetBehavior(task, AL_BehaviorPlayDone, -1); break;
    }
    AlPlaySpend(d);
    *best = score;
}

void AL_IntentPlayAlone(Task* task, float* best) {
    PomuData* d = PomuDataOf(task);
    if (d == nullptr || *best >= 1.0f || AL_DriveOf(d, kAlPlayDrive) <= kAlPlayThreshold) return;
    const float score = AlPlayScore(AL_DriveOf(d, kAlPlayDrive));
    if (!(score > *best)) return;
    int32_t started = 0;
    if (crt::Rand01() < 0.4f) {
        const float u = crt::Rand01();
        if (u < 0.25f) started = AL_StartDanceShow(task);
        else if (u < 0.5f) started = AL_StartMusicShow(task);
        else if (u < 0.75f) started = AL_StartSongShow(task);
        else started = AL_StartDrawing(task);
    } else if (crt::Rand01() < 0.5f) {
        started = AL_PlayToySkill(task);
    } else {
        started = AL_PickKnownTrick(task);
    }
    if (started == 0) return;  // nothing known, nothing in reach: nothing changes
    AlPlaySpend(d);
    *best = kAlPlayWin;
}

int32_t AL_BehaviorCheerSinger(Task* task) {
    PomuWork* work = PomuWorkOf(task);
    if (work == nullptr) return kBehaviorDone;
    PomuBehavior& b = work->behavior;
    switch (b.mode) {
        case 0:
            AlPlayBlend(work, crt::Rand01() < 0.5f ? 385 : 63);
            AL_FaceSetEye(-1, 4, task);
            AL_FaceSetMouth(task, -1, 3);
            b.timer = AlPlayFrames(300, 301);
            b.mode = 1;
            return kBehaviorContinue;
        case 1:
            if (!AL_TouchesField(task, kPlayFieldSong)) {
                // The song is over.
                AlPlayBlend(work, 573);
                b.timer = AlPlayFrames(180, 121);
                b.mode = 2;
            } else if (--b.timer <= 0) {
                b.mode = 0;  // a new pose
            }
            return kBehaviorContinue;
        default: return --b.timer <= 0 ? kBehaviorDone : kBehaviorContinue;
    }
}

int32_t AL_BehaviorWatchShow(Task* task) {
    PomuWork* work = PomuWorkOf(task);
    if (work == nullptr || work->data == nullptr) return kBehaviorDone;
    PomuBehavior& b = work->behavior;
    if (b.mode == 0) {
        // Sitting or lying: a seated watching pose.
        if (work->motion.index >= 1 && work->motion.index <= 3) AlPlayBlendFrames(work, 562, 35);
        else AlPlayBlend(work, 63);
        AL_FaceSetEye(-1, crt::Rand01() < 0.5f ? 1 : 3, task);
        AL_FaceSetMouth(task, -1, crt::Rand01() < 0.5f ? 8 : 4);
        b.timer = AlPlayFrames(300, 301);
        b.mode = 1;
        return kBehaviorContinue;
    }
    if (--b.timer > 0) return kBehaviorContinue;
    if (crt::Rand01() < 0.5f) {
        uint8_t& m301 = work->data->emotion.moods[301 - 300];
        m301 = m301 <= 50 ? uint8_t(m301 + 150) : uint8_t(200);
    }
    return kBehaviorDone;
}

int32_t AL_BehaviorPlayDone(Task*) { return kBehaviorDone; }
