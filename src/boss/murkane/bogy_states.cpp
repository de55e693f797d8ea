// The ghost boss's thirteen states: the function BossBogyExec runs for the
// current state each frame, before the motion step, the movement and the
// collision update.
#include <algorithm>
#include <cmath>

#include "platform/crt.h"
#include "port/render/frame_end.h"
#include "port/vx_angle.h"
#include "port/vx_motionctl.h"
#include "src/boss/common/boss_common.h"
#include "src/boss/murkane/bogy.h"
#include "src/boss/murkane/bogy_fire.h"
#include "src/boss/murkane/bogy_states.h"
#include "src/boss/murkane/bogy_tail.h"
#include "src/boss/murkane/murkane.h"
#include "src/camera/camera.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/task.h"
#include "src/land/c_colli.h"
#include "src/object/stage_lights.h"
#include "src/player/move_work.h"
#include "src/player/player.h"
#include "src/player/player_input.h"
#include "src/player/player_service.h"
#include "src/player/stage_clear.h"
#include "src/sound/sound.h"
#include "src/stagecommon/chamber_sandglass.h"

namespace bogy {
namespace {

const VxVector kArenaCentre = {kBogyCentreX, kBogyCentreY, kBogyCentreZ};

uint16_t& Timer(const Boss& b) { return b.o->spare; }
uint8_t& Counter(const Boss& b) { return b.o->character; }
uint8_t& Sub(const Boss& b) { return b.o->nextAction; }
void SetFlag(const Boss& b, uint16_t f) { b.o->flags = uint16_t(b.o->flags | f); }
void ClearFlag(const Boss& b, uint16_t f) { b.o->flags = uint16_t(b.o->flags & ~f); }
bool HasFlag(const Boss& b, uint16_t f) { return (b.o->flags & f) != 0; }
void SetScale(const Boss& b, float s) { b.o->scale = {s, s, s}; }

// Halves the horizontal velocity (a component below 0.1 becomes 0); true
// when the boss stands still.
bool Halve(const Boss& b, float factor = 0.5f) {
    VxVector& v = b.m->velocity;
    v.x *= factor;
    v.z *= factor;
    if (std::fabs(v.x) < 0.1f) v.x = 0.0f;
    if (std::fabs(v.z) < 0.1f) v.z = 0.0f;
    return v.x == 0.0f && v.z == 0.0f;
}

float DistanceToTarget(const Boss& b) { return XZDistance(b.o->pos, b.m->target); }

bool PlayerWithin(const Boss& b, float d) {
    const ObjectWork* p = Player0();
    return p != nullptr && XZDistance(b.o->pos, p->pos) < d;
}

Task* Ghost(const Boss& b) { return BogyCompanionGhost(b.w->companion); }

VxVector Along(const VxVector& from, int32_t angle, float d, float y) {
    return {from.x + vxSin(angle) * d, y, from.z + vxCos(angle) * d};
}

void SetLight(const Boss& b, float level) {
    b.w->lightLevel = level;
    StageLights[2].diffuse = level;
}

void StartEasyCamera(const Boss& b, const VxVector& look0, const VxVector& eye0, const VxVector& look1,
                     const VxVector& eye1, int32_t frames) {
    KillCamera(b);
    const BogyCameraPoints points = {look0, eye0, look1, eye1};
    b.w->camera = CreateBogyCamera(b.task, &points);
    if (b.w->camera != nullptr) BogyCameraGlide(b.w->camera, frames);
}

// Effect `effect` every `period` frames of the timer-free frame counter.
bool Every(uint32_t period) { return period != 0 && GlobalFrameCounter % period == 0; }

// ---- state 0, intro

void StateIntro(const Boss& b) {
    switch (Sub(b)) {
        case 0: {
            b.w->movementMode = 0;
            Timer(b) = 360;
            b.bw->gauge = CreateBossPowerGauge(b.task, &b.bw->health);
            SetBossTargetPoint(b.bw, b.o->pos, {0.0f, 60.0f, 0.0f});
            // The camera closes in on and turns about the boss's target point.
            BogyIntroRequest r{};
            r.pushes = 1;
            r.pauseFrames = 20;
            r.pushFrames = 50;
            r.point = &b.bw->target;
            r.timeStep = 1.0f;
            r.baseYaw = (b.o->ang.y - 0xA000) & 0xFFFF;
            r.startDistance = 220.0f;
            r.endDistance = 130.0f;
            r.yawSweep = 0x6000;
            KillCamera(b);
            b.w->camera = CreateBogyIntroCamera(b.task, &r);
            Voice(2190);
            Sub(b) = 1;
            break;
        }
        case 1:
            EnableShapes(b, 8, 10, false);
            if (Timer(b) > 0) --Timer(b);
            if (Timer(b) == 0) {
                KillCamera(b);
                EnablePlayerControl(0);
                CameraBossPointRequest r{};
                r.point = &b.bw->target;
                r.distance = 60.0f;
                r.height = 0.0f;
                r.adjust = 10;
                r.lean = 1.0f;
                CameraStartBossPoint(0, &r);
                CreateBossRetryHint(3, 0, b.task);
                SetBogyState(b.task, kBogyDrift);
                return;
            }
            break;
        default: break;
    }
    Hum(b);
    Bob(b, 0.1f, 0.02f);
    HeadWobble(b);
}

// ---- state 1, drift

void ToVolley(const Boss& b) {
    SetBowlsLeft(b, BogyPhase(b.bw->health).bowlsPerVolley);
    SetBogyState(b.task, kBogyVolley);
}

void StateDrift(const Boss& b) {
    switch (Sub(b)) {
        case 0:
            SetSpeedFactor(b, 0.8f);
            b.m->gravity = -0.05f;
            Blend(b, kMotionDrift);
            Timer(b) = 180;
            b.w->pattern = 1;
            Voice(2179);
            Sub(b) = 1;
            break;
        case 1:
            if (Timer(b) > 0) --Timer(b);
            if (Timer(b) == 0 && HorizontalSpeed(b) > 0.9f * F(b).maxSpeed) {
                SetMotion(b, kMotionDriftFast);
                Sub(b) = 2;
            }
            break;
        case 2:
            if (MotionIs(b, kMotionDriftFast) && MotionEnded(b)) {
                const BogyPhaseRow& row = BogyPhase(b.bw->health);
                if (row.circleSeconds != 0) {
                    Blend(b, kMotionCircle);
                    b.w->movementMode = 0;
                    b.w->pattern = 2;
                    SetBogyState(b.task, kBogyCircle);
                    Timer(b) = uint16_t(row.circleSeconds * 60);
                } else {
                    ToVolley(b);
                }
                return;
            }
            break;
        default: break;
    }
    HeightFollow(b);
    Accelerate(b, 0.09f);
    Bob(b, 0.3f, 0.7f);
    if (NearCheck(b)) return;
    HeadWobble(b);
    CompanionCheck(b);
}

// ---- state 2, circle

void StateCircle(const Boss& b) {
    if (Sub(b) == 0) {
        SetSpeedFactor(b, 1.5f);
        b.m->gravity = -0.05f;
        Sub(b) = 1;
    }
    Bob(b, 0.4f, 0.7f);
    Accelerate(b, 0.18f);
    if (NearCheck(b)) return;
    HeightFollow(b);
    HeadWobble(b);
    // A circle time of 0 goes straight to the volley.
    if (Timer(b) > 0) --Timer(b);
    if (Timer(b) == 0) {
        ToVolley(b);
        return;
    }
    Hum(b);
    if (MotionIs(b, kMotionCircle)) {
        const bool often = crt::Rand01() < 0.2f;
        if (Timer(b) % (often ? 7 : 15) == 0) PlayEffectAtBoss(b, kEffectSwoop, 30, 0);
    }
    CompanionCheck(b);
}

// ---- state 3, follow the companion

void StateFollow(const Boss& b) {
    Task* ghost = Ghost(b);
    if (ghost == nullptr || ghost->objectWork == nullptr) {
        SetBogyState(b.task, kBogyShrink);
        return;
    }
    switch (Sub(b)) {
        case 0: {
            b.m->velocity.y = 0.0f;
            b.m->acceleration.y = 5.9f;
            b.m->gravity = -0.08f;
            SetSpeedFactor(b, 1.2f);
            b.o->flags = uint16_t(b.o->flags ^ kBogyFlagReversed);
            const VxVector g = ghost->objectWork->pos;
            VxVector aim = g;
            if (const ObjectWork* p = Player0()) {
                const float t = vxDistance(&g, &p->pos) < 25.0f ? 0.5f : 0.8f;
                aim = {g.x + (p->pos.x - g.x) * t, g.y, g.z + (p->pos.z - g.z) * t};
            }
            VxVector target = BogyTrackPointAhead(aim, 0);
            target.y = F(b).hover;
            b.m->target = target;
            SetFlag(b, kBogyFlagSteer);
            Blend(b, kMotionIdle);
            Sub(b) = 1;
            break;
        }
        case 1:
            TurnToPlayer(b, 0x200);
            Accelerate(b, 0.15f);
            if (b.o->pos.y < -34.0f && b.m->velocity.y < 0.0f) b.m->acceleration.y += 0.8f + crt::Rand01() * 0.5f;
            if (DistanceToTarget(b) < 100.0f) Sub(b) = 2;
            break;
        case 2: {
            const bool stopped = Halve(b);
            TurnToPlayer(b, 0x400);
            if (!stopped && b.o->pos.y < -34.0f && b.m->velocity.y < 0.0f)
                b.m->acceleration.y += 0.5f + crt::Rand01() * 0.5f;
            if (stopped) {
                b.m->gravity = -0.05f;
                Bob(b, 0.4f, 0.7f);
            }
            if (b.o->pos.y < F(b).hover && IsBogyCompanionReady(b.w->companion) != 0) {
                ChooseNextPattern(b);
                return;
            }
            break;
        }
        default: break;
    }
    if (b.o->pos.y > 0.0f) b.o->pos.y = 0.0f;
    HeadWobble(b);
    if (PlayerWithin(b, 100.0f)) {
        SetBogyState(b.task, kBogyLunge);
        return;
    }
    Hum(b);
    if (b.w->pattern == 2 && Timer(b) > 0) --Timer(b);
}

// ---- state 4, fire-bowl volley

bool BowlHeld(const Boss& b) {
    const Task* a = b.w->attack;
    return a != nullptr && a->exec == &BogyFireBowlExec && a->objectWork != nullptr && a->objectWork->action == 0;
}

void StateVolley(const Boss& b) {
    switch (Sub(b)) {
        case 0:
            SetSpeedFactor(b, 1.2f);
            b.w->pattern = 3;
            Sub(b) = 1;
            break;
        case 1:
            BlendFrames(b, kMotionThrowRaise, 30);
            b.m->gravity = -0.02f;
            b.m->acceleration.y += 1.15f;
            b.m->velocity.y = 0.0f;
            Sub(b) = 2;
            break;
        case 2:
            b.m->velocity.x *= 0.96f;
            b.m->velocity.z *= 0.96f;
            Accelerate(b, 0.14f);
            Bob(b, 0.2f, 0.4f);
            if (MotionIs(b, kMotionThrowRaise) && MotionHeld(b)) {
                SetBowlsLeft(b, uint8_t(std::max(0, BowlsLeft(b) - 1)));
                b.w->attack = CreateBogyFireBowl(b.task, &BogyNodePoint(2));
                Blend(b, kMotionThrow);
                b.m->gravity = -0.06f;
                Sub(b) = 3;
            }
            break;
        case 3:
            if (BogyCompanionReport(b.w->companion) == 1) {
                SetBogyState(b.task, kBogyFollow);
                return;
            }
            Accelerate(b, 0.14f);
            CalmHead(b);
            Bob(b, 0.05f, 0.08f);
            if (b.c->index == kMotionThrow && b.c->frame > 11.0f && BowlHeld(b)) {
                ThrowBogyFireBowl(b.w->attack);
                Voice(2176);
            }
            if (MotionIs(b, kMotionThrow) && MotionHeld(b)) {
                if (BowlsLeft(b) == 0) {
                    ClearFlag(b, kBogyFlagCompanionChecked);
                    SetBogyState(b.task, kBogySweep);
                    return;
                }
                Sub(b) = 1;
            }
            break;
        default: break;
    }
    HeightFollow(b);
    HeadWobble(b);
    if (NearCheck(b)) return;
    Hum(b);
    CompanionCheck(b);
}

// ---- state 5, warp

void StateWarp(const Boss& b) {
    BogyMoveFields f = F(b);
    f.trackAngle = BogyTrackDirectionAt(b.o->pos);
    switch (Sub(b)) {
        case 0:
            f.counter = 180;
            SetFlag(b, kBogyFlagSteer);
            b.m->gravity = -0.05f;
            SetMotion(b, kMotionWarp);
            b.m->target = BogyTrackPointAhead(b.o->pos, 0x1800);
            b.m->acceleration.y += 0.1f;
            HeadWobble(b);
            Voice(2186);
            Voice(2187);
            Sub(b) = 1;
            break;
        case 1:
            b.m->acceleration.x = 0.13f;
            b.m->velocity.x *= 0.9f;
            b.m->velocity.z *= 0.9f;
            if (DistanceToTarget(b) < 5.0f) Sub(b) = 2;
            break;
        case 2: Halve(b, 0.8f); break;
        default: break;
    }
    TurnToTrack(b, 0x100);
    HeightFollow(b);
    if (f.counter == 60) {
        Blend(b, kMotionWarpEnd);
        CloseBogyEye(b.w->eyeA);
        CloseBogyEye(b.w->eyeB);
    }
    if (f.counter <= 0) {
        if (MotionIs(b, kMotionIdle)) {
            ChooseNextPattern(b);
            return;
        }
    } else {
        --f.counter;
    }
    Hum(b);
    if (f.counter < 60) CompanionCheck(b);
}

// ---- state 6, descend and fire sweep

// The once-per-descent companion check of subs 1 and 2; true when it changed
// the state.
bool DescentCompanionCheck(const Boss& b) {
    if (b.bw->health == 4.0f || HasFlag(b, kBogyFlagCompanionChecked)) return false;
    const int32_t r = CompanionCheck(b);
    if (r == 1) SetFlag(b, kBogyFlagCompanionChecked);
    return r != 0;
}

void StateSweep(const Boss& b) {
    BogyMoveFields f = F(b);
    switch (Sub(b)) {
        case 0:
            b.m->gravity = -0.05f;
            b.w->pattern = 4;
            Sub(b) = 1;
            break;
        case 1: {
            const bool stopped = Halve(b);
            CalmHead(b);
            if (DescentCompanionCheck(b)) return;
            Hum(b);
            TurnToTrack(b, 0x100);
            const bool turned = (b.o->ang.y & 0xFFFF) == (f.trackAngle & 0xFFFF);
            if (stopped && b.o->pos.y <= f.floorHeight && turned) {
                b.o->pos.y = f.floorHeight;
                f.hover = f.floorHeight;
                ResetHeadWobble(b);
                Blend(b, kMotionDescend);
                Voice(2188);
                Sub(b) = 2;
            }
            break;
        }
        case 2:
            PlayEffect(b, kEffectLand, 20, 5);
            if (b.c->index == kMotionSweep) {
                b.w->attack = CreateBogyFireSweep(b.task, &BogyNodePoint(3));
                Voice(2189);
                VibrateDecay(0, 2, 10, 5);
                Sub(b) = 3;
            } else if (DescentCompanionCheck(b)) {
                return;
            }
            break;
        case 3:
            PlayEffect(b, kEffectSweep, 20, 5);
            if (MotionIs(b, kMotionSweep) && MotionHeld(b)) {
                Timer(b) = uint16_t(BogyPhase(b.bw->health).sweepSeconds * 60);
                Blend(b, kMotionSweepEnd);
                Counter(b) = 30;
                Sub(b) = 4;
            }
            break;
        case 4:
            if (Counter(b) > 0) {
                PlayEffect(b, kEffectSweep, 2 * Counter(b) - 40, 5);
                --Counter(b);
            }
            if (Timer(b) > 0) --Timer(b);
            if (Timer(b) == 0) {
                KillAttack(b);
                SetBogyState(b.task, kBogyDrift);
                b.w->pattern = 1;
            }
            break;
        default: break;
    }
}

// ---- state 7, lunge

void StateLunge(const Boss& b) {
    switch (Sub(b)) {
        case 0:
            SetSpeedFactor(b, 1.7f);
            b.m->gravity = -0.05f;
            ResetHeadWobble(b);
            Blend(b, kMotionLunge);
            SetFlag(b, kBogyFlagSteer);
            Sub(b) = 1;
            break;
        case 1:
            Accelerate(b, 0.18f);
            if (const ObjectWork* p = Player0()) b.m->target = p->pos;
            if (b.c->index == kMotionLunge && b.c->frame >= 8.0f && b.c->frame <= 10.0f) {
                PlayEffect(b, kEffectSwoop, 0, 60);
                Vibrate(0, 0, 0, 3);
            }
            if (MotionIs(b, kMotionLunge) && MotionHeld(b)) {
                b.m->target = BogyTrackPointAhead(b.o->pos, 0x2000);
                Sub(b) = 2;
            }
            break;
        case 2:
            Accelerate(b, 0.18f);
            if (DistanceToTarget(b) < 50.0f) {
                b.m->acceleration.x = 0.0f;
                Sub(b) = 3;
            }
            break;
        case 3:
            if (Halve(b)) {
                const ObjectWork* p = Player0();
                if (p != nullptr && XZDistance(b.o->pos, p->pos) <= 100.0f) {
                    Blend(b, kMotionLunge);
                    Sub(b) = 0;
                } else {
                    Blend(b, kMotionIdle);
                    ChooseNextPattern(b);
                    return;
                }
            }
            break;
        default: break;
    }
    HeightFollow(b);
    TurnToPlayer(b, 0x100);
    Hum(b);
}

// ---- state 8, shrink

bool IsDiggerInActions71To76() {
    const PlayerWork* w = PlayerWorks[0];
    const ObjectWork* p = Player0();
    return w != nullptr && p != nullptr && w->characterId == 4 && p->action >= 71 && p->action <= 76;
}

void SwingYaw(const Boss& b, int32_t centre, int32_t half, int32_t step) {
    const int32_t off = Signed16(b.o->ang.y - centre);
    if (HasFlag(b, kBogyFlagSwing)) {
        if (off - step <= -half) ClearFlag(b, kBogyFlagSwing);
        b.o->ang.y = (b.o->ang.y - step) & 0xFFFF;
    } else {
        if (off + step >= half) SetFlag(b, kBogyFlagSwing);
        b.o->ang.y = (b.o->ang.y + step) & 0xFFFF;
    }
}

VxVector g_userEye;

void StateShrink(const Boss& b) {
    BogyMoveFields f = F(b);
    Task* sand = b.w->sandTimer;
    switch (Sub(b)) {
        case 0: {
            b.m->gravity = -0.05f;
            b.w->movementMode = 1;
            b.m->velocity = {0.0f, 0.0f, 0.0f};
            if (sand != nullptr && sand->objectWork != nullptr) {
                const VxVector s = sand->objectWork->pos;
                const int32_t a = AngleXZ(b.o->pos, s);
                g_userEye = Along(s, a, 100.0f, -30.0f);
                StartBogyUserCamera(&sand->objectWork->pos, &g_userEye, kCameraAdjustThree2);
            }
            if (IsDiggerInActions71To76()) RequestPlayerAction(0, 15, 0);
            SetPlayerVelocity(0, 0.0f, 0.0f, 0.0f);
            SetPlayerPush(0, 0.0f, 0.0f, 0.0f);
            DisablePlayerControl(0);
            ResetHeadWobble(b);
            Blend(b, kMotionShrink);
            Voice(2175);
            Voice(2185);
            Sub(b) = 1;
            break;
        }
        case 1:
            TurnToPlayer(b, 0x200);
            if (SandState(b) == kSandglassRun) {
                EndBogyUserCamera(kCameraAdjustNone);
                const ObjectWork* p = Player0();
                const VxVector pp = p != nullptr ? p->pos : b.o->pos;
                const int32_t a = AngleXZ(b.o->pos, pp);
                const VxVector view = NearestViewpoint(b, pp);
                const VxVector eye0 = Along(view, a, 20.0f, f.floorHeight + 80.0f);
                const VxVector eye1 = OnCircle(Along(pp, a, 30.0f, -20.0f), kBogyTrackRadius);
                StartEasyCamera(b, view, eye0, b.o->pos, eye1, 60);
                Timer(b) = 60;
                Sub(b) = 2;
            }
            break;
        case 2:
            TurnToPlayer(b, 0x200);
            SetBogyLightMode(b.task, 1);
            SetLight(b, std::min(1.0f, b.w->lightLevel + 0.02f));
            if (Timer(b) > 0) --Timer(b);
            if (Timer(b) == 0) {
                SetLight(b, 1.0f);
                Timer(b) = 120;
                b.m->targetYaw = b.o->ang.y;
                Sub(b) = 3;
            }
            break;
        case 3: {
            const float s = std::max(0.3f, b.o->scale.x - 0.005f);
            SetScale(b, s);
            b.o->pos.y += 0.002f;
            if (const ObjectWork* p = Player0())
                b.m->targetYaw = ApproachAngle(AngleXZ(b.o->pos, p->pos), 0x200, b.m->targetYaw);
            SwingYaw(b, b.m->targetYaw, 0x1000, 0x400);
            b.o->ang.z = ApproachAngle(256, 0x40, b.o->ang.z);
            if (s <= 0.3f) {
                Blend(b, kMotionShrinkEnd);
                Sub(b) = 4;
            }
            break;
        }
        case 4:
            TurnToPlayer(b, 0x200);
            if (MotionIs(b, kMotionShrinkEnd) && MotionHeld(b)) {
                SetScale(b, 0.3f);
                KillCamera(b);
                EnablePlayerControl(0);
                SetBogyState(b.task, kBogyRoam);
            }
            break;
        default: break;
    }
}

// ---- state 9, regrow

void StateRegrow(const Boss& b) {
    BogyMoveFields f = F(b);
    Task* sand = b.w->sandTimer;
    switch (Sub(b)) {
        case 0: {
            DisablePlayerControl(0);
            ClearFlag(b, kBogyFlagRecoil);
            if (const ObjectWork* p = Player0()) {
                const VxVector at = BogyTrackPointAhead(p->pos, 0x4000);
                b.o->pos.x = at.x;
                b.o->pos.z = at.z;
            }
            f.trackRadius = XZDistance(b.o->pos, kArenaCentre);
            f.trackAngle = BogyTrackDirectionAt(b.o->pos);
            const int32_t a = f.trackAngle;
            b.o->ang.y = a;
            b.o->scale.x = b.o->scale.y;
            Blend(b, kMotionRegrow);
            b.w->movementMode = 4;
            const VxVector q = Along(b.o->pos, a, 120.0f, f.floorHeight);
            const VxVector view = NearestViewpoint(b, q);
            const VxVector look1 = {b.o->pos.x, b.o->pos.y + 60.0f, b.o->pos.z};
            const VxVector eye0 = Along(view, a, 20.0f, f.floorHeight + 80.0f);
            const VxVector eye1 = {q.x, f.floorHeight + 80.0f, q.z};
            StartEasyCamera(b, view, eye0, look1, eye1, 120);
            SetBogyLightMode(b.task, 0);
            Timer(b) = 120;
            Sub(b) = 1;
            break;
        }
        case 1: {
            SetLight(b, std::max(0.6f, b.w->lightLevel - 0.02f));
            const bool running = IsBogySandglassRunning(kBogySandKey) != 0;
            if (!running) PlayEffect(b, kEffectRegrowWait, 120, 180);
            if (Timer(b) > 0) --Timer(b);
            if (Timer(b) == 0 && !running) {
                ClearFlag(b, kBogyFlagTranslucent);
                f.fade = 0.0f;
                SetLight(b, 0.6f);
                Voice(2178);
                Task* ghost = MakeBogyCompanionGhost(b.w->companion);
                if (ghost != nullptr && ghost->objectWork != nullptr) {
                    ghost->objectWork->pos.y += 10.0f;
                    if (sand != nullptr) GrabSandglass(&ghost->objectWork->pos, sand, ghost->objectWork->ang.y);
                }
                Sub(b) = 2;
            }
            break;
        }
        case 2: {
            const float s = std::min(1.0f, b.o->scale.x + 0.005f);
            SetScale(b, s);
            if (sand != nullptr) BogyCarrySandTimer(sand, b.w->companion);
            if (s >= 1.0f) {
                Timer(b) = 60;
                Sub(b) = 3;
            }
            break;
        }
        case 3:
            if (sand != nullptr) BogyCarrySandTimer(sand, b.w->companion);
            if (Timer(b) > 0) --Timer(b);
            if (Timer(b) == 0) {
                b.w->movementMode = 0;
                KillCamera(b);
                CameraSetBossPointTarget(0, 0.0f, 60.0f, 1.0f);
                EnablePlayerControl(0);
                EnableShapes(b, 0, 7, true);
                ShapeAttack(b, 0, 7, 3);
                EnableShapes(b, 8, 10, false);
                SetBogyState(b.task, kBogyDrift);
            }
            break;
        default: break;
    }
}

// ---- state 10, roam small

bool OnWall(uint8_t pattern) { return pattern == 7 || pattern == 9 || pattern == 10; }

void SetFloorTarget(const Boss& b, float radius) {
    const int32_t a = BogyAngleAboutCentre(b.o->pos);
    b.m->target = {kBogyCentreX + vxSin(a) * radius, F(b).floorHeight, kBogyCentreZ + vxCos(a) * radius};
}

void SetWallTarget(const Boss& b, float height) {
    const int32_t a = BogyAngleAboutCentre(b.o->pos);
    b.m->target = {kBogyCentreX + vxSin(a) * 130.0f, height, kBogyCentreZ + vxCos(a) * 130.0f};
}

// Adds `step` toward the angle to the horizontal velocity, the speed capped.
void Push(const Boss& b, int32_t angle, float step, float cap) {
    VxVector& v = b.m->velocity;
    v.x += vxSin(angle) * step;
    v.z += vxCos(angle) * step;
    const float s = HorizontalSpeed(b);
    if (s > cap && s > 0.0f) {
        v.x *= cap / s;
        v.z *= cap / s;
    }
}

void TrailZ(const Boss& b, int32_t step) {
    if (HorizontalSpeed(b) <= 0.0f) return;
    const int32_t motion = crt::FloatToInt(std::atan2(b.m->velocity.x, b.m->velocity.z) * kRadiansToAngleF);
    b.o->ang.z = ApproachAngle((motion + 0x8000) & 0xFFFF, step, b.o->ang.z);
}

void RoamMove(const Boss& b) {
    BogyMoveFields f = F(b);
    const BogyPhaseRow& row = BogyPhase(b.bw->health);
    const float floorCap = row.floorFactor * PlayerSpeed();
    const float wallCap = row.wallFactor * 0.8062f;
    ObjectWork* o = b.o;
    const bool target = HasFlag(b, kBogyFlagSteer);
    switch (b.w->pattern) {
        case 6:
            Push(b, target ? AngleXZ(o->pos, b.m->target) : f.trackAngle, 0.11f, floorCap);
            o->pos.x += b.m->velocity.x;
            o->pos.z += b.m->velocity.z;
            o->pos.y = f.floorHeight;
            TrailZ(b, 512);
            break;
        case 8:
            Push(b, AngleXZ(o->pos, kArenaCentre), 0.11f, floorCap);
            o->pos.x += b.m->velocity.x;
            o->pos.z += b.m->velocity.z;
            o->pos.y = f.floorHeight;
            TrailZ(b, 1024);
            if (XZDistance(o->pos, kArenaCentre) < 130.0f) {
                const VxVector on = OnCircle(o->pos, 130.0f);
                o->pos = {on.x, f.floorHeight, on.z};
                b.m->velocity = {0.0f, 0.0f, 0.0f};
                b.w->pattern = 9;
            }
            break;
        case 11: {
            const VxVector point = OnCircle(o->pos, kBogyTrackRadius);
            Push(b, AngleXZ(o->pos, point), 0.11f, floorCap);
            o->pos.x += b.m->velocity.x;
            o->pos.z += b.m->velocity.z;
            o->pos.y = f.floorHeight;
            TrailZ(b, 256);
            if (XZDistance(o->pos, kArenaCentre) > kBogyTrackRadius) b.w->pattern = 6;
            break;
        }
        case 7:
        case 9:
        case 10: {
            o->ang.x = 0x4000;
            o->ang.z = AngleXZ(o->pos, kArenaCentre);
            if (b.w->pattern == 9) {
                o->pos.y += 0.7f;
                if (o->pos.y >= f.floorHeight + 60.0f) b.w->pattern = 7;
            } else if (b.w->pattern == 10) {
                o->pos.y -= 0.7f;
                if (o->pos.y <= f.floorHeight) {
                    o->pos.y = f.floorHeight;
                    b.w->pattern = 11;
                    o->ang.x = 0;
                }
            } else if (target) {
                const float dy = b.m->target.y - o->pos.y;
                o->pos.y += std::clamp(dy, -0.7f, 0.7f);
            } else {
                // Round the 130 circle, the speed capped by the wall factor.
                const int32_t a = BogyAngleAboutCentre(o->pos);
                const float turn = wallCap / 130.0f * kRadiansToAngleF;
                const int32_t step = crt::FloatToInt(turn);
                const int32_t next = IsBossBogyReversed() == 1 ? a - step : a + step;
                o->pos.x = kBogyCentreX + vxSin(next) * 130.0f;
                o->pos.z = kBogyCentreZ + vxCos(next) * 130.0f;
            }
            o->pos.y = std::min(o->pos.y, f.floorHeight + 120.0f);
            break;
        }
        default: break;
    }
}

void StateRoam(const Boss& b) {
    BogyMoveFields f = F(b);
    ObjectWork* o = b.o;
    switch (Sub(b)) {
        case 0: {
            b.w->movementMode = 2;
            o->pos.y = f.floorHeight;
            b.m->gravity = 0.0f;
            b.m->velocity = {0.0f, 0.0f, 0.0f};
            f.trackAngle = BogyTrackDirectionAt(o->pos);
            o->ang.y = f.trackAngle;
            f.silhouetteFrame = 0.0f;
            EnableShapes(b, 0, 9, false);
            EnableShapes(b, 10, 10, true);
            SetScale(b, 0.0f);
            CameraBossKlamathRequest r{};
            r.pointB = &b.bw->target;
            r.pointA = &kArenaCentre;
            r.distance = 60.0f;
            r.height = 40.0f;
            r.adjust = 10;
            r.blend = 0.3f;
            CameraStartBossKlamath(0, &r);
            CameraSetAdjust(CameraGetTopLayer(0), 0, kCameraAdjustThree3);
            const int32_t health = crt::FloatToInt(b.bw->health);
            b.w->pattern = health == 2 || health == 3 ? 8 : 6;
            PlayEffect(b, kEffectShrinkStart, 30);
            Sub(b) = 1;
            break;
        }
        case 1: {
            const float s = std::min(1.5f, o->scale.x + 0.025f);
            SetScale(b, s);
            if (s >= 1.5f) Sub(b) = 2;
            break;
        }
        case 2: {
            ClearFlag(b, kBogyFlagSteer);
            const ObjectWork* p = Player0();
            if (p != nullptr && vxDistance(&o->pos, &p->pos) < 70.0f && ChooseRoamTarget(b)) {
                SetFlag(b, kBogyFlagSteer);
                Sub(b) = 3;
            }
            break;
        }
        case 3: {
            bool reached = false;
            const float r = XZDistance(o->pos, kArenaCentre);
            switch (b.w->pattern) {
                case 6: {
                    const float d = DistanceToTarget(b);
                    reached = d < 8.0f || d > 130.0f;
                    break;
                }
                case 7: {
                    const float dy = std::fabs(b.m->target.y - o->pos.y);
                    reached = dy < 5.0f || dy > 55.0f;
                    break;
                }
                case 11: reached = r >= f.trackRadius - 5.0f; break;
                default: break;
            }
            if (reached) {
                float radius = r;
                if (b.w->pattern == 7) {
                    if (radius < 150.0f) radius = 170.0f;
                    else if (radius > 240.0f) radius = 220.0f;
                }
                const VxVector back = BogyTrackPointAhead(o->pos, -0x2000);
                const VxVector on = OnCircle(back, radius);
                b.m->target = {on.x, o->pos.y, on.z};
                Sub(b) = 4;
            }
            break;
        }
        case 4: {
            const ObjectWork* p = Player0();
            const float away = OnWall(b.w->pattern) ? 55.0f : 70.0f;
            if (vxDistance(&o->pos, &b.m->target) < 10.0f || p == nullptr || vxDistance(&o->pos, &p->pos) > away)
                Sub(b) = 2;
            break;
        }
        case 5:
            if (++Counter(b) >= 30) {
                ClearFlag(b, kBogyFlagSteer);
                Sub(b) = 2;
            }
            break;
        case 6: {
            const float s = o->scale.x - 0.05f;
            SetScale(b, std::max(s, 0.2f));
            if (s <= 0.2f || SandLeft(b) < 60.0f) {
                SetScale(b, 0.2f);
                EnableShapes(b, 8, 10, false);
                o->ang.x = 0;
                o->ang.z = 0;
                CameraReleaseTopLayer(0);
                SetBogyState(b.task, kBogyRegrow);
                return;
            }
            break;
        }
        default: break;
    }
    f.trackAngle = BogyTrackDirectionAt(o->pos);
    if (SandLeft(b) < 120.0f && Sub(b) != 6) {
        f.fade = 0.0f;
        SetFlag(b, kBogyFlagTranslucent);
        SetScale(b, 1.5f);
        Sub(b) = 6;
        return;
    }
    const bool touched = TouchedByPlayer0(b);
    if (touched || Sub(b) == 5) {
        if (PlayerWork* pw = PlayerWorks[0]) {
            pw->requests[0] = int8_t(OnWall(b.w->pattern) ? 65 : 61);
            pw->requestCount = 1;
        }
        b.m->velocity = {0.0f, 0.0f, 0.0f};
        b.m->acceleration = {0.0f, 0.0f, 0.0f};
        f.silhouetteFrame += 1.5f;
        f.wobbleX = (f.wobbleX + 0x1800) & 0xFFFF;
        const float pulse = 1.5f + 0.2f * vxSin(f.wobbleX);
        SetScale(b, pulse);
        Vibrate(0, 0, 1, 1);
        if (touched) {
            if (Sub(b) != 5) b.w->savedSubstate = Sub(b);
            if (Sub(b) != 6) Sub(b) = 5;
            Counter(b) = 0;
        }
        const ObjectWork* p = Player0();
        if (p != nullptr && (p->action == 62 || p->action == 66)) {
            const uint8_t pattern = b.w->pattern;
            o->ang.x = 0;
            o->ang.z = 0;
            f.wobbleX = 0;
            SetBogyState(b.task, kBogyKnocked);
            if (pattern == 6) {
                const int32_t a = BogyTrackDirectionAt(o->pos);
                b.m->velocity = {vxSin(a) * 5.0f, 0.0f, vxCos(a) * 5.0f};
                b.m->target = BogyTrackPointAhead(o->pos, -0x2000);
            } else {
                const int32_t a = BogyAngleAboutCentre(o->pos);
                b.m->velocity = {vxSin(a) * 5.0f, 0.0f, vxCos(a) * 5.0f};
                b.m->target = OnCircle(o->pos, kBogyTrackRadius);
            }
            return;
        }
        if (Every(4)) PlayEffectAtBoss(b, kEffectRoam, 0, 0);
    } else {
        f.wobbleX = 0;
        f.silhouetteFrame += 0.26f;
        f.maxSpeed = BogyPhase(b.bw->health).floorFactor * PlayerSpeed();
        b.m->velocity.x *= 0.96f;
        b.m->velocity.z *= 0.96f;
        RoamMove(b);
        if (Every(8)) PlayEffectAtBoss(b, kEffectRoam, 0, 0);
    }
    if (f.silhouetteFrame > 15.0f) f.silhouetteFrame -= 15.0f;
}

// ---- state 11, knocked away

void StateKnocked(const Boss& b) {
    BogyMoveFields f = F(b);
    ObjectWork* o = b.o;
    const uint8_t sub = Sub(b);
    switch (sub) {
        case 0: {
            b.w->movementMode = 3;
            b.m->gravity = -0.05f;
            if (o->pos.y <= -39.0f) {
                o->pos.y = f.floorHeight - 20.0f;
                b.m->velocity.y = 2.0f;
                o->ang.y = BogyTrackDirectionAt(o->pos);
            } else {
                const int32_t a = BogyAngleAboutCentre(o->pos);
                b.m->velocity.x = vxSin(a) * 6.0f;
                b.m->velocity.z = vxCos(a) * 6.0f;
                if (o->pos.y < f.floorHeight + 40.0f) b.m->velocity.y = 2.0f;
                o->ang.y = a;
                const VxVector on = OnCircle(o->pos, 120.0f);
                o->pos.x = on.x;
                o->pos.z = on.z;
            }
            f.trackRadius = XZDistance(o->pos, kArenaCentre);
            SetMotion(b, kMotionKnocked);
            EnableShapes(b, 10, 10, false);
            f.maxSpeed = PlayerSpeed();
            o->scale.x = o->scale.y;
            CameraReleaseTopLayer(0);
            CameraSetBossPointTarget(0, 40.0f, 80.0f, 0.8f);
            SetFlag(b, kBogyFlagSteer);
            Timer(b) = 18;
            Voice(2180);
            Sub(b) = 1;
            break;
        }
        case 1:
            if (Timer(b) > 0) --Timer(b);
            if (Timer(b) == 0 || DistanceToTarget(b) < 2.0f) {
                EnableShapes(b, 8, 9, true);
                Timer(b) = 120;
                b.m->target = BogyTrackPointAhead(o->pos, -0x2000);
                Sub(b) = 2;
            }
            break;
        case 2:
            Accelerate(b, 0.15f);
            if (DistanceToTarget(b) > 20.0f) TurnTo(b, AngleXZ(o->pos, b.m->target), 0x800);
            else TurnToTrack(b, 0x200);
            if (Timer(b) > 0) --Timer(b);
            if (Timer(b) == 0 || DistanceToTarget(b) < 10.0f) {
                ShapeDefence(b, 8, 0);
                ClearFlag(b, kBogyFlagSteer);
                SetSpeedFactor(b, 0.5f);
                Sub(b) = 3;
            }
            break;
        case 3:
        case 4: {
            Accelerate(b, sub == 3 ? 0.66f : 0.167f);
            TurnToTrack(b, sub == 3 ? 0x400 : 0x800);
            const bool flapping = (MotionIs(b, kMotionCaughtA) || MotionIs(b, kMotionCaughtB));
            if (flapping && Every(sub == 3 ? 22 : 12)) PlayEffectAtBoss(b, kEffectFlap, 10, 0, 1);
            if (CollisionIsDamaged(b.task) != 0) {
                ShapeDefence(b, 8, 3);
                Voice(2181);
                PlayEffect(b, kEffectHit, 120);
                Timer(b) = 180;
                SetSpeedFactor(b, 3.0f);
                SetMotion(b, kMotionShrink);
                o->ang.y = f.trackAngle;
                int32_t dir = BogyTrackDirectionAt(o->pos);
                if (const ObjectWork* p = Player0()) {
                    if (std::abs(Signed16(AngleXZ(o->pos, p->pos) - dir)) > 0x4000) {
                        dir += 0x8000;
                        o->flags = uint16_t(o->flags ^ kBogyFlagReversed);
                    }
                }
                b.m->target = Along(o->pos, dir, 10.0f, o->pos.y);
                b.m->velocity = {vxSin(dir) * 2.0f, 1.7f, vxCos(dir) * 2.0f};
                b.w->savedSubstate = sub;
                ClearFlag(b, kBogyFlagSteer);
                b.bw->health -= 1.0f;
                Vibrate(0, 0, 1, 2);
                if (b.bw->health <= 0.0f) {
                    b.bw->health = 0.0f;
                    b.m->velocity = {0.0f, 1.0f, 0.0f};
                    for (int i = 0; i < kBogyShapeCount; ++i) {
                        CollisionSetShapeAttack(b.task, i, 0);
                        CollisionSetShapeDefence(b.task, i, 3);
                    }
                    ClearFlag(b, kBogyFlagRecoil);
                    SetBogyState(b.task, kBogyDefeat);
                    return;
                }
                SetFlag(b, kBogyFlagRecoil);
                Sub(b) = 5;
                return;
            }
            if (SandLeft(b) < 120.0f) {
                f.fade = 0.0f;
                SetFlag(b, kBogyFlagTranslucent);
                Sub(b) = 6;
            }
            break;
        }
        case 5: {
            if (Timer(b) > 0) --Timer(b);
            const uint16_t t = Timer(b);
            if (b.w->savedSubstate == 4) {
                if (t >= 121 && t <= 173) {
                    f.spin -= 0xA00;
                    if (f.spin <= -65536) f.spin += 65536;
                } else if (t <= 120) {
                    TurnToTrack(b, 0x400);
                    if (f.spin != 0) {
                        f.spin -= 0x1000;
                        if (f.spin < -65535) f.spin = 0;
                    }
                }
            } else {
                if (t > 120) SwingYaw(b, f.trackAngle, 0x1800, 0x800);
                else TurnToTrack(b, 0x400);
            }
            if (t <= 120 && (MotionIs(b, kMotionCaughtA) || MotionIs(b, kMotionCaughtB)) && Every(12))
                PlayEffectAtBoss(b, kEffectFlap, 10, 0, 1);
            Accelerate(b, 0.157f);
            if (t == 120) BlendFrames(b, kMotionCaughtB, 15);
            if (t == 0) {
                f.spin = 0;
                ShapeDefence(b, 8, 0);
                ClearFlag(b, kBogyFlagRecoil);
                Sub(b) = 4;
            }
            break;
        }
        case 6:
            f.fade -= 0.025f;
            if (MotionIs(b, kMotionCaughtB) ? Every(12) : MotionIs(b, kMotionCaughtA) && Every(22))
                PlayEffectAtBoss(b, kEffectFlap, 10, 0, 1);
            if (f.fade <= -1.0f || SandLeft(b) < 60.0f) {
                f.fade = -1.0f;
                EnableShapes(b, 8, 10, false);
                ShapeDefence(b, 8, 3);
                ClearFlag(b, kBogyFlagSteer);
                SetBogyState(b.task, kBogyRegrow);
                return;
            }
            break;
        default: break;
    }
    if (Sub(b) != 1 && Sub(b) != 2 && !HasFlag(b, kBogyFlagSteer)) {
        const ObjectWork* p = Player0();
        if (p != nullptr && XZDistance(o->pos, p->pos) < 150.0f &&
            std::abs(Signed16(AngleXZ(o->pos, p->pos) - f.trackAngle)) < 0x3000)
            o->flags = uint16_t(o->flags ^ kBogyFlagReversed);
    }
    if (Sub(b) != 5 && CollisionIsDamaged(b.task) == 0) ClearFlag(b, kBogyFlagRecoil);
}

// ---- state 12, defeat

void JitterScale(float& scale, float& step) {
    const float size = 0.0125f + crt::Rand01() * 0.0125f;
    if (step == 0.0f) step = crt::Rand01() < 0.5f ? -1.0f : 1.0f;
    if (scale > 0.45f) step = -1.0f;
    else if (scale < 0.2f) step = 1.0f;
    else if (crt::Rand01() < 0.5f) step = -step;
    scale += step * size;
}

void StateDefeat(const Boss& b) {
    BogyMoveFields f = F(b);
    ObjectWork* o = b.o;
    const uint8_t sub = Sub(b);
    if (sub <= 2) {
        if (Every(35)) PlayEffect(b, kEffectDefeat, 50 + crt::FloatToInt(crt::Rand01() * 60.0f));
        if (Every(25)) Vibrate(0, 0, 1, 2);
    }
    switch (sub) {
        case 0: {
            const int32_t a = f.trackAngle;
            b.m->velocity = {vxSin(a) * 7.5f, b.m->velocity.y, vxCos(a) * 7.5f};
            b.w->movementMode = 5;
            b.m->gravity = 0.0f;
            BlendFrames(b, kMotionShrink, 42);
            CameraSetBossPointTarget(0, 25.0f, 40.0f, 0.8f);
            ClearFlag(b, kBogyFlagRecoil);
            Voice(2182);
            Sub(b) = 1;
            break;
        }
        case 1: {
            VxVector& v = b.m->velocity;
            o->pos.x += v.x;
            o->pos.y += v.y;
            o->pos.z += v.z;
            v.x *= 0.96f;
            v.z *= 0.96f;
            if (v.y > 0.0f) v.y -= 0.05f;
            else v.y = 0.0f;
            const float s = HorizontalSpeed(b);
            if (s < 1.5f) o->ang.y = (o->ang.y + 0x1000) & 0xFFFF;
            if (s < 0.5f) {
                v = {0.0f, 0.0f, 0.0f};
                Timer(b) = 120;
                Sub(b) = 2;
            }
            break;
        }
        case 2:
            o->ang.y = (o->ang.y + 0x1000) & 0xFFFF;
            o->pos.y = std::min(o->pos.y + 0.5f, -5.0f);
            if (Timer(b) > 0) --Timer(b);
            if (Timer(b) == 0) {
                Timer(b) = 48;
                Sub(b) = 3;
            }
            break;
        case 3: {
            const ObjectWork* p = Player0();
            const int32_t want = p != nullptr ? AngleXZ(o->pos, p->pos) : o->ang.y;
            const int32_t off = std::abs(Signed16(want - o->ang.y));
            TurnTo(b, want, off > 0x2000 ? 0x1000 : 0x200);
            if (std::abs(Signed16(want - o->ang.y)) < 0x100) {
                Timer(b) = 18;
                Sub(b) = 4;
            }
            break;
        }
        case 4:
            if (Timer(b) > 0) --Timer(b);
            if (Timer(b) == 0) {
                SetFlag(b, kBogyFlagTranslucent);
                Timer(b) = 120;
                f.fade = 0.0f;
                CameraSetBossPointTarget(0, 40.0f, 90.0f, 0.5f);
                Vibrate(0, 0, 3, 4);
                Sub(b) = 5;
            }
            break;
        case 5: {
            if (crt::Rand01() < 0.2f) {
                const VxVector at = {o->pos.x + (crt::Rand01() * 40.0f - 20.0f), o->pos.y + crt::Rand01() * 40.0f,
                                     o->pos.z + (crt::Rand01() * 40.0f - 20.0f)};
                CreateBogyFireWall(b.task, &at, 1, 1.0f);
            }
            if (Every(20)) PlayEffect(b, kEffectDefeat, crt::FloatToInt(crt::Rand01() * 100.0f));
            JitterScale(o->scale.x, f.scaleStepX);
            JitterScale(o->scale.y, f.scaleStepY);
            JitterScale(o->scale.z, f.scaleStepZ);
            f.fade -= 0.01f;
            if (Timer(b) > 0) --Timer(b);
            if (f.fade < -1.0f && Timer(b) == 0) {
                Timer(b) = 60;
                CameraSetBossPointTarget(0, 40.0f, 90.0f, 0.4f);
                Sub(b) = 6;
            }
            break;
        }
        case 6:
            if (Timer(b) > 0) --Timer(b);
            if (Timer(b) == 0) {
                StageClear(0);
                vxSetBackColor(0, 0, 0);
                Sub(b) = 7;
            }
            break;
        default: break;
    }
}

}  // namespace

void RunState(const Boss& b) {
    switch (b.o->action) {
        case kBogyIntro: StateIntro(b); break;
        case kBogyDrift: StateDrift(b); break;
        case kBogyCircle: StateCircle(b); break;
        case kBogyFollow: StateFollow(b); break;
        case kBogyVolley: StateVolley(b); break;
        case kBogyWarp: StateWarp(b); break;
        case kBogySweep: StateSweep(b); break;
        case kBogyLunge: StateLunge(b); break;
        case kBogyShrink: StateShrink(b); break;
        case kBogyRegrow: StateRegrow(b); break;
        case kBogyRoam: StateRoam(b); break;
        case kBogyKnocked: StateKnocked(b); break;
        case kBogyDefeat: StateDefeat(b); break;
        default: break;
    }
}

bool ChooseRoamTarget(const Boss& b) {
    const ObjectWork* p = Player0();
    if (p == nullptr) return false;
    const float R = XZDistance(b.o->pos, kArenaCentre);
    const float P = XZDistance(p->pos, kArenaCentre);
    const uint8_t S = BogyPhase(b.bw->health).roamStyle;
    const float F0 = F(b).floorHeight;
    const float H = b.o->pos.y;
    const float climb = F(b).climbBase + 70.0f;
    auto climbToWall = [&]() {
        SetWallTarget(b, climb);
        b.w->pattern = 8;
        return true;
    };
    if (b.w->pattern == 6) {
        if (R > 235.0f) {
            SetFloorTarget(b, R - 70.0f);
            return true;
        }
        if (R >= 160.0f) {
            if (P <= R) SetFloorTarget(b, R + 70.0f);
            else if (S == 0) SetFloorTarget(b, R - 30.0f);
            else return climbToWall();
            return true;
        }
        if (S == 0) SetFloorTarget(b, R + 70.0f);
        else if (P <= R) SetFloorTarget(b, R + 30.0f);
        else return climbToWall();
        return true;
    }
    if (b.w->pattern == 7) {
        const bool near = vxDistance(&b.o->pos, &p->pos) < 20.0f;
        auto drop = [&]() {
            SetFloorTarget(b, XZDistance(b.o->pos, kArenaCentre));
            b.m->target.y = F0;
            b.w->pattern = 10;
            return true;
        };
        if (H > F0 + 70.0f) {
            if (near) return false;
            SetWallTarget(b, H - 50.0f);
            return true;
        }
        if (H < F0 + 70.0f) {
            if (S == 1) {
                if (near) return false;
                SetWallTarget(b, H + 50.0f);
                return true;
            }
            if (p->pos.y >= F0 + 30.0f) return drop();
            SetWallTarget(b, H + 50.0f);
            return true;
        }
        const bool below = p->pos.y < H;
        if (!below && S == 1) SetWallTarget(b, H - 50.0f);
        else if (below) SetWallTarget(b, H + 50.0f);
        else return drop();
        return true;
    }
    return false;
}

}  // namespace bogy
