// The warp pads of the chambers: see chamber_warp_pad.h.
#include "src/stagecommon/chamber_warp_pad.h"

#include <cstdlib>

#include "port/vx_chunk.h"
#include "port/vx_math.h"
#include "port/vx_mesh.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "src/boss/common/scaled_draw.h"
#include "src/land/c_colli.h"
#include "src/object/plain_box.h"
#include "src/object/set.h"
#include "src/stagecommon/stage_execs.h"
#include "src/stagecommon/warp_sequence.h"
#include "src/player/player.h"
#include "src/sound/sound.h"
#include "src/stagecommon/chamber_objects_data.h"

namespace chamber {
namespace {

constexpr int32_t kWarpPadSizes[3] = {60, 50, 40};
constexpr float kWarpPadFullSize = 60.0f;
constexpr int32_t kWarpPadClass = 4;
constexpr int32_t kWarpFlatTurnX = -0x4000;  // -90 degrees: the pad lies flat
// The box: class mask 0x70, strength 0x0C, flags 0x2000.
constexpr CollisionShape kWarpPadBox = {0,    kShapeBox, 0x70, 0x0C, 0x2000, {0.0f, 0.0f, 0.0f},
                                        1.0f, 1.0f,      1.0f, 0,    0,      0};

// The volume's box: centre 10 below, 25 by 10 by 25.
constexpr CollisionShape kWarpVolumeBox = {0,     kShapeBox, 0x70,  0x0C, 0x2000, {0.0f, -10.0f, 0.0f},
                                           25.0f, 10.0f,     25.0f, 0,    0,      0};

}  // namespace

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

float WarpPadScale(const ObjectWork* o) { return float(o->kind) / kWarpPadFullSize; }

int32_t WarpPadSize(int16_t angleX) { return kWarpPadSizes[uint32_t(std::abs(int32_t(angleX))) % 3u]; }

void ObjectWarp2Exec(Task* task) { RunWarpSequence(task, kWarpFlatPad); }

void DrawFlatWarpPad(Task* task, StageDataFinds& finds) {
    ChamberFinds items(finds);
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr) return;
    const float f = WarpPadScale(o);
    VxObject* node = items.ChunkNode(ChamberObjData::WarpFlatPad);
    const uint32_t flags = VxDrawFlags;
    VxDrawFlags |= kWarpPadDrawBits;
    if (vxPushMatrix() != 0) {
        vxTranslate(vxCurrentMatrix(), o->pos.x, o->pos.y, o->pos.z);
        vxRotateY(vxCurrentMatrix(), o->ang.y);
        vxRotateX(vxCurrentMatrix(), kWarpFlatTurnX);
        if (node != nullptr) {
            if (VxTexlist* list = items.Texlist(ChamberObjData::WarpFlatTexlist)) vxSetTexlist(list);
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

void ObjectWarpVolumeExec(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (!RunWarpSequence(task, kWarpVolume)) return;
    const ObjectWork* o = task->objectWork;
    const ObjectWork* p = PlayerObjectWorks[0];
    if (p == nullptr) return;
    const float dx = p->pos.x - o->pos.x, dy = p->pos.y - o->pos.y, dz = p->pos.z - o->pos.z;
    if (dx * dx + dy * dy + dz * dz <= kWarpVolumeHumRadius * kWarpVolumeHumRadius)
        PlaySoundEffectTimedAt(SoundOwnerKey(task), &o->pos, kWarpVolumeHumEffect, 1, kWarpVolumeHumVolume,
                               kWarpVolumeHumFrames);
}

}  // namespace chamber

void LoadObjectWarpVolume(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOutDefault(task) != 0) return;
    ObjectWork* o = task->objectWork;
    task->exec = &chamber::ObjectWarpVolumeExec;
    task->display = &EmptyFunction;
    task->destructor = &EmptyFunction;
    o->spare = uint16_t(o->ang.z);
    o->ang.z = 0;
    CollisionInit(task, &chamber::kWarpVolumeBox, 1, chamber::kWarpPadClass);
    TaskSpareWord32(task, 1) = 0;
}
