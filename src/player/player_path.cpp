// Path riding and the jump aim: see player_path.h.
#include "src/player/player_path.h"

#include <cmath>

#include "port/vx_angle.h"
#include "src/land/land.h"
#include "src/player/player_input.h"
#include "src/player/player_physics.h"
#include "src/player/player_service.h"
#include "src/kernel/screen_viewport.h"

namespace {

int32_t PathAngleUnits(float radians) { return int32_t(radians * kRadiansToAngleF); }

float NearestDistance(const PathRecord* path, const VxVector& position) {
    float along = 0.0f;
    FindNearestPointOnPath(path, &position, nullptr, &along);
    return along;
}

VxVector BodyAxis(const ObjectWork* object, float x, float y, float z) {
    VxVector v = {x, y, z};
    VectorToObjectWorld(&v, object);
    return v;
}

// The body axis with the yaw left out.
VxVector AxisWithoutYaw(const ObjectWork* object, float x, float y, float z) {
    ObjectWork frame = *object;
    frame.ang.y = 0;
    return BodyAxis(&frame, x, y, z);
}

// v projected on the plane through the origin with normal `up`, normalised;
// the length before normalising.
float ProjectOn(VxVector* v, const VxVector& up) {
    const float d = v->x * up.x + v->y * up.y + v->z * up.z;
    v->x -= up.x * d;
    v->y -= up.y * d;
    v->z -= up.z * d;
    const float length = std::sqrt(v->x * v->x + v->y * v->y + v->z * v->z);
    if (length > 0.0f) {
        v->x /= length;
        v->y /= length;
        v->z /= length;
    }
    return length;
}

void AddVelocity(ObjectWork* object, PlayerVelocityWork* velocity) {
    if (velocity == nullptr) return;
    const VxVector& v = PlayerVelocityOf(velocity)->velocity;
    object->pos.x += v.x;
    object->pos.y += v.y;
    object->pos.z += v.z;
}

// Evaluates the path at the player's distance, writing back a wrapped one.
bool Evaluate(PlayerWork* work, PathState* state) {
    state->distance = work->pathDistance;
    if (!CalcPathPosition(static_cast<const PathRecord*>(work->path), state)) return false;
    work->pathDistance = state->distance;
    return true;
}

// The facing and the target angle of a path move (plain and free moves).
void TurnAlongPath(ObjectWork* object, PlayerVelocityWork* velocity, const PathState& state, bool backward) {
    const VxVector up = BodyAxis(object, 0.0f, 1.0f, 0.0f);
    VxVector f = AxisWithoutYaw(object, 1.0f, 0.0f, 0.0f);
    VxVector p = state.direction;
    if (backward) p = {-p.x, -p.y, -p.z};
    ProjectOn(&p, up);
    int32_t u = AngleBetweenVectors(&up, &f, &p);
    int32_t& target = PlayerVelocityOf(velocity)->target.y;
    const int32_t d = int16_t(uint16_t(uint32_t(u - target)));
    if (d > 0x4000 || d < -0x4000) u += 0x8000;
    target = -u;
    object->ang.y = ApproachAngle(u, 2048, object->ang.y);
}

}  // namespace

// ---------------------------------------------------------------------------
// Requests

void RunPlayerOnPath(int32_t player, const PathRecord* path) {
    if (!ValidPlayerSlot(player) || PlayerObjectWorks[player] == nullptr || PlayerWorks[player] == nullptr) return;
    ObjectWork* object = PlayerObjectWorks[player];
    PlayerWork* work = PlayerWorks[player];
    RequestObjectAction(object, kPlayerRequestRunOnPath);
    work->path = const_cast<PathRecord*>(path);
    if (work->localSpeed.x < kPathRunSpeed) work->localSpeed.x = kPathRunSpeed;
    work->pathDistance = NearestDistance(path, object->pos);
}

void StartPlayerPathAutoRun(int32_t player, const PathRecord* path) {
    if (!ValidPlayerSlot(player) || PlayerObjectWorks[player] == nullptr || PlayerWorks[player] == nullptr) return;
    ObjectWork* object = PlayerObjectWorks[player];
    PlayerWork* work = PlayerWorks[player];
    RequestObjectAction(object, kPlayerRequestPathAutoRun);
    work->path = const_cast<PathRecord*>(path);
    work->pathDistance = NearestDistance(path, object->pos);
}

static void StartPathRequest(int32_t player, const PathRecord* path, float distance, uint8_t code) {
    if (!ValidPlayerSlot(player) || PlayerObjectWorks[player] == nullptr || PlayerWorks[player] == nullptr) return;
    PlayerWork* work = PlayerWorks[player];
    RequestObjectAction(PlayerObjectWorks[player], code);
    work->pathDistance = distance;
    work->path = const_cast<PathRecord*>(path);
    int32_t index = 0;
    FindPathSegment(path, distance, &index);
    // The segment index lives in the action word's low half.
    work->actionWord1 = (work->actionWord1 & 0xFFFF0000u) | uint16_t(index);
}

void StartPlayerRailGrind(int32_t player, const PathRecord* path, float distance) {
    StartPathRequest(player, path, distance, kPlayerRequestRailGrind);
}

void StartPlayerPathHang(int32_t player, const PathRecord* path, float distance) {
    StartPathRequest(player, path, distance, kPlayerRequestPathHang);
}

// ---------------------------------------------------------------------------
// Acceleration and integration

void CalcPlayerPathAccel(ObjectWork* object, PlayerWork* work) {
    const PlayerPhysicsParams& P = work->physics;
    VxVector a = {Gravity.direction.x * P.gravity, Gravity.direction.y * P.gravity, Gravity.direction.z * P.gravity};
    VectorToObjectLocal(&a, object);
    const float forward = work->localSpeed.x;
    a.x += P.groundDrag * forward;
    const float m = AnalogInput[work->playerNumber & 7].magnitude;
    const bool usable = (object->flags & kPlayerFlagNoControl) == 0 && m > 0.0f &&
                        ((object->flags & kPlayerFlagAutoRun) != 0 || work->noControlTimer == 0);
    if (usable) a.x += m * P.groundAcceleration;
    else a.x += P.groundSlowDown;
    if (forward == 0.0f && !usable) {
        const float h = P.holdingFriction * a.y;
        if (-h < a.x && a.x < h) a.x = 0.0f;
    }
    work->acceleration = a;
}

void IntegratePlayerSpeedStraight(ObjectWork* object, PlayerWork* work, PlayerVelocityWork* velocity) {
    const float old = work->localSpeed.x;
    float now = old + work->acceleration.x;
    if (old > 0.0f && (now < 0.0f || (old >= 0.1f && now < 0.1f))) now = 0.0f;
    if (old < 0.0f && (now > 0.0f || (old <= -0.1f && now > -0.1f))) now = 0.0f;
    work->localSpeed = {now, 0.0f, 0.0f};
    if (velocity == nullptr) return;
    VxVector w = work->localSpeed;
    VectorToObjectWorld(&w, object);
    ClampPlayerWorldVelocity(&w, work, object);
    PlayerVelocityOf(velocity)->velocity = w;
}

// ---------------------------------------------------------------------------
// Automatic steering

static void EndAutoRun(ObjectWork* object) { object->flags = uint16_t(object->flags & ~kPlayerFlagAutoRun); }

static VxVector UnitCross(const VxVector& a, const VxVector& b, const VxVector& fallback) {
    VxVector c = VecCross(a, b);
    const float length = std::sqrt(VecDot(c, c));
    if (length <= 0.1f) return fallback;
    return {c.x / length, c.y / length, c.z / length};
}

void UpdatePlayerPathAutoRun(ObjectWork* object, PlayerVelocityWork* velocity, PlayerWork* work) {
    const auto* path = static_cast<const PathRecord*>(work->path);
    const float s = 1.2f * work->physics.topSpeedBand;
    if (AnalogInput[work->playerNumber & 7].magnitude == 0.0f || path == nullptr) {
        EndAutoRun(object);
        return;
    }
    if (work->localSpeed.x < s) work->localSpeed.x = s;
    VxVector p0{};
    float along = 0.0f;
    FindNearestPointOnPath(path, &object->pos, &p0, &along);
    work->pathDistance = along;
    const VxVector f = BodyAxis(object, 1.0f, 0.0f, 0.0f);
    PathState state{};
    state.distance = work->pathDistance;
    VxVector oldPoint = p0;
    if (CalcPathPosition(path, &state)) {
        if (VecDot(state.direction, f) >= 0.0f) work->pathDistance += work->localSpeed.x;
        else work->pathDistance -= work->localSpeed.x;
        oldPoint = state.position;
    }
    state.distance = work->pathDistance;
    if (!CalcPathPosition(path, &state)) {
        EndAutoRun(object);
        return;
    }
    work->pathDistance = state.distance;
    const VxVector& newPoint = state.position;
    const VxVector& d = state.direction;
    VxVector k = {newPoint.x - object->pos.x, newPoint.y - object->pos.y, newPoint.z - object->pos.z};
    vxNormalize(&k);
    VxVector q = {newPoint.x - oldPoint.x, newPoint.y - oldPoint.y, newPoint.z - oldPoint.z};
    vxNormalize(&q);
    if (VecDot(q, f) < 0.0f) q = {-q.x, -q.y, -q.z};
    VxVector look = {k.x + 9.0f * q.x, k.y + 9.0f * q.y, k.z + 9.0f * q.z};
    const VxVector n = work->sphereQuery != nullptr ? work->sphereQuery->callerVector : work->surfaceUp;
    VxVector fp = f;
    VxVector lp = look;
    if (ProjectOn(&fp, n) == 0.0f || ProjectOn(&lp, n) == 0.0f) {
        EndAutoRun(object);
        return;
    }
    // The turn from the body's forward to the look direction about n (the
    // angle helper signs by n . (b x a)): steering toward the route.
    const int32_t u = AngleBetweenVectors(&n, &fp, &lp);
    int32_t v = (object->ang.y + u) & 0xFFFF;
    const int32_t su = int16_t(uint16_t(uint32_t(u)));
    if (su > 0x4000 || su < -0x4000) v += 0x8000;
    if (velocity != nullptr) PlayerVelocityOf(velocity)->target.y = v;
    int32_t a = int16_t(uint16_t(uint32_t(object->ang.y - v)));
    if (a < 0) a = -a;
    const VxVector c1 = UnitCross(f, d, n);
    const VxVector c2 = UnitCross(lp, d, n);
    const float c = VecDot(c1, c2);
    int32_t e;
    if (c < 0.0f) {
        e = a >> 1;
    } else if (c <= 0.9999f) {
        e = a >> 4;
    } else if (a <= 1024) {
        e = a >> 7;
    } else {
        const float cosine = std::fmax(-1.0f, std::fmin(1.0f, VecDot(f, d)));
        e = PathAngleUnits(std::acos(cosine)) >> 4;
    }
    object->ang.y = ApproachAngle(object->ang.y, e, v);
}

// ---------------------------------------------------------------------------
// Path moves

namespace {

// The step the path moves share: clears the move flags, reads the path at the
// player's distance, moves the distance by the forward speed (less it when the
// path runs against the player's facing, judged by the body's x axis or, with
// `localFrame`, by the direction in the body's frame) and reads the path there.
// When either read fails the player moves by its velocity and false returns.
bool StepAlongPath(PlayerWork* work, ObjectWork* object, PlayerVelocityWork* velocity, bool localFrame,
                   PathState* state, bool* backward) {
    object->flags = uint16_t(object->flags & ~(kPlayerFlagAutoRun | kPlayerFlagHeld | kPlayerFlagOnGround));
    if (!Evaluate(work, state)) {
        AddVelocity(object, velocity);
        return false;
    }
    if (localFrame) {
        VxVector local = state->direction;
        VectorToObjectLocal(&local, object);
        *backward = local.x < 0.0f;
    } else {
        *backward = VecDot(state->direction, BodyAxis(object, 1.0f, 0.0f, 0.0f)) < 0.0f;
    }
    work->pathDistance += *backward ? -work->localSpeed.x : work->localSpeed.x;
    if (!Evaluate(work, state)) {
        AddVelocity(object, velocity);
        return false;
    }
    return true;
}

}  // namespace

void MovePlayerAlongPath(PlayerWork* work, ObjectWork* object, PlayerVelocityWork* velocity) {
    PathState state{};
    bool backward = false;
    if (!StepAlongPath(work, object, velocity, false, &state, &backward)) return;
    TurnAlongPath(object, velocity, state, backward);
    object->ang.x = state.angleX;
    object->ang.z = state.angleY;
    object->pos = state.position;
    object->flags = uint16_t(object->flags | kPlayerFlagAutoRun | kPlayerFlagOnGround);
}

void MovePlayerAlongPathAligned(PlayerWork* work, ObjectWork* object, PlayerVelocityWork* velocity) {
    PathState state{};
    bool backward = false;
    if (!StepAlongPath(work, object, velocity, false, &state, &backward)) return;
    object->ang.x = state.angleX;
    object->ang.z = state.angleY;
    const VxVector up = BodyAxis(object, 0.0f, 1.0f, 0.0f);
    VxVector f = AxisWithoutYaw(object, 1.0f, 0.0f, 0.0f);
    ProjectOn(&f, up);
    VxVector p = state.direction;
    if (backward) p = {-p.x, -p.y, -p.z};
    ProjectOn(&p, up);
    int32_t v = -AngleBetweenVectors(&up, &f, &p);
    int32_t& target = PlayerVelocityOf(velocity)->target.y;
    const int32_t d = int16_t(uint16_t(uint32_t(v - target)));
    if (d > 0x4000 || d < -0x4000) v += 0x8000;
    target = v;
    object->ang.y = ApproachAngle(v, 2048, object->ang.y);
    object->pos = state.position;
    object->flags = uint16_t(object->flags | kPlayerFlagAutoRun | kPlayerFlagOnGround);
}

void MovePlayerAlongPathFree(ObjectWork* object, PlayerVelocityWork* velocity, PlayerWork* work) {
    PathState state{};
    bool backward = false;
    if (!StepAlongPath(work, object, velocity, true, &state, &backward)) return;
    TurnAlongPath(object, velocity, state, backward);
    ObjectWork tilt{};
    tilt.ang = {state.startAngleX, 0, state.startAngleY};
    const VxVector w = BodyAxis(&tilt, 0.0f, 1.0f, 0.0f);
    int32_t pitch = 0, yaw = 0;
    VectorToAngles(&pitch, &yaw, -w.x, -w.y, -w.z);
    object->ang.z = yaw;
    object->ang.x = pitch;
    VxVector m = {state.position.x - object->pos.x, state.position.y - object->pos.y, state.position.z - object->pos.z};
    const float length = std::sqrt(VecDot(m, m));
    const float limit = 1.3f * std::fabs(work->localSpeed.x);
    if (length > limit && length > 0.0f) {
        const float k = limit / length;
        m = {m.x * k, m.y * k, m.z * k};
    }
    object->pos.x += m.x;
    object->pos.y += m.y;
    object->pos.z += m.z;
    object->flags = uint16_t(object->flags | kPlayerFlagAutoRun | kPlayerFlagOnGround);
}

int32_t MovePlayerAlongPathClamped(PlayerWork* work, ObjectWork* object, const VxVector* worldVelocity) {
    const auto* path = static_cast<const PathRecord*>(work->path);
    work->stickAcceleration = 0.0f;
    PathState state{};
    if (!Evaluate(work, &state)) {
        if (worldVelocity != nullptr) {
            object->pos.x += worldVelocity->x;
            object->pos.y += worldVelocity->y;
            object->pos.z += worldVelocity->z;
        }
        return 0;
    }
    work->pathDistance += work->localSpeed.x;
    work->stickAcceleration = 1.0f;
    if (path->count == 1) {
        work->pathDistance = 0.0f;
        work->stickAcceleration = 0.0f;
    } else if (work->pathDistance >= path->totalLength) {
        work->pathDistance = path->totalLength - 0.01f;
        work->stickAcceleration = 0.0f;
    } else if (work->pathDistance <= 0.0f) {
        work->pathDistance = 0.01f;
        work->stickAcceleration = 0.0f;
    }
    if (!Evaluate(work, &state)) return 0;
    object->pos = state.position;
    return 1;
}

// ---------------------------------------------------------------------------
// Jump aim

int32_t TurnPlayerTowardTarget(ObjectWork* object, PlayerVelocityWork* velocity, PlayerWork* work) {
    if (work->targets == nullptr || velocity == nullptr) return 0;
    const VxVector pos = object->pos;
    const int32_t count =
        work->targetCount < 0 ? 0 : (work->targetCount > kPlayerTargetCount ? kPlayerTargetCount : work->targetCount);
    PlayerTargetEntry* chosen = nullptr;
    for (int32_t i = 0; i < count; ++i) {
        PlayerTargetEntry& e = work->targets[i];
        if (e.position.y > pos.y) continue;
        const float dx = e.position.x - pos.x, dz = e.position.z - pos.z;
        const int32_t c = PathAngleUnits(std::atan2(dz, dx));
        const int32_t d = int16_t(uint16_t(uint32_t(c - object->ang.y)));
        const float h = std::sqrt(dx * dx + dz * dz);
        if ((d > 6144 || d < -6144) && e.radius < h) continue;
        if (chosen != nullptr && chosen->priority < e.priority) continue;
        e.angleDifference = d;
        e.angle = c;
        chosen = &e;
    }
    if (chosen == nullptr || chosen->angleDifference > 6144 || chosen->angleDifference < -6144) return 0;
    if (chosen->priority < 0.0f) return 0;

    // What heading does the stick ask for? The turn is undone afterwards.
    PlayerVelocity* v = PlayerVelocityOf(velocity);
    const int32_t savedY = object->ang.y;
    const int32_t savedTarget = v->target.y;
    TurnPlayerByStick(object, velocity, work);
    const int32_t asked = v->target.y;
    object->ang.y = savedY;
    v->target.y = savedTarget;
    const int32_t off = int16_t(uint16_t(uint32_t(asked - chosen->angle)));
    if (off > 6144 || off < -6144) return 0;

    const float ex = chosen->position.x - pos.x, ez = chosen->position.z - pos.z;
    const float h = std::sqrt(ex * ex + ez * ez);
    chosen->distance = h;
    const PlayerPhysicsParams& P = work->physics;
    VxVector vel = v->velocity;
    VxVector r = {pos.x - chosen->position.x, pos.y - chosen->position.y, pos.z - chosen->position.z};
    const VxVector start = r;
    int32_t n = 0;
    for (int32_t frame = 1; frame <= 120; ++frame) {
        vel.y = vel.y + vel.y * P.verticalDrag - P.gravity;
        if (vel.y < -P.velocityLimitY) vel.y = -P.velocityLimitY;
        r.y += vel.y;
        vel.x += vel.x * P.airDrag;
        vel.z += vel.z * P.sidewaysDrag;
        r.x += vel.x;
        r.z += vel.z;
        if (r.y <= 0.0f) {
            n = frame;
            break;
        }
    }
    if (n == 0) return 0;
    const float tx = r.x - start.x, tz = r.z - start.z;
    const float travelled = std::sqrt(tx * tx + tz * tz);
    const float radius = chosen->radius;
    float delta;
    if (h < travelled) {
        delta = (h - 0.75f * radius) - travelled;
    } else if (h - 0.75f * radius < travelled) {
        delta = (vel.x * vel.x + vel.z * vel.z > P.jogSpeed) ? (h - radius) - travelled : 0.0f;
    } else {
        delta = (h - 0.5f * radius) - travelled;
    }
    const float limit = P.groundAcceleration;
    float cx = delta * vxCos(chosen->angle) / float(n);
    float cz = delta * vxSin(chosen->angle) / float(n);
    cx = std::fmax(-limit, std::fmin(limit, cx));
    cz = std::fmax(-limit, std::fmin(limit, cz));
    v->push.x += cx;
    v->push.z += cz;
    if (chosen->angleDifference > -4096 && chosen->angleDifference < 4096)
        object->ang.y = ApproachAngle(chosen->angle, 256, object->ang.y);
    CalcPlayerSlideAccel(velocity, object, work);
    return 1;
}
