// E BEETON, the flying beetle gunship: see e_beeton.h.
#include "src/enemy/e_beeton.h"

#include <cmath>
#include <cstring>

#include "platform/crt.h"
#include "platform/win_debug.h"
#include "port/vx_angle.h"
#include "port/vx_texlist.h"
#include "src/enemy/e_dosk.h"
#include "src/enemy/enemy.h"
#include "src/enemy/enemy_bullet.h"
#include "src/enemy/enemy_debris.h"
#include "src/enemy/enemy_light.h"
#include "src/enemy/enemy_motion.h"
#include "src/enemy/enemy_sight.h"
#include "src/kernel/memory.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/object/set.h"
#include "src/object/stage_lights.h"
#include "src/player/player.h"
#include "src/player/player_service.h"
#include "src/player/score.h"

namespace {

// ---- Textures ----

VxTexName g_beetonNames[1] = {{"enemy_01", 0, {}}};
VxTexlist g_beetonList = {g_beetonNames, 1};

// ---- Bodies ----

// Front is +z in the model (the display turns it by the yaw + 0x4000): the
// shell, the head in front, the gun pod below and the two engines behind.
struct BeetonBodies {
    EnemyBlockModel shell, head, gun, engineA, engineB;
    VxObject root, headNode, gunNode, engineNodeA, engineNodeB;
    VxChunkModel* pieces[6];
    VxMotion motions[4];
    EnemyMotionEntry table[4];
};

BeetonBodies* BeetonModels() {
    static BeetonBodies* bodies = [] {
        static BeetonBodies b;
        const uint8_t* c = kBeetonBodyColour;
        BuildEnemyBlockModel(&b.shell, {0, 0, 0}, {6.0f, 3.5f, 7.0f}, c[0], c[1], c[2]);
        BuildEnemyBlockModel(&b.head, {0, -0.5f, 8.5f}, {3.0f, 2.5f, 1.5f}, 30, 40, 50);
        BuildEnemyBlockModel(&b.gun, {0, -8.5f, 0}, {1.2f, 5.0f, 1.2f}, 70, 70, 70);
        BuildEnemyBlockModel(&b.engineA, {4.9f, -3.3f, -2.5f}, {1.6f, 1.6f, 1.4f}, 200, 200, 210);
        BuildEnemyBlockModel(&b.engineB, {-4.9f, -3.3f, -2.5f}, {1.6f, 1.6f, 1.4f}, 200, 200, 210);
        InitEnemyModelNode(&b.root, &b.shell.model);
        InitEnemyModelNode(&b.headNode, &b.head.model);
        InitEnemyModelNode(&b.gunNode, &b.gun.model);
        InitEnemyModelNode(&b.engineNodeA, &b.engineA.model);
        InitEnemyModelNode(&b.engineNodeB, &b.engineB.model);
        b.root.child = &b.headNode;
        b.headNode.sibling = &b.gunNode;
        b.gunNode.sibling = &b.engineNodeA;
        b.engineNodeA.sibling = &b.engineNodeB;
        b.pieces[0] = &b.shell.model;
        b.pieces[1] = &b.head.model;
        b.pieces[2] = &b.gun.model;
        b.pieces[3] = &b.engineA.model;
        b.pieces[4] = &b.engineB.model;
        b.pieces[5] = nullptr;
        for (VxMotion& m : b.motions) m = {nullptr, 4, 0, 0};
        b.table[0] = {&b.motions[0], 3, 0, 1.0f, 0.1f};   // idle
        b.table[1] = {&b.motions[1], 4, 2, 0.25f, 0.1f};  // arriving, then aiming
        b.table[2] = {&b.motions[2], 3, 2, 0.25f, 0.1f};  // aiming
        b.table[3] = {&b.motions[3], 3, 3, 0.25f, 0.1f};  // leaving
        return &b;
    }();
    return bodies;
}

const CollisionShape kBeetonShape = {0,    kShapeSphere, 0x77, 0x21, 0x8400, {0.0f, 0.0f, 0.0f},
                                     7.0f, 0.0f,         0.0f, 0,    0,      0};

constexpr int32_t kExhaustLine = 198;
const VxVector kExhaustPoints[2] = {{4.9f, -3.3f, -3.9f}, {-4.9f, -3.3f, -3.9f}};

float Speed(const EnemyWork* e) { return e->velocity.x; }

void BeetonMoveStep(ObjectWork* o, EnemyWork* e) {
    if (WorldFrozen()) return;
    e->velocity.x += e->acceleration.x;
    e->velocity.z += e->acceleration.z;
    if (e->velocity.x > 2.0f) e->velocity.x = 2.0f;
    o->pos.x += vxCos(e->work1) * e->velocity.x;
    o->pos.z -= vxSin(e->work1) * e->velocity.x;
    o->pos.y -= vxSin(e->work8) * o->scale.y;
    e->work8 = int32_t(uint32_t(e->work8) + 0x300u);
    o->pos.y += vxSin(e->work8) * o->scale.y;
}

// One shot from the gun pod at the nearest player: the pitch only downward
// (0 to -0x4000), the yaw within 2048 of the beetle's.
void Shoot(Task* task, const ObjectWork* o, const EnemyWork* e) {
    VxVector muzzle = {4.0f, -13.4f, 0.0f};
    LocalToWorldPoint(o, &muzzle);
    const int32_t facing = o->ang.y & 0xFFFF;
    int32_t yaw = facing, pitch = 0;
    const int32_t player = DoskCheckedPlayer(GetNearestPlayer(&muzzle));
    if (player >= 0) {
        const VxVector centre = EnemyPlayerCentre(PlayerObjectWorks[player]);
        const float dx = centre.x - muzzle.x, dy = centre.y - muzzle.y, dz = centre.z - muzzle.z;
        const float distance = std::sqrt(dx * dx + dy * dy + dz * dz);
        if (distance > 0.0f) {
            yaw = (crt::FloatToInt(std::atan2(dx, dz) * kRadiansToAngleF) - 0x4000) & 0xFFFF;
            const int32_t d = int16_t(uint16_t(yaw - facing));
            if (d > 2048) yaw = facing + 2048;
            if (d < -2048) yaw = facing - 2048;
            float s = dy / distance;
            s = s > 1.0f ? 1.0f : (s < -1.0f ? -1.0f : s);
            pitch = crt::FloatToInt(std::asin(s) * kRadiansToAngleF);
            if (pitch > 0) pitch = 0;
            if (pitch < -0x4000) pitch = -0x4000;
        } else {
            pitch = -0x3000;
        }
    }
    const VxVector speed = {e->float0, 0.0f, 0.0f};
    VxMatrix m;
    vxIdentityMatrix(&m);
    vxRotateY(&m, yaw & 0xFFFF);
    vxRotateZ(&m, pitch);
    VxVector v;
    vxTransformVector(&speed, &v, &m);
    BeetonCalls.fireBullet(task, &v, 1, &muzzle);
}

bool BeetonDamage(Task* task, ObjectWork* o, EnemyWork* e) {
    if (EnemyCheckDamage(o, e) == 0) return false;
    o->action = kBeetonDestroyed;
    WreckEnemy(task, o, e, 100,
               {BeetonModelTree(), BeetonDebrisPieces(), BeetonTexHolder.list, kEnemyBallScale, nullptr}, BeetonCalls);
    win::OutputDebugString("E BEETON: destroyed\n");
    return true;
}

void BeetonLoad(Task* task, ObjectWork* o) {
    // The exhaust record in the user-work slot (a plain user work the row may
    // have given is smaller: it is given back first).
    if (AllocEnemyUserRecord(task, sizeof(BeetonExhaust), "e_beeton", kExhaustLine) == nullptr) {
        task->exec = &FreeTask;
        return;
    }
    EnemyWork* e = AllocEnemyWorkWithId(task);
    if (e == nullptr) return;
    task->destructor = &EnemyTaskSoundDestructor;
    if (CollisionInit(task, &kBeetonShape, 1, 3) == 0) {
        task->exec = &FreeTask;
        return;
    }
    e->subKind = uint8_t(o->ang.x & 0xFF);
    // How far behind home it starts, from the set file: not a number gives 0.
    if (!std::isfinite(o->scale.x)) o->scale.x = 0.0f;
    if (!std::isfinite(o->scale.y)) o->scale.y = 0.0f;
    // The frames between bursts, at least 60 (and at most what the signed
    // timer holds).
    const int32_t period = o->ang.z & 0xFFFF;
    e->timer = int16_t(period < 60 ? 60 : (period > 0x7FFF ? 0x7FFF : period));
    e->work1 = o->ang.y & 0xFF00;
    e->float0 = 5.0f;
    e->float1 = o->scale.y;
    o->scale.y = 1.0f;
    DecodeAreaOffset(o, e);
    const float reach = o->scale.z + 60.0f;
    e->nearRange2 = reach * reach;
    e->sightRange2 = 3600.0f;
    e->sightAngle = 29127;
    e->turnStep = 2048;
    e->home = o->pos;
    e->flags |= kEnemyDeathBurst | kEnemyDropsAnimal;
    e->motion.table = BeetonModels()->table;
    e->motion.object = BeetonModelTree();
    e->motion.requested = 0;
    o->ang.x = 0;
    o->ang.z = 0;
    // Until the first draw the exhaust leaves from its points turned by the heading.
    BeetonExhaust* x = GetBeetonExhaust(task);
    for (int i = 0; i < 2; ++i) {
        // The model's +z is the facing frame's +x, its +x the frame's -z.
        VxVector p = {kExhaustPoints[i].z, kExhaustPoints[i].y, -kExhaustPoints[i].x};
        LocalToWorldPoint(o, &p);
        x->point[i] = p;
        x->velocity[i] = {};
    }
    LoadEnemyJetTextures();
    LoadEnemyBulletTextures();
    task->display = &DisplayBeeton;
    task->destructor = &EnemyTaskSoundDestructor;
    LoadEnemyTexHolder(&BeetonTexHolder);
    o->action = kBeetonHidden;
}

void BeetonHidden(ObjectWork* o, EnemyWork* e) {
    const bool in = FindPlayerNearArea(e) != 0;
    SetObjectWorkFlag(o, kBeetonInRange, in);
    if (!WorldFrozen()) o->spare = uint16_t(o->spare + 1);
    if (!in) return;
    o->action = kBeetonFlyingIn;
    o->spare = 0;
    const float reach = e->float1 + 60.0f;
    e->nearRange2 = reach * reach;
    o->pos.x -= o->scale.x * vxCos(e->work1);
    o->pos.z += o->scale.x * vxSin(e->work1);
    e->velocity.x = 0.0f;
    e->acceleration.x = 0.1f;
}

void FlyingIn(Task* task, ObjectWork* o, EnemyWork* e) {
    if (!WorldFrozen()) {
        o->spare = uint16_t(o->spare + 1);
        BeetonMoveStep(o, e);
    }
    if (vxDistance(&o->pos, &e->home) < Speed(e)) {
        o->pos = e->home;
        e->motion.requested = 1;
        o->action = kBeetonAttacking;
        o->spare = uint16_t(e->timer - 60);
        e->velocity.x = 0.0f;
        e->acceleration.x = 0.0f;
    }
    BeetonDamage(task, o, e);
}

void Attacking(Task* task, ObjectWork* o, EnemyWork* e) {
    const bool in = FindPlayerNearHome(e) != 0;
    SetObjectWorkFlag(o, kBeetonInRange, in);
    if (!WorldFrozen() && in) {
        const int32_t player = GetNearestPlayer(&o->pos);
        if (DoskCheckedPlayer(player) >= 0) TurnToPlayer(e, player, o);
    }
    BeetonMoveStep(o, e);
    if (BeetonDamage(task, o, e)) return;
    if (!WorldFrozen()) o->spare = uint16_t(o->spare + 1);
    if (!in) {
        o->spare = 0;
        e->motion.requested = 3;
        o->action = kBeetonLeaving;
        e->velocity.x = 0.0f;
        e->acceleration.x = 0.1f;
        return;
    }
    if (e->subKind < 1 || int32_t(o->spare) <= e->timer || e->motion.current != 2) return;
    // The countdown between shots: down to -1, the shot on the frame after.
    const int8_t countdown = int8_t(o->nextAction);
    if (countdown >= 0) {
        o->nextAction = uint8_t(countdown - 1);
        return;
    }
    if (o->character == 0) win::OutputDebugString("E BEETON: burst\n");
    Shoot(task, o, e);
    o->character = uint8_t(o->character + 1);
    o->nextAction = 40;
    if (o->character >= e->subKind) {
        o->character = 0;
        o->spare = 0;
    }
}

void Leaving(Task* task, ObjectWork* o, EnemyWork* e) {
    if (!WorldFrozen()) {
        o->spare = uint16_t(o->spare + 1);
        const int32_t facing = o->ang.y & 0xFFFF;
        const int32_t d = int16_t(uint16_t(e->work1 - facing));
        int32_t next = e->work1;
        if (d > 2048) next = facing + 2048;
        if (d < -2048) next = facing - 2048;
        o->ang.y = next & 0xFFFF;
        const int32_t left = int16_t(uint16_t(e->work1 - o->ang.y));
        if (left < 2048 && left > -2048) BeetonMoveStep(o, e);
    }
    BeetonDamage(task, o, e);
}

// The draw's node hook: the shell's node gives the exhaust points and
// velocities in the world.
struct BeetonDrawContext {
    BeetonExhaust* exhaust = nullptr;
    float speed = 0.0f;
    VxMatrix inverseView{};
};
BeetonDrawContext g_beetonDraw;

void BeetonNodeHook(VxObject* node) {
    BeetonExhaust* x = g_beetonDraw.exhaust;
    if (x == nullptr || node != &BeetonModels()->root || vxCurrentMatrix() == nullptr) return;
    VxMatrix* current = vxCurrentMatrix();
    VxMatrix* inverse = &g_beetonDraw.inverseView;
    for (int i = 0; i < 2; ++i) {
        VxVector view;
        vxTransformPoint(current, &view, &kExhaustPoints[i]);
        vxTransformPoint(inverse, &x->point[i], &view);
    }
    const VxVector local = {0.0f, 0.0f, 0.5f * g_beetonDraw.speed - 0.4f};
    VxVector view;
    vxTransformVector(&local, &view, current);
    vxTransformVector(&view, &x->velocity[0], inverse);
    x->velocity[1] = x->velocity[0];
}

Task* RealCreateJet(Task* parent, const VxVector* position, int32_t type, const VxVector* velocity) {
    return CreateEnemyJet(parent, position, type, velocity);
}

constexpr BeetonOutsideCalls kRealBeetonCalls = {
    &CountDestructedEnemy, &FireEnemyBullet, &SpawnEnemyDebris,
    &CreateEnemyBall,      &RealCreateJet,   &IsTaskHitBySpinAttack,
};

}  // namespace

const uint8_t kBeetonBodyColour[3] = {30, 160, 175};

EnemyTexHolder BeetonTexHolder = {nullptr, "E_BEETONTEX", &g_beetonList};

BeetonOutsideCalls BeetonCalls = kRealBeetonCalls;
void ResetBeetonCalls() { BeetonCalls = kRealBeetonCalls; }

VxObject* BeetonModelTree() { return &BeetonModels()->root; }
VxChunkModel* const* BeetonDebrisPieces() { return BeetonModels()->pieces; }
const EnemyMotionEntry* BeetonMotionTable() { return BeetonModels()->table; }

BeetonExhaust* GetBeetonExhaust(Task* task) {
    return task != nullptr && task->userWork != nullptr ? reinterpret_cast<BeetonExhaust*>(task->userWork) : nullptr;
}

void EnemyBeetonExec(Task* task) {
    if (task == nullptr) return;
    ObjectWork* o = task->objectWork;
    if (o == nullptr) {
        task->exec = &FreeTask;
        return;
    }
    EnemyWork* e = nullptr;
    if (o->action != kBeetonLoad) {
        e = GetEnemyWork(task);
        if (e == nullptr || GetBeetonExhaust(task) == nullptr) {
            task->exec = &FreeTask;
            return;
        }
        if (o->action != kBeetonFlyingIn && CheckRangeOutDefault(task) != 0) return;
    }
    switch (o->action) {
        case kBeetonLoad:
            BeetonLoad(task, o);
            e = GetEnemyWork(task);
            if (e == nullptr || o->action != kBeetonHidden) return;
            break;
        case kBeetonHidden: BeetonHidden(o, e); break;
        case kBeetonFlyingIn: FlyingIn(task, o, e); break;
        case kBeetonAttacking: Attacking(task, o, e); break;
        case kBeetonLeaving: Leaving(task, o, e); break;
        case kBeetonDestroyed: o->action = kBeetonGone; break;
        case kBeetonGone: DestroySetObject(task); return;
        default: return;
    }
    const uint8_t a = o->action;
    if (!WorldFrozen()) {
        EnemySavePosition(e, o);
        UpdateEnemyMotion(&e->motion);
        // The exhaust trails while the beetle is out.
        if (a >= kBeetonFlyingIn && a <= kBeetonLeaving) {
            const BeetonExhaust* x = GetBeetonExhaust(task);
            for (int i = 0; i < 2; ++i) BeetonCalls.createJet(task, &x->point[i], 2, &x->velocity[i]);
        }
    }
    if (a != kBeetonHidden && a != kBeetonDestroyed) CollisionRegister(task);
}

void DisplayBeeton(Task* task) {
    if (task == nullptr) return;
    const ObjectWork* o = task->objectWork;
    const EnemyWork* e = GetEnemyWork(task);
    BeetonExhaust* x = GetBeetonExhaust(task);
    if (o == nullptr || e == nullptr || x == nullptr || vxCurrentMatrix() == nullptr) return;
    if (o->action == kBeetonLoad || o->action == kBeetonHidden) return;
    SetStageLight(8);
    vxInvertMatrixTo(vxCurrentMatrix(), &g_beetonDraw.inverseView);
    g_beetonDraw.exhaust = x;
    g_beetonDraw.speed = e->velocity.x;
    vxSetMotionNodeHook(&BeetonNodeHook);
    if (vxPushMatrix() != 0) {
        vxTranslateTop(&o->pos);
        const int32_t turn = int32_t((uint32_t(o->ang.y) + 0x4000u) & 0xFFFF);
        if (turn != 0) vxRotateYTop(turn, nullptr);
        vxSetTexlist(BeetonTexHolder.list);
        DrawEnemyMotion(&e->motion);
        vxPopMatrix();
    }
    vxSetMotionNodeHook(nullptr);
    g_beetonDraw.exhaust = nullptr;
    SetStageLight(StageLightIndexes.objectIndex);
}
