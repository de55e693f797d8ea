// Garden water: copies of model trees in both model formats (the source keeps
// its texture coordinates as the reference while the copy's are scrolled), the
// scroll steps, and the water-manager tasks: mesh-model water in the gardens
// and chunk-model water in the race, which also steps through texture ids.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/layout.h"

struct Task;
struct VxObject;
struct VxTexlist;

// One water object (40 bytes; a table ends at the first entry whose object is
// null).
struct AL_WaterEntry {
    Ref32<VxObject> tree;
    Ref32<VxTexlist> texlist;
    int32_t base;
    int32_t range;
    float phase;
    float current;   // set at creation
    float speed;     // per frame
    int32_t scroll;  // non-zero: a scrolled copy is made
    float stepU, stepV;
};
static_assert(sizeof(AL_WaterEntry) == 40, "AL_WaterEntry is 40 bytes");

// One scrolled water object: the source tree (the reference coordinates),
// the copy that is drawn and rewritten, the offsets (kept in 0 to 256) and the
// steps. For mesh water the copy lives in the same block, behind the record.
struct AL_ScrollRecord {
    VxObject* source;
    VxObject* copy;
    float offsetU, offsetV;
    float stepU, stepV;
};

// ---- Copies ----
// A copy of a chunk-model tree (nodes, models with radius 0, vertex and polygon
// lists), or null when the tree is null or an allocation fails (nothing kept).
VxObject* AL_CopyChunkTree(const VxObject* tree);
void AL_FreeChunkTree(VxObject* copy);
// The bytes a mesh tree's copy takes.
size_t AL_MeshTreeCopySize(const VxObject* tree);
// A scroll record with a copy of the mesh tree behind it in one zeroed block
// (offsets 0); null for a null tree or a failed allocation. Freed with
// AL_FreeMeshScroll.
AL_ScrollRecord* AL_CreateMeshScroll(VxObject* tree, float stepU, float stepV);
void AL_FreeMeshScroll(AL_ScrollRecord* record);

// ---- Scrolling (one frame each) ----
// Both offsets step; each is brought back into 0 to 256.
void AL_ScrollOffsets(AL_ScrollRecord* record);
void AL_MeshScrollStep(AL_ScrollRecord* record);
void AL_ChunkScrollStep(AL_ScrollRecord* record);

// ---- Managers ----
// The gardens' water managers (level 1), one per entry up to the first null
// object.
void AL_CreateWaterManagers(AL_WaterEntry* table);
// The race's chunk-water managers (level 2) over the race's own table, whose
// trees the race supplies (null trees end the table at that entry).
void AL_CreateCnkWaterManagers();
constexpr int32_t kRaceWaterEntries = 12;
extern AL_WaterEntry AL_RaceWaterTable[kRaceWaterEntries + 1];

// A manager's state (in the task's velocity slot).
struct AL_WaterManager {
    AL_WaterEntry* entry;
    AL_ScrollRecord* scroll;
};
AL_WaterManager* AL_WaterManagerOf(Task* task);

void WaterManagerExecutor(Task* task);
void AL_WaterDisplay(Task* task);
void AL_WaterDestroy(Task* task);
void CnkWaterManagerExecutor(Task* task);
void AL_CnkWaterDisplay(Task* task);
void AL_CnkWaterDestroy(Task* task);
