// The first final boss's energy balls: see last1_energy.h.
#include "src/boss/last1/last1_energy.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "port/vx_chunk.h"
#include "port/vx_immediate.h"
#include "port/vx_motion.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "src/boss/last1/last1.h"
#include "src/boss/last1/last1_body.h"
#include "src/boss/last1/last1_data.h"
#include "src/boss/last1/last1_draw.h"
#include "src/camera/camera.h"
#include "src/kernel/memory.h"
#include "src/kernel/sequence.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "src/object/stage_lights.h"
#include "src/player/move_work.h"
#include "src/player/player.h"
#include "src/player/player_service.h"
#include "src/sound/sound.h"

const BL1EnergyKind kBL1EnergyKindTable[kBL1EnergyKinds] = {
    {88, 80, 4.0f, 0.9f},
    {88, 80, 4.5f, 1.25f},
    {88, 80, 5.0f, 1.75f},
};

namespace {

constexpr const char* kEnergySource = "last1_energy";
constexpr uint8_t kEnergyNextHeightRandom = 99;
constexpr int32_t kEnergyEndTimer = 180;
constexpr float kEnergyBallHeldOffset = 10.0f;
constexpr float kEnergyBallStartSize = 0.1f;
constexpr float kEnergyBallHeldSize = 0.35f;
constexpr float kEnergyBallFullSize = 1.0f;
constexpr float kEnergyBallTextureFrames = 28.0f;
constexpr float kEnergyOrbitRadius = 200.0f;
constexpr float kEnergyOwnCourseReach = 30.0f;
constexpr float kEnergyPassedReach = 80.0f;
constexpr int32_t kEnergyAimGap = 0x800;
// Material flags of the constant colour, and of the disc.
constexpr uint32_t kEnergyBallColourFlags = 0x820u | 0x800u;
constexpr uint32_t kEnergyDiscFlags = 0x2400u;

bool EnergyHalted() { return WorldFrozen() || PauseOwner != 0; }

const BL1EnergyKind& EnergyKindOf(uint8_t kind) { return kBL1EnergyKindTable[kind < kBL1EnergyKinds ? kind : 0]; }

float EnergyHorizontal(const VxVector& a, const VxVector& b) {
    const float x = b.x - a.x, z = b.z - a.z;
    return std::sqrt(x * x + z * z);
}

float EnergyDistance3(const VxVector& a, const VxVector& b) {
    const float x = b.x - a.x, y = b.y - a.y, z = b.z - a.z;
    return std::sqrt(x * x + y * y + z * z);
}

bool EnergyBossLatchedRight() {
    const ObjectWork* o = LastBoss1Task != nullptr ? LastBoss1Task->objectWork : nullptr;
    return o != nullptr && (o->flags & kBL1FlagLatchedRight) != 0;
}

void EnergyFreeOwnBlock(Task* task) {
    if (task->userWork != nullptr) FreeTaskWorkSlot(task, &task->userWork);
}

// ---- The manager

void EnergyManagerDestructor(Task* manager) {
    if (BL1BossExtra* extra = BL1ExtraOf(manager->parent))
        if (extra->attackObject == manager) extra->attackObject = nullptr;
    EnergyFreeOwnBlock(manager);
}

void EnergyBallDestructor(Task* ball) { EnergyFreeOwnBlock(ball); }

// ---- The ball's drawing

uint32_t EnergyTreeNodes(const VxObject* node, int depth) {
    uint32_t n = 0;
    for (; node != nullptr; node = node->sibling) {
        if (depth > kVxTreeMaxDepth || n > kVxTreeMaxNodes) return 0;
        ++n;
        if (node->child != nullptr) {
            const uint32_t below = EnergyTreeNodes(node->child, depth + 1);
            if (below == 0) return 0;
            n += below;
        }
    }
    return n;
}

// A model tree and its motion: the motion only when its keys lie whole in
// the data module for the tree's nodes (or it stands in from memory).
const VxMotion* EnergyMotionFor(Last1Data item, const VxObject* tree) {
    StageItemFinds<Last1Data>& finds = Last1Finds();
    const auto* motion = static_cast<const VxMotion*>(finds.Record(item, sizeof(VxMotion)));
    if (motion == nullptr || tree == nullptr || finds.Overridden(item) != nullptr) return motion;
    const uint32_t nodes = EnergyTreeNodes(tree, 0);
    if (nodes != 0 && MotionKeysInsideDataModule(motion, nodes)) return motion;
    StageDataSayOnce(
        "the first final boss: an energy-ball motion does not lie whole in the data module: drawn still\n");
    return nullptr;
}

void EnergyDrawPart(Last1Data treeItem, Last1Data motionItem, float frame, float plain, uint32_t colour) {
    VxObject* tree = Last1Finds().Node(treeItem);
    if (tree == nullptr) {
        vxDrawPlainBox3D(plain, plain, plain, colour);
        return;
    }
    const VxMotion* motion = EnergyMotionFor(motionItem, tree);
    if (motion != nullptr) vxDrawMotion(motion, tree, frame);
    else
        vxWalkObjectTree(tree,
                         [](void* model) { return vxDrawChunkModelPreTransformed(static_cast<VxChunkModel*>(model)); });
}

}  // namespace

BL1EnergyManager* BL1EnergyManagerOf(Task* manager) {
    return manager != nullptr && manager->userWork != nullptr ? reinterpret_cast<BL1EnergyManager*>(manager->userWork)
                                                              : nullptr;
}

BL1EnergyBall* BL1EnergyBallOf(Task* ball) {
    return ball != nullptr && ball->userWork != nullptr ? reinterpret_cast<BL1EnergyBall*>(ball->userWork) : nullptr;
}

Task* CreateBL1EnergyManager(Task* boss, const BL1EnergyParams* params, int32_t* chargeFrames) {
    if (boss == nullptr || params == nullptr) return nullptr;
    Task* t = CreateChildTask(kTaskWorkObject, &BL1EnergyManagerExec, boss);
    if (t == nullptr) return nullptr;
    auto* m = static_cast<BL1EnergyManager*>(CallocTagged(1, sizeof(BL1EnergyManager), kEnergySource, __LINE__));
    if (m == nullptr) {
        FreeTask(t);
        return nullptr;
    }
    t->userWork = reinterpret_cast<TaskUserWork*>(m);
    t->destructor = &EnergyManagerDestructor;
    m->kind = params->kind < kBL1EnergyKinds ? params->kind : 0;
    m->shotLimit = params->shotLimit;
    m->heightChoice = params->heightChoice;
    m->turn = params->turn;
    m->value8 = params->value8;
    m->value17 = params->value17;
    m->source = params->source;
    if (params->aim != nullptr) m->aim = *params->aim;
    m->motionControl = nullptr;
    m->mode = params->timerSource != 0.0f ? 0 : params->heightChoice < 0 ? 2 : 1;
    ObjectWork* o = t->objectWork;
    o->action = kBL1EnergyWait;
    o->nextAction = params->shotLimit;
    o->kind = kEnergyNextHeightRandom;
    if (chargeFrames != nullptr) *chargeFrames = EnergyKindOf(m->kind).chargeFrames;
    return t;
}

Task* CreateBL1BossEnergyManager(Task* boss, int32_t kind, int32_t* chargeFrames) {
    const BL1EnergyParams params = {8,
                                    -1,
                                    uint8_t(kind < 0 || kind >= kBL1EnergyKinds ? 0 : kind),
                                    &BL1NodePoints[6],
                                    &BL1NodePoints[1],
                                    2.0f,
                                    0.0f,
                                    8.0f,
                                    17.0f};
    return CreateBL1EnergyManager(boss, &params, chargeFrames);
}

void BL1EnergyManagerExec(Task* manager) {
    BL1EnergyManager* m = BL1EnergyManagerOf(manager);
    ObjectWork* o = manager->objectWork;
    if (m == nullptr || o == nullptr || EnergyHalted() || BL1RebuffFlag == 1) return;
    m->turn = EnergyKindOf(m->kind).turn;
    switch (o->action) {
        case kBL1EnergySpawn:
            BL1EnergyLoad(manager);
            o->action = kBL1EnergyWait;
            break;
        case kBL1EnergyWait:
            if (m->mode == 2 && m->shotLimit != 0 && o->nextAction == 0) {
                o->action = kBL1EnergyEnd;
                o->spare = kEnergyEndTimer;
            }
            break;
        case kBL1EnergyEnd:
            if (m->mode != 2 && BL1EnergyLiveBalls(manager) == 0) manager->exec = &FreeTask;
            break;
        default: break;
    }
}

void BL1EnergyLoad(Task* manager) {
    BL1EnergyManager* m = BL1EnergyManagerOf(manager);
    ObjectWork* o = manager != nullptr ? manager->objectWork : nullptr;
    if (m == nullptr || o == nullptr) return;
    if (o->kind == kEnergyNextHeightRandom) o->kind = float(crt::rand()) / 32768.0f < 0.5f ? 0 : 1;
    CreateBL1EnergyBall(manager, o->kind);
    if (float(crt::rand()) / 32768.0f < 0.5f) o->kind = uint8_t(o->kind ^ 1);
    if (m->shotLimit != 0 && o->nextAction > 0) --o->nextAction;
    o->flags = uint16_t(o->flags | kBL1EnergyLoaded);
    o->spare = uint16_t(EnergyKindOf(m->kind).chargeFrames);
}

void BL1EnergyFire(Task* manager) {
    if (manager == nullptr || manager->child == nullptr) return;
    Task* first = manager->child;
    Task* t = first;
    do {
        if (t->exec == &BL1EnergyBallExec && t->objectWork != nullptr && t->objectWork->action == kBL1BallHeld) {
            t->objectWork->action = kBL1BallReleased;
            t->objectWork->nextAction = 0;
        }
        t = t->next;
    } while (t != nullptr && t != first);
    if (manager->objectWork != nullptr)
        manager->objectWork->flags = uint16_t(manager->objectWork->flags & ~kBL1EnergyLoaded);
}

int32_t BL1EnergyShotsLeft(Task* manager) {
    BL1EnergyManager* m = BL1EnergyManagerOf(manager);
    if (m == nullptr || manager->objectWork == nullptr) return -1;
    if (m->shotLimit == 0) return 0xff;
    return manager->objectWork->nextAction;
}

int32_t BL1EnergyLiveBalls(Task* manager) {
    if (manager == nullptr || manager->child == nullptr) return 0;
    int32_t n = 0;
    Task* first = manager->child;
    Task* t = first;
    do {
        if (t->exec == &BL1EnergyBallExec) ++n;
        t = t->next;
    } while (t != nullptr && t != first);
    return n;
}

Task* CreateBL1EnergyBall(Task* manager, int32_t height) {
    BL1EnergyManager* m = BL1EnergyManagerOf(manager);
    if (m == nullptr) return nullptr;
    Task* t = CreateChildTask(kTaskWorkObject, &BL1EnergyBallExec, manager);
    if (t == nullptr) return nullptr;
    auto* b = static_cast<BL1EnergyBall*>(CallocTagged(1, sizeof(BL1EnergyBall), kEnergySource, __LINE__));
    if (b == nullptr || CreateMoveWork(t) == nullptr) {
        FreeTagged(b, kEnergySource, __LINE__);
        FreeTask(t);
        return nullptr;
    }
    t->userWork = reinterpret_cast<TaskUserWork*>(b);
    t->destructor = &EnergyBallDestructor;
    t->display3 = &DisplayBL1EnergyBall;
    b->kind = m->kind;
    b->source = m->source;
    b->heightOffset = kEnergyBallHeldOffset;
    b->aim = {m->aim.x, height != 0 ? kBL1BallHighHeight : kBL1BallLowHeight, m->aim.z};
    b->orbitFactor = m->turn;
    b->fade = 1.0f;
    ObjectWork* o = t->objectWork;
    if (m->source != nullptr) o->pos = {m->source->x, m->source->y + kEnergyBallHeldOffset, m->source->z};
    o->action = kBL1BallHeld;
    o->scale = {kEnergyBallStartSize, 0.0f, 0.0f};
    return t;
}

int32_t BL1OrbitStep(const VxVector* p, float turn, bool latchedRight) {
    VxVector d = *p;
    const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    const float s = length > 0.0f ? kEnergyOrbitRadius / length : 0.0f;
    const VxVector q = {kBL1ArenaCentre.x + d.x * s, kBL1ArenaCentre.y + d.y * s, kBL1ArenaCentre.z + d.z * s};
    int32_t t = BL1ArenaAngle(&q) + 0x4000;
    if (latchedRight) t += 0x8000;
    const VxVector r = {q.x + turn * vxSin(t), q.y, q.z + turn * vxCos(t)};
    return BL1ArenaAngleDiff(&q, &r);
}

namespace {

// A rising ball above its cruise height, or a falling one below it, stops there.
void BallHeightRule(ObjectWork* o, MoveWork* mw, const BL1EnergyBall* b) {
    o->pos.y += mw->velocity.y;
    if ((mw->velocity.y > 0.0f && o->pos.y > b->aim.y) || (mw->velocity.y < 0.0f && o->pos.y < b->aim.y)) {
        o->pos.y = b->aim.y;
        mw->velocity.y = 0.0f;
    }
}

void BallGrow(ObjectWork* o, float limit) { o->scale.x = std::fmin(o->scale.x + 0.01f, limit); }

void BallRotateAboutY(ObjectWork* o, int32_t angle) {
    VxMatrix m;
    vxIdentityMatrix(&m);
    vxRotateY(&m, angle);
    const VxVector from = o->pos;
    vxTransformPoint(&m, &o->pos, &from);
    o->pos.y = from.y;
}

void BallOrbit(ObjectWork* o, const BL1EnergyBall* b, float turn) {
    const int32_t step = turn != 0.0f ? crt::FloatToInt(float(b->angularStep) * b->orbitFactor / turn) : 0;
    BallRotateAboutY(o, step);
}

// The leaving ball's one frame.
void BallLeave(ObjectWork* o, MoveWork* mw, BL1EnergyBall* b) {
    const BL1EnergyKind& kind = EnergyKindOf(b->kind);
    VxVector d = {BL1NodePoints[7].x - BL1NodePoints[5].x, 0.0f, BL1NodePoints[7].z - BL1NodePoints[5].z};
    const float length = std::sqrt(d.x * d.x + d.z * d.z);
    if (length > 0.0f) d = {d.x / length, 0.0f, d.z / length};
    else d = {0.0f, 0.0f, 0.0f};
    mw->acceleration = {d.x * kind.speed, 0.0f, d.z * kind.speed};
    BallGrow(o, kEnergyBallFullSize);
    BallHeightRule(o, mw, b);
    mw->velocity.x += mw->acceleration.x;
    mw->velocity.y += mw->acceleration.y;
    mw->velocity.z += mw->acceleration.z;
    o->pos.x += mw->velocity.x;
    o->pos.y += mw->velocity.y;
    o->pos.z += mw->velocity.z;
    mw->acceleration = {0.0f, 0.0f, 0.0f};
    mw->velocity.x *= 0.9f;
    mw->velocity.z *= 0.9f;
    if (EnergyHorizontal(o->pos, BL1NodePoints[7]) > kBL1BallOrbitStart) {
        b->angularStep = BL1OrbitStep(&o->pos, kind.turn, EnergyBossLatchedRight());
        b->orbitFactor = kind.turn;
        o->action = kBL1BallOrbiting;
    }
}

void BallCircle(ObjectWork* o, MoveWork* mw, BL1EnergyBall* b) {
    const float turn = EnergyKindOf(b->kind).turn;
    const ObjectWork* p = PlayerObjectWorks[0];
    const float h = p != nullptr ? EnergyHorizontal(p->pos, o->pos) : 1.0e9f;
    BallOrbit(o, b, turn);
    if ((o->flags & kBL1BallOwnCourse) == 0 && p != nullptr) {
        const float diff = std::clamp(
            EnergyDistance3(p->pos, kBL1ArenaCentre) - EnergyDistance3(o->pos, kBL1ArenaCentre), -turn, turn);
        const int32_t a = BL1ArenaAngle(&o->pos);
        o->pos.x += diff * vxSin(a);
        o->pos.z += diff * vxCos(a);
    }
    b->orbitFactor = b->orbitFactor * 0.5f + turn;
    if (h < kEnergyOwnCourseReach) o->flags = uint16_t(o->flags | kBL1BallOwnCourse);
    BallHeightRule(o, mw, b);
    BallGrow(o, kEnergyBallFullSize);
    if (p == nullptr) return;
    const bool passed = BL1ArenaAngleGap(&BL1NodePoints[0], &o->pos) > BL1ArenaAngleGap(&BL1NodePoints[0], &p->pos) &&
                        EnergyDistance3(o->pos, p->pos) > kEnergyPassedReach;
    const int32_t gap = std::abs(BL1ArenaAngleDiff(&b->aim, &o->pos));
    if (passed || gap < kEnergyAimGap) {
        b->fade = 0.0f;
        o->action = kBL1BallFading;
    }
}

bool BallHopActions(uint8_t action) { return (action >= 61 && action <= 64) || (action >= 66 && action <= 68); }

void BallContact(ObjectWork* o, const MoveWork* mw, const BL1EnergyBall* b) {
    ObjectWork* p = PlayerObjectWorks[0];
    if (BL1RebuffFlag != 0 || p == nullptr) return;
    const float reach = b->aim.y > 0.0f ? kBL1BallReachHigh : kBL1BallReachLow;
    if (EnergyDistance3(p->pos, o->pos) >= reach) return;
    if (b->aim.y == kBL1BallHighHeight && BallHopActions(p->action)) return;
    VxVector v = mw->velocity;
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (length > 0.0f) v = {v.x / length, v.y / length, v.z / length};
    SetPlayerVelocity(0, 4.0f * v.x, 1.0f, 4.0f * v.z);
    p->flags = uint16_t(p->flags | kBL1FlagHurt);
    BL1RebuffFlag = 1;
}

}  // namespace

void BL1EnergyBallExec(Task* ball) {
    ObjectWork* o = ball->objectWork;
    BL1EnergyBall* b = BL1EnergyBallOf(ball);
    MoveWork* mw = GetMoveWork(ball);
    if (o == nullptr || b == nullptr || mw == nullptr || WorldFrozen()) return;
    switch (o->action) {
        case kBL1BallHeld:
            if (b->source != nullptr) o->pos = {b->source->x, b->source->y + b->heightOffset, b->source->z};
            BallGrow(o, kEnergyBallHeldSize);
            break;
        case kBL1BallReleased:
            mw->velocity.y = o->pos.y < b->aim.y ? 0.8f : -1.5f;
            o->action = kBL1BallLeaving;
            break;
        case kBL1BallLeaving: BallLeave(o, mw, b); break;
        case kBL1BallOrbiting: BallCircle(o, mw, b); break;
        case kBL1BallFading:
            BallOrbit(o, b, EnergyKindOf(b->kind).turn);
            b->orbitFactor = b->orbitFactor * 0.5f + EnergyKindOf(b->kind).turn;
            b->fade -= 0.1f;
            if (b->fade <= -1.0f) {
                ball->exec = &FreeTask;
                ball->display3 = nullptr;
                return;
            }
            break;
        default: break;
    }
    BallContact(o, mw, b);
    // Every frame: face the camera, age, animate, spin and hum.
    if (CameraObjectWork != nullptr)
        mw->targetYaw =
            crt::FloatToInt(std::atan2(CameraObjectWork->pos.x - o->pos.x, CameraObjectWork->pos.z - o->pos.z) *
                            kRadiansToAngle2PlacesF);
    ++b->age;
    o->scale.y += 1.6f;
    if (o->scale.y >= kEnergyBallTextureFrames) o->scale.y -= kEnergyBallTextureFrames;
    mw->owner2[0] += 0xb10;
    mw->owner2[2] -= 0x1000;
    const uint32_t key = SoundOwnerKey(ball);
    int32_t volume = 60;
    if (b->fade < 0.0f) volume = std::clamp(crt::FloatToInt(60.0f + 120.0f * b->fade), -128, 127);
    PlaySoundEffectTimedAt(key, &o->pos, kBL1BallEffect, 1, 0, 10);
    SetSoundEffectVolume(volume, kBL1BallEffect, key);
}

void DisplayBL1EnergyBall(Task* ball) {
    ObjectWork* o = ball->objectWork;
    BL1EnergyBall* b = BL1EnergyBallOf(ball);
    MoveWork* mw = GetMoveWork(ball);
    if (o == nullptr || b == nullptr || mw == nullptr) return;
    float savedColour[4];
    std::memcpy(savedColour, VxColorOverride, sizeof savedColour);
    const uint32_t savedFlags = VxDrawFlags;
    VxDrawFlags |= kEnergyBallColourFlags;
    // The colour: the fade while fading out; near the camera a lighter one;
    // farther off none (the constant colour cleared, so no earlier colour leaks).
    SetMaterialColorOffset(0.0f, 0.0f, 0.0f, 0.0f);
    if (b->fade < 0.0f) {
        SetMaterialColorOffset(b->fade, b->fade, b->fade, b->fade);
    } else if (CameraObjectWork != nullptr && o->pos.y - CameraObjectWork->pos.y < 80.0f) {
        const float h = EnergyHorizontal(o->pos, CameraObjectWork->pos);
        if (h < 100.0f) SetMaterialColorOffset(-0.25f, 1.0f, 1.0f, 1.0f);
        else if (h < 130.0f) SetMaterialColorOffset(-0.5f, 1.0f, 1.0f, 1.0f);
    }
    if (VxTexlist* list = BL1EffectTexlist()) vxSetTexlist(list);
    SetStageLight(8);
    const float size = o->scale.x;
    const float frame = o->scale.y;
    if (vxPushMatrix() != 0) {
        vxTranslate(vxCurrentMatrix(), o->pos.x, o->pos.y, o->pos.z);
        if (vxPushMatrix() != 0) {
            vxRotateY(vxCurrentMatrix(), mw->targetYaw + 0x4000);
            vxScale(vxCurrentMatrix(), size, size, size);
            EnergyDrawPart(Last1Data::BallCore, Last1Data::BallCoreMotion, frame, 6.0f, 0xFFFFFFFFu);
            vxPopMatrix();
        }
        if (vxPushMatrix() != 0) {
            vxRotateX(vxCurrentMatrix(), 0x1000);
            vxRotateZ(vxCurrentMatrix(), int32_t(mw->owner2[2]));
            vxRotateX(vxCurrentMatrix(), int32_t(mw->owner2[0]));
            vxRotateY(vxCurrentMatrix(), int32_t(mw->owner2[1]));
            vxRotateY(vxCurrentMatrix(), mw->targetYaw);
            vxScale(vxCurrentMatrix(), size, size, size);
            EnergyDrawPart(Last1Data::BallShell, Last1Data::BallShellMotion, frame, 9.0f, 0x8080C0FFu);
            vxPopMatrix();
        }
        vxPopMatrix();
    }
    if (o->action == kBL1BallOrbiting && vxPushMatrix() != 0) {
        vxTranslate(vxCurrentMatrix(), o->pos.x, std::fmax(o->pos.y - 40.0f, 10.2f), o->pos.z);
        vxScale(vxCurrentMatrix(), 40.0f * size, 1.0f, 40.0f * size);
        const uint32_t flags = VxDrawFlags;
        VxDrawFlags |= kEnergyDiscFlags;
        EnergyDrawPart(Last1Data::BallDisc, Last1Data::BallDiscMotion, float(b->age), 1.0f, 0x604080FFu);
        VxDrawFlags = flags;
        vxPopMatrix();
    }
    SetStageLight(StageLightIndexes.objectIndex);
    VxDrawFlags = savedFlags;
    std::memcpy(VxColorOverride, savedColour, sizeof savedColour);
    SetMaterialColorOffset(0.0f, 0.0f, 0.0f, 0.0f);
}
