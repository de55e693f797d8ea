// The common ground shade: see ground_shade.h.
#include "src/object/ground_shade.h"

#include "platform/win_debug.h"
#include "port/vx_chunk.h"
#include "port/vx_object.h"
#include "src/stage_data.h"
#include "src/stagecommon/traffic.h"

void DrawGroundShade() {
    const VxObject* node = FindStageModelNode(GroundShadeDataName());
    if (node != nullptr && node->model != nullptr) {
        vxDrawChunkModel(node->chunkModel());
        return;
    }
    static bool said = false;
    if (!said) {
        said = true;
        win::OutputDebugString("ground shade: no shade model; a plain dark plate stands in\n");
    }
    DrawCarBox(kGroundShadePlainRadius, 0.25f, kGroundShadePlainRadius, kGroundShadePlainColour, 0xFFFFFFFFu);
}
