// Tundrel: the walking robots' machine (grobo_vorlesk.cpp) with Tundrel's
// profile, its eleven shapes and its own placements.
#include "src/boss/sentinark/grobo_tundrel.h"

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "src/boss/common/boss_common.h"
#include "src/boss/sentinark/grobo_parts_b.h"
#include "src/boss/sentinark/grobo_vorlesk.h"
#include "src/kernel/task.h"
#include "src/land/c_colli.h"
#include "src/player/move_work.h"

Task* BossTundrelTask = nullptr;

namespace {

constexpr CollisionShape TundrelShape(uint8_t form, VxVector c, float a, float b, uint8_t attack,
                                      uint32_t flags = 0x600, int32_t angleZ = 0) {
    return CollisionShape{0, form, 0x71, uint8_t(attack | (3u << 2)), flags, c, a, b, 0.0f, 0, 0, angleZ};
}
const CollisionShape kTundrelShapes[11] = {
    TundrelShape(kShapeSphere, {0, 2, -2}, 14, 0, 1),
    CollisionShape{0, kShapeBox, 0x71, uint8_t(1u | (3u << 2)), 0x600, {0, 15, -6.8f}, 22, 8, 8, 0, 0, 0},
    TundrelShape(kShapeCylinder, {0, 0, -12}, 9, 18, 1),
    TundrelShape(kShapeCylinder, {0, 0, -10}, 9, 18, 1),
    TundrelShape(kShapeSphere, {0, 0, 0}, 9.5f, 0, 1),
    TundrelShape(kShapeSphere, {0, 0, 0}, 9.5f, 0, 1),
    TundrelShape(kShapeSphere, {0, -10, -8}, 17, 0, 1),
    TundrelShape(kShapeCylinder, {0, -40, -8}, 12, 25, 0, 0x2618),
    TundrelShape(kShapeSphere, {0, -5, -8}, 15, 0, 3),
    TundrelShape(kShapeTiltedCylinder, {0, 2, -2}, 5.5f, 13, 1, 0x600, 0x4000),
    TundrelShape(kShapeTiltedCylinder, {0, 2, -2}, 5.5f, 15, 1, 0x600, 0x4000),
};
const uint8_t kTundrelLevels[11][2] = {{1, 3}, {1, 3}, {1, 3}, {1, 3}, {1, 3}, {1, 3},
                                       {1, 3}, {0, 3}, {3, 3}, {1, 3}, {1, 3}};

}  // namespace

const GroboWalkerProfile kTundrelProfile = [] {
    GroboWalkerProfile p = kVorleskProfile;
    p.robot = 0;
    p.name = "Tundrel";
    p.intro = kTundrelIntro;
    p.takeOff = kTundrelTakeOff;
    p.sweep = kTundrelSweep;
    p.turnBack = kTundrelTurnBack;
    p.land = kTundrelLand;
    p.rise = kTundrelRise;
    p.fireMissiles = kTundrelFireMissiles;
    p.energyGun = 0;
    p.stunned = kTundrelStunned;
    p.defeatGround = kTundrelDefeatGround;
    p.hit = kTundrelHit;
    p.defeatAir = kTundrelDefeatAir;
    p.shapes = kTundrelShapes;
    p.shapeCount = 11;
    p.levels = kTundrelLevels;
    p.pitForm = 0;
    p.arenaRadius = 120.0f;
    p.pitRaise = 6.5f;
    p.silhouetteRange = 30.0f;
    p.engineVolumeFactor = 10.0f;
    p.engine6Offset = -20.0f;
    p.dopplerFactor = 2560.0f;
    p.sweepThrust = 0.1f;
    p.sweepDrag = 0.96f;
    p.sweepGain = 0.081f;
    p.sweepGunThrust = 0.1f;
    p.sweepGunDrag = 0.94f;
    p.sweepGunGain = 0.07f;
    p.sweepZClamp = 90.0f;
    p.sweepNear = 10.0f;
    p.sweepFarSide = 0.0f;
    p.sweepTarget = 120.0f;
    p.sweepEnd = 120.0f;
    p.turnThrust = 0.09f;
    p.turnDrag = 0.92f;
    p.turnGain = 0.081f;
    p.turnZClamp = 1.0e9f;
    p.turnOuter = 48.0f;
    p.turnFactor = 0.9f;
    p.turnEnd = 150.0f;
    p.landByRadius = true;
    p.landFirst = 170.0f;
    p.landSecond = 90.0f;
    p.landThrust1 = 0.1f;
    p.landDrag1 = 0.93f;
    p.landThrust2 = 0.07f;
    p.landDrag2 = 0.96f;
    p.landGain = 0.07f;
    p.tiltStep = 192;
    p.settleTimer = 90;
    p.settleSwitch = 45;
    p.settleSink = 0.0f;
    p.missileArena = 120.0f;
    p.standAtTouchdown = true;
    p.missileInterval = 15;
    p.missilePause = 45;
    p.missileSpeed = 1.8f;
    p.salvoEndTimer = 60;
    p.hitKnock = {-2.5f, 1.8f, 0.0f};
    p.standingHitKnock = {-2.5f, 1.8f, 0.0f};
    p.touchNeedsFlag = true;
    p.introTargetRaise = 38.0f;
    p.introPlayerMirrors = true;
    p.titlePosition = {370.0f, 280.0f, -1.5f};
    p.alarmAtOne = false;
    p.lossPoint = {-40.0f, 0.0f, 0.0f};
    p.lossHeading = 0x4000;
    p.groundDefeatEffectFrame = 14;
    p.groundDefeatMotion0 = 12;
    p.groundDefeatMotion1 = 13;
    return p;
}();

Task* CreateBossTundrel(const VxVector* start) {
    const VxVector at = start != nullptr ? *start : VxVector{90.0f, 0.0f, 0.0f};
    return CreateGroboWalker(&kTundrelProfile, &at, &BossTundrelTask);
}

void ResetBossTundrel(Task* task) {
    GroboRobotCore* core = GroboWalkerCore(task);
    BossWork* w = GroboBossWorkOf(task);
    if (core == nullptr || w == nullptr) return;
    ObjectWork* o = task->objectWork;
    o->action = kTundrelIntro;
    o->nextAction = 0;
    o->spare = 0;
    o->character = 0;
    o->flags |= 0x1;
    SetMotionControl(w->motion, 6);
    w->health = 4.0f;
    *core->parts->pitPosition = o->pos;
    core->points[kGroboPointCockpit] = o->pos;
    o->kind = 6;
    for (int i = 0; i < core->parts->missileSlots; ++i) core->parts->missiles[i] = nullptr;
    *core->parts->gunCursor = nullptr;
    *core->parts->lastDistance = 0.0f;
}

void BossTundrelExec(Task* task) { GroboWalkerExec(task); }
void DisplayBossTundrel(Task* task) { DisplayGroboWalker(task); }
void PreDisplayBossTundrel(Task* task) { PreDisplayGroboWalker(task); }
void FreeBossTundrel(Task* task) { FreeGroboWalker(task); }
void BurnBossTundrelJets(Task* task, const VxVector* scale) { BurnBossVorleskJets(task, scale); }

void RegisterBossTundrelCollision(Task* task) {
    GroboRobotCore* core = GroboWalkerCore(task);
    if (core == nullptr) return;
    const ObjectWork* o = task->objectWork;
    const bool standing = (o->flags & 0x1) != 0;
    const float extraZ = (o->action == kTundrelDefeatAir && core->points[kGroboPointCockpit].y <= 13.5f) ? 20.0f : 0.0f;
    RegisterGroboShapes(task, core, kTundrelShapes, 11, !standing, extraZ);
}

void PlaceBossTundrelPit(Task* task) { PlaceBossVorleskPit(task); }
void RestoreBossTundrelShapes(Task* task) { RestoreBossVorleskShapes(task); }

void BossTundrelIntro(Task* task) { BossVorleskIntro(task); }
void BossTundrelTakeOff(Task* task) { BossVorleskTakeOff(task); }
void BossTundrelSweep(Task* task) { BossVorleskSweep(task); }
void BossTundrelTurnBack(Task* task) { BossVorleskTurnBack(task); }
void BossTundrelLand(Task* task) { BossVorleskLand(task); }
void BossTundrelRise(Task* task) { BossVorleskRise(task); }
void BossTundrelFireMissiles(Task* task) { BossVorleskFireMissiles(task); }
void BossTundrelStunned(Task* task) { BossVorleskStunned(task); }
void BossTundrelDefeatGround(Task* task) { BossVorleskDefeatGround(task); }
void BossTundrelHit(Task* task) { BossVorleskHit(task); }
void BossTundrelDefeatAir(Task* task) { BossVorleskDefeatAir(task); }

TundrelWork* TundrelWorkOf(Task* task) {
    if (task == nullptr || task->exec != &BossTundrelExec) return nullptr;
    BossWork* w = GroboBossWorkOf(task);
    return w != nullptr && w->extra != nullptr ? static_cast<TundrelWork*>(w->extra) : nullptr;
}
