// The decision maker: when a behaviour asks for a new plan the creature looks
// around and a fixed list of 26 intentions compete. Each scores 0 to 1 from the
// creature's drives, moods, personality and surroundings; the first whose score
// is strictly above the best so far installs its behaviour queue and becomes
// the best, so of two equal scores the earlier row keeps the decision. Nothing
// above 0.2: the creature wanders.
#pragma once
#include <cstdint>

#include "src/pomu/al_behavior.h"

struct Task;
struct PomuData;

constexpr float kDecideThreshold = 0.2f;
constexpr int kIntentionRows = 26;
constexpr int kChildLastRow = 20;  // a child never runs the rows after this

// (v - t) / (10,000 - t) above t, else 0: how far a drive word is into its top.
float AL_ScoreAbove(int32_t v, int32_t t);
// (v - t) / (200 - t) above t, else 0: the same for a mood byte.
float AL_ScoreAbove200(int32_t v, int32_t t);
// 0.4 s + u 0.6 s with u the next game draw in [0, 1).
float AL_JitterScore(float s);

// The drive word, mood byte and personality byte at their record offsets
// (308-327, 300-307, 330-341).
int32_t AL_DriveOf(const PomuData* d, int32_t offset);
int32_t AL_MoodOf(const PomuData* d, int32_t offset);
int32_t AL_PersonalityOf(const PomuData* d, int32_t offset);
// The partner whose shape of this kind touches the creature's shape 1 (a field).
Task* AL_FieldPartner(Task* task, int32_t kind);
bool AL_TouchesField(Task* task, int32_t kind);
// The common row: when the score beats best, install the behaviour and raise
// best to the score, or to `finalBest` when that is given (0 or more).
void AL_Compete(Task* task, float* best, float score, PomuBehaviorFn behavior, float finalBest = -1.0f);
// The play drive, raised by 3,000 while below 7,000 (the fields of a show).
int32_t AL_BoostedPlay(const PomuData* d);

// An intention: may install a queue and raise best.
using AL_IntentionFn = void (*)(Task* task, float* best);
// The rows in order; a null row scores nothing.
extern const AL_IntentionFn AL_IntentionRows[kIntentionRows];

void AL_DecideBehavior(Task* task);
// The row that won the last decision of any creature (1-26), 0 when it wandered.
extern int32_t AL_LastDecisionRow;

void AL_IntentShowSkill(Task* task, float* best);
void AL_IntentSwim(Task* task, float* best);
void AL_IntentJoinPerformance(Task* task, float* best);
void AL_IntentJoinMusic(Task* task, float* best);
void AL_IntentEvolve(Task* task, float* best);
void AL_IntentClimbTree(Task* task, float* best);
void AL_IntentLifeEnd(Task* task, float* best);
