#include "src/stagecommon/gas_tank_parts.h"

#include <cstring>

#include "src/kernel/particlecore.h"
#include "src/kernel/task.h"
#include "src/kernel/vx_sortqueue.h"
#include "src/object/set.h"
#include "src/object/plain_box.h"

namespace {

// The spring's keep and pull, per axis.
constexpr VxVector kSpringKeep = {0.82f, 0.8f, 0.82f};
constexpr VxVector kSpringPull = {0.63f, 0.62f, 0.68f};

// The blink's phases 1 to 3: from one tint to another by a step a frame,
// then on to the next phase.
struct BlinkPhase {
    uint32_t from, to;
    float step;
    uint8_t next;
};
constexpr BlinkPhase kBlinkPhases[3] = {
    {kGasTankWhite, kGasTankRed, kGasTankBlinkUp, 2},
    {kGasTankRed, kGasTankDarkRed, kGasTankBlinkDown, 3},
    {kGasTankDarkRed, kGasTankRed, kGasTankBlinkUp, 2},
};

}  // namespace

void SetGasTankTint(ObjectWork* o, uint32_t tint) { std::memcpy(&o->scale.z, &tint, sizeof tint); }

uint32_t GasTankTint(const ObjectWork* o) {
    uint32_t tint;
    std::memcpy(&tint, &o->scale.z, sizeof tint);
    return tint;
}

void StepGasTankBlink(ObjectWork* o) {
    float& f = o->scale.y;
    if (o->action == 0 || o->action > 3) {
        o->action = 1;
        f = 0.0f;
        SetGasTankTint(o, kGasTankWhite);
        return;
    }
    const BlinkPhase& phase = kBlinkPhases[o->action - 1];
    f += phase.step;
    if (f >= 1.0f) {
        SetGasTankTint(o, phase.to);
        f = 0.0f;
        o->action = phase.next;
    } else {
        SetGasTankTint(o, LerpColor(phase.from, phase.to, f));
    }
}

void StepGasTankSpring(VxVector* speed, VxVector* offset) {
    offset->x += speed->x;
    offset->y += speed->y;
    offset->z += speed->z;
    speed->x = speed->x * kSpringKeep.x - offset->x * kSpringPull.x;
    speed->y = speed->y * kSpringKeep.y - offset->y * kSpringPull.y;
    speed->z = speed->z * kSpringKeep.z - offset->z * kSpringPull.z;
}

void DrawGasTankModelOrBox(VxMeshModel* model, uint32_t tint, bool tinted, float w, float h, float y0,
                           uint32_t colour) {
    if (model != nullptr) {
        if (tinted) epDrawModelTinted(model, tint);
        else epDrawModel(model);
        return;
    }
    vxTranslate(vxCurrentMatrix(), 0.0f, y0, 0.0f);
    DrawCarBox(w, h, w, colour, tint);
    vxTranslate(vxCurrentMatrix(), 0.0f, -y0, 0.0f);
}

void GasTankDestructor(Task* task) {
    if (task == nullptr) return;
    FreeTaskWhenChildless(task);
    if (task->setEntry != nullptr && task->objectWork != nullptr)
        task->setEntry->savedByte = task->objectWork->nextAction;
    if (task->velocityWork != nullptr) FreeTaskWorkSlot(task, &task->velocityWork);
}
