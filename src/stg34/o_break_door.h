// The breakable goal door "GOALDOOR" of stages 35 and 36: the door that ends
// those sections, shot down in three layers by projectiles (tasks whose
// ObjectWork kind is 6: the walkers' shots and thrown objects). Each series
// of four hits breaks a layer off in flying pieces; the damaged door smokes
// and sparks; after the last series the door blows up and, 120 frames later,
// asks for the stage clear every frame. The state is kept in the placement
// slot's byte 1, so a door broken earlier stays broken when it loads again.
//
// ObjectWork: action = the state (0 intact, 1 damaged, 2 broken, 3 fallen),
// nextAction = the pending state (0xff none), spare = the hits counted in
// the current state. The task's first spare word is the hit cooldown in
// states 0-2 and the frame counter in state 3.
//
// The door's pieces fly in debris tasks (children of the door), each with an
// array of up to 32 pieces in its user-work slot and the live count in its
// first spare word.
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "port/vx_math.h"
#include "src/kernel/task.h"

struct VxChunkModel;
struct VxObject;
struct VxTexlist;

void ObjectBalkanDoor(Task* task);  // "GOALDOOR"
void ObjectBalkanDoorExec(Task* task);
void ObjectBalkanDoorDisplay(Task* task);
void BalkanDoorIntact(Task* task);
void BalkanDoorDamaged(Task* task);
void BalkanDoorBroken(Task* task);
void BalkanDoorFallen(Task* task);
void BalkanDoorBlast(Task* task);

// One flying piece.
struct DoorDebrisPiece {
    VxChunkModel* model;
    VxTexlist* texlist;
    VxVector pos;
    int32_t ang[3];
    VxVector scale;
    VxVector velocity;
    int32_t spin[3];
    int32_t age;
    int32_t lifetime;
    int32_t fade;  // 0 fades out over the lifetime, 1 keeps full colour
    uint32_t colour;
    int32_t puff;    // always 0
    int32_t scaled;  // 1: drawn with its scale
    int32_t reserved;
};
constexpr int kDoorDebrisPieces = 32;
KORVALE_ASSERT_LAYOUT32(sizeof(DoorDebrisPiece) * kDoorDebrisPieces == 3072, "the door debris array is 3,072 bytes");

// Each makes a debris task (a child of the door); one whose array cannot be
// had frees itself at once. The tree's child nodes (along the sibling chain,
// at most 4,096 nodes, each inside the data module) give the pieces.
void SpawnDoorPieces(Task* door, const VxObject* tree, VxTexlist* texlist);
void SpawnDoorFramePieces(Task* door);
void SpawnDoorRubble(Task* door, VxChunkModel* model, VxTexlist* texlist);
void DoorDebrisExec(Task* task);
void DoorDebrisDisplay(Task* task);
void DoorDebrisDestroy(Task* task);
// The debris task's pieces (null when none).
DoorDebrisPiece* DoorDebrisPiecesOf(const Task* task);

// The child nodes' models drawn at the current matrix, tinted with the
// colour through the scratch copy (colour -1: plainly).
void DrawObjectChildrenTinted(const VxObject* tree, int32_t colour);

constexpr uint8_t kBalkanDoorNoState = 0xff;
constexpr int32_t kBalkanDoorCooldown = 15;
constexpr int32_t kBalkanDoorHitsPerLayer = 4;
constexpr int32_t kBalkanDoorClearFrame = 120;
constexpr uint8_t kProjectileKind = 6;
constexpr int32_t kBalkanDoorLayerEffect = 0x8015;
constexpr int32_t kBalkanDoorBlastEffect = 11;
constexpr int32_t kBalkanDoorFallEffect = 0x100c;

// How the fallen door asks for the stage clear (every frame from its 120th
// frame on); `StageClear` unless replaced.
extern void (*BalkanDoorClearRequest)(int32_t player);
