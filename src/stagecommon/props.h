// The small static props of stages 5 and 6: scarecrows, fences, grass, dead
// trees, crosses and fruit props, each a placed model with an optional fixed
// collision that never leaves its place. One loader per object-list name sets
// the task up; the rows stage 5 and stage 6 share ("TIM", "KUSA", "KAKASI",
// "FENCE", "WOODEAD") take stage 6's table while the current stage is 6 and
// stage 5's otherwise.
//
// Stage 5's props wobble and squash when a treasure hunter strikes them, and
// the fruit props and dead trees pulse gently. Their task keeps plain values
// in borrowed slots, which PropDestructor clears: the velocity-work slot holds
// the model index (0..7) into the stage's eight prop models, the aux-work slot
// the texture list, the user-work slot the sway speed (a float) and the second
// spare word the sway offset (a float); the first spare word keeps the index's
// model, looked up at the load. The ObjectWork's action byte is the
// pulse kind, its next-action byte the full-rotation flag, its fourth byte the
// strike cool-down and the word after the flags the pulse phase.
//
// Stage 6's props are plain: the shared static-model exec and destructor
// (src/stagecommon/static_model.h), the model itself in the velocity-work slot.
//
// A prop whose model the stage data lacks draws a plain box and says so once.
#pragma once
#include <cstdint>

#include "src/kernel/task.h"

// ---- Loads of the object-list rows ----
void PropLoadTim(Task* task);      // "TIM" (stages 5 and 6)
void PropLoadTimF(Task* task);     // "TIMF" (stage 6)
void PropLoadKusa(Task* task);     // "KUSA" (stages 5 and 6): no collision
void PropLoadKakasi(Task* task);   // "KAKASI" (stages 5 and 6)
void PropLoadFence(Task* task);    // "FENCE", "FENCE_S" (stages 5 and 6)
void PropLoadFences(Task* task);   // "FENCES", "FENCES_S" (stage 5)
void PropLoadWoodead(Task* task);  // "WOODEAD" (stages 5 and 6)
void PropLoadPpkSm(Task* task);    // "PPK_SM" (stage 5)
void PropLoadPpkBg(Task* task);    // "PPK_BG" (stage 5)
void PropLoadRcross(Task* task);   // "RCROSS" (stage 6)

// ---- Stage 5 ----
void SwayPropExec(Task* task);
void SwayPropDisplay(Task* task);

// Pulse kinds (the action byte).
enum : uint8_t { kPropPulseNone = 0, kPropPulseFruit = 1, kPropPulseTree = 2 };
// The strike: a treasure hunter (character 4 or 5) in one of the actions
// 71..76 sets the sway speed, shakes his pad and sounds the effect, unless the
// cool-down still runs; every such strike renews the cool-down.
constexpr int32_t kPropHunterFirst = 4, kPropHunterLast = 5;
constexpr uint8_t kPropStrikeFirstAction = 71, kPropStrikeLastAction = 76;
constexpr float kPropStrikeSwaySpeed = 0.07f;
constexpr uint8_t kPropStrikeCoolDown = 30;
constexpr int32_t kPropStrikeEffect = 0x100A;
constexpr int32_t kPropStrikeVibrationValue = 50, kPropStrikeVibrationStrength = 4;
// The sway spring: offset += speed; speed = speed x 0.96 - offset x 0.22.
constexpr float kPropSwayDamping = 0.96f, kPropSwayPull = 0.22f;
// The pulses' angle steps per frame.
constexpr uint32_t kPropFruitPulseStep = 768, kPropTreePulseStep = 1024;

// The stage 5 prop's model index, sway speed and sway offset (0 without a task).
int32_t PropModelIndex(const Task* task);
float PropSwaySpeed(const Task* task);
float PropSwayOffset(const Task* task);
void SetPropSway(Task* task, float speed, float offset);
// The scale stage 5's display applies for a pulse kind at time t (phase plus
// frame counter) with sway offset w; false (and (1, 1, 1)) for kind 0.
bool SwayPropPulseScale(uint8_t kind, uint32_t t, float w, VxVector* out);

// The stage data's names of stage 5's eight prop models (VxObject nodes over
// mesh models) and their texture lists; null past 7.
const char* SwayPropModelName(int32_t index);
const char* SwayPropTexlistName(int32_t index);

// ---- Stage 6 ----
void PlainPropDisplay(Task* task);
// The stage data's names of stage 6's props by row name ("RCROSS", "TIM",
// "TIMF", "KUSA", "KAKASI", "FENCE", "WOODEAD"): the model (a VxObject node
// over a mesh model) and its texture list; null for another name.
const char* PlainPropModelName(const char* row);
const char* PlainPropTexlistName(const char* row);

// The plain box of a prop without its model (ARGB).
constexpr uint32_t kPropPlainColour = 0xFF70B040u;
