// Stage 32's tanks, containers and bombs: the tank a character's attack
// smashes ("TANK", kept broken across respawns), the floating solid container
// ("AIRCONT"), the metal container only a big meteor breaks ("MDCONTBOX"), the
// spinning wooden container ("MDCONTWOOD") and its iron twin that only a
// character with the iron-break upgrade breaks ("IRON3"; a wooden container in
// two-player play), the spinning solid block ("SOLID3") and the hazard bomb
// that flies up and bursts when touched ("O HAZ BOMB").
//
// Task records:
// - TANK: ObjectWork next-action byte = broken flag, loaded from and saved to
//   the placement's kept byte; two collision shapes (class 4).
// - AIRCONT, MDCONTBOX: a DynamicNodeRecord in the user-work slot (a copy of
//   the kind's collision node, registered as dynamic collision), freed and
//   cleared by the destructor.
// - MDCONTWOOD, IRON3: next-action byte = state (0 whole, 1 breaking, 2 broken),
//   the word after the flags counts the breaking frames; a shared sphere; a
//   shade child while a player is near (its record, a 64 x 64 top-down
//   target, in the child's user-work slot).
// - O HAZ BOMB: action byte = state (0 waiting, 1 flying), scale z = the rising
//   speed once it flies.
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "port/vx_object.h"
#include "src/kernel/task.h"
#include "src/object/topdown_target.h"

struct VxTexlist;

namespace stg32 {

// ---- Which hits break ----
// 1 when the hitting task's touch breaks the object (TANK, MDCONTWOOD, IRON3):
// a player's attack object; a hero-family spin (61-68) while the object's
// collision flag 0x2 is clear; the hero's action 69; the digger's and the bat's
// digging motions (94/99 from frame 3, 115; the requested motion 115 or 127)
// while they rest on the object or its last partner is the hitter; their
// attacks 71-77 with flag 0x2 clear and the last partner the hitter.
int32_t IsBreakingHit(Task* object, Task* hitter);
// 1 when the player behind the hitting task owns the iron-break upgrade: the
// task's parent (or the task), a player task of kind 1-4 (its PlayerWork's
// number) or a parentless kind-5 task (its next-action byte); the bit of its
// character (PlayerIronBreakUpgradeBit).
int32_t HasBreakingUpgrade(const Task* hitter);

// ---- Values ----
constexpr int32_t kContainer32Score = 20;
constexpr int32_t kWoodBreakEffect32 = 0x1010;
constexpr int32_t kIronBreakEffect32 = 0x1011;
constexpr int32_t kTankBreakKind32 = 7;  // PlayBreakSound's kind (0x1011)
constexpr int32_t kContainerPuffs = 14;
constexpr int32_t kMeteorBigKind32 = 19;  // the collision kind of the big meteor
constexpr float kHazBombRise = 2.5f, kHazBombSlow = 0.06f;
constexpr int32_t kContainerShadeSize = 64;
constexpr float kContainerShadeHalfWidth = 1.0f, kContainerShadeHeight = 1.25f;
constexpr float kContainerShadeRange = 90.0f;
// The plain shapes that stand in for missing models.
constexpr float kPlainContainerHalf = 10.0f;

// The dynamic-collision record of AIRCONT and MDCONTBOX.
struct DynamicNodeRecord {
    VxObject node;
    uint32_t attributes;  // 0 while the kind has no model
};

// A row of the wooden or iron debris table (three rows in the data: 16, 4
// and 4 pieces): its texture list, its chunk model and how many pieces.
struct ContainerDebrisRow {
    Ref32<VxTexlist> texlist;
    Ref32<void> model;
    uint32_t count;
};
static_assert(sizeof(ContainerDebrisRow) == 12, "a debris row is three words");
constexpr uint32_t kContainerDebrisRows = 3;
constexpr uint32_t kContainerDebrisMost = 64;  // pieces a row may count

// The shade child's record.
struct ContainerShadeRecord {
    TopDownProjectionTarget target;
};
KORVALE_ASSERT_LAYOUT32(sizeof(ContainerShadeRecord) == 84, "ContainerShadeRecord is the 64 x 64 target");

// The dynamic collision attribute of a model of bounding radius r (r + 15
// over 200, 100, 30).
uint32_t DynamicAttributeForRadius(float radius);

// ---- The kinds (loader: the object list's first exec) ----
void LoadStage32Tank(Task* task);
void Stage32TankExec(Task* task);
void Stage32TankDisplay(Task* task);

void LoadAirCont(Task* task);
void AirContExec(Task* task);
void AirContDisplay(Task* task);
void AirContDestructor(Task* task);

void LoadMdContBox(Task* task);
void MdContBoxExec(Task* task);
void MdContBoxDisplay(Task* task);
void MdContBoxDestructor(Task* task);

void LoadMdContWood(Task* task);
void MdContWoodExec(Task* task);
void MdContWoodDisplay(Task* task);

void LoadIron3(Task* task);
void Iron3Exec(Task* task);
void Iron3Display(Task* task);

void LoadSolid3(Task* task);
void Solid3Exec(Task* task);
void Solid3Display(Task* task);

void LoadHazBomb(Task* task);
void HazBombExec(Task* task);
void HazBombDisplay(Task* task);

// The shade child (MDCONTWOOD, IRON3, SOLID3): first exec, pre-display,
// destructor (releases the target, frees the record, clears the slot).
void CreateMdContWoodShade(Task* task);
void MdContWoodShade(Task* task);
void MdContWoodShadeDestructor(Task* task);

}  // namespace stg32
