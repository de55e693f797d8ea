#include "src/stg13/roadside.h"

#include <cmath>
#include <cstring>

#include "port/vx_math.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/camera/camera.h"
#include "src/kernel/memory.h"
#include "src/object/set.h"
#include "src/sound/sound.h"
#include "src/kernel/stage_data.h"
#include "src/stg13/stg13_data.h"
#include "src/stg13/truck.h"
#include "src/stagecommon/road_lights.h"
#include "src/stagecommon/stage_execs.h"
#include "src/stagecommon/stage_helpers.h"
#include "src/kernel/vx_sortqueue.h"
#include "src/kernel/say_once.h"

const RoadsideModelTable* RoadObjTable = nullptr;
const RoadsideModelTable* SignsTable = nullptr;

namespace {

constexpr const char* kRoadsideSource = "roadside";
constexpr int32_t kSirenEffect = 0x000C;
constexpr int32_t kWindEffect = 0x0010;

bool RoadsideTableUsable(const RoadsideModelTable* table) {
    return table != nullptr && table->rows != nullptr && table->count > 0 && table->count <= kRoadsideTableCapacity;
}

// A table from the data: its rows, each row's shapes and model inside the
// module's image, at most 64 shapes a row.
bool RoadsideTableSound(const RoadsideModelTable* table) {
    if (!RoadsideTableUsable(table) || !InsideDataModule(table->rows, table->count * sizeof(RoadsideModel)))
        return false;
    for (uint32_t i = 0; i < table->count; ++i) {
        const RoadsideModel& row = table->rows[i];
        if (!RoadModelPartsInModule(row.texlist, row.object, row.shapes, row.shapeCount, 64)) return false;
    }
    return true;
}

const RoadsideModelTable* TakeRoadsideTable(Stg13Data which) {
    const char* name = Stg13DataName(which);
    const auto* table = static_cast<const RoadsideModelTable*>(FindStageData(name));
    if (table == nullptr) return nullptr;
    if (RoadsideTableSound(table)) return table;
    static bool said[2] = {false, false};
    const bool signs = which == Stg13Data::SignsTable;
    SayOnce(said[signs ? 1 : 0], signs ? "stage 13: the signs table has no usable rows\n"
                                       : "stage 13: the road-object table has no usable rows\n");
    return nullptr;
}

const RoadsideModelTable* RoadsideTableOf(const Task* task) {
    return task != nullptr ? reinterpret_cast<const RoadsideModelTable*>(task->velocityWork) : nullptr;
}

void LoadProp(Task* task, const RoadsideModelTable* table) {
    ObjectWork* o = task->objectWork;
    if (o == nullptr) return;
    if (CheckRangeOutDefault(task) != 0) return;
    if (!RoadsideTableUsable(table)) {
        // No rows to choose from: nothing is loaded, the placement keeps to its range.
        task->exec = CheckRangeOutExec;
        return;
    }
    task->velocityWork = reinterpret_cast<PlayerVelocityWork*>(const_cast<RoadsideModelTable*>(table));
    task->exec = &RoadsidePropExec;
    task->destructor = &RoadsidePropDestroy;
    const uint32_t index = static_cast<uint32_t>(o->ang.x & 0xFF) % table->count;
    o->ang.x = static_cast<int32_t>((static_cast<uint32_t>(o->ang.x) & ~0xFFu) | index);
    const RoadsideModel& row = table->rows[index];
    if (row.shapes != nullptr && row.shapeCount > 0)
        CollisionInit(task, row.shapes, static_cast<int32_t>(row.shapeCount), 4);
    switch (row.display) {
        case kRoadsideDisplayPlain: task->display = &RoadsideDisplayPlain; break;
        case kRoadsideDisplayOffset: task->display = &RoadsideDisplayOffset; break;
        case kRoadsideDisplayStretched: task->display = &RoadsideDisplayStretched; break;
        default: task->display = nullptr; break;
    }
    task->spare[1] = 0;
    if ((row.flags & kRoadsideKeepMatrix) != 0) {
        auto* m = static_cast<VxMatrix*>(AllocTagged(sizeof(VxMatrix), kRoadsideSource, __LINE__));
        if (m != nullptr) {
            vxTranslationMatrix(m, o->pos.x, o->pos.y, o->pos.z);
            vxRotateY(m, o->ang.y);
            task->spare[1] = reinterpret_cast<uintptr_t>(m);
        }
    }
}

// Select, push, place; the caller draws; then Finish.
bool BeginPropDraw(Task* task, const RoadsideModel** rowOut) {
    const RoadsideModel* row = RoadsidePropRow(task);
    const ObjectWork* o = task->objectWork;
    if (row == nullptr || o == nullptr || (row->flags & kRoadsideHidden) != 0 || row->object == nullptr) return false;
    if (vxPushMatrix() == 0) return false;
    if (row->texlist != nullptr) vxSetTexlist(row->texlist);
    VxMatrix* m = vxCurrentMatrix();
    if (task->spare[1] != 0) {
        vxMultiplyMatrix(m, m, reinterpret_cast<const VxMatrix*>(static_cast<uintptr_t>(task->spare[1])));
    } else {
        vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
        vxRotateY(m, o->ang.y);
    }
    if ((row->flags & kRoadsideDrawControl) != 0) VxDrawFlags |= kRoadsideDrawControlBits;
    *rowOut = row;
    return true;
}

void FinishPropDraw(const RoadsideModel* row) {
    if ((row->flags & kRoadsideDrawControl) != 0) VxDrawFlags &= ~kRoadsideDrawControlBits;
    vxPopMatrix();
}

float CameraDistance(const VxVector& p) {
    const CameraState* camera = CameraStates[0];
    if (camera == nullptr) return 0.0f;
    return vxDistance(&camera->eye, &p);
}

}  // namespace

bool RoadModelPartsInModule(const VxTexlist* texlist, const VxObject* tree, const CollisionShape* shapes,
                            uint32_t shapeCount, uint32_t shapesMost) {
    if (shapes != nullptr &&
        (shapeCount > shapesMost || !InsideDataModule(shapes, size_t(shapeCount) * sizeof(CollisionShape))))
        return false;
    if (tree != nullptr) {
        size_t size = 0;
        const uint8_t* base = DataModuleImage(&size);
        if (!InsideDataModule(tree, sizeof(VxObject)) || LandCheckNodeTree(tree, base, size, false) == 0) return false;
    }
    return texlist == nullptr || InsideDataModule(texlist, sizeof(VxTexlist));
}

void Stg13TakeRoadsideData() {
    RoadObjTable = TakeRoadsideTable(Stg13Data::RoadObjTable);
    SignsTable = TakeRoadsideTable(Stg13Data::SignsTable);
}

void Stg13ForgetRoadsideData() {
    RoadObjTable = nullptr;
    SignsTable = nullptr;
}

void ObjectRoadObj(Task* task) { LoadProp(task, RoadObjTable); }
void ObjectSigns(Task* task) { LoadProp(task, SignsTable); }

const RoadsideModel* RoadsidePropRow(const Task* task) {
    const RoadsideModelTable* table = RoadsideTableOf(task);
    if (!RoadsideTableUsable(table) || task->objectWork == nullptr) return nullptr;
    const uint32_t index = static_cast<uint32_t>(task->objectWork->ang.x & 0xFF);
    return index < table->count ? &table->rows[index] : nullptr;
}

void RoadsidePropExec(Task* task) {
    if (CheckRangeOutDefault(task) != 0) return;
    if (task->objectWork != nullptr && task->objectWork->collision != nullptr) CollisionRegister(task);
}

void RoadsidePropDestroy(Task* task) {
    if (task->spare[1] != 0) {
        FreeTagged(reinterpret_cast<void*>(static_cast<uintptr_t>(task->spare[1])), kRoadsideSource, __LINE__);
        task->spare[1] = 0;
    }
    task->velocityWork = nullptr;
    task->userWork = nullptr;
    task->auxWork = nullptr;
    if (task->setEntry != nullptr && task->objectWork != nullptr)
        task->setEntry->savedByte = task->objectWork->nextAction;
}

void RoadsideDisplayPlain(Task* task) {
    const RoadsideModel* row = nullptr;
    if (!BeginPropDraw(task, &row)) return;
    epDrawObject(row->object);
    FinishPropDraw(row);
}

void RoadsideDisplayOffset(Task* task) {
    const RoadsideModel* row = nullptr;
    if (!BeginPropDraw(task, &row)) return;
    vxTranslate(vxCurrentMatrix(), 1.5f, 0.0f, 0.0f);
    epDrawObject(row->object);
    FinishPropDraw(row);
}

void RoadsideDisplayStretched(Task* task) {
    const RoadsideModel* row = nullptr;
    if (!BeginPropDraw(task, &row)) return;
    const float s = task->objectWork->scale.y + 1.0f;
    vxScale(vxCurrentMatrix(), 1.0f, s, s);
    if (row->object->model != nullptr) epDrawModel(row->object->meshModel());
    FinishPropDraw(row);
}

int32_t SirenPitch(float change) { return CarEnginePitch(change); }

void ObjectSePatcar(Task* task) {
    if (task->objectWork == nullptr || CheckRangeOutDefault(task) != 0) return;
    task->display = &EmptyFunction;
    task->destructor = &EmptyFunction;
    task->exec = &SePatcarExec;
    task->objectWork->action = 0;
}

void SePatcarExec(Task* task) {
    ObjectWork* o = task->objectWork;
    if (o == nullptr || CheckRangeOutDefault(task) != 0) return;
    const uint32_t owner = SoundOwnerKey(o);
    PlaySoundEffectTimedAt(owner, &o->pos, kSirenEffect, 1, 0, 10);
    o->scale.y = o->scale.x;
    o->scale.x = CameraDistance(o->pos);
    SetSoundEffectPitch(SirenPitch(o->scale.x - o->scale.y), -1, owner);
}

void ObjectSeKaze13(Task* task) { LoadWindEmitter(task, kWindEffect); }
