// Under water: sinking and floating at the surface, swimming and strokes
// (actions 79-81), holding still on a riding object (86), floating on an
// object in water (87), and the buoyancy that lifts a swimmer.
#include <cmath>

#include "platform/crt.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/figure/brakkon/brakkon.h"
#include "src/kernel/game_flow.h"
#include "src/player/player_action_kit.h"
#include "src/player/player_actions.h"
#include "src/player/player_input.h"
#include "src/player/player_move.h"
#include "src/player/player_physics.h"
#include "src/player/player_service.h"
#include "src/sound/sound.h"

namespace {

namespace kit = player_kit;

// Action 81's way back to the surface: the button released or jump pressed,
// the surface above the body centre, off the ground, deep water.
bool SurfaceCheck(ObjectWork* o, PlayerWork* w) {
    if (kit::Buttons(w).actionHeld != 0 && kit::Buttons(w).aPressed == 0) return false;
    const GroundProbe& p = w->probes[0];
    const CollisionRecord* r = o->collision;
    const float centre = r != nullptr && r->shapes != nullptr ? r->shapes[0].centre.y : o->pos.y;
    return (p.aboveAttributes & 0x2) != 0 && p.aboveHeight > centre && !kit::OnGround(o) &&
           IsBrakkonDeepWater(o, w) != 0;
}

void StrokeStart(ObjectWork* o, PlayerWork* w) {
    kit::Go(o, w, 81, 118);
    PlaySoundEffectOnceAt(&o->pos, 0x7003, 0, 0, 60);
}

}  // namespace

void CheckBrakkonRideRequest(ObjectWork* o, PlayerWork* w) {
    // The object under the bat: a resting hit of this frame's contact pass,
    // or else the owner of the moving land she stood on in the last move (the
    // contact pass starts each frame without it; the move sets it after this
    // check).
    const Task* under = w->objectUnder;
    if (under == nullptr && w->lastFloor != nullptr) under = FindDynamicCollisionOwner(w->lastFloor);
    if (w->characterId == 5 && (o->flags & kPlayerFlagOnGround) != 0 && (o->action == 0 || o->action == 1) &&
        under != nullptr && under->objectWork != nullptr && under->objectWork->kind == 25)
        PushActionRequest(w, 86);
    if (o->action >= 79 && o->action <= 81) {
        Task* self = PlayerTasks[w->playerNumber & 7];
        CollisionResetHitIterator();
        if (self != nullptr && CollisionNextHitByPartnerKind(self, 5) != nullptr) PushActionRequest(w, 87);
    }
}

void StartBrakkonFloat(ObjectWork* o, PlayerVelocityWork* v, PlayerWork* w) {
    ClearPlayerSpeed(w, v);
    kit::Go(o, w, 87, 212);
}

void ApplyBrakkonBuoyancy(ObjectWork* o, PlayerWork* w, PlayerVelocityWork* v) {
    const float y = o->pos.y, g = w->physics.gravity, vy = w->localSpeed.y;
    const float head = y + w->physics.bodyHeight + 10.0f, feet = y + 1.0f;
    const float s = w->probes[0].aboveHeight;
    float lift;
    if (head < s) lift = o->action == 80 ? 0.06f - 0.04f * vy : 0.16f - 0.09f * vy;
    else if (feet > s) lift = g - 0.08f;
    else lift = 0.1f * (head - s) * (g - 0.08f) + 0.023f * (s - feet) - 0.3f * vy;
    const float noise = float(crt::rand()) / 32768.0f * 0.0001f;
    PlayerVelocityOf(v)->push = {0.0f, lift + noise, 0.0f};
}

int32_t RunBrakkonWaterCase(ObjectWork* o, PlayerVelocityWork* v, PlayerWork* w, BrakkonWork* b) {
    const uint8_t action = o->action;
    switch (action) {
        case 79:
        case 80:
            if (ApplyBrakkonObjectRequest(o, v, w, b) != 0) return 1;
            if (IsBrakkonDeepWater(o, w) == 0) {
                if (action == 79) SetPlayerStandAction(o, w, v);
                else {
                    o->action = 1;
                    SetPlayerRunMotion(w, o);
                }
                PlaySoundEffectAt(&o->pos, 0x7002, 0, 127, 0);
                return 1;
            }
            if (TakeBrakkonActionRequest(o, v, w, b) != 0 || CheckBrakkonJump(o, w) != 0) return 1;
            if (action == 79 && kit::StickCounts(o, w)) kit::Go(o, w, 80, 117);
            else if (action == 80 && !kit::StickCounts(o, w)) kit::Go(o, w, 79, 120);
            if (kit::Buttons(w).actionHeld != 0) StrokeStart(o, w);
            return 1;
        case 81:
            if (ApplyBrakkonObjectRequest(o, v, w, b) != 0) return 1;
            if (SurfaceCheck(o, w)) {
                kit::Go(o, w, 79, 120);
                return 1;
            }
            if (kit::OnGround(o)) {
                if (IsStickAwayFromFacing(o, w) != 0 && w->localSpeed.x > 0.0f) {
                    kit::Go(o, w, 12, 18);
                    w->motion.next = 0;
                } else if (CheckPlayerStop(o, w, v) != 0) {
                    w->motion.requested = 1;
                } else {
                    o->action = 1;
                    SetPlayerRunMotion(w, o);
                }
                PlaySoundEffectOnceAt(&o->pos, 0x7005, 0, 0, 45);
                kit::Clear(o, 0x0500);
                return 1;
            }
            if (TakeBrakkonActionRequest(o, v, w, b) != 0) return 1;
            if (kit::Buttons(w).actionHeld == 0) {
                if (kit::StickCounts(o, w)) kit::Go(o, w, 80, 117);
                else kit::Go(o, w, 79, 120);
            }
            return 1;
        case 86: ApplyBrakkonObjectRequest(o, v, w, b); return 1;
        case 87:
            if (ApplyBrakkonObjectRequest(o, v, w, b) != 0) return 1;
            if (kit::Buttons(w).aPressed != 0) kit::Go(o, w, 80, 117);
            return 1;
        default: return 0;
    }
}

int32_t RunBrakkonWaterPhysics(ObjectWork* o, PlayerVelocityWork* v, PlayerWork* w) {
    switch (o->action) {
        case 79:
            ApplyBrakkonBuoyancy(o, w, v);
            AlignPlayerToGravityInAir(o, w);
            TurnPlayerByStick(o, v, w);
            CalcPlayerAirAccel(w, o, v);
            kit::StepMove(o, v, w);
            return 1;
        case 80:
            ApplyBrakkonBuoyancy(o, w, v);
            AlignPlayerToGravityInAir(o, w);
            CalcPlayerAirAccel(w, o, v);
            kit::StepMove(o, v, w);
            return 1;
        case 81:
            AlignPlayerToGravityInAir(o, w);
            CalcPlayerAirAccel(w, o, v);
            kit::StepMove(o, v, w);
            return 1;
        default: return 0;
    }
}
