#include "src/stagecommon/riding_platforms.h"

#include "port/vx_object.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/task.h"
#include "src/land/land.h"
#include "src/land/land_ground.h"
#include "src/object/comobj.h"
#include "src/player/player.h"
#include "src/stagecommon/scenery_data.h"
#include "src/stagecommon/stage_data_finds.h"
#include "src/stagecommon/stage_helpers.h"

VxVector RidingPlatformPoint(const VxVector& origin, int32_t heading, const VxVector& local) {
    VxMatrix m;
    vxIdentityMatrix(&m);
    vxTranslate(&m, origin.x, origin.y, origin.z);
    if (heading != 0) vxRotateY(&m, heading);
    VxVector out;
    vxMatrixTransform(&m, &out, &local, 0);
    return out;
}

const LandTemplate* TakeSoundLandTemplate(StageDataFinds& finds, int32_t item, const char* why) {
    const auto* templ = static_cast<const LandTemplate*>(finds.Record(item, sizeof(LandTemplate)));
    if (templ == nullptr || finds.Overridden(item) != nullptr) return templ;
    if (!RidingPlatformTemplateSound(&templ->object)) {
        finds.SayMissing(item, why);
        return nullptr;
    }
    return templ;
}

bool RidingPlatformTemplateSound(const VxObject* node) {
    size_t size = 0;
    const uint8_t* base = DataModuleImage(&size);
    return node != nullptr && LandCheckNodeTree(node, base, size, true) != 0;
}

void EnterRidingPlatform(Task* task, VxObject* copy, const VxObject* source, const VxVector& at, float margin,
                         uint32_t solidBits) {
    *copy = VxObject{};
    if (source != nullptr) SceneryUprightCopy(source, copy, task->objectWork, 0);
    copy->pos[0] = at.x;
    copy->pos[1] = at.y;
    copy->pos[2] = at.z;
    if (copy->model == nullptr) return;
    const uint32_t attribute = GetLandRadiusClass(SceneryCopyRadius(copy) + margin) | solidBits;
    if (AddDynamicCollision(attribute, task, copy) != 0) copy->model = nullptr;
}

void MoveRidingPlatform(Task* task, VxObject* copy, const VxVector& now, int32_t riders) {
    const VxVector move = {now.x - copy->pos[0], now.y - copy->pos[1], now.z - copy->pos[2]};
    for (int32_t p = 0; p < riders; ++p) {
        if (PlayerObjectWorks[p] == nullptr) continue;
        if (LandCarryRecord* carry = LandCarryOf(task, p)) carry->positionChange = move;
    }
    copy->pos[0] = now.x;
    copy->pos[1] = now.y;
    copy->pos[2] = now.z;
}
