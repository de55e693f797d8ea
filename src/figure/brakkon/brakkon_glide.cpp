// The glide: its start from a jump, a long fall or the drill dive, the
// gliding and turned-back actions (59, 60), their physics, and the front probe
// that decides between a bump, a wall grab and a skid on water.
#include <algorithm>
#include <cmath>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "src/land/c_colli.h"
#include "src/figure/brakkon/brakkon.h"
#include "src/kernel/game_flow.h"
#include "src/land/landcoll.h"
#include "src/player/player_action_kit.h"
#include "src/player/player_actions.h"
#include "src/player/player_input.h"
#include "src/player/player_move.h"
#include "src/player/player_physics.h"
#include "src/player/player_service.h"
#include "src/sound/sound.h"

namespace {

namespace kit = player_kit;

constexpr uint32_t kGlideWater = 0x2002;
constexpr uint32_t kGlideBlocking = 0x08001080;

void EndGlide(ObjectWork* o, PlayerWork* w, BrakkonWork* b) {
    kit::Clear(o, kPlayerFlagAttacking);
    kit::Go(o, w, 10, 15);
    b->actionTimer = 0;
}

// A partner of class 4 or 5 whose first shape has flag 0x4000.
bool MetGlideStopper(Task* self) {
    if (self == nullptr) return false;
    CollisionResetHitIterator();
    for (Task* t = CollisionNextClass45HitTask(self); t != nullptr; t = CollisionNextClass45HitTask(self)) {
        const CollisionRecord* r = t->objectWork != nullptr ? t->objectWork->collision : nullptr;
        if (r != nullptr && r->shapes != nullptr && r->shapeCount > 0 && (r->shapes[0].flags & 0x4000) != 0)
            return true;
    }
    return false;
}

void GlideBumpVibration(const PlayerWork* w) { Vibrate(w->playerNumber, 0, 15, 3); }

}  // namespace

// The front probe's sphere: half the body height, moved that far ahead of the
// body centre along the facing.
void PrepareBrakkonFrontProbe(ObjectWork* o, PlayerVelocityWork* v, PlayerWork* w) {
    LandSphereQuery& q = *w->sphereQuery;
    const float r = w->physics.bodyHeight * 0.5f;
    const VxVector c = BrakkonBodyCentre(o);
    q.radius = r;
    q.centre = {c.x + r * vxCos(o->ang.y), c.y, c.z + r * vxSin(o->ang.y)};
    q.velocity = PlayerVelocityOf(v)->velocity;
    q.angleX = o->ang.x;
    q.angleZ = o->ang.z;
    CollectNearbyLandPolygons(&q);
}

void StartBrakkonGlide(PlayerWork* w, BrakkonWork* b) {
    w->localSpeed.x = std::fmax(w->localSpeed.x, w->physics.jogSpeed);
    w->localSpeed.y = 0.0f;
    b->glideBank = 0;
    if (w->characterId == 4) PlaySoundEffect(0x2007, 0, 0, 0);
    else if (w->characterId == 5) PlaySoundEffect(0x2008, 0, 0, 0);
}

void StartBrakkonGlideAction(ObjectWork* o, PlayerWork* w, BrakkonWork* b) {
    kit::Go(o, w, 59, 105);
    StartBrakkonGlide(w, b);
    o->flags = uint16_t(o->flags | kPlayerFlagAttacking);
    b->glideBumps = 0;
}

void BounceBrakkonGlide(ObjectWork* o, PlayerWork* w, BrakkonWork* b, const VxVector& n) {
    const int32_t base = crt::FloatToInt(std::atan2(n.z, n.x) * kRadiansToAngleF);
    const int32_t d = int16_t(uint16_t(base - o->ang.y + 0x8000));
    int32_t y;
    if (std::abs(d) <= 0x2000) y = base + d;
    else y = d > 0 ? base + 0x4000 : base - 0x4000;
    o->ang.y = y;
    b->glideBank = 0;
    VxVector previous = o->pos;
    GetPlayerHistoryPosition(w->playerNumber, 1, &previous);
    o->pos.x += (o->pos.x - previous.x) + n.x;
    o->pos.z += (o->pos.z - previous.z) + n.z;
}

int32_t ProbeBrakkonGlideFront(ObjectWork* o, PlayerVelocityWork* v, PlayerWork* w, BrakkonWork* b) {
    const CollisionRecord* record = o->collision;
    if (record != nullptr && (record->flags & 0x10) != 0) return 0;
    if (w->sphereQuery == nullptr) return 0;
    PrepareBrakkonFrontProbe(o, v, w);
    LandSphereQuery& q = *w->sphereQuery;
    const int count = LandNearCount;
    // Water first.
    for (int i = 0; i < count; ++i) {
        const LandNearEntry& e = LandNearList[i];
        if (e.object == nullptr || (e.attributes & kGlideWater) == 0) continue;
        if (CollideSphereWithLandPolygons(e.object, &q, 0)) return 3;
    }
    bool wall = false;
    for (int i = 0; i < count; ++i) {
        const LandNearEntry& e = LandNearList[i];
        if (e.object == nullptr || (e.attributes & kGlideWater) != 0) continue;
        if (!CollideSphereWithLandPolygons(e.object, &q, 0)) continue;
        if ((e.attributes & kGlideBlocking) != 0) {
            BounceBrakkonGlide(o, w, b, q.orientedNormal);
            PlayerVelocityOf(v)->target.y = o->ang.y;
            return 1;
        }
        for (int c = 0; c < LandContactCount; ++c) {
            const VxVector n = LandContacts[c].orientedNormal;
            if (n.y >= 0.71f) {
                BounceBrakkonGlide(o, w, b, n);
                PlayerVelocityOf(v)->target.y = o->ang.y;
                PlayerCollideAndMove(o, v, w);
                return 1;
            }
            if (n.y <= -0.71f) {
                PlayerCollideAndMove(o, v, w);
                return 1;
            }
        }
        wall = true;
    }
    if (!wall) return 0;
    // Any wall code of the move is a wall to hold on to.
    return PlayerCollideAndMove(o, v, w) != kPlayerMoveFree ? 2 : 1;
}

void RunBrakkonGlideCase(ObjectWork* o, PlayerVelocityWork* v, PlayerWork* w, BrakkonWork* b) {
    if (o->action == 60) {
        if (IsOutsideBrakkonAreas(o, w) != 0) {
            b->turnBackTimer = 30;
        } else if (--b->turnBackTimer <= 0) {
            o->action = 59;
            b->glideBumps = 0;
        }
        return;
    }
    // 1.
    if (ApplyBrakkonObjectRequest(o, v, w, b) != 0) return;
    if (TakeBrakkonActionRequest(o, v, w, b) != 0) return;
    // 2. The stage's limit turns the glider round.
    if (IsOutsideBrakkonAreas(o, w) != 0) {
        PlayerVelocityOf(v)->target.y = o->ang.y + 0x8000;
        b->turnBackTimer = 30;
        o->action = 60;
        return;
    }
    // 3.
    if (CheckBrakkonStageBump(o, v, w, b) != 0 || CheckBrakkonDive(o, v, w, b) != 0) return;
    // 4. Class-4 and class-5 partners with shape flag 0x4000.
    if (MetGlideStopper(PlayerTasks[w->playerNumber & 7])) EndGlide(o, w, b);
    // 5. Landing.
    if (kit::OnGround(o)) {
        kit::Clear(o, 0x0500);
        if (IsStickAwayFromFacing(o, w) != 0 && w->localSpeed.x > 0.0f) {
            kit::Go(o, w, 12, 107);
            kit::TakeTargetTilt(o, v);
        } else if (CheckPlayerStop(o, w, v) != 0) {
            kit::TakeTargetTilt(o, v);
            w->motion.requested = 107;
        } else {
            kit::TakeTargetTilt(o, v);
            o->action = 1;
            SetPlayerRunMotion(w, o);
        }
        return;
    }
    if (o->action != 59) return;
    // 6. In the air.
    if (kit::Buttons(w).aHeld == 0) {
        EnterBrakkonJumpState(o, w);
        return;
    }
    if (b->glideBumps >= 60) {
        EndGlide(o, w, b);
        return;
    }
    if (b->glideBumps > 0) --b->glideBumps;
    PlaySoundEffectTimed(0x2015, uint32_t(reinterpret_cast<uintptr_t>(o)), 1, 0, 2);
}

void RunBrakkonGlidePhysics(ObjectWork* o, PlayerVelocityWork* v, PlayerWork* w, BrakkonWork* b) {
    AlignPlayerToGravityInAir(o, w);
    if (w->localSpeed.y > 0.0f) {
        CalcPlayerAirAccel(w, o, v);
        IntegratePlayerSpeed(o, w, v);
    } else {
        CalcPlayerGlideAccel(w, o, v);
        IntegratePlayerGlideSpeed(o, w, v);
    }
    switch (ProbeBrakkonGlideFront(o, v, w, b)) {
        case 1:
            UpdatePlayerSpeedFromVelocity(o, v, w);
            GlideBumpVibration(w);
            b->glideBumps = uint8_t(std::min(255, b->glideBumps + 12));
            break;
        case 2:
            StartBrakkonClimb(v, o, w);
            GlideBumpVibration(w);
            break;
        case 3:
            kit::Clear(o, 0x0500);
            kit::Go(o, w, 12, 107);
            break;
        default:
            PlayerCollideAndMove(o, v, w);
            UpdatePlayerSpeedFromVelocity(o, v, w);
            break;
    }
}
