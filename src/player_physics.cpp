#include "src/player_physics.h"

#include <cmath>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "src/game_flow.h"
#include "src/land.h"
#include "src/player_input.h"
#include "src/player_service.h"

uint32_t GameViewMode = 0;

namespace {

int32_t RadiansToAngle(float radians) { return crt::FloatToInt(radians * 10430.378f); }

int32_t AbsAngleDelta(int32_t a, int32_t b) {
    const int32_t d = int16_t(uint16_t(a - b));
    return d < 0 ? -d : d;
}

PlayerVelocity* Vel(PlayerVelocityWork* velocity) { return PlayerVelocityOf(velocity); }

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
        if (CurrentStage != 44 && CurrentStage != 50 && Gravity.direction.y > 0.1f) angle = 0x8000 - angle;
        *outAngle = angle;
    }
    if (outMagnitude != nullptr) *outMagnitude = analog.magnitude;
    return 1;
}

int32_t IsStickAwayFromFacing(const ObjectWork* object, const PlayerWork* work) {
    if ((object->flags & (kPlayerFlagNoControl | kPlayerFlagAutoRun)) != 0) return 0;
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

void TurnPlayerDownSlopeIdle(PlayerWork* work, ObjectWork* object, PlayerVelocityWork* velocity) {
    PlayerVelocity* v = Vel(velocity);
    const float speed = vxVectorLength(&v->velocity);
    if (speed > work->physics.walkSpeed) {
        VxVector n = v->velocity;
        vxNormalize(&n);
        if (vxDotProduct(&n, &Gravity.direction) < -0.86f) return;
    }
    if (work->noControlTimer > 0 || (work->surfaceAttributes & 0x100) != 0) return;
    VxVector g = Gravity.direction;
    VectorToObjectLocal(&g, object);
    const int32_t downhill = object->ang.y + RadiansToAngle(std::atan2(g.z, std::fabs(g.x)));
    const float lower = CurrentStage == 34 ? -0.9f : -0.87f;
    if (g.y < 0.0f && g.y > lower) {
        const float rate = (object->flags & kPlayerFlagSteepBoost) != 0 ? 3072.0f : 1536.0f;
        v->target.y = ApproachAngle(downhill, crt::FloatToInt(std::fabs(g.z) * rate), v->target.y);
    } else {
        v->target.y = object->ang.y;
    }
    TurnPlayerToAngle(object, work, v->target.y);
}

void TurnPlayerByStick(ObjectWork* object, PlayerVelocityWork* velocity, PlayerWork* work) {
    if ((object->flags & kPlayerFlagNoControl) != 0) return;
    if ((object->flags & kPlayerFlagAutoRun) != 0) return;  // the path auto-run steers
    PlayerVelocity* v = Vel(velocity);
    int32_t angle = 0;
    if (!GetPlayerStickInput(object, work, &angle, nullptr)) {
        if (!Airborne(object)) {
            TurnPlayerDownSlopeIdle(work, object, velocity);
            return;
        }
        v->target.y = object->ang.y;
    } else {
        v->target.y = angle;
    }
    TurnPlayerToAngle(object, work, v->target.y);
}

void TurnPlayerByStickLimited(ObjectWork* object, PlayerVelocityWork* velocity, PlayerWork* work) {
    if ((object->flags & kPlayerFlagNoControl) != 0) return;
    int32_t angle = 0;
    Vel(velocity)->target.y = GetPlayerStickInput(object, work, &angle, nullptr) ? angle : object->ang.y;
    TurnPlayerLimited(Vel(velocity)->target.y, object, work);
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
// Acceleration models

void CalcPlayerGroundAccel(ObjectWork* object, PlayerVelocityWork* velocity, PlayerWork* work) {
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
    const float vx = work->localSpeed.x, vy = work->localSpeed.y, vz = work->localSpeed.z;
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

    // Forward drag, then the y and z drags.
    if (stick) {
        if (vx > P.freeRunSpeed && s > 0.96f) a.x += (vx - P.freeRunSpeed) * P.groundDrag * 1.7f;
        else if (vx > P.freeRunSpeed) a.x += (vx - P.freeRunSpeed) * P.groundDrag;
        else if (vx < 0.0f) a.x += vx * P.groundDrag;
    } else {
        if (vx > P.jogSpeed) a.x += vx * P.groundDrag;
        else if (vx > P.freeRunSpeed) a.x += (vx - P.freeRunSpeed) * P.groundDrag;
        else if (vx < 0.0f) a.x += vx * P.groundDrag;
    }
    a.y += P.verticalDrag * vy;
    a.z += P.sidewaysDrag * vz;

    float p = 0.0f;
    const float e = 0.0f;  // the path auto-run's extra up term
    if (stick) {
        // Stick push by speed band.
        const float push = P.groundAcceleration * m;
        if (vx >= P.freeRunSpeed) {
            p = s < 0.0f ? push : 0.4f * push;
        } else if (vx < P.walkSpeed) {
            if (m > 0.6f) p = push;
            else if (vx < 0.4f * P.walkSpeed) p = P.groundAcceleration * std::fmax(m, 0.5f);
        } else if (vx < P.jogSpeed) {
            p = push;
        } else if (vx < P.runSpeed) {
            p = m > 0.9f ? push : 0.3f * push;
        } else {
            p = push;
        }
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
        const int32_t d = AbsAngleDelta(theta, object->ang.y);
        if (vx == 0.0f && d > 4096) {
            p = 0.0f;
            v->target.y = theta;
            TurnPlayerKeepMomentum(object, work, theta);
        } else {
            v->target.y = theta;
            if (vx >= (P.walkSpeed + P.jogSpeed) / 2.0f && d > 4096) {
                p = P.groundSlowDown;
                TurnPlayerToAngle(object, work, theta);
            } else if ((vx >= P.walkSpeed && d < 4096) ||
                       (vx >= P.topSpeedBand && (work->surfaceAttributes & 0x80000) != 0)) {
                TurnPlayerLimited(theta, object, work);
            } else if (vx >= P.walkSpeed && vx <= P.runSpeed && d > 8192) {
                p *= 0.8f;
                TurnPlayerToAngle(object, work, theta);
            } else {
                TurnPlayerToAngle(object, work, theta);
            }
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

void CalcPlayerAirAccel(PlayerWork* work, ObjectWork* object, PlayerVelocityWork* velocity) {
    const PlayerPhysicsParams& P = work->physics;
    PlayerVelocity* v = Vel(velocity);
    VxVector a = GravityTerm(object, velocity, work, true, 1.0f);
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
            if (v->velocity.y < 0.0f) u *= 2.0f;
        }
        TurnPlayerToAngle(object, work, v->target.y);
    } else {
        v->target.y = object->ang.y;
    }
    a.x += u;
    work->acceleration = a;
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
