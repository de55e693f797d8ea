// Stage 21's great pillars (PILLAR, row 63). A pillar stands until every
// charge of its group (the low byte of its angle z; stg21/charges.h) is gone;
// then it breaks at its foot with an opaque blast and a cloud of 40 stone
// pieces, and its top topples in the recorded fall motion (147 frames or
// more), striking what lies under it only on the step that crosses frame 121
// and leaving a fallen pillar that serves as ground. A fallen pillar keeps its
// placement's saved flag 0x4 and reloads fallen.
//
// Task records: the pillar's ObjectWork (action 0 waiting, 1 falling, 2
// fallen; the requested action in `requestedAction`, 255 none); the fall frame
// as a float in the first spare word; the land object in the user-work slot
// (freed, and the slot cleared, by FreeTaskLandObject). The top is a child
// with an ObjectWork that follows the motion and a collision shape that
// registers only at impact. The debris is a child whose user-work slot holds
// the 40-piece array (freed, and the slot cleared, by its destructor); its
// second spare word counts the live pieces. Nothing is allocated after the
// spawn.
//
// Also here: the opaque blast (`CreateOpaqueExplosion`, the golem's blast task
// with the pillar's values) and the camera shake of a blast
// (`ShakeCameraByBlast`).
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "port/vx_math.h"
#include "src/kernel/task.h"

struct VxChunkModel;
struct VxTexlist;

namespace stg21 {

constexpr int kPillarRow = 63;

// One stone piece of the debris cloud.
struct PillarDebrisPiece {
    VxChunkModel* model;
    VxTexlist* texlist;
    int32_t active;
    VxVector position;
    int32_t angle[3];  // 65,536 per turn
    VxVector scale;
    VxVector velocity;
    int32_t spin[3];  // per frame
    int32_t age;
    int32_t life;
};
KORVALE_ASSERT_LAYOUT32(sizeof(PillarDebrisPiece) == 80, "a debris piece is 80 bytes");
constexpr int kPillarDebrisPieces = 40;
KORVALE_ASSERT_LAYOUT32(sizeof(PillarDebrisPiece) * kPillarDebrisPieces == 3200, "the debris array is 3,200 bytes");

// Values.
constexpr uint8_t kPillarWaiting = 0, kPillarFalling = 1, kPillarFallen = 2;
constexpr uint8_t kPillarNoRequest = 255;
constexpr uint16_t kPillarFallenSavedFlag = 0x4;
constexpr float kPillarImpactFrame = 121.0f;
constexpr float kPillarNearRadius = 455.0f;
constexpr uint16_t kPillarNearFlag = 0x100;
constexpr float kPillarBlastStart = 7.5f, kPillarBlastEnd = 15.0f;
constexpr int32_t kPillarBlastFrames = 45;
constexpr int32_t kPillarDebrisLife = 45;
constexpr float kPillarDebrisOpaqueShare = 0.75f;  // fading from d = age / life >= 0.75
constexpr float kPillarImpactReach = 360.0f;
constexpr float kPillarTopLightRadius = 440.0f;
// The top's crush shape: form 6, centre (0, 182.5, 0), a 24, b 156.
constexpr VxVector kPillarTopCentre = {0.0f, 182.5f, 0.0f};
constexpr float kPillarTopA = 24.0f, kPillarTopB = 156.0f;

// The row's load function and its parts.
void ObjectFallingPillar(Task* task);
void ObjectFallingPillarExec(Task* task);
void ObjectFallingPillarDisplay(Task* task);
void ObjectPillarTopExec(Task* task);
void ObjectPillarTopDisplay(Task* task);
void PillarDebrisExec(Task* task);
void PillarDebrisDisplay(Task* task);
void PillarDebrisDestroy(Task* task);

// The pillar's fall frame (its first spare word as a float).
float PillarFallFrame(const Task* pillar);
// The debris child's array (null: none) and live count.
PillarDebrisPiece* PillarDebrisOf(const Task* debris);
int32_t PillarDebrisLive(const Task* debris);
// Spawns the 40-piece cloud from the point as a child of the pillar; null
// when the child can't be had (an array that can't be had makes the child
// free itself).
Task* SpawnPillarDebris(Task* pillar, const VxVector& point);

// The opaque blast: the golem's blast task (grows from the start size to the
// end size over `frames`, puffs smoke at an eighth and a half of its life),
// named "EffectOpaqueExplosionExec"; null when it can't be had.
Task* CreateOpaqueExplosion(const VxVector& point, float startSize, float endSize, int32_t frames);
// Shakes camera 0 for 3 frames by the strength divided by player 0's distance
// from the point (unless a stronger shake runs) and rumbles player 0.
void ShakeCameraByBlast(const VxVector& point, float strength);

// The game-state byte that makes pillars whose angle-x low nibble is non-zero
// fall without their charges. Nothing in these stages sets it.
extern uint8_t PillarChargeSkipByte;

// The plain shapes drawn where the data lacks the pillar's models (ARGB).
constexpr uint32_t kPillarPlainColour = 0xFFA08060u;
constexpr uint32_t kPillarDebrisPlainColour = 0xFF908070u;

}  // namespace stg21
