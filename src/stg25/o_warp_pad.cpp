// Stage 25's warp pads: see o_warp_pad.h.
#include "src/stg25/o_warp_pad.h"

#include <cstdlib>

#include "port/vx_chunk.h"
#include "port/vx_math.h"
#include "port/vx_mesh.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "src/boss/common/scaled_draw.h"
#include "src/boss/golem/golem_sub.h"
#include "src/land/c_colli.h"
#include "src/object/plain_box.h"
#include "src/object/set.h"
#include "src/stagecommon/stage_execs.h"
#include "src/stagecommon/warp_sequence.h"
#include "src/stg25/stg25_objects_data.h"

namespace stg25 {
namespace {

constexpr int32_t kWarpPadSizes[3] = {60, 50, 40};
constexpr float kWarpPadFullSize = 60.0f;
constexpr float kWarpPadHalf = 10.0f;  // the box's half sizes at f = 1
constexpr int32_t kWarpPadClass = 4;
constexpr uint32_t kWarpPadDrawBits = 0x2400u;
constexpr int32_t kWarpFlatTurnX = -0x4000;  // -90 degrees: the pad lies flat
// The box: class mask 0x70, strength 0x0C, flags 0x2000.
constexpr CollisionShape kWarpPadBox = {0,    kShapeBox, 0x70, 0x0C, 0x2000, {0.0f, 0.0f, 0.0f},
                                        1.0f, 1.0f,      1.0f, 0,    0,      0};

float WarpPadScale(const ObjectWork* o) { return float(o->kind) / kWarpPadFullSize; }

// Both loaders: range check, functions, exit and size taken from the angles,
// the box scaled by f (its centre lowered by 10 f when `lowered`), counter 0.
bool LoadWarpPad(Task* task, TaskCallback exec, TaskCallback display, bool lowered) {
    if (task == nullptr || task->objectWork == nullptr) return false;
    if (CheckRangeOutDefault(task) != 0) return false;
    ObjectWork* o = task->objectWork;
    task->exec = exec;
    task->display = display;
    task->destructor = &EmptyFunction;
    o->spare = uint16_t(o->ang.z);
    o->ang.z = 0;
    o->kind = uint8_t(WarpPadSize(int16_t(o->ang.x)));
    o->ang.x = 0;
    const float f = WarpPadScale(o);
    CollisionShape box = kWarpPadBox;
    box.centre.y = lowered ? -kWarpPadHalf * f : 0.0f;
    box.a = box.b = box.c = kWarpPadHalf * f;
    CollisionInit(task, &box, 1, kWarpPadClass);
    TaskSpareWord32(task, 1) = 0;
    return true;
}

}  // namespace

int32_t WarpPadSize(int16_t angleX) { return kWarpPadSizes[uint32_t(std::abs(int32_t(angleX))) % 3u]; }

void ObjectWarp2Exec(Task* task) { RunWarpSequence(task, kWarpFlatPad); }

void ObjectWarpDisplay(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr) return;
    const float f = WarpPadScale(o);
    const VxVector scale = {f, f, 1.0f};
    const VxAngle3 angles = {0, o->ang.y, 0};
    VxObject* node = Stg25ObjFinds().MeshNode(Stg25ObjData::WarpPadMesh);
    const uint32_t flags = VxDrawFlags;
    VxDrawFlags |= kWarpPadDrawBits;
    if (vxPushMatrix() != 0) {
        vxTranslate(vxCurrentMatrix(), o->pos.x, o->pos.y, o->pos.z);
        vxRotateY(vxCurrentMatrix(), o->ang.y);
        if (node != nullptr) {
            if (VxTexlist* list = Stg25ObjFinds().Texlist(Stg25ObjData::WarpPadTexlist)) vxSetTexlist(list);
            DrawMeshModelScaledLit(&scale, &o->pos, &angles, node->meshModel());
        } else {
            const float half = kWarpPadHalf * f;
            vxTranslate(vxCurrentMatrix(), 0.0f, -2.0f * half, 0.0f);
            DrawCarBox(half, half, half, kWarpPadPlainColour, 0xFFFFFFFFu);
        }
        vxPopMatrix();
    }
    VxDrawFlags = flags;
}

void ObjectWarp2Display(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr) return;
    const float f = WarpPadScale(o);
    VxObject* node = Stg25ObjFinds().ChunkNode(Stg25ObjData::WarpFlatPad);
    const uint32_t flags = VxDrawFlags;
    VxDrawFlags |= kWarpPadDrawBits;
    if (vxPushMatrix() != 0) {
        vxTranslate(vxCurrentMatrix(), o->pos.x, o->pos.y, o->pos.z);
        vxRotateY(vxCurrentMatrix(), o->ang.y);
        vxRotateX(vxCurrentMatrix(), kWarpFlatTurnX);
        if (node != nullptr) {
            if (VxTexlist* list = Stg25ObjFinds().Texlist(Stg25ObjData::WarpFlatTexlist)) vxSetTexlist(list);
            const VxVector scale = {f, f, 1.0f};
            DrawChunkModelScaled(&scale, node->chunkModel());
        } else {
            // A thin plate in the pad's plane (x, y before the turn).
            const float half = kWarpPadHalf * f;
            vxTranslate(vxCurrentMatrix(), 0.0f, -half, 0.0f);
            DrawCarBox(half, half, 1.0f, kWarpFlatPadPlainColour, 0xFFFFFFFFu);
        }
        vxPopMatrix();
    }
    VxDrawFlags = flags;
}

}  // namespace stg25

void LoadObjectWarp(Task* task) { stg25::LoadWarpPad(task, &ObjectWarpExec, &stg25::ObjectWarpDisplay, true); }

void LoadObjectWarp2(Task* task) {
    stg25::LoadWarpPad(task, &stg25::ObjectWarp2Exec, &stg25::ObjectWarp2Display, false);
}
