// Stage 26's propellers: see propeller.h.
#include "src/stg26/propeller.h"

#include "port/vx_chunk.h"
#include "port/vx_math.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "src/boss/common/scaled_draw.h"
#include "src/land/c_colli.h"
#include "src/object/ef_tint.h"
#include "src/object/plain_square.h"
#include "src/object/set.h"
#include "src/stagecommon/chamber_machines.h"
#include "src/stg26/stg26_data.h"

namespace stg26 {
namespace {

constexpr int32_t kPropellerClass = 4;
constexpr float kPropeller2RadiusPerSize = 3.0f;

// The shapes before scaling (one each, kind 0).
constexpr CollisionShape kPropeller2Shape = {0,    kShapeSphere, 0x77, 0x0C, 0x2000, {0.0f, 0.0f, 0.0f},
                                             2.5f, 0.0f,         0.0f, 0,    0,      0};
constexpr CollisionShape kPropellerShape = {0,     kShapeCapsule, 0x77, 0x0C, 0x2000, {0.0f, 25.0f, 0.0f},
                                            0.75f, 25.0f,         0.0f, 0,    0,      0};

// The tables of rows last found whole, PROPELLER's and PROPELLER2's.
const void* gPropellerRowsChecked[2] = {};

VxChunkModel* PropellerPlainShape() {
    static PlainSquareModel shape(5.0f);
    return &shape.model;
}

float PropellerSize(const ObjectWork* o) { return o->scale.z + 1.0f; }

bool PropellerSolid(const ObjectWork* o) { return o->scale.y == 0.0f; }

void LoadPropellerKind(Task* task, bool second) {
    ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr || CheckRangeOutDefault(task) != 0) return;
    task->exec = &ObjectPropellerExec;
    task->display = second ? &ObjectPropeller2Display : &ObjectPropellerDisplay;
    task->destructor = &EmptyFunction;
    if (!PropellerSolid(o)) return;
    if (CollisionInit(task, second ? &kPropeller2Shape : &kPropellerShape, 1, kPropellerClass) == 0 ||
        o->collision == nullptr || o->collision->shapes == nullptr)
        return;
    // The copy's centre height and sizes grow with the size; the centre's x
    // and z and the other size stay.
    const float k = PropellerSize(o);
    CollisionShape& shape = o->collision->shapes[0];
    shape.centre.y *= k;
    shape.a *= k;
    shape.b *= k;
    CollisionCalcRadius(task);
    if (second) CollisionSetRadius(task, kPropeller2RadiusPerSize * k);
}

void DisplayPropellerKind(Task* task, bool second) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr) return;
    const int32_t v = PropellerVariant(o->scale.x);
    const Stg26Data item = second ? Stg26Data::Propeller2Models : Stg26Data::PropellerModels;
    const ChamberModelRow* row =
        ChamberModelRowOf(Stg26Finds(), int32_t(item), kPropellerVariants, v, false, &gPropellerRowsChecked[second]);
    VxChunkModel* model = row != nullptr && row->node.get() != nullptr ? row->node.get()->chunkModel() : nullptr;
    if (vxPushMatrix() == 0) return;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    if (o->ang.z != 0) vxRotateZ(m, o->ang.z);
    if (o->ang.x != 0) vxRotateX(m, o->ang.x);
    if (o->ang.y != 0) vxRotateY(m, o->ang.y);
    const float k = PropellerSize(o);
    if (model != nullptr) {
        if (row->texlist.get() != nullptr) vxSetTexlist(row->texlist.get());
        DrawChunkModelUniformScaled(model, k);
    } else {
        vxScale(m, k, k, k);
        DrawChunkModelTinted(second ? kPropeller2PlainColour : kPropellerPlainColour, PropellerPlainShape());
    }
    vxPopMatrix();
}

}  // namespace

int32_t PropellerVariant(float scaleX) { return ChamberSelector(scaleX, kPropellerVariants); }

void LoadObjectPropeller(Task* task) { LoadPropellerKind(task, false); }
void LoadObjectPropeller2(Task* task) { LoadPropellerKind(task, true); }

void ObjectPropellerExec(Task* task) {
    ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr || CheckRangeOutDefault(task) != 0) return;
    if (PropellerSolid(o)) CollisionRegister(task);
}

void ObjectPropellerDisplay(Task* task) { DisplayPropellerKind(task, false); }
void ObjectPropeller2Display(Task* task) { DisplayPropellerKind(task, true); }

}  // namespace stg26
