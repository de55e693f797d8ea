#include "src/stagecommon/solid_template.h"

#include "port/vx_object.h"
#include "src/kernel/stage_data.h"
#include "src/land/land.h"
#include "src/stagecommon/stage_data_finds.h"

const VxObject* FindSolidTemplate(StageDataFinds& finds, int32_t item) {
    if (const void* own = finds.Overridden(item)) return static_cast<const VxObject*>(own);
    const VxObject* node = finds.Node(item);
    if (node == nullptr) return nullptr;
    if (node->model == nullptr || !InsideDataModule(node->model, sizeof(LandCollisionModel))) {
        finds.SayMissing(item, " has no land collision model in the data module: the object is not solid\n");
        return nullptr;
    }
    return node;
}
