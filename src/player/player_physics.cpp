#include "src/player/player_physics.h"

#include <algorithm>
#include <cmath>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "port/vx_motion.h"
#include "src/land/c_colli.h"
#include "src/kernel/game_flow.h"
#include "src/land/land.h"
#include "src/player/camera_requests.h"
#include "src/player/player_hooks.h"
#include "src/player/player_input.h"
#include "src/player/player_path.h"
#include "src/player/player_service.h"
#include "src/player/playersub.h"
#include "src/player/walker_record.h"

uint32_t GameViewMode = 0;

namespace {
// The extra up term of the ground models while the path auto-run steers: the
// body is pressed onto the route.
constexpr float kAutoRunPress = -0.8f;
}  // namespace

namespace {

int32_t AbsAngleDelta(int32_t a, int32_t b) {
    const int32_t d = int16_t(uint16_t(a - b));
    return d < 0 ? -d : d;
}

PlayerVelocity* Vel(PlayerVelocityWork* velocity) { return PlayerVelocityOf(velocity); }

// That camera's eye; the origin while no camera runs.
VxVector PlayerCameraEye(int32_t player) {
    VxVector eye;
    cameras::EyeForPlayer(player, &eye);
    return eye;
}

// The player's view direction: (0, 0, -1) turned by the camera's X angle and
// then its Y angle, the way the camera looks; (0, 0, -1) while no camera runs.
VxVector PlayerViewDirection(const PlayerWork* work) {
    int32_t pitch = 0, yaw = 0;
    cameras::AnglesForPlayer(work->playerNumber, &pitch, &yaw);
    VxVector out;
    CameraVectorFromAngles(&out, pitch, yaw);
    return out;
}

// The gravity in the body frame, and whether the body moves faster than the
// walk speed steeply against gravity (the downhill turns then do nothing).
VxVector LocalGravity(const ObjectWork* object) {
    VxVector g = Gravity.direction;
    VectorToObjectLocal(&g, object);
    return g;
}
// The object the player touches through a partner shape of kind 17 (a
// surface the stick is read on), or null.
const ObjectWork* StickSurfaceObject(const ObjectWork* object) {
    const CollisionRecord* record = object->collision;
    if (record == nullptr) return nullptr;
    for (const CollisionHit& hit : record->hits) {
        const Task* partner = hit.partner;
        if (partner == nullptr || hit.partnerShape == 0xFF || partner->objectWork == nullptr) continue;
        const CollisionRecord* p = partner->objectWork->collision;
        if (p != nullptr && p->shapes != nullptr && hit.partnerShape < p->shapeCount &&
            p->shapes[hit.partnerShape].kind == 17)
            return partner->objectWork;
    }
    return nullptr;
}

// The stick on such an object: the angle between the player's forward and
// the object's up about the player's up, turned round when the stick (or,
// on a level object, the raw stick's pull) points away from that up.
int32_t StickAngleOnObject(const ObjectWork* object, const ObjectWork* held, int32_t angle, const PlayerWork* work) {
    VxMatrix m;
    vxIdentityMatrix(&m);
    vxRotateY(&m, held->ang.y);
    vxRotateZ(&m, held->ang.z);
    const VxVector y = {0.0f, 1.0f, 0.0f}, x = {1.0f, 0.0f, 0.0f};
    VxVector u;
    vxTransformVector(&y, &u, &m);
    if (u.y < 0.0f) u = {-u.x, -u.y, -u.z};
    vxIdentityMatrix(&m);
    vxRotateZ(&m, object->ang.z);
    vxRotateX(&m, object->ang.x);
    VxVector f, p;
    vxTransformVector(&x, &f, &m);
    vxTransformVector(&y, &p, &m);
    const int32_t a = AngleBetweenVectors(&p, &u, &f);
    if (u.y > 0.99f) return ControlRecords[work->playerNumber & 7].stickY < 0 ? a : a + 0x8000;
    vxIdentityMatrix(&m);
    vxRotateY(&m, angle);
    VxVector d;
    vxTransformVector(&x, &d, &m);
    return vxDotProduct(&d, &u) < 0.0f ? a + 0x8000 : a;
}

bool ClimbingSteeply(const PlayerWork* work, const PlayerVelocity* v) {
    if (!(vxVectorLength(&v->velocity) > work->physics.walkSpeed)) return false;
    VxVector n = v->velocity;
    vxNormalize(&n);
    return vxDotProduct(&n, &Gravity.direction) < -0.86f;
}

// The heading of the raw stick as the carves read it: 0xC000 - heading(y, -x).
int32_t CarveHeadingOf(const PlayerWork* work) {
    const PadState& pad = ControlRecords[work->playerNumber & 7];
    return 0xC000 - AngleFromRadians(std::atan2(-float(pad.stickX), float(pad.stickY)));
}

bool Airborne(const ObjectWork* object) { return (object->flags & (kPlayerFlagOnGround | kPlayerFlagHeld)) == 0; }

// The world speed of the body, then the facing moved toward `angle` by at most
// `step`, then the same world speed in the new frame.
VxVector TurnKeepingWorldSpeed(ObjectWork* object, PlayerWork* work, int32_t angle, int32_t step) {
    VxVector w = work->localSpeed;
    VectorToObjectWorld(&w, object);
    object->ang.y = ApproachAngle(angle, step, object->ang.y);
    VectorToObjectLocal(&w, object);
    return w;
}

VxVector Blend(const VxVector& old, const VxVector& r, float k) {
    return {k * old.x + (1.0f - k) * r.x, k * old.y + (1.0f - k) * r.y, k * old.z + (1.0f - k) * r.z};
}

// The limited turns: the same blend on the ground and airborne.
void TurnWithStep(ObjectWork* object, PlayerWork* work, int32_t angle, int32_t step) {
    const VxVector old = work->localSpeed;
    const VxVector r = TurnKeepingWorldSpeed(object, work, angle, step);
    work->localSpeed = Blend(old, r, work->slopeFactor > 0.4f ? 0.99f : 0.5f);
}

// The gravity term: push + G x gravity, in the local frame.
VxVector GravityTerm(const ObjectWork* object, PlayerVelocityWork* velocity, const PlayerWork* work, bool push,
                     float scale) {
    const float g = work->physics.gravity * scale;
    VxVector a = {Gravity.direction.x * g, Gravity.direction.y * g, Gravity.direction.z * g};
    if (push) {
        const VxVector& p = Vel(velocity)->push;
        a = {p.x + a.x, p.y + a.y, p.z + a.z};
    }
    VectorToObjectLocal(&a, object);
    return a;
}

// The ground models' forward drag (by speed band, stronger on level ground
// above the free-run speed with the stick held), then the y and z drags.
void GroundDrags(VxVector* a, const PlayerWork* work, bool stick) {
    const PlayerPhysicsParams& P = work->physics;
    const float vx = work->localSpeed.x, s = work->slopeFactor;
    if (stick) {
        if (vx > P.freeRunSpeed && s > 0.96f) a->x += (vx - P.freeRunSpeed) * P.groundDrag * 1.7f;
        else if (vx > P.freeRunSpeed) a->x += (vx - P.freeRunSpeed) * P.groundDrag;
        else if (vx < 0.0f) a->x += vx * P.groundDrag;
    } else {
        if (vx > P.jogSpeed) a->x += vx * P.groundDrag;
        else if (vx > P.freeRunSpeed) a->x += (vx - P.freeRunSpeed) * P.groundDrag;
        else if (vx < 0.0f) a->x += vx * P.groundDrag;
    }
    a->y += P.verticalDrag * work->localSpeed.y;
    a->z += P.sidewaysDrag * work->localSpeed.z;
}

// The stick push by speed band (word 15 = ground acceleration).
float GroundStickPush(const PlayerPhysicsParams& P, float vx, float m, float s) {
    const float push = P.groundAcceleration * m;
    if (vx >= P.freeRunSpeed) return s < 0.0f ? push : 0.4f * push;
    if (vx < P.walkSpeed) {
        if (m > 0.6f) return push;
        return vx < 0.4f * P.walkSpeed ? P.groundAcceleration * std::fmax(m, 0.5f) : 0.0f;
    }
    if (vx < P.jogSpeed) return push;
    if (vx < P.runSpeed) return m > 0.9f ? push : 0.3f * push;
    return push;
}

// The ground models' forward combination of the push p with the gravity and
// drag terms against the holding and rolling friction, the sideways rule, and
// the result with the extra up term e.
void CombineGroundAccel(PlayerWork* work, const VxVector& a, float p, bool stick, float e) {
    const PlayerPhysicsParams& P = work->physics;
    const float s = work->slopeFactor;
    const float vx = work->localSpeed.x, vz = work->localSpeed.z;
    // Forward combination.
    const float f = a.y;
    const float k = work->grip;
    const float hold = f * P.holdingFriction * k;
    float ax = a.x, az = a.z;
    if (s < 0.71f && -P.walkSpeed < vx && vx < P.walkSpeed && !stick) {
        ax *= 10.0f;
        az *= 10.0f;
    }
    if (vx == 0.0f) {
        ax = p + ax;
        if (!stick) {
            if (-hold < ax && ax < hold) ax = 0.0f;
            if (std::fabs(ax) < 0.051f) ax = 0.0f;
        }
    } else if (p >= 0.0f) {
        const float o = p + ax;
        if (vx < 0.0f && std::fabs(ax) < 0.051f) {
            ax = (p > 0.0f && o < 0.0f) || (p < 0.0f && o > 0.0f) ? 0.0f : o;
        } else if (hold > 0.0f && p > hold) {
            if (o > hold) {
                work->speedOverflow = o - hold;
                ax = hold;
            } else {
                ax = o;
            }
        } else if (!stick && vx <= P.walkSpeed && std::fabs(ax) < 0.051f) {
            ax = 0.0f;
        } else {
            ax = o;
        }
    } else if ((work->surfaceAttributes & 0x4) != 0) {
        const float r = f < 0.0f ? P.rollingFriction * f * k : 0.0f;
        if (0.0f < r && r < -p) {
            const float o = p + ax;
            if (o < -r) {
                work->speedOverflow = o - r;
                ax = -r;
            } else if (o > r) {
                work->speedOverflow = o - r;
                ax = r;
            } else {
                ax = o;
            }
        } else if (!stick && vx <= P.walkSpeed && std::fabs(ax) < 0.051f) {
            ax = 0.0f;
        } else {
            ax = p + ax;
        }
    } else if (vx > 0.0f) {
        const float o = p + ax;
        ax = o > 0.0f ? 0.0f : o;  // p < 0: a positive o has the opposite sign
    } else {
        if (!stick && std::fabs(ax) < 0.051f) ax = 0.0f;
        else ax = std::fmin(p + hold, 0.0f);
    }

    // Sideways.
    if (vz != 0.0f) {
        const float r = f < 0.0f ? f * P.sidewaysFriction * k : 0.0f;
        if ((work->surfaceAttributes & 0x4) != 0) {
            az = az > 0.0f ? std::fmax(0.0f, az - r) : std::fmin(0.0f, az + r);
        } else if (az > 0.0f) {
            const float n = az - r;
            az = n < 0.0f ? 0.0f : n;
        } else if (az < 0.0f) {
            const float n = az + r;
            az = n > 0.0f ? 0.0f : n;
        }
    } else if (-hold < az && az < hold) {
        az = 0.0f;
    }
    work->acceleration = {ax, f + e, az};
}
}  // namespace

bool HasUsableStick(const ObjectWork* object, const PlayerWork* work) {
    if ((object->flags & kPlayerFlagNoControl) != 0) return false;
    const int n = work->playerNumber & 7;
    if (AnalogInput[n].magnitude == 0.0f) return false;
    return !(work->noControlTimer > 0 && (object->flags & kPlayerFlagAutoRun) == 0);
}

// ---------------------------------------------------------------------------
// Stick

int32_t GetPlayerStickInput(const ObjectWork* object, const PlayerWork* work, int32_t* outAngle, float* outMagnitude) {
    if (!HasUsableStick(object, work)) return 0;
    const AnalogValue& analog = AnalogInput[work->playerNumber & 7];
    if (outAngle != nullptr) {
        int32_t angle = analog.angle;
        if (work->viewRemapTimer > 0) {
            switch (GameViewMode & 0x18) {
                case 0x00: angle = angle + 0x4000; break;
                case 0x08: angle = 0x8000 - angle; break;
                case 0x10: angle = angle + 0x8000; break;
                default: angle = 0x4000 - angle; break;
            }
        }
        if (CurrentStage != 44 && CurrentStage != 50) {
            const ObjectWork* held = StickSurfaceObject(object);
            if (held != nullptr) angle = StickAngleOnObject(object, held, angle, work);
            else if (Gravity.direction.y > 0.1f) angle = 0x8000 - angle;
        }
        *outAngle = angle;
    }
    if (outMagnitude != nullptr) *outMagnitude = analog.magnitude;
    return 1;
}

int32_t IsStickAwayFromFacing(const ObjectWork* object, const PlayerWork* work) {
    if ((object->flags & (kPlayerFlagNoControl | kPlayerFlagAutoRun)) != 0) return 0;
    if (StickSurfaceObject(object) != nullptr) return 0;
    int32_t angle = 0;
    if (!GetPlayerStickInput(object, work, &angle, nullptr)) return 0;
    return AbsAngleDelta(angle, object->ang.y) > 0x6000 ? 1 : 0;
}

int32_t CountPlayerJumpHold(PlayerWork* work) {
    if ((ControlRecords[work->playerNumber & 7].held & input_bits::kA) == 0) return 0;
    const int16_t before = work->jumpHold;
    work->jumpHold = int16_t(before + 1);
    return before < work->physics.jumpHoldFrames ? 1 : 0;
}

// ---------------------------------------------------------------------------
// Turns

void TurnPlayerToAngle(ObjectWork* object, PlayerWork* work, int32_t angle) {
    const int32_t d = AbsAngleDelta(angle, object->ang.y);
    const int32_t step = d > 8192 ? 2048 : (d <= 4096 ? d / 8 : d / 4);
    const VxVector old = work->localSpeed;
    const VxVector r = TurnKeepingWorldSpeed(object, work, angle, step);
    if (Airborne(object)) {
        work->localSpeed = Blend(r, old, 0.9f);
        return;
    }
    float k = HasUsableStick(object, work) ? (work->slopeFactor > 0.4f ? 0.99f : 0.5f) : 0.05f;
    if (work->grip < 1.0f) k = work->grip * k;
    work->localSpeed = Blend(old, r, k);
}

void TurnPlayerLimited(int32_t angle, ObjectWork* object, PlayerWork* work) {
    float step = 256.0f;
    const float over = work->localSpeed.x - work->physics.topSpeedBand;
    if (over > 0.0f) step = std::fmax(0.0f, 256.0f - 256.0f * std::sqrt(over / 16.0f));
    TurnWithStep(object, work, angle, crt::FloatToInt(step));
}

void TurnPlayerSlow(ObjectWork* object, PlayerWork* work, int32_t angle) {
    TurnWithStep(object, work, angle, object->kind == 3 ? 56 : 48);
}

void TurnPlayerKeepMomentum(ObjectWork* object, PlayerWork* work, int32_t angle) {
    work->localSpeed = TurnKeepingWorldSpeed(object, work, angle, 8192);
}

namespace {

// The downhill target of the idle and plain downhill turns: toward the
// downhill heading by |g.z| x 1536 (x 3072 with the steep boost) while the
// body stands on a slope, else the facing; then the common turn.
void TurnDownhill(PlayerWork* work, ObjectWork* object, PlayerVelocity* v, int32_t downhill, float lower) {
    const VxVector g = LocalGravity(object);
    if (g.y < 0.0f && g.y > lower) {
        const float rate = (object->flags & kPlayerFlagRotatedBody) != 0 ? 3072.0f : 1536.0f;
        v->target.y = ApproachAngle(downhill, crt::FloatToInt(std::fabs(g.z) * rate), v->target.y);
    } else {
        v->target.y = object->ang.y;
    }
    TurnPlayerToAngle(object, work, v->target.y);
}

}  // namespace

void TurnPlayerDownSlopeIdle(PlayerWork* work, ObjectWork* object, PlayerVelocityWork* velocity) {
    PlayerVelocity* v = Vel(velocity);
    if (ClimbingSteeply(work, v)) return;
    if (work->noControlTimer > 0 || (work->surfaceAttributes & 0x100) != 0) return;
    const VxVector g = LocalGravity(object);
    const int32_t downhill = object->ang.y + AngleFromRadians(std::atan2(g.z, std::fabs(g.x)));
    TurnDownhill(work, object, v, downhill, CurrentStage == 34 ? -0.9f : -0.87f);
}

float TurnPlayerDownSlope(PlayerWork* work, ObjectWork* object, PlayerVelocityWork* velocity) {
    PlayerVelocity* v = Vel(velocity);
    const VxVector g = LocalGravity(object);
    const float a = std::atan2(g.z, g.x);
    const float c = std::cos(a);
    if (ClimbingSteeply(work, v)) return c;
    if (work->noControlTimer > 0 || (work->surfaceAttributes & 0x100) != 0) return c;
    int32_t downhill = object->ang.y + AngleFromRadians(a);
    if (c < 0.0f) downhill -= 0x8000;
    TurnDownhill(work, object, v, downhill, -0.87f);
    return c;
}

void TurnPlayerDownSlopeRunning(PlayerWork* work, ObjectWork* object, PlayerVelocityWork* velocity) {
    PlayerVelocity* v = Vel(velocity);
    if (!(vxVectorLength(&v->velocity) > work->physics.walkSpeed) || ClimbingSteeply(work, v)) return;
    const VxVector g = LocalGravity(object);
    if (!(g.y > -0.87f)) return;
    const float step = (object->flags & kPlayerFlagRotatedBody) != 0
                           ? std::fabs(g.z) * 4096.0f * work->localSpeed.x / work->physics.walkSpeed
                           : std::fabs(g.z) * 2048.0f;
    const int32_t downhill = object->ang.y + AngleFromRadians(std::atan2(g.z, std::fabs(g.x)));
    v->target.y = ApproachAngle(downhill, crt::FloatToInt(step), object->ang.y);
    TurnPlayerKeepMomentum(object, work, v->target.y);
}

void TurnPlayerByStick(ObjectWork* object, PlayerVelocityWork* velocity, PlayerWork* work) {
    if ((object->flags & kPlayerFlagNoControl) != 0) return;
    if ((object->flags & kPlayerFlagAutoRun) != 0) {
        UpdatePlayerPathAutoRun(object, velocity, work);
        return;
    }
    PlayerVelocity* v = Vel(velocity);
    int32_t angle = 0;
    if (!GetPlayerStickInput(object, work, &angle, nullptr)) {
        if (!Airborne(object)) {
            TurnPlayerDownSlopeIdle(work, object, velocity);
            return;
        }
        v->target.y = object->ang.y;
    } else if ((work->surfaceAttributes & 0x100000) != 0) {
        // On a stick-frame surface the raw stick turns the view direction
        // about the surface's up; the body turns toward it by the limited turn.
        const PadState& pad = ControlRecords[work->playerNumber & 7];
        const int32_t h = AngleFromRadians(std::atan2(float(pad.stickX), float(pad.stickY)));
        const VxVector& up = work->surfaceUp;
        VxVector view = PlayerViewDirection(work);
        VxMatrix turn;
        vxIdentityMatrix(&turn);
        vxRotateAxis(&turn, &up, h);
        VxVector wanted;
        vxTransformVector(&view, &wanted, &turn);
        VxVector forward = {1.0f, 0.0f, 0.0f};
        VectorToObjectWorld(&forward, object);
        v->target.y = object->ang.y + AngleBetweenVectors(&up, &forward, &wanted);
        TurnPlayerLimited(v->target.y, object, work);
        return;
    } else {
        v->target.y = angle;
    }
    TurnPlayerToAngle(object, work, v->target.y);
}

void AlignPlayerToGravityInAir(ObjectWork* object, PlayerWork* work) {
    if (!Airborne(object)) return;
    if ((work->upgrades & kPlayerUpgradeSuper) == 0 && vxVectorLength(&work->localSpeed) > work->physics.topSpeedBand)
        return;
    // The body turns about its centre, half its height up the body.
    VxVector w = work->localSpeed;
    VectorToObjectWorld(&w, object);
    VxVector half = {0.0f, work->physics.bodyHeight / 2.0f, 0.0f};
    VectorToObjectWorld(&half, object);
    const VxVector centre = {object->pos.x + half.x, object->pos.y + half.y, object->pos.z + half.z};
    object->ang.x = ApproachAngle(Gravity.angleX, 2048, object->ang.x);
    object->ang.z = ApproachAngle(Gravity.angleZ, 2048, object->ang.z);
    VectorToObjectLocal(&w, object);
    work->localSpeed = w;
    half = {0.0f, work->physics.bodyHeight / 2.0f, 0.0f};
    VectorToObjectWorld(&half, object);
    object->pos = {centre.x - half.x, centre.y - half.y, centre.z - half.z};
}

void TurnPlayerToRideObject(ObjectWork* object, PlayerVelocityWork* velocity, PlayerWork* work) {
    const CollisionRecord* record = object->collision;
    if (record != nullptr) {
        for (const CollisionHit& hit : record->hits) {
            Task* partner = hit.partner;
            if (partner == nullptr || hit.partnerShape == 0xFF || partner->objectWork == nullptr) continue;
            const CollisionRecord* p = partner->objectWork->collision;
            if (p == nullptr || p->shapes == nullptr || hit.partnerShape >= p->shapeCount ||
                p->shapes[hit.partnerShape].kind != 1)
                continue;
            VxVector c{};
            CollisionShapeCenter(partner->objectWork, &p->shapes[hit.partnerShape], &c);
            const int32_t h = AngleFromRadians(std::atan2(c.z - object->pos.z, c.x - object->pos.x));
            Vel(velocity)->target.y = h;
            object->ang.y = ApproachAngle(h, 4096, object->ang.y);
            work->turnObject = partner;
            return;
        }
    }
    TurnPlayerByStick(object, velocity, work);
}

void TurnPlayerByStickLimited(ObjectWork* object, PlayerVelocityWork* velocity, PlayerWork* work) {
    if ((object->flags & kPlayerFlagNoControl) != 0) return;
    int32_t angle = 0;
    Vel(velocity)->target.y = GetPlayerStickInput(object, work, &angle, nullptr) ? angle : object->ang.y;
    TurnPlayerLimited(Vel(velocity)->target.y, object, work);
}

void TurnPlayerByStickSlow(PlayerWork* work, ObjectWork* object, PlayerVelocityWork* velocity) {
    if ((object->flags & kPlayerFlagNoControl) != 0) return;
    int32_t angle = 0;
    Vel(velocity)->target.y = GetPlayerStickInput(object, work, &angle, nullptr) ? angle : object->ang.y;
    TurnPlayerSlow(object, work, Vel(velocity)->target.y);
}

namespace {

// The centre of a record's first shape, or the object's position.
VxVector CollisionCentre(const ObjectWork* object) {
    const CollisionRecord* record = object->collision;
    VxVector c = object->pos;
    if (record != nullptr && record->shapes != nullptr && record->shapeCount > 0)
        CollisionShapeCenter(object, &record->shapes[0], &c);
    return c;
}

// Whether a target takes the homing lock-on. The lock-on byte belongs to the
// enemies' own work record in the velocity slot (its byte 76); the plain
// velocity record is 64 bytes long and holds no such byte, so no target
// takes it until the enemies keep their record there.
bool TargetTakesLockOn(const Task*) { return false; }

}  // namespace

void TurnPlayerToNearestTarget(PlayerWork* work, ObjectWork* object, PlayerVelocityWork* velocity, int32_t flags) {
    PlayerVelocity* v = Vel(velocity);
    const int32_t player = work->playerNumber;
    const ObjectWork* target = nullptr;
    uint32_t listed = 0;
    if (player == 0 || player == 1) {
        listed = std::min<uint32_t>(PlayerNearOtherCount[player], kNearOtherCapacity);
        float best = 0.0f;
        for (uint32_t i = 0; i < listed; ++i) {
            const CollisionNearEntry& entry = PlayerNearOther[player][i];
            const ObjectWork* candidate = entry.object;
            if (candidate == nullptr) break;
            const CollisionRecord* record = candidate->collision;
            if (record == nullptr || (record->collisionClass != 2 && record->collisionClass != 3) ||
                candidate->kind == 10)
                continue;
            if (target == nullptr || entry.squaredDistance < best) {
                target = candidate;
                best = entry.squaredDistance;
            }
        }
    }
    if (target == nullptr) {
        if (CurrentStage == 90 && listed == 0) {
            if ((flags & kTargetTurnLimited) != 0) TurnPlayerByStickLimited(object, velocity, work);
            else TurnPlayerByStick(object, velocity, work);
        }
        return;
    }
    Task* owner = target->collision->owner;
    if (owner == nullptr || owner->velocityWork == nullptr ||
        ((flags & kTargetTurnLockOnOnly) != 0 && !TargetTakesLockOn(owner))) {
        if ((object->flags & kPlayerFlagNoControl) != 0) return;
        int32_t angle = 0;
        v->target.y = GetPlayerStickInput(object, work, &angle, nullptr) ? angle : object->ang.y;
        TurnPlayerLimited(v->target.y, object, work);
        return;
    }
    const VxVector from = CollisionCentre(object);
    const VxVector to = CollisionCentre(target);
    int32_t h = AngleFromRadians(std::atan2(to.z - from.z, to.x - from.x));
    if (Gravity.direction.y > 0.1f) h = 0x8000 - h;
    if ((flags & kTargetTurnAheadOnly) != 0 && AbsAngleDelta(h, object->ang.y) > 0x2C00) return;
    v->target.y = h;
    const int32_t step = (flags & kTargetTurnAtOnce) != 0 ? 0x8000 : ((flags & kTargetTurnFast) != 0 ? 0x1000 : 0x400);
    object->ang.y = ApproachAngle(h, step, object->ang.y);
    work->turnObject = owner;
}

// ---------------------------------------------------------------------------
// Direction classes: 1 back, 2 side-back, 3 side, 4 front.

namespace {

int32_t DirectionClass(int32_t d, int32_t front) {
    if (d > 0x6000) return 1;
    if (d > 0x3400) return 2;
    return d <= front ? 4 : 3;
}

// The heading of a vector in the gravity frame.
int32_t GravityFrameHeading(const VxVector& v) {
    const VxVector& G = Gravity.direction;
    if (G.y != 0.0f) return AngleFromRadians(G.y > 0.0f ? std::atan2(-v.z, v.x) : std::atan2(-v.z, -v.x));
    const int32_t ax = Gravity.angleX, az = Gravity.angleZ;
    float first = v.y, second = -v.x;
    if (ax == 0) {
        first = -v.z;
        second = -v.y;
    } else if (az != 0) {
        first = -v.z;
        second = v.x;
    }
    if (AbsAngleDelta(0x4000, ax) > 0x4000) first = -first;
    if (AbsAngleDelta(0x4000, az) > 0x4000) second = -second;
    return AngleFromRadians(std::atan2(first, second));
}

bool IsZero(const VxVector& v) { return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f; }

// The direction from the attached object to the player, or else the stored
// contact normal of the player's collision.
VxVector AttachedOrContactDirection(const ObjectWork* object, const PlayerWork* work) {
    const Task* attached = work->attachedObject;
    if (attached != nullptr && attached->objectWork != nullptr) {
        VxVector d = {object->pos.x - attached->objectWork->pos.x, object->pos.y - attached->objectWork->pos.y,
                      object->pos.z - attached->objectWork->pos.z};
        if (vxNormalize(&d) > 0.0f) return d;
    }
    return object->collision != nullptr ? object->collision->contactNormal : VxVector{0.0f, 0.0f, 0.0f};
}

}  // namespace

int32_t GetSurfaceDirectionClass(const PlayerWork* work, const ObjectWork* object) {
    const int32_t h = GravityFrameHeading(AttachedOrContactDirection(object, work));
    return DirectionClass(AbsAngleDelta(h, object->ang.y), 0x1C00);
}

int32_t GetWallVsStickClass(const PlayerWork* work, const ObjectWork* object) {
    int32_t angle = 0;
    if (IsZero(work->wallNormal) || !GetPlayerStickInput(object, work, &angle, nullptr)) return 0;
    return DirectionClass(AbsAngleDelta(GravityFrameHeading(work->wallNormal), angle), 0x1C00);
}

int32_t GetWallVsFacingClass(const PlayerWork* work, const ObjectWork* object) {
    if (IsZero(work->wallNormal)) return 0;
    return DirectionClass(AbsAngleDelta(GravityFrameHeading(work->wallNormal), object->ang.y), 0x1C00);
}

int32_t GetStickVsNormalClass(const ObjectWork* object, const PlayerWork* work) {
    int32_t angle = 0;
    if ((object->flags & kPlayerFlagNoControl) != 0 || !GetPlayerStickInput(object, work, &angle, nullptr)) return 0;
    const int32_t h = GravityFrameHeading(AttachedOrContactDirection(object, work));
    return DirectionClass(AbsAngleDelta(h, angle), 0x1400);
}

int32_t GetStickVsFacingClass(const ObjectWork* object, const PlayerWork* work) {
    int32_t angle = 0;
    if ((object->flags & kPlayerFlagNoControl) != 0 || !GetPlayerStickInput(object, work, &angle, nullptr)) return 0;
    return DirectionClass(AbsAngleDelta(angle, object->ang.y), 0x1400);
}

int32_t KeepPlayerOnRing(ObjectWork* object, PlayerWork* work, const VxVector& anchor, float ringRadius,
                         float shapeRadius, const VxVector& toPlayer) {
    const float R = shapeRadius + ringRadius;
    const float dx = anchor.x - object->pos.x, dz = anchor.z - object->pos.z;
    const float length = std::sqrt(dx * dx + dz * dz);
    if (length >= R) {
        const float reach = std::sqrt(toPlayer.x * toPlayer.x + toPlayer.z * toPlayer.z);
        if (CurrentStage == 90 || std::fabs(length - R) < reach) {
            object->pos.x = anchor.x - R * dx / length;
            object->pos.z = anchor.z - R * dz / length;
        } else {
            object->pos.x -= toPlayer.x;
            object->pos.z -= toPlayer.z;
        }
        work->draw.attachPlaced = 1;
    }
    return 1;
}

// ---------------------------------------------------------------------------
// Held objects: kind bytes 10-14 mark what a player can hold on to.

namespace {

bool Alive(const Task* task) { return task != nullptr && task->exec != &FreeTask; }

// Whether the player's collision touches a partner shape of the kind.
bool TouchesKind(const ObjectWork* player, uint8_t kind) {
    const CollisionRecord* record = player->collision;
    if (record == nullptr) return false;
    for (const CollisionHit& hit : record->hits) {
        if (hit.partner == nullptr || hit.partnerShape == 0xFF || hit.partner->objectWork == nullptr) continue;
        const CollisionRecord* p = hit.partner->objectWork->collision;
        if (p != nullptr && p->shapes != nullptr && hit.partnerShape < p->shapeCount &&
            p->shapes[hit.partnerShape].kind == kind)
            return true;
    }
    return false;
}

// The player's collision rests against something (flags 0x1 and 0x4) and
// the body is not in its own carry state (0x0004).
bool TouchingSolid(const ObjectWork* object) {
    return object->collision != nullptr && (object->collision->flags & 0x5) == 0x5 &&
           (object->flags & kPlayerFlagDamaged) == 0;
}

}  // namespace

int32_t GetCarryObjectClass(const ObjectWork* held, const PlayerWork* work, const ObjectWork* player) {
    if (held == nullptr || work->characterId < 0 || work->characterId > 5) return 0;
    switch (held->kind) {
        case 10:
        case 12: return 0x200;
        case 11:
            if (player != nullptr && (player->flags & kPlayerFlagCarrying) == 0 && TouchesKind(player, 14) &&
                !TouchesKind(player, 15))
                return 0;
            return 0x400;
        case 13: return 0x800;
        case 14: return 0x1000;
        default: return 0;
    }
}

Task* FindNearestObjectAhead(Task* task, int32_t angle) {
    if (task == nullptr || task->objectWork == nullptr || task->objectWork->collision == nullptr) return nullptr;
    const VxVector& from = task->objectWork->pos;
    Task* best = nullptr;
    float bestDistance = 0.0f;
    for (const CollisionHit& hit : task->objectWork->collision->hits) {
        Task* partner = hit.partner;
        if (partner == nullptr || hit.partnerShape == 0xFF || partner->objectWork == nullptr) continue;
        const CollisionRecord* p = partner->objectWork->collision;
        if (p == nullptr || p->shapes == nullptr || p->shapeCount == 0 || p->shapes[0].kind == 18) continue;
        const VxVector d = {partner->objectWork->pos.x - from.x, partner->objectWork->pos.y - from.y,
                            partner->objectWork->pos.z - from.z};
        if (AbsAngleDelta(AngleFromRadians(std::atan2(d.x, d.z)), angle) > 0x3000) continue;
        const float distance = vxVectorLength(&d);
        if (best == nullptr || distance < bestDistance) {
            best = partner;
            bestDistance = distance;
        }
    }
    return best;
}

namespace {

// The lift: the action in which the player reaches for the attached object.
constexpr uint8_t kLiftAction = 19;

// Whether the player's collision holds a hit against the task.
bool TouchesTask(const ObjectWork* player, const Task* task) {
    const CollisionRecord* record = player->collision;
    if (record == nullptr) return false;
    for (const CollisionHit& hit : record->hits)
        if (hit.partner == task && hit.partnerShape != 0xFF) return true;
    return false;
}

}  // namespace

int32_t FindAttachableObject(PlayerWork* work, ObjectWork* object) {
    // An object the player neither touches nor is lifting (action 19) any more,
    // or one that has been freed, is let go before the search: kept, it would
    // pull the player's next lift toward where it was.
    Task* attached = work->attachedObject;
    if (attached != nullptr && (!Alive(attached) || (object->action != kLiftAction && !TouchesTask(object, attached))))
        work->attachedObject = attached = nullptr;
    if (attached != nullptr) return GetCarryObjectClass(attached->objectWork, work, object);
    Task* task = work->playerNumber >= 0 ? PlayerTasks[work->playerNumber & 7] : nullptr;
    Task* ahead = FindNearestObjectAhead(task, 0x4000 - object->ang.y);
    if (ahead == nullptr || (ahead->objectWork->flags & 0x8040) != 0x0040) return 0;
    const int32_t cls = GetCarryObjectClass(ahead->objectWork, work, object);
    if (cls != 0) work->attachedObject = ahead;
    return cls;
}

int32_t GetPlayerContactObjectFlags(PlayerWork* work, ObjectWork* object) {
    if ((object->flags & kPlayerFlagCarrying) != 0) {
        Task* carried = work->carriedObject;
        if (work->attachedObject == nullptr) work->attachedObject = carried;
        if (!Alive(carried) || carried->velocityWork == nullptr || carried->objectWork == nullptr ||
            carried->objectWork->collision == nullptr)
            return 0;
        return GetCarryObjectClass(carried->objectWork, work, object);
    }
    return TouchingSolid(object) ? FindAttachableObject(work, object) : 0;
}

int32_t IsPlayerHoldingKind10Object(const ObjectWork* object, const PlayerWork* work) {
    const Task* held = nullptr;
    if ((object->flags & kPlayerFlagCarrying) != 0) held = work->carriedObject;
    else if (TouchingSolid(object)) held = work->attachedObject;
    return held != nullptr && held->objectWork != nullptr && held->objectWork->kind == 10 ? 0x200 : 0;
}

int32_t IsAttachedObjectKind13(ObjectWork* object, PlayerWork* work) {
    if (work->attachedObject == nullptr) FindAttachableObject(work, object);
    const Task* attached = work->attachedObject;
    return attached != nullptr && attached->objectWork != nullptr && attached->objectWork->kind == 13 ? 1 : 0;
}

int32_t GetDirectionFromAttachedObject(PlayerWork* work, ObjectWork* object, VxVector* out) {
    if (work->attachedObject == nullptr) FindAttachableObject(work, object);
    const Task* attached = work->attachedObject;
    if (attached == nullptr || attached->objectWork == nullptr) return 0;
    VxVector d = {object->pos.x - attached->objectWork->pos.x, object->pos.y - attached->objectWork->pos.y,
                  object->pos.z - attached->objectWork->pos.z};
    if (!(vxNormalize(&d) > 0.0f)) return 0;
    *out = d;
    return 1;
}

int32_t KeepPlayerAtAttachRadius(PlayerVelocityWork* velocity, ObjectWork* object, PlayerWork* work) {
    VxVector u{};
    if (!GetDirectionFromAttachedObject(work, object, &u)) return 0;
    PlayerVelocity* v = Vel(velocity);
    v->target.y = ApproachAngle(AngleFromRadians(std::atan2(-u.z, -u.x)), 0x800, v->target.y);
    object->ang.y = ApproachAngle(v->target.y, 0xC00, object->ang.y);
    const CollisionRecord* record = work->attachedObject->objectWork->collision;
    const Task* anchor = record != nullptr ? record->owner : nullptr;
    if (anchor == nullptr || anchor->objectWork == nullptr) return 0;
    float ring = 0.0f;
    switch (anchor->objectWork->kind) {
        case 11: ring = 2.55f; break;
        case 12: ring = 12.5f; break;
        case 13: ring = 2.25f; break;
        case 10:
        case 14: ring = 2.22f; break;
        default: return 0;
    }
    const float shapeRadius =
        object->collision != nullptr && object->collision->shapeCount > 0 ? object->collision->shapes[0].a : 0.0f;
    return KeepPlayerOnRing(object, work, anchor->objectWork->pos, ring, shapeRadius, u);
}

void SwingPlayerOnAttachedObject(ObjectWork* object, PlayerWork* work) {
    Task* attached = work->attachedObject;
    if (attached == nullptr || attached->objectWork == nullptr || attached->velocityWork == nullptr) return;
    VxVector d = {object->pos.x - attached->objectWork->pos.x, 0.0f, object->pos.z - attached->objectWork->pos.z};
    if (!(vxNormalize(&d) > 0.0f)) return;
    // How far the current motion has run: 0 at its ends, 1 at its middle.
    const PlayerMotionControl& c = work->motion;
    if (c.rows == nullptr || c.current < 0) return;
    const int16_t slot = c.rows[c.current].motionSlot;
    if (slot < 0 || slot >= kCharacterMotionCount || CharacterMotionTable[slot].motion == nullptr) return;
    const float n = float(CharacterMotionTable[slot].motion->frameCount);
    if (!(n > 0.0f)) return;
    const float half = n / 2.0f;
    const float f = c.frame;
    const float s = f <= half ? f / half : (n - f) / half;
    Vel(attached->velocityWork)->push = {-s * d.x, -s * d.y, -s * d.z};
}

// ---------------------------------------------------------------------------
// Acceleration models

namespace {

// The turn cases shared by the surface-frame model and the ground model's
// stick branch: turn on the spot from rest, slow down for a wide turn at
// speed, a limited turn when nearly aligned, a cut push for a wide turn in
// the walk-to-run band. Returns the push.
// A walker in its limited-turn state turns by the limited turn in the cases
// that otherwise take the common turn, and keeps its push in a wide turn.
bool WalkerTurnsLimited(const PlayerWork* work) {
    if (work->characterId != 6 && work->characterId != 7) return false;
    return reinterpret_cast<const WalkerWork*>(work)->aimActive == 1;
}

float TurnGroundByStick(ObjectWork* object, PlayerVelocity* v, PlayerWork* work, int32_t theta, float p) {
    const PlayerPhysicsParams& P = work->physics;
    const float vx = work->localSpeed.x;
    const int32_t d = AbsAngleDelta(theta, object->ang.y);
    const bool walker = WalkerTurnsLimited(work);
    auto turn = [&] {
        if (walker) TurnPlayerLimited(theta, object, work);
        else TurnPlayerToAngle(object, work, theta);
    };
    v->target.y = theta;
    if (vx == 0.0f && d > 4096) {
        TurnPlayerKeepMomentum(object, work, theta);
        return 0.0f;
    }
    if (vx >= (P.walkSpeed + P.jogSpeed) / 2.0f && d > 4096) {
        turn();
        return walker ? p : P.groundSlowDown;
    }
    if (vx >= P.walkSpeed && d < 4096) {
        TurnPlayerLimited(theta, object, work);
        return p;
    }
    if (vx >= P.walkSpeed && vx <= P.runSpeed && d > 8192) p *= 0.8f;
    turn();
    return p;
}

// The slow-down without stick: against the forward speed.
float SlowDown(const PlayerWork* work) {
    const float vx = work->localSpeed.x;
    return vx > 0.0f ? work->physics.groundSlowDown : (vx < 0.0f ? -work->physics.groundSlowDown : 0.0f);
}

bool OppositeSigns(float a, float b) { return (a > 0.0f && b < 0.0f) || (a < 0.0f && b > 0.0f); }

// Moves v toward 0 by r without crossing it.
float TowardZero(float v, float r) { return v > 0.0f ? std::fmax(0.0f, v - r) : std::fmin(0.0f, v + r); }

// The surface push of the last chosen contact, scaled down, consumed, in
// the body frame.
VxVector TakeSurfacePush(ObjectWork* object, PlayerWork* work) {
    if (work->sphereQuery == nullptr) return {0.0f, 0.0f, 0.0f};
    PlayerSurfaceWork& q = *work->sphereQuery;
    const float scale = work->physics.freeRunSpeed / (work->physics.gravity / 1.4f);
    VxVector n = {q.normalVelocity.x / scale, q.normalVelocity.y / scale, q.normalVelocity.z / scale};
    q.normalVelocity = {0.0f, 0.0f, 0.0f};
    VectorToObjectLocal(&n, object);
    return n;
}

// The ground friction of the brake and friction models: x by word 24 with
// the exact stop, z by word 25, static word 26 at rest; `brake` on both axes
// against the speed.
void ApplyGroundFriction(PlayerWork* work, VxVector* a, float brake) {
    const PlayerPhysicsParams& P = work->physics;
    const float k = work->grip;
    const float ay = a->y;
    const float still = ay * P.holdingFriction * k;
    const float speeds[2] = {work->localSpeed.x, work->localSpeed.z};
    float* axes[2] = {&a->x, &a->z};
    const float friction[2] = {P.rollingFriction, P.sidewaysFriction};
    for (int i = 0; i < 2; ++i) {
        const float v = speeds[i];
        float& out = *axes[i];
        if (v != 0.0f) {
            const float r = ay < 0.0f ? ay * friction[i] * k : 0.0f;
            const float d = TowardZero(out + (v > 0.0f ? brake : -brake), r);
            out = (v > 0.0f && v < -d) || (v < 0.0f && v > -d) ? -v : d;
        } else if (-still < out && out < still) {
            out = 0.0f;
        }
    }
}

// The ground models' path auto-run: while flag 0x2000 is set the path
// advances the player and sets the target angle, which becomes the stick
// angle. False when the auto-run is off or ends here (the stick then steers).
bool FollowPathAutoRun(ObjectWork* object, PlayerVelocityWork* velocity, PlayerWork* work, int32_t* theta) {
    if ((object->flags & kPlayerFlagAutoRun) == 0) return false;
    UpdatePlayerPathAutoRun(object, velocity, work);
    if ((object->flags & kPlayerFlagAutoRun) == 0) return false;
    *theta = Vel(velocity)->target.y;
    return true;
}

}  // namespace

void CalcPlayerGroundAccel(ObjectWork* object, PlayerVelocityWork* velocity, PlayerWork* work) {
    if ((work->surfaceAttributes & 0x100000) != 0) return CalcPlayerGroundAccelStickFrame(object, velocity, work);
    if ((work->surfaceAttributes & 0x100) != 0) return CalcPlayerGroundAccelSurfaceFrame(object, velocity, work);
    const PlayerPhysicsParams& P = work->physics;
    PlayerVelocity* v = Vel(velocity);
    VxVector a = GravityTerm(object, velocity, work, true, 1.0f);
    int32_t theta = 0;
    float m = 0.0f;
    const bool stick = GetPlayerStickInput(object, work, &theta, &m) != 0;
    const VxVector& w = v->velocity;
    const VxVector& up = work->surfaceUp;
    const float cy = w.z * up.x - w.x * up.z;  // y of w x up
    const float s = work->slopeFactor;
    const float vx = work->localSpeed.x;
    const float g30 = P.gravity;

    // Slope rules, the first match wins.
    if (s < 0.1f && std::fabs(cy) > 0.6f && vx > 1.16f) {
        a = {0.0f, -g30, 0.0f};
    } else if (s < -0.4f && vx > 1.16f) {
        a.y -= 5.0f * g30;
    } else if (s < -0.3f && vx > 1.16f) {
        a.y -= 0.8f * g30;
    } else if (s < -0.1f && vx > 1.16f) {
        a.y -= 0.4f * g30;
    } else if (s < 0.5f && -P.jogSpeed < vx && vx < P.jogSpeed) {
        a.x *= 4.225f;
        a.z *= 4.225f;
    } else if (s < 0.7f && -P.jogSpeed < vx && vx < P.jogSpeed) {
        a.z *= 2.0f;
    } else if (s < 0.87f && -P.jogSpeed < vx && vx < P.walkSpeed) {
        a.z *= 1.4f;
    }

    GroundDrags(&a, work, stick);

    float p = 0.0f;
    float e = 0.0f;  // the path auto-run's extra up term
    if (stick) {
        if (FollowPathAutoRun(object, velocity, work, &theta)) e = kAutoRunPress;
        else if (s < 0.94f && (work->surfaceAttributes & 0x80000) != 0)
            TurnPlayerDownSlopeRunning(work, object, velocity);
        p = GroundStickPush(P, vx, m, s);
        // Along walls: a stick into the wall runs along it instead.
        const VxVector& n = work->wallNormal;
        if (n.x != 0.0f || n.y != 0.0f || n.z != 0.0f) {
            ObjectWork turned = *object;
            turned.ang.y = theta;
            VxVector f = {1.0f, 0.0f, 0.0f};
            VectorToObjectWorld(&f, &turned);
            if (vxDotProduct(&n, &f) < 0.0f) {
                VxVector line = {n.y * up.z - n.z * up.y, n.z * up.x - n.x * up.z, n.x * up.y - n.y * up.x};
                if (vxDotProduct(&line, &f) < 0.0f) line = {-line.x, -line.y, -line.z};
                if (vxNormalize(&line) > 0.0f) theta = theta - AngleBetweenVectors(&up, &f, &line);
            }
        }
        // At top speed on a running surface a turn within 4096 is limited.
        if (vx >= P.topSpeedBand && (work->surfaceAttributes & 0x80000) != 0 &&
            AbsAngleDelta(theta, object->ang.y) <= 4096) {
            v->target.y = theta;
            TurnPlayerLimited(theta, object, work);
        } else {
            p = TurnGroundByStick(object, v, work, theta, p);
        }
        work->stickAcceleration = p;
    } else {
        if (s < 0.71f) {
            TurnPlayerDownSlopeIdle(work, object, velocity);
        } else {
            p = vx > 0.0f ? P.groundSlowDown : (vx < 0.0f ? -P.groundSlowDown : 0.0f);
        }
        work->stickAcceleration = 0.0f;
    }

    CombineGroundAccel(work, a, p, stick, e);
}

namespace {

// The air model; without gravity the push alone starts it and a fall does not
// double the stick push.
void AirAccel(PlayerWork* work, ObjectWork* object, PlayerVelocityWork* velocity, bool gravity) {
    const PlayerPhysicsParams& P = work->physics;
    PlayerVelocity* v = Vel(velocity);
    VxVector a = GravityTerm(object, velocity, work, true, gravity ? 1.0f : 0.0f);
    a.x += P.airDrag * work->localSpeed.x;
    a.y += P.verticalDrag * work->localSpeed.y;
    a.z += P.sidewaysDrag * work->localSpeed.z;
    float u = 0.0f;
    int32_t theta = 0;
    float m = 0.0f;
    if (GetPlayerStickInput(object, work, &theta, &m)) {
        const int32_t d = AbsAngleDelta(theta, object->ang.y);
        if (work->localSpeed.x > P.jogSpeed && d > 0x6000) {
            u = P.airBraking * m;
        } else {
            v->target.y = theta;
            u = d > 4096 ? 0.0f : P.airAcceleration * m;
            if (gravity && v->velocity.y < 0.0f) u *= 2.0f;
        }
        TurnPlayerToAngle(object, work, v->target.y);
    } else {
        v->target.y = object->ang.y;
    }
    a.x += u;
    work->acceleration = a;
}

}  // namespace

void CalcPlayerAirAccel(PlayerWork* work, ObjectWork* object, PlayerVelocityWork* velocity) {
    AirAccel(work, object, velocity, true);
}

void CalcPlayerAirAccelNoGravity(PlayerWork* work, ObjectWork* object, PlayerVelocityWork* velocity) {
    AirAccel(work, object, velocity, false);
}

void CalcPlayerGroundAccelSurfaceFrame(ObjectWork* object, PlayerVelocityWork* velocity, PlayerWork* work) {
    const PlayerPhysicsParams& P = work->physics;
    PlayerVelocity* v = Vel(velocity);
    VxVector a = GravityTerm(object, velocity, work, true, 1.0f);
    int32_t theta = 0;
    float m = 0.0f;
    const bool stick = GetPlayerStickInput(object, work, &theta, &m) != 0;
    const float vx = work->localSpeed.x, vz = work->localSpeed.z;
    if (!stick && vx > P.jogSpeed) a.x += vx * P.groundDrag;
    else if (vx > P.runSpeed) a.x += (vx - P.runSpeed) * P.groundDrag;
    else if (vx < 0.0f) a.x += vx * P.groundDrag;
    a.y += P.verticalDrag * work->localSpeed.y;
    a.z += P.sidewaysDrag * vz;
    float p;
    if (stick) {
        p = vx < P.jogSpeed ? P.groundAcceleration * m : 0.4f * P.groundAcceleration * m;
        p = TurnGroundByStick(object, v, work, theta, p);
        work->stickAcceleration = p;
    } else {
        p = SlowDown(work);
        work->stickAcceleration = 0.0f;
    }
    const float hold = a.y * P.holdingFriction * work->grip;
    float ax = a.x;
    if (vx == 0.0f) {
        ax = p + ax;
        if (-hold < ax && ax < hold) ax = 0.0f;
    } else if (p < 0.0f && vx > 0.0f) {
        ax = p + ax;
        if (OppositeSigns(ax, p)) ax = 0.0f;
    } else if (p < 0.0f) {
        ax = p + hold + ax;
        if (!(ax < 0.0f)) ax = 0.0f;
    } else if (vx < 0.0f) {
        const float o = p + ax;
        ax = OppositeSigns(o, ax) ? 0.0f : o;
    } else if (hold > 0.0f && p > hold) {
        const float o = p + ax;
        if (o > hold) work->speedOverflow = o - hold;
        ax = std::fmin(o, hold);
    } else {
        ax = p + ax;
    }
    float az = a.z;
    if (vz != 0.0f) az = -0.5f * vz;
    else if (-hold < az && az < hold) az = 0.0f;
    work->acceleration = {ax, a.y, az};
}

void CalcPlayerGroundAccelStickFrame(ObjectWork* object, PlayerVelocityWork* velocity, PlayerWork* work) {
    const PlayerPhysicsParams& P = work->physics;
    PlayerVelocity* v = Vel(velocity);
    const VxVector& up = work->surfaceUp;
    // Gravity pulls straight into the surface.
    VxVector a = {v->push.x - P.gravity * up.x, v->push.y - P.gravity * up.y, v->push.z - P.gravity * up.z};
    VectorToObjectLocal(&a, object);
    int32_t theta = 0;
    float m = 0.0f;
    const bool stick = GetPlayerStickInput(object, work, &theta, &m) != 0;
    GroundDrags(&a, work, stick);
    const float vx = work->localSpeed.x, s = work->slopeFactor;
    float p = 0.0f;
    float e = 0.0f;
    if (stick) {
        if (FollowPathAutoRun(object, velocity, work, &theta)) e = kAutoRunPress;
        p = GroundStickPush(P, vx, m, s);
        if (vx == 0.0f && AbsAngleDelta(theta, object->ang.y) > 4096) {
            p = 0.0f;
            v->target.y = theta;
        } else {
            // The wanted direction: the view direction laid on the surface,
            // turned about its up by the raw stick's heading.
            const PadState& pad = ControlRecords[work->playerNumber & 7];
            const int32_t h = AngleFromRadians(std::atan2(-float(pad.stickX), -float(pad.stickY)));
            VxVector view = PlayerViewDirection(work);
            const float along = vxDotProduct(&view, &up);
            view = {view.x - along * up.x, view.y - along * up.y, view.z - along * up.z};
            vxNormalize(&view);
            VxMatrix turn;
            vxIdentityMatrix(&turn);
            vxRotateAxis(&turn, &up, h);
            VxVector wanted;
            vxTransformVector(&view, &wanted, &turn);
            VxVector forward = {1.0f, 0.0f, 0.0f};
            VectorToObjectWorld(&forward, object);
            int32_t b = int16_t(uint16_t(AngleBetweenVectors(&up, &forward, &wanted)));
            VxVector vf, vw;
            vxCrossProduct(&view, &vf, &forward);
            vxCrossProduct(&view, &vw, &wanted);
            if (vxDotProduct(&vf, &vw) >= 0.0f) {
                if (vx > P.topSpeedBand) {
                    a.z += std::sin(float(b) / kRadiansToAngleF);
                } else {
                    const int32_t limit = vx > P.runSpeed    ? 256
                                          : vx > P.jogSpeed  ? 512
                                          : vx > P.walkSpeed ? 1024
                                                             : 2048;
                    b = std::max(-limit, std::min(limit, b));
                }
            }
            v->target.y = object->ang.y + b;
            // Under way, the target drifts downhill.
            if (vxVectorLength(&v->velocity) > P.walkSpeed && !ClimbingSteeply(work, v)) {
                const VxVector g = LocalGravity(object);
                const int32_t downhill = object->ang.y + AngleFromRadians(std::atan2(g.z, std::fabs(g.x)));
                v->target.y = ApproachAngle(downhill, crt::FloatToInt(std::fabs(g.z) * 512.0f), v->target.y);
            }
        }
        TurnPlayerKeepMomentum(object, work, v->target.y);
        work->stickAcceleration = p;
    } else {
        if (s < 0.71f) TurnPlayerDownSlopeIdle(work, object, velocity);
        else p = SlowDown(work);
        work->stickAcceleration = 0.0f;
    }
    CombineGroundAccel(work, a, p, stick, e);
}

void CalcPlayerBrakeAccel(PlayerWork* work, ObjectWork* object, PlayerVelocityWork* velocity) {
    if ((object->flags & kPlayerFlagNoControl) != 0) return;
    const PlayerPhysicsParams& P = work->physics;
    VxVector a = GravityTerm(object, velocity, work, false, 1.0f);
    a.x += P.groundDrag * work->localSpeed.x;
    a.y += P.verticalDrag * work->localSpeed.y;
    a.z += P.sidewaysDrag * work->localSpeed.z;
    if ((object->flags & (kPlayerFlagOnGround | kPlayerFlagHeld)) != 0)
        ApplyGroundFriction(work, &a, P.braking * work->grip);
    work->acceleration = a;
    TurnPlayerToAngle(object, work, Vel(velocity)->target.y);
}

void CalcPlayerFrictionAccel(PlayerVelocityWork* velocity, ObjectWork* object, PlayerWork* work) {
    if ((object->flags & kPlayerFlagNoControl) != 0) return;
    const PlayerPhysicsParams& P = work->physics;
    VxVector a = GravityTerm(object, velocity, work, false, 1.0f);
    const bool grounded = (object->flags & (kPlayerFlagOnGround | kPlayerFlagHeld)) != 0;
    if (grounded) {
        const VxVector n = TakeSurfacePush(object, work);
        a.y += n.y;
        a.z += n.z;
    }
    a.x += P.groundDrag * work->localSpeed.x;
    a.y += P.verticalDrag * work->localSpeed.y;
    a.z += P.sidewaysDrag * work->localSpeed.z;
    if (grounded) ApplyGroundFriction(work, &a, 0.0f);
    work->acceleration = a;
}

void CalcPlayerSlideAccel(PlayerVelocityWork* velocity, ObjectWork* object, PlayerWork* work) {
    if ((object->flags & kPlayerFlagNoControl) != 0) return;
    const PlayerPhysicsParams& P = work->physics;
    VxVector a = GravityTerm(object, velocity, work, false, 1.0f);
    const float vx = work->localSpeed.x;
    if (vx > P.jogSpeed && work->slopeFactor < 0.0f) a.y *= -8.0f;
    if ((object->flags & (kPlayerFlagOnGround | kPlayerFlagHeld)) != 0) {
        const VxVector n = TakeSurfacePush(object, work);
        a.y += n.y;
        a.z += n.z;
    }
    if ((object->flags & kPlayerFlagRotatedBody) != 0 && work->slopeFactor <= 0.98f) a.x -= 0.0002f * vx;
    else a.x += P.groundDrag * vx;
    a.y += P.verticalDrag * work->localSpeed.y;
    a.z += P.sidewaysDrag * work->localSpeed.z;
    work->acceleration = a;
}

void CalcPlayerSurfaceAccel(ObjectWork* object, PlayerVelocityWork* velocity, PlayerWork* work) {
    if ((object->flags & kPlayerFlagNoControl) != 0) return;
    const PlayerPhysicsParams& P = work->physics;
    PlayerVelocity* v = Vel(velocity);
    const int32_t cls = GetStickVsNormalClass(object, work);
    const int32_t direction = cls == 4 ? 1 : (cls == 1 ? -1 : 0);
    // The body faces the surface (or the held object) at once.
    object->ang.y = GravityFrameHeading(AttachedOrContactDirection(object, work));
    v->target.y = object->ang.y;
    const VxVector a = GravityTerm(object, velocity, work, false, 1.0f);
    const float vx = work->localSpeed.x;
    float ax = a.x + P.groundDrag * vx;
    float m = 0.0f;
    GetPlayerStickInput(object, work, nullptr, &m);
    const float q = direction != 0 ? P.groundAcceleration * m : P.groundSlowDown;
    float g = q + ax;
    if (vx == 0.0f && direction == 0 && std::fabs(g) < P.holdingFriction * a.y) g = 0.0f;
    if (direction > 0) ax = g;
    else if (direction < 0) ax = -g;
    else if (vx > 0.0f) ax = -std::fabs(g);
    else if (vx < 0.0f) ax = std::fabs(g);
    else ax = g;
    work->acceleration.x = ax;
}

void CalcPlayerClimbAccel(ObjectWork* object, PlayerWork* work) {
    work->acceleration = {0.0f, 0.0f, 0.0f};
    int32_t theta = 0;
    float m = 0.0f;
    if (!GetPlayerStickInput(object, work, &theta, &m)) return;
    float up, side;
    if (object->kind == 3) {
        up = std::fmin(1.0f, -0.8f * vxCos(theta) * m);
        side = std::fmin(1.0f, 0.8f * vxSin(theta) * m);
    } else {
        const PadState& pad = ControlRecords[work->playerNumber & 7];
        const float x = float(std::clamp<int32_t>(pad.stickX, -64, 64));
        const float y = float(std::clamp<int32_t>(pad.stickY, -64, 64));
        up = std::fmin(1.0f, -0.8f * y / 64.0f);
        side = std::fmin(1.0f, 0.8f * x / 64.0f);
    }
    if ((work->surfaceAttributes & 0x4000) != 0) {
        // Climbing on the far side of something facing the camera: sideways
        // is mirrored.
        VxVector bodyUp = {0.0f, 1.0f, 0.0f};
        VectorToObjectWorld(&bodyUp, object);
        VxVector eye = PlayerCameraEye(work->playerNumber);
        vxNormalize(&eye);
        if (vxDotProduct(&bodyUp, &eye) > 0.0f) side = -side;
    }
    // The alternatives' rates go by the character kind (the ObjectWork kind
    // byte of a pad player is 1).
    const float scale = work->kind == 15 ? 1.2f : (work->kind == 16 ? 0.7f : 1.0f);
    work->acceleration = {up * scale, 0.0f, side * scale};
}

void CalcPlayerFallAccel(PlayerVelocityWork* velocity, ObjectWork* object, PlayerWork* work) {
    if ((object->flags & kPlayerFlagNoControl) != 0) return;
    work->acceleration = GravityTerm(object, velocity, work, false, 1.0f);
}

void CalcPlayerGlideAccel(PlayerWork* work, ObjectWork* object, PlayerVelocityWork* velocity) {
    if ((object->flags & kPlayerFlagNoControl) != 0) return;
    const PlayerPhysicsParams& P = work->physics;
    VxVector a = GravityTerm(object, velocity, work, true, 0.05f);
    a.x += 0.5f * P.groundDrag * work->localSpeed.x;
    a.y += 0.5f * P.verticalDrag * work->localSpeed.y;
    a.z += 0.5f * P.sidewaysDrag * work->localSpeed.z;
    int32_t theta = 0;
    float m = 0.0f;
    if (GetPlayerStickInput(object, work, &theta, &m)) {
        Vel(velocity)->target.y = theta;
        a.x += P.airAcceleration * m;
        TurnPlayerToAngle(object, work, theta);
    } else {
        Vel(velocity)->target.y = object->ang.y;
    }
    work->acceleration = a;
}

void CalcPlayerPathSteerAccel(ObjectWork* object, PlayerVelocityWork* velocity, PlayerWork* work) {
    const PlayerPhysicsParams& P = work->physics;
    PlayerVelocity* v = Vel(velocity);
    const VxVector& up = work->surfaceUp;
    VxVector a = {v->push.x - P.gravity * up.x, v->push.y - P.gravity * up.y, v->push.z - P.gravity * up.z};
    VectorToObjectLocal(&a, object);
    const VxVector& s = work->localSpeed;
    if (s.x > 5.0f) a.x += P.groundDrag * (s.x - 5.0f);
    else if (s.x < 0.0f) a.x += P.groundDrag * s.x;
    a.y += P.verticalDrag * s.y;
    a.z += P.sidewaysDrag * s.z;
    // Along the ridden path: the facing turns by the angle between the body's
    // forward and the path's direction about the surface up.
    const auto* path = static_cast<const PathRecord*>(work->path);
    PathState state{};
    state.distance = work->pathDistance;
    if (path != nullptr && CalcPathPosition(path, &state)) {
        VxVector forward = {1.0f, 0.0f, 0.0f};
        VectorToObjectWorld(&forward, object);
        v->target.y = object->ang.y + AngleBetweenVectors(&up, &forward, &state.direction);
        TurnPlayerKeepMomentum(object, work, v->target.y);
    }
    // The sideways stick steers across the path.
    float m = 0.0f;
    float q = 0.0f;
    if (GetPlayerStickInput(object, work, nullptr, &m)) q = vxSin(CarveHeadingOf(work)) * m;
    work->stickAcceleration = q;
    a.z += q;
    work->acceleration = a;
}

// ---------------------------------------------------------------------------
// Riding models (the hero family's board actions)

namespace {

// push - (0, g, 0) in the body frame: the board is pulled straight down.
VxVector RideGravity(const ObjectWork* object, PlayerVelocityWork* velocity, float g) {
    const VxVector& p = Vel(velocity)->push;
    VxVector a = {p.x, p.y - g, p.z};
    VectorToObjectLocal(&a, object);
    return a;
}

// The carve drags: above the limit (or 0) forward and sideways, harder when
// riding backward.
void RideDrags(VxVector* a, const PlayerWork* work, float limit) {
    const PlayerPhysicsParams& P = work->physics;
    const float vx = work->localSpeed.x, vz = work->localSpeed.z;
    if (vx > limit) {
        a->x += P.groundDrag * vx;
        a->z += 1.5f * P.groundDrag * vz;
    } else if (vx < 0.0f) {
        a->x += 1.5f * P.groundDrag * vx;
        a->z += 2.0f * P.groundDrag * vz;
    }
    a->y += P.verticalDrag * work->localSpeed.y;
}

// The board's sideways grip: az toward 0 by the pressing gravity x word 25
// while sliding sideways, else held at 0 within the static friction.
float RideSideways(const PlayerWork* work, float ay, float az) {
    const PlayerPhysicsParams& P = work->physics;
    const float k = work->grip;
    if (work->localSpeed.z != 0.0f) return ay < 0.0f ? TowardZero(az, ay * P.sidewaysFriction * k) : az;
    const float still = ay * P.holdingFriction * k;
    return std::fabs(az) < std::fabs(still) ? 0.0f : az;
}

}  // namespace

void CalcPlayerRideAccel(ObjectWork* object, PlayerWork* work, PlayerVelocityWork* velocity, float limit) {
    if ((object->flags & kPlayerFlagNoControl) != 0) return;
    const PlayerPhysicsParams& P = work->physics;
    PlayerVelocity* v = Vel(velocity);
    VxVector a = RideGravity(object, velocity, P.gravity);
    RideDrags(&a, work, limit);
    int32_t theta = 0;
    float m = 0.0f;
    float u = 0.0f;
    const float vx = work->localSpeed.x;
    if (GetPlayerStickInput(object, work, &theta, &m)) {
        if (vx == 0.0f && AbsAngleDelta(theta, object->ang.y) > 4096) {
            v->target.y = theta;
            TurnPlayerKeepMomentum(object, work, theta);
            work->stickAcceleration = 0.0f;
        } else {
            // The carve: the sideways stick turns the board at a rate that
            // falls with the speed.
            const float q = vxSin(CarveHeadingOf(work)) * m;
            work->stickAcceleration = q;
            const float rate = std::clamp(512.0f - (vx - 11.5f) * 256.0f / 11.5f, 288.0f, 640.0f);
            v->target.y = object->ang.y + crt::FloatToInt(rate * q);
            object->ang.y =
                ApproachAngle(v->target.y, AbsAngleDelta(v->target.y, object->ang.y) / 16 + 256, object->ang.y);
            if (vx > 3.68f && q > 0.05f) a.x += P.groundDrag * vx;
            if (vx <= P.walkSpeed) u = vx < P.freeRunSpeed ? P.groundAcceleration * m : 0.4f * P.groundAcceleration * m;
        }
    } else {
        work->stickAcceleration = 0.0f;
    }
    // The speed is pulled toward the facing, more so at speed.
    VxVector& s = work->localSpeed;
    float hl = std::sqrt(s.x * s.x + s.z * s.z);
    if (s.x < 0.0f) hl = -hl;
    const float l = s.x < 11.5f ? 0.6f : (s.x <= 14.72f ? 0.6f + 0.3f * (s.x - 11.5f) / 11.5f : 0.9f);
    s.x = l * s.x + (1.0f - l) * hl;
    s.z = l * s.z;
    const float hold = a.y < 0.0f ? a.y * P.holdingFriction * work->grip : 0.0f;
    const float ax = TowardZero(a.x + u, hold);
    work->acceleration = {ax, a.y, RideSideways(work, a.y, a.z)};
}

void CalcPlayerRideAirAccel(ObjectWork* object, PlayerWork* work, PlayerVelocityWork* velocity) {
    const PlayerPhysicsParams& P = work->physics;
    PlayerVelocity* v = Vel(velocity);
    VxVector a = RideGravity(object, velocity, P.gravity);
    a.x += P.airDrag * work->localSpeed.x;
    a.y += P.verticalDrag * work->localSpeed.y;
    a.z += P.sidewaysDrag * work->localSpeed.z;
    int32_t theta = 0;
    float m = 0.0f;
    float u = 0.0f;
    if (GetPlayerStickInput(object, work, &theta, &m)) {
        if (work->localSpeed.x > P.jogSpeed && AbsAngleDelta(theta, object->ang.y) > 0x6000) {
            u = P.airBraking * m;
        } else {
            v->target.y = theta;
            u = P.airAcceleration * m;
        }
        TurnPlayerLimited(v->target.y, object, work);
    } else if (work->localSpeed.x <= P.walkSpeed) {
        // Slow in the air the board drifts toward the floor's downhill side.
        ObjectWork floor{};
        floor.ang = {work->probes[0].floorAngleX, 0, work->probes[0].floorAngleZ};
        VxVector up = {0.0f, 1.0f, 0.0f};
        VectorToObjectWorld(&up, &floor);
        if (std::sqrt(up.x * up.x + up.z * up.z) > 0.01f) {
            v->target.y = ApproachAngle(AngleFromRadians(std::atan2(up.z, up.x)), 512, object->ang.y);
            TurnPlayerKeepMomentum(object, work, v->target.y);
        } else {
            v->target.y = object->ang.y;
        }
    } else {
        v->target.y = object->ang.y;
    }
    a.x += u;
    work->acceleration = a;
}

void CalcPlayerRideFallAccel(ObjectWork* object, PlayerWork* work, PlayerVelocityWork* velocity) {
    const PlayerPhysicsParams& P = work->physics;
    VxVector a = RideGravity(object, velocity, P.gravity + 0.05f);
    a.y += P.verticalDrag * work->localSpeed.y;
    a.z += P.sidewaysDrag * work->localSpeed.z;
    Vel(velocity)->target.y = object->ang.y;
    work->acceleration = a;
}

void CalcPlayerRideBrakeAccel(ObjectWork* object, PlayerWork* work, PlayerVelocityWork* velocity) {
    if ((object->flags & kPlayerFlagNoControl) != 0) return;
    const PlayerPhysicsParams& P = work->physics;
    PlayerVelocity* v = Vel(velocity);
    VxVector a = RideGravity(object, velocity, P.gravity);
    RideDrags(&a, work, 0.0f);
    // Downhill of a tilted body, else the facing.
    VxVector down = {0.0f, -1.0f, 0.0f};
    VectorToObjectLocal(&down, object);
    const int32_t h =
        std::fabs(down.y) < vxCos(1024) ? object->ang.y + AngleFromRadians(std::atan2(down.z, down.x)) : object->ang.y;
    if (work->localSpeed.x > P.walkSpeed) {
        v->target.y = AngleFromRadians(std::atan2(v->velocity.z, v->velocity.x));
        work->localSpeed = TurnKeepingWorldSpeed(object, work, v->target.y, 512);
    }
    v->target.y = h;
    const VxVector old = work->localSpeed;
    const VxVector r = TurnKeepingWorldSpeed(object, work, h, 1024);
    work->localSpeed = Blend(old, r, 0.8f);
    const float vx = work->localSpeed.x;
    const float u = vx > 2.2f ? -0.03f * vx : (vx > 0.5f ? -0.015f * vx : 0.0f);
    const float hold = a.y < 0.0f ? a.y * P.holdingFriction * work->grip : 0.0f;
    float ax = a.x;
    if (u < 0.0f && vx > 0.0f) {
        ax = u + ax;
        if (OppositeSigns(ax, u)) ax = 0.0f;
    } else if (u < 0.0f) {
        ax = u + hold;
        if (!(ax < 0.0f)) ax = 0.0f;
    } else {
        ax = TowardZero(ax, hold);
    }
    work->acceleration = {ax, a.y, RideSideways(work, a.y, a.z)};
}

// ---------------------------------------------------------------------------
// Speed integration

namespace {

// Local speed to world velocity, clamped.
void LocalToWorld(ObjectWork* object, PlayerWork* work, PlayerVelocity* v, bool surfaceFrame) {
    VxVector w = work->localSpeed;
    if (surfaceFrame) VectorToSurfaceWorld(&w, &work->surfaceUp, object->ang.y);
    else VectorToObjectWorld(&w, object);
    ClampPlayerWorldVelocity(&w, work, object);
    v->velocity = w;
}

void DropSmallWorldComponents(const ObjectWork* object, const PlayerWork* work, PlayerVelocity* v) {
    if (HasUsableStick(object, work)) return;
    if (std::fabs(v->velocity.x) < 0.02f) v->velocity.x = 0.0f;
    if (std::fabs(v->velocity.y) < 0.02f) v->velocity.y = 0.0f;
    if (std::fabs(v->velocity.z) < 0.02f) v->velocity.z = 0.0f;
}

// The sideways stop band: no change inside the band, or a crossing into it.
float SidewaysStop(float oldz, float vz, float e) {
    if (oldz > 0.0f && ((oldz < e && vz == oldz) || (oldz >= e && vz < e))) return 0.0f;
    if (oldz < 0.0f && ((oldz > -e && vz == oldz) || (oldz <= -e && vz > -e))) return 0.0f;
    return vz;
}

void Integrate(ObjectWork* object, PlayerWork* work, PlayerVelocityWork* velocity, bool fine) {
    const PlayerPhysicsParams& P = work->physics;
    PlayerVelocity* v = Vel(velocity);
    VxVector& s = work->localSpeed;
    const bool input = HasUsableStick(object, work);
    const float e = fine ? 0.01f : 0.87f * P.walkSpeed;
    const float old = s.x;
    s.x = old + work->acceleration.x;
    const bool slopeOk = fine || work->slopeFactor > 0.7f;
    if (old > 0.0f && s.x < 0.0f) s.x = 0.0f;
    else if (old > 0.0f && s.x >= 0.0f && !input && s.x < e && slopeOk) s.x = 0.0f;
    else if (old < 0.0f && s.x > 0.0f) s.x = 0.0f;
    else if (old < 0.0f && s.x <= 0.0f && !input && s.x > -e && slopeOk) s.x = 0.0f;
    s.y += work->acceleration.y;
    const float oldz = s.z;
    s.z = SidewaysStop(oldz, oldz + work->acceleration.z, e);

    // Water drag.
    const GroundProbe& probe = work->probes[0];
    const bool deep = object->pos.y + 20.0f < probe.aboveHeight;
    if ((probe.aboveAttributes & 0x2000) != 0 && deep) {
        if (s.x >= 0.8f * P.walkSpeed) s.x += P.braking;
    } else if ((probe.aboveAttributes & 0x2002) != 0 && deep) {
        if (s.x >= (P.walkSpeed + P.jogSpeed) / 2.0f) s.x += P.braking;
    }

    const bool surfaceFrame =
        !fine && (work->surfaceAttributes & 0x100) != 0 && (object->action != 6 || v->velocity.y > 0.0f);
    LocalToWorld(object, work, v, surfaceFrame);
    DropSmallWorldComponents(object, work, v);
}

}  // namespace

void IntegratePlayerSpeed(ObjectWork* object, PlayerWork* work, PlayerVelocityWork* velocity) {
    Integrate(object, work, velocity, false);
}

void IntegratePlayerSpeedFineStop(ObjectWork* object, PlayerWork* work, PlayerVelocityWork* velocity) {
    Integrate(object, work, velocity, true);
}

void ClampPlayerWorldVelocity(VxVector* w, const PlayerWork* work, const ObjectWork*) {
    const float h = work->physics.velocityLimitXZ, y = work->physics.velocityLimitY;
    w->x = std::fmax(-h, std::fmin(h, w->x));
    w->z = std::fmax(-h, std::fmin(h, w->z));
    w->y = std::fmax(-y, std::fmin(y, w->y));
}

void IntegratePlayerSpeedOnObject(ObjectWork* object, PlayerWork* work, PlayerVelocityWork* velocity, bool pushable,
                                  VxVector* pushed) {
    PlayerVelocity* v = Vel(velocity);
    VxVector& s = work->localSpeed;
    if (!pushable) {
        s = {0.0f, 0.0f, 0.0f};
        v->velocity = {0.0f, 0.0f, 0.0f};
        return;
    }
    auto stop = [](float old, float now) {
        if (old > 0.0f && (now < 0.0f || (old >= 0.1f && now < 0.1f))) return 0.0f;
        if (old < 0.0f && (now > 0.0f || (old <= -0.1f && now > -0.1f))) return 0.0f;
        return now;
    };
    s.x = stop(s.x, s.x + work->acceleration.x);
    const float limit = (CurrentStage == 16 || CurrentStage == 41) ? 0.1f : work->physics.pushSpeedLimit;
    s.x = std::fmax(-limit, std::fmin(limit, s.x));
    s.y += work->acceleration.y;
    s.z = stop(s.z, s.z + work->acceleration.z);
    VxVector w = s;
    VectorToObjectWorld(&w, object);
    if (pushed != nullptr) *pushed = {w.x, 0.0f, w.z};
    // The pushed object (the carried one, or else the partner of the latest
    // contact) takes the push into its velocity work, where its own step
    // (SlideObjectStep) moves it by it.
    Task* target = work->carriedObject;
    if (target == nullptr && object->collision != nullptr && object->collision->lastPartner != nullptr)
        target = object->collision->lastPartner->owner;
    if (Alive(target) && target->velocityWork != nullptr) Vel(target->velocityWork)->push = {w.x, 0.0f, w.z};
    ClampPlayerWorldVelocity(&w, work, object);
    v->velocity = w;
}

void SetPlayerSpeedFromAccel(ObjectWork* object, PlayerWork* work, PlayerVelocityWork* velocity) {
    work->localSpeed = work->acceleration;
    LocalToWorld(object, work, Vel(velocity), false);
}

void IntegratePlayerGlideSpeed(ObjectWork* object, PlayerWork* work, PlayerVelocityWork* velocity) {
    VxVector& s = work->localSpeed;
    s = {s.x + work->acceleration.x, s.y + work->acceleration.y, s.z + work->acceleration.z};
    if (s.x < 1.5f) {
        if (s.x < 0.0f) s.x = 0.0f;
        s.x += 0.15f;
    }
    s.x = std::fmin(s.x, 3.5f);
    LocalToWorld(object, work, Vel(velocity), false);
}

void ClearPlayerSpeed(PlayerWork* work, PlayerVelocityWork* velocity) {
    if (work != nullptr) work->localSpeed = {0.0f, 0.0f, 0.0f};
    if (velocity != nullptr) Vel(velocity)->velocity = {0.0f, 0.0f, 0.0f};
}

// ---------------------------------------------------------------------------
// Ground probes

uint8_t WaterRippleEnabled = 0;
int32_t PlayerWaterRippleStarts = 0;
int32_t PlayerWaterEntryStarts = 0;

void StartPlayerWaterRipple(int32_t, const VxVector*) { ++PlayerWaterRippleStarts; }
void StartPlayerWaterEntry(int32_t, const VxVector*) { ++PlayerWaterEntryStarts; }

void ProbePlayerFloorAndCeiling(ObjectWork* object, PlayerWork* work) {
    if (object == nullptr || work == nullptr) return;
    GroundProbe& first = work->probes[0];
    if ((first.aboveAttributes & kLandWater) != 0) {
        const VxVector surface = {object->pos.x, first.aboveHeight, object->pos.z};
        if (WaterRippleEnabled != 0) StartPlayerWaterRipple(work->playerNumber, &surface);
        if ((first.previousAboveAttributes & kLandWater) == 0) StartPlayerWaterEntry(work->playerNumber, &surface);
    }
    LandCollectNear(object->pos.x, object->pos.y, object->pos.z, 200.0f);
    ProbeFloorAndCeilingAt(&object->pos, &first);
    // Ahead: turned by Z, then X, then the negated stick heading.
    ObjectWork heading = *object;
    GetPlayerStickInput(object, work, &heading.ang.y, nullptr);
    VxVector ahead = {work->physics.bodyRadius + 2.0f, work->physics.bodyHeight + 2.0f, 0.0f};
    VectorToObjectWorld(&ahead, &heading);
    const VxVector point = {object->pos.x + ahead.x, object->pos.y + ahead.y, object->pos.z + ahead.z};
    ProbeFloorAndCeilingAt(&point, &work->probes[1]);
}
