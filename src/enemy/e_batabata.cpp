// E BATABATA, the swooping flyer: see e_batabata.h.
#include "src/enemy/e_batabata.h"

#include <cmath>
#include <cstring>

#include "platform/crt.h"
#include "platform/win_debug.h"
#include "port/vx_angle.h"
#include "port/vx_texlist.h"
#include "src/enemy/e_dosk.h"
#include "src/enemy/enemy_debris.h"
#include "src/enemy/enemy_motion.h"
#include "src/enemy/enemy_sight.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/object/set.h"
#include "src/object/stage_lights.h"
#include "src/player/player.h"
#include "src/player/player_service.h"
#include "src/player/score.h"

namespace {

VxTexName g_batabataNames[1] = {{"enemy_01", 0, {}}};
VxTexlist g_batabataList = {g_batabataNames, 1};

// Front is +z in the model: the body, the head in front and two wings.
struct BatabataBodies {
    EnemyBlockModel body, head, wingA, wingB;
    VxObject root, headNode, wingNodeA, wingNodeB;
    VxChunkModel* pieces[5];
    VxMotion motions[2];
    EnemyMotionEntry table[2];
};

BatabataBodies* BatabataModels() {
    static BatabataBodies* bodies = [] {
        static BatabataBodies b;
        const uint8_t* c = kBatabataBodyColour;
        BuildEnemyBlockModel(&b.body, {0, 0, 0}, {4.0f, 4.0f, 6.0f}, c[0], c[1], c[2]);
        BuildEnemyBlockModel(&b.head, {0, 1.0f, 7.5f}, {2.5f, 2.5f, 1.5f}, 240, 220, 90);
        BuildEnemyBlockModel(&b.wingA, {11.0f, 1.0f, 0}, {7.0f, 0.6f, 4.0f}, 90, 30, 110);
        BuildEnemyBlockModel(&b.wingB, {-11.0f, 1.0f, 0}, {7.0f, 0.6f, 4.0f}, 90, 30, 110);
        InitEnemyModelNode(&b.root, &b.body.model);
        InitEnemyModelNode(&b.headNode, &b.head.model);
        InitEnemyModelNode(&b.wingNodeA, &b.wingA.model);
        InitEnemyModelNode(&b.wingNodeB, &b.wingB.model);
        b.root.child = &b.headNode;
        b.headNode.sibling = &b.wingNodeA;
        b.wingNodeA.sibling = &b.wingNodeB;
        b.pieces[0] = &b.body.model;
        b.pieces[1] = &b.head.model;
        b.pieces[2] = &b.wingA.model;
        b.pieces[3] = &b.wingB.model;
        b.pieces[4] = nullptr;
        for (VxMotion& m : b.motions) m = {nullptr, 4, 0, 0};
        b.table[0] = {&b.motions[0], 3, 0, 1.0f, 0.2f};   // flying
        b.table[1] = {&b.motions[1], 3, 1, 0.25f, 0.3f};  // climbing away
        return &b;
    }();
    return bodies;
}

const CollisionShape kBatabataShape = {0,     kShapeSphere, 0x77, 0x21, 0x8400, {0.0f, 0.0f, 0.0f},
                                       12.0f, 0.0f,         0.0f, 0,    0,      0};

// One step along the parabola through home: t grows by 2; u = t / |R| (0
// for R = 0: a level pass), the height H u squared above home, the pitch
// |u| u quarter turns.
void SwoopStep(ObjectWork* o, EnemyWork* e) {
    const float r = o->scale.x, h = o->scale.y;
    e->float0 += 2.0f;
    const float t = e->float0;
    const float u = r == 0.0f ? 0.0f : t / std::fabs(r);
    o->pos.x = e->home.x + t * vxCos(e->work1);
    o->pos.z = e->home.z - t * vxSin(e->work1);
    o->pos.y = e->home.y + h * u * u;
    e->work2 = uint32_t(crt::FloatToInt(std::fabs(u) * u * 16384.0f));
}

bool BatabataDamage(Task* task, ObjectWork* o, EnemyWork* e) {
    if (EnemyCheckDamage(o, e) == 0) return false;
    o->action = kBatabataDestroyed;
    WreckEnemy(task, o, e, 100, {BatabataModelTree(), BatabataDebrisPieces(), BatabataTexHolder.list, 0.17f, nullptr},
               BatabataCalls);
    win::OutputDebugString("E BATABATA: destroyed\n");
    return true;
}

void BatabataLoad(Task* task, ObjectWork* o) {
    EnemyWork* e = AllocEnemyWorkWithId(task);
    if (e == nullptr) return;
    task->destructor = &EnemyDestructor;
    if (CollisionInit(task, &kBatabataShape, 1, 3) == 0) {
        task->exec = &FreeTask;
        return;
    }
    // R and H from the set file: a value that is not a number gives 0.
    if (!std::isfinite(o->scale.x)) o->scale.x = 0.0f;
    if (!std::isfinite(o->scale.y)) o->scale.y = 0.0f;
    e->work1 = int32_t((uint32_t(o->ang.y & 0xFF00) + uint32_t(o->ang.z)) & 0xFFFF);
    e->work2 = 0;
    e->float0 = 0.0f;
    e->timer = 0;
    o->ang.x = 0;
    DecodeAreaOffset(o, e);
    const float reach = o->scale.z + 60.0f;
    e->nearRange2 = reach * reach;
    e->sightRange2 = 3600.0f;
    e->sightAngle = 29127;
    e->velocity.x = 0.0f;
    e->home = o->pos;
    e->flags |= kEnemyDeathBurst | kEnemyDropsAnimal;
    e->motion.table = BatabataModels()->table;
    e->motion.object = BatabataModelTree();
    e->motion.requested = 0;
    task->display = &DisplayBatabata;
    task->destructor = &EnemyDestructor;
    LoadEnemyTexHolder(&BatabataTexHolder);
    o->action = kBatabataHidden;
}

void BatabataHidden(ObjectWork* o, EnemyWork* e) {
    const bool in = FindPlayerNearArea(e) != 0;
    o->flags = uint16_t(in ? (o->flags | kBatabataInArea) : (o->flags & ~kBatabataInArea));
    if (!WorldFrozen()) {
        const int32_t next = int32_t(o->spare) + 1;
        o->spare = uint16_t(next > e->timer ? (e->timer < 0 ? 0 : e->timer) : next);
    }
    if (int32_t(o->spare) < e->timer || !in) return;
    o->action = kBatabataDiving;
    o->spare = 0;
    const float r = o->scale.x;
    e->float0 = -r;
    o->pos.x = e->home.x - r * vxCos(e->work1);
    o->pos.y = e->home.y + o->scale.y;
    o->pos.z = e->home.z + r * vxSin(e->work1);
    win::OutputDebugString("E BATABATA: swoop\n");
}

void Diving(Task* task, ObjectWork* o, EnemyWork* e) {
    if (!WorldFrozen()) {
        o->spare = uint16_t(o->spare + 1);
        SwoopStep(o, e);
    }
    const float dx = o->pos.x - e->home.x, dy = o->pos.y - e->home.y, dz = o->pos.z - e->home.z;
    if (dx * dx + dy * dy + dz * dz < 30.0f * 30.0f) {
        e->motion.requested = 1;
        o->action = kBatabataClimbing;
        o->spare = 0;
    }
    BatabataDamage(task, o, e);
}

void Climbing(Task* task, ObjectWork* o, EnemyWork* e) {
    if (!WorldFrozen()) {
        o->spare = uint16_t(o->spare + 1);
        SwoopStep(o, e);
    }
    if (e->float0 > o->scale.x) {
        o->action = kBatabataHidden;
        e->motion.requested = 0;
        e->timer = 180;
        o->spare = 0;
    }
    BatabataDamage(task, o, e);
}

constexpr BatabataOutsideCalls kRealBatabataCalls = {
    &CountDestructedEnemy,
    &SpawnEnemyDebris,
    &CreateEnemyBall,
    &IsTaskHitBySpinAttack,
};

}  // namespace

const uint8_t kBatabataBodyColour[3] = {200, 50, 190};

EnemyTexHolder BatabataTexHolder = {nullptr, "E_BATATEX", &g_batabataList};

BatabataOutsideCalls BatabataCalls = kRealBatabataCalls;
void ResetBatabataCalls() { BatabataCalls = kRealBatabataCalls; }

VxObject* BatabataModelTree() { return &BatabataModels()->root; }
VxChunkModel* const* BatabataDebrisPieces() { return BatabataModels()->pieces; }
const EnemyMotionEntry* BatabataMotionTable() { return BatabataModels()->table; }

void EnemyBatabataExec(Task* task) {
    if (task == nullptr) return;
    ObjectWork* o = task->objectWork;
    if (o == nullptr) {
        task->exec = &FreeTask;
        return;
    }
    EnemyWork* e = nullptr;
    if (o->action != kBatabataLoad) {
        e = GetEnemyWork(task);
        if (e == nullptr) {
            task->exec = &FreeTask;
            return;
        }
        // A diving flyer is never unloaded by range.
        if (o->action != kBatabataDiving && CheckRangeOutDefault(task) != 0) return;
    }
    switch (o->action) {
        case kBatabataLoad:
            BatabataLoad(task, o);
            e = GetEnemyWork(task);
            if (e == nullptr || o->action != kBatabataHidden) return;
            break;
        case kBatabataHidden: BatabataHidden(o, e); break;
        case kBatabataDiving: Diving(task, o, e); break;
        case kBatabataClimbing: Climbing(task, o, e); break;
        case kBatabataDestroyed: o->action = kBatabataGone; break;
        case kBatabataGone: DestroySetObject(task); return;
        default: return;
    }
    if (!WorldFrozen()) {
        EnemySavePosition(e, o);
        UpdateEnemyMotion(&e->motion);
    }
    const uint8_t a = o->action;
    if (a != kBatabataHidden && a != kBatabataDestroyed) CollisionRegister(task);
}

void DisplayBatabata(Task* task) {
    if (task == nullptr) return;
    const ObjectWork* o = task->objectWork;
    const EnemyWork* e = GetEnemyWork(task);
    if (o == nullptr || e == nullptr || vxCurrentMatrix() == nullptr) return;
    if (o->action == kBatabataLoad || o->action == kBatabataHidden) return;
    SetStageLight(8);
    if (vxPushMatrix() != 0) {
        vxTranslateTop(&o->pos);
        const int32_t turn = int32_t((uint32_t(e->work1) + 0x4000u) & 0xFFFF);
        if (turn != 0) vxRotateYTop(turn, nullptr);
        vxRotateXTop(int32_t(e->work2 & 0xFFFF), nullptr);
        vxSetTexlist(BatabataTexHolder.list);
        DrawEnemyMotion(&e->motion);
        vxPopMatrix();
    }
    SetStageLight(StageLightIndexes.objectIndex);
}
