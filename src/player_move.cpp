#include "src/player_move.h"

#include <cmath>

#include "platform/crt.h"
#include "src/c_colli.h"
#include "src/game_flow.h"
#include "src/land.h"
#include "src/landcoll.h"
#include "src/player_input.h"
#include "src/player_physics.h"
#include "src/player_service.h"

namespace {

constexpr int kMoveEntryMax = 31;
// cos of 0x2C00 (about 62 degrees): a contact normal within it of the up
// vector is floor.
const float kFloorCos = float(std::cos(0x2C00 * 3.14159265358979 / 32768.0));
const float kHeadOnCos = float(std::cos(4096 * 3.14159265358979 / 32768.0));

VxVector Add(const VxVector& a, const VxVector& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
VxVector Sub(const VxVector& a, const VxVector& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
VxVector Scale(const VxVector& a, float k) { return {a.x * k, a.y * k, a.z * k}; }
float Dot(const VxVector& a, const VxVector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
float Length(const VxVector& a) { return std::sqrt(Dot(a, a)); }
VxVector Unit(const VxVector& a) {
    const float l = Length(a);
    return l > 0.0f ? Scale(a, 1.0f / l) : VxVector{0.0f, 0.0f, 0.0f};
}

int32_t Heading(const VxVector& d) { return crt::FloatToInt(std::atan2(d.z, d.x) * 10430.378f); }

Task* LastSolidHit(ObjectWork* object, bool pushable) {
    const CollisionRecord* record = object->collision;
    if (record == nullptr || (record->flags & 0x14) != 0x14 || (object->flags & 0x0004) != 0) return nullptr;
    Task* found = nullptr;
    for (const CollisionHit& hit : record->hits) {
        if (hit.partner == nullptr || hit.partnerShape == 0xFF || hit.partner->objectWork == nullptr) continue;
        const CollisionRecord* partner = hit.partner->objectWork->collision;
        if (partner == nullptr || (partner->flags & 0x4) == 0 || partner->shapes == nullptr ||
            hit.partnerShape >= partner->shapeCount)
            continue;
        const CollisionShape& shape = partner->shapes[hit.partnerShape];
        if (pushable ? (shape.classMask & 0x01) != 0 : (shape.flags & 0x2000) == 0) found = hit.partner;
    }
    return found;
}

const CollisionShape* PartnerShapeOf(ObjectWork* object, Task* partner) {
    const CollisionRecord* record = object->collision;
    for (const CollisionHit& hit : record->hits) {
        if (hit.partner != partner) continue;
        const CollisionRecord* p = partner->objectWork->collision;
        return hit.partnerShape < p->shapeCount ? &p->shapes[hit.partnerShape] : nullptr;
    }
    return nullptr;
}

// The object stage: solid objects met through the collision hits.
int32_t CollideWithObjects(ObjectWork* object, PlayerVelocity* v, PlayerWork* work) {
    Task* partner = FindPlayerPushableHit(object);
    if (partner == nullptr) return kPlayerMoveFree;
    VxVector n = (object->collision->flags & 0x4) != 0 ? object->collision->contactNormal : VxVector{};
    if (CurrentStage == 90) n.y = 0.0f;
    n = Unit(n);
    work->wallNormal = n;
    const float k = Dot(Unit(v->velocity), n);
    const CollisionShape* shape = PartnerShapeOf(object, partner);
    const bool kind16 = shape != nullptr && shape->kind == 16;
    const float vx = work->localSpeed.x;
    if (vx >= 15.0f && !kind16) {
        work->localSpeed = {0.0f, 0.0f, 0.0f};
        v->velocity = {0.0f, 0.0f, 0.0f};
        return kPlayerMoveStopped;
    }
    if (vx >= work->physics.wallStopSpeed && k < -0.98f && !kind16) {
        v->velocity.x = 0.0f;
        v->velocity.z = 0.0f;
        return kPlayerMoveStopped;
    }
    return kPlayerMoveSliding;
}

// Moves the facing by the turn from `from` to `to` about the vertical, then
// turns it round when it lies more than 0x6000 from the target angle.
void FaceAlong(ObjectWork* object, PlayerVelocity* v, const VxVector& from, const VxVector& to) {
    const int32_t turn = int16_t(uint16_t(Heading(to) - Heading(from)));
    object->ang.y = uint16_t(object->ang.y + turn);
    if (std::abs(int16_t(uint16_t(object->ang.y - v->target.y))) > 0x6000)
        object->ang.y = uint16_t(object->ang.y + 0x8000);
    v->target.y = object->ang.y;
}

struct LandMove {
    VxVector displacement{};  // push-outs of the accepted contacts
    VxVector move{};          // the move that remains
    bool floor = false;
    uint32_t floorAttributes = 0;
    int32_t floorAngleX = 0, floorAngleZ = 0;
    VxVector floorNormal{};
    void* floorObject = nullptr;
    Task* floorOwner = nullptr;
    float floorLift = 0.0f;
};

// A wall met: the sphere is put back against it and the move slides along it,
// or stops at speed. Returns the code.
int32_t ResolveWall(ObjectWork* object, PlayerVelocity* v, PlayerWork* work, const LandContact& c, uint32_t attributes,
                    bool grounded, const VxVector& centre, LandMove* m) {
    const VxVector n = c.orientedNormal;
    const float lift = Dot(Sub(c.resolvedCentre, centre), n);
    const float into = Dot(Unit(m->move), n);
    if (into >= 0.0f) {
        // Moving away from it: only an overlap is undone.
        if (lift > 0.0f) m->displacement = Add(m->displacement, Scale(n, lift));
        return kPlayerMoveFree;
    }
    work->wallNormal = n;
    m->displacement = Add(m->displacement, Scale(n, lift));
    const float vx = work->localSpeed.x;
    const bool headOn = -into >= kHeadOnCos;
    int32_t result = kPlayerMoveSliding;
    VxVector tangential = Sub(m->move, Scale(n, Dot(m->move, n)));
    if (grounded) {
        if (vx >= 15.0f && (attributes & 0x1000) == 0) {
            tangential = {0.0f, 0.0f, 0.0f};
            work->localSpeed = {0.0f, 0.0f, 0.0f};
            result = (attributes & 0x400000) != 0 ? kPlayerMoveStopped : kPlayerMoveSliding;
        } else if (headOn && vx >= work->physics.wallStopSpeed && (attributes & 0x400000) != 0) {
            result = kPlayerMoveStopped;
        }
    } else if (v->velocity.y > 0.0f && n.y < -0.9f) {
        // Rising under an overhang: the up part goes and the hold lift ends.
        tangential.y = 0.0f;
        v->velocity.y = 0.0f;
        work->jumpHold = int16_t(work->physics.jumpHoldFrames);
    }
    if (object->action == 56) {
        tangential = {0.0f, 0.0f, 0.0f};
        work->localSpeed = {0.0f, 0.0f, 0.0f};
    }
    // On the ground the facing follows the slide.
    const VxVector horizontal = {tangential.x, 0.0f, tangential.z};
    if (grounded && Length(m->move) > 0.2f && Length(horizontal) > 0.0f) FaceAlong(object, v, m->move, horizontal);
    m->move = tangential;
    return result;
}

}  // namespace

Task* FindPlayerStandableHit(ObjectWork* object) { return object ? LastSolidHit(object, false) : nullptr; }
Task* FindPlayerPushableHit(ObjectWork* object) { return object ? LastSolidHit(object, true) : nullptr; }

float CalcPlayerGroundReach(const ObjectWork*, const PlayerWork* work, const VxVector& w, uint16_t previousFlags) {
    const PlayerPhysicsParams& P = work->physics;
    const float R = P.groundFollowReach;
    if ((work->previousSurfaceAttributes & 0x100) != 0) return w.y <= 0.0f ? 0.6f * R : 0.2f * R;
    if (work->localSpeed.y > 0.0f) return (previousFlags & 0x2000) != 0 ? R : 0.0f;
    if ((work->surfaceAttributes & 0x8) != 0) return 0.3f * R;
    const VxVector up = {0.0f, 1.0f, 0.0f};
    const float f = -Dot(up, Gravity.direction);
    if ((previousFlags & 0x2000) != 0) return f <= -0.6f ? 1.8f * R : (f <= 0.05f ? 1.65f * R : 1.4f * R);
    const bool grounded = (previousFlags & 0x0001) != 0;
    const float vx = work->localSpeed.x;
    if ((vx >= P.topSpeedBand && grounded) || f <= -0.1f) return R;
    if (f > -0.1f && f < 0.2f) return std::fabs(Unit(w).y) < 0.25f ? 1.5f * R : 0.3f * R;
    if (vx <= P.jogSpeed) return 0.5f * R;
    return grounded ? R * vx / P.topSpeedBand : R;
}

void ApplyPlayerSurfaceAttributes(PlayerWork* work, uint32_t bits, ObjectWork* object) {
    work->surfaceAttributes |= bits;
    const GroundProbe& probe = work->probes[0];
    const PlayerPhysicsParams& byId = PlayerPhysicsTable[uint32_t(work->characterId) % kPlayerPhysicsRows];
    const PlayerPhysicsParams& byKind = PlayerPhysicsTable[uint32_t(work->kind) % kPlayerPhysicsRows];
    const float y = object->pos.y;
    if ((probe.aboveAttributes & 0x0002) != 0 && y + work->physics.bodyHeight < probe.aboveHeight) {
        ApplyStageGravityOverride(work);
        work->physics.gravity *= 0.45f;
        work->physics.verticalDrag = byId.verticalDrag * 1.5f;
        work->physics.groundAcceleration = byKind.groundAcceleration * 0.65f;
    } else if ((probe.aboveAttributes & 0x2000) != 0 && y + work->physics.bodyHeight < probe.aboveHeight) {
        ApplyStageGravityOverride(work);
        work->physics.gravity *= 0.6f;
        work->physics.verticalDrag = byId.verticalDrag * 2.0f;
        work->physics.groundAcceleration = byKind.groundAcceleration * 0.45f;
    } else if ((probe.aboveAttributes & 0x0002) == 0) {
        // Out of the water the two words go back to the table values on
        // every move.
        ApplyStageGravityOverride(work);
        work->physics.verticalDrag = byId.verticalDrag;
        work->physics.groundAcceleration = byKind.groundAcceleration;
    }
    work->grip = (bits & 0x8) != 0        ? 0.15f
                 : (bits & 0x4) != 0      ? 0.1f
                 : (bits & 0x10) != 0     ? 0.5f
                 : (bits & 0x200000) != 0 ? 1.5f
                                          : 1.0f;
}

int32_t PlayerCollideAndMove(ObjectWork* object, PlayerVelocityWork* velocityWork, PlayerWork* work) {
    PlayerVelocity* v = PlayerVelocityOf(velocityWork);
    work->wallNormal = {0.0f, 0.0f, 0.0f};
    work->previousSurfaceAttributes = work->surfaceAttributes;
    work->surfaceAttributes = 0;
    int32_t result = CollideWithObjects(object, v, work);

    const uint16_t heldBefore = object->flags & kPlayerFlagHeld;
    const uint16_t previousFlags = object->flags;
    // On the ground at the start of the previous move: contacts moved away
    // from are not taken as floor (a jump leaves the floor it stood on).
    const bool downBefore =
        (work->previousObjectFlags & kPlayerFlagOnGround) != 0 || (previousFlags & kPlayerFlagOnGround) != 0;
    work->previousObjectFlags = previousFlags;
    object->flags = uint16_t(object->flags & ~kPlayerFlagOnGround);
    const bool wasDown = (previousFlags & 0x0003) != 0;

    // The sphere: half the body height, its centre lowered by the reach.
    const float half = work->physics.bodyHeight / 2.0f;
    const VxVector w = v->velocity;
    const float reach = CalcPlayerGroundReach(object, work, w, previousFlags);
    PlayerSurfaceWork& q = *work->sphereQuery;
    q = {};
    q.radius = half;
    q.angleX = object->ang.x;
    q.angleZ = object->ang.z;
    const VxVector start = {object->pos.x, object->pos.y + half - reach, object->pos.z};
    q.centre = start;
    q.velocity = Add(w, work->collisionPush);
    CollectNearbyLandPolygons(&q);

    // The entries the move is tested against (at most 31).
    LandNearEntry entries[kMoveEntryMax];
    int count = 0;
    for (int i = 0; i < LandNearCount && count < kMoveEntryMax; ++i) {
        const LandNearEntry& e = LandNearList[i];
        if (e.object == nullptr || (e.attributes & kLandWater) != 0) continue;
        if ((e.attributes & 0x1000000) != 0 && !wasDown) continue;
        if (e.owner != nullptr && (e.owner->objectWork == nullptr || (e.owner->objectWork->flags & 0x100) == 0))
            continue;
        entries[count++] = e;
    }

    LandMove m;
    m.move = q.velocity;
    bool touched = false;
    const bool grounded = (previousFlags & kPlayerFlagOnGround) != 0;
    for (int i = 0; i < count; ++i) {
        q.centre = Add(start, m.displacement);
        q.velocity = m.move;
        if (!CollideSphereWithLandPolygons(entries[i].object, &q, 0)) continue;
        touched = true;
        // Floors first (the lowest end distance), then the walls of the entry.
        int floorIndex = -1;
        const VxVector heading = Unit(w);
        for (int c = 0; c < LandContactCount; ++c) {
            const LandContact& k = LandContacts[c];
            if (k.orientedNormal.y < kFloorCos) continue;
            if (downBefore && Dot(Sub(k.contactPoint, q.centre), heading) < 0.0f) continue;
            if (floorIndex < 0 || k.endDistance < LandContacts[floorIndex].endDistance) floorIndex = c;
        }
        const bool rising = work->localSpeed.y > 0.0f && grounded;
        if (floorIndex >= 0 && !rising) {
            const LandContact& k = LandContacts[floorIndex];
            const float lift = Dot(Sub(k.resolvedCentre, q.centre), k.orientedNormal);
            m.displacement = Add(m.displacement, Scale(k.orientedNormal, lift));
            m.move = Sub(m.move, Scale(k.orientedNormal, Dot(m.move, k.orientedNormal)));
            if (!m.floor || lift > m.floorLift) {
                m.floor = true;
                m.floorLift = lift;
                m.floorAttributes = entries[i].attributes;
                m.floorAngleX = k.angleX;
                m.floorAngleZ = k.angleZ;
                m.floorNormal = k.orientedNormal;
                m.floorObject = entries[i].object;
                m.floorOwner = entries[i].owner;
            }
        }
        for (int c = 0; c < LandContactCount; ++c) {
            const LandContact& k = LandContacts[c];
            if (k.orientedNormal.y >= kFloorCos) continue;
            const int32_t code = ResolveWall(object, v, work, k, entries[i].attributes, grounded, q.centre, &m);
            if (code == kPlayerMoveStopped || (result == kPlayerMoveFree && code != kPlayerMoveFree)) result = code;
        }
    }

    // The edge stop: on the ground at the start, no floor this move, no
    // strong input, not rising, slow, not on a slippery floor, level enough.
    // The sphere test reports contacts over a triangle's inside only, so a
    // body past an edge touches nothing: the rule looks at the land near it.
    const bool input = HasUsableStick(object, work) && AnalogInput[work->playerNumber & 7].magnitude > 0.9f;
    const bool atEdge = count > 0 && !m.floor && grounded && (previousFlags & kPlayerFlagNoControl) == 0 && !input &&
                        work->localSpeed.y <= 0.0f && work->localSpeed.x <= work->physics.jogSpeed &&
                        (work->previousSurfaceAttributes & 0x1C) == 0 && work->slopeFactor > 0.7f;
    if (atEdge) {
        object->pos = Sub(object->pos, Scale(w, 0.5f));
        v->velocity = {0.0f, 0.0f, 0.0f};
        ApplyPlayerSurfaceAttributes(work, 0, object);
    } else if (!touched) {
        object->pos = Add(object->pos, Add(w, work->collisionPush));
        ApplyPlayerSurfaceAttributes(work, 0, object);
        work->lastFloor = nullptr;
        work->objectUnder = nullptr;
    } else if (m.floor) {
        // The body's X and Z angles follow the floor; then the position.
        const VxVector target = Add(Add(object->pos, {0.0f, -reach, 0.0f}), m.displacement);
        const VxVector delta = Sub(target, object->pos);
        const bool still = work->localSpeed.x == 0.0f && work->localSpeed.z == 0.0f;
        const float moved = Length(delta);
        if (!(moved <= 0.0001f || (still && m.floorOwner == nullptr && moved <= 1.0f)) || work->draw.attachPlaced != 0)
            object->pos = target;
        object->ang.x = m.floorAngleX;
        object->ang.z = m.floorAngleZ;
        v->target.x = m.floorAngleX;
        v->target.z = m.floorAngleZ;
        work->lastFloor = m.floorObject;
        work->objectUnder = m.floorOwner;
        work->surfaceUp = m.floorNormal;
        const bool stands = std::fabs(work->localSpeed.x) >= 1.85f || Dot(m.floorNormal, Gravity.direction) < -0.34f ||
                            (m.floorAttributes & 0x100) != 0;
        if (stands) {
            object->flags = uint16_t(object->flags | kPlayerFlagOnGround);
            ApplyPlayerSurfaceAttributes(work, m.floorAttributes, object);
        } else {
            ApplyPlayerSurfaceAttributes(work, 0, object);
            if (work->localSpeed.x > 0.0f) {
                v->push = Add(v->push, Scale(m.floorNormal, 3.0f));
                m.move.x += 2.0f * m.floorNormal.x;
                m.move.z += 2.0f * m.floorNormal.z;
            }
        }
        object->pos = Add(object->pos, m.move);
    } else {
        object->pos = Add(Add(object->pos, m.displacement), m.move);
        ApplyPlayerSurfaceAttributes(work, 0, object);
    }

    // Held on the ground: pulled down along the body over a small drop.
    if (heldBefore != 0 && (object->flags & kPlayerFlagOnGround) == 0) {
        VxVector up = {0.0f, 1.0f, 0.0f};
        VectorToObjectWorld(&up, object);
        work->surfaceUp = up;
        VxVector down = {0.0f, -0.5f, 0.0f};
        VectorToObjectWorld(&down, object);
        object->pos.y += down.y;
        if (work->localSpeed.y > 0.0f) {
            object->flags = uint16_t(object->flags & ~kPlayerFlagHeld);
        } else {
            VxVector local = v->velocity;
            VectorToObjectLocal(&local, object);
            local.y = 0.0f;
            work->localSpeed = local;
            VectorToObjectWorld(&local, object);
            v->velocity = local;
        }
    }
    return result;
}
