// The pulley handles of the golem arenas and the golem's defeat explosion.
//
// UDREEL: a handle hangs on a rope from a pulley. A player who grabs it is
// carried between the pit and the footholds and thrown off at the end of the
// ride. Placement: position = the pulley; angle Y = yaw; angle X bit 0 set =
// the handle starts at the bottom (clear: at the top); scale x = top length
// factor, scale y = bottom length factor (the two are swapped when y is the
// smaller), scale z = throw speed. Six are made around the ring by the stage,
// and the set files may place more.
//
// The explosion is the growing double fireball shown where the hero-side
// golem's weak spot was when the golem is defeated.
#pragma once

#include <cstdint>

#include "platform/layout.h"
#include "port/vx_math.h"
#include "src/kernel/task.h"

struct LandObjectNode;

// In the pulley task's velocity-work slot.
struct UdreelWork {
    LandObjectNode* land;  // the pulley's solid, or null
    Task* handle;          // the handle's collision task, or null
    uint32_t spare;
    float length;        // rope length L
    float speed;         // rope speed v
    float handleDrop;    // -3.5 - (L + 8) when L > -7, else -4.5
    float ropeScale;     // (L + 8) / 20, or 1 / 20
    float groundHeight;  // under the handle, kUdreelNoGround until found
};
KORVALE_ASSERT_LAYOUT32(sizeof(UdreelWork) == 32, "UdreelWork keeps its 32-bit layout");

constexpr float kUdreelNoGround = -1000000.0f;

// The pulley's ObjectWork: the status byte lives in the next-action byte, the
// grab cooldown in the character byte, the holder's number in the spare word.
constexpr uint8_t kUdreelHeld = 0x1;
constexpr uint8_t kUdreelThrow = 0x2;
constexpr uint8_t kUdreelTopReached = 0x4;
constexpr uint8_t kUdreelBottomReached = 0x8;
inline uint8_t& UdreelStatus(ObjectWork* o) { return o->nextAction; }
inline uint8_t& UdreelCooldown(ObjectWork* o) { return o->character; }
inline uint16_t& UdreelHolder(ObjectWork* o) { return o->spare; }

// Actions.
constexpr uint8_t kUdreelBottomWaiting = 0;
constexpr uint8_t kUdreelPull = 1;
constexpr uint8_t kUdreelRise = 2;
constexpr uint8_t kUdreelTopWaiting = 3;
constexpr uint8_t kUdreelLower = 4;

constexpr int32_t kUdreelHangAction = 51;  // a player hanging from a handle
constexpr int32_t kUdreelGrabAction = 20;
constexpr int32_t kUdreelGrabArgument = 75;
constexpr int32_t kUdreelWinchSound = 0x101d;

// Set-object load (the object lists' "UDREEL" row), exec, displays, destructor.
void ObjectGolemUdreel(Task* task);
void ObjectGolemUdreelExec(Task* task);
void ObjectGolemUdreelDisplay(Task* task);
void ObjectGolemUdreelDestructor(Task* task);

// The pulleys the stage made (null where none).
extern Task* GolemUdreelTasks[6];

// The work of a pulley task, or null.
UdreelWork* UdreelWorkOf(Task* task);
// Top length T = 20 x scale x and bottom length B = 20 x (scale y + 1) of a
// pulley whose scales are already in order.
float UdreelTopLength(const ObjectWork* o);
float UdreelBottomLength(const ObjectWork* o);
// The handle's world position.
VxVector UdreelHandlePosition(Task* task);

// In the explosion task's velocity-work slot.
struct GolemExplosionWork {
    uint32_t spare[2];
    int32_t frame;
    float outerScale;
    float innerScale;
    float outerGrowth;
    float innerGrowth;
    int32_t frames;
};
static_assert(sizeof(GolemExplosionWork) == 32, "GolemExplosionWork keeps its 32-bit layout");

void GolemExplosionExec(Task* task);
void GolemExplosionDisplay(Task* task);
void GolemExplosionDestructor(Task* task);
GolemExplosionWork* GolemExplosionWorkOf(Task* task);
