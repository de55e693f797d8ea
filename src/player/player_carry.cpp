#include "src/player/player_carry.h"

#include <cmath>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "port/vx_math.h"
#include "src/land/c_colli.h"
#include "src/player/player_action_kit.h"
#include "src/player/player_actions.h"
#include "src/player/player_hooks.h"
#include "src/player/player_input.h"
#include "src/player/player_physics.h"
#include "src/player/player_service.h"
#include "src/sound/sound.h"
#include "src/player/stage_clear.h"

namespace {

constexpr uint16_t kContactHeld = 0x0200;

bool IsThrowMotion(int16_t motion) { return (motion >= 49 && motion <= 52) || motion == 73; }

}  // namespace

void CheckPlayerCarriedObject(ObjectWork* object, PlayerWork* work) {
    if (object == nullptr || work == nullptr || work->carriedObject == nullptr) return;
    if ((GetPlayerContactObjectFlags(work, object) & kContactHeld) != 0) return;
    const CollisionRecord* record = object->collision;
    if (record != nullptr && record->hits[0].partner != nullptr && record->hits[0].partner == work->carriedObject)
        return;
    DropPlayerCarriedObject(object, work);
    if (work->carriedObject != nullptr) return;
    if ((object->flags & (kPlayerFlagOnGround | kPlayerFlagHeld)) != 0) {
        SetPlayerStandAction(object, work, PlayerVelocityWorks[work->playerNumber & 7]);
    } else {
        object->action = kActionFall;
        work->motion.requested = 15;
    }
}

void PlaceCarriedObjectAtHands(PlayerWork* work, ObjectWork* object) {
    if (work == nullptr || object == nullptr || work->carriedObject == nullptr) return;
    if ((GetPlayerContactObjectFlags(work, object) & kContactHeld) == 0) return;
    ObjectWork* carried = work->carriedObject->objectWork;
    if (carried == nullptr) return;
    const VxVector* nodes = work->draw.nodes;
    if (IsThrowMotion(work->motion.requested)) {
        carried->pos = VecAdd(VecAdd(nodes[0], VecScale(nodes[kBodyPointFirstDirection0], 2.5f)),
                              VecScale(nodes[kBodyPointSecondDirection0], 1.2f));
        return;
    }
    VxVector position = VecScale(VecAdd(nodes[0], nodes[1]), 0.5f);
    const VxVector sum = VecAdd(nodes[kBodyPointSecondDirection0], nodes[kBodyPointSecondDirection1]);
    const float length = std::sqrt(sum.x * sum.x + sum.y * sum.y + sum.z * sum.z);
    if (length > 0.0f) position = VecAdd(position, VecScale(sum, 1.2f / length));
    carried->pos = position;
}

void MovePlayerFreely(ObjectWork* object, PlayerWork* work) {
    if (object == nullptr || work == nullptr) return;
    const int32_t player = work->playerNumber & 7;
    const ControlRecord& control = ControlRecords[player];
    if ((control.pressed & input_bits::kB) != 0) {
        PlacePlayerAtStart(player);
        return;
    }
    const int32_t x = control.stickX, y = control.stickY;
    if (x >= -14 && x <= 14 && y >= -14 && y <= 14) return;
    if ((control.held & input_bits::kX) != 0) {
        object->pos.y -= float(y > 0 ? 1 : (y < 0 ? -1 : 0)) * 5.0f;
        return;
    }
    int32_t yaw = 0;
    cameras::AnglesForPlayer(player, nullptr, &yaw);
    const int32_t stickAngle = crt::FloatToInt(std::atan2(float(y), float(x)) * kRadiansToAngleF);
    const int32_t heading = -yaw - stickAngle;
    object->pos.x += vxCos(heading) * 5.0f;
    object->pos.z += vxSin(heading) * 5.0f;
}

// ---------------------------------------------------------------------------
// Lifting, picking up and throwing

namespace {

constexpr int32_t kSoundLift = 0x2004;
constexpr int32_t kSoundThrow = 0x8007;

void ClearFlags(ObjectWork* object, uint16_t bits) { object->flags = uint16_t(object->flags & ~bits); }
void SetFlags(ObjectWork* object, uint16_t bits) { object->flags = uint16_t(object->flags | bits); }

void Hook(void (*hook)(const ObjectWork*, const PlayerWork*), const ObjectWork* object, const PlayerWork* work) {
    if (hook != nullptr) hook(object, work);
}

// Without a carried object: clears the carrying flag (1 when it was set);
// -1 when an object is carried.
int32_t NothingCarried(ObjectWork* object, PlayerWork* work) {
    if (work->carriedObject != nullptr) return -1;
    if (player_kit::Carrying(object)) {
        ClearFlags(object, kPlayerFlagCarrying);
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

// The attached object becomes the carried one.
void TakeIntoHands(ObjectWork* object, PlayerWork* work, uint16_t carriedFlags, const CarryActionStyle& style) {
    Hook(style.onTake, object, work);
    PlaySoundEffect(kSoundLift, 0, 0, 0);
    work->carriedObject = work->attachedObject;
    if (work->carriedObject != nullptr && work->carriedObject->objectWork != nullptr)
        SetFlags(work->carriedObject->objectWork, carriedFlags);
    ClearFlags(object, 0x8);
    SetFlags(object, kPlayerFlagCarrying);
}

// The carried object thrown with a world velocity from a local direction.
void ReleaseThrown(ObjectWork* object, PlayerWork* work, VxVector local, const CarryActionStyle& style) {
    Task* carried = work->carriedObject;
    VectorToObjectWorld(&local, object);
    if (carried->velocityWork != nullptr) PlayerVelocityOf(carried->velocityWork)->velocity = local;
    if (carried->objectWork != nullptr) ClearFlags(carried->objectWork, kObjectHeld);
    ClearFlags(object, kPlayerFlagCarrying);
    work->carriedObject = nullptr;
    Hook(style.onThrow, object, work);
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

int32_t UpdateCarryLift(ObjectWork* object, PlayerVelocityWork* velocity, PlayerWork* work,
                        const CarryActionStyle& style) {
    KeepPlayerAtAttachRadius(velocity, object, work);
    if (work->motion.frame < style.liftFrame) return 0;
    const int32_t flags = GetPlayerContactObjectFlags(work, object);
    if (flags != 0 && (flags & kContactHeld) != 0 && GetSurfaceDirectionClass(work, object) == 4) {
        object->action = 21;
        TakeIntoHands(object, work, kObjectHeld, style);
        return 1;
    }
    ReturnToStanding(object, velocity, work);
    return 0;
}

int32_t UpdateCarryPickUp(ObjectWork* object, PlayerVelocityWork* velocity, PlayerWork* work,
                          const CarryActionStyle& style) {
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
        if (!player_kit::Carrying(object)) {
            if ((flags & 0x1000) != 0 && GetSurfaceDirectionClass(work, object) == 4) {
                TakeIntoHands(object, work, kObjectHeld | kContactHeld, style);
                if (work->carriedObject != nullptr && work->carriedObject->objectWork != nullptr)
                    work->carriedObject->objectWork->kind = 10;
            } else {
                ReturnToStanding(object, velocity, work);
            }
        } else if (flags == 0) {
            ReturnToStanding(object, velocity, work);
        }
    } else if (current == 35) {
        if ((GetPlayerContactObjectFlags(work, object) & kContactHeld) != 0) {
            object->action = 21;
            return 1;
        }
    }
    return 0;
}

int32_t UpdateCarryThrow(ObjectWork* object, PlayerWork* work, const CarryActionStyle& style) {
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
        ReleaseThrown(object, work, AimAt(object->pos, ShapeCentre(target->object)), style);
        return 1;
    }
    if ((motion == 50 && frame >= 3.0f) || (motion == 52 && frame >= 2.0f)) {
        ReleaseThrown(object, work, VxVector{2.0f, 0.8f, 0.0f}, style);
        return 1;
    }
    if (motion == 53 && frame <= style.setDownFrame) {
        ObjectWork* carried = work->carriedObject->objectWork;
        if (carried != nullptr) {
            if (style.setDownFreesObject) ClearFlags(carried, kObjectHeld);
            PlaceCarriedObjectInFront(work, carried, object);
        }
        ClearFlags(object, kPlayerFlagCarrying);
        work->carriedObject = nullptr;
        Hook(style.onSetDown, object, work);
        return 1;
    }
    return 0;
}

int32_t UpdateCarryRideThrow(Task* task, ObjectWork* object, PlayerWork* work, const CarryActionStyle& style) {
    const int32_t none = NothingCarried(object, work);
    if (none >= 0) return none;
    if (work->motion.requested != 73 || work->motion.frame < 7.0f) return 0;
    CollisionResetHitIterator();
    const CollisionHit* hit = task != nullptr ? CollisionNextHitByPartnerKind(task, 1) : nullptr;
    const ObjectWork* carried = work->carriedObject->objectWork;
    if (hit != nullptr && hit->partner != nullptr && hit->partner->objectWork != nullptr && carried != nullptr) {
        const ObjectWork* partner = hit->partner->objectWork;
        VxVector centre = partner->pos;
        const CollisionRecord* record = partner->collision;
        if (record != nullptr && record->shapes != nullptr && hit->partnerShape < record->shapeCount)
            CollisionShapeCenter(partner, &record->shapes[hit->partnerShape], &centre);
        ReleaseThrown(object, work, AimAt(carried->pos, centre), style);
    } else {
        ReleaseThrown(object, work, VxVector{2.0f, 0.8f, 0.0f}, style);
    }
    return 1;
}

void RecordPlayerBodyPoint(PlayerWork* work, int point, VxMatrix* inverseView) {
    VxMatrix* current = vxCurrentMatrix();
    if (current == nullptr || work == nullptr || point < 0 || point >= kBodyPointCount) return;
    auto toWorld = [&](const VxVector& local, bool isPoint, VxVector* out) {
        VxVector view;
        if (isPoint) {
            vxTransformPoint(current, &view, &local);
            vxTransformPoint(inverseView, out, &view);
        } else {
            vxTransformVector(&local, &view, current);
            vxTransformVector(&view, out, inverseView);
        }
    };
    VxVector* nodes = work->draw.nodes;
    toWorld(VxVector{0.0f, 0.0f, 0.0f}, true, &nodes[point]);
    switch (point) {
        case 0:
            toWorld(VxVector{0.0f, 0.0f, 1.0f}, false, &nodes[kBodyPointFirstDirection0]);
            toWorld(VxVector{0.0f, -1.0f, 0.0f}, false, &nodes[kBodyPointSecondDirection0]);
            break;
        case 1:
            toWorld(VxVector{0.0f, 0.0f, -1.0f}, false, &nodes[kBodyPointFirstDirection1]);
            toWorld(VxVector{0.0f, -1.0f, 0.0f}, false, &nodes[kBodyPointSecondDirection1]);
            break;
        case 2:
        case 3:
            toWorld(VxVector{0.0f, -1.0f, 0.0f}, false, &nodes[BodyPointDirection(point)]);
            work->frameWord |= kPlayerFootstepFlag;
            break;
        default: toWorld(VxVector{1.0f, 0.0f, 0.0f}, false, &nodes[BodyPointDirection(point)]); break;
    }
}
