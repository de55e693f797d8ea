// Movement work of objects: see move_work.h.
#include "src/player/move_work.h"

#include <cmath>
#include <cstddef>
#include <cstring>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "port/vx_object.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/land/land_ground.h"
#include "src/kernel/memory.h"
#include "src/player/player.h"

static_assert(offsetof(MoveWork, flags) == 64, "MoveWork flags at 64");
static_assert(offsetof(MoveWork, gravity) == 72, "MoveWork gravity at 72");
static_assert(offsetof(MoveWork, target) == 84, "MoveWork target at 84");
static_assert(offsetof(MoveWork, facedWall) == 144, "MoveWork faced wall at 144");
static_assert(offsetof(MoveWork, probeHeight) == 172, "MoveWork probe height at 172");
static_assert(offsetof(MoveWork, waterHeight) == 220, "MoveWork water height at 220");
static_assert(offsetof(MoveWork, surfaces) == 236, "MoveWork surfaces at 236");

namespace {

constexpr const char* kMoveSource = "move";

int32_t YawOf(float dx, float dz) { return crt::FloatToInt(std::atan2(dx, dz) * kRadiansToAngleF); }

// Turns angle y toward the yaw; returns the difference left.
int32_t TurnToward(ObjectWork* object, int32_t yaw, int32_t step) {
    object->ang.y = ApproachAngle(yaw, step, object->ang.y);
    return AngleDifference(yaw, object->ang.y);
}

const ObjectWork* PlayerObject(int32_t player) {
    if (player < 0 || player >= kPlayerSlotCount || PlayerTasks[player] == nullptr) return nullptr;
    return PlayerTasks[player]->objectWork;
}

float LargestScale(const VxObject* f) {
    float s = f->scl[0];
    if (f->scl[1] > s) s = f->scl[1];
    if (f->scl[2] > s) s = f->scl[2];
    return s;
}

}  // namespace

MoveWork* CreateMoveWork(Task* task) {
    if (task == nullptr) return nullptr;
    auto* work = static_cast<MoveWork*>(CallocTagged(1, sizeof(MoveWork), kMoveSource, 1));
    if (work == nullptr) return nullptr;
    work->turnStep = 256;
    work->probeHeight = 3.0f;
    work->ownerValueA = 3.0f;
    work->wallRadius = 2.2f;
    work->footOffset = -3.0f;
    work->ownerValueB = 40.0f;
    work->wallBounce = 0.8f;
    work->floorBounce = 0.9f;
    work->ownerValueC = 0.2f;
    work->groundFriction = 0.8f;
    work->waterHeight = -2000000.0f;
    // A record already in the slot would be lost: give it back first.
    FreeTaskWorkSlot(task, &task->velocityWork);
    task->velocityWork = reinterpret_cast<PlayerVelocityWork*>(work);
    return work;
}

MoveWork* GetMoveWork(const Task* task) { return task ? reinterpret_cast<MoveWork*>(task->velocityWork) : nullptr; }

void MoveSetGravity(Task* task, float value) {
    if (MoveWork* w = GetMoveWork(task)) w->gravity = value;
}

void MoveIntegrate(Task* task) {
    MoveWork* w = GetMoveWork(task);
    if (w == nullptr || task->objectWork == nullptr) return;
    ObjectWork* object = task->objectWork;
    w->velocity.y += w->gravity + w->acceleration.y;
    w->velocity.x += w->acceleration.x;
    w->velocity.z += w->acceleration.z;
    w->acceleration = {0.0f, 0.0f, 0.0f};
    if ((w->flags & kMoveRestRule) != 0) {
        if ((w->flags & kMoveResting) != 0) {
            const bool pushed = object->collision != nullptr && (object->collision->flags & kCollisionPushed) != 0;
            if (!pushed && !(vxVectorLength(&w->velocity) > 0.01f)) return;
            w->flags &= uint16_t(~kMoveResting);
        } else if ((w->flags & kMoveOnGround) != 0 && (w->flags & kMoveTouchWall) == 0) {
            const float h = std::sqrt(w->velocity.x * w->velocity.x + w->velocity.z * w->velocity.z);
            if (h < 0.01f) {
                w->velocity = {0.0f, 0.0f, 0.0f};
                w->flags |= kMoveResting;
                return;
            }
        }
    }
    object->pos.x += w->velocity.x;
    object->pos.y += w->velocity.y;
    object->pos.z += w->velocity.z;
}

float MoveDistanceToTarget(const Task* task) {
    const MoveWork* w = GetMoveWork(task);
    if (w == nullptr || task->objectWork == nullptr) return 0.0f;
    return vxDistance(&task->objectWork->pos, &w->target);
}

int32_t MoveTurnToTarget(Task* task, int32_t maximumStep) {
    MoveWork* w = GetMoveWork(task);
    if (w == nullptr || task->objectWork == nullptr) return 0;
    ObjectWork* object = task->objectWork;
    w->targetYaw = YawOf(w->target.x - object->pos.x, w->target.z - object->pos.z);
    return TurnToward(object, w->targetYaw, maximumStep);
}

int32_t MoveAngleToPlayer(const Task* task, int32_t player) {
    const ObjectWork* p = PlayerObject(player);
    if (task == nullptr || task->objectWork == nullptr || p == nullptr) return 0;
    return YawOf(p->pos.x - task->objectWork->pos.x, p->pos.z - task->objectWork->pos.z);
}

int32_t MoveTurnToPlayer(Task* task, int32_t player, int32_t maximumStep) {
    MoveWork* w = GetMoveWork(task);
    if (w == nullptr || task->objectWork == nullptr || PlayerObject(player) == nullptr) return 0;
    w->targetYaw = MoveAngleToPlayer(task, player);
    return TurnToward(task->objectWork, w->targetYaw, maximumStep);
}

int32_t MoveTurnToPlayer0(Task* task) {
    const MoveWork* w = GetMoveWork(task);
    return w ? MoveTurnToPlayer(task, 0, w->turnStep) : 0;
}

void MoveQueryLand(Task* task) {
    MoveWork* w = GetMoveWork(task);
    if (w == nullptr || task->objectWork == nullptr) return;
    const VxVector pos = task->objectWork->pos;
    w->flags &= uint16_t(~kMoveWater);
    w->probePoint = {pos.x, pos.y + w->probeHeight, pos.z};
    const VxVector p = w->probePoint;
    std::memcpy(w->surfaces, w->templates, sizeof w->surfaces);
    for (int i = 0; i < 6; ++i) {
        w->surfaces[i].found = 0;
        w->surfaces[i].value = (i % 2 == 0) ? -1000000.0f : 1000000.0f;
    }
    w->waterHeight = -2000000.0f;
    LandCollectNear(p.x, p.y, p.z, 1.0f);
    const float at[6] = {p.x, p.x, p.y, p.y, p.z, p.z};
    for (int i = 0; i < LandNearCount; ++i) {
        const LandNearEntry& e = LandNearList[i];
        if (e.object == nullptr) continue;
        if (e.owner != nullptr) {
            const LandCollisionModel* model = LandModelOf(e.object);
            const VxVector c{e.object->pos[0], e.object->pos[1], e.object->pos[2]};
            if (model == nullptr || model->radius * LargestScale(e.object) < vxDistance(&p, &c)) continue;
        }
        LandSurroundQuery q = {};
        q.point = p;
        if (!FindLandSurfacesAround(e.object, &q)) continue;
        const bool water = (e.attributes & kLandWater) != 0;
        for (int d = 0; d < 6; ++d) {
            const LandSurfaceHit& h = q.hits[d];
            if (!h.found) continue;
            if (water && d == kLandPlusX) continue;
            if (water && (d == kLandMinusY || d == kLandPlusY)) {
                w->waterHeight = h.value;
                w->flags |= kMoveWater;
                continue;
            }
            if (std::fabs(h.value - at[d]) < std::fabs(w->surfaces[d].value - at[d])) {
                w->surfaces[d] = h;
                w->surfaces[d].attributes = e.attributes;
            }
        }
    }
}

void MoveLandOnGround(Task* task) {
    MoveWork* w = GetMoveWork(task);
    if (w == nullptr || task->objectWork == nullptr) return;
    ObjectWork* object = task->objectWork;
    w->flags &= uint16_t(~kMoveOnGround);
    const float foot = object->pos.y + w->probeHeight + w->footOffset;
    const LandSurfaceHit& floor = w->surfaces[kMoveFloor];
    if (!(floor.value > foot)) return;
    object->pos.y += floor.value - foot;
    const bool bounce = (w->flags & kMoveBounce) != 0;
    if (!bounce || floor.normal.y > 0.78f) {
        w->velocity.y -= w->floorBounce * 2.0f * w->velocity.y;
    } else {
        const VxVector& n = floor.normal;
        const float f = -2.0f * w->floorBounce * vxDotProduct(&w->velocity, &n);
        w->velocity.x += n.x * f;
        w->velocity.y += n.y * f;
        w->velocity.z += n.z * f;
    }
    if (!bounce) {
        w->velocity.x *= w->groundFriction;
        w->velocity.z *= w->groundFriction;
    }
    w->flags &= uint16_t(~kMoveBounce);
    w->flags |= kMoveOnGround;
    object->flags |= kObjectOnGround;
}

void MoveWallCollision(Task* task) {
    MoveWork* w = GetMoveWork(task);
    if (w == nullptr || task->objectWork == nullptr) return;
    ObjectWork* object = task->objectWork;
    w->flags &= uint16_t(~(kMoveTouchWall | kMoveFacingWall));
    static const int kSlots[4] = {kMoveWallMinusX, kMoveWallPlusX, kMoveWallMinusZ, kMoveWallPlusZ};
    static const VxVector kAxes[4] = {{-1, 0, 0}, {1, 0, 0}, {0, 0, -1}, {0, 0, 1}};
    const VxVector p = w->probePoint;
    for (int i = 0; i < 4; ++i) {
        const LandSurfaceHit& s = w->surfaces[kSlots[i]];
        if (!s.found) continue;
        const VxVector n = s.normal;
        VxPlane plane;
        plane.point = p;
        if (i < 2) plane.point.x = s.value;
        else plane.point.z = s.value;
        plane.normal = n;
        const float d = vxPointPlaneDistance(&plane, nullptr, &p);
        const float na = vxDotProduct(&n, &kAxes[i]);
        float move = 0.0f;
        if (na < -0.2f) {
            move = w->wallRadius - d;
            if (!(move > 0.0f)) continue;
        } else if (na > 0.2f) {
            if (!(d + w->wallRadius < 8.0f)) continue;
            move = d + w->wallRadius;
        } else {
            continue;
        }
        object->pos.x += 0.95f * move * n.x;
        object->pos.z += 0.95f * move * n.z;
        w->flags |= kMoveTouchWall;
        const VxVector facing{vxSin(object->ang.y), 0.0f, vxCos(object->ang.y)};
        if (vxDotProduct(&n, &facing) < -0.0707f) {
            w->facedWall = plane;
            w->flags |= kMoveTouchWall | kMoveFacingWall;
        }
        if (vxDotProduct(&n, &w->velocity) < 0.0f) {
            VxVector u = n;
            if (vxVectorLength(&u) == 0.0f) u = {1.0f, 0.0f, 0.0f};
            else vxNormalize(&u);
            const float f = -2.0f * vxDotProduct(&u, &w->velocity) * w->wallBounce;
            w->velocity.x += u.x * f;
            w->velocity.y += u.y * f;
            w->velocity.z += u.z * f;
        }
    }
}

void MoveCheckLand(Task* task) {
    MoveWork* w = GetMoveWork(task);
    if (w == nullptr || task->objectWork == nullptr) return;
    if ((w->flags & kMoveResting) != 0) return;
    task->objectWork->flags &= uint16_t(~kObjectOnGround);
    w->ownerFlags = 0;
    MoveQueryLand(task);
    MoveLandOnGround(task);
    MoveWallCollision(task);
}

void PointAtDistanceToward(const VxVector* from, VxVector* out, const VxVector* to, float distance) {
    VxVector d{from->x - to->x, from->y - to->y, from->z - to->z};
    const float len = vxVectorLength(&d);
    if (len == 0.0f) {
        *out = *to;
        return;
    }
    const float f = distance / len;
    *out = {to->x + d.x * f, to->y + d.y * f, to->z + d.z * f};
}
