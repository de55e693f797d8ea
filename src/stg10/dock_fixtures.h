// Stage 10's (and stage 57's) dock fixtures: the four walkways to the launch
// pad, which vanish and stop being solid once the missile has lifted off;
// static scenery with or without collision; a crate that breaks when touched;
// a trigger sphere that puts a player on a board or ends the missile
// sequence; the fuel tank and the slider block (solid ground near them); a
// pickable object; and the board players ride.
//
// Models, land templates, piece tables and the board's looks are stage data
// (src/stg10/stg10_data.h). A fixture whose model is missing draws a plain
// built-in shape in its place; one whose land template is missing is not
// solid; a crate without its piece table breaks without pieces. Each miss is
// said once.
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "port/vx_math.h"
#include "port/vx_object.h"
#include "src/kernel/task.h"

struct CollisionShape;
struct VxTexlist;

// ---- Load functions (the object list's first execs)

// "MSBRILONG", "MSBRISHORT", "MSBRIMINI", "MSBRISLOPE": one load for the four
// rows, the row picked by the placement's row name (a name of none of them
// only keeps to its range); the thin wrappers take their row whatever the name.
void ObjectMissileBridge(Task* task);
void ObjectMissileBridgeLong(Task* task);
void ObjectMissileBridgeShort(Task* task);
void ObjectMissileBridgeMini(Task* task);
void ObjectMissileBridgeSlope(Task* task);
void ObjectDockCover(Task* task);     // "COVER"
void ObjectDockDammy(Task* task);     // "DAMMY"
void ObjectDockCbri(Task* task);      // "CBRI"
void ObjectDockNet(Task* task);       // "NET"
void ObjectDockIsland(Task* task);    // "ISLAND"
void ObjectDockCrate(Task* task);     // "BOAB"
void ObjectDockTrigger(Task* task);   // "BCOL"
void ObjectDockTank(Task* task);      // "TANK"
void ObjectDockSlider(Task* task);    // "QDSLIDER"
void ObjectDockPickable(Task* task);  // "PIC"
void ObjectDockBoard(Task* task);     // "BOARD"

// All the fixtures' collision is class 4.
constexpr int32_t kDockFixtureClass = 4;

// ---- The walkways
//
// The walkway's record (in the task's velocity-work slot): its land node
// copied from its template (the template's node and word; low two flag bits
// cleared, the placement's position and yaw), its texture list and the node's
// world centre (the placement's matrix times the model's centre). The display
// model (a node over a mesh model) is kept in the user-work slot. The
// destructor takes the node out of the dynamic collision list, frees the
// record and clears both slots.
struct MissileBridgeRecord {
    VxObject object;
    uint32_t word;
    VxTexlist* texlist;
    VxVector worldCentre;
};
KORVALE_ASSERT_LAYOUT32(sizeof(MissileBridgeRecord) == 72, "MissileBridgeRecord is 72 bytes");
MissileBridgeRecord* MissileBridgeRecordOf(const Task* task);
VxObject* MissileBridgeModelOf(const Task* task);

enum class MissileBridgeKind : uint8_t { Long, Short, Mini, Slope };
constexpr int kMissileBridgeKinds = 4;
// The walkway's railing shapes (boxes of class mask 0x77, strength 0xE0,
// flags 0x2000): two rails for the straight ones, posts at both ends and two
// sloped rails for the slope.
const CollisionShape* MissileBridgeShapes(MissileBridgeKind kind, int32_t* count);
// The walkway's kind (the task's first spare word, set by its load).
MissileBridgeKind MissileBridgeKindOf(const Task* task);
// Its land node is solid while a player's collision centre is within the
// model's radius + 50 of its world centre; its dynamic entry's attribute
// flags go by that radius + 50: above 200 0x00000801, above 100 0x20000801,
// above 30 0x40000801, else 0x60000801.
constexpr float kMissileBridgeNearMargin = 50.0f;
uint32_t MissileBridgeAttributes(float modelRadius);
// The walkways are gone (neither drawn nor solid) while the stage's missile
// is in state 3 or 4 with its counter above 44.
constexpr uint16_t kMissileBridgeGoneAfter = 44;
bool MissileBridgesGone();
void MissileBridgeExec(Task* task);
void MissileBridgeDisplay(Task* task);
void MissileBridgeDestructor(Task* task);
// The material flags set around the walkway's draw.
constexpr uint32_t kMissileBridgeDrawFlags = 0x2400u;

// ---- The scenery
//
// COVER: a land object (SetupLandObject with set-up flags 4). DAMMY, CBRI,
// NET and ISLAND: the common model object (set-up byte 4, the chunk model in
// the velocity-work slot, its texture list in the aux-work slot, the slots
// forgotten by the destructor); DAMMY with two capsules, CBRI with one box.
extern const CollisionShape kDockDammyShapes[2];
extern const CollisionShape kDockCbriShape;
// A fixture without its model: a plain box at its position and yaw.
void DockPlainFixtureDisplay(Task* task);
constexpr float kDockPlainHalf = 8.0f;

// ---- The crate (BOAB)
//
// Action byte 1 once broken, taken from the slot's saved byte at load and
// kept there by the destructor. Intact it is a box that pushes nothing
// (class mask 0) and breaks on the first frame its record reports a touch:
// seven pieces fly, effect 5 plays, player 0's pad rumbles and the task ends.
// Broken it is a larger solid box (class mask 0x77), registered only while
// it stands higher than player 0, and it is not drawn.
extern const CollisionShape kDockCrateIntactShape;
extern const CollisionShape kDockCrateBrokenShape;
constexpr int32_t kDockCratePieces = 7;
constexpr float kDockCratePieceSpeed = 1.0f, kDockCratePieceSpin = 1.0f, kDockCratePieceFloor = -1000.0f;
constexpr float kDockCratePieceRadius = 30.0f;
constexpr uint32_t kDockCratePieceFlags = 0x8010u;
constexpr float kDockCrateLiftLoss = 0.1f;
constexpr int32_t kDockCrateEffect = 5;
constexpr int32_t kDockCrateRumbleValue = 25, kDockCrateRumbleStrength = 6;
void DockCrateExec(Task* task);
void DockCrateDisplay(Task* task);
void DockCrateDestructor(Task* task);

// ---- The trigger sphere (BCOL)
//
// Placement: position = centre, scale X = radius - 10, angle X bit 0 = the
// kind. Action byte 1 once fired (once only). A player within the radius
// fires it: with bit 0 he is put on a board (the board's start action) and
// the placement is gone for good, and the stage's missile, unless there is
// none or it is in its end state already, goes to its end state with counter
// 0; with the bit clear he gets the board's stop action.
constexpr float kDockTriggerMargin = 10.0f;
void DockTriggerExec(Task* task);

// ---- The fuel tank (TANK) and the slider block (QDSLIDER)
//
// The stopper's land-node load and exec (src/stagecommon/dock_signals.h)
// over their own templates. The tank draws its body, then its lid raised by
// the placement's scale Y; the slider draws its block, then its lamp one unit
// along X, dim (0xFF808080) while the stage frame mod 48 is at most 20, else
// white.
constexpr float kDockSliderLampOffset = 1.0f;
void DockTankDisplay(Task* task);
void DockSliderDisplay(Task* task);

// ---- The pickable object (PIC): SetupPickableObject with value 768 and
// set-up flags 4.
constexpr int32_t kDockPickableValue = 768;
constexpr uint32_t kDockPickableFlags = 4;

// ---- The board (BOARD)
//
// The shared board (src/stagecommon/board.h) with stage 10's looks: the
// rider is bit 0 of the placement's x angle (the next-action byte), exec
// BoardFollowExec, the shared main display (drawn only while the rider's
// ObjectWork exists), no pre-display and so no mark on the ground.
// Takes stage 10's looks into the shared board (a look that is unsound is
// none; said once). The board's load calls it.
void Stg10TakeBoardLooks();
