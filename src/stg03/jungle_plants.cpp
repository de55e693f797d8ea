// The decorative plants of stages 3 and 4: see jungle_plants.h.
#include "src/stg03/jungle_plants.h"

#include <cmath>
#include <cstdint>

#include "platform/crt.h"

#include "port/vx_math.h"
#include "port/vx_mesh.h"
#include "port/vx_texlist.h"
#include "src/kernel/task.h"
#include "src/kernel/vx_sortqueue.h"
#include "src/land/c_colli.h"
#include "src/object/plain_box.h"
#include "src/object/set.h"
#include "src/stagecommon/stage_helpers.h"
#include "src/stagecommon/static_model.h"

namespace {

constexpr uint32_t kPlantPlainColour = 0xFF3C8C3Cu;
constexpr uint32_t kPlantPlainTint = 0xFFFFFFFFu;
constexpr float kPlantPlainHalf = 4.0f;

// The texture names of stage 3's rows.
const char* const kPlant3Row0[] = {"miu128_green002", "miu128_green003", "miu128_green004", nullptr};
const char* const kPlant3Row1[] = {"miu128_green007", "miu64_green006", nullptr};
const char* const kPlant3Row2[] = {"miu128_green006", nullptr};
const char* const kPlant3Row3[] = {"miu64_green006", nullptr};
const char* const kPlant3Row4[] = {"miu64_green001", "miu64_green003", nullptr};
const char* const kPlant3Row5[] = {"miu128_green004", "miu128_green009", nullptr};
const char* const kPlant3Row6[] = {"miu128_green001", "miu128_green009", nullptr};
const char* const kPlant3Row7[] = {"miu128_green007", "miu64_green002", nullptr};
const char* const kPlant3Row8[] = {"miu64_green005", nullptr};
const char* const kPlant3Row9[] = {"miu128_green009", "miu64_green005", "miu64_green006", nullptr};
const char* const kPlant3Row10[] = {"miu128_green007", "miu64_green002", "miu64_green004", "miu64_kage001", nullptr};
const char* const kPlant3Row12[] = {"miu128_green007", "miu128_green009", "miu64_green003", nullptr};
const char* const kPlant3Row14[] = {"miu128_green008", "miu64_green003", nullptr};
const char* const kPlant3Row15[] = {"miu128_green007", "miu64_green003", nullptr};
const char* const kPlant3Row16[] = {"miu128_green004", nullptr};
const char* const kPlant3Row17[] = {"jungle128_3", nullptr};
// Rows 11 and 13 hold stage textures of their own besides the shared ones:
// only their sizes are fixed (4 and 5).
struct Plant3Row {
    int32_t count;
    const char* const* names;
};
const Plant3Row kPlant3Rows[kStg03PlantRows] = {
    {3, kPlant3Row0},  {2, kPlant3Row1}, {1, kPlant3Row2},  {1, kPlant3Row3},  {2, kPlant3Row4},  {2, kPlant3Row5},
    {2, kPlant3Row6},  {2, kPlant3Row7}, {1, kPlant3Row8},  {3, kPlant3Row9},  {4, kPlant3Row10}, {4, nullptr},
    {3, kPlant3Row12}, {5, nullptr},     {2, kPlant3Row14}, {2, kPlant3Row15}, {1, kPlant3Row16}, {1, kPlant3Row17},
};

// Stage 4's row 0: one sphere of radius 15 at the origin, pushing classes
// 0x77.
const CollisionShape kPlant4Sphere[1] = {
    {0, kShapeSphere, 0x77, 0, 0, {0.0f, 0.0f, 0.0f}, kStg04PlantSphereRadius, 0.0f, 0.0f, 0, 0, 0},
};

// A float truncated toward zero to a 64-bit integer (out of range and NaN
// give the processor's indefinite value, the lowest 64-bit integer).
int64_t PlantTruncate64(float v) {
    if (!(v > -9.2233720e18f && v < 9.2233720e18f)) return INT64_MIN;
    return int64_t(v);
}

void PlantLoadAs(Task* task, int32_t stage, bool far) {
    if (task == nullptr || task->objectWork == nullptr) return;
    const float range = far ? kJunglePlantFarRangeSquared : StaticModelRange(task);
    if (CheckRangeOut(task, range) != 0) return;
    ObjectWork* o = task->objectWork;
    const uint32_t row = stage == 4 ? Stg04PlantRow(o->scale.x) : Stg03PlantRow(o->scale.x);
    task->spare[0] = uintptr_t(stage);
    task->display = &JunglePlantDisplay;
    if (far) task->exec = &JunglePlantFarExec;
    else task->exec = stage == 4 ? &StaticModelExec : CheckRangeOutExec;
    task->destructor = &JunglePlantDestructor;
    // The slots hold stage data from here on; records a row gave go first.
    FreeWorkSlotsBeforeBorrowing(task, false);
    const uint32_t least = stage == 3 ? uint32_t(Stg03PlantTextureCount(row)) : 0u;
    task->velocityWork = reinterpret_cast<PlayerVelocityWork*>(Stg03Mesh(JunglePlantModelItem(stage, row)));
    task->auxWork = reinterpret_cast<TaskAuxWork*>(Stg03Texlist(JunglePlantTexlistItem(stage, row), least));
    if (stage == 4) {
        if (const CollisionShape* shapes = Stg04PlantShapes(row))
            CollisionInit(task, shapes, 1, kJunglePlantCollisionClass);
    }
}

}  // namespace

uint32_t Stg03PlantRow(float scaleX) { return uint32_t(uint64_t(PlantTruncate64(scaleX))) % kStg03PlantRows; }

uint32_t Stg04PlantRow(float scaleX) { return uint32_t(crt::FloatToInt(scaleX)) & 15u; }

const char* const* Stg03PlantTextureNames(uint32_t row) {
    return row < uint32_t(kStg03PlantRows) ? kPlant3Rows[row].names : nullptr;
}

int32_t Stg03PlantTextureCount(uint32_t row) { return row < uint32_t(kStg03PlantRows) ? kPlant3Rows[row].count : 0; }

const CollisionShape* Stg04PlantShapes(uint32_t row) { return row == 0 ? kPlant4Sphere : nullptr; }

Stg03Data JunglePlantModelItem(int32_t stage, uint32_t row) {
    if (stage == 4) return Stg03Data(int(Stg03Data::Stage4Plant0Model) + int(row % kStg04PlantRows));
    return Stg03Data(int(Stg03Data::Plant0Model) + int(row % kStg03PlantRows));
}

Stg03Data JunglePlantTexlistItem(int32_t stage, uint32_t row) {
    if (stage == 4) return Stg03Data(int(Stg03Data::Stage4Plant0Texlist) + int(row % kStg04PlantRows));
    return Stg03Data(int(Stg03Data::Plant0Texlist) + int(row % kStg03PlantRows));
}

void LoadJunglePlant3(Task* task) { PlantLoadAs(task, 3, false); }
void LoadJunglePlantFar3(Task* task) { PlantLoadAs(task, 3, true); }
void LoadJunglePlant4(Task* task) { PlantLoadAs(task, 4, false); }
void LoadJunglePlantFar4(Task* task) { PlantLoadAs(task, 4, true); }

void JunglePlantFarExec(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOut(task, kJunglePlantFarRangeSquared) != 0) return;
    if (task->spare[0] == 4 && task->objectWork->collision != nullptr) CollisionRegister(task);
}

void JunglePlantDisplay(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    const ObjectWork* o = task->objectWork;
    if (task->auxWork != nullptr) vxSetTexlist(reinterpret_cast<VxTexlist*>(task->auxWork));
    if (vxPushMatrix() == 0) return;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    if (o->ang.z != 0) vxRotateZ(m, o->ang.z);
    if (o->ang.x != 0) vxRotateX(m, o->ang.x);
    if (o->ang.y != 0) vxRotateY(m, o->ang.y);
    if (task->spare[0] != 4) vxTranslate(m, 0.0f, kStg03PlantLift, 0.0f);
    if (auto* model = reinterpret_cast<VxMeshModel*>(task->velocityWork)) {
        epDrawModel(model);
    } else {
        // The box stands on the placement.
        DrawCarBox(kPlantPlainHalf, kPlantPlainHalf, kPlantPlainHalf, kPlantPlainColour, kPlantPlainTint);
    }
    vxPopMatrix();
}

void JunglePlantDestructor(Task* task) { StaticModelDestructor(task); }
