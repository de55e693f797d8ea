// The common ground shade: see ground_shade.h.
#include "src/object/ground_shade.h"

#include "port/vx_chunk.h"
#include "port/vx_object.h"
#include "src/kernel/stage_data.h"
#include "src/object/plain_box.h"
#include "src/kernel/say_once.h"

void DrawGroundShade() {
    const VxObject* node = FindStageModelNode(GroundShadeDataName());
    if (node != nullptr && node->model != nullptr) {
        vxDrawChunkModel(node->chunkModel());
        return;
    }
    static bool said = false;
    SayOnce(said, "ground shade: no shade model; a plain dark plate stands in\n");
    DrawCarBox(kGroundShadePlainRadius, 0.25f, kGroundShadePlainRadius, kGroundShadePlainColour, 0xFFFFFFFFu);
}
