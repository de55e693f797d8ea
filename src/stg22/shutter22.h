// Stage 22's sliding shutter SHUTTER (object row 65): a door of two panels
// that slide apart sideways once the condition of its mode holds: 0 its
// switch channel is on, 1 its enemy group is gone (and a player is within
// scale x + 100), 2 its dynamite group is gone, 3 a player stands in front
// of it (the one mode that closes again). Two lamps show its state, three
// blinking lamp parts pulse, and the panels wobble on springs at the ends of
// their travel.
//
// Placement: angle x low byte the id (switch channel, enemy group or
// dynamite group), angle y turns the door, angle z low two bits the mode,
// parameter 1 (scale x) widens mode 1's approach radius. The record lives in
// the velocity-work slot; the ObjectWork action byte is the state (0 shut,
// 1 signalling, 2 unlocking, 3 opening, 4 open, 5 closing, 6 settling), the
// word after the flags the frame counter. The destructor frees the record and
// clears the slot.
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "port/vx_math.h"
#include "src/kernel/task.h"

struct CollisionShape;

namespace stg22 {

void LoadShutter(Task* task);  // "SHUTTER"
void ShutterExec(Task* task);
void ShutterDisplay(Task* task);
void ReleaseShutter(Task* task);
// 1 when the condition of the door's mode holds.
int32_t IsShutterConditionMet(Task* task);

struct ShutterWork {
    float red, green;  // lamp levels 0..1
    float opening;     // 0 shut to 1 open
    float unlock;      // 0 to 1
    float spring[3];
    float springVelocity[3];
};
KORVALE_ASSERT_LAYOUT32(sizeof(ShutterWork) == 40, "ShutterWork is 40 bytes");
ShutterWork* ShutterWorkOf(const Task* task);

enum : uint8_t {
    kShutterShut = 0,
    kShutterSignalling = 1,
    kShutterUnlocking = 2,
    kShutterOpening = 3,
    kShutterOpen = 4,
    kShutterClosing = 5,
    kShutterSettling = 6,
};
enum : int32_t { kShutterBySwitch = 0, kShutterByEnemies = 1, kShutterByDynamite = 2, kShutterByPresence = 3 };

constexpr int32_t kShutterSignalFrames = 16, kShutterSettleFrames = 21;
constexpr float kShutterUnlockStep = 0.05f, kShutterOpenStep = 0.015f;
constexpr float kShutterRightTravel = 95.0f, kShutterLeftTravel = 30.5f;
constexpr float kShutterApproach = 100.0f;
constexpr int32_t kShutterStartEffect = 0x06, kShutterOpenEffect = 0x07;
constexpr int32_t kShutterClass = 4;
// The blinking lamp parts' periods (frames), and the panels' translucent tint.
constexpr int32_t kShutterBlinkPeriods[3] = {38, 14, 30};
constexpr uint32_t kShutterPanelTint = 0x70FFFFFFu, kShutterLampDark = 0xFF101010u;
// The three boxes as placed unturned: right panel, left panel, sill.
extern const CollisionShape kShutterShapes[3];

}  // namespace stg22
