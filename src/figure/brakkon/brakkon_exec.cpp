// The digger family's exec: the second gravity of player 1, ground contact,
// the action machine's prologue and request dispatch, the physics of the
// action, the area limit, the motion controller, the body shape, the
// deformers, the bat's wing overlay and the collision registration.
#include <cmath>

#include "port/vx_math.h"
#include "port/vx_deform.h"
#include "port/vx_motion.h"
#include "src/land/c_colli.h"
#include "src/figure/brakkon/brakkon.h"
#include "src/figure/brakkon/brakkon_effects.h"
#include "src/figure/brakkon/brakkon_versus.h"
#include "src/figure/character_effects.h"
#include "src/kernel/game_flow.h"
#include "src/land/land.h"
#include "src/land/landcoll.h"
#include "src/kernel/main_gc.h"
#include "src/player/player_action_kit.h"
#include "src/player/player_actions.h"
#include "src/player/player_carry.h"
#include "src/player/player_input.h"
#include "src/player/player_miss.h"
#include "src/player/player_move.h"
#include "src/player/player_path.h"
#include "src/player/player_physics.h"
#include "src/player/player_service.h"
#include "src/player/playerload.h"
#include "src/player/playersub.h"
#include "src/sound/sound.h"
#include "src/kernel/stage_session.h"

namespace {

namespace kit = player_kit;

void BrakkonAirTurnOrAccel(ObjectWork* o, PlayerVelocityWork* v, PlayerWork* w) {
    if (TurnPlayerTowardTarget(o, v, w) == 0) CalcPlayerAirAccel(w, o, v);
}

int32_t BumpSound(int32_t kind) {
    switch (kind) {
        case kBrakkonKindDigger: return 0x300B;
        case kBrakkonKindBat: return 0x301C;
        case kBrakkonKindDiggerAlt: return 0x3028;
        default: return -1;
    }
}

// Running, or the action-25 walk (no bump there, dash motion 34).
void BrakkonRunStep(ObjectWork* o, PlayerVelocityWork* v, PlayerWork* w, bool bump) {
    const int16_t dash = bump ? 27 : 34;
    if (w->motion.previous == dash && w->motion.current != dash) w->localSpeed.x += w->physics.walkSpeed;
    CalcPlayerGroundAccel(o, v, w);
    IntegratePlayerSpeed(o, w, v);
    const int32_t result = PlayerCollideAndMove(o, v, w);
    if (bump && result == kPlayerMoveStopped) {
        kit::Go(o, w, 16, 24);
        const int32_t sound = BumpSound(w->kind);
        if (sound >= 0) PlaySoundEffectAt(&o->pos, sound, 0, 127, 0);
        Vibrate(w->playerNumber, 0, 7, 3);
        CrashStar(w->playerNumber);
        w->localSpeed.x = -w->localSpeed.x;
        w->localSpeed.z = -w->localSpeed.z;
        return;
    }
    UpdatePlayerSpeedFromVelocity(o, v, w);
    SetPlayerRunMotion(w, o);
}

// Action 55's rise: out of the water up to 0.4 a step once the motion ended.
void FloatRise(ObjectWork* o, PlayerWork* w) {
    float up = 0.0f;
    const GroundProbe& probe = w->probes[0];
    const CollisionRecord* record = o->collision;
    if ((w->motion.flags & kMotionEnded) != 0 && (probe.aboveAttributes & 0x2) != 0 && record != nullptr &&
        record->shapes != nullptr && probe.aboveHeight > record->shapes[0].centre.y)
        up = std::fmin(probe.aboveHeight - record->shapes[0].centre.y, 0.4f);
    w->localSpeed.y = up;
}

// The body shape's centre: the centre height turned into world space, sunk by
// the dig depth while digging.
void PlaceBodyShape(ObjectWork* o, PlayerWork* w, const BrakkonWork* b) {
    CollisionRecord* record = o->collision;
    if (record == nullptr || record->shapes == nullptr || record->shapeCount < 1) return;
    VxVector offset{0.0f, w->physics.centreHeight, 0.0f};
    VectorToObjectWorld(&offset, o);
    VxVector centre{o->pos.x + offset.x, o->pos.y + offset.y, o->pos.z + offset.z};
    const uint8_t a = o->action;
    if (a == 61 || a == 62 || a == 65 || a == 66) {
        const float length = vxVectorLength(&offset);
        if (length > 0.0f) {
            const float s = b->digDepth / length;
            centre.x += offset.x * s;
            centre.y += offset.y * s;
            centre.z += offset.z * s;
        }
    }
    record->shapes[0].centre = centre;
}

// How far the point moved since last frame; the previous point follows.
float TakeMovement(VxVector* previous, const VxVector& now) {
    const VxVector d{now.x - previous->x, now.y - previous->y, now.z - previous->z};
    *previous = now;
    return vxVectorLength(&d);
}

void RaiseFactor(VertexDeformer* d, float movement) {
    if (std::fabs(movement) > std::fabs(d->factor)) d->factor = movement;
}

// The deformers follow the movement of their points. The points are taken at
// the body's position (the display does not record node positions yet).
void StepDeformers(ObjectWork* o, PlayerWork* w, BrakkonWork* b) {
    if (w->kind == kBrakkonKindBat && b->deformerA != nullptr) {
        const float movement = TakeMovement(&b->previousA, o->pos);
        if (b->deformerA2 != nullptr) {
            RaiseFactor(b->deformerA2, movement);
            UpdateVertexDeformer(b->deformerA2);
        }
        RaiseFactor(b->deformerA, movement);
        UpdateVertexDeformer(b->deformerA);
    }
    VertexDeformer* d = b->deformerB;
    if (d == nullptr || (w->characterId != 4 && w->kind != kBrakkonKindBat)) return;
    const float movement = TakeMovement(&b->previousB, o->pos);
    const bool gliding = o->action == 59;
    if (w->characterId == 4) d->kind = gliding ? 16 : 15;
    if (w->characterId != 4 || !gliding) {
        RaiseFactor(d, movement);
        if (movement > 0.4f) d->phase = 0x4000;
    }
    UpdateVertexDeformer(d);
}

// Queue hooks of the family's later actions (dig, attacks, drill dive,
// riding): nothing is offered yet.
void QueueLaterRequests(ObjectWork*, PlayerWork*, BrakkonWork*) {}

}  // namespace

int32_t BrakkonWantedOverlayRow(int32_t motion, int32_t costume) {
    switch (motion) {
        case 15:
        case 16:
        case 17:
        case 67:
        case 68:
        case 105:
        case 107:
        case 179:
        case 180: return 205;
        default: return costume == 1 ? 209 : 207;
    }
}

void StepBrakkonWingOverlay(PlayerWork* w, BrakkonWork* b) {
    const int32_t wanted = BrakkonWantedOverlayRow(w->motion.current, w->costume);
    if (b->overlayState == 2) {
        b->overlayFrame += 0.05f;
        if (b->overlayFrame >= 1.0f) {
            b->overlayState = 3;
            b->overlayFrame = 0.0f;
        }
        return;
    }
    if (b->overlayState != 3) return;
    if (wanted != b->overlayMotion) {
        const int32_t old = b->overlayMotion;
        b->overlayBlend[0] = {CharacterMotionAt(old), CharacterMotionAt(wanted), b->overlayFrame, 0.0f};
        b->overlayBlend[1] = {CharacterMotionAt(old + 1), CharacterMotionAt(wanted + 1), b->overlayFrame, 0.0f};
        b->overlayState = 2;
        b->overlayMotion = wanted;
        b->overlayFrame = 0.0f;
        return;
    }
    b->overlayFrame += b->overlayMotion == 205 ? 0.3f : 0.05f;
    const VxMotion* motion = CharacterMotionAt(b->overlayMotion);
    if (motion != nullptr && motion->frameCount > 0) {
        const float frames = float(motion->frameCount);
        while (b->overlayFrame >= frames) b->overlayFrame -= frames;
    }
}

int32_t IsOutsideBrakkonAreas(const ObjectWork* o, const PlayerWork* w) {
    const DeathZoneEntry* list = CurrentDeathZoneList;
    if (list == nullptr) return 0;
    const int32_t id = w->characterId;
    if (id < 0 || id > 7) return 1;
    for (const DeathZoneEntry* e = list; e->model != nullptr; ++e) {
        if ((e->flags & (1u << id)) == 0) continue;
        LandFloorQuery query{};
        query.point = o->pos;
        if (ProbeObjectFloorAndCeiling(&query, e->model) != 0) return 0;
    }
    return 1;
}

void PlaceBrakkonAttackShapes(PlayerWork* w, ObjectWork* o) {
    CollisionRecord* record = o->collision;
    if (record == nullptr || record->shapes == nullptr || record->shapeCount < kBrakkonShapeCount) return;
    CollisionShape* shapes = record->shapes;
    constexpr uint32_t kBreaks = 0x4000;
    for (int i = 1; i < kBrakkonShapeCount; ++i) shapes[i].flags |= kShapeDisabled;
    shapes[0].flags &= ~kBreaks;
    // The body's strength: attack in bits 0-1, defence in bits 2-3.
    int32_t defence = 0, attack = 0;
    const uint8_t action = o->action;
    if ((w->status & kPlayerStatusInvincible) != 0) {
        defence = attack = 3;
        if (action == 77 || action == 78) shapes[0].flags |= kBreaks;
    } else if (action == 77) {
        defence = 3;
        attack = 1;
    } else if (action == 76) {
        defence = attack = 1;
    } else if (action == 78) {
        defence = 1;
        attack = 2;
        shapes[0].flags |= kBreaks;
    } else if ((o->flags & kPlayerFlagsBallPose) != 0) {
        defence = attack = 1;
    }
    auto setStrength = [&](int32_t d, int32_t a) {
        shapes[0].strength = uint8_t((shapes[0].strength & ~0x0F) | (d << 2) | a);
    };
    setStrength(defence, attack);
    const float scale = w->kind == kBrakkonKindDiggerAlt ? 1.6f : w->kind == kBrakkonKindBatAlt ? 0.65f : 1.0f;
    const bool bat = w->kind == kBrakkonKindBat || w->kind == kBrakkonKindBatAlt;
    // Body points 1-7 are nodes 0-6; points 3 and 4 have their directions at
    // nodes 11 and 12.
    const VxVector* nodes = w->draw.nodes;
    auto along = [&](int point, int direction) {
        const float h = w->physics.bodyHeight * 0.5f;
        return VxVector{nodes[point].x + h * nodes[direction].x, nodes[point].y + h * nodes[direction].y,
                        nodes[point].z + h * nodes[direction].z};
    };
    auto enable = [&](int i, const VxVector& at, float radius) {
        shapes[i].flags &= ~kShapeDisabled;
        shapes[i].centre = at;
        shapes[i].a = radius;
    };
    const VxVector& body = shapes[0].centre;
    switch (w->motion.requested) {
        case 105: {
            setStrength(3, 0);
            const float c = vxCos(o->ang.y), s = vxSin(o->ang.y);
            enable(2, {body.x + 2.0f * c, body.y, body.z + 2.0f * s}, 4.5f * scale);
            shapes[3].flags &= ~kShapeDisabled;
            shapes[3].centre = {body.x - 4.75f * c, body.y - 0.75f, body.z - 4.75f * s};
            break;
        }
        case 109:
        case 111:
        case 112:
        case 114: enable(1, bat ? along(3, 12) : nodes[0], 8.0f * scale); break;
        case 110:
        case 113: enable(1, bat ? along(2, 11) : nodes[1], 8.0f * scale); break;
        case 127: {
            VxVector up{0.0f, 15.0f, 0.0f};
            VectorToObjectWorld(&up, o);
            enable(4, {o->pos.x + up.x, o->pos.y + up.y, o->pos.z + up.z}, 15.0f);
            break;
        }
        default: break;
    }
}

void LimitBrakkonToAreas(ObjectWork* o, PlayerWork* w) {
    if (IsOutsideBrakkonAreas(o, w) == 0) return;
    VxVector back{};
    bool found = false;
    for (int32_t n = 1; n <= 127 && !found; ++n) {
        if (!GetPlayerHistoryPosition(w->playerNumber, n, &back)) return;
        found = VecHorizontalDistance(back, o->pos) > 0.1f;
    }
    if (!found) return;
    const VxVector from = o->pos;
    const float dx = back.x - o->pos.x, dz = back.z - o->pos.z;
    o->pos.x += dx;
    o->pos.z += dz;
    for (int i = 0; i < 128 && IsOutsideBrakkonAreas(o, w) != 0; ++i) {
        o->pos.x += dx;
        o->pos.z += dz;
    }
    // A walk back that found no place inside (a digger outside every area
    // from the start, or with no area along his way) leaves him where he
    // was: kept, the moves would be recorded as his path, and the next
    // step's difference from them would grow without end.
    if (IsOutsideBrakkonAreas(o, w) != 0) {
        o->pos.x = from.x;
        o->pos.z = from.z;
    }
}

int32_t TakeBrakkonActionRequest(ObjectWork* o, PlayerVelocityWork* v, PlayerWork* w, BrakkonWork* b) {
    const int count = w->requestCount < 0 ? 0 : w->requestCount > 8 ? 8 : w->requestCount;
    int32_t chosen = -1;
    // The drill dive digs in at once on a queued 61, button or not.
    if (o->action == 78) {
        for (int i = 0; i < count && chosen < 0; ++i)
            if (w->requests[i] == 61) chosen = 61;
        if (chosen == 61) StopSoundEffectId(0x2016);
    }
    if (chosen < 0) {
        const int pad = w->playerNumber == 1 ? 1 : 0;
        if (ActionButtons[pad].actionPressed == 0 || count == 0) return 0;
        for (int i = 0; i < count; ++i)
            if (w->requests[i] == w->offeredAction) chosen = w->offeredAction;
        if (chosen < 0) {
            chosen = w->requests[0];
            if (CurrentStage == 90 && (chosen == 71 || chosen == 74 || chosen == 77)) return 0;
        }
    }
    w->actionBytes[0] = int8_t(chosen);
    switch (chosen) {
        case 10: SetPlayerFallAction(w, o); break;
        case 19: SetPlayerAction19(w, o); break;
        case 20: SetPlayerAction20(w, nullptr, o); break;
        case 22: StartPlayerCarryAction22(w, o); break;
        case 23:
            kit::Go(o, w, 23, 43);
            kit::Clear(o, kPlayerFlagsActionClear);
            break;
        case 24: DropCarriedObjectAndStand(o, w, v); break;
        case 26: SetPlayerAction26(w, o); break;
        case 33: SetPlayerAction33(w, o); break;
        case 41: SetPlayerAction41(w, o); break;
        case 42: SetPlayerAction42(w, o); break;
        case 43: StartPlayerPomunadeAction(w, o); break;
        case 44:
            kit::Go(o, w, 44, 73);
            kit::Clear(o, kPlayerFlagsActionClear);
            break;
        case 45: StartPlayerFluteAction45(w, o); break;
        case 46: StartPlayerFluteAction46(w, o); break;
        case 48: SetPlayerAction48(w, o); break;
        case 49: SetPlayerAction49(w, o); break;
        case 50:
            kit::Go(o, w, 50, 0);
            kit::Clear(o, kPlayerFlagsActionClear);
            break;
        case 86:
            ClearPlayerSpeed(w, v);
            o->action = 86;
            break;
        // The digs (a queued 61 is taken in the drill dive without a press).
        case 61:
        case 64:
        case 65:
        case 68: StartBrakkonDigRequest(chosen, w, v, o, b); break;
        case 71: StartBrakkonPunch(o, w, b); break;
        case 74: StartBrakkonDashPunch(o, w, b); break;
        case 77: StartBrakkonSpinAttack(o, w, b); break;
        case 78: StartBrakkonDrillDive(o, w, b); break;
        case 82: StartBrakkonSunglasses(w, o); break;
        case 83: StartBrakkon2PEarthquake(o, v, w); break;
        case 84: StartBrakkon2PEarthflame(o, w); break;
        case 85: StartBrakkon2PPowerFlash(o, w); break;
        case 87: StartBrakkonFloat(o, v, w); break;
        default: return 0;
    }
    return 1;
}

void BrakkonActionStep(ObjectWork* o, PlayerVelocityWork* v, PlayerWork* w, BrakkonWork* b) {
    // 1. Damage and immunity.
    int16_t& timer = PlayerImmunityTimer(o);
    if ((w->status & kPlayerStatusInvincible) != 0) {
        o->flags = uint16_t(o->flags | kPlayerFlagHurt);
        timer = 0;
    } else if (timer == 0) {
        if (CheckPlayerDamage(o, w) != 0) {
            o->flags = uint16_t(o->flags | kPlayerFlagHurt);
            DropPlayerCarriedObject(o, w);
            kit::Clear(o, 0x3900);
            w->status = uint16_t(w->status & ~kPlayerStatusBarriers);
        } else {
            kit::Clear(o, kPlayerFlagHurt);
        }
    } else if (timer != 0x7FF0) {
        if (TimeStopOwner == 0) --timer;
        kit::Clear(o, 0x0004);
    }
    const uint8_t action = o->action;
    // 2.
    CheckBrakkon2PSpecialAttack(w, o);
    QueueLaterRequests(o, w, b);
    // 3.
    CheckBrakkonRideRequest(o, w);
    // 4-6.
    if (action == 0) PushPlayerUpgradeAction(w);
    if (kit::OnGround(o) && action <= 1 && w->offeredAction == 50) PushActionRequest(w, 50);
    QueuePlayerContactActions(w, o);
    QueuePlayerCarryReleaseAction(o, w);
    // 7. The attack request and the stick ring.
    QueueBrakkonAttackRequest(b, o);
    // 8. The dig request.
    if ((w->upgrades & (kPlayerUpgradeDiggerClaws | kPlayerUpgradeBatNails)) != 0) QueueBrakkonDigRequest(w, o);
    // 9.
    QueueBrakkonDrillRequest(o, w);
    // 10.
    if ((action == 22 || action == 23) && (GetPlayerContactObjectFlags(w, o) & 0xC00) != 0) PushActionRequest(w, 24);
    // 11.
    if (action == 0) {
        if (w->requestCount == 0) PushActionRequest(w, 3);
        PushActionRequest(w, 42);
        const int bit = 1 << (w->playerNumber & 7);
        const bool wearing = (SunglassesMask & bit) != 0;
        const bool sunglasses = (w->characterId == 4 && (w->upgrades & kPlayerUpgradeDiggerSunglasses) != 0) ||
                                (w->characterId == 5 && (w->upgrades & kPlayerUpgradeBatScope) != 0);
        if (!wearing && sunglasses) PushActionRequest(w, 82);
    }
    // 12. The action's own case; 88 and above do nothing.
    RunBrakkonActionCase(o, v, w, b);
}

void RunBrakkonPhysics(ObjectWork* o, PlayerVelocityWork* v, PlayerWork* w, BrakkonWork* b) {
    const PlayerPhysicsParams& P = w->physics;
    switch (o->action) {
        case 0:
            TurnPlayerByStick(o, v, w);
            CalcPlayerGroundAccel(o, v, w);
            kit::StepMove(o, v, w);
            if ((o->flags & kPlayerFlagOnGround) != 0 && w->objectUnder != nullptr &&
                w->objectUnder->objectWork != nullptr && w->objectUnder->objectWork->kind == 25)
                w->motion.requested = 211;
            else SetPlayerStandMotion(o, v, w);
            break;
        case 1: BrakkonRunStep(o, v, w, true); break;
        case 25: BrakkonRunStep(o, v, w, false); break;
        case 2:
            if ((o->flags & kPlayerFlagNoControl) == 0) CalcPlayerPathAccel(o, w);
            IntegratePlayerSpeedStraight(o, w, v);
            MovePlayerAlongPath(w, o, v);
            SetPlayerRunMotion(w, o);
            break;
        case 5:
            CalcPlayerSlideAccel(v, o, w);
            IntegratePlayerSpeedStraight(o, w, v);
            MovePlayerAlongPath(w, o, v);
            break;
        case 6:
        case 28:
        case 29:
            AlignPlayerToGravityInAir(o, w);
            BrakkonAirTurnOrAccel(o, v, w);
            kit::StepMove(o, v, w);
            break;
        case 7:
        case 30:
            CalcPlayerAirAccel(w, o, v);
            kit::StepMove(o, v, w);
            break;
        case 8:
        case 31:
            if (w->localSpeed.y <= P.execSpeedThreshold) CalcPlayerFrictionAccel(v, o, w);
            else CalcPlayerAirAccel(w, o, v);
            kit::StepMove(o, v, w);
            break;
        case 10:
            AlignPlayerToGravityInAir(o, w);
            if (w->motion.requested == 74) CalcPlayerFallAccel(v, o, w);
            else BrakkonAirTurnOrAccel(o, v, w);
            kit::StepMove(o, v, w);
            break;
        case 12:
            CalcPlayerBrakeAccel(w, o, v);
            kit::StepMove(o, v, w);
            if (w->localSpeed.x <= 0.0f && IsStickAwayFromFacing(o, w) != 0) {
                kit::Go(o, w, 1, 27);
                TurnPlayerByStick(o, v, w);
                o->ang.y = PlayerVelocityOf(v)->target.y;
            }
            break;
        case 14:
            if (w->motion.requested == 19) {
                CalcPlayerBrakeAccel(w, o, v);
            } else {
                CalcPlayerSurfaceAccel(o, v, w);
                if (w->motion.previous == 19) {
                    if (w->kind == kBrakkonKindDigger) PlaySoundEffectAt(&o->pos, 0x3006, 0, 0, 0);
                    else if (w->kind == kBrakkonKindBat) PlaySoundEffectAt(&o->pos, 0x3017, 0, 0, 0);
                }
            }
            IntegratePlayerSpeedOnObject(o, w, v, (GetPlayerContactObjectFlags(w, o) & 0x400) != 0, nullptr);
            break;
        case 15:
            AlignPlayerToGravityInAir(o, w);
            CalcPlayerGroundAccel(o, v, w);
            kit::StepMove(o, v, w);
            break;
        case 16:
            if (w->motion.requested == 124) w->motion.next = 0;
            CalcPlayerBrakeAccel(w, o, v);
            kit::StepMove(o, v, w);
            break;
        case 17:
            TurnPlayerDownSlope(w, o, v);
            CalcPlayerFrictionAccel(v, o, w);
            kit::StepMove(o, v, w);
            break;
        case 19:
            TurnPlayerByStick(o, v, w);
            CalcPlayerGroundAccel(o, v, w);
            kit::StepMove(o, v, w);
            break;
        case 20:
        case 41:
        case 43:
        case 49:
            CalcPlayerFrictionAccel(v, o, w);
            kit::StepMove(o, v, w);
            break;
        case 21:
            TurnPlayerByStick(o, v, w);
            CalcPlayerGroundAccel(o, v, w);
            kit::StepMove(o, v, w);
            if (w->motion.requested != 33) SetPlayerSlopeStandMotion(o, w);
            break;
        case 22:
        case 23:
            KeepPlayerAtAttachRadius(v, o, w);
            CalcPlayerSurfaceAccel(o, v, w);
            IntegratePlayerSpeedOnObject(o, w, v, (GetPlayerContactObjectFlags(w, o) & 0x400) != 0, nullptr);
            break;
        case 26:
            TurnPlayerToNearestTarget(w, o, v, 1);
            CalcPlayerFrictionAccel(v, o, w);
            kit::StepMove(o, v, w);
            break;
        case 27:
        case 38:
        case 42:
        case 53:
            CalcPlayerBrakeAccel(w, o, v);
            kit::StepMove(o, v, w);
            break;
        case 32:
            CalcPlayerSurfaceAccel(o, v, w);
            IntegratePlayerSpeedOnObject(o, w, v, (GetPlayerContactObjectFlags(w, o) & 0x400) != 0, nullptr);
            break;
        case 33:
            AlignPlayerToGravityInAir(o, w);
            TurnPlayerToNearestTarget(w, o, v, 1);
            CalcPlayerFrictionAccel(v, o, w);
            kit::StepMove(o, v, w);
            break;
        case 34:
            if (w->attachedObject == nullptr) FindAttachableObject(w, o);
            if (w->attachedObject != nullptr && w->attachedObject->objectWork != nullptr &&
                w->attachedObject->objectWork->kind == 13)
                SwingPlayerOnAttachedObject(o, w);
            break;
        case 35:
            if (w->carriedObject != nullptr && w->carriedObject->velocityWork != nullptr) {
                const float push = w->motion.frame * 0.01f;
                PlayerVelocityOf(w->carriedObject->velocityWork)->push = {push, push, push};
            }
            CalcPlayerFrictionAccel(v, o, w);
            kit::StepMove(o, v, w);
            break;
        case 36:
        case 37: {
            const VxVector velocity = PlayerVelocityOf(v)->velocity;
            MovePlayerAlongPathClamped(w, o, &velocity);
            StepBrakkonBarHang(o, w);
            break;
        }
        case 44:
            TurnPlayerToRideObject(o, v, w);
            CalcPlayerFrictionAccel(v, o, w);
            kit::StepMove(o, v, w);
            break;
        case 52:
            AlignPlayerToGravityInAir(o, w);
            if (w->noControlTimer > 0) CalcPlayerFallAccel(v, o, w);
            else CalcPlayerAirAccel(w, o, v);
            kit::StepMove(o, v, w);
            break;
        case 55:
            FloatRise(o, w);
            AlignPlayerToGravityInAir(o, w);
            CalcPlayerBrakeAccel(w, o, v);
            kit::StepMove(o, v, w);
            break;
        case 57:
            if (kit::OnGround(o)) w->motion.requested = 59;
            AlignPlayerToGravityInAir(o, w);
            CalcPlayerBrakeAccel(w, o, v);
            kit::StepMove(o, v, w);
            break;
        case 60:
            AlignPlayerToGravityInAir(o, w);
            if (b->turnBackTimer == 30) o->ang.y += 0x400;
            if (PlayerVelocityOf(v)->velocity.y <= 0.0f) IntegratePlayerGlideSpeed(o, w, v);
            else IntegratePlayerSpeed(o, w, v);
            PlayerCollideAndMove(o, v, w);
            UpdatePlayerSpeedFromVelocity(o, v, w);
            break;
        case 59: RunBrakkonGlidePhysics(o, v, w, b); break;
        case 69: RunBrakkonClimbPhysics(o, v, w); break;
        case 79:
        case 80:
        case 81: RunBrakkonWaterPhysics(o, v, w); break;
        case 70: {
            const VxVector velocity = PlayerVelocityOf(v)->velocity;
            BrakkonClimbOverMove(&velocity, w, o);
            UpdatePlayerSpeedFromVelocity(o, v, w);
            break;
        }
        case 71:
        case 72:
        case 73:
        case 74:
        case 75:
        case 76:
        case 77:
        case 78: RunBrakkonAttackPhysics(o, v, w); break;
        default: break;  // no physics step
    }
}

void BrakkonTheDigger(Task* task) {
    auto* b = reinterpret_cast<BrakkonWork*>(task->userWork);
    ObjectWork* o = task->objectWork;
    PlayerVelocityWork* v = task->velocityWork;
    if (b == nullptr || o == nullptr || v == nullptr || b->player.sphereQuery == nullptr) return;
    PlayerWork* w = &b->player;
    // 1. Player 1 runs under the second gravity on stages 40, 44 and 50.
    const bool secondGravity = w->playerNumber != 0 && (CurrentStage == 40 || CurrentStage == 44 || CurrentStage == 50);
    const GravityState saved = Gravity;
    if (secondGravity) {
        Gravity.direction = Gravity.direction2;
        Gravity.angleX = saved.extra[0];
        Gravity.angleZ = saved.extra[1];
    }
    // 2, 3.
    UpdatePlayerGroundContact(task, o, v, w);
    if (o->action != 55 && o->action != 57) {
        BrakkonActionStep(o, v, w, b);
    } else if (o->nextAction == kPlayerActionRestartRequest) {
        kit::Clear(o, 0x3C);
        w->status = uint16_t(w->status & ~kPlayerStatusRestartClear);
        SetPlayerStandAction(o, w, v);
    }
    // 4, 5.
    if ((o->flags & kPlayerFlagRotatedBody) != 0) ++b->airborneFrames;
    RunBrakkonPhysics(o, v, w, b);
    // The upgraded blows throw sparks.
    SpawnBrakkonBlowSparks(o, w);
    // 6. The area limit, while a stage is played.
    if (GameMainState == MainStatePlay && o->action != 59 && o->action != 60) LimitBrakkonToAreas(o, w);
    // 7-11.
    PlayerMotionControlExec(&w->motion);
    PlaceBodyShape(o, w, b);
    StepDeformers(o, w, b);
    if (w->kind == kBrakkonKindBat) StepBrakkonWingOverlay(w, b);
    if (w->kind == kBrakkonKindBatAlt) b->overlayState = int16_t(b->overlayState >= 13 ? 0 : b->overlayState + 1);
    // 12-16.
    CheckPlayerCarriedObject(o, w);
    ProbePlayerFloorAndCeiling(o, w);
    PlaceBrakkonAttackShapes(w, o);
    if (w->motion.requested != 54 && w->motion.requested != 85 && o->action != 54 && o->collision != nullptr) {
        CollisionRegister(task);
        CollisionSetRadius(task, vxVectorLength(&w->localSpeed) + w->physics.bodyHeight);
    }
    ResetPlayerFrameState(v, o, w);
    // 17.
    if (secondGravity) Gravity = saved;
    RecordPlayerRunTrace(o, w);  // player 0's path for the exit report
}
