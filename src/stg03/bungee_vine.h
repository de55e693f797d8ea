// The bungee vine "BANGIETUTA " of stages 3 and 4 and the pickable fruit
// "PIC". The vine hangs from 2600 units above its placement; a player who
// touches its end holds on, the vine stretches under him, snaps back and
// flings him: stage 3 through the launch flight (src/stg03/launch_flight.h),
// stage 4 straight along a launch vector. Both stages share the record, the
// sway, the bend of the 23-node chain and the display; their differences are
// the table kBungeeStage3 / kBungeeStage4 below and the branches named there.
//
// Shared bytes: the ObjectWork's next-action byte holds the holder's player
// number, the character byte (after the kind byte) the snap state (0 not
// snapped; stage 4 also 2), the spare word after the flags stage 3's "snap
// sounded" flag or stage 4's count of full-length stops. The task's second
// spare word: byte 0 the TimeStopMask kept at a stage-3 grab, byte 2 set once
// a stage-3 vine launched its player. The placement slot's saved byte is 1
// while the vine lives; 0 frees it.
#pragma once
#include <cstdint>

#include "port/vx_math.h"
#include "port/vx_object.h"

struct Task;
struct VxChunkModel;
struct VxTexlist;

struct BungeeVineWork {
    VxVector anchor;    // the placement raised by 2600
    VxObject* nodes;    // the vine's own copy of the chain
    int32_t nodeCount;  // 23
    int32_t tipAngleA;
    int32_t tipAngleB;
    VxVector tip;        // the grab point
    int32_t grabTimer;   // frames since the last release, up to 120; -1 while held
    float shownLength;   // how far the chain's root stands above the anchor
    float overStretch;   // the drop beyond the shown length, else 0
    float drop;          // 2600: root at the anchor, end 6 below the placement
    float dropSpeed;     // positive downward
    float swayA, swayB;  // degrees, -5..5
    float swaySpeedA, swaySpeedB;
    int32_t framesHeld;  // stage 3: frames since the current holder took hold
    int32_t stage;       // 3 or 4 (which column of the table this vine follows)
};

// The stages' differences.
struct BungeeStageRules {
    float grabRadiusSquared;
    int32_t grabTimerAtLoad;
    VxVector holdOffset;
};
extern const BungeeStageRules kBungeeStage3;
extern const BungeeStageRules kBungeeStage4;

constexpr float kBungeeRise = 2600.0f;
constexpr float kBungeeNearRadius = 4000.0f;
constexpr int32_t kBungeeGrabWait = 120;
constexpr int32_t kBungeeHoldFrames = 65;  // stage 3: the drop holds this long after a grab
constexpr float kBungeeSnapDrop = 1600.0f;
constexpr float kBungeeStage3HeldSpeed = 2.0f;
constexpr uint32_t kBungeeJumpButton = 0x4;
// Hold motions (action 9's argument) and the release action.
constexpr int32_t kBungeeMotionGrab = 189, kBungeeMotionHang = 187, kBungeeMotionJump = 188;
constexpr uint8_t kBungeeActionHang = 9, kBungeeActionRelease = 15;
// Sounds: the stretch (timed, 5 frames), the snap.
constexpr int32_t kBungeeSoundDown = 0x2, kBungeeSoundUp = 0x4, kBungeeSoundSnap = 0x3;

// The loaders (the object lists' rows "BANGIETUTA " and "PIC").
void BungeeVineLoad(Task* task);        // stage 3
void BungeeVineLoadStage4(Task* task);  // stage 4
void PickableFruitLoad(Task* task);     // stage 3
void PickableFruitLoadStage4(Task* task);

void BungeeVineExec(Task* task);
void BungeeVineDisplay(Task* task);
// Frees the node copies and the record and clears the user-work slot.
void BungeeVineDestructor(Task* task);
BungeeVineWork* BungeeVineWorkOf(const Task* task);

// The chain's models for a stage: bound by the loaders from the stage's data
// (src/stg03/stg03_data.h); tests may hand their own (null: stand-ins).
void SetBungeeVineModels(int32_t stage, VxChunkModel* const* models, int32_t count);
// The fruit's texture list and model for a stage (null: the common routine's
// stand-ins).
void SetPickableFruitData(int32_t stage, VxTexlist* texlist, struct VxMeshModel* model);

// Bends the node copies: the first three nodes by the sway angles, the
// nineteen segments by the sway speeds and the wave of amplitude w, the end
// node back against them.
void BendVineChain(VxObject* nodes, const VxObject* chain, float swayA, float swayB, float swaySpeedA, float swaySpeedB,
                   float w);

// Stage 4's module init: enters the vine hold motions (185-189, 86) of the
// stage's motion list into the character motion table (rows 0..299 whose
// slot is empty; null enters nothing).
struct StageMotionList;
void Stg04RegisterMotions(const StageMotionList* list);
