// The timed doors of the chambers: stage 25's "DOOR" (row 58, also stage
// 59's; its loader and the door lights are stage 25's own, in
// src/stg25/o_timed_door.h) and stage 28's "DOOR" (row 71).
//
// A timed door opens while a sandglass of its key runs (chamber_sandglass.h) and
// closes in 16 eased steps as that sandglass's sand runs out, slamming shut
// when it stops. Placement: |angle X| mod 4 is the kind (0 rises, 1 slides
// along angle Y, 2 slides and draws its frame turned round, 3 rises and
// slams with a dust burst), angle Y the facing, angle Z's low byte the key
// and its bit 8 the size 0.8 (else 1.0), |parameter z| mod 4 the model
// variant. The door is 50 s high (rising) or wide (sliding) and moves 48 s.
// The ObjectWork's action byte is the state (0 closed, 1 opening, 2 open,
// 3 closing), the next-action byte the requested state (0xFF none); the
// loader overwrites parameter x with s and parameter y is the settle
// amplitude. The velocity-work slot holds the frame anchor and the base
// position, the task's spare word the offset, the user-work slot the solid
// node (released by FreeTaskLandObject). Between a player and that
// player's camera the door is drawn see-through in the third display pass.
//
// What differs between the stages whose doors this code serves (25 and 59
// share one; stage 28's has five kinds, opens over 12 frames, holds 8
// frames less and plays its sounds at the door's position) is carried by a
// TimedDoorStage record; the stage's loader picks its record.
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "port/vx_math.h"
#include "src/kernel/task.h"
#include "src/stagecommon/stage_data_finds.h"

struct VxChunkModel;
struct VxMeshModel;
struct VxObject;
struct VxTexlist;
struct CollisionShape;

// Stage 28's "DOOR" row.
void ObjectTimedDoor28(Task* task);

namespace chamber {

// The door's states (action byte) and the empty request.
constexpr uint8_t kDoorClosed = 0, kDoorOpening = 1, kDoorOpen = 2, kDoorClosing = 3;
constexpr uint8_t kDoorNoRequest = 0xFF;
// The door's travel and size at s = 1, and the closing steps.
constexpr float kDoorTravel = 48.0f, kDoorHeight = 50.0f, kDoorHalfWidth = 25.0f;
constexpr int32_t kDoorClosingSteps = 16;
constexpr float kDoorStepDepth = 3.0f;
// Bit 8 of angle Z: the smaller door.
constexpr int32_t kDoorSmallBit = 0x100;
constexpr float kDoorSmallSize = 0.8f;
// The solid counts while a player is within 71 s + 10 of the node.
constexpr float kDoorNearBase = 71.0f, kDoorNearExtra = 10.0f;
// The sounds: the door (by distance within 500) and the rumble.
constexpr int32_t kDoorEffect = 0x0002, kDoorRumbleEffect = 0x1016;
constexpr float kDoorSoundRadius = 500.0f;
// The see-through door's tint (alpha 101 of 255).
constexpr uint32_t kDoorGhostTint = 0x65FFFFFFu;
// The solid node's attribute flags.
constexpr uint32_t kDoorSolidAttributes = 0x48000001u;
// Stage 25's door kinds and model variants; stage 28 has five kinds.
constexpr int32_t kStage25DoorKinds = 4, kDoorVariants = 4, kDoorMostKinds = 5;
constexpr int32_t kDoorLightVariants = 6;

// The door's record in its velocity-work slot (24 bytes).
struct DoorAnchorWork {
    VxVector anchor;  // the frame anchor
    VxVector base;    // the closed door's place
};
KORVALE_ASSERT_LAYOUT32(sizeof(DoorAnchorWork) == 24, "DoorAnchorWork is 24 bytes");

// The models of one door kind and variant, as the stage data holds them
// (20 bytes a row; row kind x 4 + variant). Each node's model is a chunk
// model, the frame's a mesh model; a null reference is a model the stage
// does without.
struct TimedDoorModelRow {
    Ref32<VxObject> door;
    Ref32<VxTexlist> doorTexlist;
    Ref32<VxObject> frame;
    Ref32<VxTexlist> frameTexlist;
    Ref32<VxObject> ghost;  // the see-through draw's chunk model
};
KORVALE_ASSERT_LAYOUT32(sizeof(TimedDoorModelRow) == 20, "TimedDoorModelRow is 20 bytes");
// A door light's models (12 bytes a row, six rows): the lamp and the glow
// (chunk models) and their texture list.
struct DoorLightModelRow {
    Ref32<VxObject> lamp;
    Ref32<VxObject> glow;
    Ref32<VxTexlist> texlist;
};
KORVALE_ASSERT_LAYOUT32(sizeof(DoorLightModelRow) == 12, "DoorLightModelRow is 12 bytes");

// What the doors of one stage do differently.
struct TimedDoorStage {
    int32_t kinds;             // |angle X| mod kinds
    int32_t openFrames;        // the opening's run frames (20; stage 28: 12)
    int32_t openTurnPerFrame;  // the opening's angle step (819; 1365)
    float holdFrames;          // open until n >= T x 0.0667 + holdFrames
    bool shakeInTwoPlayer;     // the camera shake also in two-player games
    bool soundAtPosition;      // sounds at the door's position, no loudness
    // Per kind: rises (else slides), the frame drawn, turned 180 degrees, the
    // hatch see-through test, the dust rectangle kind (0-3), the collision
    // child's shapes (null: no child; sizes, centres scaled by s).
    uint8_t rises[kDoorMostKinds];
    uint8_t frameDrawn[kDoorMostKinds];
    uint8_t frameTurned[kDoorMostKinds];
    uint8_t hatchTest[kDoorMostKinds];
    uint8_t dustKind[kDoorMostKinds];
    const CollisionShape* shapes[kDoorMostKinds];  // null: no collision child
    int32_t shapeCounts[kDoorMostKinds];
    // The sandglass of a key that the doors follow (null: none); its run
    // time, count and state are read through chamber_sandglass.h.
    Task* (*findSandglass)(int32_t key);
    // The models of a kind and variant, and a kind's solid template.
    const TimedDoorModelRow* (*models)(int32_t kind, int32_t variant);
    const VxObject* (*solidTemplate)(int32_t kind);
};
// Stage 28's record: five kinds (kind 4 slides,
// draws its frame unturned, takes the hatch test and kind 2's dust), the
// opening over 12 frames (1365 a frame), the hold 12 frames past T x
// 0.0667, the camera shake also in two-player games, the sounds at the
// door's position, a collision child (a cylinder and a box) for the rising
// kinds only, and its own sandglass registry.
// (Stage 25's is its own: src/stg25/o_timed_door.h.)
const TimedDoorStage& Stage28DoorStage();
// The door's stage record (its loader's pick; stage 28's for a task without one).
const TimedDoorStage& DoorStageOf(const Task* door);

// The door's pieces, under the names of the task functions that use them.
void LoadObjectDoor(Task* task, const TimedDoorStage& stage);
void ObjectDoorExec(Task* task);
void ObjectDoorDisplay(Task* task);
void ObjectDoorGhostDisplay(Task* task);
// A door's child (its trigger or solid) keeps to the parent door's position
// and heading; the object work it moved, or null (nothing moved) without a
// parent door with an object.
ObjectWork* FollowParentDoor(Task* child);
// A door's child that follows the door and registers its collision each frame.
void DoorChildExec(Task* task);
void DoorStateClosed(Task* task);
void DoorStateOpening(Task* task);
void DoorStateOpen(Task* task);
void DoorStateClosing(Task* task);

// The door's size s, kind and variant from its placement.
float DoorSize(const ObjectWork* o);
int32_t DoorKind(const ObjectWork* o, int32_t kinds);
int32_t DoorVariant(const ObjectWork* o);
// The current offset (task's spare word).
float DoorOffset(const Task* door);
void SetDoorOffset(Task* door, float offset);

// 1 when the segment from the current screen's player to that screen's
// camera crosses the door: a rising door's upright plane z = 0 within
// |x| < 25 s + 5, -10 < y < 50 s; a hatch's flat plane y = 0 within |x|, |z|
// < 25 s + 5 (in the door's frame: at its base, turned by -angle Y).
int32_t IsDoorBetweenPlayerAndCamera(Task* task);
int32_t IsHatchBetweenPlayerAndCamera(Task* task);
// The same tests on a given segment (world points).
bool DoorSegmentCrosses(const ObjectWork* o, const VxVector& base, const VxVector& player, const VxVector& camera);
bool HatchSegmentCrosses(const ObjectWork* o, const VxVector& base, const VxVector& player, const VxVector& camera);

// 1 when player 0 (or, in a two-player game, player 1) is within the radius;
// the volume is the largest trunc((radius - distance) x 150 / radius - 90)
// of those players (60 at the door, -90 at the radius).
int32_t DoorLoudness(const Task* door, float radius, int32_t* volume);
void PlayDoorSound(Task* door);
void PlayDoorRumble(uint32_t owner, Task* door, int32_t frames);
// The camera shake of the nearer player's camera: strength 8 / distance
// (8 within 1), 2 frames; a running shake gives way only to one as strong.
void ShakeCameraByDistance(Task* door);
void SpawnDoorDust(Task* door, float closed);

// The see-through draw is src/stagecommon/chamber_draws.h's
// DrawChunkModelScaledGhost, shared with stage 28's doors.

// The stage data: a stage's door models (kinds x 4 rows, kind x 4 +
// variant) and its kinds' solid templates through its finds (the items of
// chamber_objects_data.h), checked to lie whole in the data module (said
// once with `missing`); null for a kind or variant out of range.
const TimedDoorModelRow* DoorModelRowFrom(StageDataFinds& finds, int32_t kinds, int32_t kind, int32_t variant,
                                          const char* missing);
const VxObject* DoorSolidFrom(StageDataFinds& finds, int32_t kinds, int32_t kind, const char* missing);
// The built-in plain shape a missing door model is drawn as: a white square
// of 20 units facing +z, its colours per vertex.
VxChunkModel* ChamberPlainShape();

}  // namespace chamber
