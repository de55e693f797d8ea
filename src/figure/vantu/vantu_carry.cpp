// The hero family's lifting, picking up and throwing: the scientist's object
// actions with the family's own timing and sounds (a grunt by character kind
// at the player's position, then the common lift or throw sound; no voices).
#include <cmath>

#include "platform/crt.h"
#include "src/c_colli.h"
#include "src/figure/vantu/vantu.h"
#include "src/figure/vantu/vantu_support.h"
#include "src/game_flow.h"
#include "src/player.h"
#include "src/player_actions.h"
#include "src/player_physics.h"
#include "src/player_service.h"
#include "src/sound.h"
#include "src/task.h"

namespace {

constexpr uint16_t kFlagHeldObject = 0x8000;
constexpr int32_t kSoundLift = 0x2004;
constexpr int32_t kSoundThrow = 0x8007;

bool Carrying(const ObjectWork* object) { return (object->flags & kPlayerFlagCarrying) != 0; }
void Clear(ObjectWork* object, uint16_t bits) { object->flags = uint16_t(object->flags & ~bits); }
void Set(ObjectWork* object, uint16_t bits) { object->flags = uint16_t(object->flags | bits); }

// The grunt of a lift or a throw: kinds 0 and 1 only, none in stage 31.
void Grunt(const ObjectWork* object, const PlayerWork* work, bool throwing) {
    if (CurrentStage == 31) return;
    int32_t effect = -1;
    if (work->kind == kVantuKindHero) effect = throwing ? 0x3005 : 0x3004;
    else if (work->kind == kVantuKindRival) effect = throwing ? 0x3017 : 0x3016;
    if (effect >= 0) PlaySoundEffectAt(&object->pos, effect, 0, 0, 127);
}

// Without a carried object: clears the carrying flag (1 when it was set);
// -1 when an object is carried.
int32_t NothingCarried(ObjectWork* object, PlayerWork* work) {
    if (work->carriedObject != nullptr) return -1;
    if (Carrying(object)) {
        Clear(object, kPlayerFlagCarrying);
        return 1;
    }
    return 0;
}

void ReturnToStanding(ObjectWork* object, PlayerVelocityWork* velocity, PlayerWork* work) {
    if (IsPlayerPosing(object, work)) return;
    object->action = 0;
    work->holdTimer = 0;
    SetPlayerStandMotion(object, velocity, work);
}

// The object in reach becomes the carried one.
void TakeIntoHands(ObjectWork* object, PlayerWork* work, uint16_t carriedFlags) {
    Grunt(object, work, false);
    PlaySoundEffect(kSoundLift, 0, 0, 0);
    work->carriedObject = work->attachedObject;
    if (work->carriedObject != nullptr && work->carriedObject->objectWork != nullptr)
        Set(work->carriedObject->objectWork, carriedFlags);
    Clear(object, 0x8);
    Set(object, kPlayerFlagCarrying);
}

// The carried object thrown with a world velocity from a local direction.
void ReleaseThrown(ObjectWork* object, PlayerWork* work, VxVector local) {
    Task* carried = work->carriedObject;
    VectorToObjectWorld(&local, object);
    if (carried->velocityWork != nullptr) PlayerVelocityOf(carried->velocityWork)->velocity = local;
    if (carried->objectWork != nullptr) Clear(carried->objectWork, kFlagHeldObject);
    Clear(object, kPlayerFlagCarrying);
    work->carriedObject = nullptr;
    Grunt(object, work, true);
    PlaySoundEffect(kSoundThrow, 0, 0, 0);
}

// Toward a point: the horizontal length and the height difference, normalised
// and scaled by 3.
VxVector AimAt(const VxVector& from, const VxVector& to) {
    const float dx = to.x - from.x, dy = to.y - from.y, dz = to.z - from.z;
    const float h = std::sqrt(dx * dx + dz * dz);
    VxVector v{h, dy, 0.0f};
    const float length = std::sqrt(h * h + dy * dy);
    if (length > 0.0f) v = {v.x * 3.0f / length, v.y * 3.0f / length, 0.0f};
    return v;
}

VxVector ShapeCentre(const ObjectWork* target) {
    const CollisionRecord* record = target->collision;
    if (record == nullptr || record->shapes == nullptr || record->shapeCount == 0) return target->pos;
    VxVector out;
    CollisionShapeCenter(target, &record->shapes[0], &out);
    return out;
}

}  // namespace

int32_t UpdateVantuLift(ObjectWork* object, PlayerVelocityWork* velocity, PlayerWork* work, VantuWork*) {
    KeepPlayerAtAttachRadius(velocity, object, work);
    if (work->motion.frame < 2.0f) return 0;
    const int32_t flags = GetPlayerContactObjectFlags(work, object);
    if (flags != 0 && (flags & 0x200) != 0 && GetSurfaceDirectionClass(work, object) == 4) {
        object->action = 21;
        Grunt(object, work, false);
        PlaySoundEffect(kSoundLift, 0, 0, 0);
        work->carriedObject = work->attachedObject;
        if (work->carriedObject != nullptr && work->carriedObject->objectWork != nullptr)
            Set(work->carriedObject->objectWork, kFlagHeldObject);
        Clear(object, 0x8);
        Set(object, kPlayerFlagCarrying);
        return 1;
    }
    ReturnToStanding(object, velocity, work);
    return 0;
}

int32_t UpdateVantuPickUp(ObjectWork* object, PlayerVelocityWork* velocity, PlayerWork* work, VantuWork*) {
    KeepPlayerAtAttachRadius(velocity, object, work);
    PlayerMotionControl& c = work->motion;
    const int16_t current = c.current;
    if (current == 70) {
        const float speed = c.rows != nullptr ? c.rows[70].frameSpeed : 0.0f;
        if (c.frame < speed && (HasUsableStick(object, work) || float(crt::rand()) / 32768.0f < 0.1f)) {
            c.requested = 79;
            c.next = 35;
        }
    } else if (current == 79) {
        const int32_t flags = GetPlayerContactObjectFlags(work, object);
        if (!Carrying(object)) {
            if ((flags & 0x1000) != 0 && GetSurfaceDirectionClass(work, object) == 4) {
                TakeIntoHands(object, work, 0x8200);
                if (work->carriedObject != nullptr && work->carriedObject->objectWork != nullptr)
                    work->carriedObject->objectWork->kind = 10;
            } else {
                ReturnToStanding(object, velocity, work);
            }
        } else if (flags == 0) {
            ReturnToStanding(object, velocity, work);
        }
    } else if (current == 35) {
        if ((GetPlayerContactObjectFlags(work, object) & 0x200) != 0) {
            object->action = 21;
            return 1;
        }
    }
    return 0;
}

int32_t UpdateVantuThrow(ObjectWork* object, PlayerVelocityWork*, PlayerWork* work, VantuWork*) {
    const int32_t none = NothingCarried(object, work);
    if (none >= 0) return none;
    const int16_t motion = work->motion.requested;
    const float frame = work->motion.frame;
    if ((motion == 49 && frame >= 3.0f) || (motion == 51 && frame >= 2.0f)) {
        const int p = work->playerNumber;
        if (p < 0 || p > 1) return 0;
        const CollisionNearEntry* list = PlayerNearOther[p];
        if (PlayerNearOtherCount[p] == 0 || list[0].object == nullptr) return 0;
        const CollisionNearEntry* target = &list[0];
        for (int i = 1; i < PlayerNearOtherCount[p] && list[i].object != nullptr; ++i) {
            const ObjectWork* candidate = list[i].object;
            const CollisionRecord* record = candidate->collision;
            if (record == nullptr || (record->collisionClass != 2 && record->collisionClass != 3)) continue;
            if (candidate->kind == 10) continue;
            if (list[i].squaredDistance < target->squaredDistance) target = &list[i];
        }
        ReleaseThrown(object, work, AimAt(object->pos, ShapeCentre(target->object)));
        return 1;
    }
    if ((motion == 50 && frame >= 3.0f) || (motion == 52 && frame >= 2.0f)) {
        ReleaseThrown(object, work, VxVector{2.0f, 0.8f, 0.0f});
        return 1;
    }
    if (motion == 53 && frame <= 2.0f) {
        ObjectWork* carried = work->carriedObject->objectWork;
        if (carried != nullptr) {
            Clear(carried, kFlagHeldObject);
            PlaceCarriedObjectInFront(work, carried, object);
        }
        Clear(object, kPlayerFlagCarrying);
        work->carriedObject = nullptr;
        return 1;
    }
    return 0;
}

int32_t UpdateVantuRideThrow(ObjectWork* object, PlayerVelocityWork*, PlayerWork* work, VantuWork*) {
    const int32_t none = NothingCarried(object, work);
    if (none >= 0) return none;
    if (work->motion.requested != 73 || work->motion.frame < 7.0f) return 0;
    Task* task = PlayerTasks[work->playerNumber & 7];
    CollisionResetHitIterator();
    const CollisionHit* hit = task != nullptr ? CollisionNextHitByPartnerKind(task, 1) : nullptr;
    const ObjectWork* carried = work->carriedObject->objectWork;
    if (hit != nullptr && hit->partner != nullptr && hit->partner->objectWork != nullptr && carried != nullptr) {
        const ObjectWork* partner = hit->partner->objectWork;
        VxVector centre = partner->pos;
        const CollisionRecord* record = partner->collision;
        if (record != nullptr && record->shapes != nullptr && hit->partnerShape < record->shapeCount)
            CollisionShapeCenter(partner, &record->shapes[hit->partnerShape], &centre);
        ReleaseThrown(object, work, AimAt(carried->pos, centre));
    } else {
        ReleaseThrown(object, work, VxVector{2.0f, 0.8f, 0.0f});
    }
    return 1;
}
