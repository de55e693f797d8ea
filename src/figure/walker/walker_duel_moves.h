// The walkers' two-player specials. In two-player play, and in the walker
// duel of stage 29, the score code readies three levels (`SpecialReady`); the
// action list offers the highest (entries 63, 64, 65) and its start stops the
// walker, says its voice and creates a manager task that counts down and then
// fires the attack from its destructor: level 1 the sixteen homing missiles,
// level 2 the barrage, level 3 the beam (walker_duel_shots.h).
//
// Each manager keeps its `WalkerSpecialWork` in its user-work slot, so the
// record goes with the task whichever way the task ends. A stage that ends
// while a manager counts, or a walker destroyed while its laser manager
// counts, clears the manager's destructor: nothing fires.
//
// The specials also drive two indicators on the walker's model: the glow while
// level 2 is ready, and the laser cannon that unfolds on the scientist's
// walker while level 3 is ready.
#pragma once
#include <cstdint>

#include "src/figure/walker/walker_work.h"
#include "src/kernel/task.h"

// The managers' record (user-work slot, zero-filled).
struct WalkerSpecialWork {
    int8_t player;             // the attacker
    int8_t other;              // the other player (levels 1 and 2)
    int16_t countdown;         // frames until the attack fires
    int16_t preFireCountdown;  // the second alternative's level 1: frames until its early volley
};
static_assert(sizeof(WalkerSpecialWork) == 6, "the specials' record is 6 bytes");

// Voices of priority class 2 by character kind (13, 14, 7, 6) and level 1-3;
// stage 29's level 2 says 0x8E3 (kind 6) or 0x824 (kind 7) and nothing for
// the alternatives. -1: no voice.
int32_t WalkerSpecialVoice(int32_t kind, int32_t level, int32_t stage);

// Sounds of the specials.
constexpr int32_t kWalkerSoundMissiles = 0x2011;  // 120 frames
constexpr int32_t kWalkerSoundBarrage = 0x2017;
constexpr int32_t kWalkerSoundLaserStart = 0x2018;
constexpr int32_t kWalkerSoundBeam = 0x200D;
constexpr int32_t kWalkerSoundBeamFerrinAlt = 0x201F;    // held while the walker stays in action 65
constexpr int32_t kWalkerSoundBeamGrimboltAlt = 0x2020;  // likewise
constexpr int32_t kWalkerMissileSoundFrames = 120;

// The actions and motions of the specials.
constexpr uint8_t kWalkerActionBarrage = 64;
constexpr uint8_t kWalkerActionBeam = 65;
constexpr int16_t kWalkerMotionSpecialFire = 131;
constexpr int16_t kWalkerMotionSpecialCharge = 132;
constexpr int16_t kWalkerMotionBeam = 133;
constexpr int16_t kWalkerPoseMotionGrimbolt = 135;
constexpr int16_t kWalkerPoseMotionFerrin = 186;
// The glow's flash at the level-2 start, and the indicators' steps.
constexpr float kWalkerGlowFlash = 7.0f;
constexpr float kWalkerGlowRise = 0.025f;
constexpr float kWalkerGlowFall = 0.05f;
constexpr float kWalkerCannonStep = 0.1f;
// The laser manager's cannon: toward 200 by 0.2 a frame while it counts.
constexpr float kWalkerCannonCharged = 200.0f;
constexpr float kWalkerCannonCharge = 0.2f;
// The beam's extra time at handicap level 6.
constexpr int16_t kWalkerBeamHandicapFrames = 300;

// Task names.
constexpr const char* kWalkerSpecialManName = "GrimboltWalker2PSpecialMan";
constexpr const char* kWalkerLaserManName = "GrimboltWalker2PLaserMan";

// The managers (level 3) and their destructors.
void GrimboltWalker2PSpecialMan(Task* task);
void GrimboltWalker2PLaserMan(Task* task);
void WalkerFireSpecial1(Task* task);
void WalkerFireSpecial2(Task* task);
void WalkerFireSpecial3(Task* task);

// The indicators in the walker's exec after the aiming (two-player play or
// stage 29, not in action 54), and their decay in the actions that close the
// gun.
void WalkerStepSpecialIndicators(const ObjectWork* object, WalkerWork* walker);
void WalkerDecaySpecialIndicators(WalkerWork* walker);
