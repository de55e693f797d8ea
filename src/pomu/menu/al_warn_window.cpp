#include "src/pomu/menu/al_warn_window.h"

#include "port/render/shader_set.h"
#include "port/vx_chunk.h"
#include "port/vx_misc2d.h"
#include "port/vx_state.h"
#include "port/vx_texlist.h"
#include "src/kernel/task.h"
#include "src/pomu/al_warn.h"
#include "src/pomu/menu/choice_box.h"
#include "src/pomu/pomu_mode.h"

VxTexlist* AL_WarnWindowTexlistInUse = nullptr;

void AL_WarnWindowExec(Task* task) {
    if (task == nullptr) return;
    if (task->display4 == nullptr) {
        if (task->display == nullptr) task->display = EmptyFunction;
        if (task->destructor == nullptr) task->destructor = EmptyFunction;
        task->display4 = AL_WarnWindowDisplay;
    }
    for (AL_MsgWarnRecord& record : AL_MsgWarnRecords)
        if (record.open != 0 && record.window != nullptr) AL_MsgWinUpdate(record.window);
}

namespace {

// The nine pieces over the rectangle (y upward).
void WarnFrame(const AL_MsgWarnRecord& r) {
    DrawFlippedFrame(r.x, r.y, r.width, r.height, kWarnFrameBorder, kWarnFrameTexelsU, kWarnFrameTexelsV,
                     kWarnFrameDepth);
}

}  // namespace

void AL_WarnWindowDisplay(Task*) {
    for (const AL_MsgWarnRecord& record : AL_MsgWarnRecords) {
        if (record.open == 0 || record.shown == 0) continue;
        VxTexlist* list =
            AL_WarnWindowTexlistInUse != nullptr ? AL_WarnWindowTexlistInUse : GardenTexlist(kWarnWindowTexlist);
        if (list != nullptr) {
            // Per window: the text drawing of the one before changed the state.
            vxSetTexlist(list);
            vxSetTextureNum(0);
            // The screen rectangles load a projection of their own; the texts
            // drawn next need the one in place before.
            const VxMatrix4x4 projection = vxShaderSet != nullptr ? vxShaderSet->projection : VxMatrix4x4{};
            const uint32_t savedColour = vxScreenRectColor;
            vxScreenRectColor = 0xFFFFFFFFu;  // no tint
            vxBeginScreenRect(1);
            // Blended over the scene and writing no depth, so that what is drawn
            // over a piece at its own depth still shows.
            vxSetBlendFactors(4, 5, 1);
            vxSetZModeTranslucent();
            WarnFrame(record);
            vxScreenRectColor = savedColour;
            if (vxShaderSet != nullptr) vxLoadProjectionMatrix(&projection);
        }
        // The text inside the frame: the window keeps its place measured
        // downward from the slot's y, while the frame's rows are measured
        // upward; it is drawn as far below the frame's top as it lies below
        // the slot's y.
        if (AL_MsgWin* window = record.window) {
            const float kept = window->y;
            window->y = 480.0f - record.y - record.height + (kept - record.y);
            AL_MsgWinDraw(window);
            window->y = kept;
        }
    }
}
