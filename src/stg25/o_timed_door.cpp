// Stage 25's timed doors and door lights: see o_timed_door.h.
#include "src/stg25/o_timed_door.h"

#include <algorithm>
#include <cmath>

#include "platform/crt.h"
#include "port/vx_chunk.h"
#include "port/vx_math.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "src/kernel/game_flow.h"
#include "src/land/c_colli.h"
#include "src/object/set.h"
#include "src/stagecommon/chamber_sandglass.h"
#include "src/stagecommon/stage_data_finds.h"
#include "src/stagecommon/stage_execs.h"
#include "src/stg25/stg25_draw.h"
#include "src/stg25/stg25_objects_data.h"

namespace stg25 {
namespace {

constexpr uint32_t kDoorLightDrawBits = 0x2400u;
constexpr int32_t kDoorQuarterTurn = 0x4000;

// The collision child's shape: a tilted cylinder lying across the door.
constexpr CollisionShape kRisingDoorShape = {
    0, kShapeTiltedCylinder, 0xFF, 0x0C, 0x2000, {0.0f, 5.0f, 5.0f}, 5.0f, 25.0f, 0.0f, 0, 0, kDoorQuarterTurn};
constexpr CollisionShape kSlidingDoorShape = {
    0, kShapeTiltedCylinder, 0xFF, 0x0C, 0x2000, {0.0f, 0.0f, -15.0f}, 10.0f, 25.0f, 0.0f, 0, 0, kDoorQuarterTurn};

// ---- Stage 25's sandglasses and stage data

Task* FindStage25Sandglass(int32_t key) { return FindSandglassForKey(key, Stage25Sandglasses); }

const TimedDoorModelRow* Stage25DoorModels(int32_t kind, int32_t variant) {
    return DoorModelRowFrom(Stg25ObjFinds(), kStage25DoorKinds, kind, variant,
                            "16 rows of door, frame and see-through models in the data");
}

const VxObject* Stage25DoorSolid(int32_t kind) {
    return DoorSolidFrom(Stg25ObjFinds(), kStage25DoorKinds, kind, "four solid templates lying in the data");
}

const DoorLightModelRow* Stage25DoorLightModels(int32_t variant) {
    if (variant < 0 || variant >= kDoorLightVariants) return nullptr;
    const Stg25ObjData item = Stg25ObjData::DoorLights;
    auto* table = static_cast<const DoorLightModelRow*>(
        Stg25ObjFinds().Record(item, uint32_t(sizeof(DoorLightModelRow) * kDoorLightVariants)));
    if (table == nullptr) return nullptr;
    if (Stg25ObjFinds().Overridden(item) == nullptr) {
        const DoorLightModelRow& r = table[variant];
        const VxObject* nodes[2] = {r.lamp.get(), r.glow.get()};
        for (const VxObject* n : nodes)
            if (n != nullptr &&
                (!InsideDataModule(n, sizeof(VxObject)) ||
                 (n->model.get() != nullptr && !InsideDataModule(n->model.get(), sizeof(VxChunkModel))))) {
                Stg25ObjFinds().SayMissing(item, "six rows of lamp and glow models in the data");
                return nullptr;
            }
        if (r.texlist.get() != nullptr && !InsideDataModule(r.texlist.get(), sizeof(VxTexlist))) {
            Stg25ObjFinds().SayMissing(item, "six rows of lamp and glow models in the data");
            return nullptr;
        }
    }
    return &table[variant];
}

VxChunkModel* DoorLightChunkOf(const Ref32<VxObject>& node) {
    const VxObject* n = node.get();
    return n != nullptr ? n->chunkModel() : nullptr;
}

}  // namespace

const TimedDoorStage& Stage25DoorStage() {
    static const TimedDoorStage stage = {
        kStage25DoorKinds,
        20,
        819,
        20.0f,
        false,
        false,
        {1, 0, 0, 1, 0},
        {1, 0, 1, 0, 0},
        {0, 0, 1, 0, 0},
        {0, 1, 1, 0, 0},
        {0, 1, 2, 3, 0},
        {&kRisingDoorShape, &kSlidingDoorShape, &kSlidingDoorShape, &kRisingDoorShape, nullptr},
        {1, 1, 1, 1, 0},
        &FindStage25Sandglass,
        &Stage25DoorModels,
        &Stage25DoorSolid,
    };
    return stage;
}

// ---- The door light

int32_t DoorLightLevel(uint32_t frame) {
    const int32_t c = int32_t(frame % 60u);
    if (c <= 4) return crt::FloatToInt(float(c) * 0.25f * 255.0f);
    return crt::FloatToInt(float(59 - c) / 54.0f * 255.0f);
}

void ObjectDoorLightDisplay(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr) return;
    const DoorLightModelRow* row = Stage25DoorLightModels(
        int32_t(uint32_t(crt::FloatToInt(std::fabs(o->scale.z))) % uint32_t(kDoorLightVariants)));
    if (vxPushMatrix() == 0) return;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    vxRotateY(m, o->ang.y);
    if (row != nullptr && row->texlist.get() != nullptr) vxSetTexlist(row->texlist.get());
    const uint32_t savedFlags = VxDrawFlags;
    VxDrawFlags |= kDoorLightDrawBits;
    VxChunkModel* lamp = row != nullptr ? DoorLightChunkOf(row->lamp) : nullptr;
    vxDrawChunkModel(lamp != nullptr ? lamp : Stage25PlainShape());
    VxDrawFlags = savedFlags;
    const uint32_t b = uint32_t(std::clamp(DoorLightLevel(StageFrameCounter), 0, 255));
    if (VxChunkModel* glow = row != nullptr ? DoorLightChunkOf(row->glow) : nullptr)
        DrawChunkModelAdditive(b << 24 | b << 16 | b << 8 | b, glow);
    vxPopMatrix();
}

}  // namespace stg25

// ---- The rows' load functions

void ObjectTimedDoor(Task* task) { chamber::LoadObjectDoor(task, stg25::Stage25DoorStage()); }

void ObjectDoorLight(Task* task) {
    if (task == nullptr || task->objectWork == nullptr || CheckRangeOutDefault(task) != 0) return;
    task->exec = CheckRangeOutExec;
    task->display = &stg25::ObjectDoorLightDisplay;
    task->destructor = &EmptyFunction;
}
