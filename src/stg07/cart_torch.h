// Stage 7's breakable cart ("MITRUCK") and wall torch ("MILUMP").
//
// The cart stands as solid ground (a world-placed copy of its collision object
// in the land's dynamic collision list, live while a player is near) and as
// one collision box. A player's attack bursts it: 17 smoke puffs, player 0
// bounced, 20 points and sound 0x05 at once, its seven pieces two frames
// later; five frames after the hit it is gone for good (its placement
// destroyed; a cart without a placement frees itself).
//
// The torch lights each player within 30 units with a flickering light that
// weakens with distance, and draws its flame as an additive billboard of
// sixteen frames, one a frame, with fog off. A missing player gets no light.
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "src/kernel/task.h"
#include "src/object/stage_lights.h"
#include "src/stg07/stg07_objects.h"
#include "src/stg07/wheel.h"

struct VxMeshModel;
struct VxTexlist;
struct CrashPiece;

// ---- Cart ----
// The record in the velocity-work slot: the collision copy first, then what
// the display and the burst use.
struct MitruckWork {
    MovingCollisionRecord moving;  // its kick unused
    VxMeshModel* model;            // null: a plain box stands in
    VxTexlist* texlist;
    const CrashPiece* pieces;
    int32_t pieceCount;
};
KORVALE_ASSERT_LAYOUT32(sizeof(MitruckWork) == 84, "MitruckWork is 84 bytes");
// The break counter in the ObjectWork's fourth byte (`character`): 0 whole,
// then 1, 2, ... from the hit on.
constexpr uint8_t kCartWhole = 0;
constexpr uint8_t kCartPiecesAt = 2;   // the pieces fly at this count
constexpr uint8_t kCartLastCount = 4;  // above it the cart is gone
constexpr int32_t kCartScore = 20;
constexpr int32_t kCartPuffs = 17;
constexpr int32_t kCartBreakEffect = 0x05;
constexpr uint32_t kCartBits = 0x01u;

void MitruckExec(Task* task);
void MitruckDisplay(Task* task);
void MitruckDestructor(Task* task);
MitruckWork* MitruckWorkOf(const Task* task);

// ---- Torch ----
// The light a torch gives a player within kTorchLightRange, before the
// weakening by distance and the flicker.
constexpr StageLight kTorchLight = {{0.3f, 0.1f, 1.0f}, 1.0f, 0.0f, {0.1f, 0.0f, 1.0f}};
constexpr float kTorchLightRange = 30.0f;
constexpr int32_t kTorchFlameFrames = 16;
constexpr float kTorchFlameHalf = 6.5f;
// The material blend bits while the flame is drawn and after it.
constexpr uint32_t kTorchFlameBlendBits = 0x84000000u;
constexpr uint32_t kTorchAfterBlendBits = 0x94000000u;

// The torch borrows three work slots for stage data: velocity work the body's
// mesh model, aux work the body's texture list, user work the flame's list.
// Its destructor clears them.
void MilumpExec(Task* task);
void MilumpDisplay(Task* task);
void MilumpFlameDisplay(Task* task);
void MilumpDestructor(Task* task);
// The flame frame drawn at a stage frame count.
int32_t TorchFlameFrame(uint32_t stageFrame);
