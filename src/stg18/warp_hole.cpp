// Stage 18's warp holes: see warp_hole.h.
#include "src/stg18/warp_hole.h"

#include "port/vx_chunk.h"
#include "port/vx_immediate.h"
#include "port/vx_math.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "src/land/c_colli.h"
#include "src/object/set.h"
#include "src/stagecommon/stage_execs.h"
#include "src/stagecommon/warp_sequence.h"
#include "src/stg18/stg18_data.h"

namespace stg18 {
namespace {

constexpr int32_t kWarpHoleSizes[3] = {60, 50, 40};
constexpr uint32_t kWarpHoleSelectorMask = 0xF;
constexpr int32_t kWarpHoleKeptBits = 0x1F;
constexpr int32_t kWarpHoleLookBit = 0x10;
constexpr int32_t kWarpHoleClass = 4;
constexpr float kWarpHoleHalf = 10.0f;
constexpr float kWarpHoleFullSize = 60.0f;

}  // namespace

int32_t WarpHoleSize(uint32_t angleX) { return kWarpHoleSizes[(angleX & kWarpHoleSelectorMask) % 3]; }

void ObjectWarp_stg18(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOutDefault(task) != 0) return;
    ObjectWork* o = task->objectWork;
    task->exec = &ObjectWarpExec;
    task->display = &ObjectWarpDisplay_stg18;
    task->destructor = &EmptyFunction;
    o->spare = uint16_t(o->ang.z);
    o->ang.z = 0;
    const int32_t size = WarpHoleSize(uint32_t(o->ang.x));
    o->character = uint8_t(size);
    o->ang.x &= kWarpHoleKeptBits;
    const float s = float(size) / kWarpHoleFullSize;
    const float h = kWarpHoleHalf * s;
    const CollisionShape box = {0, kShapeBox, 0x70, 0x0C, 0x2000, {0.0f, -h, 0.0f}, h, h, h, 0, 0, 0};
    CollisionInit(task, &box, 1, kWarpHoleClass);
    TaskSpareWord32(task, 1) = 0;  // the shared sequence's counter: idle
}

void ObjectWarpDisplay_stg18(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr || vxPushMatrix() == 0) return;
    const int32_t look = (o->ang.x & kWarpHoleLookBit) != 0 ? 1 : 0;
    const float s = float(o->character) / kWarpHoleFullSize;
    StageItemFinds<Stg18Data>& finds = Stg18Finds();
    const uint32_t saved = VxDrawFlags;
    VxDrawFlags |= kWarpHoleRenderFlags;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    vxRotateY(m, o->ang.y);
    vxScale(m, s, s, 1.0f);
    VxObject* node = finds.ChunkNode(Stg18Data(int32_t(Stg18Data::WarpModel0) + look));
    if (node != nullptr && node->model != nullptr) {
        if (VxTexlist* list = finds.Texlist(Stg18Data(int32_t(Stg18Data::WarpTexlist0) + look))) vxSetTexlist(list);
        vxDrawChunkModel(node->chunkModel());
    } else {
        vxTranslate(m, 0.0f, -kWarpHoleHalf, 0.0f);
        vxDrawPlainBox3D(kWarpHoleHalf, kWarpHoleHalf, 1.0f, kWarpHolePlainColour);
    }
    VxDrawFlags = saved;
    vxPopMatrix();
}

}  // namespace stg18
