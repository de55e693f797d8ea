// Small helpers the characters' action state machines share: setting and
// clearing a player's object flags (src/player/player_flags.h), switching to
// an action with its motion, the pad records and the stick of the player's
// number, and the motion controller's state.
#pragma once
#include <cstdint>

#include "src/player/player.h"
#include "src/player/player_input.h"
#include "src/player/player_move.h"
#include "src/player/player_path.h"
#include "src/player/player_physics.h"
#include "src/player/player_service.h"
#include "src/player/playersub.h"

namespace player_kit {

inline void Set(ObjectWork* o, uint16_t bits) { o->flags = uint16_t(o->flags | bits); }
inline void Clear(ObjectWork* o, uint16_t bits) { o->flags = uint16_t(o->flags & ~bits); }
inline void Go(ObjectWork* o, PlayerWork* w, uint8_t action, int16_t motion) {
    o->action = action;
    w->motion.requested = motion;
}
// Standing on the ground or held on it.
inline bool OnGround(const ObjectWork* o) { return (o->flags & kPlayerFlagsGrounded) != 0; }
inline bool Carrying(const ObjectWork* o) { return (o->flags & kPlayerFlagCarrying) != 0; }
inline const ActionButtonBytes& Buttons(const PlayerWork* w) { return ActionButtons[w->playerNumber & 1]; }
inline const ControlRecord& Control(const PlayerWork* w) { return ControlRecords[w->playerNumber & 7]; }
inline bool StickFlicked(const PlayerWork* w) { return StickPushed[w->playerNumber & 7] != 0; }
inline float StickMagnitude(const PlayerWork* w) { return AnalogInput[w->playerNumber & 7].magnitude; }
// Stick input that counts: not under no control, a non-zero magnitude, and
// auto-steer or a zero no-control timer.
inline bool StickCounts(const ObjectWork* o, const PlayerWork* w) {
    if ((o->flags & kPlayerFlagNoControl) != 0 || AnalogInput[w->playerNumber & 7].magnitude == 0.0f) return false;
    return (o->flags & kPlayerFlagAutoRun) != 0 || w->noControlTimer == 0;
}
inline bool StickAway(const ObjectWork* o, const PlayerWork* w) { return IsStickAwayFromFacing(o, w) != 0; }
inline bool MotionIs(const PlayerWork* w, int16_t m) { return w->motion.requested == m; }
inline bool MotionEnded(const PlayerWork* w) { return (w->motion.flags & kMotionEnded) != 0; }
// The body takes the tilt (X and Z) of the velocity work's target angles.
inline void TakeTargetTilt(ObjectWork* o, PlayerVelocityWork* v) {
    const PlayerVelocity* pv = PlayerVelocityOf(v);
    o->ang.x = pv->target.x;
    o->ang.z = pv->target.z;
}
// One move step: the speed integrated, the body moved with its collision and
// the local speed taken back from the world velocity.
inline void StepMove(ObjectWork* o, PlayerVelocityWork* v, PlayerWork* w) {
    IntegratePlayerSpeed(o, w, v);
    PlayerCollideAndMove(o, v, w);
    UpdatePlayerSpeedFromVelocity(o, v, w);
}
// The same on an object, pushing it when it is pushable (contact flag 0x400).
inline void StepMoveOnObject(ObjectWork* o, PlayerVelocityWork* v, PlayerWork* w) {
    const bool pushable = (GetPlayerContactObjectFlags(w, o) & 0x400) != 0;
    IntegratePlayerSpeedOnObject(o, w, v, pushable, nullptr);
    PlayerCollideAndMove(o, v, w);
    UpdatePlayerSpeedFromVelocity(o, v, w);
}
// In the air: upright to the gravity, then a turn toward the target angle or,
// when there is none to make, the air acceleration.
inline void AirTurnOrAccel(ObjectWork* o, PlayerVelocityWork* v, PlayerWork* w) {
    AlignPlayerToGravityInAir(o, w);
    if (TurnPlayerTowardTarget(o, v, w) == 0) CalcPlayerAirAccel(w, o, v);
}

}  // namespace player_kit
