#include "src/pomu/al_decide.h"

#include <cstdio>

#include "platform/crt.h"
#include "platform/win_debug.h"
#include "src/land/c_colli.h"
#include "src/kernel/main_gc.h"
#include "src/pomu/al_attention.h"
#include "src/pomu/al_behavior.h"
#include "src/pomu/al_courtship.h"
#include "src/pomu/al_eat.h"
#include "src/pomu/al_evolve.h"
#include "src/pomu/al_mood.h"
#include "src/pomu/al_perception.h"
#include "src/pomu/al_play.h"
#include "src/pomu/al_seed_plant.h"
#include "src/pomu/al_show.h"
#include "src/pomu/al_skill.h"
#include "src/pomu/al_sleep.h"
#include "src/pomu/al_util.h"
#include "src/pomu/al_world.h"
#include "src/pomu/garden_report.h"
#include "src/pomu/pomu_work.h"

int32_t AL_LastDecisionRow = 0;

namespace {

// Tuning values of the creature.
constexpr float kDriveTop = 10000.0f;
constexpr float kMoodTop = 200.0f;
constexpr float kWinScore = 0.99f;

// Field kinds a partner's shape carries when it touches collision shape 1.
constexpr int32_t kFieldTreeSphere = 174;

}  // namespace

// Indices into the emotion block: drive word at offset 308 + 2i, mood byte at
// 300 + i, personality byte at 330 + i.
int32_t AL_DriveOf(const PomuData* d, int32_t offset) { return d->emotion.drives[(offset - 308) / 2]; }
int32_t AL_MoodOf(const PomuData* d, int32_t offset) { return d->emotion.moods[offset - 300]; }
int32_t AL_PersonalityOf(const PomuData* d, int32_t offset) { return d->emotion.personality[offset - 330]; }

Task* AL_FieldPartner(Task* task, int32_t kind) {
    CollisionResetHitIterator();
    CollisionHit* hit = CollisionNextHitOnShapeByKind(task, 1, kind);
    return hit != nullptr ? hit->partner : nullptr;
}
bool AL_TouchesField(Task* task, int32_t kind) { return AL_FieldPartner(task, kind) != nullptr; }

void AL_Compete(Task* task, float* best, float score, PomuBehaviorFn behavior, float finalBest) {
    if (score > *best) {
        AL_SetBehavior(task, behavior, -1);
        *best = finalBest >= 0.0f ? finalBest : score;
    }
}

int32_t AL_BoostedPlay(const PomuData* d) {
    const int32_t v = AL_DriveOf(d, 316);
    return v < 7000 ? v + 3000 : v;
}

float AL_ScoreAbove(int32_t v, int32_t t) { return v > t ? float(v - t) / (kDriveTop - float(t)) : 0.0f; }

float AL_ScoreAbove200(int32_t v, int32_t t) { return v > t ? float(v - t) / (kMoodTop - float(t)) : 0.0f; }

float AL_JitterScore(float s) {
    const float u = crt::Rand01();
    return 0.4f * s + u * 0.6f * s;
}

void AL_IntentSwim(Task* task, float* best) {
    const PomuData* d = PomuDataOf(task);
    if (d == nullptr || *best >= 1.0f || AL_DriveOf(d, 328) <= 9000) return;
    AL_Compete(task, best, AL_JitterScore(kWinScore * AL_ScoreAbove(AL_DriveOf(d, 328), 9000)), AL_BehaviorGoSwim);
}

void AL_IntentEvolve(Task* task, float* best) {
    PomuData* d = PomuDataOf(task);
    if (d == nullptr || *best >= 1.0f || d->kind != kPomuKindChild || !(d->evolution >= 1.0f)) return;
    d->evolution = 1.0f;
    if (!AL_IsResting(task)) return;
    AL_Compete(task, best, 1.0f, AL_BehaviorEvolve);
}

void AL_IntentClimbTree(Task* task, float* best) {
    const PomuData* d = PomuDataOf(task);
    if (d == nullptr || *best >= 1.0f) return;
    Task* tree = AL_FieldPartner(task, kFieldTreeSphere);
    if (tree == nullptr || AL_DriveOf(d, 328) >= 5000) return;
    const float score = AL_JitterScore(0.891f * float(5000 - AL_DriveOf(d, 328)) / 5000.0f);
    if (score > *best) {
        AL_SetBehavior(task, AL_BehaviorGoWaterTree, -1);
        ALW_SetTarget(task, tree);
        *best = score;
    }
}

void AL_IntentLifeEnd(Task* task, float* best) {
    const PomuData* d = PomuDataOf(task);
    if (d == nullptr || *best >= 1.0f || d->lowestLife != 0 || !AL_IsResting(task)) return;
    AL_Compete(task, best, 1.0f, AL_BehaviorLifeEnd);
}

// The rows in their order: the order is also the tie-break.
const AL_IntentionFn AL_IntentionRows[kIntentionRows] = {
    AL_IntentShowSkill,
    AL_IntentDrowsy,
    AL_IntentSleepDepth,
    AL_IntentSleep,
    AL_IntentHunger,
    AL_IntentSwim,
    AL_IntentJoinPerformance,
    AL_IntentJoinMusic,
    AL_IntentJoinKind167,
    AL_IntentWatchKind168,
    AL_IntentWatchTv,
    AL_IntentListenRadio,
    AL_IntentPlayWithToy,
    AL_IntentPlayAlone,
    AL_IntentRest,
    AL_IntentFear,
    AL_IntentMood302,
    AL_IntentMood305,
    AL_IntentMood300,
    AL_IntentEvolve,
    AL_IntentMischief,
    AL_IntentClimbTree,
    AL_IntentPlayerAttention,
    AL_IntentJoinCourtship,
    AL_IntentCourtship,
    AL_IntentLifeEnd,
};

void AL_DecideBehavior(Task* task) {
    PomuWork* work = PomuWorkOf(task);
    if (work == nullptr) return;
    AL_UpdatePerception(task);
    float best = kDecideThreshold;
    int32_t row = 0;
    const PomuData* d = work->data;
    const int rows = d != nullptr && d->kind == kPomuKindChild ? kChildLastRow : kIntentionRows;
    for (int i = 0; i < rows; ++i) {
        if (AL_IntentionRows[i] == nullptr) continue;
        const float before = best;
        AL_IntentionRows[i](task, &best);
        if (best != before) row = i + 1;
    }
    if (best <= kDecideThreshold) AL_SetBehavior(task, AL_BehaviorWander, -1);
    AL_LastDecisionRow = row;
    AL_NoteDecision(row);
    char line[96];
    std::snprintf(line, sizeof line, "garden: creature %d decides at frame %u: row %d\n", int(work->object.character),
                  unsigned(GlobalFrameCounter), int(row));
    win::OutputDebugString(line);
}
