// Ground geometry services other modules call: the land table records, the land
// manager start, the polygon cache and the gravity/movement resets. The land
// code itself is not here yet; what exists keeps the records and the state.
#pragma once
#include <cstdint>

#include "port/vx_math.h"
#include "src/task.h"

struct VxObject;
struct VxTexlist;

// One land entry (32 bytes).
struct LandEntry {
    float centreX, centreY, centreZ;
    float radius;
    VxObject* object;  // model drawn; position, angles and scale give the world matrix
    uint32_t unused;
    int32_t viewportMask;  // 0 = every viewport
    uint32_t flags;        // kLandEntry*
};

constexpr uint32_t kLandEntryDrawn = 0x80000000u;
constexpr uint32_t kLandEntryNeverCulled = 0x800000u;
constexpr uint32_t kLandEntryFogOff = 0x400000u;
constexpr uint32_t kLandEntryNoPointLights = 0x8000u;

// The 32-byte land table header.
struct LandTable {
    int16_t entryCount;
    int16_t sortedCount;  // how many of the first entries the sorted land display draws
    float drawDistance;
    LandEntry* entries;
    VxTexlist* texlist;  // made current before the entries are drawn
    uint32_t reserved[4];
};

#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(LandEntry) == 32, "LandEntry is 32 bytes");
static_assert(sizeof(LandTable) == 32, "LandTable is 32 bytes");
#endif

// Land buffers, allocated once by InitLandBuffers (sizes in bytes).
constexpr int kLandBufferCount = 7;
extern const uint32_t LandBufferSizes[kLandBufferCount];
extern void* LandBuffers[kLandBufferCount];
// Allocates the buffers once (tagged with the land source) and resets the land state.
void InitLandBuffers();
// Frees the buffers (game shutdown).
void FreeLandBuffers();

// The land manager task over a table (a copy of the header), or null for none.
extern LandTable CurrentLandTable;
extern const LandTable* CurrentLandTableSource;
extern Task* LandManagerTask;
extern int32_t LandPointLights;  // 1: entries drawn with the nearest point lights
Task* StartLandManager(const LandTable* table);
Task* StartLandManagerWithLights(const LandTable* table);
void LandManagerExec(Task* task);

// The land-polygon cache: 192 entries, a free list of 8192 nodes.
constexpr int kLandPolygonCacheEntries = 192;
constexpr int kLandPolygonNodes = 8192;
void ResetLandPolygonCache();
void UpdateLandPolygonCache();
extern int32_t LandPolygonCacheSteps;
extern int32_t LandPolygonFreeNodes;

// Gravity: straight down, angles 0, kind 3 after a reset. SetGravityAngles
// keeps the two angles (16-bit); the direction derived from them is the
// player physics' own.
extern VxVector GravityDirection;
extern int32_t GravityAngleX, GravityAngleZ;
extern int32_t GravityKind;
void ResetGravity();
void SetGravityAngles(int32_t angleX, int32_t angleZ);

// Per-stage movement tables (32 + 28 bytes), two counters and, outside stages
// 34-38, a movement flag byte.
extern uint8_t MovementTableA[32];
extern uint8_t MovementTableB[28];
extern int32_t MovementCounters[2];
extern uint8_t MovementFlag;
void ResetMovementState();
