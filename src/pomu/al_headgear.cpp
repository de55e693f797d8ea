#include "src/pomu/al_headgear.h"

#include <cstdlib>

#include "platform/crt.h"
#include "port/vx_math.h"
#include "src/kernel/task.h"
#include "src/land/c_colli.h"
#include "src/player/move_work.h"
#include "src/player/player.h"
#include "src/pomu/al_behavior.h"
#include "src/pomu/al_eat.h"
#include "src/pomu/al_garden_save.h"
#include "src/pomu/al_items.h"
#include "src/pomu/al_shape.h"
#include "src/pomu/al_world.h"
#include "src/pomu/pomu_mode.h"
#include "src/pomu/pomu_work.h"
#include "src/sound/sound.h"

namespace {

constexpr int32_t kHatTurnStep = 1536;
constexpr int32_t kHatFacing = 182;
constexpr uint16_t kHatHeldLink = 0x2;
constexpr int32_t kHatThrowAngle = 29127;
constexpr int32_t kHatSoundLook = 24604;

void HatBlend(PomuWork* work, int32_t n, uint16_t frames) {
    if (work->motion.table != nullptr) BlendMotionControlFrames(&work->motion, n, frames);
}

// A carried headgear item touching the creature (its kind-147 shape) that no
// creature holds yet.
Task* HatOffered(Task* creature) {
    CollisionResetHitIterator();
    CollisionHit* hit = CollisionNextHitByPartnerKind(creature, kItemShapeHeadgear);
    Task* item = hit != nullptr ? hit->partner : nullptr;
    if (item == nullptr || item->objectWork == nullptr) return nullptr;
    ALW_Entry* e = ALW_EntryOf(item);
    if (e != nullptr && (e->linkState & kHatHeldLink) != 0) return nullptr;
    return item;
}

// The item the creature holds when the link is mutual, or null.
Task* HatHeldMutually(Task* creature) {
    ALW_Entry* own = ALW_EntryOf(creature);
    ALW_Entry* partner = ALW_GetPartner(creature);
    if (own == nullptr || partner == nullptr || partner->partner != own) return nullptr;
    return partner->task;
}

}  // namespace

int32_t AL_CheckHeadgearOffer(Task* creature) {
    if (PomuWorkOf(creature) == nullptr) return 0;
    const PomuBehaviorFn current = AL_CurrentBehavior(creature);
    if (current == AL_BehaviorApproachHeadgear || current == AL_BehaviorEatFruit) return 0;
    Task* item = HatOffered(creature);
    if (item == nullptr) return 0;
    if (MoveWork* m = GetMoveWork(creature)) m->target = item->objectWork->pos;
    AL_SetBehavior(creature, AL_BehaviorApproachHeadgear, -1);
    return 1;
}

int32_t AL_BehaviorApproachHeadgear(Task* creature) {
    PomuWork* work = PomuWorkOf(creature);
    if (work == nullptr || work->data == nullptr) return kBehaviorDone;
    PomuBehavior* b = &work->behavior;
    if (b->mode == 0) {
        HatBlend(work, 202, 15);
        b->timer = 60;
        b->mode = 1;
    }
    if (std::abs(MoveTurnToTarget(creature, kHatTurnStep)) >= kHatFacing) return kBehaviorContinue;
    if (Task* item = HatOffered(creature)) {
        ReleasePlayerCarriedObject(0, PlayerObjectWorks[0]);
        AL_HoldObject(creature, item);
        AL_SetBehavior(creature, AL_BehaviorLookAtHeadgear, -1);
        const bool wears = (uint32_t(work->data->knowledge) & kHeadgearContactBit) != 0 && work->data->headgear == 0;
        AL_AddBehavior(creature, wears ? AL_BehaviorWearHeadgear : AL_BehaviorThrowHeadgear);
        return kBehaviorContinue;
    }
    if (b->timer <= 0) return kBehaviorDone;
    b->timer -= 1;
    return kBehaviorContinue;
}

int32_t AL_BehaviorLookAtHeadgear(Task* creature) {
    PomuWork* work = PomuWorkOf(creature);
    if (work == nullptr) return kBehaviorDone;
    PomuBehavior* b = &work->behavior;
    if (b->mode == 0) {
        HatBlend(work, 190, 35);
        AL_SetEmotion(creature, 3, 120);
        if (AL_AreaSteady()) PlaySoundEffectAt(&work->object.pos, kHatSoundLook, 0, 0, 110);
        b->timer = 120 + crt::FloatToInt(crt::Rand01() * 60.0f);
        b->mode = 1;
    }
    if (AL_SetHeldObjectPosition(creature) == 0) return kBehaviorDone;
    if (b->timer > 0) b->timer -= 1;
    return b->timer <= 0 ? kBehaviorDone : kBehaviorContinue;
}

int32_t AL_BehaviorWearHeadgear(Task* creature) {
    PomuWork* work = PomuWorkOf(creature);
    if (work == nullptr || work->data == nullptr) return kBehaviorDone;
    PomuBehavior* b = &work->behavior;
    switch (b->mode) {
        case 0:
            if (AL_SetHeldObjectPosition(creature) == 0) return kBehaviorDone;
            HatBlend(work, 199, 35);
            AL_SetEmotion(creature, 1, 120);
            b->mode = 1;
            return kBehaviorContinue;
        case 1: {
            if (AL_SetHeldObjectPosition(creature) == 0) return kBehaviorDone;
            if ((work->motion.flags & kMotionCtlHeld) == 0) return kBehaviorContinue;
            if (Task* item = HatHeldMutually(creature); item != nullptr && item->objectWork != nullptr) {
                work->data->headgear = uint8_t(item->objectWork->ang.x);
                if (ALW_Entry* e = ALW_EntryOf(item)) {
                    if (e->data != nullptr) AL_ClearItemEntry(static_cast<GardenItemEntry*>(e->data));
                    e->data = nullptr;
                }
                ALW_ClearLink(creature);
                FreeTask(item);
            }
            HatBlend(work, 200, 35);
            b->mode = 2;
            return kBehaviorContinue;
        }
        default:
            // The hat is on the head now: the hands hold nothing by design.
            return (work->motion.flags & kMotionCtlHeld) != 0 ? kBehaviorDone : kBehaviorContinue;
    }
}

int32_t AL_BehaviorThrowHeadgear(Task* creature) {
    PomuWork* work = PomuWorkOf(creature);
    if (work == nullptr) return kBehaviorDone;
    PomuBehavior* b = &work->behavior;
    if (AL_SetHeldObjectPosition(creature) == 0) return kBehaviorDone;
    if (b->mode == 0) {
        HatBlend(work, 201, 35);
        b->mode = 1;
        return kBehaviorContinue;
    }
    if ((work->motion.flags & kMotionCtlEnded) == 0) return kBehaviorContinue;
    if (Task* item = HatHeldMutually(creature)) {
        if (MoveWork* m = GetMoveWork(item)) {
            const int32_t a = work->object.ang.y + kHatThrowAngle;
            m->velocity = {0.3f * vxSin(a), 0.7f, 0.3f * vxCos(a)};
        }
    }
    ALW_ClearLink(creature);
    return kBehaviorDone;
}
