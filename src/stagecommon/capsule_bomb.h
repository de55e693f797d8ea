// The capsule bomb of the machine stages: a capsule that rides up or down a
// tube between two end fittings, over and over. A player's attack makes it
// close and, 22 frames later, explode: the explosion effect, a growing damage
// sphere ("DmgColExec"), a blast that breaks objects and hurts enemies around
// it, a camera shake and (in stage 24) controller pulses ("TaVibExec"). 182
// frames after the explosion it travels again from the bottom of the tube.
//
// One code serves every stage that places the kind; a stage's copy is a
// CapsuleBombCopy record of what differs (its collision, its explosion sound,
// its pulses or its light-bomb level, its stage data), which the copy's loader
// keeps in the task's second spare word for the exec and the display.
//
// Placement: angle x's low byte is the wait at the end of the travel (frames),
// its bit 0x100 draws the two end fittings; angle y the heading; position the
// tube's centre (the base height B); scale x the speed (positive travels up);
// |scale y| the tube's half-length h. The travel runs between L = B - h - 20
// and T = B + h + 20. At load scale z takes B.
//
// ObjectWork: action = state (0 travelling, 1 closing, 2 exploded);
// next-action = the hit mark (set by the breakable part when struck); the
// spare word = the counter of the state or the end wait. The placement's
// saved byte keeps an exploded capsule (1): it comes back in state 2.
#pragma once
#include <cstdint>

#include "src/kernel/task.h"
#include "src/stagecommon/stage_data_finds.h"

// The stage data of a copy, looked up under the stage's prefix.
enum class CapsuleBombData : uint16_t {
    UpperHalf,      // mesh node: the upper half of the capsule
    LowerHalf,      // mesh node: the lower half
    Whole,          // chunk node: the whole capsule (the sorted pass's core)
    DebrisA,        // mesh node: piece A of the debris ring
    DebrisB,        // mesh node: piece B
    FittingTop,     // chunk node with its lamp child (textures 9-21)
    FittingBottom,  // chunk node with its lamp child
    Texlist,        // the halves' texture list
    CoreTexlist,    // the whole capsule's and the fittings' texture list
    DebrisTexlistA,
    DebrisTexlistB,
    Count,
};
constexpr int kCapsuleBombDataCount = int(CapsuleBombData::Count);
// The item's name under a stage's prefix ("korvaleStg24" + this).
const char* CapsuleBombDataName(CapsuleBombData item);

constexpr int32_t kCapsuleHitSound = 0x1011;
constexpr uint32_t kCapsuleDebrisFlags = 0x22000u;

// Where the breakable part (the target attacks hit) is taken away: within 20
// of either end of the travel (stages 24 and 27), or only while the capsule
// waits at an end (the last story stage's sections).
enum class CapsulePartRule : uint8_t { NearEnds, WhileWaiting };

// What one stage's copy does differently.
struct CapsuleBombCopy {
    const char* label;       // "stage 24": for the debug lines
    bool endSpheres;         // the two spheres at the tube's ends beside the body
    bool explosionTextures;  // loads the common explosion textures at load
    int32_t explosionSound;  // at the explosion, with its volume offset
    int32_t explosionVolume;
    bool vibrate;                                 // StartVibrationPulses (5, 4, 10, 60) at the explosion
    float* lightBombLevel;                        // the stage's light-bomb level, or null
    float lightAtExplosion;                       // added to it at the explosion
    float lightAtAfterShock;                      // and at the after-shock
    StageItemFinds<CapsuleBombData>& (*finds)();  // the stage's data
    int32_t hitSound = kCapsuleHitSound;          // at the hit (-1: none)
    uint32_t debrisFlags = kCapsuleDebrisFlags;   // the debris pieces' flags
    CapsulePartRule partRule = CapsulePartRule::NearEnds;
};

// The copies of stage 24 (its rows 79 and 89) and, once a stage hands its
// level over, of stage 27 (see src/stg27/stg27_capsule_bomb.h).
extern const CapsuleBombCopy kCapsuleBombStage24;
// The stage data finds of the two stages ("korvaleStg24"/"korvaleStg27"), and
// the records tests put in their place (null: the data module's).
StageItemFinds<CapsuleBombData>& CapsuleBombFinds24();
StageItemFinds<CapsuleBombData>& CapsuleBombFinds27();
extern const void* CapsuleBombDataOverride24[kCapsuleBombDataCount];
extern const void* CapsuleBombDataOverride27[kCapsuleBombDataCount];

// A copy's first exec: keeps the copy in the task, then loads.
void LoadCapsuleBombCopy(Task* task, const CapsuleBombCopy* copy);
// The copy a capsule runs with (stage 24's when none was kept).
const CapsuleBombCopy& CapsuleBombCopyOf(const Task* task);

// Stage 24's rows' load function; the exec, display and destructor of every
// copy (the copy read from the task).
void LoadObjectCapsuleBomb(Task* task);
void ObjectCapsuleBombExec(Task* task);
void ObjectCapsuleBombDisplay(Task* task);
void ObjectCapsuleBombDestroy(Task* task);
// The sorted pass's draw of the whole capsule (owner: the capsule).
void DrawCapsuleBombCore(Task* owner);

// The states and the numbers of the kind.
constexpr uint8_t kCapsuleTravel = 0, kCapsuleClosing = 1, kCapsuleExploded = 2;
constexpr float kCapsuleEndMargin = 20.0f;
constexpr int32_t kCapsuleCloseFrames = 20;      // the explosion on the frame its old counter passes this
constexpr int32_t kCapsuleExplodedFrames = 180;  // the return on the frame its old counter passes this
constexpr int32_t kCapsuleAfterShockFrame = 10;
constexpr float kCapsuleBlastRadius = 80.0f;
constexpr float kCapsuleShakeRadius = 300.0f, kCapsuleShakeStrength = 5.0f;
constexpr float kCapsuleAfterShockRadius = 350.0f, kCapsuleAfterShockStrength = 10.0f;
constexpr int32_t kCapsuleDebrisPieces = 40;
constexpr uint32_t kCapsuleFadeFrom = 0x00FF1010u;  // the fade's end (transparent red)
constexpr float kCapsuleDrawNear = -50.0f, kCapsuleDrawFar = 500.0f;
constexpr float kCapsuleRangeSquared = 168100.0f;  // 410 squared, for a capsule made by code

// The damage sphere: radius + 1.5 a frame, freed once past 80 (53 frames with
// radii 1.5 to 79.5). Its ObjectWork's scale x is the radius.
constexpr float kDamageSphereStep = 1.5f, kDamageSphereEnd = 80.0f;
// Makes the task at a point (null when it or its work cannot be had).
Task* CreateDamageSphere(const VxVector& at);
void DmgColExec(Task* task);

// Controller pulses on player 0: Vibrate (0, value, 0, strength) on the
// task's first frame and every `period` frames after, `pulses` times in all;
// the "TaVibExec" task frees itself at the end of the last period. Null when
// the task cannot be had.
Task* StartVibrationPulses(int32_t strength, int32_t pulses, int32_t period, int32_t value);
void TaVibExec(Task* task);
