// The toy skills: behaviours a creature plays with what it learned of toys
// (the toy knowledge bits of its record), each with its motions, its face and
// the props it holds, and the selector that picks one learned skill for the
// play intention.
#pragma once
#include <cstdint>

#include "src/pomu/al_behavior.h"

struct Task;
struct VxObject;

// The skill table by knowledge bit (0 to 11); a null entry is no skill. The
// same table is the behaviour command's fourth lesson table (index 0).
constexpr int32_t kToySkillCount = 12;
extern const PomuBehaviorFn AL_ToySkillTable[kToySkillCount];

// Picks one of the learned skills (bit set, table entry not null) at random
// and makes it the creature's only behaviour: 1 when one was set, 0 when the
// creature knows none (nothing changes then).
int32_t AL_PlayToySkill(Task* task);

// The skill behaviours (0 continue, 1 done).
int32_t AL_SkillMotion330(Task* task);    // bit 0: prop A on node 11, 600 to 800 frames
int32_t AL_SkillHeldProp(Task* task);     // bit 1: the held prop in the hand
int32_t AL_SkillReadBook(Task* task);     // bit 2: opens a book and turns its pages
int32_t AL_SkillMotion328(Task* task);    // bit 4: prop B on node 4 until a 20 % chance ends it
int32_t AL_SkillMotion334(Task* task);    // bit 5: prop C on node 11, 600 to 800 frames
int32_t AL_SkillMotion331(Task* task);    // bit 6: prop D on node 11, 600 to 800 frames
int32_t AL_SkillMotion332(Task* task);    // bit 7: prop E on node 11, 600 to 900 frames
int32_t AL_SkillBlowBubbles(Task* task);  // bit 9: the bubble props on nodes 4 and 11, blows bubbles

// The eye the skills show (held until changed).
constexpr int32_t kToySkillEye = 4;
// The skills' motions (entries of the creature's motion table).
constexpr int32_t kToySkillMotionBubbles = 326;
constexpr int32_t kToySkillMotion328 = 328;
constexpr int32_t kToySkillMotion329 = 329;
constexpr int32_t kToySkillMotion330 = 330;
constexpr int32_t kToySkillMotion331 = 331;
constexpr int32_t kToySkillMotion332 = 332;
constexpr int32_t kToySkillMotion334 = 334;
constexpr int32_t kToySkillMotionHold = 335;
constexpr int32_t kToySkillMotionHoldShow = 336;
constexpr int32_t kToySkillMotionBookOpen = 337;
constexpr int32_t kToySkillMotionBookRead = 338;
constexpr int32_t kToySkillMotionBookTurn = 339;

// The props the skills hold, found in the stage data (null: the skill plays
// without it, said once): A to E, the two bubble-blowing props (nodes 4 and
// 11) and the held prop (drawn with the toy texture list).
enum class ToySkillProp : int32_t { A, B, C, D, E, BubbleHand1, BubbleHand2, Held, Count };
VxObject* AL_ToySkillProp(ToySkillProp prop);
// Tests may put their own trees here (null: the stage data's).
extern VxObject* AL_ToySkillPropOverride[int32_t(ToySkillProp::Count)];
