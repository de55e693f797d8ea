// Holding on to walls: the grab from a jump or a glide, the clinging and
// climbing action (69) with its jump off, drop and climb-over rules, the
// climb-over action (70), and their physics.
#include <cmath>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "src/figure/brakkon/brakkon.h"
#include "src/kernel/game_flow.h"
#include "src/land/landcoll.h"
#include "src/player/player_action_kit.h"
#include "src/player/player_actions.h"
#include "src/player/player_input.h"
#include "src/player/player_move.h"
#include "src/player/player_physics.h"
#include "src/player/player_service.h"
#include "src/player/playersub.h"
#include "src/sound/sound.h"

namespace {

namespace kit = player_kit;

constexpr uint32_t kWallWater = 0x2002;
constexpr uint32_t kWallBlocking = 0x08001080;
constexpr float kWallFloorY = 0.86f;

// Off the wall onto the feet: a step back from the wall, then standing.
void StandOffWall(ObjectWork* o, PlayerVelocityWork* v, PlayerWork* w) {
    ClearPlayerSpeed(w, v);
    const VxVector& n = w->sphereQuery->orientedNormal;
    const float h = w->physics.bodyHeight;
    o->pos.x += 0.3f * h * n.x;
    o->pos.z += 0.3f * h * n.z;
    SetPlayerStandAction(o, w, v);
}

bool MotionIn(float f, float from, float to) { return f >= from && f < to; }

}  // namespace

int32_t ProbeBrakkonJumpFront(ObjectWork* o, PlayerVelocityWork* v, PlayerWork* w) {
    const CollisionRecord* record = o->collision;
    if (record != nullptr && (record->flags & 0x10) != 0) return 1;
    if (w->sphereQuery == nullptr) return 0;
    PrepareBrakkonFrontProbe(o, v, w);
    LandSphereQuery& q = *w->sphereQuery;
    const int count = LandNearCount;
    bool wall = false;
    for (int i = 0; i < count; ++i) {
        const LandNearEntry& e = LandNearList[i];
        if (e.object == nullptr || !CollideSphereWithLandPolygons(e.object, &q, 0)) continue;
        if ((e.attributes & kWallWater) != 0) return 3;
        if ((e.attributes & kWallBlocking) != 0) return 1;
        for (int c = 0; c < LandContactCount; ++c) {
            const float ny = LandContacts[c].orientedNormal.y;
            if (ny >= 0.71f || ny <= -0.71f) return 1;
        }
        wall = true;
    }
    if (!wall) return 0;
    return PlayerCollideAndMove(o, v, w) != kPlayerMoveFree ? 2 : 1;
}

void StartBrakkonClimb(PlayerVelocityWork* v, ObjectWork* o, PlayerWork* w) {
    // 1.
    o->flags = uint16_t(o->flags | kPlayerFlagOnGround);
    ClearPlayerSpeed(w, v);
    // 2.
    VxVector n = w->wallNormal;
    if (std::fabs(n.y) < 0.001f) {
        n.y = 0.0f;
        vxNormalize(&n);
    }
    // 3, 4.
    const VxAngle3 angles = BrakkonClimbAngles(n);
    o->ang = angles;
    w->surfaceUp = n;
    if (w->sphereQuery != nullptr) o->pos = w->sphereQuery->contactPoint;
    // 5.
    o->flags = uint16_t(o->flags & ~kPlayerFlagAttacking);
    kit::Go(o, w, 69, 106);
    if (CurrentStage == 62) PlaySoundEffect(0x11, 0, 0, 0);
}

int32_t CheckBrakkonWallStillThere(PlayerWork* w, ObjectWork* o) {
    if (w->sphereQuery == nullptr) return 0;
    LandSphereQuery& q = *w->sphereQuery;
    const VxVector c = BrakkonBodyCentre(o);
    const float h = w->physics.bodyHeight;
    static const float kOffsets[3] = {-1.5f, 0.0f, 1.5f};
    for (float dx : kOffsets) {
        for (float dz : kOffsets) {
            q.radius = h;
            q.centre = {c.x + dx, c.y, c.z + dz};
            q.velocity = {0.0f, 0.0f, 0.0f};
            q.angleX = o->ang.x;
            q.angleZ = o->ang.z;
            CollectNearbyLandPolygons(&q);
            for (int i = 0; i < LandNearCount; ++i) {
                const LandNearEntry& e = LandNearList[i];
                if (e.object == nullptr || (e.attributes & kWallWater) != 0) continue;
                if (!CollideSphereWithLandPolygons(e.object, &q, 0)) continue;
                if (LandContactCount > 1) return 1;
                for (int k = 0; k < LandContactCount; ++k)
                    if (LandContacts[k].orientedNormal.y < kWallFloorY) return 1;
            }
        }
    }
    return 0;
}

// Up the wall is the body's forward (local x), across it the local z.
void SetBrakkonClimbMotion(PlayerWork* w, ObjectWork* o) {
    const int16_t current = w->motion.current;
    if (current == 98 || current == 104 || current == 106) return;
    const float up = w->localSpeed.x, side = w->localSpeed.z;
    if ((o->flags & kPlayerFlagOnGround) != 0 && (up != 0.0f || side != 0.0f)) {
        if (std::fabs(side) > std::fabs(up)) {
            w->motion.requested = 100;
        } else if (up > 0.0f) {
            w->motion.requested = 102;
            w->motionSpeed = up;
        } else {
            w->motion.requested = 101;
            w->motionSpeed = -up;
        }
        return;
    }
    w->motion.requested = 103;
}

int32_t JumpBrakkonOffWall(ObjectWork* o, PlayerWork* w) {
    if (ActionButtons[w->playerNumber & 1].aPressed == 0 || (o->flags & kPlayerFlagNoControl) != 0) return 0;
    // 1.
    const float s = 0.5325f * w->physics.jumpSpeed;
    w->localSpeed = {s, s, 0.0f};
    // 2.
    VxVector q{0.0f, 0.0f, 1.0f};
    VectorToObjectWorld(&q, o);
    o->ang.x = 0;
    o->pos.x += 5.0f * q.x;
    o->pos.y += 5.0f * q.y;
    o->pos.z += 5.0f * q.z;
    // 3.
    o->ang.y = crt::FloatToInt(std::atan2(q.z, q.x) * kRadiansToAngleF);
    o->ang.z = 0;
    // 4. The body pivots about a point five units from its centre.
    q = {0.0f, 0.0f, 1.0f};
    VectorToObjectWorld(&q, o);
    o->pos.x -= 5.0f * q.x;
    o->pos.y -= 5.0f * q.y;
    o->pos.z -= 5.0f * q.z;
    // 5.
    EnterBrakkonJumpState(o, w);
    w->jumpHold = int16_t(w->physics.jumpHoldFrames);
    return 1;
}

void RunBrakkonClimbCase(ObjectWork* o, PlayerVelocityWork* v, PlayerWork* w, BrakkonWork* b) {
    if (o->action == 70) {
        if ((w->motion.flags & kMotionEndsNextStep) != 0) {
            o->action = 10;
            o->ang.x = 0;
            o->ang.z = 0;
            PlayerVelocityOf(v)->target.x = 0;
            PlayerVelocityOf(v)->target.z = 0;
            b->actionTimer = 0;
        }
        return;
    }
    // 1.
    if (ApplyBrakkonObjectRequest(o, v, w, b) != 0 || TakeBrakkonActionRequest(o, v, w, b) != 0) return;
    if (w->sphereQuery == nullptr) return;
    const VxVector& n = w->sphereQuery->orientedNormal;
    const VxVector& velocity = PlayerVelocityOf(v)->velocity;
    // 2. Feet on the ground.
    if ((o->flags & (kPlayerFlagHeld | kPlayerFlagOnObject)) != 0) {
        StandOffWall(o, v, w);
        return;
    }
    if (velocity.y < 0.0f) {
        // 3. The wall turned into a floor under the climber.
        if (n.y >= kWallFloorY) {
            StandOffWall(o, v, w);
            return;
        }
    } else if (n.y >= kWallFloorY && w->probes[0].aboveHeight > o->pos.y + 20.0f) {
        // 4. Over the top.
        VxVector d{0.0f, -1.0f, 0.0f};
        VectorToObjectWorld(&d, o);
        const float h = w->physics.bodyHeight;
        PlayerVelocityOf(v)->velocity = {d.x * 0.01f * h, h * 0.03125f, d.z * 0.01f * h};
        kit::Go(o, w, 70, 104);
        return;
    }
    // 5.
    if (JumpBrakkonOffWall(o, w) != 0) return;
    if (CheckBrakkonWallStillThere(w, o) != 0) {
        b->climbGrace = 6;
    } else if (--b->climbGrace <= 0) {
        kit::Go(o, w, 10, 15);
        b->actionTimer = 0;
        return;
    }
    // 6. Two steps of the climbing sound per cycle.
    const int16_t m = w->motion.requested;
    const float f = w->motion.frame;
    if ((m == 100 || m == 101 || m == 102) && (MotionIn(f, 0.0f, 1.6f) || MotionIn(f, 15.0f, 16.6f)))
        PlaySoundEffectTimed(CurrentStage == 62 ? 0x12 : 0x2009, uint32_t(reinterpret_cast<uintptr_t>(o)), 1, 0, 10);
    // 7.
    SetBrakkonClimbMotion(w, o);
}

void RunBrakkonClimbPhysics(ObjectWork* o, PlayerVelocityWork* v, PlayerWork* w) {
    const int16_t m = w->motion.requested;
    if (m != 106 && m != 104) {
        if ((o->flags & kPlayerFlagNoControl) == 0) CalcPlayerClimbAccel(o, w);
        SetPlayerSpeedFromAccel(o, w, v);
        CollideClimbingPlayer(o, v, w);
    }
    UpdatePlayerSpeedFromVelocity(o, v, w);
}
