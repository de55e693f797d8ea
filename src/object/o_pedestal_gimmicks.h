// Objects that wait for a slot of the eight-slot pedestal (o_peddai.h) and
// then open, appear or start: a pair of linked warp holes, doors that slide
// open and are gone, a floating scaffold that fades in, a floating item box and
// the two springs. Each remembers in its placement's saved byte that it was
// switched on, so it comes back switched on (the doors: never again).
//
// Slots: angle X & 7 (warp hole, doors, scaffold, item box); the truncated
// scale Z & 7 (springs). The warp hole's end A is its position, end B its
// scale vector read as a point.
//
// Stage data: none. The doors and the scaffold draw as plain boxes (said once
// in the debug output); the doors collide through their own five boxes, the
// scaffold has no solid node. The scaffold writes its height change of the
// frame into its aux work when its row gives it one (work flags 6).
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "port/vx_math.h"
#include "port/vx_object.h"
#include "src/kernel/task.h"

// ---- Warp hole "PDWARPHOLE" ----
// ObjectWork: action byte the state, next-action byte the carry phase (shared
// by both ends), the byte after the kind byte the cool-down, the word after the
// flags the spin.
constexpr uint8_t kPdWarpWaiting = 0, kPdWarpOpening = 1, kPdWarpOpen = 2;
constexpr uint8_t kPdWarpCoolDown = 60;
constexpr float kPdWarpReach = 15.0f;

// The hole's record (24 bytes in the velocity slot).
struct PdWarpHoleWork {
    float open;  // 0..1
    float size;  // 10 when open
    Task* holeA;
    Task* holeB;
    int16_t carriedA;  // player carried from end A, -1 none
    int16_t carriedB;
    uint32_t pad;
};
KORVALE_ASSERT_LAYOUT32(sizeof(PdWarpHoleWork) == 24, "PdWarpHoleWork is 24 bytes");
PdWarpHoleWork* PdWarpHoleWorkOf(Task* task);

void PedestalWarpHole(Task* task);  // "PDWARPHOLE"
void PedestalWarpHoleExec(Task* task);
void PedestalWarpHoleDestructor(Task* task);

// ---- Doors "PDDOOR", "DOORT" ----
// ObjectWork: next-action byte the state (0 shut, 1 opening, 2 done). Angle X
// bit 8 slides sideways, bit 9 toward -x. "DOORT" lies flat (spare word 1).
constexpr uint8_t kPdDoorShut = 0, kPdDoorOpening = 1, kPdDoorDone = 2;
struct PdDoorWork {
    float open;  // the open distance
    uint32_t pad;
};
KORVALE_ASSERT_LAYOUT32(sizeof(PdDoorWork) == 8, "PdDoorWork is 8 bytes");
PdDoorWork* PdDoorWorkOf(Task* task);

void PedestalDoor(Task* task);      // "PDDOOR"
void PedestalDoorFlat(Task* task);  // "DOORT"
void PedestalDoorExec(Task* task);
void PedestalDoorDisplay(Task* task);
void PedestalDoorDestructor(Task* task);

// ---- Scaffold "PDASIBA" ----
// ObjectWork: next-action byte the state (0 hidden, 1 sparkling, 2 fading in,
// 3 solid), the byte after the kind byte a random phase 0..29, the word after
// the flags the delay; flag 0x100 while a player is near.
constexpr uint8_t kPdScaffoldHidden = 0, kPdScaffoldSparkling = 1, kPdScaffoldFading = 2, kPdScaffoldSolid = 3;
constexpr float kPdScaffoldDefaultRadius = 30.0f;  // no model: a 30 box
struct PdScaffoldWork {
    VxObject node;
    float fade;
    float bob;
    uint32_t pad[2];
};
KORVALE_ASSERT_LAYOUT32(sizeof(PdScaffoldWork) == 68, "PdScaffoldWork is 68 bytes");
PdScaffoldWork* PdScaffoldWorkOf(Task* task);

void PedestalScaffold(Task* task);  // "PDASIBA"
void PedestalScaffoldExec(Task* task);
void PedestalScaffoldDisplay(Task* task);
void PedestalScaffoldDestructor(Task* task);

// ---- Item box "PDITEMBOX" and springs "PDSPRING", "PDSPRINGB" ----
// The item box's state is its action byte, the springs' their next-action byte
// (0 waiting, 1 make the child, 2 made); a spring ends once something sets its
// action byte. The child is a floating item box ("ITEMBOXAIR") or a spring
// growing from 1/40 of its size.
void PedestalItemBox(Task* task);  // "PDITEMBOX"
void PedestalItemBoxExec(Task* task);
void PedestalSpring(Task* task);   // "PDSPRING"
void PedestalSpringB(Task* task);  // "PDSPRINGB"
void PedestalSpringExec(Task* task);
