// The hero family's lifting, picking up and throwing: the common carry
// actions with the family's own timing and sounds (a grunt by character kind
// at the player's position before the common lift or throw sound; no voices).
#include "src/figure/vantu/vantu.h"
#include "src/figure/vantu/vantu_support.h"
#include "src/kernel/game_flow.h"
#include "src/player/player.h"
#include "src/player/player_carry.h"
#include "src/sound/sound.h"
#include "src/kernel/task.h"

namespace {

// The grunt of a lift or a throw: kinds 0 and 1 only, none in stage 31.
void Grunt(const ObjectWork* object, const PlayerWork* work, bool throwing) {
    if (CurrentStage == 31) return;
    int32_t effect = -1;
    if (work->kind == kVantuKindHero) effect = throwing ? 0x3005 : 0x3004;
    else if (work->kind == kVantuKindRival) effect = throwing ? 0x3017 : 0x3016;
    if (effect >= 0) PlaySoundEffectAt(&object->pos, effect, 0, 0, 127);
}

void LiftGrunt(const ObjectWork* object, const PlayerWork* work) { Grunt(object, work, false); }
void ThrowGrunt(const ObjectWork* object, const PlayerWork* work) { Grunt(object, work, true); }

// Hold from frame 2; the set-down acts up to frame 2 and lets go of the
// object.
constexpr CarryActionStyle kVantuCarry = {2.0f, 2.0f, true, LiftGrunt, ThrowGrunt, nullptr};

}  // namespace

int32_t UpdateVantuLift(ObjectWork* object, PlayerVelocityWork* velocity, PlayerWork* work, VantuWork*) {
    return UpdateCarryLift(object, velocity, work, kVantuCarry);
}

int32_t UpdateVantuPickUp(ObjectWork* object, PlayerVelocityWork* velocity, PlayerWork* work, VantuWork*) {
    return UpdateCarryPickUp(object, velocity, work, kVantuCarry);
}

int32_t UpdateVantuThrow(ObjectWork* object, PlayerVelocityWork*, PlayerWork* work, VantuWork*) {
    return UpdateCarryThrow(object, work, kVantuCarry);
}

int32_t UpdateVantuRideThrow(ObjectWork* object, PlayerVelocityWork*, PlayerWork* work, VantuWork*) {
    return UpdateCarryRideThrow(PlayerTasks[work->playerNumber & 7], object, work, kVantuCarry);
}
