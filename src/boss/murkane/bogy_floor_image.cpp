// The small ghost boss's floor image: while it roams (movement mode 2) its
// body is not drawn; its silhouette model is drawn into a 256 x 256 target
// from a camera below it (or, on the column's wall, inside the column), and
// that view becomes a texture projection cast onto the land by a point light
// of range 30 at the boss.
#include <cmath>

#include "port/render/frame_end.h"
#include "port/render/shader_set.h"
#include "port/vx_immediate.h"
#include "port/vx_motion.h"
#include "port/vx_object.h"
#include "port/vx_pointlight.h"
#include "port/vx_state.h"
#include "port/vx_view.h"
#include "src/boss/murkane/bogy.h"
#include "src/boss/murkane/bogy_states.h"
#include "src/boss/murkane/murkane_data.h"
#include "src/kernel/say_once.h"
#include "src/kernel/task.h"

namespace {

constexpr float kBogyImageBelow = 500.0f;
constexpr float kBogyImageAbove = 2500.0f;
constexpr float kBogyImageNear = 50.0f;
constexpr float kBogyImageFar = 10000.0f;
constexpr float kBogyImageLightRange = 30.0f;
constexpr uint32_t kBogyImageLightKind = 4;

// The frame's view state, kept while the target is drawn into.
struct BogySavedView {
    float viewport[6] = {};
    float scissor[4] = {};
    VxMatrix4x4 projection{};
    uint8_t fog = 0;
};

void SaveView(BogySavedView* s) {
    vxGetViewport(s->viewport);
    vxGetScissor(s->scissor);
    s->projection = vxShaderSet != nullptr ? vxShaderSet->projection : VxMatrix4x4{};
    s->fog = vxFogSettings.enable;
}

void RestoreView(const BogySavedView& s) {
    if (vxShaderSet != nullptr) vxLoadProjectionMatrix(&s.projection);
    vxSetViewport(s.viewport[0], s.viewport[1], s.viewport[2], s.viewport[3], s.viewport[4], s.viewport[5]);
    vxSetScissor(s.scissor[0], s.scissor[1], s.scissor[2], s.scissor[3]);
    if (vxFogSettings.lock == 0) {
        vxFogSettings.enable = s.fog;
        vxApplyFog();
    }
}

}  // namespace

namespace bogy {

VxObject* SilhouetteModel() { return MurkaneFinds().Node(MurkaneData::BossSilhouette); }

VxMotion* SilhouetteMotion() {
    return static_cast<VxMotion*>(MurkaneFinds().Record(MurkaneData::BossSilhouetteMotion, sizeof(VxMotion)));
}

}  // namespace bogy

void BogyFloorImageDisplay(Task* task) {
    bogy::Boss b{};
    if (!bogy::Take(task, &b) || b.w->movementMode != 2) return;
    TopDownProjectionTarget& target = b.w->floorImage;
    if (target.texture == nullptr) return;
    const ObjectWork* o = b.o;
    const BogyMoveFields f = bogy::F(b);
    BogySavedView saved;
    SaveView(&saved);
    const float size = float(target.size);
    vxSetViewport(0.0f, 0.0f, size, size, 0.0f, 1.0f);
    vxSetScissor(0.0f, 0.0f, size, size);
    if (vxFogSettings.lock == 0) {
        vxFogSettings.enable = 0;
        vxApplyFog();
    }
    vxPushMatrix();
    vxIdentityMatrix(nullptr);
    // Below the boss looking up; on the wall, from inside the column looking
    // out along the line from the arena centre through the boss.
    VxVector eye, look, up;
    const bool onWall = o->ang.x != 0;
    if (!onWall) {
        eye = {o->pos.x, o->pos.y - kBogyImageBelow, o->pos.z};
        look = {o->pos.x, o->pos.y + kBogyImageAbove, o->pos.z};
        up = {0.0f, 0.0f, 1.0f};
    } else {
        float dx = o->pos.x - kBogyCentreX, dz = o->pos.z - kBogyCentreZ;
        const float d = std::sqrt(dx * dx + dz * dz);
        if (d > 0.0f) {
            dx /= d;
            dz /= d;
        } else {
            dx = 0.0f;
            dz = 1.0f;
        }
        eye = {o->pos.x - dx * kBogyImageBelow, o->pos.y, o->pos.z - dz * kBogyImageBelow};
        look = {o->pos.x + dx * kBogyImageAbove, o->pos.y, o->pos.z + dz * kBogyImageAbove};
        up = {0.0f, 1.0f, 0.0f};
    }
    vxLookAt(&look, &eye, &up);
    VxMatrix4x4 projection;
    vxFrustumMatrix(&projection, 1.0f, -1.0f, -1.0f, 1.0f, kBogyImageNear, kBogyImageFar);
    vxLoadProjectionMatrix(&projection);
    VxMatrix texture;
    vxTextureFrustumMatrix(&texture, -1.0f, 1.0f, -1.0f, 1.0f, kBogyImageNear, 0.5f, 0.5f, 0.5f, 0.5f);
    vxMultiplyMatrix(&texture, &target.projection, vxCurrentMatrix());
    vxBeginRenderToTexture(target.texture);
    // The silhouette, flattened, at the boss.
    vxPushMatrix();
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    if (!onWall) vxRotateY(m, o->ang.z);
    else vxRotateY(m, o->ang.z);
    vxScale(m, o->scale.x, 0.1f, o->scale.x);
    VxObject* model = bogy::SilhouetteModel();
    VxMotion* motion = bogy::SilhouetteMotion();
    if (model != nullptr && motion != nullptr) {
        vxCurrentMotionSlot = &vxMainMotionSlot;
        vxSetMotion(motion, f.silhouetteFrame);
        vxSetMotionModelCallback(vxChunkNodeCallback);
        vxDrawMotionTree(model);
    } else if (model != nullptr) {
        vxDrawChunkObject(model);
    } else {
        static bool said = false;
        SayOnce(said, "ghost boss: its silhouette model is missing: a plain shape stands in\n");
        vxDrawPlainBox3D(20.0f, 20.0f, 20.0f, 0xFF202020u);
    }
    vxPopMatrix();
    vxEndRenderToTexture();
    vxPopMatrix();
    RestoreView(saved);
    AddPointLight(&o->pos, kBogyImageLightKind, kBogyImageLightRange, &target.binding, nullptr, &target.projection);
}
