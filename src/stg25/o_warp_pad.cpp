// Stage 25's warp pads: see o_warp_pad.h.
#include "src/stg25/o_warp_pad.h"

#include "port/vx_math.h"
#include "port/vx_mesh.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "src/boss/common/scaled_draw.h"
#include "src/boss/golem/golem_sub.h"
#include "src/object/plain_box.h"
#include "src/stagecommon/stage_execs.h"
#include "src/stg25/stg25_objects_data.h"

namespace stg25 {

// The upright pad: its lit mesh model scaled by (f, f, 1), turned by angle Y.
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
void ObjectWarp2Display(Task* task) { DrawFlatWarpPad(task, Stg25ObjFinds()); }

}  // namespace stg25

void LoadObjectWarp(Task* task) { chamber::LoadWarpPad(task, &ObjectWarpExec, &stg25::ObjectWarpDisplay, true); }

void LoadObjectWarp2(Task* task) {
    chamber::LoadWarpPad(task, &chamber::ObjectWarp2Exec, &stg25::ObjectWarp2Display, false);
}
