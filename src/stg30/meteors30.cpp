// The space stages' meteors: see meteors30.h.
#include "src/stg30/meteors30.h"

#include <cmath>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "port/vx_chunk.h"
#include "port/vx_immediate.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/particlecore.h"
#include "src/kernel/world_freeze.h"
#include "src/object/ef_tint.h"
#include "src/object/set.h"
#include "src/object/stage_lights.h"
#include "src/stagecommon/stage_services.h"

namespace {

constexpr uint32_t kMeteorPlainColour = 0xFF806850u;
constexpr uint32_t kStreakPlainColour = 0xFFFF9030u;
constexpr float kStreakPlainSize = 8.0f;
constexpr uint16_t kStreakSlotBits = 0x8000 | 0x0001;
constexpr uintptr_t kStreakOfStage40 = 40;

constexpr SpaceData kMeteorModelItems[4] = {SpaceData::Meteor0, SpaceData::Meteor1, SpaceData::Meteor2,
                                            SpaceData::Meteor3};
constexpr SpaceData kMeteorListItems[4] = {SpaceData::MeteorList0, SpaceData::MeteorList1, SpaceData::MeteorList2,
                                           SpaceData::MeteorList3};

// An angle plus a step truncated to an integer, wrapping like the 16-bit
// angle it stands for.
int32_t MeteorTurnBy(int32_t angle, float step) { return int32_t(uint32_t(angle) + uint32_t(crt::FloatToInt(step))); }

const SpaceMeteorStage& StreakStageOf(const Task* task) {
    return task->spare[0] == kStreakOfStage40 ? kStage40Meteors : kStage30Meteors;
}

void SetUpPlacedMeteor(Task* task, const CollisionShape& shape) {
    ObjectWork* o = task->objectWork;
    task->display = &MeteoDisplay;
    task->destructor = &EmptyFunction;
    CollisionInit(task, &shape, 1, 4);
    if (o->collision != nullptr && o->collision->shapes != nullptr && o->collision->shapeCount > 0)
        o->collision->shapes[0].a = MeteorSphereRadius(MeteorKindOf(o->scale.x));
    CollisionCalcRadius(task);
}

void StartMeteorStreak(Task* task, uintptr_t stage) {
    if (task == nullptr) return;
    if (task->objectWork == nullptr) {
        FreeTask(task);
        return;
    }
    task->spare[0] = stage;
    task->exec = &MeteoFallExec;
    task->display = &MeteoFallDisplay;
    task->destructor = &EmptyFunction;
}

}  // namespace

// Stage 30's METEO_SET is solid like its METEO_MOVE; stage 40's refuses and
// strikes. The radius is set per kind.
const SpaceMeteorStage kStage30Meteors = {
    30,
    &Stg30Finds,
    {0, kShapeSphere, 0x77, 0x00, 0x000, {0.0f, 0.0f, 0.0f}, 0.0f, 0.0f, 0.0f, 0, 0, 0},
    {0, kShapeSphere, 0x77, 0x00, 0x000, {0.0f, 0.0f, 0.0f}, 0.0f, 0.0f, 0.0f, 0, 0, 0},
    20.0f,
    30.0f,
    0xFF0070FFu,
    0xFF3020FFu,
};
const SpaceMeteorStage kStage40Meteors = {
    40,
    &Stg40Finds,
    {0, kShapeSphere, 0x70, 0x36, 0x400, {0.0f, 0.0f, 0.0f}, 0.0f, 0.0f, 0.0f, 0, 0, 0},
    {0, kShapeSphere, 0x77, 0x00, 0x000, {0.0f, 0.0f, 0.0f}, 0.0f, 0.0f, 0.0f, 0, 0, 0},
    38.0f,
    70.0f,
    0xFFFF7000u,
    0xFFFF2030u,
};

const SpaceMeteorStage& RunningMeteorStage() { return CurrentStage == 40 ? kStage40Meteors : kStage30Meteors; }

int32_t MeteorKindOf(float scaleX) { return int32_t(uint32_t(crt::FloatToInt(scaleX)) & 3u); }

VxChunkModel* MeteorModel(int32_t kind) {
    const VxObject* node = RunningMeteorStage().finds().ChunkNode(kMeteorModelItems[kind & 3]);
    return node != nullptr ? node->chunkModel() : nullptr;
}

VxTexlist* MeteorTexlist(int32_t kind) { return RunningMeteorStage().finds().Texlist(kMeteorListItems[kind & 3]); }

float MeteorSphereRadius(int32_t kind) {
    kind &= 3;
    const VxChunkModel* m = MeteorModel(kind);
    const float model = m != nullptr ? m->r : kMeteorModelRadius[kind];
    return kMeteorSphereFactor * model + (kind == 0 || kind == 3 ? 10.0f : 0.0f);
}

// ---- Placed meteors ----

void LoadMeteoMove(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOutDefault(task) != 0) return;
    task->exec = &MeteoSpinExec;
    SetUpPlacedMeteor(task, RunningMeteorStage().moveShape);
    ObjectWork* o = task->objectWork;
    o->ang.x = crt::FloatToInt(crt::Rand01() * 360.0f * kDegreesToAngleF);
    o->ang.y = crt::FloatToInt(crt::Rand01() * 360.0f * kDegreesToAngleF);
    o->ang.z = crt::FloatToInt(crt::Rand01() * 360.0f * kDegreesToAngleF);
}

void LoadMeteoSet(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOutDefault(task) != 0) return;
    task->exec = &RangeCheckAndCollide;
    SetUpPlacedMeteor(task, RunningMeteorStage().setShape);
}

void MeteoSpinExec(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOutDefault(task) != 0) return;
    CollisionRegister(task);
    if (FreezeByte != 0) return;
    ObjectWork* o = task->objectWork;
    o->ang.x = MeteorTurnBy(o->ang.x, (o->scale.y + 0.36f) * kDegreesToAngleF);
    o->ang.y = MeteorTurnBy(o->ang.y, (o->scale.z + 0.45f) * kDegreesToAngleF);
}

void MeteoDisplay(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    const ObjectWork* o = task->objectWork;
    const int32_t kind = MeteorKindOf(o->scale.x);
    SetStageLight(kMeteorStageLight);
    if (VxTexlist* list = MeteorTexlist(kind)) vxSetTexlist(list);
    if (vxPushMatrix() != 0) {
        VxMatrix* m = vxCurrentMatrix();
        vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
        if (o->ang.z != 0) vxRotateZ(m, o->ang.z);
        if (o->ang.y != 0) vxRotateY(m, o->ang.y);
        if (o->ang.x != 0) vxRotateX(m, o->ang.x);
        if (VxChunkModel* model = MeteorModel(kind)) {
            vxDrawChunkModel(model);
        } else {
            const float half = 0.6f * kMeteorModelRadius[kind];
            vxDrawPlainBox3D(half, half, half, kMeteorPlainColour);
        }
        vxPopMatrix();
    }
    SetStageLight(StageLightIndexes.objectIndex);
}

// ---- Streaks ----

void ObjectMeteoFall_stg30(Task* task) { StartMeteorStreak(task, 30); }
void ObjectMeteoFall_stg40(Task* task) { StartMeteorStreak(task, kStreakOfStage40); }

void MeteoFallExec(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (FreezeByte != 0) return;
    const SpaceMeteorStage& stage = StreakStageOf(task);
    ObjectWork* o = task->objectWork;
    const VxVector v = o->scale;
    o->pos = {o->pos.x + v.x, o->pos.y + v.y, o->pos.z + v.z};
    if (crt::Rand01() < kStreakParticleChance) {
        const VxVector at = {o->pos.x + 0.5f * v.x, o->pos.y + 0.5f * v.y, o->pos.z + 0.5f * v.z};
        const float size = stage.particleSize + stage.particleSizeRange * crt::Rand01();
        if (ParticleNode* p = SpawnExplosionParticleFast(&at, &v, size, 0.0f)) {
            const int32_t life = o->ang.z;
            // A life of 0 or less counts as spent (no division by it).
            const float q = life > 0 ? float(o->spare) / float(life) : 1.0f;
            p->color = LerpColor(stage.earlyColour, stage.lateColour, q > 0.5f ? 2.0f * (q - 0.5f) : 0.0f);
        }
    }
    o->ang.x += kStreakTurnX;
    o->ang.y += kStreakTurnY;
    const int32_t before = o->spare;
    o->spare = uint16_t(o->spare + 1);
    if (before > o->ang.z) {
        if (task->setEntry != nullptr) task->setEntry->flags = uint16_t(task->setEntry->flags & ~kStreakSlotBits);
        task->exec = &FreeTask;
    }
}

void MeteoFallDisplay(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    const ObjectWork* o = task->objectWork;
    StageItemFinds<SpaceData>& f = StreakStageOf(task).finds();
    if (VxTexlist* list = f.Texlist(SpaceData::StreakList)) vxSetTexlist(list);
    if (vxPushMatrix() == 0) return;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    vxRotateY(m, o->ang.y);
    vxRotateX(m, o->ang.x);
    const VxObject* node = f.ChunkNode(SpaceData::Streak);
    if (VxChunkModel* model = node != nullptr ? node->chunkModel() : nullptr) vxDrawChunkModel(model);
    else vxDrawPlainBox3D(kStreakPlainSize, kStreakPlainSize, kStreakPlainSize, kStreakPlainColour);
    vxPopMatrix();
}
