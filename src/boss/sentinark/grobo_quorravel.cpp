// Quorravel: see grobo_quorravel.h.
#include "src/boss/sentinark/grobo_quorravel.h"

#include <cmath>
#include <cstring>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "port/vx_motionctl.h"
#include "port/vx_pointlight.h"
#include "src/boss/common/boss_common.h"
#include "src/boss/sentinark/grobo_energy.h"
#include "src/boss/sentinark/grobo_gun.h"
#include "src/boss/sentinark/grobo_missile.h"
#include "src/boss/sentinark/grobo_parts_b.h"
#include "src/boss/sentinark/sentinark.h"
#include "src/camera/camera.h"
#include "src/kernel/sequence.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/object/ef_tint.h"
#include "src/player/move_work.h"
#include "src/player/player.h"
#include "src/player/player_input.h"
#include "src/player/player_service.h"
#include "src/player/stage_clear.h"
#include "src/sound/adx.h"
#include "src/sound/sound.h"

Task* BossQuorravelTask = nullptr;

namespace {

constexpr uint16_t kQvLanded = 0x1;
constexpr uint16_t kQvInvulnerable = 0x4;
constexpr uint16_t kQvMissilesLoaded = 0x100;
constexpr uint16_t kQvFiring = 0x200;
constexpr uint16_t kQvPitchDone = 0x400;
constexpr uint16_t kQvFlyPlusX = 0x800;

constexpr CollisionShape QvShape(VxVector c, float r, uint8_t strength, uint32_t flags = 0x600, uint8_t form = 0,
                                 float b = 0.0f) {
    return CollisionShape{0, form, 0x71, strength, flags, c, r, b, 0.0f, 0, 0, 0};
}
const CollisionShape kQuorravelShapes[7] = {
    QvShape({0, 2, -2}, 16, 0xAD),   QvShape({5, 17, -8}, 11, 0xAD),
    QvShape({-5, 17, -8}, 11, 0xAD), QvShape({0, -40, -8}, 12, 0xAC, 0x2618, kShapeCylinder, 25),
    QvShape({0, -5, -8}, 15, 0xAF),  QvShape({0, -5, -8}, 11, 0xAF),
    QvShape({0, -5, -8}, 11, 0xAF),
};
// The shapes' attack and defence levels from their strength bits.
const uint8_t kQuorravelLevels[7][2] = {{1, 3}, {1, 3}, {1, 3}, {0, 3}, {3, 3}, {3, 3}, {3, 3}};
// Missile i rides on tube (side, index).
const GroboTubeRow kQuorravelTubes[12] = {{0, 0}, {0, 2}, {1, 0}, {1, 2}, {0, 1}, {0, 3},
                                          {1, 1}, {1, 3}, {0, 0}, {0, 2}, {1, 0}, {1, 2}};
// The nine nozzles' rolls and pitches in degrees.
constexpr float kQvJetRoll[9] = {0, 0, 0, 147, 0, 147, -147, 0, -147};
constexpr float kQvJetPitch[9] = {-124, 180, -124, 0, -108, 0, 0, -108, 0};

struct QuorravelBlock {
    QuorravelWork work;
    GroboRobotCore core;
    float sway;
};

QuorravelBlock* QvBlock(Task* task) {
    if (task == nullptr || task->exec != &BossQuorravelExec) return nullptr;
    BossWork* w = GroboBossWorkOf(task);
    return w != nullptr && w->extra != nullptr ? static_cast<QuorravelBlock*>(w->extra) : nullptr;
}

uint16_t& QvTimer(Task* task) { return task->objectWork->spare; }

void QvState(Task* task, uint8_t state) {
    task->objectWork->action = state;
    task->objectWork->nextAction = 0;
}

void QvFree(Task** slot) {
    if (slot != nullptr && *slot != nullptr) {
        FreeTask(*slot);
        *slot = nullptr;
    }
}

float QvClamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

VxVector QvPlayer() {
    const ObjectWork* p = GroboPlayer0();
    return p != nullptr ? p->pos : VxVector{};
}

void QvTarget(Task* task, float x, float z) {
    if (MoveWork* m = GetMoveWork(task)) {
        m->target.x = x;
        m->target.z = z;
    }
}

void QvFly(Task* task, float thrust, float damping, float gain) {
    ThrustGroboRobot(task, thrust, damping);
    SteerBossQuorravel(task, gain);
}

void QvReturnTurrets(QuorravelWork& w) {
    if (w.machineGun != nullptr) ReturnGroboGun(w.machineGun);
    if (w.energyTurret != nullptr) ReturnGroboGun(w.energyTurret);
}

void QvFreeTubes(QuorravelWork& w) {
    for (Task*& m : w.missiles) QvFree(&m);
}

// The velocity halved, the pitch to its target and back: true once level.
bool QvTilt(Task* task, QuorravelBlock* b) {
    ObjectWork* o = task->objectWork;
    MoveWork* m = GetMoveWork(task);
    m->velocity.x *= 0.5f;
    m->velocity.z *= 0.5f;
    if (std::sqrt(m->velocity.x * m->velocity.x + m->velocity.z * m->velocity.z) < 0.005f)
        m->velocity.x = m->velocity.z = 0.0f;
    if ((o->flags & kQvPitchDone) == 0) {
        if (TurnGroboAngle(&o->ang.x, b->core.goalPitch, 256)) o->flags |= kQvPitchDone;
        return false;
    }
    return TurnGroboAngle(&o->ang.x, 0, 256);
}

void QvLoadMissiles(Task* task, QuorravelBlock* b) {
    for (int i = 0; i < 12; ++i) {
        const GroboTubeRow& t = kQuorravelTubes[i];
        VxVector* at = &b->core.points[kGroboPointTube0 + t.side * 4 + t.tube];
        if (b->work.missiles[i] == nullptr)
            b->work.missiles[i] = CreateGroboMissile(task, at, &task->objectWork->ang, 200.0f);
    }
    b->core.loaded = 12;
    b->core.launched = 0;
}

void QvEngine(Task* task, QuorravelBlock* b) {
    ObjectWork* o = task->objectWork;
    if (o->action == kQuorravelDefeat || (o->flags & kQvLanded) != 0) {
        b->work.lastDistance = 0.0f;
        return;
    }
    MoveWork* m = GetMoveWork(task);
    const float s = vxVectorLength(&m->velocity);
    const float h = std::sqrt(m->velocity.x * m->velocity.x + m->velocity.z * m->velocity.z);
    const VxVector p = QvPlayer();
    const VxVector d3{p.x - o->pos.x, p.y - o->pos.y, p.z - o->pos.z};
    const float d = vxVectorLength(&d3);
    const uint32_t key = SoundOwnerKey(task);
    int32_t v4 = crt::FloatToInt(15.0f - 10.0f * s);
    if (v4 < -20) v4 = -20;
    PlaySoundEffectTimedAt(key, &o->pos, 4, 1, v4, 5);
    int32_t pitch4 = crt::FloatToInt(8192.0f * s - 8192.0f);
    if (pitch4 > 0x3FFF) pitch4 = 0x3FFF;
    int32_t v6 = crt::FloatToInt(60.0f * h - 127.0f);
    if (v6 > 120) v6 = 120;
    const bool play6 = v6 > -100;
    if (play6) PlaySoundEffectTimedAt(key, &o->pos, 6, 1, v6, 5);
    const float last = b->work.lastDistance;
    int32_t pitch6 = crt::FloatToInt(2048.0f * (last - d));
    pitch6 = pitch6 > 8192 ? 8192 : (pitch6 < -8192 ? -8192 : pitch6);
    SetGroboEnginePitches(key, pitch4, pitch6, last != 0.0f);
    if (play6) SetSoundEffectAutoPan(key, 6);
    b->work.lastDistance = d;
}

void QvJets(Task* task, QuorravelBlock* b) {
    const ObjectWork* o = task->objectWork;
    VxMatrix frame;
    vxIdentityMatrix(&frame);
    vxRotateY(&frame, o->ang.y);
    vxRotateX(&frame, o->ang.x);
    vxRotateZ(&frame, o->ang.z);
    for (int i = 0; i < kGroboJetCount; ++i) {
        VxMatrix m = frame;
        vxRotateZ(&m, crt::FloatToInt(kQvJetRoll[i] * kDegreesToAngleF));
        vxRotateX(&m, crt::FloatToInt(kQvJetPitch[i] * kDegreesToAngleF));
        const VxVector axis{0.0f, 0.0f, 1.0f};
        VxVector v;
        vxTransformPoint(&m, &v, &axis);
        SpawnGroboBurn(task, &b->core.points[kGroboPointJet0 + i], i < 3 ? 0 : 1, &v);
    }
}

void QvPlacePit(Task* task, QuorravelBlock* b) {
    const ObjectWork* o = task->objectWork;
    const GroboSteer* s = GroboSteerOf(task);
    const VxVector& c = b->core.points[kGroboPointCockpit];
    b->work.pitPosition = {c.x, c.y + 7.0f, c.z};
    VxAngle3 a = o->ang;
    a.x += crt::FloatToInt(0.8f * vxSin(s->phase[0]) * kDegreesToAngleF);
    a.z += crt::FloatToInt(1.5f * vxSin(s->phase[2]) * kDegreesToAngleF);
    b->work.pitAngles = a;
}

void QvHurt(Task* task, QuorravelBlock* b) {
    ObjectWork* o = task->objectWork;
    BossWork* w = GroboBossWorkOf(task);
    const bool damaged = b->work.pit != nullptr && CollisionIsDamaged(b->work.pit) != 0;
    if (damaged && (o->flags & kQvInvulnerable) == 0) {
        const VxVector knock{-2.5f, 1.8f, 0.0f};
        VxAngle3 a{0, o->ang.y + 0x8000, 0};
        KnockPlayerBack(&knock, &a, 0, 60);
        if (o->action != kQuorravelHurt && o->action != kQuorravelDefeat) {
            w->health -= 1.0f;
            MakeRobotBodyHarmless(task);
            if (b->work.pit != nullptr) DisableGroboPit(b->work.pit);
            QvFree(&b->work.cursor3D);
            QvFree(&b->work.gunCursor);
            if (w->health > 0.0f) {
                QvState(task, kQuorravelHurt);
            } else {
                o->flags &= uint16_t(~kQvInvulnerable);
                if ((o->flags & kQuorravelClosePushed) != 0) {
                    CameraReleaseLayer(CameraGetTopLayer(0), 0);
                    o->flags &= uint16_t(~kQuorravelClosePushed);
                }
                if (o->action == kQuorravelEnergyGun) SetGroboCameraClose();
                QvState(task, kQuorravelDefeat);
            }
        }
        return;
    }
    Task* toucher = CollisionNextPlayerHitTask(task);
    if (toucher != nullptr && toucher == PlayerTasks[0]) {
        const ObjectWork* pl = GroboPlayer0();
        const VxVector knock{-3.0f, 1.0f, 0.0f};
        VxAngle3 a{0, pl->ang.y + 0x8000, 0};
        KnockPlayerBack(&knock, &a, 0, 60);
    }
    if ((o->flags & kQvInvulnerable) != 0) o->character = uint8_t((o->character + 1) & 7);
}

// ---- States

void QvIntro(Task* task, QuorravelBlock* b) {
    ObjectWork* o = task->objectWork;
    BossWork* w = GroboBossWorkOf(task);
    if (o->nextAction == 0) {
        static CameraBossInitRequest request;
        request = {0.6666f, o->ang.y + 0x9000, &w->target, 100.0f, 60.0f, 0x471C};
        CameraStartBossInit(&request, 0);
        w->gauge = CreateBossPowerGauge(nullptr, &w->health);
        if (ObjectWork* pl = GroboPlayer0()) pl->pos = VxVector{0.0f, 0.0f, 0.0f};
        const VxVector at{320.0f, 250.0f, -1.5f};
        w->second = CreateGroboTitle(task, 2, &at);
        QvTimer(task) = 450;
        CreateGroboAdx(2, &w->health);
        o->nextAction = 1;
    }
    const uint16_t t = QvTimer(task);
    if (t > 115 && t < 420) RepeatSoundEffect19(115, SoundOwnerKey(task));
    if (t > 0) QvTimer(task) = uint16_t(t - 1);
    if (QvTimer(task) == 0) {
        CameraReleaseLayer(CameraGetTopLayer(0), 0);
        CameraSetAdjust(CameraGetTopLayer(0), 0, 9);
        CameraBossPointRequest request{};
        request.point = &w->target;
        request.distance = 30.0f;
        request.height = 10.0f;
        request.adjust = 10;
        request.collision = 1;
        request.lean = 0.5f;
        request.targetRaise = 10.0f;
        CameraStartBossPoint(0, &request);
        QvFree(&w->second);
        CreateBossRetryHint(3, 0, task);
        PlayerInputEnabled = 1;
        PlayerControlEnabled[0] = 1;
        QvState(task, kQuorravelChoose);
    }
    (void)b;
}

void QvChoose(Task* task) {
    ObjectWork* o = task->objectWork;
    BossWork* w = GroboBossWorkOf(task);
    const int32_t h = crt::FloatToInt(w->health);
    uint8_t runs;
    uint8_t volleys;
    if (h <= 1) {
        runs = 5;
        volleys = 3;
    } else if (h <= 3) {
        runs = 4;
        volleys = 1;
    } else {
        volleys = 0;
        runs = (o->flags & kQuorravelSkipFire) != 0 ? 3 : 4;
    }
    GroboSweepsLeft(w) = runs;
    GroboShotsLeft(w) = volleys;
    if ((o->flags & kQuorravelSkipFire) != 0) o->flags &= uint16_t(~kQuorravelSkipFire);
    else o->flags &= uint16_t(~kQvFiring);
    QvState(task, volleys > 0 ? kQuorravelEnergyGun : kQuorravelStrafe);
}

void QvStrafe(Task* task, QuorravelBlock* b) {
    ObjectWork* o = task->objectWork;
    BossWork* w = GroboBossWorkOf(task);
    MoveWork* m = GetMoveWork(task);
    const bool firing = (o->flags & kQvFiring) != 0;
    const VxVector p = QvPlayer();
    if (o->nextAction == 0) {
        if (firing && b->work.gunCursor == nullptr) {
            GroboCursorParams cp{40.0f, 32, {0, 5120, 6144, 0, -5120, -3072}, &b->core.points[kGroboPointGunFire]};
            b->work.gunCursor = CreateGroboCursor(&cp, task);
            if (Task* c = b->work.gunCursor) {
                GroboGunFireParams fire{2, &b->core.points[kGroboPointGunFire], &c->objectWork->pos, &m->velocity};
                CreateGroboGunFire(&fire, c);
                c->objectWork->action = kGroboCursorTracking;
            }
        }
        o->nextAction = 1;
    }
    if (o->nextAction == 1) {
        QvTarget(task, p.x, QvClamp(p.z, -145.0f, 145.0f));
        if (std::fabs(p.x - o->pos.x) < 40.0f) {
            m->target.z = 0.0f;
            o->nextAction = 2;
        }
    } else {
        const float dir = m->velocity.x > 0.0f ? 1.0f : -1.0f;
        m->target.x = 200.0f * dir;
        if (b->work.gunCursor != nullptr && (p.x - o->pos.x) * dir < 0.0f)
            b->work.gunCursor->objectWork->action = kGroboCursorAhead;
        if (o->pos.x * dir > 200.0f) {
            QvFree(&b->work.gunCursor);
            if (b->work.machineGun != nullptr) ResetGroboGun(b->work.machineGun);
            if (GroboSweepsLeft(w) > 0) --GroboSweepsLeft(w);
            QvState(task, kQuorravelTurnBack);
            return;
        }
    }
    if (firing) {
        QvFly(task, 0.1f, 0.96f, 0.068f);
        if (b->work.gunCursor != nullptr && b->work.machineGun != nullptr) {
            VxAngle3 a = b->work.gunCursor->objectWork->ang;
            a.z += 4096;
            SetGroboGunAngles(&a, b->work.machineGun);
        }
    } else {
        QvFly(task, 0.12f, 0.97f, 0.075f);
    }
    PlaySoundEffectTimedAt(SoundOwnerKey(task) + 1u, &o->pos, 6, 1, 40, 5);
    if (CameraBossPointWork* cam = CameraBossPointRunning[0]) {
        const ObjectWork* pl = GroboPlayer0();
        cam->request.hold =
            pl != nullptr && (pl->flags & 0x1) != 0 && GroboHorizontalDistance(pl->pos, o->pos) < 100.0f ? 1 : 0;
    }
}

void QvTurnBack(Task* task) {
    ObjectWork* o = task->objectWork;
    BossWork* w = GroboBossWorkOf(task);
    MoveWork* m = GetMoveWork(task);
    const VxVector p = QvPlayer();
    const bool runsLeft = GroboSweepsLeft(w) > 0;
    const float z = runsLeft ? (o->pos.z > 0.0f ? -50.0f : 50.0f) : (p.z > 0.0f ? 105.0f : -105.0f);
    QvTarget(task, p.x, z);
    QvFly(task, 0.11f, 0.94f, 0.075f);
    if (m->velocity.x * o->pos.x < 0.0f && std::fabs(o->pos.x) < 260.0f) {
        StopSoundEffect(SoundOwnerKey(task), 4);
        if (runsLeft) {
            o->flags |= kQvFiring;
            QvState(task, kQuorravelStrafe);
        } else {
            QvState(task, kQuorravelApproach);
        }
    }
}

void QvApproach(Task* task, QuorravelBlock* b) {
    ObjectWork* o = task->objectWork;
    BossWork* w = GroboBossWorkOf(task);
    MoveWork* m = GetMoveWork(task);
    const VxVector p = QvPlayer();
    switch (o->nextAction) {
        case 0:
            QvTarget(task, o->pos.x >= 0.0f ? 170.0f : -170.0f, QvClamp(p.z, -105.0f, 105.0f));
            o->nextAction = 1;
            break;
        case 1:
            QvFly(task, 0.12f, 0.97f, 0.068f);
            if (std::fabs(o->pos.x) < 250.0f) {
                CollisionEnableShape(task, 3);
                o->nextAction = 2;
            }
            break;
        case 2:
            ThrustGroboRobot(task, 0.07f, 0.96f);
            if (std::fabs(o->pos.x) < 170.0f) {
                b->core.goalHeading = MoveAngleToPlayer(task, 0);
                b->core.goalPitch = o->ang.x - 768;
                o->flags &= uint16_t(~kQvPitchDone);
                o->nextAction = 3;
            }
            break;
        case 3:
            if (QvTilt(task, b)) {
                if (w->health > 1.0f) {
                    QvLoadMissiles(task, b);
                    BlendMotionControl(w->motion, 1);
                    PlaySoundEffectAt(&o->pos, 11, SoundOwnerKey(task), 1, 10);
                    o->flags |= kQvMissilesLoaded;
                    QvTimer(task) = 60;
                } else {
                    QvTimer(task) = 1;
                }
                o->nextAction = 4;
            }
            break;
        default:
            TurnGroboAngle(&o->ang.x, 0, 256);
            TurnGroboAngle(&o->ang.z, 0, 256);
            if (QvTimer(task) > 0) --QvTimer(task);
            if (QvTimer(task) == 0) {
                if (w->health > 1.0f) {
                    b->core.launched = 0;
                    QvState(task, kQuorravelVolley);
                } else {
                    GroboShotsLeft(w) = 3;
                    QvState(task, kQuorravelChoose);
                }
            }
            break;
    }
    (void)m;
}

void QvVolley(Task* task, QuorravelBlock* b) {
    ObjectWork* o = task->objectWork;
    BossWork* w = GroboBossWorkOf(task);
    if (o->nextAction == 0) {
        GroboShotsLeft(w) = 12;
        CollisionEnableShape(task, 3);
        QvTimer(task) = 12;
        o->nextAction = 1;
    }
    if (o->nextAction == 1) {
        if (QvTimer(task) > 0) --QvTimer(task);
        if (QvTimer(task) != 0) return;
        const int32_t i = 11 - b->core.launched;
        if (i >= 0) {
            if (Task* missile = b->work.missiles[i]) {
                const VxVector p = QvPlayer();
                const int32_t curve = 2048 - (crt::rand() * 4096) / 32768 + (o->ang.y - MoveAngleToPlayer(task, 0));
                LaunchGroboMissile(missile, p.x, p.y, p.z, curve, 2.6f);
                b->work.missiles[i] = nullptr;
            }
        }
        ++b->core.launched;
        if (GroboShotsLeft(w) > 0) --GroboShotsLeft(w);
        QvTimer(task) = uint16_t(b->core.launched % 4 == 0 ? 35 : 12);
        if (b->core.launched >= 12) {
            BlendMotionControl(w->motion, 2);
            o->flags &= uint16_t(~kQvMissilesLoaded);
            PlaySoundEffectAt(&o->pos, 11, SoundOwnerKey(task), 1, 10);
            QvTimer(task) = 60;
            o->nextAction = 2;
        }
        return;
    }
    MoveTurnToPlayer(task, 0, 512);
    if (QvTimer(task) > 0) --QvTimer(task);
    if (QvTimer(task) == 0) {
        CollisionDisableShape(task, 3);
        QvState(task, kQuorravelHover);
    }
}

void QvHover(Task* task) {
    ObjectWork* o = task->objectWork;
    BossWork* w = GroboBossWorkOf(task);
    switch (o->nextAction) {
        case 0:
            QvTimer(task) = uint16_t(w->health > 3.0f ? 300 : 60);
            CollisionEnableShape(task, 3);
            o->nextAction = 1;
            break;
        case 1:
            if (std::abs(GroboAngleDiff(MoveAngleToPlayer(task, 0), -0x4000)) > 256) o->nextAction = 2;
            if (QvTimer(task) > 0) --QvTimer(task);
            if (QvTimer(task) == 0) o->nextAction = 3;
            break;
        case 2:
            MoveTurnToPlayer(task, 0, 128);
            if (QvTimer(task) > 0) --QvTimer(task);
            if (QvTimer(task) == 0) o->nextAction = 3;
            break;
        case 3:
            if (HasMotionControlLooped(w->motion) != 0 || (w->motion->flags & kMotionCtlBlending) == 0) {
                QvTimer(task) = 40;
                o->nextAction = 4;
            }
            break;
        default:
            if (QvTimer(task) > 0) --QvTimer(task);
            if (QvTimer(task) == 0) {
                CollisionDisableShape(task, 3);
                QvState(task, kQuorravelChoose);
            }
            break;
    }
}

void QvEnergyGun(Task* task, QuorravelBlock* b) {
    ObjectWork* o = task->objectWork;
    BossWork* w = GroboBossWorkOf(task);
    switch (o->nextAction) {
        case 0:
            GroboShotsLeft(w) = uint8_t(w->health > 1.0f ? 1 : 3);
            QvTimer(task) = 300;
            if ((o->flags & kQuorravelClosePushed) != 0) {
                CameraReleaseLayer(CameraGetTopLayer(0), 0);
                o->flags &= uint16_t(~kQuorravelClosePushed);
            }
            SetGroboCameraWide();
            if (ObjectWork* pl = GroboPlayer0()) b->work.cursor3D = CreateGrobo3DCursor(task, &pl->pos, 1.0f);
            b->work.energyGun = CreateGroboEGun(task, &b->core.points[kGroboPointCannon], &o->ang);
            CollisionEnableShape(task, 3);
            o->nextAction = 1;
            break;
        case 1:
            if (Task* c = b->work.cursor3D) {
                QvTarget(task, c->objectWork->pos.x, c->objectWork->pos.z);
                MoveTurnToTarget(task, 512);
                if (b->work.energyTurret != nullptr)
                    AimGroboGun(&c->objectWork->pos, b->work.energyTurret, task, 150.0f);
            }
            if (QvTimer(task) > 0) --QvTimer(task);
            if (QvTimer(task) == 0) o->nextAction = 2;
            break;
        case 2:
            if (b->work.energyGun != nullptr && b->work.cursor3D != nullptr) {
                Grobo3DCursorWork* cw = Grobo3DCursorOf(b->work.cursor3D);
                FireGroboEGun(b->work.energyGun, cw != nullptr ? &cw->hold : nullptr,
                              &b->work.cursor3D->objectWork->pos);
            }
            o->nextAction = 3;
            break;
        case 3:
            if (GroboShotsLeft(w) > 0) --GroboShotsLeft(w);
            if (GroboShotsLeft(w) == 0) {
                QvTimer(task) = 30;
                o->nextAction = 4;
            } else {
                if (b->work.energyGun != nullptr) ChargeGroboEGun(b->work.energyGun);
                QvTimer(task) = 300;
                o->nextAction = 1;
            }
            break;
        default:
            if (b->work.energyTurret != nullptr) ReturnGroboGun(b->work.energyTurret);
            if (b->work.cursor3D != nullptr) HideGrobo3DCursor(b->work.cursor3D);
            if (QvTimer(task) > 0) --QvTimer(task);
            if (QvTimer(task) == 0) {
                QvFree(&b->work.energyGun);
                QvFree(&b->work.cursor3D);
                SetGroboCameraClose();
                if (b->work.energyTurret != nullptr) ResetGroboGun(b->work.energyTurret);
                CollisionDisableShape(task, 3);
                QvState(task, kQuorravelStrafe);
            }
            break;
    }
}

void QvHurtState(Task* task, QuorravelBlock* b) {
    ObjectWork* o = task->objectWork;
    BossWork* w = GroboBossWorkOf(task);
    MoveWork* m = GetMoveWork(task);
    const VxVector p = QvPlayer();
    const float dir = (o->flags & kQvFlyPlusX) != 0 ? 1.0f : -1.0f;
    QvReturnTurrets(b->work);
    switch (o->nextAction) {
        case 0:
            BlendMotionControl(w->motion, 3);
            o->flags |= kQvInvulnerable;
            QvTimer(task) = 90;
            Vibrate(0, 25, 1, 1);
            if (m->velocity.x > 0.0f) o->flags |= kQvFlyPlusX;
            else o->flags &= uint16_t(~kQvFlyPlusX);
            m->velocity = {0.0f, 0.0f, 0.0f};
            m->acceleration = {0.0f, 0.0f, 0.0f};
            QvFree(&b->work.gunCursor);
            QvFree(&b->work.cursor3D);
            QvFree(&b->work.energyGun);
            PlaySoundEffect(0, SoundOwnerKey(task), 1, 120);
            CollisionDisableShape(task, 3);
            o->nextAction = 1;
            break;
        case 1:
            if (QvTimer(task) > 0) --QvTimer(task);
            if (QvTimer(task) == 0) {
                if ((o->flags & kQvMissilesLoaded) != 0) {
                    QvTimer(task) = 60;
                    BlendMotionControl(w->motion, 2);
                    o->flags &= uint16_t(~kQvMissilesLoaded);
                } else {
                    QvTimer(task) = 1;
                }
                o->nextAction = 2;
            }
            break;
        case 2:
            if (QvTimer(task) > 0) --QvTimer(task);
            if (QvTimer(task) == 0) {
                QvFreeTubes(b->work);
                RestoreShapeLevels(task, kQuorravelLevels);
                if (b->work.pit != nullptr) RestoreGroboPit(b->work.pit);
                o->flags &= uint16_t(~kQvInvulnerable);
                QvTarget(task, 200.0f * dir, o->pos.z);
                o->nextAction = 3;
            }
            break;
        case 3:
            PlaySoundEffectTimedAt(SoundOwnerKey(task) + 1u, &o->pos, 6, 1, 40, 5);
            QvFly(task, 0.12f, 0.97f, 0.068f);
            if (std::fabs(o->pos.x) > 200.0f) {
                QvTarget(task, p.x, p.z > 0.0f ? 105.0f : -105.0f);
                o->nextAction = 4;
            }
            break;
        case 4:
            QvFly(task, 0.115f, 0.94f, 0.075f);
            if (m->velocity.x * o->pos.x < 0.0f) o->nextAction = 5;
            break;
        case 5:
            QvFly(task, 0.115f, 0.96f, 0.075f);
            if (std::fabs(o->pos.x) < 260.0f) {
                const float z = p.z > 0.0f ? 105.0f : -105.0f;
                const float x = std::sqrt(25600.0f - z * z) * (o->pos.x >= 0.0f ? 1.0f : -1.0f);
                QvTarget(task, x, z);
                if (w->health >= 4.0f) {
                    o->flags |= kQuorravelSkipFire;
                    QvState(task, kQuorravelChoose);
                } else {
                    o->nextAction = 6;
                }
            }
            break;
        case 6:
            QvFly(task, 0.12f, 0.97f, 0.068f);
            if (std::fabs(o->pos.x) < 250.0f) {
                CollisionDisableShape(task, 3);
                o->nextAction = 7;
            }
            break;
        case 7:
            ThrustGroboRobot(task, 0.07f, 0.96f);
            if (std::fabs(o->pos.x) < 170.0f) {
                b->core.goalPitch = o->ang.x - 1024;
                o->flags &= uint16_t(~kQvPitchDone);
                o->nextAction = 8;
            }
            break;
        default:
            if (QvTilt(task, b)) QvState(task, kQuorravelChoose);
            break;
    }
}

void QvDefeat(Task* task, QuorravelBlock* b) {
    ObjectWork* o = task->objectWork;
    BossWork* w = GroboBossWorkOf(task);
    GroboSteer* s = GroboSteerOf(task);
    QvReturnTurrets(b->work);
    if (o->nextAction == 0) {
        BlendMotionControl(w->motion, 4);
        FreeTaskWhenChildless(task);
        for (Task*& m : b->work.missiles) m = nullptr;
        b->work.cursor3D = b->work.gunCursor = b->work.pit = b->work.energyGun = nullptr;
        w->gauge = nullptr;
        w->second = nullptr;
        QvTimer(task) = 240;
        if (o->collision != nullptr && o->collision->shapeCount > 0) o->collision->shapes[0].a = 30.0f;
        b->core.settleTimer = 0;
        o->nextAction = 1;
    }
    ++b->core.settleTimer;
    if (o->nextAction == 1) {
        if (!TurnGroboAngle(&o->ang.x, 0, 128) || o->pos.y < 30.0f) {
            if (o->pos.y < 30.0f) TurnGroboAngle(&o->ang.x, int32_t(0xF000) - 0x10000, 128);
        }
        TurnGroboAngle(&o->ang.z, 0, 128);
        if (QvTimer(task) > 59) {
            s->phase[0] += 2112;
            s->phase[1] += 2560;
            s->phase[2] += 3072;
        } else {
            for (int32_t& ph : s->phase) TurnGroboAngle(&ph, 0, 128);
        }
        if (b->core.settleTimer % 35 == 0) {
            const uint8_t ch = PlaySoundEffect(1, 0, 1, 60 + (crt::rand() * 60) / 32768);
            if (ch < kSoundChannels) {
                SoundChannels[ch].pitch = int16_t(-1536 + (crt::rand() * 4608) / 32768);
                SoundChannels[ch].pan = int8_t(-32 + (crt::rand() * 64) / 32768);
                SoundChannels[ch].mode = uint16_t((SoundChannels[ch].mode & ~0x140u) | 0x280u);
            }
            if ((o->flags & kQvLanded) == 0) Vibrate(0, 25, 5, 2);
        }
        if (b->core.settleTimer % 5 == 0) {
            const VxVector& c = b->core.points[kGroboPointCockpit];
            const float r1 = float(crt::rand()) / 32768.0f;
            const float r2 = float(crt::rand()) / 32768.0f;
            const float r3 = float(crt::rand()) / 32768.0f;
            const VxVector at{c.x + (2.0f * r1 - 1.0f) * 10.0f, c.y + (2.0f * r2 - 1.0f) * 20.0f,
                              c.z + (2.0f * r3 - 1.0f) * 10.0f};
            const VxVector up{0.0f, 0.3f, 0.0f};
            SpawnExplosionParticle(&at, &up, 8.0f);
        }
        if (QvTimer(task) > 0) --QvTimer(task);
        if (QvTimer(task) == 0) {
            if (!b->core.cleared) {
                b->core.cleared = true;
                StageClear(0);
            }
            PlayerControlEnabled[0] = 0;
            o->nextAction = 2;
        }
    } else if (GroboStageCleared()) {
        o->pos.x = -85.0f;
        o->ang.y = 0xA000;
    }
    if (b->core.settleTimer % 5 == 0) {
        SmokePointParams params{3, VxAngle3{0, 0, 0}, b->core.points[kGroboPointCockpit]};
        const VxVector points[3] = {{0, 0, 0}, {4, 2, 0}, {-4, 2, 0}};
        SpawnSmokeAtPoints(&params, points);
    }
}

}  // namespace

int32_t CreateBossQuorravel(const VxVector* setPosition) {
    Task* task = CreateTask(2, &BossQuorravelExec, "BossQuorravelExec");
    if (task == nullptr) return 0;
    if (task->objectWork == nullptr) task->objectWork = AllocObjectWork();
    BossWork* w = task->objectWork != nullptr ? CreateBossWork(task, 1) : nullptr;
    GroboRobotData data{};
    void* extra = nullptr;
    if (w != nullptr && TakeGroboRobotData(2, 5, &data)) extra = AllocBossExtraWork(w, sizeof(QuorravelBlock));
    if (extra == nullptr) {
        if (w != nullptr) FreeBossWork(task);
        task->exec = &FreeTask;
        return 0;
    }
    auto* b = static_cast<QuorravelBlock*>(extra);
    b->core.robot = 2;
    b->core.slot = &BossQuorravelTask;
    b->core.data = data;
    b->core.silhouetteRange = 100.0f;
    InitMotionControl(w->motion, data.motions);
    SetMotionControl(w->motion, 0);
    b->core.gunNode = GroboTreeNode(data.tree, data.model != nullptr ? data.model->gunNode : -1);
    b->core.cannonNode = GroboTreeNode(data.tree, data.model != nullptr ? data.model->cannonNode : -1);
    b->work.machineGun = CreateGroboGun(b->core.gunNode, &b->core.points[kGroboPointGunFire]);
    if (b->work.machineGun != nullptr) SetGroboGunLimits(&kGroboGunLimitsA, b->work.machineGun);
    b->work.energyTurret = CreateGroboGun(b->core.cannonNode, &b->core.points[kGroboPointCannon]);
    if (b->work.energyTurret != nullptr) SetGroboGunLimits(&kGroboGunLimitsB, b->work.energyTurret);
    ObjectWork* o = task->objectWork;
    const VxVector at = setPosition != nullptr ? *setPosition : VxVector{170.0f, 0.0f, 0.0f};
    o->pos = {at.x, at.y + kQuorravelRaise, at.z};
    o->ang.y = -0x4000;
    ResetBossQuorravel(task);
    if (MoveWork* m = GetMoveWork(task)) m->gravity = -0.03f;
    CollisionInit(task, kQuorravelShapes, 7, 3);
    if (o->collision != nullptr) o->collision->flags &= uint16_t(~0x40u);
    b->work.pit = CreateGroboPit(task, 2, &b->work.pitPosition, &b->work.pitAngles, 200.0f);
    PlayerControlEnabled[0] = 0;
    task->display = &DisplayBossQuorravel;
    task->destructor = &FreeBossQuorravel;
    task->preDisplay = &PreDisplayBossQuorravel;
    InitTopDownProjectionTarget(kGroboSilhouetteSize, &b->core.silhouette);
    b->work.silhouette = b->core.silhouette.texture;
    b->work.light = GroboSilhouetteLight8{{b->core.silhouette.texture, 0, 0, 1.0f, 1.0f, 0, -1}, 0};
    UpdateGroboPoints(task, &b->core);
    BossQuorravelTask = task;
    return 1;
}

void ResetBossQuorravel(Task* task) {
    QuorravelBlock* b = QvBlock(task);
    BossWork* w = GroboBossWorkOf(task);
    if (b == nullptr || w == nullptr) return;
    ObjectWork* o = task->objectWork;
    o->action = kQuorravelIntro;
    o->nextAction = 0;
    o->spare = 0;
    w->health = 5.0f;
    b->work.pitPosition = o->pos;
    o->flags &= uint16_t(~kQvLanded);
    o->kind = 6;
    for (Task*& m : b->work.missiles) m = nullptr;
    b->work.cursor3D = b->work.gunCursor = b->work.energyGun = nullptr;
    b->work.lastDistance = 0.0f;
    SetMotionControl(w->motion, 0);
}

void SteerBossQuorravel(Task* task, float gain) { SteerGroboRobot(task, gain, kGroboSteerFlyer, false); }

void BossQuorravelExec(Task* task) {
    QuorravelBlock* b = QvBlock(task);
    BossWork* w = GroboBossWorkOf(task);
    if (b == nullptr || w == nullptr) return;
    ObjectWork* o = task->objectWork;
    GroboSteer* s = GroboSteerOf(task);
    MoveWork* m = GetMoveWork(task);
    if (ObjectFreezeFlag != 0) return;
    UpdateGroboPoints(task, &b->core);
    if (MiniEventActive != 0) {
        s->phase[0] += 1056;
        s->phase[1] += 1280;
        s->phase[2] += 1536;
        StepMotionControl(w->motion);
        MoveIntegrate(task);
        QvJets(task, b);
        QvPlacePit(task, b);
        return;
    }
    QvEngine(task, b);
    SetBossTargetPoint(w, o->pos, VxVector{0.0f, 5.0f, 0.0f});
    switch (o->action) {
        case kQuorravelIntro: QvIntro(task, b); break;
        case kQuorravelChoose: QvChoose(task); break;
        case kQuorravelStrafe: QvStrafe(task, b); break;
        case kQuorravelTurnBack: QvTurnBack(task); break;
        case kQuorravelApproach: QvApproach(task, b); break;
        case kQuorravelHover: QvHover(task); break;
        case kQuorravelVolley: QvVolley(task, b); break;
        case kQuorravelEnergyGun: QvEnergyGun(task, b); break;
        case kQuorravelHurt: QvHurtState(task, b); break;
        case kQuorravelDefeat: QvDefeat(task, b); break;
        default: break;
    }
    if (o->action != kQuorravelDefeat) {
        s->phase[0] += 1056;
        s->phase[1] += 1280;
        s->phase[2] += 1536;
        b->sway += 0.03f;
    }
    // The jets hold the gunship up against its gravity until it is defeated.
    if (o->action != kQuorravelDefeat) m->acceleration.y += 0.03f;
    StepMotionControl(w->motion);
    MoveIntegrate(task);
    if (o->pos.z < -125.0f) o->pos.z = -125.0f;
    if (o->pos.z > 125.0f) o->pos.z = 125.0f;
    if (o->pos.y < 8.5f && m->velocity.y < 0.0f) {
        o->pos.y = 8.5f;
        m->velocity.y = 0.0f;
        if ((o->flags & kQvLanded) == 0) {
            SmokeRingParams ring{16, 10.0f, 15.0f, VxVector{0.1f, 0.02f, 0.1f}};
            SpawnSmokeRing(&ring, &o->pos);
            StartGroboLandingShake(&o->pos);
            PlaySoundEffectTimed(15, SoundOwnerKey(task), 1, 120, 120);
            o->flags |= kQvLanded;
            Vibrate(0, 25, 10, 4);
        }
    }
    if (o->action != kQuorravelDefeat) {
        if (w->health == 1.0f) RepeatSoundEffect19(105, SoundOwnerKey(task));
        const ObjectWork* pl = GroboPlayer0();
        if (pl != nullptr && pl->action == 59 && CameraGetTopLayer(0) < 15 && (o->flags & kQuorravelClosePushed) == 0) {
            const int32_t layer = CameraGetTopLayer(0) + 1;
            CameraSetMode(0, layer, 3);
            CameraSetAdjust(layer, 0, 8);
            o->flags |= kQuorravelClosePushed;
        } else if ((pl == nullptr || pl->action != 59) && (o->flags & kQuorravelClosePushed) != 0) {
            CameraReleaseLayer(CameraGetTopLayer(0), 0);
            o->flags &= uint16_t(~kQuorravelClosePushed);
        }
        QvJets(task, b);
        o->flags &= uint16_t(~0x2000u);
        QvPlacePit(task, b);
        QvHurt(task, b);
    }
    const bool landedDefeat = o->action == kQuorravelDefeat && (o->flags & kQvLanded) != 0;
    RegisterGroboShapes(task, &b->core, kQuorravelShapes, 7, true, landedDefeat ? 25.0f : 0.0f);
}

void DisplayBossQuorravel(Task* task) {
    QuorravelBlock* b = QvBlock(task);
    const GroboSteer* s = GroboSteerOf(task);
    if (b == nullptr || s == nullptr) return;
    const ObjectWork* o = task->objectWork;
    GroboPose pose{o->pos, o->ang.y, o->ang.x, o->ang.z, 35.0f + 0.5f * vxSin(s->phase[1])};
    pose.bank -= crt::FloatToInt(0.75f * vxSin(s->phase[2]) * kDegreesToAngleF);
    pose.pitch -= crt::FloatToInt(0.4f * vxSin(s->phase[0]) * kDegreesToAngleF);
    const bool blink = (o->flags & kQvInvulnerable) != 0 && o->character <= 4;
    DrawGroboRobot(task, &b->core, pose, blink, true);
}

void PreDisplayBossQuorravel(Task* task) {
    QuorravelBlock* b = QvBlock(task);
    const GroboSteer* s = GroboSteerOf(task);
    if (b == nullptr || s == nullptr) return;
    const ObjectWork* o = task->objectWork;
    GroboPose pose{o->pos, o->ang.y, o->ang.x, o->ang.z, 35.0f + 0.9f * vxSin(s->phase[1])};
    DrawGroboSilhouette(task, &b->core, pose, &b->work.projection, &b->work.light.light);
}

void FreeBossQuorravel(Task* task) {
    if (QuorravelBlock* b = QvBlock(task)) {
        ReleaseTopDownProjectionTarget(&b->core.silhouette);
        RemovePointLightsProjectedBy(&b->core.silhouette.projection);
        b->work.silhouette = nullptr;
        StopOwnerSoundEffects(SoundOwnerKey(task));
        StopOwnerSoundEffects(SoundOwnerKey(task) + 1u);
        const bool treeWritable = GroboTreeWritable(&b->core);
        for (GroboGun** g : {&b->work.machineGun, &b->work.energyTurret}) {
            if (*g == nullptr) continue;
            if (treeWritable) ResetGroboGun(*g);
            FreeGroboGun(*g);
            *g = nullptr;
        }
        if (BossQuorravelTask == task) BossQuorravelTask = nullptr;
    }
    StopAllVoices();
    if (BossWork* w = GroboBossWorkOf(task)) EndGroboAdxFor(&w->health);
    FreeBossWork(task);
}

QuorravelWork* QuorravelWorkOf(Task* task) {
    QuorravelBlock* b = QvBlock(task);
    return b != nullptr ? &b->work : nullptr;
}
