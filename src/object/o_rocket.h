// The rocket ride "ROCKET" / "ROCKETK" (both rows load the same object): a
// solid launcher with a rocket in its tube that carries a player to a target
// point. Once armed the hatch opens, the rocket rises and unfolds; a player
// who touches its seat becomes its rider, the rocket turns toward the target,
// launches and flies there at 9 a frame with the rider held at the seat, then
// explodes and lets the rider go (action 15). The launcher then makes a new
// rocket. Freeing a rocket by any path releases its rider.
//
// Set-file reading: the scale the target point (heading and pitch computed
// from it: a pitch above 45 degrees makes a steep launcher, requested-action
// byte 4); angle X bit 0 wait for the switch channel; angle Z low 5 bits the
// channel.
//
// Launcher ObjectWork: action byte the state (kRocketLauncher*), the fourth
// byte the freeze mask at boarding, the word after the flags the frame
// counter, flag 0x100 while a player is near. Rocket ObjectWork: action byte
// the state (kRocket*), requested-action byte the rider (255 none), angles the
// heading (y) and pitch (z), scale the target; its first spare word counts
// the frames with a rider.
//
// Stage data, looked up by name in the data module: the launcher's model and
// its solid (a land-node template whose model is a collision model) and the
// rocket's model. A missing model is drawn as a plain shape; without its
// solid the launcher has no collision (each said once). The fixture's
// `fixture::AddLauncherData` (tools/fixture/launchers_data.h) writes them.
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "port/vx_math.h"
#include "port/vx_object.h"
#include "src/kernel/task.h"

constexpr const char* kRocketBaseModelName = "korvaleLauncherRocketBase";
constexpr const char* kRocketBaseSolidName = "korvaleLauncherRocketSolid";
constexpr const char* kRocketModelName = "korvaleLauncherRocket";

constexpr uint8_t kRocketLauncherIdle = 1;
constexpr uint8_t kRocketLauncherRising = 2;
constexpr uint8_t kRocketLauncherAiming = 3;
constexpr uint8_t kRocketWaiting = 0;
constexpr uint8_t kRocketBoarded = 1;
constexpr uint8_t kRocketFlying = 2;
constexpr uint8_t kRocketNoRider = 255;
constexpr uint8_t kRocketSteep = 4;  // the launcher's requested-action byte when steep

constexpr float kRocketSpeed = 9.0f;
constexpr int32_t kRocketMadeSound = 0x1005;
constexpr int32_t kRocketThrustSound = 0x1019;

// The launcher's record in the velocity-work slot.
struct RocketWork {
    VxObject solid;  // the launcher's pose in the dynamic collision list
    float frame;     // the rocket's unfolding, 0-7
    float ramp;      // 0-1: the hatch
    Task* rocket;    // the rocket in the tube (null when none or flown)
    int32_t rides;   // rockets that took a rider and still exist
};
// 72 bytes with a 56-byte model object; the project's object is 52.
KORVALE_ASSERT_LAYOUT32(sizeof(RocketWork) == 68, "RocketWork is 68 bytes");

// The object-list rows "ROCKET" and "ROCKETK".
void ObjectRocketLauncher(Task* task);
void RocketLauncherExec(Task* task);
void DisplayRocketLauncher(Task* task);
void RocketLauncherDestructor(Task* task);
void RocketExec(Task* task);
void DisplayRocket(Task* task);
void RocketDestructor(Task* task);

// The launcher's record (null for any other task).
RocketWork* RocketWorkOf(const Task* task);
// Where a rider of that character kind sits on a flying rocket (rocket space).
VxVector RocketSeatOffset(int32_t kind);
