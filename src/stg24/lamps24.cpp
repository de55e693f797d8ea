// Stage 24's lamps: see lamps24.h.
#include "src/stg24/lamps24.h"

#include "platform/crt.h"
#include "port/vx_immediate.h"
#include "port/vx_math.h"
#include "port/vx_texlist.h"
#include "src/kernel/particlecore.h"
#include "src/kernel/vx_sortqueue.h"
#include "src/kernel/world_freeze.h"
#include "src/object/o_trail.h"
#include "src/object/set.h"
#include "src/stagecommon/stage_helpers.h"
#include "src/stg24/stg24_lamps_data.h"

namespace {

constexpr int32_t kLampOn = 20, kLampPeriod = 38, kLampFade = 6;
constexpr uint32_t kPlainOrange = 0xFFFF9020u, kPlainBlue = 0xFF3050FFu;

void LoadLamp(Task* task, TaskCallback display) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOutDefault(task) != 0) return;
    task->display = display;
    task->exec = CheckRangeOutExec;
    task->destructor = nullptr;
}

// Push, translate to the lamp, turn by its heading (skipped when 0); false
// when the stack is full.
bool PlaceLamp(const ObjectWork* o, Stg24LampData texlist) {
    if (VxTexlist* list = Stg24LampFinds().Texlist(texlist)) vxSetTexlist(list);
    if (vxPushMatrix() == 0) return false;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    if (o->ang.y != 0) vxRotateY(m, o->ang.y);
    return true;
}

}  // namespace

uint32_t stg24::OrangeLampColour() {
    return LerpColor(kOrangeLampDark, kOrangeLampLit, PeriodicFadeValue(kLampOn, kLampPeriod, kLampFade));
}

int16_t stg24::BlueLampScroll(float speed, uint32_t frame) {
    const int16_t product = int16_t(int16_t(crt::FloatToInt(speed)) * int16_t(frame));
    return int16_t(product & 0x1FF);
}

void stg24::LoadObjectOrangeLamp(Task* task) { LoadLamp(task, &OrangeLampDisplay); }
void stg24::LoadObjectBlueLamp(Task* task) { LoadLamp(task, &BlueLampDisplay); }

void stg24::OrangeLampDisplay(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (!PlaceLamp(task->objectWork, Stg24LampData::OrangeLampTexlist)) return;
    const uint32_t colour = OrangeLampColour();
    if (VxMeshModel* model = Stg24LampFinds().Mesh(Stg24LampData::OrangeLamp)) {
        epDrawModelTinted(model, colour);
    } else {
        StageDataSayOnce("stage 24's orange lamp model is missing: a plain box is drawn\n");
        vxDrawPlainBox3D(3.0f, 3.0f, 3.0f, LerpColor(kOrangeLampDark, kPlainOrange, float(colour & 0xFF) / 255.0f));
    }
    vxPopMatrix();
}

void stg24::BlueLampDisplay(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    const ObjectWork* o = task->objectWork;
    if (!PlaceLamp(o, Stg24LampData::BlueLampTexlist)) return;
    if (VxMeshModel* model = Stg24LampFinds().Mesh(Stg24LampData::BlueLamp)) {
        epDrawModelUVOffset(model, BlueLampScroll(o->scale.y, StageFrameCounter), 0);
    } else {
        StageDataSayOnce("stage 24's blue lamp model is missing: a plain box is drawn\n");
        vxDrawPlainBox3D(10.0f, 1.5f, 1.5f, kPlainBlue);
    }
    vxPopMatrix();
}
