// Small helpers the characters' action state machines share: setting and
// clearing a player's object flags (src/player/player_flags.h), switching to
// an action with its motion, and the pad records of the player's number.
#pragma once
#include <cstdint>

#include "src/player/player.h"
#include "src/player/player_input.h"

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

}  // namespace player_kit
