// Stage 26's snake pot (SNAKEPOT, row 68): a large solid pot with a ring of
// eight flames burning on its rim. Its two bodies are solid like ground
// through the dynamic collision list: the pot's outer body on the pot's task
// and a block on a child task that follows the pot (each dynamic entry is tied
// to one task's ObjectWork flag 0x100). The flames are hot collision shapes
// like the fire pots' and crackle while the first player is near.
//
// Placement: position; angle y turns the pot; w = scale x + 1 sizes it in x
// and z, h = scale y + 1 in y.
//
// Task records: the pot's land node in its user-work slot (none when the pool
// had no free node or the data lacks the template: that body is then missing,
// with no write into a node and no nearness test), the flame frame F (0 to
// 15) in the second spare word; the child's node in the child's user-work
// slot. Flame k shows frame (F + 3k) mod 16.
//
// Also here: stage 26's TAIMATSU loader (row 70), which gives the common fire
// code (src/stagecommon/fire_kinds.h) the stage's hiding query; rows 60-63
// take that file's stage 26 loaders.
#pragma once
#include <cstdint>

#include "port/vx_math.h"
#include "src/kernel/task.h"

namespace stg26 {

constexpr int kFirePotRow = 60;
constexpr int kMouthRow = 61;
constexpr int kTorchRow = 62;
constexpr int kTorch2Row = 63;
constexpr int kSnakePotRow = 68;
constexpr int kTaimatsuRow = 70;

// Row 70: TAIMATSU with the stage's hiding query (a player inside a
// HIDELIGHT this frame or the last is not lit).
void LoadObjectTaimatsu(Task* task);
// The hiding query it installs: player 0 or 1.
int32_t IsPlayerInHiddenLightNowOrLast(int32_t player);

// The flame ring (unscaled; the pot's scale places it) in flame order.
constexpr int kSnakePotFlames = 8;
extern const VxVector kSnakePotFlamePoints[kSnakePotFlames];
constexpr float kSnakePotOuterNear = 117.1f;  // nearness max(w, h) x this + 10
constexpr float kSnakePotBlockNear = 105.0f;
constexpr float kSnakePotNearExtra = 10.0f;
constexpr float kSnakePotSoundRaise = 100.0f;     // per h
constexpr float kSnakePotSoundDistance = 150.0f;  // per w
constexpr int32_t kSnakePotEffect = 0x0000;
constexpr int32_t kSnakePotVolume = 50;
constexpr float kSnakePotFlameA = 5.0f, kSnakePotFlameB = 10.0f;  // per w, per h
constexpr float kSnakePotLightRadius = 117.1f;
constexpr uint32_t kSnakePotOuterAttributes = 0x1u;
constexpr uint32_t kSnakePotBlockAttributes = 0x21u;  // joined with the radius class
// The frame flame k shows.
constexpr uint32_t SnakePotFlameFrame(uint32_t f, int k) { return (f + 3u * uint32_t(k)) % 16u; }

void LoadObjectSnakePot(Task* task);
void ObjectSnakePotExec(Task* task);
void ObjectSnakePotDisplay(Task* task);
void ObjectSnakePotFlameDisplay(Task* task);
void SnakePotBodyInit(Task* task);
void SnakePotBodyExec(Task* task);

// Places for the sample tree's stage 26 (the module's set files): a FIREPOT,
// a TORCH, a MOUTH and a snake pot.
constexpr float kSampleFirePot[3] = {-120.0f, 0.0f, 200.0f};
constexpr float kSampleTorch[3] = {120.0f, 0.0f, 200.0f};
constexpr float kSampleMouth[3] = {0.0f, 20.0f, 320.0f};
constexpr float kSampleSnakePot[3] = {0.0f, 0.0f, -300.0f};

}  // namespace stg26
