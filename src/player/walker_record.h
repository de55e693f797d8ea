// The walking machines' work record (character ids 6 and 7): PlayerWork
// followed by the walker's own state. The walker's code (src/figure/walker/)
// keeps it in its task's user-work slot; the common player code reads the aim
// byte of the turn and makes room for the record in a test character.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/layout.h"
#include "port/vx_math.h"
#include "src/kernel/task.h"
#include "src/player/player.h"

struct VxTexlist;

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
