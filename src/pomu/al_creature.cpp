#include "src/pomu/al_creature.h"

#include <cstring>

#include "platform/crt.h"
#include "port/vx_chunk.h"
#include "port/vx_motionctl.h"
#include "port/vx_object.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/kernel/memory.h"
#include "src/player/move_work.h"
#include "src/object/stage_lights.h"
#include "src/pomu/al_behavior.h"
#include "src/pomu/al_body.h"
#include "src/pomu/al_egg.h"
#include "src/pomu/al_face.h"
#include "src/pomu/al_genes.h"
#include "src/pomu/al_ground.h"
#include "src/pomu/al_icon.h"
#include "src/pomu/al_menu_draw.h"
#include "src/pomu/al_palette.h"
#include "src/pomu/al_perception.h"
#include "src/pomu/al_shade.h"
#include "src/pomu/al_shape.h"
#include "src/pomu/al_world.h"
#include "src/pomu/pomu_mode.h"
#include "src/pomu/pomu_standins.h"
#include "src/pomu/pomu_work.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/task.h"

namespace {

constexpr int32_t kCreatureCollisionClass = 9;

// The creature's five collision shapes; rows 3 and 4 start disabled.
const CollisionShape kPomuShapes[5] = {
    {0x91, kShapeCylinder, 0x70, 0, 0x782008, {0.0f, 2.0f, 0.0f}, 15.0f, 4.0f, 0.0f, 0, 0, 0},
    {0x81, kShapeSphere, 0x07, 0, 0x2400, {0.0f, 2.0f, 0.0f}, 1.5f, 2.5f, 0.7f, 0, 0, 0},
    {0x92, kShapeCylinder, 0x70, 0, 0x782008, {0.0f, 2.0f, 0.0f}, 5.0f, 4.0f, 0.0f, 0, 0, 0},
    {0x95, kShapeSphere, 0x70, 238, 0x2410, {0.0f, 2.0f, 3.7f}, 2.8f, 0.0f, 0.0f, 0, 0, 0},
    {0, kShapeSphere, 0x70, 0, 0x2410, {0.0f, 2.0f, 0.0f}, 1.4f, 0.0f, 0.0f, 0, 0, 0},
};

// Areas whose creatures run at level 4 and draw their icon in the third pass.
bool IsUpperLevelArea(int32_t area) { return area == 5 || area == 8 || area == 10 || area == 11 || area == 12; }

// The special motion table's template: loop mode 1, no next entry, 10 blend
// frames, then end frame and speed per entry.
struct SpecialMotionTemplate {
    float end, speed;
};
constexpr SpecialMotionTemplate kSpecialTemplate[4] = {{3.0f, 0.07f}, {15.0f, 0.4f}, {14.0f, 0.25f}, {16.0f, 0.4f}};

constexpr uint32_t kCreatureFlagsSet = kPomuFlagDrawBody | kPomuFlagCollide | kPomuFlagMove | kPomuFlagStepMotion |
                                       0x10u | kPomuFlagParamUpdate | kPomuFlagSoftBody | 0x40u;
constexpr uint32_t kCreatureFlagsClear = 0x80u | 0x2000u;
constexpr uint32_t kCreatureFlagsLate = 0x40000u | kPomuFlagShade | kPomuFlagDrawIcon;

}  // namespace

// ---- The special models ----

VxObject* AL_SpecialModelTree(int32_t n) {
    // A row outside the table gives no model (the byte comes from saved data).
    const char* name = PomuSpecialModelDataName(n, 0);
    return name != nullptr ? FindStageModelNode(name) : nullptr;
}

VxMotion* AL_SpecialModelMotion(int32_t n, int32_t m) {
    if (m < 1 || m > 4) return nullptr;
    const char* name = PomuSpecialModelDataName(n, m);
    return name != nullptr ? static_cast<VxMotion*>(FindStageData(name)) : nullptr;
}

bool AL_BuildSpecialMotionTable(int32_t n, MotionTableEntry table[4]) {
    if (n < 0 || n >= kPomuSpecialModelCount || table == nullptr) return false;
    const bool fourth = n == 9 || n == 10 || n == 11 || n == 20;
    for (int e = 0; e < 4; ++e) {
        MotionTableEntry& row = table[e];
        row = MotionTableEntry{};
        row.motion = (e < 3 || fourth) ? AL_SpecialModelMotion(n, e + 1) : nullptr;
        row.loopMode = kMotionLoopWrapLate;
        row.type = 0;
        row.next = -1;
        row.blendFrames = 10;
        row.start = 0.0f;
        row.end = kSpecialTemplate[e].end;
        row.speed = kSpecialTemplate[e].speed;
    }
    return true;
}

// ---- Records ----

int32_t AL_GetEmotionValue(Task* task, int32_t n) {
    const PomuWork* work = PomuWorkOf(task);
    return work != nullptr ? AL_EmotionValueOf(work->data, n) : 0;
}

void AL_StatusToRecord(const PomuData* data, PomuStatusRecord* record) {
    if (data == nullptr || record == nullptr) return;
    record->kind = data->kind;
    record->restEye = data->restEye;
    record->restMouth = data->restMouth;
    record->iconStyle = data->iconStyle;
    std::memcpy(record->looks, &data->headgear, sizeof record->looks);
    std::memcpy(record->memory, data->memory, sizeof record->memory);
    const float axes[4] = {data->axisA, data->axisB, data->alignment, data->evolution};
    for (int i = 0; i < 4; ++i) record->axes[i] = int16_t(crt::FloatToInt(axes[i] * 10000.0f));
    std::memcpy(record->name, data->name, sizeof record->name);
    for (int s = 0; s < 7; ++s) record->statPoints[s] = data->statPoints[s];
}

void AL_StatusFromRecord(const PomuStatusRecord* record, PomuData* data) {
    if (data == nullptr || record == nullptr) return;
    data->kind = record->kind;
    data->restEye = record->restEye;
    data->restMouth = record->restMouth;
    data->iconStyle = record->iconStyle;
    std::memcpy(&data->headgear, record->looks, sizeof record->looks);
    std::memcpy(data->memory, record->memory, sizeof record->memory);
    data->axisA = float(record->axes[0]) * 0.0001f;
    data->axisB = float(record->axes[1]) * 0.0001f;
    data->alignment = float(record->axes[2]) * 0.0001f;
    data->evolution = float(record->axes[3]) * 0.0001f;
    std::memcpy(data->name, record->name, sizeof record->name);
    for (int s = 0; s < 7; ++s) data->statPoints[s] = record->statPoints[s];
}

void AL_ErasePomu(Task* task) {
    PomuWork* work = PomuWorkOf(task);
    if (work == nullptr) return;
    if (work->data != nullptr) std::memset(work->data, 0, sizeof(PomuData));
    task->exec = FreeTask;
}

void AL_InitPomuMotion(Task* task) {
    PomuWork* work = PomuWorkOf(task);
    if (work == nullptr) return;
    // The data module's own name; a miss is said once by the lookup.
    auto* table = static_cast<MotionTableEntry*>(FindStageData("al_motion_table"));
    if (table == nullptr) {
        work->motion = MotionControl{};
        return;
    }
    InitMotionControl(&work->motion, table);
}

// ---- Creation ----

Task* CreatePomu(PomuData* record, int32_t copy, const PomuStatusRecord* status, const VxVector* position,
                 int32_t angleY) {
    if (record != nullptr) {
        if (record->kind == kPomuKindEgg) {
            // The record is still an egg: the egg's own task.
            return AL_CreateEgg(nullptr, record, copy, position, kEggFromSave);
        }
        if (record->kind == kPomuKindBlank) {
            if (record->valid == 0xFF) return nullptr;  // kPomuIllegalDataText: the debug print is silent
            record->kind = kPomuKindChild;
            AL_GeneCreateRandom(&record->genes);
        }
    }

    const int32_t area = AL_CurrentArea;
    const bool upper = IsUpperLevelArea(area);
    Task* task = CreateTask(upper ? 4 : 2, POMU, "POMU");
    if (task == nullptr) return nullptr;
    auto* work = static_cast<PomuWork*>(CallocTagged(1, kPomuWorkSize, kPomuSource, 316));
    if (work == nullptr) {
        FreeTask(task);
        return nullptr;
    }
    task->objectWork = &work->object;
    if (position != nullptr) work->object.pos = *position;
    work->object.ang.y = angleY;

    ALW_Register(kAlwPomu, task, 0, copy == 0 ? record : nullptr);

    task->display = PomuDisplay;
    task->destructor = PomuDestroy;
    if (upper) task->display3 = PomuDisplayIcon;
    else task->sortedDisplay = PomuDisplayIcon;

    CollisionInit(task, kPomuShapes, 5, kCreatureCollisionClass);
    work->float0 = 0.0f;

    if (MoveWork* move = CreateMoveWork(task); move != nullptr) {
        move->gravity = -0.055f;
        move->flags |= kMoveRestRule;
        move->owner0 = (move->owner0 & ~0xFFu) | work->object.character;
        move->ownerValueA = 1.5f;
        move->floorBounce = 0.7f;
        move->groundFriction = 0.6f;
        AL_MoveCarryAngle(move) = AL_HoldTiltForPlayer(3.0f);
    }

    if (record == nullptr) {
        work->data = static_cast<PomuData*>(CallocTagged(1, sizeof(PomuData), kPomuSource, 391));
        if (work->data != nullptr) AL_GeneCreateRandom(&work->data->genes);
        work->dataOwnership = 1;
    } else if (copy != 0) {
        work->data = static_cast<PomuData*>(AllocTagged(sizeof(PomuData), kPomuSource, 398));
        if (work->data != nullptr) std::memcpy(work->data, record, sizeof(PomuData));
        work->dataOwnership = copy;
    } else {
        work->data = record;
        work->dataOwnership = 0;
    }
    PomuData* data = work->data;
    if (data == nullptr) {
        FreeTask(task);
        return nullptr;
    }

    if (data->genes.applied == 0) {
        // Birth.
        data->garden = uint8_t(area);
        std::memset(data->memory, 0xFF, sizeof data->memory);
        AL_InitDataFromGenes(&data->genes, data);
    }
    // A creature belongs to the garden it is made in (no area: outside the
    // garden mode, the byte stays).
    if (area >= 0 && area <= 3) data->garden = uint8_t(area);
    if (status != nullptr) AL_StatusFromRecord(status, data);

    AL_InitPerception(task);
    AL_InitBehavior(task);
    AL_InitPomuMotion(task);
    AL_BuildShape(task);
    AL_IconInit(task);
    AL_FaceInit(task);
    CallGardenStandIn(kStandInMemoryLinks);

    if (GetMoveWork(task) != nullptr) SetObjectContactKind(&work->object, 10);

    work->flags |= kCreatureFlagsSet;
    work->flags &= ~kCreatureFlagsClear;
    work->flags |= kCreatureFlagsLate;

    if (data->displayForm == 3 && AL_BuildSpecialMotionTable(data->specialModel, work->motion2Table)) {
        InitMotionControl(&work->motion2, work->motion2Table);
        BlendMotionControl(&work->motion2, 1);
    }
    return task;
}

// ---- The task ----

void POMU(Task* task) {
    PomuWork* work = PomuWorkOf(task);
    if (work == nullptr || work->data == nullptr) return;
    if (work->frameCounter < 3) AL_UpdateBodyPoints(task);
    if (ALW_GardenRunning == 0) return;  // the registry's control has not started yet

    AL_RunBehavior(task);
    if ((work->flags & kPomuFlagStepMotion) != 0 && work->motion.table != nullptr) StepMotionControl(&work->motion);
    AL_IconStep(task);
    AL_FaceUpdate(task);
    AL_ShapeStep(task);
    if ((work->flags & kPomuFlagMove) != 0 && GetMoveWork(task) != nullptr) MoveIntegrate(task);
    AL_GroundStep(task);
    ++work->frameCounter;
    if ((work->flags & kPomuFlagCollide) != 0) CollisionRegister(task);
    else CollisionResetHits(task);
    if (work->data->displayForm == 3 && work->motion2.table != nullptr) StepMotionControl(&work->motion2);
    if ((work->flags & kPomuFlagShade) != 0) {
        // Halfway between the base point and the head top.
        const PomuShapeBlock& s = work->shape;
        const VxVector at{(s.basePoint.x + s.headTop.x) * 0.5f, 0.0f, (s.basePoint.z + s.headTop.z) * 0.5f};
        AL_RegisterShade(&at, 0.3f);
    }
}

void PomuDisplay(Task* task) {
    PomuWork* work = PomuWorkOf(task);
    if (work == nullptr || work->data == nullptr) return;
    const uint8_t form = work->data->displayForm;
    if (form > 4) return;  // other forms draw nothing
    const int32_t shaderMode = VxChunkShaderMode;
    VxChunkShaderMode = 1;
    SetStageLight(StageLightIndexes.objectIndex);
    AL_ApplyPalette(work->data, task, int32_t(work->object.character));
    AL_DrawBody(task, form);
    SetStageLight(StageLightIndexes.defaultIndex);
    VxChunkShaderMode = shaderMode;
}

void PomuDisplayIcon(Task* task) {
    PomuWork* work = PomuWorkOf(task);
    if (work == nullptr || work->data == nullptr) return;
    const uint8_t form = work->data->displayForm;
    if (form == 0 || form == 4) AL_IconDraw(task);
}

void PomuDestroy(Task* task) {
    PomuWork* work = PomuWorkOf(task);
    if (work == nullptr) return;
    AL_FreeShape(task);
    ALW_Unregister(task);
    if (work->dataOwnership != 0 && work->data != nullptr) {
        FreeTagged(work->data, kPomuSource, 520);
        work->data = nullptr;
    }
}
