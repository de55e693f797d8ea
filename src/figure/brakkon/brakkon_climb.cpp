// Climbing: the collide-and-move of a body that stands on a wall, and the
// move over the top of a wall.
#include <algorithm>
#include <cmath>

#include "src/figure/brakkon/brakkon.h"
#include "port/vx_angle.h"
#include "src/kernel/game_flow.h"
#include "src/land/land.h"
#include "src/land/land_ground.h"
#include "src/land/landcoll.h"
#include "src/player/player_move.h"
#include "src/player/player_physics.h"
#include "src/player/player_service.h"

namespace {

constexpr uint32_t kUnclimbable = 0x8001080u;
constexpr float kCeilingY = -0.86f;
constexpr float kClimbFloorY = 0.86f;
constexpr float kStandDot = 0.259f;
constexpr float kMoveThreshold = 0.3f;
constexpr int kClimbEntryMax = 31;

VxVector Unit(const VxVector& a) {
    const float l = VecLength(a);
    return l > 0.0f ? VecScale(a, 1.0f / l) : VxVector{0.0f, 0.0f, 0.0f};
}

int32_t RadiansToAngleUnits(float radians) { return int32_t(radians * kRadiansToAngleF); }

LandCarryRecord* CarryFor(Task* owner, int32_t player) {
    if (owner == nullptr || owner->auxWork == nullptr) return nullptr;
    return LandCarryOf(owner, player == 1 ? 1 : 0);
}

bool IsCeiling(const VxVector& n) { return n.y < kCeilingY; }
bool IsFloor(const VxVector& n) { return n.y >= kClimbFloorY; }

// The body's angles on a wall whose up is v (the halfway turn toward the
// wall's normal): X and Z from v, Y so that the forward points up the wall.
VxAngle3 ClimbAngles(const VxVector& v) {
    VxAngle3 out{};
    UpVectorAngles(v, &out.x, &out.z);
    ObjectWork frame{};
    frame.ang.x = out.x;
    frame.ang.z = out.z;
    VxVector f{1.0f, 0.0f, 0.0f};
    VectorToObjectWorld(&f, &frame);
    VxVector h{0.0f, 1.0f, 0.0f};
    if (v.y * v.y >= 0.0001f) {
        const float side = v.x * v.x + v.z * v.z;
        h = v.y > 0.0f ? VxVector{-v.x, side / v.y, -v.z} : VxVector{v.x, -side / v.y, v.z};
        h = Unit(h);
    }
    const VxVector c = VecCross(f, h);
    const float fh = VecDot(f, h);
    if (VecLength(c) < 0.01f) {
        out.y = fh > 0.0f ? 0 : 0x8000;
    } else {
        // The body turns by minus its Y angle (VectorToObjectWorld), so the
        // turn that brings f onto h about v is taken with the opposite sign.
        out.y = RadiansToAngleUnits(std::acos(std::clamp(fh, -1.0f, 1.0f)));
        if (VecDot(c, v) >= 0.0f) out.y = -out.y;
    }
    out.x = int32_t(uint16_t(out.x));
    out.y = int32_t(uint16_t(out.y));
    out.z = int32_t(uint16_t(out.z));
    return out;
}

}  // namespace

VxAngle3 BrakkonClimbAngles(const VxVector& up) { return ClimbAngles(up); }

int32_t CollideClimbingPlayer(ObjectWork* o, PlayerVelocityWork* velocityWork, PlayerWork* work) {
    PlayerVelocity* pv = PlayerVelocityOf(velocityWork);
    VxVector& w = pv->velocity;
    const float H = work->physics.bodyHeight;
    VxVector u{0.0f, 1.0f, 0.0f};
    VectorToObjectWorld(&u, o);
    const int32_t player = work->playerNumber;
    // 1.
    work->wallNormal = {0.0f, 0.0f, 0.0f};
    work->previousSurfaceAttributes = work->surfaceAttributes;
    work->surfaceAttributes = 0;
    int32_t result = 0;
    // 2. A moving wall under the hands carries the climber.
    if (LandCarryRecord* carry = CarryFor(work->objectUnder, player)) o->pos = VecAdd(o->pos, carry->positionChange);
    // 3. Solid objects.
    if (FindPlayerPushableHit(o) != nullptr) {
        VxVector n{};
        if (o->collision != nullptr && (o->collision->flags & 0x4) != 0) n = o->collision->contactNormal;
        if (CurrentStage == 90) n.y = 0.0f;
        if (VecDot(Unit(n), Unit(w)) < 0.0f) w.x = w.z = 0.0f;
        result = work->localSpeed.x >= work->physics.jogSpeed ? 2 : 1;
    }
    // 4.
    o->flags = uint16_t(o->flags & ~kPlayerFlagsGrounded);
    const bool usable = HasUsableStick(o, work);
    PlayerSurfaceWork* qp = work->sphereQuery;
    if (qp == nullptr) return result;
    PlayerSurfaceWork& q = *qp;
    // 5.
    q.radius = 0.5f * H;
    q.angleX = o->ang.x;
    q.angleZ = o->ang.z;
    q.velocity = VecAdd(w, work->collisionPush);
    q.centre = VecAdd(VecAdd(o->pos, w), VecScale(u, 0.5f * H));
    CollectNearbyLandPolygons(&q);
    const int nearCount = LandNearCount;
    // 6. Slide along walls across the climber; stop at ceilings.
    bool redirected = false;
    for (int i = 0; i < nearCount; ++i) {
        const LandNearEntry e = LandNearList[i];
        if (e.object == nullptr) continue;
        if (!CollideSphereWithLandPolygons(e.object, &q, 0)) continue;
        if ((e.attributes & kUnclimbable) != 0) return result;
        const int contacts = LandContactCount;
        for (int c = 0; c < contacts; ++c) {
            const LandContact& k = LandContacts[c];
            const VxVector n = k.orientedNormal;
            if (IsCeiling(n)) {
                if (!usable) o->pos = VecAdd(o->pos, VecScale(n, 0.5f));
                return result;
            }
            if (IsFloor(n) || VecDot(n, u) > kStandDot) continue;
            if (!usable) o->pos = VecAdd(o->pos, VecScale(n, 0.5f));
            if (redirected) return result;
            VxVector e2 = Unit(VecCross(n, q.tangentialVelocity));
            if (VecLength(e2) == 0.0f) e2 = u;
            VxVector d = Unit(VecCross(n, e2));
            if (VecDot(d, q.tangentialVelocity) < 0.0f) d = VecScale(d, -1.0f);
            w = VecScale(d, VecLength(w));
            redirected = true;
        }
    }
    // 7. Feet reaching a floor while climbing down.
    if (w.y < -0.01f) {
        q.radius = 0.5f * H;
        q.centre = VecSub(VecAdd(VecAdd(o->pos, w), VecScale(u, 0.25f * H)), VxVector{0.0f, 0.5f * H, 0.0f});
        for (int i = 0; i < nearCount; ++i) {
            const LandNearEntry e = LandNearList[i];
            if (e.object == nullptr || !CollideSphereWithLandPolygons(e.object, &q, 0)) continue;
            for (int c = 0; c < LandContactCount; ++c) {
                const VxVector n = LandContacts[c].orientedNormal;
                if (!IsFloor(n)) continue;
                q.orientedNormal = {u.x, n.y, u.z};
                return result;
            }
        }
    }
    // 8. The wall under the climber.
    q.radius = 0.5f * H;
    q.centre = VecAdd(VecAdd(o->pos, w), VecScale(u, 0.3f));
    bool kept = false;
    VxVector keptNormal{}, keptPoint{};
    LandNearEntry keptEntry{};
    for (int i = 0; i < nearCount; ++i) {
        const LandNearEntry e = LandNearList[i];
        if (e.object == nullptr || !CollideSphereWithLandPolygons(e.object, &q, 0)) continue;
        if ((e.attributes & kUnclimbable) != 0) return result;
        for (int c = 0; c < LandContactCount; ++c) {
            const LandContact& k = LandContacts[c];
            const VxVector n = k.orientedNormal;
            if (IsCeiling(n) || IsFloor(n) || !(VecDot(n, u) > kStandDot)) continue;
            bool take = !kept;
            if (kept) {
                const VxVector step = VecSub(k.contactPoint, keptPoint);
                if (VecLength(step) >= 0.0001f) take = VecDot(step, u) >= 0.0f;
                else take = VecDot(n, u) > VecDot(keptNormal, u);
            }
            if (take) {
                kept = true;
                keptNormal = n;
                keptPoint = k.contactPoint;
                keptEntry = e;
            }
        }
    }
    if (kept) {
        // 9. Hold the wall: the body's up turns halfway to its normal.
        VxVector v = VecScale(VecAdd(keptNormal, u), 0.5f);
        if (std::fabs(v.y) < 0.001f) v.y = 0.0f;
        v = VecLength(v) > 0.0f ? Unit(v) : VxVector{1.0f, 0.0f, 0.0f};
        VxAngle3 angles = ClimbAngles(v);
        pv->target.x = angles.x;
        pv->target.z = angles.z;
        work->surfaceUp = keptNormal;
        VxVector point = keptPoint;
        if (LandCarryRecord* carry = CarryFor(keptEntry.owner, player)) {
            point = VecAdd(point, carry->positionChange);
            angles.x += carry->angleChange.x;
            angles.y += carry->angleChange.y;
            angles.z += carry->angleChange.z;
        }
        o->ang = angles;
        work->objectUnder = keptEntry.owner;
        if (VecLength(VecSub(point, o->pos)) > kMoveThreshold) {
            o->pos = point;
        } else {
            work->localSpeed = {0.0f, 0.0f, 0.0f};
            w = {0.0f, 0.0f, 0.0f};
        }
        q.velocity = {0.0f, 0.0f, 0.0f};
        o->flags = uint16_t(o->flags | kPlayerFlagOnGround);
        work->lastFloor = keptEntry.object;
        work->surfaceAttributes = keptEntry.attributes;
        return result;
    }
    // 10. Nothing to hold: the head may have reached a floor while climbing up.
    if (w.y > 0.01f) {
        q.radius = 0.75f * H;
        q.centre = VecAdd(VecAdd(o->pos, w), VxVector{-0.25f * H * u.x, H * (0.5f + 0.25f * u.y), -0.25f * H * u.z});
        for (int i = 0; i < nearCount; ++i) {
            const LandNearEntry e = LandNearList[i];
            if (e.object == nullptr || !CollideSphereWithLandPolygons(e.object, &q, 0)) continue;
            for (int c = 0; c < LandContactCount; ++c) {
                const VxVector n = LandContacts[c].orientedNormal;
                if (!IsFloor(n)) continue;
                q.orientedNormal = {u.x, n.y, u.z};
                return result;
            }
        }
    }
    return result;
}

int32_t ClipClimbMoveToFloor(LandSphereQuery* q) {
    const VxVector up = q->callerVector;
    const float upByGravity = VecDot(up, Gravity.direction);
    // cos(0x2C00 angle units)
    const float floorCos = std::cos(float(0x2C00) * 3.14159265f / 32768.0f);
    float best = 1000.0f;
    bool found = false;
    for (int c = 0; c < LandContactCount; ++c) {
        const LandContact& k = LandContacts[c];
        const VxVector& n = k.orientedNormal;
        const bool floorLike = VecDot(Unit(n), Unit(up)) >= floorCos || VecDot(n, Gravity.direction) < upByGravity;
        if (!floorLike) continue;
        const float d = VecLength(VecSub(q->centre, k.resolvedCentre));
        if (d < best) {
            best = d;
            found = true;
        }
    }
    const float speed = VecLength(q->velocity);
    if (!found || !(best < speed)) return 0;
    q->velocity = speed > 0.0f ? VecScale(q->velocity, best / speed) : VxVector{0.0f, 0.0f, 0.0f};
    return 1;
}

void ApplyClimbContact(ObjectWork* o, LandSphereQuery* q, const VxVector* bodyOffset, PlayerWork* work) {
    work->wallNormal = q->orientedNormal;
    const float speed = VecLength(q->velocity);
    if (speed > 0.0f && VecDot(VecScale(q->velocity, 1.0f / speed), q->orientedNormal) >= 0.0f) return;
    q->centre = q->resolvedCentre;
    o->pos = VecSub(q->resolvedCentre, *bodyOffset);
    q->velocity = q->tangentialVelocity;
}

int32_t BrakkonClimbOverMove(const VxVector* velocity, PlayerWork* work, ObjectWork* o) {
    const VxVector v = *velocity;
    // 1.
    work->previousObjectFlags = o->flags;
    o->flags = uint16_t(o->flags & ~kPlayerFlagOnGround);
    // 2. The body's frame.
    VxVector up{0.0f, 1.0f, 0.0f};
    VectorToObjectWorld(&up, o);
    const float h = work->physics.bodyHeight;
    VxVector b{0.0f, h / 2.0f, 0.0f};
    VectorToObjectWorld(&b, o);
    PlayerSurfaceWork* qp = work->sphereQuery;
    if (qp == nullptr) return 0;
    LandSphereQuery& q = *qp;
    q.angleX = o->ang.x;
    q.angleZ = o->ang.z;
    q.callerVector = up;
    q.centre = VecAdd(o->pos, b);
    q.radius = h / 2.0f;
    q.velocity = VecAdd(v, work->collisionPush);
    // 3.
    CollectNearbyLandPolygons(&q);
    if (LandNearCount <= 0) {
        o->pos = VecAdd(o->pos, VecAdd(work->collisionPush, v));
        work->objectUnder = nullptr;
        work->lastFloor = nullptr;
        return 0;
    }
    // 4. First pass: the step shortened to the nearest floor-like contact.
    LandNearEntry entries[kClimbEntryMax];
    int count = 0, chosen = -1;
    for (int i = 0; i < LandNearCount && count < kClimbEntryMax; ++i) {
        const LandNearEntry& e = LandNearList[i];
        if (e.object == nullptr || (e.attributes & 0x2002) != 0) continue;
        if (e.owner != nullptr && (e.owner->objectWork == nullptr || (e.owner->objectWork->flags & 0x100) == 0))
            continue;
        entries[count] = e;
        if (q.radius > 0.0f && CollideSphereWithLandPolygons(e.object, &q, 0) && ClipClimbMoveToFloor(&q) == 1)
            chosen = count;
        ++count;
    }
    // 5. The chosen entry first, then the others (reversed without an object
    // under the player), the last floor's entry last.
    LandNearEntry order[kClimbEntryMax];
    int n = 0;
    if (chosen >= 0) order[n++] = entries[chosen];
    const bool reversed = work->objectUnder == nullptr;
    for (int k = 0; k < count; ++k) {
        const int i = reversed ? count - 1 - k : k;
        if (i != chosen) order[n++] = entries[i];
    }
    for (int i = 0; i + 1 < n; ++i) {
        if (order[i].object == work->lastFloor) {
            std::rotate(order + i, order + i + 1, order + n);
            break;
        }
    }
    // 6, 7.
    q.centre = VecAdd(o->pos, b);
    q.velocity = VecAdd(v, work->collisionPush);
    work->objectUnder = nullptr;
    for (int i = 0; i < n; ++i)
        if (q.radius > 0.0f && CollideSphereWithLandPolygons(order[i].object, &q, 0))
            ApplyClimbContact(o, &q, &b, work);
    // 8.
    o->pos = VecAdd(o->pos, q.velocity);
    return 0;
}
