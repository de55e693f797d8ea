// The walking machines: the scientist's walker (character id 7) and the fox
// pilot's walker (character id 6), each with an alternative body for
// two-player play (character kinds 14 and 13). All four variants share one
// level-1 task named "GrimboltWalker", one work record (`WalkerWork`, in the
// task's user-work slot) and one exec (`GrimboltWalker`).
//
// This header is the walker's common ground: the record, the per-frame
// body points the display leaves in `PlayerWork::draw.nodes`, and the
// routines the walker files call across one another:
//   walker_load.cpp    loaders, health gauge, destructor, motion rows, shapes
//   walker_action.cpp  the exec and the action machine
//   walker_gun*.cpp    the gun and aim section of the exec, lock-on, lock markers
//   walker_shot*.cpp   bullets, shells and hit sparks
//   walker_sprite*.cpp puffs, jet puffs, trails and the aiming line
//   walker_bonus*.cpp  the lock bonus
//   walker_display*.cpp the walker's drawing (body, shade, gauge, cursors)
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/layout.h"
#include "port/vx_math.h"
#include "src/land/c_colli.h"
#include "src/land/land_ground.h"
#include "src/player/player.h"
#include "src/player/walker_record.h"
#include "src/kernel/task.h"

struct VxTexlist;

// ---------------------------------------------------------------------------
// The work record (WalkerWork, src/player/walker_record.h) of a task or a
// player slot

// The walker record of a task, or null (a task without a user work).
inline WalkerWork* WalkerOf(Task* task) {
    return task != nullptr ? reinterpret_cast<WalkerWork*>(task->userWork) : nullptr;
}
// The walker record of a player slot: the player's task when it is a walker
// (character id 6 or 7, run by `GrimboltWalker`), else null.
WalkerWork* WalkerOfPlayer(int32_t player);

// Jet points: the two nozzle points, then the two nozzle directions.
constexpr int kWalkerJetPoint1 = 0;
constexpr int kWalkerJetPoint2 = 1;
constexpr int kWalkerJetDirection1 = 2;
constexpr int kWalkerJetDirection2 = 3;

// ---------------------------------------------------------------------------
// Body points: rows of `PlayerWork::draw.nodes` the walker display writes each
// frame (world space) and the next frame's exec, shots and effects read.
// Rows 1-3 keep the meaning the common effects give them (body, two feet).
constexpr int kWalkerCloseAttackPoint = 0;
constexpr int kWalkerBodyCentre = 1;
constexpr int kWalkerLegPoint1 = 2;
constexpr int kWalkerLegPoint2 = 3;
constexpr int kWalkerRootPoint = 4;
constexpr int kWalkerForward = 5;  // direction: local +X of the torso
constexpr int kWalkerBeamMuzzle = 6;
constexpr int kWalkerBeamDirection = 7;  // direction
constexpr int kWalkerHomingMuzzle = 8;
constexpr int kWalkerBulletMuzzle = 9;
constexpr int kWalkerSightOrigin = 10;
constexpr int kWalkerAimLine = 11;          // vector of 800 units along the sight
constexpr int kWalkerGunDirection = 12;     // direction
constexpr int kWalkerBulletDirection = 13;  // direction
static_assert(kWalkerBulletDirection < kPlayerDrawNodes, "the body points fit the draw block");

inline VxVector& WalkerPoint(WalkerWork* walker, int row) { return walker->player.draw.nodes[row]; }
inline const VxVector& WalkerPoint(const WalkerWork* walker, int row) { return walker->player.draw.nodes[row]; }

// ---------------------------------------------------------------------------
// Identity

constexpr int8_t kWalkerIdGrimbolt = 7;  // scientist's walker
constexpr int8_t kWalkerIdFerrin = 6;    // fox pilot's walker
constexpr int8_t kWalkerKindFerrinAlt = 13;
constexpr int8_t kWalkerKindGrimboltAlt = 14;

// Model ids of the bodies (`CharacterModelTable`).
constexpr int16_t kWalkerGrimboltBody = 248;
constexpr int16_t kWalkerFerrinBody = 293;
constexpr int16_t kWalkerFerrinAltBody = 450;
constexpr int16_t kWalkerGrimboltAltBody = 473;
// The laser-cannon motion (`CharacterMotionTable`).
constexpr int16_t kWalkerCannonMotion = 130;

// The hover ceiling off.
constexpr float kWalkerNoHoverCeiling = -1000000.0f;

// Motion rows of each variant's table.
constexpr int kWalkerGrimboltRowCount = 139;
constexpr int kWalkerFerrinRowCount = 190;
constexpr int kWalkerFerrinAltRowCount = 198;
constexpr int kWalkerGrimboltAltRowCount = 190;
extern const PlayerMotionRow* const WalkerGrimboltMotionRows;
extern const PlayerMotionRow* const WalkerFerrinMotionRows;
extern const PlayerMotionRow* const WalkerFerrinAltMotionRows;
extern const PlayerMotionRow* const WalkerGrimboltAltMotionRows;

// The five collision shapes of every variant (class 0): body, lower body,
// upper body, close attack, spare.
constexpr int kWalkerShapeCount = 5;
extern const CollisionShape WalkerCollisionTable[kWalkerShapeCount];

// ---------------------------------------------------------------------------
// Loading (walker_load.cpp)

// The scientist's walker (character id 7) and the fox's (id 6); each hands
// over to its alternative in two-player play when the player's
// alternative-character byte is set.
Task* LoadWalkerGrimbolt(int32_t player);
Task* LoadWalkerFerrin(int32_t player);
Task* LoadWalkerFerrinAlt(int32_t player);
Task* LoadWalkerGrimboltAlt(int32_t player);
// The gauge to its full value (12.0 for slot 1 of stage 29; 10.0 for slot 1
// of stage 20; the scientist's walker 12.0 with the extra shield; else 10.0).
void WalkerSetHealthGauge(WalkerWork* walker);
// The same by player number (nothing when the player is not a walker).
void WalkerSetHealthGauge(int32_t player);
void WalkerDestructor(Task* task);

// ---------------------------------------------------------------------------
// The exec and the action machine (walker_action.cpp)

void GrimboltWalker(Task* task);
void WalkerRunActions(ObjectWork* object, PlayerVelocityWork* velocity, WalkerWork* walker);
int32_t WalkerTakeRequest(ObjectWork* object, WalkerWork* walker);
int32_t RunWalkerListedAction(ObjectWork* object, PlayerVelocityWork* velocity, WalkerWork* walker);
int32_t OfferWalkerSpecials(ObjectWork* object, WalkerWork* walker);
int32_t WalkerJump(ObjectWork* object, WalkerWork* walker);
void WalkerStartJump(ObjectWork* object, WalkerWork* walker);
void WalkerStartRunningJump(ObjectWork* object, WalkerWork* walker);
int32_t CanWalkerCloseAttack(ObjectWork* object, WalkerWork* walker);
void WalkerStartCloseAttack(ObjectWork* object, PlayerVelocityWork* velocity, WalkerWork* walker);
void WalkerStartCloseAttackAlt(ObjectWork* object, PlayerVelocityWork* velocity, WalkerWork* walker);
void WalkerSetRunMotion(WalkerWork* walker);
void WalkerMoveFreely(WalkerWork* walker);
void WalkerPlaceBodyShapes(ObjectWork* object, WalkerWork* walker);
void WalkerUpdateCollision(Task* task, ObjectWork* object, WalkerWork* walker);
// The two-player specials' starts (entries 63, 64, 65 of the action list).
void WalkerStartSpecial1(ObjectWork* object, PlayerVelocityWork* velocity, WalkerWork* walker);
void WalkerStartSpecial2(ObjectWork* object, PlayerVelocityWork* velocity, WalkerWork* walker);
void WalkerStartSpecial3(ObjectWork* object, PlayerVelocityWork* velocity, WalkerWork* walker);

// The gun is closed in action 67 and in actions 15 to 59 but 17, 18 and 51.
inline bool WalkerGunClosed(uint8_t action) {
    return action == 67 || (action >= 15 && action <= 59 && action != 17 && action != 18 && action != 51);
}

// ---------------------------------------------------------------------------
// Gun, lock-on, shots and effects (walker_gun*, walker_shot*, walker_sprite*,
// walker_bonus*), called by the exec

// The gun and aim section of the exec, once a frame after the action machine:
// closed gun, firing, heavy gun angle, aiming and the lock-on search, release,
// launch cadence, recoil, torso yaw, spin angle and the fox walker's jet dust.
void WalkerRunGun(Task* task, ObjectWork* object, PlayerVelocityWork* velocity, WalkerWork* walker);
// Exhaust under a hovering walker (floor probe record: `PlayerWork::probes[0]`).
void SpawnWalkerHoverExhaust(int32_t player, const GroundProbe* probe, const VxVector* position);
// Two small puffs when a jet stops (a nozzle's direction and point).
void SpawnWalkerJetStopPuffs(int32_t player, const VxVector* vector, const VxVector* point);
// One jet puff, task "WalkerJetExecutor".
void SpawnWalkerJet(int32_t player, int32_t kind, const VxVector* velocity, float size, const VxVector* position);
// Firing puffs of the cannon.
void SpawnWalkerCannonFire(int32_t player, const VxVector* direction, const VxVector* muzzle);

// ---------------------------------------------------------------------------
// Drawing (walker_display*), the task slots the loaders set

void DisplayWalkerGrimbolt(Task* task);
void DisplayWalkerFerrin(Task* task);
void DisplayWalkerFerrinAlt(Task* task);
void DisplayWalkerGrimboltAlt(Task* task);
void DisplayWalkerGrimboltExtras(Task* task);  // third display pass
void DisplayWalkerFerrinExtras(Task* task);
void DisplayWalkerFerrinAltExtras(Task* task);
void DisplayWalkerGrimboltAltExtras(Task* task);
void DisplayWalkerShade(Task* task);        // pre-display pass
void DisplayWalkerHealthGauge(Task* task);  // fifth display pass
// Displays of the lock markers, homing shots and blasts.
void DisplayWalkerLockCursor(Task* task);
void DisplayWalkerHomingShot(Task* task);
void DisplayWalkerBlast(Task* task);
