#include "src/stg27/fog_colour_zone.h"

#include <cmath>

#include "port/vx_math.h"
#include "src/land/land.h"
#include "src/object/set.h"
#include "src/stg27/stg27.h"

namespace {

constexpr int32_t kFogColourRampMask = 0x0FFF;

void EmptyFogColour27(Task*) {}

}  // namespace

int32_t FogColourRampLength(int32_t angleX) {
    const int32_t n = angleX & kFogColourRampMask;
    return n < 1 ? 1 : n;
}

int32_t FogColourRampOf(const Task* task) {
    if (task == nullptr) return 1;
    const int32_t n = int32_t(task->spare[1]);
    return n < 1 ? 1 : n;
}

int32_t FogColourCounterOf(const Task* task) {
    return task != nullptr && task->objectWork != nullptr ? int32_t(task->objectWork->spare) : 0;
}

void LoadObjectFogColour(Task* task) {
    if (task == nullptr || task->objectWork == nullptr || CheckRangeOutDefault(task) != 0) return;
    task->display = &EmptyFogColour27;
    task->destructor = &EmptyFogColour27;
    task->exec = &ObjectFogColourExec;
    task->objectWork->action = 0;
    task->objectWork->spare = 0;
    task->spare[1] = uintptr_t(FogColourRampLength(task->objectWork->ang.x));
}

void ObjectFogColourExec(Task* task) {
    if (task == nullptr || task->objectWork == nullptr || CheckRangeOutDefault(task) != 0) return;
    ObjectWork* o = task->objectWork;
    const int32_t n = FogColourRampOf(task);
    // Screen 0's camera in the zone's frame: from its centre, turned back by
    // its heading.
    const VxVector eye = LandViewCameras[0].pos;
    const VxVector d{eye.x - o->pos.x, eye.y - o->pos.y, eye.z - o->pos.z};
    VxMatrix back;
    vxIdentityMatrix(&back);
    if (o->ang.y != 0) vxRotateY(&back, -int32_t(o->ang.y));
    VxVector local{};
    vxTransformVector(&d, &local, &back);
    const bool inside =
        std::fabs(local.x) < o->scale.x && std::fabs(local.z) < o->scale.z && std::fabs(local.y) < o->scale.y;
    int32_t c = int32_t(o->spare);
    if (inside) {
        if (c < n) ++c;
    } else {
        c = 0;
    }
    o->spare = uint16_t(c);
    LightBombLevel += float(c) / float(n);
}
