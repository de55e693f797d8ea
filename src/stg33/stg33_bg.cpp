// Stage 33's "BgExec" task: see stg33.h.
#include <string>

#include "platform/win_debug.h"
#include "port/vx_chunk.h"
#include "port/vx_immediate.h"
#include "port/vx_math.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/kernel/game_flow.h"
#include "src/land/land.h"
#include "src/stagecommon/street_objects.h"
#include "src/stagecommon/uv_rows.h"
#include "src/stagecommon/space_backdrop.h"
#include "src/stg33/stg33.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"

const VxVector kStage33WarningPosition = {0.0f, -1100.0f, 0.0f};

namespace {

// The stand-in for a missing warning sign: a red box where it stands.
constexpr float kPlainWarningHalf = 60.0f;
constexpr uint32_t kPlainWarningColour = 0xFFC02020u;

int DrawChunkCallback(void* model) {
    if (model == nullptr) return 0;
    return vxDrawChunkModel(static_cast<VxChunkModel*>(model));
}

// The model whose texture chunk shows the warning picture: the tree's root
// model, else the first model below it.
VxChunkModel* WarningModel(VxObject* tree) {
    for (VxObject* node = tree; node != nullptr; node = node->child)
        if (node->model != nullptr) return node->chunkModel();
    return nullptr;
}

void DrawWarning() {
    const Stage33Data& d = Stage33DataNow;
    if (vxPushMatrix() == 0) return;
    if (d.warningTree == nullptr) {
        const VxVector& p = kStage33WarningPosition;
        vxTranslate(vxCurrentMatrix(), p.x, p.y, p.z);
        vxDrawPlainBox3D(kPlainWarningHalf, kPlainWarningHalf, kPlainWarningHalf, kPlainWarningColour);
    } else {
        if (d.warningList != nullptr) vxSetTexlist(d.warningList);
        vxResetChunkDrawState();
        vxWalkObjectTree(d.warningTree, &DrawChunkCallback);
    }
    vxPopMatrix();
}

}  // namespace

int32_t Stage33WarningCounter(const Task* task) {
    return task != nullptr && task->objectWork != nullptr ? task->objectWork->spare : 0;
}

void Stage33BgExec(Task* task) {
    ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr) return;
    const Stage33Data& d = Stage33DataNow;
    if (d.uvc != nullptr) Stage30AnimateRows(d.uvc, d.uvcCount, StageFrameCounter);
    // One warning picture a frame: 1, 2, ..., 12, 0, 1, ...
    o->spare = uint16_t(o->spare + 1 >= kStage33WarningPictures ? 0 : o->spare + 1);
    if (VxChunkModel* model = WarningModel(d.warningTree); model != nullptr) SetFirstStripTexture(model, o->spare);
}

void Stage33BgDisplay(Task*) {
    if (ObjectLevelsHidden()) return;
    const uint32_t f = StageFrameCounter;
    if (vxPushMatrix() != 0) {
        vxTranslate(vxCurrentMatrix(), 0.0f, 3000.0f, 0.0f);
        for (SpacePart part : {SpacePart::TreeA, SpacePart::NebulaB, SpacePart::NebulaD, SpacePart::BeltC})
            DrawSpaceBackdropPart(part, f);
        vxPopMatrix();
    }
    DrawLandTableEntries(Stage33DataNow.landUv);
    DrawWarning();
}
