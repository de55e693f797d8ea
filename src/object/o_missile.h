// The missile launcher "ROCKETMISSSILE" / "MISSSILE" (both rows load the same
// object): a solid launcher base with a missile in it and a launch pad beside
// it. Once armed, the missile rises out of the base, unfolds and waits; a
// player stepping onto the pad makes it turn toward its target point, charge
// and fly there in a straight line. From its 17th frame of flight it hurts
// what it touches; touching something it explodes on the spot, reaching the
// target it explodes there and signals every receiver of its channel (the
// cages open). By its mode it then re-arms, stays spent (across reloads too)
// or marks its switch channel used.
//
// Set-file reading: angle X (5 bits) bit 4 reversed (the missile points the
// other way and sinks instead of rising), bits 0-1 the mode (0 re-arm, 1 once,
// 2 on the channel's switch, 3 once the enemy group of the channel's id is
// cleared); angle Y the heading; angle Z low 5 bits the channel (rewritten to
// channel + 0x8000 when reversed); the scale the target point.
//
// ObjectWork use: action byte the state (kMissile*), requested-action byte 1
// once a player has stepped on the pad since the last reset, the word after
// the flags the frame counter, flag 0x100 while a player is near the base.
// The placement's saved byte becomes 1 when the launcher is freed spent.
//
// Stage data, looked up by name in the data module: the base's model and its
// solid (a land-node template whose model is a collision model) and the
// missile's model. A missing model is drawn as a plain shape; without its
// solid the base has no collision (each said once). The fixture's
// `fixture::AddLauncherData` (tools/fixture/launchers_data.h) writes them.
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "port/vx_math.h"
#include "port/vx_object.h"
#include "src/kernel/task.h"

constexpr const char* kMissileBaseModelName = "korvaleLauncherMissileBase";
constexpr const char* kMissileBaseSolidName = "korvaleLauncherMissileSolid";
constexpr const char* kMissileModelName = "korvaleLauncherMissile";

// States of the action byte.
constexpr uint8_t kMissileWaiting = 2;
constexpr uint8_t kMissileArmed = 3;
constexpr uint8_t kMissileAiming = 4;
constexpr uint8_t kMissileSpent = 5;
constexpr uint8_t kMissileFlying = 6;
constexpr uint8_t kMissileExploded = 7;

constexpr int32_t kMissileArmSound = 0x1005;
constexpr int32_t kMissileThrustSound = 0x1019;
constexpr float kMissileRise = 9.0f;       // how far the missile rises out of the base
constexpr float kMissileSpeed = 5.1f;      // flight step per frame
constexpr float kMissilePadRadius = 6.5f;  // a player this near the pad point presses it

// The launcher's record in the velocity-work slot.
struct MissileWork {
    VxObject solid;     // the base's pose in the dynamic collision list
    float frame;        // the missile's unfolding, 0-7
    float ramp;         // 0-1: the delay before rising, later the settling after aiming
    int32_t roll;       // flight wobble
    int32_t yaw;        // the missile's heading
    int32_t pitch;      // and its pitch (about z)
    VxVector position;  // the missile: its address is the signal receivers get
    float charge;       // launch charge 0-1, the flame's brightness
    float padFree;      // 0.0 while a player stands on the pad, else 1.0
    int32_t padPlayer;  // the player tested last on the pad (0 or 1)
};
// 100 bytes with a 56-byte model object; the project's object is 52.
KORVALE_ASSERT_LAYOUT32(sizeof(MissileWork) == 96, "MissileWork is 96 bytes");

// The object-list rows "ROCKETMISSSILE" and "MISSSILE".
void ObjectMissileLauncher(Task* task);
void MissileLauncherExec(Task* task);
void DisplayMissileLauncher(Task* task);
void MissileLauncherDestructor(Task* task);

// The launcher's record (null for any other task) and its missile child task.
MissileWork* MissileWorkOf(const Task* task);
Task* MissileChildOf(const Task* task);
// The pad point of a launcher at that position and heading.
VxVector MissilePadPoint(const VxVector& position, int32_t heading, bool reversed);
