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
#include "src/kernel/task.h"

struct VxTexlist;

// ---------------------------------------------------------------------------
// The work record

struct WalkerWork {
    PlayerWork player;
    uint8_t aimActive;           // 1 while the lock-on beam is held this frame (cleared each frame)
    uint8_t launchPulse;         // the next released lock is to be launched (cleared each frame)
    uint8_t holdAimPoint;        // 1 while the gun aims at the stored aim point
    uint8_t locksOut;            // 1 in a frame with pending or released locks (cleared each frame)
    int8_t gunCooldown;          // frames until the gun may fire again
    int16_t actionTimer;         // escape meter of action 38; duration counter of action 65
    int16_t lockTimer;           // frames the held buttons keep the beam; 360 after each gun shot
    int16_t lockInterval;        // frames until the next lock-on search; 7 after each new lock
    int16_t pendingLocks;        // locks taken and not yet released (at most 32)
    int16_t releasedLocks;       // released locks whose markers still exist
    int16_t launchInterval;      // frames between two launches of released locks (8)
    int16_t jetDust;             // fox pilot's walker: dust intensity, capped at 95
    int16_t stepSoundPlayed;     // 1 after a footstep sound in the current step window
    float specialGlow;           // glow of the ready level-2 special and its flash
    float cannonFrame;           // scientist's walker: frame of the laser cannon model
    float hoverStartHeight;      // height where the hover began; -1,000,000 disables the ceiling
    Task* lockList;              // first lock-marker task of the pending list
    Task* lockedBy;              // the other walker's marker locking this walker, or null
    VxVector storedAimPoint;     // target point of the newest lock
    VxVector* currentAimPoint;   // target point the gun turns toward, or null
    VxVector launcherPoints[6];  // the level-2 barrage's six launchers (world), by the display
    VxVector launchDirection;    // world direction the barrage leaves in, by the display
    VxVector jetPoints[4];       // nozzle point 1, nozzle point 2, direction 1, direction 2
    int32_t gunYaw;              // turret turn relative to the body
    int32_t torsoYaw;            // upper-body turn toward the stick while aiming
    int32_t spinAngle;           // + 0x200 every frame
    int32_t heavyGunAngle;       // bazooka / cannon recoil: 0x3000 after a shot, + 0x1000 a frame to 0
    int32_t recoilAngle;         // gun recoil: 0x4000 at each homing launch, + 0x2000 a frame to 0
    VxVector gunUp;              // world up direction of the gun, by the display
    VxTexlist* commonTexlist;    // "WALKTEX"
    VxTexlist* texlist;          // the variant's texture list
    void* modelList;             // buffer of the loaded model list file
    void* motionList;            // buffer of the loaded motion list file
};
KORVALE_ASSERT_LAYOUT32(offsetof(WalkerWork, aimActive) == 740, "WalkerWork follows PlayerWork");
KORVALE_ASSERT_LAYOUT32(offsetof(WalkerWork, gunCooldown) == 744, "WalkerWork gun cooldown");
KORVALE_ASSERT_LAYOUT32(offsetof(WalkerWork, actionTimer) == 746, "WalkerWork counters");
KORVALE_ASSERT_LAYOUT32(offsetof(WalkerWork, stepSoundPlayed) == 760, "WalkerWork step sound");
KORVALE_ASSERT_LAYOUT32(offsetof(WalkerWork, specialGlow) == 764, "WalkerWork floats");
KORVALE_ASSERT_LAYOUT32(offsetof(WalkerWork, lockList) == 776, "WalkerWork lock list");
KORVALE_ASSERT_LAYOUT32(offsetof(WalkerWork, storedAimPoint) == 784, "WalkerWork stored aim point");
KORVALE_ASSERT_LAYOUT32(offsetof(WalkerWork, currentAimPoint) == 796, "WalkerWork current aim point");
KORVALE_ASSERT_LAYOUT32(offsetof(WalkerWork, launcherPoints) == 800, "WalkerWork launcher points");
KORVALE_ASSERT_LAYOUT32(offsetof(WalkerWork, launchDirection) == 872, "WalkerWork launch direction");
KORVALE_ASSERT_LAYOUT32(offsetof(WalkerWork, jetPoints) == 884, "WalkerWork jet points");
KORVALE_ASSERT_LAYOUT32(offsetof(WalkerWork, gunYaw) == 932, "WalkerWork angles");
KORVALE_ASSERT_LAYOUT32(offsetof(WalkerWork, gunUp) == 952, "WalkerWork gun up");
KORVALE_ASSERT_LAYOUT32(offsetof(WalkerWork, commonTexlist) == 964, "WalkerWork lists");
KORVALE_ASSERT_LAYOUT32(sizeof(WalkerWork) == 980, "WalkerWork is 980 bytes");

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

// `LoadWalkerGrimbolt` and `LoadWalkerFerrin` are declared in src/player/playerload.h
// (the per-player loader's table); each hands over to its alternative in
// two-player play when the player's alternative-character byte is set.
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
