// STROCKET: a rocket standing on a launch base (stage 30). Once armed the
// rocket opens; a player within 60 of the base when it is fully open grabs
// its handle, the rocket turns on the spot toward the placement's
// destination (at most 0x300 a frame on heading and pitch), lets go of its
// base once it points there exactly (and at least eight frames after the ride
// started), flies there at 9 a frame with the rider hanging on and bursts on
// arrival, dropping the rider (action 15). The base then makes a new rocket.
//
// Set-file reading: position the base; angle x bit 0 waits for a switch,
// angle z (mod 32) the switch channel (SwitchChannelStates); parameters x, y,
// z the destination in world coordinates.
//
// Base ObjectWork: action byte the state (kStRocket*), next-action byte 4 for
// a steep rocket (the climb to the destination, read unsigned, above 0x2000),
// angle y the heading, character byte 1 while a ride is set up or flown, the
// word after the flags the frames spent turning. Its record is the common
// rocket's RocketWork (src/object/o_rocket.h) in the velocity-work slot: the
// base's solid, the carrier's opening (open) and the base's grip, the carrier
// held and the ride count (the base is never range-freed while it is not 0).
// The base ends through the common launcher's destructor and the carrier
// through the common rocket's destructor, which lets any rider go (action 15,
// only to a player who exists) and lowers the ride count for any carrier that
// had one; both clear the work slots they free.
//
// Carrier ObjectWork: action byte 0 resting, 1 held, 2 flying; next-action
// byte the rider (0xFF none); angles y (heading) and z (pitch); scale the
// destination; character byte 1 once let go. Its task's second spare word
// counts the frames with a rider.
//
// Sounds: 0x1005 when armed, 0x1019 timed 30 frames (owner the carrier)
// while a rider holds on; the rider's pad rumbles every 19th flight frame.
// Models: the common rocket's (a missing model is drawn as a plain shape).
#pragma once
#include <cstdint>

#include "port/vx_math.h"
#include "src/kernel/task.h"
#include "src/object/o_rocket.h"

namespace stg30 {

constexpr uint8_t kStRocketWaiting = 1;
constexpr uint8_t kStRocketOpening = 2;
constexpr uint8_t kStRocketTurning = 3;
constexpr uint8_t kStCarrierResting = 0;
constexpr uint8_t kStCarrierHeld = 1;
constexpr uint8_t kStCarrierFlying = 2;
constexpr uint8_t kStCarrierNoRider = 0xFF;
constexpr uint8_t kStRocketSteep = 4;

constexpr float kStRocketBoardReach = 60.0f;
constexpr float kStRocketGripStep = 0.5f;
constexpr float kStRocketRiseStep = 0.5f;
constexpr float kStRocketRiseTop = 8.0f;
constexpr float kStRocketOpenStep = 3.0f;
constexpr float kStRocketOpened = 7.0f;
constexpr int32_t kStRocketTurnStep = 0x300;
constexpr float kStRocketSpeed = 9.0f;
constexpr int32_t kStRocketArmedSound = 0x1005;
constexpr int32_t kStRocketThrustSound = 0x1019;
constexpr uint32_t kStRocketVibrateEvery = 19;

// The object-list row "STROCKET".
void LoadStRocket(Task* task);
void StRocketExec(Task* task);
void StRocketDisplay(Task* task);
// The base's destructor: the common launcher's (it removes the solid, frees
// the children, the carrier among them, then the record, clearing the slot).
inline constexpr TaskCallback StRocketDestructor = &RocketLauncherDestructor;
void LoadStRocketCarrier(Task* task);
void StRocketCarrierExec(Task* task);
void StRocketCarrierDisplay(Task* task);

// The base's record (null for any other task) and its carrier's base (null
// when none).
RocketWork* StRocketWorkOf(const Task* task);
Task* StRocketBaseOf(const Task* carrier);

// Bit p set once player p has flown on a carrier (set by the carriers each
// flight frame with their rider); the stage module clears it when the stage
// starts.
extern uint8_t StRocketFlownRiders;

}  // namespace stg30
