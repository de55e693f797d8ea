// The reaction checks the behaviour queue runs before the current behaviour,
// in their fixed order. The water check, the fruit check and the held check
// are real, as are the hat, seed and animal offers; the player's call, the
// rolling ball, startle fields, petting and hits wait for their own parts of the
// garden and find nothing yet (the garden stand-in row counts them).
#include "src/pomu/al_reactions.h"

#include "src/pomu/al_animal_parts.h"
#include "src/pomu/al_behavior.h"
#include "src/pomu/al_behavior_standins.h"
#include "src/pomu/al_eat.h"
#include "src/pomu/al_headgear.h"
#include "src/pomu/al_held.h"
#include "src/pomu/al_param_balloon.h"
#include "src/pomu/al_seed_plant.h"
#include "src/pomu/al_swim.h"
#include "src/pomu/al_world.h"
#include "src/pomu/pomu_standins.h"

namespace {

// The checks not built yet: each finds nothing.
int32_t ReactNothing() { return 0; }

}  // namespace

int32_t AL_CheckReactions(Task* task) {
    const PomuBehaviorFn current = AL_CurrentBehavior(task);
    if (current == AL_BehaviorEvolve || current == AL_BehaviorLifeEnd) return 0;
    CallGardenStandIn(kStandInCheckReactions);

    const int32_t water = AL_CheckWater(task);
    int32_t contact = 0;
    if (water == 0) {
        // The sleep behaviours that skip these checks are not built yet, so
        // the contact checks run whenever the creature is out of deep water;
        // a later one that reports replaces an earlier one's reaction.
        contact |= ReactNothing();  // the player's call
        contact |= ReactNothing();  // the rolling ball
        contact |= AL_CheckHeadgearOffer(task);
        contact |= AL_CheckSeedOffer(task);
        contact |= AL_CheckFruitTouch(task);
        contact |= AL_CheckAnimalOffer(task);
        contact |= ReactNothing();  // a startle field
    }
    const int32_t held = AL_CheckHeld(task);
    int32_t petted = 0;
    if (held == 0) petted = ReactNothing();
    const int32_t hit = ReactNothing();

    const bool any = (water | contact | held | petted | hit) != 0;
    if (!any) return 0;
    // A reaction breaks every link the creature had.
    ALW_ClearLink(task);
    if (held == 0 || hit != 0) AL_CloseParamBalloon(task);
    return 1;
}
