// MOX THE CAT, the posing bystander: see e_mox.h.
#include "src/enemy/e_mox.h"

#include <cstring>

#include "platform/crt.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/enemy/e_dosk.h"
#include "src/enemy/enemy_motion.h"
#include "src/kernel/game_flow.h"
#include "src/object/stage_lights.h"
#include "src/land/pathctrl.h"
#include "src/object/set.h"

namespace {

VxTexName g_moxNames[6] = {{"mox_body", 0, {}}, {"mox_head", 0, {}}, {"mox_eye", 0, {}},
                           {"mox_ear", 0, {}},  {"mox_tail", 0, {}}, {"mox_paw", 0, {}}};
VxTexlist g_moxList = {g_moxNames, 6};

constexpr int kMoxRows = 24;

struct MoxBody {
    EnemyBlockModel body;
    EnemyBlockModel head;
    EnemyBlockModel tail;
    VxObject nodes[3];
    VxMotion motions[kMoxRows];
    EnemyMotionEntry table[kMoxRows];
};

// Frames and frame steps of the 24 looping rows; row 23 plays row 0's
// motion standing still.
struct RowSpec {
    uint32_t frames;
    float step;
};
constexpr RowSpec kRowSpecs[kMoxRows] = {
    {32, 0.5f}, {17, 0.5f}, {52, 0.5f}, {30, 0.3f},  {22, 0.3f}, {24, 0.3f}, {30, 0.3f}, {55, 0.5f},
    {30, 0.3f}, {40, 1.0f}, {30, 0.5f}, {120, 0.5f}, {30, 0.5f}, {32, 0.3f}, {32, 1.0f}, {32, 1.0f},
    {30, 0.3f}, {30, 0.3f}, {30, 0.3f}, {30, 0.3f},  {30, 0.3f}, {40, 0.5f}, {30, 0.3f}, {32, 0.0f},
};

MoxBody* MoxModels() {
    static MoxBody* body = [] {
        static MoxBody b;
        const uint8_t* c = kMoxBodyColour;
        BuildEnemyBlockModel(&b.body, {0, 5, 0}, {4, 4, 8}, c[0], c[1], c[2]);
        BuildEnemyBlockModel(&b.head, {0, 11, 8}, {4, 3.5f, 3.5f}, 250, 210, 140);
        BuildEnemyBlockModel(&b.tail, {0, 9, -10}, {1, 5, 1}, c[0], c[1], c[2]);
        for (VxObject& n : b.nodes) {
            std::memset(&n, 0, sizeof n);
            n.scl[0] = n.scl[1] = n.scl[2] = 1.0f;
        }
        b.nodes[0].model = &b.body.model;
        b.nodes[1].model = &b.head.model;
        b.nodes[2].model = &b.tail.model;
        b.nodes[0].child = &b.nodes[1];
        b.nodes[1].sibling = &b.nodes[2];
        for (int i = 0; i < kMoxRows; ++i) {
            b.motions[i] = {nullptr, kRowSpecs[i].frames, 0, 0};
            b.table[i] = {&b.motions[i == 23 ? 0 : i], 3, int8_t(i), 1.0f, kRowSpecs[i].step};
        }
        return &b;
    }();
    return body;
}

void MoxLoad(Task* task, ObjectWork* o) {
    EnemyWork* e = AllocEnemyWork(task);
    if (e == nullptr) return;
    MoxBody* body = MoxModels();
    const int32_t pose = MoxPoseOfScale(o->scale.x);
    o->character = uint8_t(pose);
    e->home = o->pos;
    e->motion.table = body->table;
    e->motion.object = &body->nodes[0];
    o->action = pose == 1 ? kMoxPosingAlt : kMoxPosing;
    e->motion.requested = int8_t(MoxRowOfPose(pose));
    UpdateEnemyMotion(&e->motion);
    task->display = &DisplayEMox;
    task->destructor = &EnemyDestructor;
    if (MoxTexHolder.task == nullptr) {
        LoadEnemyTexHolder(&MoxTexHolder);
        SetStageLight(2);
        vxApplyFog();
    }
    task->exec = &EMoxExec;
}

}  // namespace

const uint8_t kMoxBodyColour[3] = {240, 140, 40};
EnemyTexHolder MoxTexHolder = {nullptr, "E_MOXTEX", &g_moxList};

int32_t MoxPoseOfScale(float scaleX) {
    const int32_t pose = crt::FloatToInt(scaleX);
    return pose >= 0 && pose <= 23 ? pose : 0;
}

int32_t MoxRowOfPose(int32_t pose) { return pose == 23 ? 6 : (pose >= 0 && pose < kMoxRows ? pose : 0); }

const EnemyMotionEntry* MoxMotionTable() { return MoxModels()->table; }
VxObject* MoxModelTree() { return &MoxModels()->nodes[0]; }

void EMox(Task* task) {
    if (task == nullptr) return;
    ObjectWork* o = task->objectWork;
    if (o == nullptr) {
        task->exec = &FreeTask;
        return;
    }
    // In two-player play the cat is not wanted at all.
    if (TwoPlayerMode != 0) {
        DestroySetObject(task);
        return;
    }
    MoxLoad(task, o);
}

void EMoxExec(Task* task) {
    ObjectWork* o = task->objectWork;
    EnemyWork* e = GetEnemyWork(task);
    if (o == nullptr || e == nullptr) {
        task->exec = &FreeTask;
        return;
    }
    if (TwoPlayerMode != 0) {
        DestroySetObject(task);
        return;
    }
    if (CheckRangeOutDefault(task) != 0) return;
    switch (o->action) {
        case kMoxPosing:
        case kMoxPosingAlt:
            if (!WorldFrozen()) o->spare = uint16_t(o->spare + 1);
            break;
        case kMoxLeaving: o->action = kMoxLeft; break;
        case kMoxLeft: DestroySetObject(task); return;
        default: break;
    }
    if (!WorldFrozen()) {
        EnemySavePosition(e, o);
        UpdateEnemyMotion(&e->motion);
    }
    if (o->collision != nullptr) CollisionRegister(task);
}

void DisplayEMox(Task* task) {
    const ObjectWork* o = task->objectWork;
    const EnemyWork* e = GetEnemyWork(task);
    if (o == nullptr || e == nullptr || o->action == kMoxLoad) return;
    vxSetTexlist(MoxTexHolder.list);
    if (vxPushMatrix() == 0) return;
    vxTranslateTop(&o->pos);
    vxRotateZTop(o->ang.z, nullptr);
    vxRotateXTop(o->ang.x, nullptr);
    const int32_t yaw = int32_t((uint32_t(o->ang.y) + 0x4000u) & 0xFFFF);
    if (yaw != 0) vxRotateYTop(yaw, nullptr);
    DrawEnemyMotion(&e->motion);
    vxPopMatrix();
}
