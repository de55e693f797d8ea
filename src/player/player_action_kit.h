// Small helpers the characters' action state machines share: the bits of a
// player's object flags, setting and clearing them, switching to an action
// with its motion, and the pad records of the player's number.
#pragma once
#include <cstdint>

#include "src/player/player.h"
#include "src/player/player_input.h"

namespace player_kit {

constexpr uint16_t kFlagBall = 0x0100;
constexpr uint16_t kFlagCharged = 0x0200;
constexpr uint16_t kFlagAttacking = 0x0400;
constexpr uint16_t kFlagCarrying = 0x0800;
constexpr uint16_t kFlagRequest = 0x1000;
constexpr uint16_t kFlagAutoSteer = 0x2000;
constexpr uint16_t kFlagNoControl = 0x4000;
constexpr uint16_t kFlagHurt = 0x8000;
constexpr uint16_t kBallPair = kFlagBall | kFlagAttacking;                     // 0x0500
constexpr uint16_t kClearFlags = kFlagBall | kFlagAttacking | kFlagAutoSteer;  // 0x2500

inline void Set(ObjectWork* o, uint16_t bits) { o->flags = uint16_t(o->flags | bits); }
inline void Clear(ObjectWork* o, uint16_t bits) { o->flags = uint16_t(o->flags & ~bits); }
inline void Go(ObjectWork* o, PlayerWork* w, uint8_t action, int16_t motion) {
    o->action = action;
    w->motion.requested = motion;
}
// Standing on the ground or held on it.
inline bool OnGround(const ObjectWork* o) { return (o->flags & 0x3) != 0; }
inline bool Carrying(const ObjectWork* o) { return (o->flags & kFlagCarrying) != 0; }
inline const ActionButtonBytes& Buttons(const PlayerWork* w) { return ActionButtons[w->playerNumber & 1]; }
inline const ControlRecord& Control(const PlayerWork* w) { return ControlRecords[w->playerNumber & 7]; }
inline bool StickFlicked(const PlayerWork* w) { return StickPushed[w->playerNumber & 7] != 0; }

}  // namespace player_kit
