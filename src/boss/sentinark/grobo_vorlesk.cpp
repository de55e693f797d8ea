// Vorlesk and the walking robots' shared state machine: see grobo_vorlesk.h
// and grobo_robot.h. Tundrel (grobo_tundrel.cpp) runs the same machine with
// its own profile.
#include "src/boss/sentinark/grobo_vorlesk.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "platform/crt.h"
#include "platform/win_debug.h"
#include "port/vx_angle.h"
#include "port/vx_motionctl.h"
#include "port/vx_pointlight.h"
#include "src/boss/common/boss_common.h"
#include "src/boss/sentinark/grobo_energy.h"
#include "src/boss/sentinark/grobo_gun.h"
#include "src/boss/sentinark/grobo_missile.h"
#include "src/boss/sentinark/grobo_parts_b.h"
#include "src/boss/sentinark/grobo_tundrel.h"
#include "src/boss/sentinark/sentinark.h"
#include "src/camera/camera.h"
#include "src/kernel/sequence.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/object/ef_particles.h"
#include "src/object/ef_tint.h"
#include "src/player/move_work.h"
#include "src/player/player.h"
#include "src/player/player_input.h"
#include "src/player/player_service.h"
#include "src/player/stage_clear.h"
#include "src/sound/adx.h"
#include "src/sound/sound.h"

Task* BossVorleskTask = nullptr;

namespace {

constexpr uint16_t kWalkerStanding = 0x1;
constexpr uint16_t kWalkerInvulnerable = 0x4;
constexpr uint16_t kWalkerPodsOpen = 0x100;
constexpr uint16_t kWalkerGunMode = 0x200;
constexpr uint16_t kWalkerTiltStep = 0x400;
constexpr uint16_t kWalkerMovingPlusX = 0x800;

// The shapes of Vorlesk's body: class mask 0x71, flags 0x600 (shape 7
// 0x2618: it starts disabled), defence level 3.
constexpr uint8_t VkStrength(uint8_t attack) { return uint8_t(attack | (3u << 2)); }
constexpr CollisionShape VkShape(uint8_t form, VxVector c, float a, float b, float cc, uint8_t attack,
                                 uint32_t flags = 0x600) {
    return CollisionShape{0, form, 0x71, VkStrength(attack), flags, c, a, b, cc, 0, 0, 0};
}
const CollisionShape kVorleskShapes[9] = {
    VkShape(kShapeSphere, {0, 2, -2}, 14, 0, 0, 1),    VkShape(kShapeBox, {0, 17, -8}, 20, 8, 8, 1),
    VkShape(kShapeCylinder, {0, 0, -12}, 9, 18, 0, 1), VkShape(kShapeCylinder, {0, 0, -12}, 9, 18, 0, 1),
    VkShape(kShapeSphere, {0, 0, 0}, 10, 0, 0, 1),     VkShape(kShapeSphere, {0, 0, 0}, 10, 0, 0, 1),
    VkShape(kShapeSphere, {0, -10, -8}, 17, 0, 0, 1),  VkShape(kShapeCylinder, {0, -40, -8}, 12, 25, 0, 0, 0x2618),
    VkShape(kShapeSphere, {0, -5, -8}, 15, 0, 0, 3),
};
const uint8_t kVorleskLevels[9][2] = {{1, 3}, {1, 3}, {1, 3}, {1, 3}, {1, 3}, {1, 3}, {1, 3}, {0, 3}, {3, 3}};

// The 12 tubes when the stage data has no table: both sides in turn.
const GroboTubeRow kWalkerDefaultTubes[16] = {{0, 0}, {0, 2}, {1, 0}, {1, 2}, {0, 1}, {0, 3}, {1, 1}, {1, 3},
                                              {0, 0}, {0, 2}, {1, 0}, {1, 2}, {0, 1}, {0, 3}, {1, 1}, {1, 3}};

// Vorlesk's block: its record, then the shared core and the part pointers.
struct VorleskBlock {
    VorleskWork work;
    GroboRobotCore core;
    GroboWalkerParts parts;
};

// A walker's block starts with its own record; the core follows at a fixed
// place of each kind's block.
struct TundrelBlockView {
    TundrelWork work;
    GroboRobotCore core;
    GroboWalkerParts parts;
};

void SetState(Task* task, uint8_t state) {
    ObjectWork* o = task->objectWork;
    o->action = state;
    o->nextAction = 0;
    o->spare = 0;
    if (GroboRobotCore* core = GroboWalkerCore(task)) {
        core->settleTimer = 0;
        core->step2 = 0;
        core->reachedGoalPitch = false;
    }
}

// The state's timer: the 16-bit word after the flags.
uint16_t& Timer(Task* task) { return task->objectWork->spare; }

MoveWork* Move(Task* task) { return GetMoveWork(task); }

void FreeChild(Task** slot) {
    if (slot == nullptr || *slot == nullptr) return;
    FreeTask(*slot);
    *slot = nullptr;
}

void Hover(Task* task) {
    if ((task->objectWork->flags & kWalkerStanding) == 0)
        if (MoveWork* m = Move(task)) m->acceleration.y += 0.05f;
}

void SetTarget(Task* task, float x, float z) {
    if (MoveWork* m = Move(task)) {
        m->target.x = x;
        m->target.z = z;
    }
}

float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

VxVector PlayerPos() {
    const ObjectWork* p = GroboPlayer0();
    return p != nullptr ? p->pos : VxVector{};
}

void SmokeRing(int8_t count, float radius, float size, VxVector velocity, const VxVector& at) {
    SmokeRingParams params{count, radius, size, velocity};
    SpawnSmokeRing(&params, &at);
}

void Jets(Task* task, float scale) {
    const VxVector v{scale, scale, scale};
    if (GroboWalkerCore(task) != nullptr && GroboWalkerCore(task)->robot == 0) BurnBossTundrelJets(task, &v);
    else BurnBossVorleskJets(task, &v);
}

bool SpringToHover(Task* task) {
    MoveWork* m = Move(task);
    ObjectWork* o = task->objectWork;
    const float e = Clamp(o->pos.y - 10.0f, -3.0f, 3.0f);
    m->velocity.y *= 0.8f;
    m->acceleration.y -= 0.02f * e;
    if (std::fabs(e) < 0.05f && std::fabs(m->velocity.y) < 0.05f) {
        o->pos.y = 10.0f;
        m->velocity.y = 0.0f;
        m->acceleration.y = 0.0f;
        return true;
    }
    return false;
}

void ReturnGuns(GroboWalkerParts* parts) {
    if (parts->machineGun != nullptr && *parts->machineGun != nullptr) ReturnGroboGun(*parts->machineGun);
    if (parts->cannon != nullptr && *parts->cannon != nullptr) ReturnGroboGun(*parts->cannon);
}

void FreeTubeMissiles(GroboWalkerParts* parts) {
    for (int i = 0; i < parts->missileSlots; ++i) FreeChild(&parts->missiles[i]);
}

void MakeHarmful(Task* task) {
    GroboRobotCore* core = GroboWalkerCore(task);
    if (core == nullptr) return;
    RestoreShapeLevels(task, core->profile->levels);
    if (*core->parts->pit != nullptr) RestoreGroboPit(*core->parts->pit);
    task->objectWork->flags &= uint16_t(~kWalkerInvulnerable);
}

void FreeAttackParts(GroboWalkerParts* parts) {
    FreeChild(parts->gunCursor);
    if (parts->cursor3D != nullptr) FreeChild(parts->cursor3D);
    if (parts->energyGun != nullptr) FreeChild(parts->energyGun);
}

void SetCameraNearFlag(Task* task) {
    CameraBossPointWork* cam = CameraBossPointRunning[0];
    if (cam == nullptr) return;
    const ObjectWork* p = GroboPlayer0();
    const bool near =
        p != nullptr && (p->flags & 0x1) != 0 && GroboHorizontalDistance(p->pos, task->objectWork->pos) < 100.0f;
    cam->request.hold = near ? 1 : 0;
}

void Explosions(Task* task, float spread) {
    const ObjectWork* o = task->objectWork;
    const float r1 = float(crt::rand()) / 32768.0f;
    const float r2 = float(crt::rand()) / 32768.0f;
    const float r3 = float(crt::rand()) / 32768.0f;
    const VxVector at{o->pos.x + (r1 * 2.0f - 1.0f) * spread, o->pos.y + 20.0f + (r2 * 2.0f - 1.0f) * spread,
                      o->pos.z + (r3 * 2.0f - 1.0f) * spread};
    const VxVector up{0.0f, 0.3f, 0.0f};
    SpawnExplosionParticle(&at, &up, 8.0f);
}

void RisingSmoke(Task* task) {
    GroboRobotCore* core = GroboWalkerCore(task);
    const ObjectWork* o = task->objectWork;
    SmokePointParams params{3, o->ang, core->points[kGroboPointCockpit]};
    const VxVector points[3] = {{0, 0, 0}, {4, 2, 0}, {-4, 2, 0}};
    params.angles = VxAngle3{0, 0, 0};
    SpawnSmokeAtPoints(&params, points);
}

void Crackle() {
    const int32_t pitch = -1536 + (crt::rand() * 4608) / 32768;
    const uint8_t ch = PlaySoundEffect(1, 0, 1, 60 + (crt::rand() * 60) / 32768);
    if (ch < kSoundChannels) {
        SoundChannels[ch].pitch = int16_t(pitch);
        SoundChannels[ch].mode = uint16_t((SoundChannels[ch].mode & ~0x100u) | 0x200u);
    }
}

void EngineSounds(Task* task, GroboRobotCore* core) {
    const GroboWalkerProfile& p = *core->profile;
    ObjectWork* o = task->objectWork;
    if ((o->flags & kWalkerStanding) != 0 || o->action == p.defeatAir) {
        *core->parts->lastDistance = 0.0f;
        return;
    }
    MoveWork* m = Move(task);
    const float speed = vxVectorLength(&m->velocity);
    const float hspeed = std::sqrt(m->velocity.x * m->velocity.x + m->velocity.z * m->velocity.z);
    const VxVector player = PlayerPos();
    const VxVector d3{player.x - o->pos.x, player.y - o->pos.y, player.z - o->pos.z};
    const float d = vxVectorLength(&d3);
    const uint32_t key = SoundOwnerKey(task);
    int32_t v4 = crt::FloatToInt(15.0f - p.engineVolumeFactor * speed);
    if (v4 < -40) v4 = -40;
    PlaySoundEffectTimedAt(key, &o->pos, 4, 1, v4, 5);
    int32_t pitch4 = crt::FloatToInt(-4096.0f + 1536.0f * speed);
    if (pitch4 > 4096) pitch4 = 4096;
    int32_t v6 = crt::FloatToInt(60.0f * hspeed + p.engine6Offset);
    if (v6 > 120) v6 = 120;
    const bool play6 = v6 > -100;
    if (play6) PlaySoundEffectTimedAt(key, &o->pos, 6, 1, v6, 5);
    const float last = *core->parts->lastDistance;
    int32_t pitch6 = crt::FloatToInt((last - d) * p.dopplerFactor);
    if (pitch6 > 0x2000) pitch6 = 0x2000;
    if (pitch6 < -0x2000) pitch6 = -0x2000;
    SetGroboEnginePitches(key, pitch4, pitch6, last != 0.0f);
    if (play6) SetSoundEffectAutoPan(key, 6);
    *core->parts->lastDistance = d;
}

void HurtTest(Task* task, GroboRobotCore* core) {
    const GroboWalkerProfile& p = *core->profile;
    ObjectWork* o = task->objectWork;
    BossWork* w = GroboBossWorkOf(task);
    Task* pit = *core->parts->pit;
    const bool blockedByFlag = p.robot == 0 && (o->flags & kTundrelNotHittable) != 0;
    const bool damaged = pit != nullptr && CollisionIsDamaged(pit) != 0;
    if (damaged && (o->flags & kWalkerInvulnerable) == 0 && !blockedByFlag) {
        const VxVector knock = (p.robot == 1 && (o->flags & kWalkerStanding) == 0) ? p.hitKnock : p.standingHitKnock;
        VxAngle3 a{0, o->ang.y + 0x8000, 0};
        KnockPlayerBack(&knock, &a, 0, 60);
        if (o->action != p.stunned && o->action != p.defeatGround) {
            w->health -= 1.0f;
            MakeRobotBodyHarmless(task);
            if (pit != nullptr) DisableGroboPit(pit);
            if (w->health > 0.0f) {
                if ((o->flags & kWalkerStanding) != 0) {
                    SetState(task, p.stunned);
                } else {
                    if (p.energyGun != 0 && o->action == p.energyGun) SetGroboCameraClose();
                    SetState(task, p.hit);
                }
            } else {
                o->flags &= uint16_t(~kWalkerInvulnerable);
                SetState(task, o->pos.y < 5.0f ? p.defeatGround : p.defeatAir);
            }
            o->character = 0;
        }
        return;
    }
    Task* toucher = CollisionNextPlayerHitTask(task);
    if (toucher != nullptr && toucher == PlayerTasks[0]) {
        const ObjectWork* pl = GroboPlayer0();
        const bool flagSet = pl != nullptr && (pl->flags & 0x100) != 0;
        if (flagSet == p.touchNeedsFlag && (o->flags & kWalkerInvulnerable) == 0 && pl != nullptr) {
            const VxVector knock{-1.0f, 1.0f, 0.0f};
            VxAngle3 a{0, pl->ang.y + 0x8000, 0};
            KnockPlayerBack(&knock, &a, 0, 60);
        }
    }
}

// ---- States

void WalkerIntro(Task* task) {
    GroboRobotCore* core = GroboWalkerCore(task);
    const GroboWalkerProfile& p = *core->profile;
    ObjectWork* o = task->objectWork;
    BossWork* w = GroboBossWorkOf(task);
    if (o->nextAction == 0) {
        static CameraBossInitRequest request;
        request = {0.6666f, o->ang.y + 0xA000, &w->target, 100.0f, 60.0f, 0x471C};
        CameraStartBossInit(&request, 0);
        o->flags |= kWalkerStanding;
        if (ObjectWork* pl = GroboPlayer0()) {
            pl->pos = p.introPlayerMirrors ? VxVector{-o->pos.x, 0.0f, 0.0f} : p.introPlayer;
        }
        PlayerControlEnabled[0] = 0;
        w->gauge = CreateBossPowerGauge(task, &w->health);
        w->second = CreateGroboTitle(task, p.robot, &p.titlePosition);
        Timer(task) = 450;
        CreateGroboAdx(p.robot, &w->health);
        if (p.robot == 0) BlendMotionControl(w->motion, 6);
        o->nextAction = 1;
    }
    const uint16_t t = Timer(task);
    if (p.alarmAtOne && t > 115 && t < 420) RepeatSoundEffect19(115, SoundOwnerKey(task));
    if (t > 0) Timer(task) = uint16_t(t - 1);
    if (Timer(task) == 0) {
        const int32_t top = CameraGetTopLayer(0);
        CameraReleaseLayer(top, 0);
        CameraSetAdjust(CameraGetTopLayer(0), 0, kCameraAdjustNone);
        CameraBossPointRequest request{};
        request.point = &w->target;
        request.distance = 30.0f;
        request.height = 15.0f;
        request.adjust = 10;
        request.collision = 1;
        request.lookAround = 0;
        request.lean = 0.5f;
        request.targetRaise = 10.0f;
        request.hold = 0;
        CameraStartBossPoint(0, &request);
        PlayerControlEnabled[0] = 1;
        FreeChild(&w->second);
        CreateBossRetryHint(3, 0, task);
        if (p.robot == 0) o->flags |= kTundrelNotHittable;
        SetState(task, p.takeOff);
    }
}

void WalkerTakeOff(Task* task) {
    GroboRobotCore* core = GroboWalkerCore(task);
    const GroboWalkerProfile& p = *core->profile;
    ObjectWork* o = task->objectWork;
    BossWork* w = GroboBossWorkOf(task);
    MoveWork* m = Move(task);
    GroboSteer* s = GroboSteerOf(task);
    const VxVector smokeVelocity{0.2f, 0.05f, 0.2f};
    switch (o->nextAction) {
        case 0:
            SetTarget(task, o->pos.x, 0.0f);
            s->phase[0] = s->phase[1] = s->phase[2] = 0;
            core->smokeCounter = 0;
            CollisionEnableShape(task, 8 < p.shapeCount ? 8 : p.shapeCount - 1);
            CreateGroboTakeoff(task);
            BlendMotionControl(w->motion, 0);
            o->nextAction = 1;
            break;
        case 1:
            s->jetScale += 0.05f;
            if (s->jetScale > 1.5f) s->jetScale = 1.5f;
            Jets(task, s->jetScale);
            if (GroboMotionEnded(w->motion, 0)) {
                m->acceleration.y += 0.8f;
                BlendMotionControl(w->motion, 1);
                SmokeRing(8, 5.0f, 10.0f, smokeVelocity, o->pos);
                if ((o->flags & kWalkerInvulnerable) != 0) {
                    if (p.robot == 0) RestoreBossTundrelShapes(task);
                    else RestoreBossVorleskShapes(task);
                }
                StartGroboTakeoff();
                core->smokeCounter = 1;
                o->nextAction = 2;
            }
            break;
        case 2:
            m->acceleration.y = 0.95f * m->acceleration.y - 0.002f;
            m->velocity.y *= 0.9f;
            Jets(task, s->jetScale);
            if (m->velocity.y < 0.0f) o->nextAction = 3;
            break;
        case 3:
            Jets(task, s->jetScale);
            s->phase[0] += 528;
            s->phase[1] += 592;
            MoveTurnToPlayer(task, 0, 64);
            if (SpringToHover(task)) {
                Timer(task) = 30;
                o->nextAction = 4;
            }
            break;
        case 4:
            Jets(task, s->jetScale);
            m->velocity.x = o->pos.x > 0.0f ? -0.01f : 0.01f;
            if (Timer(task) > 0) --Timer(task);
            if (GroboMotionEnded(w->motion, 2) || (Timer(task) == 0 && !GroboMotionIs(w->motion, 2))) {
                BlendMotionControl(w->motion, 3);
                o->flags &= uint16_t(~kWalkerGunMode);
                if (p.robot == 0) {
                    GroboSweepsLeft(w) = 3;
                    SetState(task, p.sweep);
                } else if (w->health >= 4.0f) {
                    GroboSweepsLeft(w) = 2;
                    SetState(task, p.sweep);
                } else {
                    SetState(task, p.energyGun);
                }
            }
            break;
        default: break;
    }
    // The jump's motion ends: the hover takes over (whichever step runs).
    if (o->nextAction >= 2 && GroboMotionEnded(w->motion, 1)) {
        o->flags &= uint16_t(~kWalkerStanding);
        BlendMotionControl(w->motion, 2);
    }
    if (p.robot == 0 && o->pos.y > 5.0f) o->flags &= uint16_t(~kTundrelNotHittable);
    // The rising smoke of the take-off.
    if (core->smokeCounter >= 1 && core->smokeCounter < 15) {
        if (core->smokeCounter % 5 == 0) {
            SmokeRing(8, 5.0f, 10.0f, smokeVelocity, o->pos);
            SmokeRing(4, 5.0f, 5.0f, smokeVelocity, o->pos);
        }
        ++core->smokeCounter;
    }
}

void WalkerSweep(Task* task) {
    GroboRobotCore* core = GroboWalkerCore(task);
    const GroboWalkerProfile& p = *core->profile;
    GroboWalkerParts* parts = core->parts;
    ObjectWork* o = task->objectWork;
    BossWork* w = GroboBossWorkOf(task);
    MoveWork* m = Move(task);
    const bool gunMode = (o->flags & kWalkerGunMode) != 0;
    const VxVector player = PlayerPos();
    if (o->nextAction == 0) {
        if (gunMode && *parts->gunCursor == nullptr) {
            GroboCursorParams cp{40.0f, 32, {0, 0x1400, 0x1800, 0, -0x1400, -0xC00}, &core->points[kGroboPointGunFire]};
            *parts->gunCursor = CreateGroboCursor(&cp, task);
            if (Task* cursor = *parts->gunCursor) {
                GroboGunFireParams fire{2, &core->points[kGroboPointGunFire], &cursor->objectWork->pos, &m->velocity};
                CreateGroboGunFire(&fire, cursor);
                cursor->objectWork->action = kGroboCursorTracking;
            }
        }
        CollisionDisableShape(task, 7);
        core->smokeCounter = 0;
        PlaySoundEffectTimedAt(SoundOwnerKey(task) + 1u, &o->pos, 6, 1, 60, 80);
        o->nextAction = 1;
    }
    if (o->nextAction == 1) {
        SetTarget(task, player.x, Clamp(player.z, -p.sweepZClamp, p.sweepZClamp));
        const bool farSide = p.sweepFarSide > 0.0f && ((m->velocity.x > 0.0f && o->pos.x > p.sweepFarSide) ||
                                                       (m->velocity.x < 0.0f && o->pos.x < -p.sweepFarSide));
        if (std::fabs(player.x - o->pos.x) < p.sweepNear || farSide) {
            m->target.z = 0.0f;
            o->nextAction = 2;
        }
    } else if (o->nextAction == 2) {
        const float dir = m->velocity.x > 0.0f ? 1.0f : -1.0f;
        m->target.x = dir * p.sweepTarget;
        if (gunMode && *parts->gunCursor != nullptr && (player.x - o->pos.x) * dir < 0.0f)
            (*parts->gunCursor)->objectWork->action = kGroboCursorAhead;
        if (o->pos.x * dir > p.sweepEnd) {
            FreeChild(parts->gunCursor);
            if (*parts->machineGun != nullptr) ResetGroboGun(*parts->machineGun);
            if (GroboSweepsLeft(w) > 0) --GroboSweepsLeft(w);
            SetState(task, p.turnBack);
            return;
        }
    }
    if (gunMode) {
        ThrustGroboRobot(task, p.sweepGunThrust, p.sweepGunDrag);
        SteerGroboRobot(task, p.sweepGunGain, kGroboSteerWalker, true);
        if (*parts->gunCursor != nullptr && *parts->machineGun != nullptr) {
            VxAngle3 a = (*parts->gunCursor)->objectWork->ang;
            a.z += 4096;
            SetGroboGunAngles(&a, *parts->machineGun);
        }
    } else {
        ThrustGroboRobot(task, p.sweepThrust, p.sweepDrag);
        SteerGroboRobot(task, p.sweepGain, kGroboSteerWalker, true);
    }
    Jets(task, 1.0f);
    SetCameraNearFlag(task);
}

void WalkerTurnBack(Task* task) {
    GroboRobotCore* core = GroboWalkerCore(task);
    const GroboWalkerProfile& p = *core->profile;
    ObjectWork* o = task->objectWork;
    BossWork* w = GroboBossWorkOf(task);
    MoveWork* m = Move(task);
    const VxVector player = PlayerPos();
    const bool sweepsLeft = GroboSweepsLeft(w) > 0;
    float z = 0.0f;
    if (sweepsLeft || p.robot == 0) {
        z = Clamp(player.z, -p.turnZClamp, p.turnZClamp);
        if (p.robot == 0) z = player.z;
        const bool outer =
            (o->pos.z > p.turnOuter && player.z > o->pos.z) || (o->pos.z < -p.turnOuter && player.z < o->pos.z);
        if (outer) z = p.turnFactor * o->pos.z;
    }
    SetTarget(task, player.x, z);
    ThrustGroboRobot(task, p.turnThrust, p.turnDrag);
    SteerGroboRobot(task, p.turnGain, kGroboSteerWalker, true);
    Jets(task, 1.0f);
    if (m->velocity.x * o->pos.x < 0.0f && std::fabs(o->pos.x) < p.turnEnd) {
        if (sweepsLeft) {
            o->flags |= kWalkerGunMode;
            SetState(task, p.sweep);
        } else {
            SetState(task, p.land);
        }
    }
}

// The approach of the landing and of the hit in flight: true once the robot
// stands within the second threshold (thrust stopped, the goals taken).
bool Approach(Task* task, int32_t* step) {
    GroboRobotCore* core = GroboWalkerCore(task);
    const GroboWalkerProfile& p = *core->profile;
    ObjectWork* o = task->objectWork;
    const float d = p.landByRadius ? std::sqrt(o->pos.x * o->pos.x + o->pos.z * o->pos.z) : std::fabs(o->pos.x);
    SetTarget(task, 0.0f, 0.0f);
    if (*step == 0) {
        ThrustGroboRobot(task, p.landThrust1, p.landDrag1);
        SteerGroboRobot(task, p.landGain, kGroboSteerWalker, true);
        if (d < p.landFirst) {
            CollisionEnableShape(task, 7);
            *step = 1;
        }
        return false;
    }
    ThrustGroboRobot(task, p.landThrust2, p.landDrag2);
    SteerGroboRobot(task, p.landGain, kGroboSteerWalker, true);
    if (d < p.landSecond) {
        core->goalHeading = MoveAngleToPlayer(task, 0);
        core->goalPitch = o->ang.x - 0x400;
        core->reachedGoalPitch = false;
        return true;
    }
    return false;
}

// Speed halved, pitch to the goal and back: true once level again.
bool Tilt(Task* task) {
    GroboRobotCore* core = GroboWalkerCore(task);
    ObjectWork* o = task->objectWork;
    MoveWork* m = Move(task);
    m->velocity.x *= 0.5f;
    m->velocity.z *= 0.5f;
    if (std::sqrt(m->velocity.x * m->velocity.x + m->velocity.z * m->velocity.z) < 0.005f)
        m->velocity.x = m->velocity.z = 0.0f;
    const int32_t step = core->profile->tiltStep;
    if (!core->reachedGoalPitch) {
        if (TurnGroboAngle(&o->ang.x, core->goalPitch, step)) core->reachedGoalPitch = true;
        return false;
    }
    return TurnGroboAngle(&o->ang.x, 0, step);
}

void LoadMissiles(Task* task, GroboRobotCore* core) {
    const GroboWalkerProfile& p = *core->profile;
    GroboWalkerParts* parts = core->parts;
    BossWork* w = GroboBossWorkOf(task);
    int32_t count = 12;
    if (p.robot == 0) {
        const int32_t h = crt::FloatToInt(w->health);
        count = h >= 4 ? 8 : (h >= 2 ? 12 : 16);
    }
    if (count > parts->missileSlots) count = parts->missileSlots;
    const GroboTubeRow* tubes = core->data.tubes != nullptr ? core->data.tubes : kWalkerDefaultTubes;
    for (int32_t i = 0; i < count; ++i) {
        const GroboTubeRow& t = tubes[i % 16];
        VxVector* at = &core->points[kGroboPointTube0 + (t.side & 1) * 4 + (t.tube & 3)];
        if (parts->missiles[i] == nullptr)
            parts->missiles[i] = CreateGroboMissile(task, at, &task->objectWork->ang, p.missileArena);
    }
    core->loaded = count;
    core->launched = 0;
    GroboShotsLeft(w) = uint8_t(count);
}

void WalkerLand(Task* task) {
    GroboRobotCore* core = GroboWalkerCore(task);
    const GroboWalkerProfile& p = *core->profile;
    ObjectWork* o = task->objectWork;
    BossWork* w = GroboBossWorkOf(task);
    MoveWork* m = Move(task);
    GroboSteer* s = GroboSteerOf(task);
    switch (o->nextAction) {
        case 0:
            Jets(task, 1.0f);
            if (Approach(task, &core->step2)) o->nextAction = 1;
            break;
        case 1:
            Jets(task, 1.0f);
            if (Tilt(task)) {
                BlendMotionControl(w->motion, 4);
                Timer(task) = uint16_t(p.settleTimer);
                o->nextAction = 2;
            }
            break;
        case 2: {
            Jets(task, 1.0f);
            const bool first = Timer(task) > p.settleSwitch;
            if (first) {
                TurnGroboAngle(&o->ang.y, core->goalHeading, 128);
                TurnGroboAngle(&o->ang.z, 0, 128);
                m->acceleration.y -= p.settleSink;
            } else {
                for (int32_t& ph : s->phase) TurnGroboAngle(&ph, 0, 256);
                TurnGroboAngle(&o->ang.x, 0, 128);
                TurnGroboAngle(&o->ang.z, 0, 128);
                TurnGroboAngle(&o->ang.y, core->goalHeading, 256);
                m->acceleration.y -= 0.0015f;
            }
            if (Timer(task) > 0) --Timer(task);
            if (Timer(task) == 0) o->nextAction = 3;
            break;
        }
        case 3:
            s->jetScale = 0.8f;
            Jets(task, s->jetScale);
            if (m->velocity.y < -0.1f) {
                m->acceleration.y += 0.005f;
            } else {
                PlaySoundEffectAt(&o->pos, 11, SoundOwnerKey(task), 1, 0);
                BlendMotionControl(w->motion, 5);
                o->flags |= kWalkerPodsOpen;
                LoadMissiles(task, core);
                CollisionDisableShape(task, 8);
                if (!p.standAtTouchdown) o->flags |= kWalkerStanding;
                o->nextAction = 4;
            }
            break;
        case 4:
            if (p.standAtTouchdown && (o->flags & kWalkerStanding) == 0) {
                // The hover lift simply stops while the robot drops.
                m->acceleration.y += 0.0f;
            }
            s->jetScale -= 0.05f;
            if (s->jetScale > 0.0f) Jets(task, s->jetScale);
            else s->jetScale = 0.0f;
            if (o->pos.y <= 0.0f) {
                o->pos.y = 0.0f;
                o->ang = VxAngle3{0, o->ang.y, 0};
                o->ang.x = 0;
                o->ang.z = 0;
                SmokeRing(16, 10.0f, 10.0f, VxVector{0.1f, 0.02f, 0.1f}, o->pos);
                StartGroboLandingShake(&o->pos);
                PlaySoundEffectAt(&o->pos, 7, SoundOwnerKey(task), 1, 100);
                SetSoundEffectAutoPan(SoundOwnerKey(task), 7);
                if (p.standAtTouchdown) {
                    o->flags |= kWalkerStanding;
                    Vibrate(0, 25, 2, 1);
                }
                o->nextAction = 5;
            }
            break;
        case 5:
            if (GroboMotionEnded(w->motion, 5) || !GroboMotionIs(w->motion, 5)) {
                core->launched = 0;
                Timer(task) = uint16_t(p.missileInterval);
                SetState(task, p.fireMissiles);
                Timer(task) = uint16_t(p.missileInterval);
            }
            break;
        default: break;
    }
}

void WalkerFireMissiles(Task* task) {
    GroboRobotCore* core = GroboWalkerCore(task);
    const GroboWalkerProfile& p = *core->profile;
    GroboWalkerParts* parts = core->parts;
    ObjectWork* o = task->objectWork;
    BossWork* w = GroboBossWorkOf(task);
    if (o->nextAction == 0) {
        if (Timer(task) > 0) --Timer(task);
        if (Timer(task) != 0) return;
        if (core->launched < core->loaded) {
            // From the last loaded tube down.
            const int32_t i = core->loaded - 1 - core->launched;
            if (Task* missile = parts->missiles[i]) {
                const VxVector player = PlayerPos();
                const int32_t curve = 2048 - (crt::rand() * 4096) / 32768 + (o->ang.y - MoveAngleToPlayer(task, 0));
                LaunchGroboMissile(missile, player.x, player.y, player.z, curve, p.missileSpeed);
                parts->missiles[i] = nullptr;
            }
            ++core->launched;
            if (GroboShotsLeft(w) > 0) --GroboShotsLeft(w);
            Timer(task) = uint16_t(core->launched % 4 == 0 ? p.missilePause : p.missileInterval);
        }
        if (core->launched >= core->loaded) {
            PlaySoundEffectAt(&o->pos, 11, SoundOwnerKey(task), 1, 0);
            if (p.robot == 1) BlendMotionControl(w->motion, 10);
            o->flags &= uint16_t(~kWalkerPodsOpen);
            Timer(task) = uint16_t(p.salvoEndTimer);
            o->nextAction = 1;
        }
        return;
    }
    if (Timer(task) > 0) --Timer(task);
    if (Timer(task) == 0) {
        FreeTubeMissiles(parts);
        SetState(task, p.rise);
    }
}

void WalkerRise(Task* task) {
    ObjectWork* o = task->objectWork;
    BossWork* w = GroboBossWorkOf(task);
    if (o->nextAction == 0) {
        Timer(task) = 120;
        o->nextAction = 1;
    }
    if (o->nextAction == 1) {
        const int32_t toPlayer = MoveAngleToPlayer(task, 0);
        if (std::abs(GroboAngleDiff(toPlayer, -0x4000)) > 256 && !GroboMotionIs(w->motion, 7) && w->motion->index != 7)
            BlendMotionControl(w->motion, 7);
        if (w->motion->index == 7) {
            MoveTurnToPlayer(task, 0, 128);
            const float f = w->motion->frame;
            if (f >= 14.0f && f < 15.0f) PlaySoundEffectTimed(8, SoundOwnerKey(task), 1, 0, 40);
            if (f >= 29.0f && f < 30.0f) PlaySoundEffectTimed(8, SoundOwnerKey(task) + 1u, 1, 0, 40);
        }
        if (Timer(task) > 0) --Timer(task);
        if (Timer(task) == 0 && (w->motion->index != 7 || HasMotionControlLooped(w->motion) != 0)) {
            BlendMotionControl(w->motion, 6);
            Timer(task) = 40;
            o->nextAction = 2;
        }
        return;
    }
    if (Timer(task) > 0) --Timer(task);
    if (Timer(task) == 0) SetState(task, GroboWalkerCore(task)->profile->takeOff);
}

void WalkerEnergyGun(Task* task) {
    GroboRobotCore* core = GroboWalkerCore(task);
    const GroboWalkerProfile& p = *core->profile;
    GroboWalkerParts* parts = core->parts;
    ObjectWork* o = task->objectWork;
    BossWork* w = GroboBossWorkOf(task);
    Jets(task, 1.0f);
    if (o->nextAction == 0) {
        GroboShotsLeft(w) = uint8_t(w->health > 1.0f ? 1 : 3);
        if (ObjectWork* pl = GroboPlayer0()) *parts->cursor3D = CreateGrobo3DCursor(task, &pl->pos, 2.0f);
        *parts->energyGun = CreateGroboEGun(task, &core->points[kGroboPointCannon], &o->ang);
        SetGroboCameraWide();
        CollisionEnableShape(task, 7);
        Timer(task) = 300;
        o->nextAction = 1;
    }
    Task* cursor = *parts->cursor3D;
    if (o->nextAction == 1) {
        if (cursor != nullptr) {
            SetTarget(task, cursor->objectWork->pos.x, cursor->objectWork->pos.z);
            MoveTurnToTarget(task, 512);
            if (*parts->cannon != nullptr) AimGroboGun(&cursor->objectWork->pos, *parts->cannon, task, 150.0f);
        }
        TurnGroboAngle(&o->ang.x, 0, 128);
        TurnGroboAngle(&o->ang.z, 0, 128);
        if (Timer(task) > 0) --Timer(task);
        if (Timer(task) == 0) {
            if (*parts->energyGun != nullptr && cursor != nullptr) {
                Grobo3DCursorWork* cw = Grobo3DCursorOf(cursor);
                FireGroboEGun(*parts->energyGun, cw != nullptr ? &cw->hold : nullptr, &cursor->objectWork->pos);
            }
            if (GroboShotsLeft(w) > 0) --GroboShotsLeft(w);
            if (GroboShotsLeft(w) > 0) {
                if (*parts->energyGun != nullptr) ChargeGroboEGun(*parts->energyGun);
                Timer(task) = 300;
            } else {
                Timer(task) = 60;
                o->nextAction = 2;
            }
        }
        return;
    }
    if (*parts->cannon != nullptr) ReturnGroboGun(*parts->cannon);
    if (cursor != nullptr) HideGrobo3DCursor(cursor);
    if (Timer(task) > 0) --Timer(task);
    if (Timer(task) == 0) {
        GroboSweepsLeft(w) = uint8_t(w->health <= 1.0f ? 1 : 2);
        SetGroboCameraClose();
        o->flags &= uint16_t(~kWalkerGunMode);
        FreeChild(parts->energyGun);
        FreeChild(parts->cursor3D);
        if (*parts->cannon != nullptr) ResetGroboGun(*parts->cannon);
        CollisionDisableShape(task, 7);
        SetState(task, p.sweep);
    }
}

void WalkerStunned(Task* task) {
    GroboRobotCore* core = GroboWalkerCore(task);
    const GroboWalkerProfile& p = *core->profile;
    GroboWalkerParts* parts = core->parts;
    ObjectWork* o = task->objectWork;
    BossWork* w = GroboBossWorkOf(task);
    const int32_t openMotion = p.robot == 1 ? 13 : 12;
    const int32_t closedMotion = p.robot == 1 ? 15 : 14;
    switch (o->nextAction) {
        case 0: {
            BlendMotionControl(w->motion, (o->flags & kWalkerPodsOpen) != 0 ? openMotion : closedMotion);
            o->flags |= kWalkerInvulnerable;
            Timer(task) = 60;
            const uint8_t ch = PlaySoundEffect(0, SoundOwnerKey(task), 1, 120);
            (void)ch;
            Vibrate(0, 25, 1, 1);
            if (GroboTakeoffTask != nullptr) {
                FreeTask(GroboTakeoffTask);
                GroboTakeoffTask = nullptr;
            }
            o->nextAction = 1;
            break;
        }
        case 1: {
            // The 60 frames start once the stun motion has played out (it has
            // reached its end, or its entry has moved on to another).
            const int32_t stun = (o->flags & kWalkerPodsOpen) != 0 ? openMotion : closedMotion;
            const MotionControl* mc = w->motion;
            const bool ended = mc == nullptr || ((mc->flags & kMotionCtlBlending) == 0 &&
                                                 (mc->index != stun || HasMotionControlLooped(mc) != 0));
            if (ended) o->nextAction = 2;
            break;
        }
        case 2:
            if (Timer(task) > 0) --Timer(task);
            if (Timer(task) == 0) {
                if ((o->flags & kWalkerPodsOpen) != 0) {
                    PlaySoundEffectAt(&o->pos, 11, SoundOwnerKey(task), 1, 0);
                    if (p.robot == 1) BlendMotionControl(w->motion, 10);
                    o->flags &= uint16_t(~kWalkerPodsOpen);
                }
                Timer(task) = 30;
                o->nextAction = 3;
            }
            break;
        default:
            if (parts->cannon != nullptr && *parts->cannon != nullptr) ReturnGroboGun(*parts->cannon);
            if (Timer(task) > 0) --Timer(task);
            if (Timer(task) == 0) {
                FreeTubeMissiles(parts);
                if (parts->cannon != nullptr && *parts->cannon != nullptr) ResetGroboGun(*parts->cannon);
                SetState(task, p.takeOff);
            }
            break;
    }
}

void WalkerHit(Task* task) {
    GroboRobotCore* core = GroboWalkerCore(task);
    const GroboWalkerProfile& p = *core->profile;
    GroboWalkerParts* parts = core->parts;
    ObjectWork* o = task->objectWork;
    BossWork* w = GroboBossWorkOf(task);
    MoveWork* m = Move(task);
    GroboSteer* s = GroboSteerOf(task);
    const float dir = (o->flags & kWalkerMovingPlusX) != 0 ? -1.0f : 1.0f;
    switch (o->nextAction) {
        case 0: {
            if (m->velocity.x > 0.0f) o->flags |= kWalkerMovingPlusX;
            else o->flags &= uint16_t(~kWalkerMovingPlusX);
            VxVector h{-m->velocity.x, 0.0f, -m->velocity.z};
            const float len = std::sqrt(h.x * h.x + h.z * h.z);
            if (len < 0.01f) {
                h = {0.0f, 0.0f, 0.0f};
            } else if (len > 1.0f) {
                h.x /= len;
                h.z /= len;
            }
            m->velocity = {h.x, -0.03f, h.z};
            FreeAttackParts(parts);
            PlaySoundEffect(0, SoundOwnerKey(task), 1, 120);
            o->flags |= kWalkerInvulnerable;
            Timer(task) = 120;
            Vibrate(0, 25, 1, 1);
            o->nextAction = 1;
            break;
        }
        case 1:
            s->phase[0] += 1056;
            s->phase[1] += 1280;
            s->phase[2] += 1536;
            m->velocity.x *= 0.98f;
            m->velocity.z *= 0.98f;
            if (m->velocity.y < -0.005f) m->velocity.y = -0.005f;
            Jets(task, 0.5f);
            TurnGroboAngle(&o->ang.x, 0, 256);
            TurnGroboAngle(&o->ang.z, 0, 256);
            ReturnGuns(parts);
            if (Timer(task) > 0) --Timer(task);
            if (Timer(task) == 0) o->nextAction = 2;
            break;
        case 2:
            s->phase[0] += 768;
            s->phase[1] += 880;
            s->phase[2] += 1024;
            Jets(task, 1.0f);
            ReturnGuns(parts);
            if (SpringToHover(task)) {
                SetTarget(task, dir * (p.robot == 0 ? 120.0f : 250.0f), o->pos.z);
                MakeHarmful(task);
                CollisionDisableShape(task, 7);
                o->nextAction = 3;
            }
            break;
        case 3:
            Jets(task, 1.0f);
            ThrustGroboRobot(task, p.sweepThrust, p.sweepDrag);
            SteerGroboRobot(task, p.sweepGain, kGroboSteerWalker, true);
            if (std::fabs(o->pos.x) > (p.robot == 0 ? 120.0f : 200.0f)) {
                const VxVector player = PlayerPos();
                float z = 0.0f;
                if (p.robot == 0) {
                    z = player.z;
                    if ((o->pos.z > 48.0f && player.z > o->pos.z) || (o->pos.z < -48.0f && player.z < o->pos.z))
                        z = 0.8f * o->pos.z;
                }
                SetTarget(task, player.x, z);
                o->nextAction = 4;
            }
            break;
        case 4:
            Jets(task, 1.0f);
            ThrustGroboRobot(task, p.turnThrust, p.turnDrag);
            SteerGroboRobot(task, p.turnGain, kGroboSteerWalker, true);
            if (p.robot == 0) {
                if (m->velocity.x * o->pos.x < 0.0f && std::fabs(o->pos.x) < 200.0f) {
                    const int32_t h = crt::FloatToInt(w->health);
                    GroboSweepsLeft(w) = uint8_t(h >= 4 ? 2 : (h >= 2 ? 3 : 4));
                    o->flags |= kWalkerGunMode;
                    SetState(task, p.sweep);
                }
            } else if (m->velocity.x * o->pos.x < 0.0f && std::fabs(o->pos.x) < 280.0f) {
                core->step2 = 0;
                o->nextAction = 5;
            }
            break;
        case 5:
            Jets(task, 1.0f);
            if (Approach(task, &core->step2)) o->nextAction = 6;
            break;
        default:
            Jets(task, 1.0f);
            if (Tilt(task)) {
                GroboShotsLeft(w) = uint8_t(w->health <= 1.0f ? 3 : 1);
                SetGroboCameraWide();
                SetState(task, p.energyGun);
            }
            break;
    }
}

void FreeAllChildren(Task* task, GroboWalkerParts* parts) {
    FreeTaskWhenChildless(task);
    *parts->gunCursor = nullptr;
    *parts->pit = nullptr;
    if (parts->cursor3D != nullptr) *parts->cursor3D = nullptr;
    if (parts->energyGun != nullptr) *parts->energyGun = nullptr;
    for (int i = 0; i < parts->missileSlots; ++i) parts->missiles[i] = nullptr;
    if (BossWork* w = GroboBossWorkOf(task)) {
        w->gauge = nullptr;
        w->second = nullptr;
    }
}

void AfterLoss(Task* task) {
    const GroboWalkerProfile& p = *GroboWalkerCore(task)->profile;
    const VxVector at{p.lossPoint.x, task->objectWork->pos.y, p.lossPoint.z};
    if (PlaceRobotAfterLoss(task, &at) != 0) task->objectWork->ang.y = p.lossHeading;
}

void ClearStage(Task* task) {
    GroboRobotCore* core = GroboWalkerCore(task);
    if (!core->cleared) {
        core->cleared = true;
        StageClear(0);
    }
    PlayerControlEnabled[0] = 0;
}

void WalkerDefeatGround(Task* task) {
    GroboRobotCore* core = GroboWalkerCore(task);
    const GroboWalkerProfile& p = *core->profile;
    ObjectWork* o = task->objectWork;
    BossWork* w = GroboBossWorkOf(task);
    switch (o->nextAction) {
        case 0:
            FreeAllChildren(task, core->parts);
            BlendMotionControl(w->motion, p.groundDefeatMotion0);
            if (o->collision != nullptr && o->collision->shapeCount > 0) o->collision->shapes[0].a = 35.0f;
            Timer(task) = 90;
            o->nextAction = 1;
            [[fallthrough]];
        case 1:
            if (Timer(task) % 5 == 0) Explosions(task, 20.0f);
            if (Timer(task) > 0) --Timer(task);
            if (Timer(task) == 0) {
                if ((o->flags & kWalkerStanding) != 0) BlendMotionControl(w->motion, p.groundDefeatMotion1);
                core->settleTimer = 0;
                Timer(task) = 240;
                core->exploded = false;
                o->nextAction = 2;
            }
            break;
        case 2: {
            ++core->settleTimer;
            float speed = 0.006f * float(core->settleTimer);
            if (speed > 1.0f) speed = 1.0f;
            w->motion->speedFactor = speed;
            if (!core->exploded && w->motion->index == p.groundDefeatMotion1 &&
                w->motion->frame >= float(p.groundDefeatEffectFrame)) {
                core->exploded = true;
                PlaySoundEffectTimed(16, SoundOwnerKey(task), 1, 127, 50);
            }
            if (Timer(task) % 3 == 0) {
                Explosions(task, 20.0f);
                RisingSmoke(task);
            }
            if (Timer(task) > 0) --Timer(task);
            if (Timer(task) == 0) {
                ClearStage(task);
                o->nextAction = 3;
            }
            break;
        }
        default:
            ++core->settleTimer;
            if (core->settleTimer % 5 == 0) RisingSmoke(task);
            AfterLoss(task);
            break;
    }
}

void WalkerDefeatAir(Task* task) {
    GroboRobotCore* core = GroboWalkerCore(task);
    ObjectWork* o = task->objectWork;
    MoveWork* m = Move(task);
    GroboSteer* s = GroboSteerOf(task);
    if (o->nextAction == 0) {
        m->velocity = {0.0f, 0.0f, 0.0f};
        m->acceleration = {0.0f, 0.0f, 0.0f};
        o->flags &= uint16_t(~kWalkerTiltStep);
        if (o->collision != nullptr && o->collision->shapeCount > 0) o->collision->shapes[0].a = 30.0f;
        FreeAllChildren(task, core->parts);
        Timer(task) = 240;
        core->landed = false;
        o->nextAction = 1;
    }
    if (o->nextAction == 1) {
        TurnGroboAngle(&o->ang.x, 0, 256);
        TurnGroboAngle(&o->ang.z, 0, 256);
        const float cockpit = core->points[kGroboPointCockpit].y;
        if (cockpit < 20.0f) TurnGroboAngle(&o->ang.x, -0x1000, 128);
        if (Timer(task) < 210) m->acceleration.y -= 0.0125f;
        if (Timer(task) > 30) {
            s->phase[0] += 1056;
            s->phase[1] += 1280;
            s->phase[2] += 1536;
        } else {
            for (int32_t& ph : s->phase) TurnGroboAngle(&ph, 0, 1024);
        }
        if (Timer(task) % 5 == 0) {
            Explosions(task, 10.0f);
            RisingSmoke(task);
            Crackle();
        }
        if (cockpit < 11.5f && m->velocity.y < 0.0f) {
            o->pos.y += 11.5f - cockpit;
            m->velocity.y = 0.0f;
            if ((o->flags & kWalkerStanding) == 0) {
                SmokeRing(16, 10.0f, 15.0f, VxVector{0.1f, 0.02f, 0.1f}, o->pos);
                o->flags |= kWalkerStanding;
                StartGroboLandingShake(&o->pos);
                PlaySoundEffectTimed(15, SoundOwnerKey(task), 1, 120, 120);
                Vibrate(0, 25, 10, 4);
            }
        }
        if (Timer(task) > 0) --Timer(task);
        if (Timer(task) == 0) {
            ClearStage(task);
            o->nextAction = 2;
        }
        return;
    }
    AfterLoss(task);
}

}  // namespace

// ---- Profiles

const GroboWalkerProfile kVorleskProfile = [] {
    GroboWalkerProfile p{};
    p.robot = 1;
    p.name = "Vorlesk";
    p.intro = kVorleskIntro;
    p.takeOff = kVorleskTakeOff;
    p.sweep = kVorleskSweep;
    p.turnBack = kVorleskTurnBack;
    p.land = kVorleskLand;
    p.rise = kVorleskRise;
    p.fireMissiles = kVorleskFireMissiles;
    p.energyGun = kVorleskEnergyGun;
    p.stunned = kVorleskStunned;
    p.defeatGround = kVorleskDefeatGround;
    p.hit = kVorleskHit;
    p.defeatAir = kVorleskDefeatAir;
    p.shapes = kVorleskShapes;
    p.shapeCount = 9;
    p.levels = kVorleskLevels;
    p.pitForm = 1;
    p.arenaRadius = 200.0f;
    p.pitRaise = 5.0f;
    p.silhouetteRange = 100.0f;
    p.engineVolumeFactor = 20.0f;
    p.engine6Offset = -127.0f;
    p.dopplerFactor = 2048.0f;
    p.sweepThrust = 0.12f;
    p.sweepDrag = 0.965f;
    p.sweepGain = 0.072f;
    p.sweepGunThrust = 0.11f;
    p.sweepGunDrag = 0.96f;
    p.sweepGunGain = 0.068f;
    p.sweepZClamp = 125.0f;
    p.sweepNear = 40.0f;
    p.sweepFarSide = 160.0f;
    p.sweepTarget = 250.0f;
    p.sweepEnd = 200.0f;
    p.turnThrust = 0.11f;
    p.turnDrag = 0.94f;
    p.turnGain = 0.072f;
    p.turnZClamp = 125.0f;
    p.turnOuter = 87.5f;
    p.turnFactor = 0.8f;
    p.turnEnd = 270.0f;
    p.landByRadius = false;
    p.landFirst = 250.0f;
    p.landSecond = 170.0f;
    p.landThrust1 = 0.11f;
    p.landDrag1 = 0.93f;
    p.landThrust2 = 0.07f;
    p.landDrag2 = 0.96f;
    p.landGain = 0.072f;
    p.tiltStep = 224;
    p.settleTimer = 60;
    p.settleSwitch = 30;
    p.settleSink = 0.0004f;
    p.missileArena = 300.0f;
    p.standAtTouchdown = false;
    p.missileInterval = 12;
    p.missilePause = 35;
    p.missileSpeed = 2.6f;
    p.salvoEndTimer = 30;
    p.hitKnock = {-5.5f, 3.0f, 0.0f};
    p.standingHitKnock = {-2.5f, 1.8f, 0.0f};
    p.touchNeedsFlag = false;
    p.introTargetRaise = 0.0f;
    p.introPlayer = {0.0f, 0.0f, 0.0f};
    p.introPlayerMirrors = false;
    p.titlePosition = {370.0f, 240.0f, -1.5f};
    p.alarmAtOne = true;
    p.lossPoint = {0.0f, 0.0f, 40.0f};
    p.lossHeading = 0xA000;
    p.groundDefeatEffectFrame = 30;
    p.groundDefeatMotion0 = 13;
    p.groundDefeatMotion1 = 14;
    return p;
}();

// ---- The walker machine

GroboRobotCore* GroboWalkerCore(Task* task) {
    BossWork* w = GroboBossWorkOf(task);
    if (w == nullptr || w->extra == nullptr) return nullptr;
    if (task->exec != &BossVorleskExec && task->exec != &BossTundrelExec && task->exec != &GroboWalkerExec)
        return nullptr;
    // Both blocks place the core after their own record.
    if (task->exec == &BossTundrelExec) return &static_cast<TundrelBlockView*>(w->extra)->core;
    return &static_cast<VorleskBlock*>(w->extra)->core;
}

Task* CreateGroboWalker(const GroboWalkerProfile* profile, const VxVector* start, Task** slot) {
    if (profile == nullptr) return nullptr;
    const bool tundrel = profile->robot == 0;
    Task* task =
        CreateTask(2, tundrel ? &BossTundrelExec : &BossVorleskExec, tundrel ? "BossTundrelExec" : "BossVorleskExec");
    if (task == nullptr) return nullptr;
    if (task->objectWork == nullptr) task->objectWork = AllocObjectWork();
    BossWork* w = task->objectWork != nullptr ? CreateBossWorkWithMove(task) : nullptr;
    GroboRobotData data{};
    void* extra = nullptr;
    if (w != nullptr && TakeGroboRobotData(profile->robot, 16, &data))
        extra = AllocBossExtraWork(w, tundrel ? uint32_t(sizeof(TundrelBlockView)) : uint32_t(sizeof(VorleskBlock)));
    if (extra == nullptr) {
        if (w != nullptr) FreeBossWork(task);
        task->exec = &FreeTask;
        return task;
    }
    GroboRobotCore* core;
    GroboWalkerParts* parts;
    if (tundrel) {
        auto* b = static_cast<TundrelBlockView*>(extra);
        core = &b->core;
        parts = &b->parts;
        TundrelWork& t = b->work;
        *parts = GroboWalkerParts{&t.machineGun, nullptr,      t.missiles,      16,           nullptr,        nullptr,
                                  &t.gunCursor,  &t.pit,       &t.lastDistance, &t.pitAngles, &t.pitPosition, &t.light,
                                  &t.silhouette, &t.projection};
    } else {
        auto* b = static_cast<VorleskBlock*>(extra);
        core = &b->core;
        parts = &b->parts;
        VorleskWork& v = b->work;
        *parts = GroboWalkerParts{
            &v.machineGun,   &v.cannon,    v.missiles,     12,       &v.cursor3D,   &v.energyGun, &v.gunCursor, &v.pit,
            &v.lastDistance, &v.pitAngles, &v.pitPosition, &v.light, &v.silhouette, &v.projection};
    }
    core->robot = profile->robot;
    core->profile = profile;
    core->slot = slot;
    core->parts = parts;
    core->data = data;
    core->silhouetteRange = profile->silhouetteRange;
    core->saidState = -1;
    InitMotionControl(w->motion, data.motions);
    ObjectWork* o = task->objectWork;
    o->pos = *start;
    o->ang.y = -0x4000;
    if (tundrel) ResetBossTundrel(task);
    else ResetBossVorlesk(task);
    core->gunNode = GroboTreeNode(data.tree, data.model != nullptr ? data.model->gunNode : -1);
    core->cannonNode = GroboTreeNode(data.tree, data.model != nullptr ? data.model->cannonNode : -1);
    *parts->machineGun = CreateGroboGun(core->gunNode, &core->points[kGroboPointGunMuzzle]);
    if (*parts->machineGun != nullptr) {
        const GroboGunLimits limits{{0, 32, 32, 0, 0x1400, 0x1800, 0, -0x1400, -0xC00}};
        SetGroboGunLimits(&limits, *parts->machineGun);
    }
    if (parts->cannon != nullptr) {
        *parts->cannon = CreateGroboGun(core->cannonNode, &core->points[kGroboPointCannon]);
        if (*parts->cannon != nullptr) {
            const GroboGunLimits limits{{0, 256, 256, 0, 0x1400, 0x3000, 0, -0x1400, -0xC00}};
            SetGroboGunLimits(&limits, *parts->cannon);
        }
    }
    *parts->pit = CreateGroboPit(task, profile->pitForm, parts->pitPosition, parts->pitAngles, profile->arenaRadius);
    if (MoveWork* m = GetMoveWork(task)) m->gravity = -0.05f;
    CollisionInit(task, profile->shapes, profile->shapeCount, 3);
    if (o->collision != nullptr) o->collision->flags &= uint16_t(~0x40u);
    PlayerControlEnabled[0] = 0;
    task->display = tundrel ? &DisplayBossTundrel : &DisplayBossVorlesk;
    task->destructor = tundrel ? &FreeBossTundrel : &FreeBossVorlesk;
    task->preDisplay = tundrel ? &PreDisplayBossTundrel : &PreDisplayBossVorlesk;
    InitTopDownProjectionTarget(kGroboSilhouetteSize, &core->silhouette);
    *parts->silhouette = core->silhouette.texture;
    *parts->light = GroboSilhouetteLight{core->silhouette.texture, 0, 0, 1.0f, 1.0f, 0, -1};
    UpdateGroboPoints(task, core);
    if (slot != nullptr) *slot = task;
    return task;
}

void RunGroboWalkerState(Task* task) {
    GroboRobotCore* core = GroboWalkerCore(task);
    const GroboWalkerProfile& p = *core->profile;
    const uint8_t s = task->objectWork->action;
    if (s == p.intro) WalkerIntro(task);
    else if (s == p.takeOff) WalkerTakeOff(task);
    else if (s == p.sweep) WalkerSweep(task);
    else if (s == p.turnBack) WalkerTurnBack(task);
    else if (s == p.land) WalkerLand(task);
    else if (s == p.rise) WalkerRise(task);
    else if (s == p.fireMissiles) WalkerFireMissiles(task);
    else if (p.energyGun != 0 && s == p.energyGun) WalkerEnergyGun(task);
    else if (s == p.stunned) WalkerStunned(task);
    else if (s == p.defeatGround) WalkerDefeatGround(task);
    else if (s == p.hit) WalkerHit(task);
    else if (s == p.defeatAir) WalkerDefeatAir(task);
}

namespace {

// Each change of the robot's state is said in the debug output ("vorlesk:
// state 3"), so that a fight's course can be read from it.

void SayWalkerState(GroboRobotCore* core, int32_t state) {
    if (core->saidState == state) return;
    core->saidState = state;
    char line[48];
    std::snprintf(line, sizeof line, "%s: state %d\n", core->robot == 0 ? "tundrel" : "vorlesk", int(state));
    win::OutputDebugString(line);
}

}  // namespace

void GroboWalkerExec(Task* task) {
    GroboRobotCore* core = GroboWalkerCore(task);
    BossWork* w = GroboBossWorkOf(task);
    if (core == nullptr || w == nullptr || task->objectWork == nullptr) return;
    const GroboWalkerProfile& p = *core->profile;
    ObjectWork* o = task->objectWork;
    if (ObjectFreezeFlag != 0) return;
    if (MiniEventActive != 0) {
        StepMotionControl(w->motion);
        return;
    }
    UpdateGroboPoints(task, core);
    EngineSounds(task, core);
    // The boss cameras look at the cockpit.
    const float raise = (o->action == p.intro && p.introTargetRaise > 0.0f)
                            ? p.introTargetRaise
                            : core->points[kGroboPointCockpit].y - o->pos.y;
    SetBossTargetPoint(w, o->pos, VxVector{0.0f, raise, 0.0f});
    RunGroboWalkerState(task);
    SayWalkerState(core, o->action);
    if (GetMoveWork(task) == nullptr || task->objectWork == nullptr) return;
    // The hover lift of the flying states cancels the gravity.
    if (o->action != p.intro && o->action != p.defeatGround) Hover(task);
    StepMotionControl(w->motion);
    const bool stopMoving = p.robot == 0 ? GroboStageCleared() : GroboStageLost();
    if (!stopMoving) MoveIntegrate(task);
    MoveWork* m = GetMoveWork(task);
    if (o->action != p.defeatAir && o->pos.y < 0.0f && m->velocity.y < 0.0f) {
        o->pos.y = 0.0f;
        m->velocity.y = 0.0f;
    }
    const bool quiet = p.robot == 0 ? (o->action == p.defeatGround || o->action == p.defeatAir)
                                    : (o->action == 0 || o->action == p.defeatGround || o->action == p.defeatAir);
    if (!quiet) {
        if (p.alarmAtOne && w->health == 1.0f) RepeatSoundEffect19(105, SoundOwnerKey(task));
        if (p.robot == 0) PlaceBossTundrelPit(task);
        else PlaceBossVorleskPit(task);
        HurtTest(task, core);
        if ((o->flags & kWalkerInvulnerable) != 0) o->character = uint8_t((o->character + 1) % 10);
    }
    if (p.robot == 0) RegisterBossTundrelCollision(task);
    else RegisterBossVorleskCollision(task);
}

void DisplayGroboWalker(Task* task) {
    GroboRobotCore* core = GroboWalkerCore(task);
    const GroboSteer* s = GroboSteerOf(task);
    if (core == nullptr || s == nullptr) return;
    const ObjectWork* o = task->objectWork;
    GroboPose pose{o->pos, o->ang.y, o->ang.x, o->ang.z, 35.0f};
    if ((o->flags & kWalkerStanding) == 0) {
        pose.raise = 35.0f + 0.9f * vxSin(s->phase[1]);
        pose.bank += crt::FloatToInt(1.5f * vxSin(s->phase[2]) * kDegreesToAngleF);
        pose.pitch += crt::FloatToInt(0.8f * vxSin(s->phase[0]) * kDegreesToAngleF);
    }
    const bool blink = (o->flags & kWalkerInvulnerable) != 0 && o->character <= 4;
    DrawGroboRobot(task, core, pose, blink, false);
}

void PreDisplayGroboWalker(Task* task) {
    GroboRobotCore* core = GroboWalkerCore(task);
    const GroboSteer* s = GroboSteerOf(task);
    if (core == nullptr || s == nullptr) return;
    const ObjectWork* o = task->objectWork;
    GroboPose pose{o->pos, o->ang.y, o->ang.x, o->ang.z, 35.0f};
    DrawGroboSilhouette(task, core, pose, core->parts->projection, core->parts->light);
}

void FreeGroboWalker(Task* task) {
    GroboRobotCore* core = GroboWalkerCore(task);
    if (core != nullptr) {
        GroboWalkerParts* parts = core->parts;
        ReleaseTopDownProjectionTarget(&core->silhouette);
        *parts->silhouette = nullptr;
        RemovePointLightsProjectedBy(&core->silhouette.projection);
        const bool treeWritable = GroboTreeWritable(core);
        if (*parts->machineGun != nullptr) {
            if (treeWritable) ResetGroboGun(*parts->machineGun);
            FreeGroboGun(*parts->machineGun);
            *parts->machineGun = nullptr;
        }
        if (parts->cannon != nullptr && *parts->cannon != nullptr) {
            if (treeWritable) ResetGroboGun(*parts->cannon);
            FreeGroboGun(*parts->cannon);
            *parts->cannon = nullptr;
        }
        if (core->slot != nullptr && *core->slot == task) *core->slot = nullptr;
    }
    StopOwnerSoundEffects(SoundOwnerKey(task));
    StopOwnerSoundEffects(SoundOwnerKey(task) + 1u);
    if (BossWork* w = GroboBossWorkOf(task)) EndGroboAdxFor(&w->health);
    FreeBossWork(task);
    StopAllVoices();
}

// ---- Vorlesk

Task* CreateBossVorlesk(const VxVector* start) {
    const VxVector at = start != nullptr ? *start : VxVector{170.0f, 0.0f, 0.0f};
    return CreateGroboWalker(&kVorleskProfile, &at, &BossVorleskTask);
}

void ResetBossVorlesk(Task* task) {
    GroboRobotCore* core = GroboWalkerCore(task);
    BossWork* w = GroboBossWorkOf(task);
    if (core == nullptr || w == nullptr) return;
    ObjectWork* o = task->objectWork;
    o->action = kVorleskIntro;
    o->nextAction = 0;
    SetMotionControl(w->motion, 6);
    o->spare = 0;
    o->character = 0;
    w->health = 4.0f;
    *core->parts->pitPosition = o->pos;
    core->points[kGroboPointCockpit] = o->pos;
    o->kind = 6;
    for (int i = 0; i < core->parts->missileSlots; ++i) core->parts->missiles[i] = nullptr;
    *core->parts->gunCursor = nullptr;
    if (core->parts->cursor3D != nullptr) *core->parts->cursor3D = nullptr;
    *core->parts->lastDistance = 0.0f;
}

void BossVorleskExec(Task* task) { GroboWalkerExec(task); }
void DisplayBossVorlesk(Task* task) { DisplayGroboWalker(task); }
void PreDisplayBossVorlesk(Task* task) { PreDisplayGroboWalker(task); }
void FreeBossVorlesk(Task* task) { FreeGroboWalker(task); }

void SteerBossVorlesk(Task* task, float gain) { SteerGroboRobot(task, gain, kGroboSteerWalker, true); }

void BurnBossVorleskJets(Task* task, const VxVector* scale) {
    GroboRobotCore* core = GroboWalkerCore(task);
    if (core == nullptr) return;
    static constexpr int32_t kTurns[3] = {-22573, 32768, -22573};
    VxMatrix frame;
    vxIdentityMatrix(&frame);
    vxRotateY(&frame, task->objectWork->ang.y);
    vxRotateX(&frame, task->objectWork->ang.x);
    vxRotateZ(&frame, task->objectWork->ang.z);
    for (int i = 0; i < 3; ++i) {
        VxMatrix m = frame;
        vxRotateX(&m, kTurns[i]);
        const VxVector axis{0.0f, 0.0f, 1.0f};
        VxVector v;
        vxTransformPoint(&m, &v, &axis);
        if (scale != nullptr) v = {v.x * scale->x, v.y * scale->y, v.z * scale->z};
        SpawnGroboBurn(task, &core->points[kGroboPointJet0 + i], 0, &v);
    }
}

void RegisterBossVorleskCollision(Task* task) {
    GroboRobotCore* core = GroboWalkerCore(task);
    if (core == nullptr) return;
    const ObjectWork* o = task->objectWork;
    const bool standing = (o->flags & kWalkerStanding) != 0;
    const float extraZ = (o->action == kVorleskDefeatAir && standing) ? 20.0f : 0.0f;
    RegisterGroboShapes(task, core, kVorleskShapes, 9, !standing, extraZ);
}

void PlaceBossVorleskPit(Task* task) {
    GroboRobotCore* core = GroboWalkerCore(task);
    const GroboSteer* s = GroboSteerOf(task);
    if (core == nullptr || s == nullptr) return;
    const ObjectWork* o = task->objectWork;
    const VxVector& c = core->points[kGroboPointCockpit];
    *core->parts->pitPosition = {c.x, c.y + core->profile->pitRaise, c.z};
    VxAngle3 a = o->ang;
    if ((o->flags & kWalkerStanding) == 0) {
        a.x += crt::FloatToInt(0.8f * vxSin(s->phase[0]) * kDegreesToAngleF);
        a.z += crt::FloatToInt(1.5f * vxSin(s->phase[2]) * kDegreesToAngleF);
    }
    *core->parts->pitAngles = a;
}

void RestoreBossVorleskShapes(Task* task) { MakeHarmful(task); }

void BossVorleskIntro(Task* task) { WalkerIntro(task); }
void BossVorleskTakeOff(Task* task) { WalkerTakeOff(task); }
void BossVorleskSweep(Task* task) { WalkerSweep(task); }
void BossVorleskTurnBack(Task* task) { WalkerTurnBack(task); }
void BossVorleskLand(Task* task) { WalkerLand(task); }
void BossVorleskRise(Task* task) { WalkerRise(task); }
void BossVorleskFireMissiles(Task* task) { WalkerFireMissiles(task); }
void BossVorleskEnergyGun(Task* task) { WalkerEnergyGun(task); }
void BossVorleskStunned(Task* task) { WalkerStunned(task); }
void BossVorleskDefeatGround(Task* task) { WalkerDefeatGround(task); }
void BossVorleskHit(Task* task) { WalkerHit(task); }
void BossVorleskDefeatAir(Task* task) { WalkerDefeatAir(task); }

VorleskWork* VorleskWorkOf(Task* task) {
    if (task == nullptr || task->exec != &BossVorleskExec) return nullptr;
    BossWork* w = GroboBossWorkOf(task);
    return w != nullptr && w->extra != nullptr ? &static_cast<VorleskBlock*>(w->extra)->work : nullptr;
}
