// Stage 32's background task "BgExec": see stg32_bg.h.
#include "src/stg32/stg32_bg.h"

#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/kernel/game_flow.h"
#include "src/land/land.h"
#include "src/kernel/stage_data.h"
#include "src/stagecommon/stage_land.h"
#include "src/stagecommon/stage_module_parts.h"
#include "src/stagecommon/uv_rows.h"
#include "src/kernel/world_freeze.h"

Task* Stage32BgTask = nullptr;
Stage32BgData Stage32BgDataNow = {};

namespace {

constexpr float kRaise = 3000.0f;

// The "_tani" table drawn with entry k of its list alone (none when the list
// lacks it), through a copy of the table's header so that the data module's
// table keeps no texture list. The one-entry list outlives the call: the
// draws it is bound to may be flushed later in the pass.
void DrawTani(uint32_t f) {
    const Stage32BgData& d = Stage32BgDataNow;
    if (d.landTani == nullptr) return;
    const int32_t k = Stage32TaniTexture(f);
    static VxTexlist one = {nullptr, 0};
    one = {nullptr, 0};
    LandTable table = *d.landTani;
    table.texlist = nullptr;
    if (d.texTani != nullptr && uint32_t(k) < d.texTani->count) {
        one = {d.texTani->textures + k, 1};
        table.texlist = &one;
    }
    DrawLandTableEntries(&table);
}

}  // namespace

void Stage32TakeBgData() {
    Stage32BgData& d = Stage32BgDataNow;
    d = Stage32BgData{};
    d.landUv = TakeStageLandSet("stg32", "objLandTable0032_uv");
    d.landTani = TakeStageLandSet("stg32", "objLandTable0032_tani");
    d.texTani = TakeStageTexlist("stg32", "texlist_landtx32_tani", "its land draws untextured");
    d.uvc = TakeUvcRows("stg32", "uvcinfo_stg32", "uvcCount_stg32");
}

void Stage32ForgetBgData() { Stage32BgDataNow = Stage32BgData{}; }

void Stage32BgDestructor(Task* task) {
    if (Stage32BgTask == task) Stage32BgTask = nullptr;
}

void stg32::BgExec(Task* task) {
    Stage32BgTask = task;
    const UvcRows& rows = Stage32BgDataNow.uvc;
    if (rows.rows != nullptr) Stage30AnimateRows(rows.rows, rows.count, StageFrameCounter);
}

void Stage32BgDisplay(Task*) {
    if (StageViewHidden()) return;
    const uint32_t f = StageFrameCounter;
    if (vxPushMatrix()) {
        vxTranslate(vxCurrentMatrix(), 0.0f, kRaise, 0.0f);
        DrawSpaceBackdropPart(SpacePart::TreeA, f);
        DrawSpaceBackdropPart(SpacePart::NebulaB, f);
        DrawSpaceBackdropPart(SpacePart::BeltC, f);
        vxPopMatrix();
    }
    DrawLandTableEntries(Stage32BgDataNow.landUv);
    DrawTani(f);
}

void Stage32BgSortedDisplay(Task*) {
    if (StageViewHidden() || !vxPushMatrix()) return;
    vxTranslate(vxCurrentMatrix(), 0.0f, kRaise, 0.0f);
    DrawSpaceBackdropPart(SpacePart::NebulaD, StageFrameCounter);
    vxPopMatrix();
}
