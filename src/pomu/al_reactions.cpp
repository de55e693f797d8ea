// The reaction checks the behaviour queue runs before the current behaviour,
// in their fixed order: the water check, the contact checks (the player's
// call, the rolling ball, hats, seeds, fruit, drives and animals, startle
// fields), the held check, petting and hits.
#include "src/pomu/al_move.h"
#include "src/pomu/al_reactions.h"

#include "src/pomu/al_animal_parts.h"
#include "src/pomu/al_behavior.h"
#include "src/pomu/al_eat.h"
#include "src/pomu/al_headgear.h"
#include "src/pomu/al_held.h"
#include "src/pomu/al_param_balloon.h"
#include "src/pomu/al_player_react.h"
#include "src/pomu/al_seed_plant.h"
#include "src/pomu/al_sleep.h"
#include "src/pomu/al_swim.h"
#include "src/pomu/al_world.h"
#include "src/pomu/pomu_standins.h"

int32_t AL_CheckReactions(Task* task) {
    const PomuBehaviorFn current = AL_CurrentBehavior(task);
    if (current == AL_BehaviorEvolve || current == AL_BehaviorLifeEnd) return 0;

    const int32_t water = AL_CheckWater(task);
    int32_t contact = 0;
    if (water == 0 && !AL_IsSleepBehavior(current)) {
        // The contact checks run while the creature is out of deep water and
        // not asleep; a later one that reports replaces an earlier one's
        // reaction. A call heard in range, answered or not, takes the frame:
        // the other contact checks wait.
        contact = AL_CheckPlayerCall(task);
        if (contact == 0) {
            contact |= AL_CheckRollingBall(task);
            contact |= AL_CheckHeadgearOffer(task);
            contact |= AL_CheckSeedOffer(task);
            contact |= AL_CheckFruitTouch(task);
            contact |= AL_CheckAnimalOffer(task);
            contact |= AL_CheckStartleField(task);
        }
    }
    const int32_t held = AL_CheckHeld(task);
    int32_t petted = 0;
    if (held == 0) petted = AL_CheckPetting(task);
    const int32_t hit = AL_CheckPlayerHit(task);

    const bool any = (water | contact | held | petted | hit) != 0;
    if (!any) return 0;
    // A reaction breaks every link the creature had.
    ALW_ClearLink(task);
    if (held == 0 || hit != 0) AL_CloseParamBalloon(task);
    return 1;
}
