#include "src/pomu/al_decide.h"

#include <cstdio>

#include "platform/crt.h"
#include "platform/win_debug.h"
#include "src/land/c_colli.h"
#include "src/kernel/main_gc.h"
#include "src/pomu/al_behavior.h"
#include "src/pomu/al_behavior_standins.h"
#include "src/pomu/al_eat.h"
#include "src/pomu/al_perception.h"
#include "src/pomu/al_seed_plant.h"
#include "src/pomu/al_util.h"
#include "src/pomu/al_world.h"
#include "src/pomu/pomu_work.h"

int32_t AL_LastDecisionRow = 0;

namespace {

// Tuning values of the creature.
constexpr float kDriveTop = 10000.0f;
constexpr float kMoodTop = 200.0f;
constexpr float kWinScore = 0.99f;
constexpr int32_t kPlayThreshold = 2000;
constexpr int32_t kFullGarden = 7;

// Field kinds a partner's shape carries when it touches collision shape 1.
constexpr int32_t kFieldPerformance = 165;
constexpr int32_t kFieldMusic = 166;
constexpr int32_t kFieldKind167 = 167;
constexpr int32_t kFieldKind168 = 168;
constexpr int32_t kFieldCourtship = 171;
constexpr int32_t kFieldTreeSphere = 174;
constexpr int32_t kFieldTv = 201;
constexpr int32_t kFieldRadio = 202;
constexpr int32_t kToyCountdown = 8;

bool ExcludedFromCourtship(const PomuData* d) {
    return d->kind == kPomuKindChild || (d->kind >= kPomuKindSpecialFirst && d->kind <= kPomuKindMax);
}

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

void AL_JoinField(Task* task, float* best, int32_t field, int32_t threshold, PomuBehaviorFn behavior) {
    const PomuData* d = PomuDataOf(task);
    if (d == nullptr || *best >= 1.0f || !AL_TouchesField(task, field)) return;
    const float score = AL_JitterScore(0.99f * AL_ScoreAbove(AL_BoostedPlay(d), threshold));
    AL_Compete(task, best, score, behavior, 0.99f);
}

float AL_ScoreAbove(int32_t v, int32_t t) { return v > t ? float(v - t) / (kDriveTop - float(t)) : 0.0f; }

float AL_ScoreAbove200(int32_t v, int32_t t) { return v > t ? float(v - t) / (kMoodTop - float(t)) : 0.0f; }

float AL_JitterScore(float s) {
    const float u = crt::Rand01();
    return 0.4f * s + u * 0.6f * s;
}

void AL_IntentShowSkill(Task* task, float* best) {
    PomuData* d = PomuDataOf(task);
    if (d == nullptr || *best >= 1.0f) return;
    static const PomuBehaviorFn kSkills[6] = {AL_BehaviorSkill0, AL_BehaviorSkill1, AL_BehaviorSkill2,
                                              AL_BehaviorSkill3, AL_BehaviorSkill4, AL_BehaviorSkill5};
    const float bar = float(AL_DriveOf(d, 326) + 20000);
    for (int i = 0; i < 6; ++i) {
        if ((uint8_t(d->condition[i]) & 0x80) == 0) continue;
        // No comparison with best: a later known skill replaces an earlier one.
        if (crt::Rand01() * 30000.0f > bar) {
            AL_SetBehavior(task, kSkills[i], -1);
            *best = kWinScore;
        }
    }
}

void AL_IntentSwim(Task* task, float* best) {
    const PomuData* d = PomuDataOf(task);
    if (d == nullptr || *best >= 1.0f || AL_DriveOf(d, 328) <= 9000) return;
    AL_Compete(task, best, AL_JitterScore(kWinScore * AL_ScoreAbove(AL_DriveOf(d, 328), 9000)), AL_BehaviorGoSwim);
}

void AL_IntentJoinPerformance(Task* task, float* best) {
    AL_JoinField(task, best, kFieldPerformance, 1000, AL_BehaviorWatchDance);
}
void AL_IntentJoinMusic(Task* task, float* best) {
    AL_JoinField(task, best, kFieldMusic, kPlayThreshold, AL_BehaviorWatchMusicA);
}
void AL_IntentJoinKind167(Task* task, float* best) {
    AL_JoinField(task, best, kFieldKind167, kPlayThreshold, AL_BehaviorCheerSinger);
}

void AL_IntentWatchKind168(Task* task, float* best) {
    const PomuData* d = PomuDataOf(task);
    if (d == nullptr || *best >= 1.0f || !AL_TouchesField(task, kFieldKind168) || AL_DriveOf(d, 316) <= kPlayThreshold)
        return;
    const float score = crt::Rand01() < 0.7f ? kWinScore : 0.0f;
    AL_Compete(task, best, score, AL_BehaviorWatchShow);
}

void AL_IntentWatchTv(Task* task, float* best) {
    AL_JoinField(task, best, kFieldTv, kPlayThreshold, AL_BehaviorWatchTv);
}
void AL_IntentListenRadio(Task* task, float* best) {
    AL_JoinField(task, best, kFieldRadio, kPlayThreshold, AL_BehaviorListenRadio);
}

void AL_IntentPlayWithToy(Task* task, float* best) {
    PomuWork* work = PomuWorkOf(task);
    const PomuData* d = PomuDataOf(task);
    if (d == nullptr || *best >= 1.0f || work->behavior.intentionTimers[kToyCountdown] != 0) return;
    if (AL_NearestToy(task) == nullptr) return;
    AL_Compete(task, best, AL_JitterScore(kWinScore * AL_ScoreAbove(AL_DriveOf(d, 316), kPlayThreshold)),
               AL_BehaviorPlayWithToy);
}

void AL_IntentPlayAlone(Task* task, float* best) {
    const PomuData* d = PomuDataOf(task);
    if (d == nullptr || *best >= 1.0f || AL_DriveOf(d, 316) <= kPlayThreshold) return;
    AL_Compete(task, best, AL_JitterScore(kWinScore * AL_ScoreAbove(AL_DriveOf(d, 316), kPlayThreshold)),
               AL_BehaviorPlayAlone, kWinScore);
}

void AL_IntentRest(Task* task, float* best) {
    const PomuData* d = PomuDataOf(task);
    if (d == nullptr || *best >= 1.0f) return;
    const float share = float(AL_PersonalityOf(d, 330) - AL_PersonalityOf(d, 341) + 200) / 400.0f;
    const int32_t t = 2000 + crt::FloatToInt(share * 4000.0f);
    if (AL_DriveOf(d, 320) <= t) return;
    AL_Compete(task, best, AL_JitterScore(kWinScore * AL_ScoreAbove(AL_DriveOf(d, 320), t)), AL_BehaviorRest);
}

void AL_IntentMood302(Task* task, float* best) {
    const PomuData* d = PomuDataOf(task);
    if (d == nullptr || *best >= 1.0f || AL_MoodOf(d, 302) <= 90) return;
    const float score = 1.0f - float(AL_PersonalityOf(d, 332) + 100) * 0.005f * 0.3f;
    AL_Compete(task, best, score, AL_BehaviorMood302);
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

void AL_IntentJoinCourtship(Task* task, float* best) {
    const PomuData* d = PomuDataOf(task);
    if (d == nullptr || *best >= 1.0f || ExcludedFromCourtship(d)) return;
    if (!AL_TouchesField(task, kFieldCourtship) || AL_DriveOf(d, 314) <= 5000) return;
    AL_Compete(task, best, AL_JitterScore(0.871f), AL_BehaviorCourtshipDance);
}

void AL_IntentCourtship(Task* task, float* best) {
    PomuData* d = PomuDataOf(task);
    if (d == nullptr || *best >= 1.0f || ExcludedFromCourtship(d)) return;
    if (AL_TouchesField(task, kFieldCourtship) || AL_DriveOf(d, 314) < 10000) return;
    if (ALW_Count(kAlwPomu) > kFullGarden) {
        d->emotion.drives[(314 - 308) / 2] = 0;  // no courtship in a full garden
        return;
    }
    if (!AL_IsResting(task)) return;
    AL_Compete(task, best, 1.0f, AL_BehaviorCourt);
}

void AL_IntentLifeEnd(Task* task, float* best) {
    const PomuData* d = PomuDataOf(task);
    if (d == nullptr || *best >= 1.0f || d->lowestLife != 0 || !AL_IsResting(task)) return;
    AL_Compete(task, best, 1.0f, AL_BehaviorLifeEnd);
}

// Rows 2-4 (sleep), 16 (fear), 21 and 23 (mischief and attention) are scored
// by parts of the garden not built yet.
const AL_IntentionFn AL_IntentionRows[kIntentionRows] = {
    AL_IntentShowSkill,
    nullptr,
    nullptr,
    nullptr,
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
    nullptr,
    AL_IntentMood302,
    AL_IntentMood305,
    AL_IntentMood300,
    AL_IntentEvolve,
    nullptr,
    AL_IntentClimbTree,
    nullptr,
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
    char line[96];
    std::snprintf(line, sizeof line, "garden: creature %d decides at frame %u: row %d\n", int(work->object.character),
                  unsigned(GlobalFrameCounter), int(row));
    win::OutputDebugString(line);
}
