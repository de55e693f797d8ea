// The depth-sorted translucency queue. During the display passes model draws
// split a mesh model into its opaque part, drawn at once, and its translucent
// part, queued with a copy of the current matrix and render state; object tasks
// queue their own sorted display or a callback. The queue is sorted by view
// depth (farthest first, equal depths in queueing order) and drawn at two fixed
// points of the frame. It lives with the level-1 task "epTaskExec", which also
// draws the first entries of the stage's land table with the nearest point
// lights.
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "port/vx_math.h"
#include "port/vx_texlist.h"
#include "src/kernel/land_table.h"
#include "src/kernel/task.h"

struct VxMeshModel;
struct VxObject;

using SortCallback = void (*)(Task* owner);

// One queued draw, 116 bytes.
struct SortedDrawItem {
    float depth;     // view z of the reference point minus the radius
    void* callback;  // model items: the VxMeshModel; owner items: the callback or null
    Task* owner;     // null for model items
    VxMatrix matrix;
    VxRenderState renderState;
    int32_t kind;  // model items: -1 plain or offset-UV, else tint ARGB; owners: 0 task, 1 matrix
    int16_t uOffset, vOffset;
    uint32_t flags;  // bit 0 queued with fog off, bit 1 point lights apply
};
KORVALE_ASSERT_LAYOUT32(sizeof(SortedDrawItem) == 116, "SortedDrawItem is 116 bytes");
constexpr uint32_t kSortItemFogOff = 1;
constexpr uint32_t kSortItemPointLights = 2;

// One sorted land entry, prepared once, 84 bytes.
struct LandDrawRecord {
    VxMatrix world;
    VxObject* object;
    float centre[3];
    float radius;
    uint32_t groups;
    uint32_t flags;
    float lowestY, highestY;
};
KORVALE_ASSERT_LAYOUT32(sizeof(LandDrawRecord) == 84, "LandDrawRecord is 84 bytes");

constexpr int32_t kSortScratchBytes = 0xC000;
// At most this many colour or UV arrays of one model are replaced by the
// tinted and offset draws; further arrays are drawn unchanged.
constexpr int kSortMaxArrays = 32;

extern SortedDrawItem* SortQueueItems;
extern SortedDrawItem** SortQueueOrder;
extern int32_t SortQueueCount;
extern int32_t SortQueueCapacity;
extern uint8_t* SortScratch;
extern int32_t SortScratchUsed;
extern int32_t SortScratchSize;
extern Task* EpTask;
extern LandDrawRecord* LandDrawRecords;
extern int32_t LandHeightLights;
// 1: land entries (the sorted queue's and the land manager's) choose their
// point lights around the point kLandLightCentreRise above their centre
// instead of by their bounding sphere. InitLandAndSortQueue clears it.
extern int32_t LandLightCentreMode;
constexpr float kLandLightCentreRise = 150.0f;
extern VxMatrix InverseViewMatrix;
extern LandTable SortedLandHeader;
extern LandTable ManagedLandHeader;
// The mesh-model draw the queue uses (the model drawer; tests may watch it).
extern int (*SortQueueModelDraw)(VxMeshModel* model);

// ---- Set-up and teardown ----
void InitLandAndSortQueue(int32_t capacity, LandTable* table);
Task* CreateEpTask(int32_t capacity, LandTable* land);
void AllocSortQueue(int32_t capacity);
void FreeSortQueue();

// ---- Queueing ----
void epDrawModel(VxMeshModel* model);
void epDrawModelUVOffset(VxMeshModel* model, int16_t du, int16_t dv);
void epDrawModelTinted(VxMeshModel* model, uint32_t color);
void epDrawObject(VxObject* object);
void epDrawObjectUVOffset(VxObject* object, int16_t du, int16_t dv);
SortedDrawItem* epQueueTask(Task* task, float radius);
SortedDrawItem* epQueueTaskCallback(Task* task, const VxVector* point, SortCallback callback, float radius);
SortedDrawItem* epQueueCallback(const VxVector* point, Task* owner, SortCallback callback, float radius);
SortedDrawItem* epQueueMatrixDraw(Task* owner, float radius);

// ---- Drawing ----
void DrawSortQueue(Task* task = nullptr);
void EpLandDisplay(Task* task);
void DrawLandEntriesUVScroll(LandTable* table, int16_t dv);
void DrawModelTinted(VxMeshModel* model, uint32_t color);
void DrawModelUVOffset(VxMeshModel* model, int16_t du, int16_t dv);
void MultiplyVertexColors(const uint32_t* source, uint32_t* destination, int32_t count, uint32_t color);
int32_t GetModelBounds(VxMeshModel* model, VxVector* outMin, VxVector* outMax);
// Turns a model-space point by the current matrix and widens the box
// [outMin, outMax] to hold it; the first point of a box sets both corners.
void GrowViewBounds(const void* point, bool first, VxVector* outMin, VxVector* outMax);
int32_t SphereOutsideView(const VxVector* centre, float* outViewZ, float radius);
int32_t OriginOutsideView(float* outViewZ, float radius);
// Sorts order[0 .. count-1] by depth, farthest (most negative) first; equal
// depths keep their order.
void SortDrawItems(SortedDrawItem** order, int32_t count);
