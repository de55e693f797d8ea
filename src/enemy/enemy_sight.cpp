// Sight, range and turning services shared by enemies: see enemy_sight.h.
#include "src/enemy/enemy.h"
#include "src/enemy/enemy_sight.h"

#include <cmath>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "port/vx_view.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/camera/camera.h"
#include "src/land/land_ground.h"
#include "src/land/pathctrl.h"
#include "src/player/player.h"
#include "src/player/player_service.h"
#include "src/kernel/sequence.h"

VxVector EnemyPlayerCentre(const ObjectWork* player) {
    VxVector centre = player->pos;
    const CollisionRecord* record = player->collision;
    if (record != nullptr && record->shapes != nullptr && record->shapeCount > 0)
        CollisionShapeCenter(player, &record->shapes[0], &centre);
    return centre;
}

namespace {

// No player counts as in sight or in range while a mini event plays or once
// the stage is cleared.
bool SightSuspended() { return MiniEventActive != 0 || StageEnded != 0; }

// The player's ObjectWork, or null for a number other than 0 or 1 or a
// player without records.
const ObjectWork* PlayerObject(int32_t player) {
    if (player != 0 && player != 1) return nullptr;
    return PlayerObjectWorks[player];
}

// trunc(radians x 65536 / 2 pi), through the one float-to-int conversion.
int32_t RadiansToUnits(float radians) { return crt::FloatToInt(radians * kRadiansToAngleF); }

// The yaw from `from` toward (x, z), as an unsigned 16-bit value.
int32_t SightYawToward(const VxVector& from, float x, float z) {
    const float dx = x - from.x, dz = z - from.z;
    return (RadiansToUnits(std::atan2(dx, dz)) - 0x4000) & 0xFFFF;
}

int16_t S16(int32_t angle) { return int16_t(uint16_t(angle)); }

uint16_t FacingDifference(const ObjectWork* object, int32_t targetAngle) {
    const int32_t d = S16(object->ang.y - targetAngle);
    return uint16_t(d < 0 ? -d : d);
}

// Turns the facing toward `targetAngle` by at most `turnStep`.
void TurnFacing(const EnemyWork* enemy, ObjectWork* object) {
    const int32_t d = S16(enemy->targetAngle - object->ang.y);
    int32_t facing = object->ang.y;
    if (d > enemy->turnStep) facing += enemy->turnStep;
    else if (d < -enemy->turnStep) facing -= enemy->turnStep;
    else facing = enemy->targetAngle;
    object->ang.y = facing & 0xFFFF;
}

float FlatDistanceSquared(const VxVector& a, const VxVector& b) {
    const float dx = a.x - b.x, dz = a.z - b.z;
    return dx * dx + dz * dz;
}

int32_t PlayerNearPoint(const EnemyWork* enemy, const VxVector& point) {
    if (SightSuspended()) return 0;
    int32_t found = 0;
    for (int32_t player = 0; player < 2; ++player) {
        const ObjectWork* p = PlayerObject(player);
        if (p != nullptr && FlatDistanceSquared(p->pos, point) < enemy->nearRange2) found = player + 1;
    }
    return found;
}

void SightTurnAboutY(int32_t angle, VxVector* v) {
    VxMatrix m;
    vxIdentityMatrix(&m);
    vxRotateY(&m, angle);
    VxVector out;
    vxTransformVector(v, &out, &m);
    *v = out;
}

// The vector turned about z by the pitch, then about y by the yaw.
void TurnByPitchAndYaw(int32_t pitch, int32_t yaw, VxVector* v) {
    VxMatrix m;
    vxIdentityMatrix(&m);
    vxRotateY(&m, yaw);
    vxRotateZ(&m, pitch);
    VxVector out;
    vxTransformVector(v, &out, &m);
    *v = out;
}

// Keeps `angle` within `limit` of `centre` (signed 16-bit difference).
int32_t LimitAround(int32_t angle, int32_t centre, int32_t limit) {
    const int32_t d = S16(angle - centre);
    if (uint16_t(d + limit) > uint16_t(2 * limit)) return (d < 0 ? centre - limit : centre + limit);
    return angle;
}

// The yaw and pitch from `from` toward the nearest player's centre; false
// (nothing read) when that player has no records.
bool AimAngles(const VxVector& from, int32_t facing, int32_t* yaw, int32_t* pitch) {
    const ObjectWork* player = PlayerObject(GetNearestPlayer(&from));
    *yaw = facing;
    *pitch = 0;
    if (player == nullptr) return false;
    const VxVector centre = EnemyPlayerCentre(player);
    const VxVector d = {centre.x - from.x, centre.y - from.y, centre.z - from.z};
    const float distance = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    if (distance == 0.0f) return true;
    *yaw = SightYawToward(from, centre.x, centre.z);
    float s = d.y / distance;
    s = s > 1.0f ? 1.0f : (s < -1.0f ? -1.0f : s);
    *pitch = RadiansToUnits(std::asin(s));
    return true;
}

}  // namespace

// ---- Sight and range ----

int32_t FindPlayerInSight(const EnemyWork* enemy, const ObjectWork* object) {
    if (enemy == nullptr || object == nullptr || SightSuspended()) return 0;
    for (int32_t player = 0; player < 2; ++player) {
        const ObjectWork* p = PlayerObject(player);
        if (p == nullptr) continue;
        const float d2 = PointDistanceSquared(p->pos, object->pos);
        if (d2 < enemy->nearRange2) return player + 1;
        if (d2 < enemy->sightRange2) {
            const int32_t yaw = SightYawToward(object->pos, p->pos.x, p->pos.z);
            if (int32_t(FacingDifference(object, yaw)) < enemy->sightAngle) return player + 1;
        }
    }
    return 0;
}

int32_t FindPlayerNear(const EnemyWork* enemy, const ObjectWork* object) {
    if (enemy == nullptr || object == nullptr) return 0;
    return PlayerNearPoint(enemy, object->pos);
}

int32_t FindPlayerNearHome(const EnemyWork* enemy) {
    if (enemy == nullptr) return 0;
    return PlayerNearPoint(enemy, enemy->home);
}

int32_t FindPlayerNearArea(const EnemyWork* enemy) {
    if (enemy == nullptr) return 0;
    const VxVector area = {enemy->home.x + enemy->homeOffset.x, enemy->home.y, enemy->home.z + enemy->homeOffset.z};
    return PlayerNearPoint(enemy, area);
}

float PlayerDistanceSquared(int32_t player, const ObjectWork* object) {
    const ObjectWork* p = PlayerObject(player);
    if (p == nullptr || object == nullptr || SightSuspended()) return 0.0f;
    return PointDistanceSquared(p->pos, object->pos);
}

int32_t IsPointOnScreen(const VxVector* point) {
    if (point == nullptr || SightSuspended()) return 0;
    float screen[2] = {-1.0f, -1.0f};
    vxProjectPoint(screen, point);
    return (screen[0] >= 0.0f && screen[0] <= 640.0f && screen[1] >= 0.0f && screen[1] <= 400.0f) ? 1 : 0;
}

// ---- Yaw and turning ----

uint16_t AngleToTarget(const ObjectWork* object, EnemyWork* enemy) {
    if (object == nullptr || enemy == nullptr) return 0;
    enemy->targetAngle = SightYawToward(object->pos, enemy->target.x, enemy->target.z);
    return FacingDifference(object, enemy->targetAngle);
}

uint16_t TurnToTarget(EnemyWork* enemy, ObjectWork* object) {
    if (object == nullptr || enemy == nullptr) return 0;
    const uint16_t d = AngleToTarget(object, enemy);
    TurnFacing(enemy, object);
    return d;
}

uint16_t AngleToHome(const ObjectWork* object, EnemyWork* enemy) {
    if (object == nullptr || enemy == nullptr) return 0;
    enemy->targetAngle = SightYawToward(object->pos, enemy->home.x, enemy->home.z);
    return FacingDifference(object, enemy->targetAngle);
}

uint16_t TurnToHome(EnemyWork* enemy, ObjectWork* object) {
    if (object == nullptr || enemy == nullptr) return 0;
    const uint16_t d = AngleToHome(object, enemy);
    TurnFacing(enemy, object);
    return d;
}

uint16_t AngleToPlayer(const ObjectWork* object, int32_t player, EnemyWork* enemy) {
    if (object == nullptr || enemy == nullptr) return 0;
    const ObjectWork* p = PlayerObject(player);
    if (p == nullptr) {
        enemy->targetAngle = object->ang.y & 0xFFFF;
        return 0;
    }
    enemy->targetAngle = SightYawToward(object->pos, p->pos.x, p->pos.z);
    return FacingDifference(object, enemy->targetAngle);
}

uint16_t TurnToPlayer(EnemyWork* enemy, int32_t player, ObjectWork* object) {
    if (object == nullptr || enemy == nullptr) return 0;
    if (PlayerObject(player) == nullptr) return AngleToPlayer(object, player, enemy);  // the facing stays
    const uint16_t d = AngleToPlayer(object, player, enemy);
    TurnFacing(enemy, object);
    return d;
}

void TurnByRequest(ObjectWork* object, EnemyWork* enemy) {
    if (object == nullptr || enemy == nullptr || WorldFrozen()) return;
    if ((object->flags & kEnemyReturnHome) != 0) {
        TurnToHome(enemy, object);
    } else if ((object->flags & kEnemyPlayerNear) != 0) {
        const int32_t player = GetNearestPlayer(&object->pos);
        if (player == 0 || player == 1) TurnToPlayer(enemy, player, object);
    }
}

// ---- Leashes ----

void LeashToHome(const EnemyWork* enemy, ObjectWork* object, float radius) {
    if (enemy == nullptr || object == nullptr) return;
    const float distance = vxDistance(&enemy->home, &object->pos);
    if (!(distance >= radius) || distance == 0.0f) return;
    const float k = radius / distance;
    object->pos.x = enemy->home.x + (object->pos.x - enemy->home.x) * k;
    object->pos.z = enemy->home.z + (object->pos.z - enemy->home.z) * k;
}

void LeashToHomeFlat(ObjectWork* object, const EnemyWork* enemy, float radius) {
    if (enemy == nullptr || object == nullptr) return;
    const float dx = object->pos.x - enemy->home.x, dz = object->pos.z - enemy->home.z;
    const float distance = std::sqrt(dx * dx + dz * dz);
    if (!(distance >= radius) || distance == 0.0f) return;
    const float k = radius / distance;
    object->pos.x = enemy->home.x + dx * k;
    object->pos.z = enemy->home.z + dz * k;
}

void UpdateReturnRequest(EnemyWork* enemy, ObjectWork* object) {
    if (enemy == nullptr || object == nullptr || WorldFrozen()) return;
    if (PointDistanceSquared(object->pos, enemy->home) > enemy->float1 * enemy->float1) {
        object->flags |= kEnemyReturnHome;
        enemy->work5 = int16_t(crt::FloatToInt((crt::Rand01() * 2.0f + 1.5f) * 60.0f));
        return;
    }
    const int16_t before = enemy->work5;
    enemy->work5 = int16_t(before - 1);
    if (before <= 0) {
        object->flags = uint16_t(object->flags & ~kEnemyReturnHome);
        enemy->work5 = 0;
    }
}

void MoveInFacingFrame(EnemyWork* enemy, ObjectWork* object) {
    if (enemy == nullptr || object == nullptr || WorldFrozen()) return;
    if (std::fabs(enemy->float1) < 10.0f) {
        object->pos.y = enemy->home.y;
    } else {
        VxVector& v = enemy->velocity;
        v.x += enemy->acceleration.x;
        v.z += enemy->acceleration.z;
        v.x = v.x < 0.1f ? 0.1f : (v.x > 0.4f ? 0.4f : v.x);
        const float s = vxSin(object->ang.y), c = vxCos(object->ang.y);
        object->pos.x += s * v.z + c * v.x;
        object->pos.z += c * v.z - s * v.x;
        object->pos.y = enemy->home.y;
    }
    LeashToHome(enemy, object, enemy->float1);
}

// ---- Points ----

void RandomWanderPoint(EnemyWork* enemy, const ObjectWork* object) {
    if (enemy == nullptr || object == nullptr) return;
    const float r = enemy->nearRange2 > 0.0f ? std::sqrt(enemy->nearRange2) : 0.0f;
    const float u = crt::Rand01();
    enemy->target.x = enemy->home.x + (u - 0.5f) * r * 0.2f;
    const float v = crt::Rand01();
    enemy->target.z = enemy->home.z + (v - 0.5f) * r * 0.2f;
    enemy->target.y = enemy->home.y;
    enemy->targetAngle = SightYawToward(object->pos, enemy->target.x, enemy->target.z);
}

void SetTargetAroundPlayer(int32_t player, int32_t slot, EnemyWork* enemy) {
    static const VxVector kOffsets[4] = {{40, 0, -20}, {20, 0, -40}, {-20, 0, -40}, {-40, 0, -20}};
    const ObjectWork* p = PlayerObject(player);
    if (p == nullptr || enemy == nullptr || slot < 0 || slot > 3) return;
    VxVector offset = kOffsets[slot];
    if (CameraObjectWork != nullptr) SightTurnAboutY(CameraObjectWork->ang.y, &offset);
    enemy->target = {p->pos.x + offset.x, p->pos.y + offset.y, p->pos.z + offset.z};
}

namespace {
void DecodeArea(ObjectWork* object, EnemyWork* enemy, bool behind) {
    if (object == nullptr || enemy == nullptr) return;
    const float whole = std::trunc(object->scale.z);
    const float f = std::fabs(object->scale.z - whole) * 1000.0f;
    VxMatrix m;
    vxIdentityMatrix(&m);
    vxRotateY(&m, object->ang.y);
    if (behind) vxRotateZ(&m, 0x8000);
    const VxVector local = {f, 0.0f, 0.0f};
    vxTransformVector(&local, &enemy->homeOffset, &m);
    object->scale.z = whole;
}
}  // namespace

void DecodeAreaOffset(ObjectWork* object, EnemyWork* enemy) { DecodeArea(object, enemy, false); }
void DecodeAreaOffsetBehind(ObjectWork* object, EnemyWork* enemy) { DecodeArea(object, enemy, true); }

void LocalToWorldVector(const ObjectWork* object, VxVector* vector) {
    if (object == nullptr || vector == nullptr) return;
    SightTurnAboutY(object->ang.y, vector);
}

void LocalToWorldPoint(const ObjectWork* object, VxVector* point) {
    if (object == nullptr || point == nullptr) return;
    SightTurnAboutY(object->ang.y, point);
    point->x += object->pos.x;
    point->y += object->pos.y;
    point->z += object->pos.z;
}

void LocalToWorldVector3(const ObjectWork* object, VxVector* vector) {
    if (object == nullptr || vector == nullptr) return;
    TransformByObjectAngles(object, vector);
}

void LocalToWorldPoint3(const ObjectWork* object, VxVector* point) {
    if (object == nullptr || point == nullptr) return;
    TransformByObjectAngles(object, point);
    point->x += object->pos.x;
    point->y += object->pos.y;
    point->z += object->pos.z;
}

// ---- Pointing at the nearest player ----

void AimShotAtPlayer(const VxVector* from, const ObjectWork* object, VxVector* vector) {
    if (from == nullptr || object == nullptr || vector == nullptr) return;
    int32_t yaw = 0, pitch = 0;
    AimAngles(*from, object->ang.y, &yaw, &pitch);
    pitch = pitch < -6144 ? -6144 : (pitch > 6144 ? 6144 : pitch);
    yaw = LimitAround(yaw, object->ang.y, 2048);
    TurnByPitchAndYaw(pitch, yaw, vector);
}

void TurnAimToPlayer(ObjectWork* object, VxVector* out) {
    if (object == nullptr) return;
    int32_t yaw = 0, pitch = 0;
    if (AimAngles(object->pos, object->ang.y, &yaw, &pitch)) {
        pitch = LimitAround(pitch, object->ang.x, 1024);
        yaw = LimitAround(yaw, object->ang.y, 256);
    } else {
        pitch = 0;
        yaw = object->ang.y;
    }
    object->ang.x = pitch & 0xFFFF;
    object->ang.y = yaw & 0xFFFF;
    if (out == nullptr) return;
    *out = {2.4f, 0.0f, 0.0f};
    TurnByPitchAndYaw(pitch, yaw, out);
}
