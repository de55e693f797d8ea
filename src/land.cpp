// Ground geometry services: see land.h.
#include "src/land.h"

#include <cstring>

#include "src/game_flow.h"
#include "src/memory.h"

static const char kLandSource[] = "..\\..\\src\\land";

const uint32_t LandBufferSizes[kLandBufferCount] = {1540, 4100, 12292, 3076, 4100, 14340, 260};
void* LandBuffers[kLandBufferCount] = {};

LandTable CurrentLandTable = {};
const LandTable* CurrentLandTableSource = nullptr;
Task* LandManagerTask = nullptr;
int32_t LandPointLights = 0;

int32_t LandPolygonCacheSteps = 0;
int32_t LandPolygonFreeNodes = 0;

VxVector GravityDirection = {0.0f, -1.0f, 0.0f};
int32_t GravityAngleX = 0;
int32_t GravityAngleZ = 0;
int32_t GravityKind = 3;

uint8_t MovementTableA[32] = {};
uint8_t MovementTableB[28] = {};
int32_t MovementCounters[2] = {};
uint8_t MovementFlag = 0;

void InitLandBuffers() {
    for (int i = 0; i < kLandBufferCount; ++i) {
        if (LandBuffers[i] == nullptr) LandBuffers[i] = CallocTagged(1, LandBufferSizes[i], kLandSource, 259 + 3 * i);
    }
    CurrentLandTable = {};
    CurrentLandTableSource = nullptr;
    LandPointLights = 0;
}

void FreeLandBuffers() {
    for (void*& buffer : LandBuffers) {
        if (buffer != nullptr) FreeTagged(buffer, kLandSource, 0);
        buffer = nullptr;
    }
}

static void LandManagerDestructor(Task* task) {
    if (LandManagerTask == task) LandManagerTask = nullptr;
}

void LandManagerExec(Task*) {}

Task* StartLandManager(const LandTable* table) {
    if (LandManagerTask != nullptr) FreeTask(LandManagerTask);
    CurrentLandTableSource = table;
    CurrentLandTable = table != nullptr ? *table : LandTable{};
    LandPointLights = 0;
    Task* task = CreateTask(1, &LandManagerExec, "LandManagerExec");
    if (task != nullptr) task->destructor = &LandManagerDestructor;
    LandManagerTask = task;
    return task;
}

Task* StartLandManagerWithLights(const LandTable* table) {
    Task* task = StartLandManager(table);
    LandPointLights = 1;
    return task;
}

void ResetLandPolygonCache() { LandPolygonFreeNodes = kLandPolygonNodes; }

void UpdateLandPolygonCache() { ++LandPolygonCacheSteps; }

void ResetGravity() {
    GravityDirection = {0.0f, -1.0f, 0.0f};
    GravityAngleX = 0;
    GravityAngleZ = 0;
    GravityKind = 3;
}

void SetGravityAngles(int32_t angleX, int32_t angleZ) {
    GravityAngleX = angleX & 0xFFFF;
    GravityAngleZ = angleZ & 0xFFFF;
}

void ResetMovementState() {
    std::memset(MovementTableA, 0, sizeof(MovementTableA));
    std::memset(MovementTableB, 0, sizeof(MovementTableB));
    MovementCounters[0] = 0;
    MovementCounters[1] = 0;
    if (CurrentStage < 34 || CurrentStage > 38) MovementFlag = 0;
}
