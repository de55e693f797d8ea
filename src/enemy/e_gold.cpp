// E GOLD, the fleeting golden robot: see e_gold.h.
#include "src/enemy/e_gold.h"

#include <cstring>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "port/vx_texlist.h"
#include "src/enemy/enemy.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/enemy/e_dosk.h"
#include "src/enemy/enemy_light.h"
#include "src/enemy/enemy_motion.h"
#include "src/enemy/enemy_sight.h"
#include "src/kernel/main_gc.h"
#include "src/player/move_work.h"
#include "src/object/stage_lights.h"
#include "src/land/pathctrl.h"
#include "src/player/player_service.h"
#include "src/object/set.h"

namespace {

VxTexName g_goldNames[3] = {{"gun_logo001", 0, {}}, {"gun_num01", 0, {}}, {"goldk_01", 0, {}}};
VxTexlist g_goldList = {g_goldNames, 3};

struct GoldBody {
    EnemyBlockModel body;
    EnemyBlockModel eye;
    VxObject nodes[2];
    VxChunkModel* pieces[3];
    VxMotion motion;
    EnemyMotionEntry table[1];
};

GoldBody* GoldModels() {
    static GoldBody* body = [] {
        static GoldBody b;
        const uint8_t* c = kGoldBodyColour;
        BuildEnemyBlockModel(&b.body, {0, 0, 0}, {6, 3.5f, 6}, c[0], c[1], c[2]);
        BuildEnemyBlockModel(&b.eye, {0, 1, 6}, {2.5f, 2, 1}, 250, 250, 250);
        for (VxObject& n : b.nodes) {
            std::memset(&n, 0, sizeof n);
            n.scl[0] = n.scl[1] = n.scl[2] = 1.0f;
        }
        b.nodes[0].model = &b.body.model;
        b.nodes[1].model = &b.eye.model;
        b.nodes[0].child = &b.nodes[1];
        b.pieces[0] = &b.body.model;
        b.pieces[1] = &b.eye.model;
        b.pieces[2] = nullptr;
        b.motion = {nullptr, 23, 0, 0};
        b.table[0] = {&b.motion, 3, 0, 1.0f, 0.08f};
        return &b;
    }();
    return body;
}

const CollisionShape kGoldShape = {0, kShapeCylinder, 0x7, 0x21, 0x8400, {0.0f, 0.0f, 0.0f}, 6.0f, 6.0f, 0.0f, 0, 0, 0};

void GoldLoad(Task* task, ObjectWork* o) {
    EnemyWork* e = AllocEnemyWork(task);
    if (e == nullptr) return;
    GoldBody* body = GoldModels();
    o->character = 0;
    if (CollisionInit(task, &kGoldShape, 1, 3) == 0) {
        task->exec = &FreeTask;
        return;
    }
    CollisionDisableShape(task, 0);
    e->timer = int16_t((o->ang.x & 0xFF) * 10);
    o->ang.x &= 0xFF00;
    o->ang.z &= 0xFF00;
    e->float1 = 0.0f;
    e->motion.table = body->table;
    e->motion.object = &body->nodes[0];
    UpdateEnemyMotion(&e->motion);
    LoadEnemyLightTextures();
    e->sightAngle = 0x4000;
    const float reach = o->scale.z + 60.0f;
    e->sightRange2 = reach * reach;
    e->nearRange2 = reach * reach;
    e->turnStep = 384;
    e->velocity.x = 0.4f;
    e->work8 = int32_t(GlobalFrameCounter * uint32_t(o->ang.z) + uint32_t(o->ang.x));
    e->home = o->pos;
    e->motion.requested = 0;
    o->action = kGoldHidden;
    e->flags |= kEnemyDeathBurst | kEnemyDropsDrive;
    task->display = &DisplayEGold;
    task->destructor = &EnemyDestructor;
    LoadEnemyTexHolder(&GoldTexHolder);
    task->exec = &EGoldExec;
}

void GoldDie(Task* task, ObjectWork* o, EnemyWork* e) {
    const int32_t spin = DoskCalls.spinAttack(task);
    o->action = kGoldGone;
    CollisionDisableShape(task, 0);
    o->spare = 0;
    e->home = o->pos;
    DoskCalls.spawnDebris(o, GoldModels()->pieces, GoldTexHolder.list);
    DoskCalls.countDestructed(spin != 0 ? 2000 : 1000);
    EnemyDefeated(o, e);
    if ((e->flags & kEnemyCaught) != 0) {
        const int32_t player = DoskCheckedPlayer(e->catcherPlayer);
        if (player >= 0) {
            const VxVector scale = {0.15f, 0.15f, 0.15f};
            DoskCalls.createBall(player, GoldModelTree(), GoldTexHolder.list, &scale, nullptr);
        }
    }
}

void VisibleStep(Task* task, ObjectWork* o, EnemyWork* e) {
    const bool seen = FindPlayerInSight(e, o) != 0;
    o->flags = uint16_t(seen ? (o->flags | kGoldPlayerInSight) : (o->flags & ~kGoldPlayerInSight));
    if (seen && !WorldFrozen()) {
        const int32_t player = DoskCheckedPlayer(GetNearestPlayer(&o->pos));
        if (player >= 0) TurnToPlayer(e, player, o);
    }
    const uint32_t a = uint32_t(e->work9) * uint32_t(o->ang.z) + uint32_t(o->ang.x);
    o->pos.y = e->home.y + vxSin(int32_t(a & 0xFFFF)) * o->scale.y;
    e->work9 = int32_t(uint32_t(e->work9) + 1u);
    e->work8 = int32_t(uint32_t(e->work8) + uint32_t(o->ang.z));
    if (EnemyCheckDamage(o, e) != 0) {
        GoldDie(task, o, e);
        return;
    }
    if (!WorldFrozen()) o->spare = uint16_t(o->spare + 1);
    if (int32_t(o->spare) > e->timer) {
        o->flags = uint16_t(o->flags & ~kGoldPlayerInSight);
        o->action = kGoldVanishing;
        o->spare = 0;
    }
}

// Spins away, shrinking and fading to white and then to nothing.
void VanishStep(Task* task, ObjectWork* o, EnemyWork* e) {
    o->ang.y = (o->ang.y + crt::FloatToInt(8192.0f * e->float3)) & 0xFFFF;
    if (e->float3 <= -0.5f) e->float1 = StepToward(e->float1, 0.0f, 0.1f);
    if (e->scale.x < 1.0f || e->scale.y < 1.0f || e->scale.z < 1.0f) {
        e->scale.x = StepToward(e->scale.x, 1.0f, 0.1f);
        e->scale.y = StepToward(e->scale.y, 1.0f, 0.1f);
        e->scale.z = StepToward(e->scale.z, 1.0f, 0.1f);
    } else if (e->float3 > -1.0f) {
        e->float3 = StepToward(e->float3, -1.0f, 0.05f);
    } else {
        o->action = kGoldGone;
        CollisionDisableShape(task, 0);
        task->display = &EmptyFunction;
    }
}

}  // namespace

const uint8_t kGoldBodyColour[3] = {235, 190, 30};
EnemyTexHolder GoldTexHolder = {nullptr, "E_GOLDTEX", &g_goldList};

VxObject* GoldModelTree() { return &GoldModels()->nodes[0]; }

void EGold(Task* task) {
    if (task == nullptr) return;
    ObjectWork* o = task->objectWork;
    if (o == nullptr) {
        task->exec = &FreeTask;
        return;
    }
    GoldLoad(task, o);
}

void EGoldExec(Task* task) {
    ObjectWork* o = task->objectWork;
    EnemyWork* e = GetEnemyWork(task);
    if (o == nullptr || e == nullptr) {
        task->exec = &FreeTask;
        return;
    }
    if (DoskRangeTest(task) != 0) return;
    switch (o->action) {
        case kGoldHidden:
            if (FindPlayerInSight(e, o) != 0) {
                o->action = kGoldAppearing;
                e->float3 = -1.0f;
                e->scale = {1.0f, 1.0f, 1.0f};
                DoskCalls.soundAt(&o->pos, 0x400F, 0, 0, 127);
            }
            break;
        case kGoldAppearing:
            if (DoskAppearStep(o, e)) {
                o->action = kGoldVisible;
                o->spare = 0;
                CollisionEnableShape(task, 0);
            }
            break;
        case kGoldVisible: VisibleStep(task, o, e); break;
        case kGoldVanishing: VanishStep(task, o, e); break;
        case kGoldGone: o->action = kGoldRemoved; break;
        case kGoldRemoved: DestroySetObject(task); return;
        default: break;
    }
    if (!WorldFrozen()) {
        EnemySavePosition(e, o);
        const uint8_t a = o->action;
        if (a == kGoldVisible) DoskCalls.soundOnceAt(&o->pos, 0x400D, EnemySoundOwner(o), 10, 5);
        else if (a == kGoldAppearing || a == kGoldVanishing)
            DoskCalls.soundOnceAt(&o->pos, 0x400D, EnemySoundOwner(o), crt::FloatToInt(e->float3 * 127.0f + 10.0f), 5);
        UpdateEnemyMotion(&e->motion);
        if ((o->flags & kGoldPlayerInSight) != 0) {
            VxVector p = {10.0f, 4.6f, 0.0f};
            LocalToWorldPoint(o, &p);
            DoskCalls.createLight(nullptr, &p, 1);
        }
    }
    if (o->action != kGoldGone) CollisionRegister(task);
}

void DisplayEGold(Task* task) {
    const ObjectWork* o = task->objectWork;
    const EnemyWork* e = GetEnemyWork(task);
    if (o == nullptr || e == nullptr) return;
    if (o->action == kGoldHidden || o->action >= kGoldGone || o->action == kGoldLoad) return;
    SetStageLight(8);
    vxSetTexlist(GoldTexHolder.list);
    const bool fading = o->action == kGoldAppearing || o->action == kGoldVanishing;
    const uint32_t savedFlags = VxDrawFlags;
    if (fading) {
        VxDrawFlags |= kVxDrawColorAdd;
        EnemyCalls.materialColour(e->float3, e->scale.x, e->scale.y, e->scale.z);
    }
    if (vxPushMatrix() != 0) {
        vxTranslateTop(&o->pos);
        vxRotateYTop(int32_t((uint32_t(o->ang.y) + 0x4000u) & 0xFFFF), nullptr);
        vxScaleTop(e->float1, 1.0f, e->float1);
        DrawEnemyMotion(&e->motion);
        vxPopMatrix();
    }
    if (fading) {
        EnemyCalls.materialColour(0.0f, 0.0f, 0.0f, 0.0f);
        VxDrawFlags = savedFlags;
    }
    SetStageLight(StageLightIndexes.objectIndex);
}
