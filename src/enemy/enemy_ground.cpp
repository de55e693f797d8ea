// Enemy ground, ceiling and wall response: see enemy_ground.h.
#include "src/enemy/enemy_ground.h"

#include "port/vx_angle.h"
#include "port/vx_math.h"
#include "src/land/land_ground.h"

namespace {

constexpr float kCeilingShare = 0.3f;
constexpr float kGroundShare = 0.3f;
constexpr float kWallShare = 0.35f;
constexpr float kEdgeStepBack = 0.4f;
constexpr int32_t kSlopeTurn = 128;

void Clear(EnemyWork* enemy, uint16_t bits) { enemy->flags = uint16_t(enemy->flags & ~bits); }

// The signed distance from the point to the plane, positive on the normal's
// side (the library's point-plane routine gives its size only).
float SignedPlaneDistance(const VxPlane& plane, const VxVector& point) {
    const VxVector& n = plane.normal;
    const float length = vxVectorLength(&n);
    if (length == 0.0f) return 0.0f;
    const VxVector d = {point.x - plane.point.x, point.y - plane.point.y, point.z - plane.point.z};
    return vxDotProduct(&n, &d) / length;
}

}  // namespace

void EnemyProbeSurfaces(EnemyWork* enemy, const ObjectWork* object) {
    if (enemy == nullptr || object == nullptr) return;
    VxVector offset = enemy->probeOffset;
    TransformByObjectAngles(object, &offset);
    enemy->probe.point = {object->pos.x + offset.x, object->pos.y + offset.y, object->pos.z + offset.z};
    if ((enemy->flags & kEnemyProbeAllSurfaces) != 0) {
        if (FindSurroundingSurfacesAll(&enemy->probe) != 0) enemy->flags |= kEnemyProbeOnSpecial;
        else Clear(enemy, kEnemyProbeOnSpecial);
    } else {
        FindSurroundingSurfaces(&enemy->probe);
    }
}

void EnemyCeilingStep(EnemyWork* enemy, ObjectWork* object) {
    if (enemy == nullptr || object == nullptr) return;
    Clear(enemy, kEnemyHitCeiling);
    const float top = enemy->probe.point.y + enemy->ceilingClearance;
    const float ceiling = enemy->probe.hits[kLandPlusY].value;
    if (ceiling < top) {
        enemy->velocity.y = 0.0f;
        object->pos.y -= (top - ceiling) * kCeilingShare;
        enemy->flags |= kEnemyHitCeiling;
    }
}

void EnemyGroundStep(EnemyWork* enemy, ObjectWork* object) {
    if (enemy == nullptr || object == nullptr) return;
    const LandSurfaceHit& floor = enemy->probe.hits[kLandMinusY];
    const float feet = enemy->probe.point.y + enemy->groundOffset;
    const VxVector up = {0.0f, 1.0f, 0.0f};
    if ((enemy->flags & kEnemyEdgeGuard) != 0 && (enemy->flags & kEnemyAirborne) == 0 &&
        (floor.found == 0 || floor.value < feet - enemy->groundSnap)) {
        object->pos = enemy->previousPosition;
        object->pos.x -= kEdgeStepBack * enemy->velocity.x;
        object->pos.z -= kEdgeStepBack * enemy->velocity.z;
        enemy->flags |= kEnemyAirborne | kEnemyOnGround;
        enemy->velocity = {0.0f, 0.0f, 0.0f};
        enemy->groundNormal = up;
        return;
    }
    Clear(enemy, kEnemyOnGround);
    if (floor.value > feet) {
        enemy->velocity.y = -enemy->groundBounce * enemy->velocity.y;
        enemy->velocity.x *= enemy->groundFriction;
        enemy->velocity.z *= enemy->groundFriction;
        object->pos.y += (floor.value - feet) * kGroundShare;
        if ((enemy->flags & kEnemyAlignToGround) != 0) {
            object->ang.x = ApproachAngle(floor.angleX, kSlopeTurn, object->ang.x);
            object->ang.z = ApproachAngle(floor.angleZ, kSlopeTurn, object->ang.z);
        }
        enemy->groundNormal = floor.normal;
        Clear(enemy, kEnemyAirborne);
        enemy->flags |= kEnemyOnGround;
        return;
    }
    enemy->groundNormal = up;
}

void EnemyWallStep(EnemyWork* enemy, ObjectWork* object) {
    if (enemy == nullptr || object == nullptr) return;
    Clear(enemy, kEnemyTouchingWall);
    struct Wall {
        int direction;
        bool alongX;
        float facing;  // the normal component must lie beyond 0.5 this way
    };
    static const Wall kWalls[4] = {
        {kLandMinusX, true, 1.0f}, {kLandPlusX, true, -1.0f}, {kLandMinusZ, false, 1.0f}, {kLandPlusZ, false, -1.0f}};
    const VxVector& probe = enemy->probe.point;
    for (const Wall& wall : kWalls) {
        const LandSurfaceHit& hit = enemy->probe.hits[wall.direction];
        if (hit.found == 0) continue;
        const float along = wall.alongX ? hit.normal.x : hit.normal.z;
        if (!(along * wall.facing > 0.5f)) continue;
        VxPlane plane;
        plane.point = wall.alongX ? VxVector{hit.value, probe.y, probe.z} : VxVector{probe.x, probe.y, hit.value};
        plane.normal = hit.normal;
        const float pen = enemy->wallRadius - SignedPlaneDistance(plane, probe);
        if (!(pen > 0.0f)) continue;
        object->pos.x += hit.normal.x * pen * kWallShare;
        object->pos.z += hit.normal.z * pen * kWallShare;
        enemy->flags |= kEnemyTouchingWall;
        VxVector& v = enemy->velocity;
        if (vxDotProduct(&hit.normal, &v) < 0.0f) {
            VxVector m = hit.normal;
            if (vxNormalize(&m) == 0.0f) m = {1.0f, 0.0f, 0.0f};
            const float k = -2.0f * enemy->wallBounce * vxDotProduct(&m, &v);
            v.x += m.x * k;
            v.y += m.y * k;
            v.z += m.z * k;
            // The y component of m x velocity says which way the wall turns it.
            const float cy = m.z * v.x - m.x * v.z;
            const int32_t facing =
                cy > 0.0f ? object->ang.y - enemy->wallTurnStep : object->ang.y + enemy->wallTurnStep;
            object->ang.y = facing & 0xFFFF;
        }
    }
}

void EnemySquashStep(EnemyWork* enemy, ObjectWork* object) {
    if (enemy == nullptr || object == nullptr) return;
    enemy->squashSpeed = enemy->squashSpeed - ((object->scale.y - 1.0f) * 0.32f + enemy->squashSpeed * 0.2f);
    float y = object->scale.y + enemy->squashSpeed;
    y = y < 0.3f ? 0.3f : (y > 1.7f ? 1.7f : y);
    object->scale.y = y;
    object->scale.x = 2.0f - y;
}
