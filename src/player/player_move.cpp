#include "src/player/player_move.h"

#include <algorithm>
#include <cmath>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "src/land/c_colli.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/stage_session.h"
#include "src/land/land.h"
#include "src/land/landcoll.h"
#include "src/player/player_input.h"
#include "src/player/player_physics.h"
#include "src/player/player_service.h"

namespace {

constexpr int kMoveEntryMax = 31;
// cos of 0x2C00 (about 62 degrees): a contact normal within it of the up
// vector is floor.
const float kFloorCos = float(std::cos(0x2C00 * 3.14159265358979 / 32768.0));
const float kHeadOnCos = float(std::cos(4096 * 3.14159265358979 / 32768.0));

VxVector Unit(const VxVector& a) {
    const float l = VecLength(a);
    return l > 0.0f ? VecScale(a, 1.0f / l) : VxVector{0.0f, 0.0f, 0.0f};
}

int32_t Heading(const VxVector& d) { return crt::FloatToInt(std::atan2(d.z, d.x) * kRadiansToAngleF); }

Task* LastSolidHit(ObjectWork* object, bool pushable) {
    const CollisionRecord* record = object->collision;
    if (record == nullptr || (record->flags & 0x14) != 0x14 || (object->flags & kPlayerFlagDamaged) != 0)
        return nullptr;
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

// Turns the facing by the turn from `from` to `to` about the vertical, then
// round when it lies more than 0x6000 from the target angle.
void FaceAlong(ObjectWork* object, PlayerVelocity* v, const VxVector& from, const VxVector& to) {
    const int32_t turn = int16_t(uint16_t(Heading(to) - Heading(from)));
    object->ang.y = uint16_t(object->ang.y + turn);
    if (std::abs(int16_t(uint16_t(object->ang.y - v->target.y))) > 0x6000)
        object->ang.y = uint16_t(object->ang.y + 0x8000);
    v->target.y = object->ang.y;
}

// The object's contact normal, flat in the garden, normalised.
VxVector ObjectContactNormal(const ObjectWork* object) {
    VxVector n = (object->collision->flags & 0x4) != 0 ? object->collision->contactNormal : VxVector{};
    if (CurrentStage == 90) n.y = 0.0f;
    return Unit(n);
}

// On the ground the velocity follows the line where the object's face
// meets the surface, keeping its length.
void SlidePlayerAlongObject(ObjectWork* object, PlayerVelocity* v, PlayerWork* work) {
    const CollisionRecord* record = object->collision;
    if ((object->flags & kPlayerFlagsGrounded) == 0 || VecLength(v->velocity) < 1.0f || v->velocity.y > 0.0f ||
        record == nullptr || (record->flags & 0x14) != 0x14 || (object->flags & kPlayerFlagDamaged) != 0)
        return;
    const VxVector n = ObjectContactNormal(object);
    if (VecLength(n) == 0.0f) return;
    work->wallNormal = n;
    const VxVector& up = work->surfaceUp;
    VxVector d = Unit(VecCross(n, up));
    if (VecDot(d, v->velocity) < 0.0f) d = VecScale(d, -1.0f);
    const VxVector old = v->velocity;
    v->velocity = VecScale(d, VecLength(old));
    FaceAlong(object, v, old, v->velocity);
}

// Slide along the object, or stop against it (x and z of w zeroed, or, moving
// away, steered along the object's normal plus the heading).
void SlideOrStop(ObjectWork* object, PlayerVelocity* v, PlayerWork* work, const CollisionShape* shape, bool away,
                 const VxVector& n) {
    const CollisionRecord* record = object->collision;
    const bool slides =
        record->hitCount == 0 || (object->flags & kPlayerFlagDamaged) != 0 || (record->flags & 0x14) != 0x14 ||
        (shape != nullptr && (shape->flags & 0x2000) != 0 && (object->flags & kPlayerFlagCarrying) == 0);
    if (slides) {
        SlidePlayerAlongObject(object, v, work);
    } else if (!away) {
        v->velocity.x = 0.0f;
        v->velocity.z = 0.0f;
    } else {
        const VxVector h = Unit({v->velocity.x, 0.0f, v->velocity.z});
        const VxVector sum = {h.x + n.x, 0.0f, h.z + n.z};
        const float vx = work->localSpeed.x;
        if (VecLength(h) == 0.0f || VecLength(n) == 0.0f || VecLength(sum) == 0.0f) {
            v->velocity.x = v->velocity.z = 0.0f;
        } else {
            const VxVector along = Unit(sum);
            v->velocity.x = vx * along.x;
            v->velocity.z = vx * along.z;
        }
    }
}

// The object stage: solid objects met through the collision hits.
int32_t CollideWithObjects(ObjectWork* object, PlayerVelocity* v, PlayerWork* work) {
    Task* partner = FindPlayerPushableHit(object);
    const float vx = work->localSpeed.x;
    if (partner == nullptr) {
        // Standing against a blocking object of kind 18 faced square on.
        const CollisionRecord* record = object->collision;
        if (record == nullptr || (record->flags & kCollisionTouched) == 0 || record->lastPartner == nullptr ||
            (object->flags & kPlayerFlagOnGround) == 0 || v->velocity.y > 0.0f ||
            !(vx >= work->physics.jogSpeed || (object->flags & kPlayerFlagRotatedBody) != 0))
            return kPlayerMoveFree;
        const CollisionRecord* other = record->lastPartner;
        if (other->shapes == nullptr || record->lastPartnerShape < 0 || record->lastPartnerShape >= other->shapeCount ||
            other->shapes[record->lastPartnerShape].kind != 18 || other->owner == nullptr ||
            other->owner->objectWork == nullptr)
            return kPlayerMoveFree;
        if (std::abs(int16_t(uint16_t(other->owner->objectWork->ang.y + object->ang.y - 0x4000))) > 0x3000)
            return kPlayerMoveFree;
        work->localSpeed = {0.0f, 0.0f, 0.0f};
        v->velocity = {0.0f, 0.0f, 0.0f};
        return kPlayerMoveBlocked;
    }
    const VxVector n = ObjectContactNormal(object);
    work->wallNormal = n;
    const VxVector u = Unit(v->velocity);
    const float k = VecDot(u, n);
    const CollisionShape* shape = PartnerShapeOf(object, partner);
    const bool kind16 = shape != nullptr && shape->kind == 16;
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
    if (shape == nullptr) return kPlayerMoveSliding;
    const CollisionRecord* partnerRecord = partner->objectWork->collision;
    if (vx >= work->physics.jogSpeed && k < 0.0f) {
        const CollisionShape* own = object->collision->shapeCount > 0 ? &object->collision->shapes[0] : nullptr;
        if ((shape->form == kShapeSphere || shape->form == kShapeCylinder) && own != nullptr && shape->a > own->a &&
            partnerRecord->collisionClass == 4 && ((own->strength >> 2) & 3) >= (shape->strength & 3)) {
            // Curving round a pole: the velocity and the facing turn away
            // from the side the obstacle lies on.
            const float s = std::sqrt(u.x * u.x + u.z * u.z) / (shape->a + own->a);
            const int32_t angle = crt::FloatToInt(std::asin(std::fmin(1.0f, s)) * kRadiansToAngleF);
            const VxVector& c = partner->objectWork->pos;
            const float side = (c.x - object->pos.x) * u.z - (c.z - object->pos.z) * u.x;
            const int32_t turn = side > 0.0f ? angle : -angle;
            ObjectWork turned{};
            turned.ang.y = turn;
            VxVector w = v->velocity;
            VectorToObjectWorld(&w, &turned);
            v->velocity = w;
            object->ang.y = uint16_t(object->ang.y + turn);
        } else if (shape->form == kShapeBox || shape->form == kShapeSlopeBox || shape->form == kShapeGravityBox) {
            SlideOrStop(object, v, work, shape, false, n);
        }
    } else if (k > 0.0f) {
        if (GetCarryObjectClass(partner->objectWork, work, object) == 0x400) {
            v->velocity.x = -vx * n.x;
            v->velocity.z = -vx * n.z;
        } else {
            SlideOrStop(object, v, work, shape, true, n);
        }
    }
    return kPlayerMoveSliding;
}

// cos of 1536: a wall within it of head-on stops a grounded move; cos of
// 0x7000: a surface beyond it from the up vector is an overhang.
const float kSquareOnCos = float(std::cos(1536 * 3.14159265358979 / 32768.0));
const float kOverhangCos = float(std::cos(0x7000 * 3.14159265358979 / 32768.0));
// cos of 0x3400: the digger and the bat hold on to walls met within it.
const float kWallHoldCos = float(std::cos(0x3400 * 3.14159265358979 / 32768.0));

// A contact is floor when its normal lies within 0x2C00 of the up vector or
// faces more against gravity than the up vector does.
bool IsFloorNormal(const VxVector& n, const VxVector& up) {
    return VecDot(n, up) >= kFloorCos || VecDot(n, Gravity.direction) < VecDot(up, Gravity.direction);
}

bool IsHeroOrRival(const PlayerWork* work) { return work->characterId == 0 || work->characterId == 1; }

// The state of one land move: the sphere centre and the move as resolved so
// far, the first pass's findings and the accepted floor.
struct LandMove {
    VxVector up{0.0f, 1.0f, 0.0f};
    VxVector offset{};  // from the position to the sphere centre (half the body height along up)
    VxVector centre{};
    VxVector move{};
    bool rotated = false;       // the query frame is the body's own rotation
    bool surfaceFrame = false;  // an entry or the previous floor moves in the surface frame
    bool wedged = false;
    bool floor = false;
    bool floorByGravity = false;
    uint32_t floorAttributes = 0;
    int32_t floorAngleX = 0, floorAngleZ = 0;
    VxVector floorNormal{};
    VxVector floorPoint{};
    VxObject* floorObject = nullptr;
    Task* floorOwner = nullptr;
};

// First pass over the contacts of one entry: the walls the move heads into.
// Returns -1 when there is none, else the entry's code.
int32_t LimitPlayerMove(ObjectWork* object, PlayerVelocity* v, PlayerWork* work, const LandNearEntry& entry,
                        bool grounded, LandMove* m) {
    PlayerSurfaceWork& q = *work->sphereQuery;
    const VxVector dir = Unit(q.velocity);
    const float headInto = grounded ? 0.0f : -0.2f;
    int walls = 0;
    float nearest = 0.0f;
    VxVector nearestNormal{};
    int32_t code = 0;
    const float vx = work->localSpeed.x;
    for (int c = 0; c < LandContactCount; ++c) {
        const LandContact& k = LandContacts[c];
        const VxVector& n = k.orientedNormal;
        if (IsFloorNormal(n, m->up)) continue;
        const float into = VecDot(dir, n);
        if (!(into < headInto)) continue;
        const float distance = VecLength(VecSub(k.contactPoint, q.centre));
        if (walls == 0 || VecDot(n, nearestNormal) < 0.99999f) ++walls;
        if (walls == 1 || distance < nearest) {
            nearest = distance;
            nearestNormal = n;
        }
        if (!grounded || (entry.attributes & 0x80000) != 0) continue;
        if (-into >= kSquareOnCos) {
            v->velocity = {0.0f, 0.0f, 0.0f};
            if ((entry.attributes & 0x400000) != 0 && vx >= work->physics.wallStopSpeed) code = kPlayerMoveStopped;
        } else if (VecDot(q.velocity, n) < -4.5f) {
            const float l = VecLength(v->velocity);
            if (l > distance) v->velocity = VecScale(v->velocity, distance / l);
            code = std::max(code, kPlayerMoveSliding);
        }
    }
    if (walls == 0) return -1;
    if (walls >= 2 && !(IsHeroOrRival(work) && object->action >= 76 && object->action <= 82)) m->wedged = true;
    const PlayerPhysicsParams& row = PlayerPhysicsTable[uint32_t(work->kind) % kPlayerPhysicsRows];
    if (entry.owner == nullptr && IsHeroOrRival(work) && work->physics.bodyHeight < row.bodyHeight) {
        v->velocity = {0.0f, 0.0f, 0.0f};
        q.velocity = {0.0f, 0.0f, 0.0f};
        return kPlayerMoveSliding;
    }
    if (grounded && object->action == 1 && m->wedged && (entry.attributes & 0x1000) == 0) {
        const float limit = 0.6f * work->physics.walkSpeed;
        if (work->localSpeed.x > limit) {
            if (vx > 0.0f) v->velocity = VecScale(v->velocity, limit / vx);
            work->localSpeed.x = limit;
        }
        return kPlayerMoveSliding;
    }
    const float l = VecLength(q.velocity);
    if (l > nearest) q.velocity = VecScale(q.velocity, nearest / l);
    return code;
}

// The slide along a wall of normal n: the line where the wall plane meets the
// plane across the move, pointing away from d (the reversed move). Sets the
// move that remains and turns the facing with it.
void SlidePlayerAlongWall(ObjectWork* object, PlayerVelocity* v, PlayerWork* work, const VxVector& n, const VxVector& d,
                          uint16_t previousFlags, const VxVector& queryMove, LandMove* m) {
    if (work->characterId == 6 || work->characterId == 7) return;
    const bool wasDown = (previousFlags & 0x0003) != 0;
    if (!wasDown && !(VecLength(work->localSpeed) > work->physics.walkSpeed)) return;
    VxVector e = VecCross(n, d);
    const float el = VecLength(e);
    if (el == 0.0f) return;
    e = el > 0.15f ? VecScale(e, 1.0f / el) : m->up;
    VxVector slide = Unit(VecCross(n, e));
    if (VecDot(slide, d) > 0.0f) slide = VecScale(slide, -1.0f);
    m->move = VecScale(slide, wasDown ? VecLength(queryMove) : VecLength(m->move));
    if ((work->previousSurfaceAttributes & 0x80000) != 0) v->velocity = VecScale(slide, VecLength(v->velocity));
    if (VecLength(queryMove) > 0.2f) FaceAlong(object, v, queryMove, slide);
}

// A wall contact: the sphere is put back against it; the player slides along
// it or stops at speed. Returns the code.
int32_t ResolvePlayerWallContact(ObjectWork* object, PlayerVelocity* v, PlayerWork* work, const LandContact& k,
                                 uint32_t attributes, int32_t result, uint16_t previousFlags, LandMove* m) {
    const VxVector n = k.orientedNormal;
    const VxVector queryMove = m->move;
    const float into = VecDot(Unit(queryMove), n);
    const float lift = VecDot(VecSub(k.resolvedCentre, m->centre), n);
    if (into >= 0.0f) {
        // Moving away from it: only an overlap is undone.
        if (lift > 0.0f) m->centre = VecAdd(m->centre, VecScale(n, lift));
        return result;
    }
    work->wallNormal = n;
    m->centre = VecAdd(m->centre, VecScale(n, lift));
    m->move = VecSub(queryMove, VecScale(n, VecDot(queryMove, n)));
    // h, the angle between the normal and the reversed move, as its cosine.
    const VxVector d = VecScale(Unit(queryMove), -1.0f);
    const float cosH = VecDot(n, d);
    const float vx = work->localSpeed.x;
    const bool wasDown = (previousFlags & 0x0003) != 0;
    if ((object->flags & kPlayerFlagOnGround) != 0) {
        if ((attributes & 0x1000) != 0) {
            if (cosH >= 0.0f) {
                SlidePlayerAlongWall(object, v, work, n, d, previousFlags, queryMove, m);
                result = kPlayerMoveSliding;
            }
        } else if (vx >= 15.0f) {
            m->move = {0.0f, 0.0f, 0.0f};
            work->localSpeed = {0.0f, 0.0f, 0.0f};
            if ((attributes & 0x400000) != 0) result = kPlayerMoveStopped;
        } else if (cosH >= kHeadOnCos && vx >= work->physics.wallStopSpeed && (attributes & 0x400000) != 0) {
            result = kPlayerMoveStopped;
        } else if (cosH >= 0.0f) {
            SlidePlayerAlongWall(object, v, work, n, d, previousFlags, queryMove, m);
            result = kPlayerMoveSliding;
        }
    } else if (object->action == 56) {
        m->move = {0.0f, 0.0f, 0.0f};
        work->localSpeed = {0.0f, 0.0f, 0.0f};
        result = kPlayerMoveSliding;
    } else if ((attributes & 0x1000) != 0) {
        if (cosH >= 0.0f) {
            if (CurrentStage == 43) {
                m->move = {0.0f, m->move.y, 0.0f};
            } else {
                SlidePlayerAlongWall(object, v, work, n, d, previousFlags, queryMove, m);
            }
            result = kPlayerMoveSliding;
        }
    } else if (work->localSpeed.y > 0.0f && VecDot(n, m->up) < kOverhangCos) {
        // Rising under an overhang: the up part goes and the hold lift ends.
        VxVector t = m->move;
        VectorToObjectLocal(&t, object);
        t.y = 0.0f;
        VectorToObjectWorld(&t, object);
        m->move = t;
        VxVector w = v->velocity;
        VectorToObjectLocal(&w, object);
        w.y = 0.0f;
        VectorToObjectWorld(&w, object);
        v->velocity = w;
        work->jumpHold = int16_t(work->physics.jumpHoldFrames);
        result = kPlayerMoveSliding;
    } else if ((work->characterId == 4 || work->characterId == 5) && cosH >= kWallHoldCos &&
               (attributes & 0x1080) == 0) {
        // The digger and the bat hold on to the wall.
        result = kPlayerMoveSliding;
    } else if (cosH > 0.0f && wasDown) {
        if (m->wedged) m->move = {0.0f, 0.0f, 0.0f};
        SlidePlayerAlongWall(object, v, work, n, d, previousFlags, queryMove, m);
        result = kPlayerMoveSliding;
    }
    if (object->action == 10 || object->action == 13) {
        const float l = VecLength(m->move);
        if (l > 3.0f) m->move = VecScale(m->move, 3.0f / l);
    }
    return result;
}

// The nearest contact that blocks the move as a wall: one that `isWall` takes,
// within 1536 of head-on or pushed into by more than 4.5. Its distance from the
// query centre goes to `best` (1000 when none); -1 when none.
template <class IsWall>
int NearestBlockingWall(const VxVector& queryCentre, const VxVector& queryMove, IsWall isWall, float* best) {
    const VxVector dir = Unit(queryMove);
    *best = 1000.0f;
    int found = -1;
    for (int c = 0; c < LandContactCount; ++c) {
        const LandContact& k = LandContacts[c];
        const VxVector& n = k.orientedNormal;
        if (!isWall(n)) continue;
        const float into = VecDot(dir, n);
        if (!(into < 0.0f) || !(into < -kSquareOnCos || VecDot(queryMove, n) < -4.5f)) continue;
        const float distance = VecLength(VecSub(k.contactPoint, queryCentre));
        if (distance < *best) {
            *best = distance;
            found = c;
        }
    }
    return found;
}

// Walls of an accepted floor's entry that still block the move: the nearest
// one within 1536 of head-on, or pushed into by more than 4.5, shortens the
// move; head-on it stops or slows the player, else it redirects the velocity
// along the wall. Returns the code.
int32_t BlockPlayerMoveAtWalls(ObjectWork* object, PlayerVelocity* v, PlayerWork* work, uint32_t attributes,
                               const VxVector& queryCentre, const VxVector& queryMove, LandMove* m) {
    float best = 0.0f;
    const int found = NearestBlockingWall(
        queryCentre, queryMove,
        [&](const VxVector& n) { return (attributes & 0x100) == 0 && !IsFloorNormal(n, m->up); }, &best);
    if (found < 0) return kPlayerMoveFree;
    if (IsHeroOrRival(work) && work->physics.bodyHeight < 10.0f && (attributes & 0x8000000) == 0) {
        m->move = {0.0f, 0.0f, 0.0f};
        v->velocity = {0.0f, 0.0f, 0.0f};
        return kPlayerMoveFree;
    }
    if (VecLength(queryMove) <= best || (work->previousSurfaceAttributes & 0x100) != 0) return kPlayerMoveFree;
    const float tl = VecLength(m->move);
    if (tl == 0.0f) return kPlayerMoveFree;
    m->move = VecScale(m->move, best / tl);
    const VxVector n = LandContacts[found].orientedNormal;
    work->wallNormal = n;
    const float wl = VecLength(v->velocity);
    if (wl == 0.0f) return kPlayerMoveFree;
    const float vx = work->localSpeed.x;
    if (-VecDot(n, VecScale(v->velocity, 1.0f / wl)) >= kHeadOnCos) {
        if (vx >= work->physics.wallStopSpeed) {
            m->move = {0.0f, 0.0f, 0.0f};
            return kPlayerMoveStopped;
        }
        if (vx > work->physics.walkSpeed) v->velocity = VecScale(v->velocity, 0.2f * work->physics.walkSpeed / wl);
        return kPlayerMoveSliding;
    }
    VxVector e = VecCross(n, Unit(m->move));
    e = VecLength(e) > 0.0f ? Unit(e) : m->up;
    VxVector along = Unit(VecCross(n, e));
    if (VecDot(along, m->move) < 0.0f) along = VecScale(along, -1.0f);
    v->velocity = VecScale(along, wl);
    m->move = v->velocity;
    object->ang.y = Heading(along);
    if (std::abs(int16_t(uint16_t(object->ang.y - v->target.y))) > 0x6000)
        object->ang.y = uint16_t(object->ang.y + 0x8000);
    v->target.y = object->ang.y;
    return kPlayerMoveSliding;
}

// The rotated stage's check of an accepted floor's walls: floor is what lies
// within 0x2C00 of the body's up or faces up more than it; an overhang beyond
// 0x7000 never blocks; the nearest blocking wall adds the normal velocity to
// the move, or turns it along the wall (code 1); no head-on stop, no turn.
int32_t BlockPlayerMoveAtWallsRotated(ObjectWork*, PlayerVelocity* v, PlayerWork* work, uint32_t attributes,
                                      const VxVector& queryCentre, const VxVector& queryMove, LandMove* m) {
    float best = 0.0f;
    const int found = NearestBlockingWall(
        queryCentre, queryMove,
        [&](const VxVector& n) {
            return (attributes & 0x100) == 0 && !(VecDot(n, m->up) >= kFloorCos) && !(n.y > m->up.y) &&
                   !(VecDot(n, m->up) < kOverhangCos);
        },
        &best);
    if (found < 0) return kPlayerMoveFree;
    if (IsHeroOrRival(work) && work->physics.bodyHeight < 10.0f && (attributes & 0x8000000) == 0) {
        m->move = {0.0f, 0.0f, 0.0f};
        v->velocity = {0.0f, 0.0f, 0.0f};
        return kPlayerMoveFree;
    }
    if (VecLength(queryMove) <= best || (work->previousSurfaceAttributes & 0x100) != 0) return kPlayerMoveFree;
    if (VecLength(m->move) == 0.0f) return kPlayerMoveFree;
    m->move = VecAdd(m->move, work->sphereQuery->normalVelocity);
    const VxVector n = LandContacts[found].orientedNormal;
    work->wallNormal = n;
    const float wl = VecLength(v->velocity);
    if (wl == 0.0f) return kPlayerMoveFree;
    VxVector e = VecCross(n, Unit(m->move));
    e = VecLength(e) > 0.0f ? Unit(e) : m->up;
    VxVector along = Unit(VecCross(n, e));
    if (VecDot(along, m->move) < 0.0f) along = VecScale(along, -1.0f);
    v->velocity = VecScale(along, wl);
    m->move = v->velocity;
    return kPlayerMoveSliding;
}

// The body's X and Z angles follow the accepted floor: on a level-enough
// floor, under way on the ground, by a step that grows with the speed; else
// at once.
void AlignPlayerToFloor(ObjectWork* object, PlayerVelocity* v, PlayerWork* work, const LandMove& m,
                        uint16_t previousFlags) {
    int32_t x = m.floorAngleX;
    int32_t z = m.floorAngleZ;
    v->target.x = x;
    v->target.z = z;
    if ((m.floorAttributes & 0x100) != 0) {
        object->ang.x = 0;
        object->ang.z = 0;
        return;
    }
    if (m.floorByGravity) {
        // Found by gravity: taken at once, turned round when the body lies
        // the other way up on it.
        if ((previousFlags & kPlayerFlagOnGround) != 0 && std::abs(int16_t(uint16_t(object->ang.z - z))) > 0x4000) {
            object->ang.y = uint16_t(object->ang.y + 0x8000);
            v->target.y = object->ang.y;
        }
        object->ang.x = x;
        object->ang.z = z;
        return;
    }
    const VxVector& n = m.floorNormal;
    const float against = -VecDot(n, Gravity.direction);
    const float upAgainst = -VecDot(m.up, Gravity.direction);
    const bool still = v->velocity.x == 0.0f && v->velocity.z == 0.0f;
    if ((previousFlags & kPlayerFlagOnGround) != 0 && still && against < upAgainst) return;
    // The contact's angles read for the body's side of the floor.
    if (std::abs(int16_t(uint16_t(z - object->ang.z))) > 0x4000) z += 0x8000;
    if (!(n.y > 0.0f) && std::abs(int16_t(uint16_t(z))) < 0x4000) x = 0x8000 - x;
    if (std::abs(int16_t(uint16_t(x + 0x3800))) <= 4096 && std::abs(int16_t(uint16_t(z))) > 0x7000) {
        x = -x - 0x8000;
        z = 0x8000 - z;
        object->ang.y = uint16_t(object->ang.y + 0x8000);
        v->target.y = object->ang.y;
    }
    if (against >= upAgainst && (previousFlags & kPlayerFlagOnGround) != 0 &&
        (previousFlags & kPlayerFlagAutoRun) == 0) {
        VxVector local = n;
        VectorToObjectLocal(&local, object);
        int32_t r =
            crt::FloatToInt(std::atan2(std::sqrt(local.x * local.x + local.z * local.z), local.y) * kRadiansToAngleF);
        const PlayerPhysicsParams& P = work->physics;
        const float vx = work->localSpeed.x;
        if ((m.floorAttributes & 0x100000) != 0) r = 1024;
        else if (vx >= P.topSpeedBand) {
        } else if (vx >= P.runSpeed) r = std::min(r, 8192);
        else if (vx >= P.jogSpeed) r = std::min(r, 5376);
        else if (vx >= P.walkSpeed) r = std::min(r, 4096);
        else r = 1024;
        object->ang.x = ApproachAngle(x, r, object->ang.x);
        object->ang.z = ApproachAngle(z, r, object->ang.z);
    } else {
        object->ang.x = uint16_t(x);
        object->ang.z = uint16_t(z);
    }
}

}  // namespace

Task* FindPlayerStandableHit(ObjectWork* object) { return object ? LastSolidHit(object, false) : nullptr; }
Task* FindPlayerPushableHit(ObjectWork* object) { return object ? LastSolidHit(object, true) : nullptr; }

float CalcPlayerGroundReach(const ObjectWork*, const PlayerWork* work, const VxVector& w, uint16_t previousFlags,
                            const VxVector* queryUp) {
    const PlayerPhysicsParams& P = work->physics;
    const float R = P.groundFollowReach;
    if ((work->previousSurfaceAttributes & 0x100) != 0) return w.y <= 0.0f ? 0.6f * R : 0.2f * R;
    if (work->localSpeed.y > 0.0f) return (previousFlags & 0x2000) != 0 ? R : 0.0f;
    if ((work->surfaceAttributes & 0x8) != 0) return 0.3f * R;
    const VxVector up = queryUp != nullptr ? *queryUp : VxVector{0.0f, 1.0f, 0.0f};
    const float f = -VecDot(up, Gravity.direction);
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

namespace {

// Turns a vector of the body's frame into the query's frame: the body's own
// rotation for the rotated stage, the surface frame after a surface-frame
// floor, else it is already a world vector.
VxVector ToQueryFrame(VxVector v, const ObjectWork* object, const PlayerWork* work, bool rotated) {
    if (rotated) {
        VectorToObjectWorld(&v, object);
    } else if ((work->previousSurfaceAttributes & 0x100) != 0) {
        VectorToSurfaceWorld(&v, &work->surfaceUp, object->ang.y);
    }
    return v;
}

// The player's carry record of a land object that carries a callback (the
// second record for player 1), or null.
LandCarryRecord* CarryCallbackOf(Task* owner, const PlayerWork* work) {
    LandCarryRecord* record = LandCarryOf(owner, work->playerNumber == 1 ? 1 : 0);
    return record != nullptr && record->callback != 0 ? record : nullptr;
}

// What the moving land object the player stood on at the end of its last
// move (its last floor) has moved since: the displacement its owner
// published in the player's carry record (the second for player 1). Zero on
// static land, on an object switched off or gone, for players without a
// record, and while the time stop holds every object still (the records then
// keep the last step's motion).
VxVector RideDisplacement(const PlayerWork* work) {
    const int32_t player = work->playerNumber;
    if (TimeStopOwner != 0 || (player != 0 && player != 1)) return {0.0f, 0.0f, 0.0f};
    const LandCarryRecord* record = LandCarryOf(FindDynamicCollisionOwner(work->lastFloor), player);
    return record != nullptr ? record->positionChange : VxVector{0.0f, 0.0f, 0.0f};
}

}  // namespace

float PlayerFloorProbeRadius(const PlayerWork* work, bool surfaceFrameEntry, bool rising) {
    const PlayerPhysicsParams& P = work->physics;
    const float vx = work->localSpeed.x;
    if (vx >= P.topSpeedBand || (work->previousSurfaceAttributes & 0x100) != 0 || (!rising && surfaceFrameEntry))
        return 5.1f;
    if (vx >= P.walkSpeed) return 4.1f + (vx - P.walkSpeed) / (P.topSpeedBand - P.walkSpeed);
    return 4.1f;
}

bool ProbePlayerFloorContinuation(const VxObject* entry, const LandSphereQuery& query, const VxVector& position,
                                  const VxVector& up, float reach, float radius, bool headedIntoWall,
                                  LandContact* contact) {
    // The probe writes the shared contact list: the caller's contacts come
    // back whatever it finds.
    static LandContact savedContacts[kLandContactMax];
    static LandContactTriangle savedTriangles[kLandContactMax];
    const int32_t savedCount = LandContactCount;
    const int kept = std::clamp(int(savedCount), 0, kLandContactMax);
    std::copy(LandContacts, LandContacts + kept, savedContacts);
    std::copy(LandContactTriangles, LandContactTriangles + kept, savedTriangles);

    LandSphereQuery probe = query;
    probe.radius = radius;
    probe.centre = VecAdd(position, VecScale(up, 4.0f - reach));
    int found = -1;
    if (CollideSphereWithLandPolygons(entry, &probe, 0)) {
        for (int c = 0; c < LandContactCount && c < kLandContactMax; ++c) {
            if (VecDot(LandContacts[c].orientedNormal, up) < kFloorCos) continue;
            if (found < 0 || LandContacts[c].endDistance < LandContacts[found].endDistance) found = c;
        }
    }
    const LandContact floor = found >= 0 ? LandContacts[found] : LandContact{};

    std::copy(savedContacts, savedContacts + kept, LandContacts);
    std::copy(savedTriangles, savedTriangles + kept, LandContactTriangles);
    LandContactCount = savedCount;
    if (found < 0) return false;

    LandContact k = floor;
    if (headedIntoWall) {
        k.resolvedCentre = contact->resolvedCentre;
        k.tangentialVelocity = contact->tangentialVelocity;
    } else {
        const VxVector& n = floor.orientedNormal;
        const VxVector& p = contact->resolvedCentre;
        const VxVector dropped = VecSub(p, VecScale(n, VecDot(VecSub(p, floor.contactPoint), n)));
        k.resolvedCentre = VecAdd(dropped, VecScale(n, query.radius));
        k.tangentialVelocity = VecAdd(contact->tangentialVelocity, VecSub(floor.contactPoint, contact->contactPoint));
    }
    *contact = k;
    return true;
}

namespace {

// The contact has no owner or the floor owner changed: how the body follows
// the accepted floor's sphere. The carry callback may move the body first.
void PlacePlayerOnFloor(ObjectWork* object, PlayerWork* work, LandMove* m) {
    LandCarryRecord* carry = CarryCallbackOf(m->floorOwner, work);
    if (carry != nullptr) {
        const VxVector saved = object->pos;
        object->pos = VecSub(m->centre, m->offset);
        RunPlayerFloorCarryCallback(work->playerNumber, work, object, carry);
        m->centre = VecAdd(object->pos, m->offset);
        object->pos = saved;
    }
    // The body follows the sphere unless the step is tiny, or a still
    // player off a carrying floor would only settle by a unit or less.
    const VxVector target = VecSub(m->centre, m->offset);
    const float moved = VecLength(VecSub(target, object->pos));
    const bool still = work->localSpeed.x == 0.0f && work->localSpeed.z == 0.0f;
    if (!(moved <= 0.0001f || (still && carry == nullptr && moved <= 1.0f)) || work->draw.attachPlaced != 0)
        object->pos = target;
}

// The land stage: the move against the land polygons near the player, in the
// gravity frame or (rotated) in the body's own frame.
int32_t CollidePlayerWithLandIn(ObjectWork* object, PlayerVelocity* v, PlayerWork* work, bool rotated) {
    const uint16_t previousFlags = object->flags;
    // On the ground at the start of the previous move too.
    const uint16_t flagsBefore = work->previousObjectFlags;
    work->previousObjectFlags = previousFlags;
    object->flags = uint16_t(object->flags & ~kPlayerFlagOnGround);
    const bool wasDown = (previousFlags & 0x0003) != 0;
    const bool grounded = (previousFlags & kPlayerFlagOnGround) != 0;
    const bool downBefore = (flagsBefore & kPlayerFlagOnGround) != 0 || grounded;
    const bool autoRun = (previousFlags & kPlayerFlagAutoRun) != 0;
    // A player standing on a moving land object rides it: the body first
    // moves by the object's displacement, then the move starts from there.
    if (grounded) object->pos = VecAdd(object->pos, RideDisplacement(work));

    // The sphere: half the body height, its centre lowered by the reach, both
    // along the query's up vector.
    LandMove m;
    m.rotated = rotated;
    m.surfaceFrame = (work->previousSurfaceAttributes & 0x100) != 0;
    m.up = ToQueryFrame({0.0f, 1.0f, 0.0f}, object, work, rotated);
    const float half = work->physics.bodyHeight / 2.0f;
    m.offset = ToQueryFrame({0.0f, half, 0.0f}, object, work, rotated);
    const float reach = CalcPlayerGroundReach(object, work, v->velocity, previousFlags, &m.up);
    const VxVector lowered = ToQueryFrame({0.0f, half - reach, 0.0f}, object, work, rotated);
    PlayerSurfaceWork& q = *work->sphereQuery;
    q = {};
    q.radius = half;
    q.angleX = object->ang.x;
    q.angleZ = object->ang.z;
    // In the world frame the centre is raised by half the height, then lowered
    // by the reach (the order of the two float steps kept).
    const bool worldFrame = !rotated && (work->previousSurfaceAttributes & 0x100) == 0;
    const VxVector start = worldFrame ? VxVector{object->pos.x, object->pos.y + half - reach, object->pos.z}
                                      : VecAdd(object->pos, lowered);
    q.centre = start;
    q.velocity = VecAdd(v->velocity, work->collisionPush);
    CollectNearbyLandPolygons(&q);

    // First pass: the entries the move is tested against (at most 31), the
    // walls ahead of the move and the entry that met one.
    LandNearEntry entries[kMoveEntryMax];
    int count = 0;
    int leading = -1;
    int32_t result = kPlayerMoveFree;
    for (int i = 0; i < LandNearCount && count < kMoveEntryMax; ++i) {
        const LandNearEntry& e = LandNearList[i];
        if (e.object == nullptr || (e.attributes & kLandWater) != 0) continue;
        if ((e.attributes & 0x1000000) != 0 && !wasDown) continue;
        if (e.owner != nullptr && (e.owner->objectWork == nullptr || (e.owner->objectWork->flags & 0x100) == 0))
            continue;
        entries[count] = e;
        if ((e.attributes & 0x100) != 0) m.surfaceFrame = true;
        if (q.radius > 0.0f && CollideSphereWithLandPolygons(e.object, &q, 0)) {
            const int32_t code = LimitPlayerMove(object, v, work, e, wasDown, &m);
            if (code >= 0) {
                leading = count;
                if (wasDown) result = std::max(result, code);
            }
        }
        ++count;
    }
    // The entry that met a wall first, the one of the last floor last.
    if (leading > 0) std::swap(entries[0], entries[leading]);
    for (int i = 0; i + 1 < count; ++i) {
        if (entries[i].object == work->lastFloor) {
            std::rotate(entries + i, entries + i + 1, entries + count);
            break;
        }
    }
    const VxVector w0 = v->velocity;
    m.centre = start;
    m.move = VecAdd(v->velocity, work->collisionPush);
    work->objectUnder = nullptr;

    // The body's forward in world space (backward while moving backward):
    // contacts well behind it are not on the body's side.
    VxVector forward = {work->localSpeed.x < 0.0f ? -1.0f : 1.0f, 0.0f, 0.0f};
    VectorToObjectWorld(&forward, object);
    const bool looksAhead = wasDown && !autoRun;

    bool touched = false;
    for (int i = 0; i < count; ++i) {
        q.centre = m.centre;
        q.velocity = m.move;
        if (!CollideSphereWithLandPolygons(entries[i].object, &q, 0)) continue;
        touched = true;
        const uint32_t attributes = entries[i].attributes;
        const VxVector queryCentre = q.centre;
        const VxVector queryMove = q.velocity;
        const VxVector heading = Unit(v->velocity);
        const float speed = VecLength(v->velocity);
        // The floor candidate: the lowest accepted floor contact. A contact
        // steeper than the floor cone that faces against gravity is taken
        // against the gravity's up instead (found by gravity); any other
        // contact is looked at again with a wider sphere for the floor going
        // on past it, unless the player is held or the entry is wall-like.
        int floorIndex = -1;
        bool floorByGravity = false;
        bool floorByProbe = false;
        LandContact floorContact{};
        const int hitCount = std::clamp(int(LandContactCount), 0, kLandContactMax);
        const bool probeRising = work->localSpeed.y > 0.0f;
        for (int c = 0; c < hitCount; ++c) {
            LandContact k = LandContacts[c];
            const float g = VecDot(k.orientedNormal, Gravity.direction);
            const bool floorLike = VecDot(k.orientedNormal, m.up) >= kFloorCos;
            const bool byGravity = !floorLike && g < 0.0f && -g >= kFloorCos;
            bool byProbe = false;
            if (!floorLike && !byGravity) {
                if ((previousFlags & kPlayerFlagHeld) != 0 || (attributes & 0x401000) != 0) continue;
                // A floor met directly is taken before one the wider sphere
                // finds past a steep contact.
                if (floorIndex >= 0 && !floorByProbe) continue;
                const bool headedIntoWall =
                    VecDot(queryMove, k.orientedNormal) < 0.0f && VecDot(k.orientedNormal, m.up) >= kOverhangCos;
                const float radius = PlayerFloorProbeRadius(work, (attributes & 0x100) != 0, probeRising);
                if (!ProbePlayerFloorContinuation(entries[i].object, q, object->pos, m.up, reach, radius,
                                                  headedIntoWall, &k))
                    continue;
                byProbe = true;
            }
            const VxVector& n = k.orientedNormal;
            // A floor on another object continues the accepted one only
            // when it lies near and not behind its plane.
            if (m.floor && entries[i].object != m.floorObject) {
                const VxVector step = VecSub(k.contactPoint, m.floorPoint);
                if (VecLength(step) > work->physics.bodyHeight || VecDot(Unit(step), n) < -0.2f) continue;
            }
            if ((flagsBefore & kPlayerFlagOnGround) != 0 && !grounded) continue;
            if (downBefore && !autoRun && (work->previousSurfaceAttributes & 0x100) == 0 &&
                VecDot(VecSub(k.contactPoint, queryCentre), heading) < 0.0f)
                continue;
            if (!(VecDot(n, Gravity.direction) < 0.0f) && !wasDown) continue;
            // On the body's side: not above the sphere centre, and not well
            // behind the body while it moves on the ground; a floor the
            // wider sphere found counts as confirmed.
            const VxVector toContact = VecSub(k.contactPoint, queryCentre);
            if (!byProbe && VecDot(toContact, m.up) > 0.0f) continue;
            if (looksAhead && !byProbe) {
                VxVector d = toContact;
                if (m.surfaceFrame) d = VecSub(d, VecScale(m.up, VecDot(d, m.up)));
                if (VecDot(Unit(d), forward) < -0.4f) continue;
            }
            const bool frameFloor = (attributes & 0x100) != 0;
            if (!(speed < work->physics.jogSpeed || frameFloor == (object->action != 6) ||
                  VecDot(heading, n) <= 0.52f || byGravity))
                continue;
            if (work->localSpeed.y > 0.0f && grounded && !byGravity) continue;
            if (floorIndex < 0 || (floorByProbe && !byProbe) ||
                (floorByProbe == byProbe && k.endDistance < floorContact.endDistance)) {
                floorIndex = c;
                floorByGravity = byGravity;
                floorByProbe = byProbe;
                floorContact = k;
            }
        }
        if (floorIndex >= 0) {
            const LandContact& k = floorContact;
            int32_t code;
            if (rotated) {
                m.move = k.tangentialVelocity;
                code = BlockPlayerMoveAtWallsRotated(object, v, work, attributes, queryCentre, queryMove, &m);
            } else {
                const float lift = VecDot(VecSub(k.resolvedCentre, queryCentre), k.orientedNormal);
                m.centre = VecAdd(m.centre, VecScale(k.orientedNormal, lift));
                m.move = VecSub(queryMove, VecScale(k.orientedNormal, VecDot(queryMove, k.orientedNormal)));
                code = BlockPlayerMoveAtWalls(object, v, work, attributes, queryCentre, queryMove, &m);
            }
            if (code == kPlayerMoveStopped || (result == kPlayerMoveFree && code != kPlayerMoveFree)) result = code;
            m.floor = true;
            m.floorByGravity = floorByGravity;
            m.floorAttributes = attributes;
            m.floorAngleX = k.angleX;
            m.floorAngleZ = k.angleZ;
            m.floorNormal = k.orientedNormal;
            m.floorPoint = k.contactPoint;
            m.floorObject = entries[i].object;
            m.floorOwner = entries[i].owner;
            work->lastFloor = entries[i].object;
            work->objectUnder = entries[i].owner;
            if (rotated) {
                // Always standing; the sphere slides along the floor by at
                // most 4.1 a move, dropped onto the plane through the contact
                // across the up vector.
                object->flags = uint16_t(object->flags | kPlayerFlagOnGround);
                ApplyPlayerSurfaceAttributes(work, attributes, object);
                v->target.x = k.angleX;
                v->target.z = k.angleZ;
                work->surfaceUp = m.up;
                VxVector t = m.move;
                const float tl = VecLength(t);
                if (tl > 4.1f) {
                    m.move = VecScale(t, (tl - 4.1f) / tl);
                    t = VecScale(t, 4.1f / tl);
                } else {
                    m.move = {0.0f, 0.0f, 0.0f};
                }
                const VxVector p = VecAdd(k.resolvedCentre, t);
                m.centre = VecAdd(VecSub(p, VecScale(m.up, VecDot(VecSub(p, k.contactPoint), m.up))), m.offset);
            } else {
                // Standing: fast enough, level enough, or a surface-frame
                // floor; a floor too steep pushes the player off it.
                const bool stands = std::fabs(work->localSpeed.x) >= 1.85f ||
                                    VecDot(k.orientedNormal, Gravity.direction) < -0.34f || (attributes & 0x100) != 0;
                if (stands) {
                    object->flags = uint16_t(object->flags | kPlayerFlagOnGround);
                    ApplyPlayerSurfaceAttributes(work, attributes, object);
                } else {
                    ApplyPlayerSurfaceAttributes(work, 0, object);
                    if (work->localSpeed.x > 0.0f) {
                        v->push = VecAdd(v->push, VecScale(k.orientedNormal, 3.0f));
                        m.move.x += 2.0f * k.orientedNormal.x;
                        m.move.z += 2.0f * k.orientedNormal.z;
                    }
                }
            }
        }
        // The walls of the entry, and the floor contacts not accepted.
        for (int c = 0; c < LandContactCount; ++c) {
            if (c == floorIndex) continue;
            const LandContact& k = LandContacts[c];
            if (floorIndex >= 0 && IsFloorNormal(k.orientedNormal, m.up)) continue;
            const int32_t code = ResolvePlayerWallContact(object, v, work, k, attributes, result, previousFlags, &m);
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
        object->pos = VecSub(object->pos, VecScale(w0, 0.5f));
        v->velocity = {0.0f, 0.0f, 0.0f};
        ApplyPlayerSurfaceAttributes(work, 0, object);
    } else if (!touched) {
        object->pos = VecAdd(object->pos, VecAdd(w0, work->collisionPush));
        ApplyPlayerSurfaceAttributes(work, 0, object);
        work->lastFloor = nullptr;
        work->objectUnder = nullptr;
    } else if (m.floor) {
        if (!rotated) AlignPlayerToFloor(object, v, work, m, previousFlags);
        PlacePlayerOnFloor(object, work, &m);
        if (!rotated) work->surfaceUp = m.floorNormal;
        object->pos = VecAdd(object->pos, m.move);
    } else {
        const VxVector back =
            worldFrame ? VxVector{m.centre.x, m.centre.y - half + reach, m.centre.z} : VecSub(m.centre, lowered);
        object->pos = VecAdd(back, m.move);
        ApplyPlayerSurfaceAttributes(work, 0, object);
    }
    return result;
}

int32_t CollidePlayerWithLand(ObjectWork* object, PlayerVelocity* v, PlayerWork* work) {
    return CollidePlayerWithLandIn(object, v, work, false);
}

// Flag 0x0100 and action 52: the query's up and the sphere offset turn with
// the body, and every accepted floor is stood on.
int32_t CollidePlayerWithLandRotated(ObjectWork* object, PlayerVelocity* v, PlayerWork* work) {
    return CollidePlayerWithLandIn(object, v, work, true);
}

}  // namespace

void RunPlayerFloorCarryCallback(int32_t player, PlayerWork* work, ObjectWork* object, LandCarryRecord* record) {
    if (record == nullptr || record->callback == 0) return;
    reinterpret_cast<LandCarryCallback>(uintptr_t(record->callback))(player, work, object, record);
}

int32_t PlayerCollideAndMove(ObjectWork* object, PlayerVelocityWork* velocityWork, PlayerWork* work) {
    PlayerVelocity* v = PlayerVelocityOf(velocityWork);
    work->wallNormal = {0.0f, 0.0f, 0.0f};
    work->previousSurfaceAttributes = work->surfaceAttributes;
    work->surfaceAttributes = 0;
    int32_t result = CollideWithObjects(object, v, work);
    const uint16_t heldBefore = object->flags & kPlayerFlagHeld;
    const int32_t land = (object->flags & kPlayerFlagRotatedBody) != 0 || object->action == 52
                             ? CollidePlayerWithLandRotated(object, v, work)
                             : CollidePlayerWithLand(object, v, work);
    if (result == kPlayerMoveFree) result = land;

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
