// Skills and tricks: what a creature has learned and shows off. The skill
// table holds six skills that the first decision row performs by chance (skill
// byte i, bit 7: skill i is known); the trick table holds 21 slots that playing
// alone picks from among the tricks the creature knows (knowledge bit k: trick
// k; some slots are empty, bit 2 is the fancy swim stroke). Each entry is a
// short behaviour (al_behavior.h) that plays a motion or a few for a while,
// with its face and sound, and then finishes. Also the toy knowledge query.
#pragma once
#include <cstdint>

#include "src/pomu/al_behavior.h"

struct Task;

constexpr int kSkillCount = 6;
constexpr int kTrickSlots = 21;

// The skill table (index = skill number) and the trick table (index =
// knowledge bit; null: the slot has no trick). Other code (the lessons of the
// activities) reaches the behaviours through them.
extern const PomuBehaviorFn AL_SkillTable[kSkillCount];
extern const PomuBehaviorFn AL_TrickTable[kTrickSlots];

// Picks one of the set bits 0 to width - 1 of `bits` uniformly with the next
// game draw (the bit at index trunc(u (count - 0.0001)) in ascending order);
// -1 without drawing when none is set.
int32_t AL_PickSetBit(uint32_t bits, int32_t width);

// Starts a random known trick with no limit: 1, or 0 when the creature knows
// none (nothing is drawn then).
int32_t AL_PickKnownTrick(Task* task);
// 1 when bit n (0-15) of the creature's toy knowledge is set, else 0.
int32_t AL_KnowsToy(Task* task, int32_t n);

int32_t AL_BehaviorSkill0(Task* task);
int32_t AL_BehaviorSkill1(Task* task);
int32_t AL_BehaviorSkill2(Task* task);
int32_t AL_BehaviorSkill3(Task* task);
int32_t AL_BehaviorSkill4(Task* task);
int32_t AL_BehaviorSkill5(Task* task);

int32_t AL_BehaviorTrick0(Task* task);
int32_t AL_BehaviorTrick1(Task* task);
int32_t AL_BehaviorTrick3(Task* task);
int32_t AL_BehaviorTrick4(Task* task);
int32_t AL_BehaviorTrick5(Task* task);
int32_t AL_BehaviorTrick6(Task* task);
int32_t AL_BehaviorTrick7(Task* task);
int32_t AL_BehaviorTrick7Play(Task* task);
int32_t AL_BehaviorTrick8(Task* task);
int32_t AL_BehaviorTrick9(Task* task);
int32_t AL_BehaviorTrick11(Task* task);
int32_t AL_BehaviorTrick11Pose(Task* task);
int32_t AL_BehaviorTrick12(Task* task);
int32_t AL_BehaviorTrick13(Task* task);
int32_t AL_BehaviorTrick14(Task* task);
int32_t AL_BehaviorTrick18(Task* task);
int32_t AL_BehaviorTrick19(Task* task);
int32_t AL_BehaviorTrick20(Task* task);

// The first decision row: every known skill is tried in index order and wins
// when u 30,000 > D326 + 20,000 (a later one replaces an earlier one; best
// becomes 0.99). Declared with the rows in al_decide.h.
void AL_IntentShowSkill(Task* task, float* best);
