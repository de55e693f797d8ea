// Ground geometry: the land manager that draws a stage's land (the land table
// records are src/kernel/land_table.h), the visibility groups and map, the land
// object pool, the dynamic collision list with the active and near lists,
// gravity and the per-stage scratch words. The polygon cache and the surface
// tests are in src/land/landcoll.h, the ground queries and object steps in
// src/ground.h.
//
// Land tables come from the data module (native little-endian records with
// 32-bit pointers) or are built in memory by stage code. A table that lies in
// the data module is checked when the manager takes it: an entry whose records
// point outside the image, whose mesh sets name vertices outside the image or
// materials beyond the material count is skipped; the visible count is bounded
// by the entry count; a table whose own pointers leave the image is refused.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/layout.h"
#include "port/vx_math.h"
#include "port/vx_object.h"
#include "src/kernel/land_table.h"
#include "src/kernel/task.h"

struct VxTexlist;
struct VxMotion;

// Vector views of a node's position, angles and scale.
inline const VxVector& NodePos(const VxObject* o) { return *reinterpret_cast<const VxVector*>(o->pos); }
inline const VxAngle3& NodeAng(const VxObject* o) { return *reinterpret_cast<const VxAngle3*>(o->ang); }
inline const VxVector& NodeScale(const VxObject* o) { return *reinterpret_cast<const VxVector*>(o->scl); }

// The model of collided entries and dynamic collision objects (40 bytes).
struct LandMeshSet;
struct LandCollisionModel {
    Ref32<VxVector> vertices;
    Ref32<void> unused4;
    uint32_t unused8;
    Ref32<LandMeshSet> meshSets;
    Ref32<uint8_t> materials;  // 20 bytes each, attribute word at +0x10; or null
    uint16_t meshSetCount;
    uint16_t materialCount;
    VxVector centre;  // bounding sphere, node space
    float radius;
};

// One mesh set (24 bytes).
struct LandMeshSet {
    uint16_t kindMaterial;  // bits 14-15 kind (0 triangles, 1 quads, 2/3 strips), 0-13 material
    uint16_t primitiveCount;
    Ref32<uint16_t> indices;  // strips: u16 header (count in bits 0-14, flip bit 15) + indices
    uint8_t unused[16];
};
constexpr int kLandStripMaxVertices = 1024;
constexpr uint32_t kLandMaterialSize = 20;

// A row of the caller's visibility-map table.
struct LandVisibilityColour {
    uint32_t colour;  // low 24 bits: blue, green, red bytes of the palette entry in file order
    uint32_t mask;
};

// A node of the land object pool: an object record and one word the land code
// does not touch (56 bytes).
struct LandObjectNode {
    VxObject node;
    uint32_t user;
};

// Dynamic and near list elements.
struct DynamicCollisionEntry {
    uint32_t attributes;
    VxObject* object;
    Task* owner;
};
struct LandNearEntry {
    uint32_t attributes;
    VxObject* object;
    Task* owner;  // null for table entries
};

static_assert(sizeof(LandCollisionModel) == 40, "LandCollisionModel is 40 bytes");
static_assert(sizeof(LandMeshSet) == 24, "LandMeshSet is 24 bytes");
static_assert(sizeof(LandObjectNode) == 56, "LandObjectNode is 56 bytes");

// ---- Sizes of the fixed lists and pools ----
constexpr int kLandVisibleMax = 1024;
constexpr int kLandObjectPoolSize = 256;
constexpr int kLandDynamicMax = 256;
constexpr int kLandActiveMax = 128;
constexpr int kLandNearMax = 1024;

// ---- Land state ----
extern LandTable* CurrentLandTable;
extern Task* LandManagerTask;
extern int32_t LandDrawEnabled;
extern int32_t LandCollisionEnabled;
extern int32_t LandPointLightMode;
extern uint32_t LandVisibilityMask[2];
extern uint32_t LandVisibleGroups[2];
extern LandEntry** LandVisibleList;  // kLandVisibleMax
extern int16_t LandVisibleCount;
extern LandObjectNode* LandObjectPool;  // kLandObjectPoolSize
extern uint8_t* LandObjectUsed;

extern DynamicCollisionEntry* LandDynamicList;  // kLandDynamicMax
extern int16_t LandDynamicCount;
extern DynamicCollisionEntry* LandActiveDynamic;  // kLandActiveMax
extern int32_t LandActiveDynamicCount;
extern LandEntry* LandActiveStatic;  // kLandActiveMax
extern int32_t LandActiveStaticCount;
extern LandNearEntry* LandNearList;  // kLandNearMax
extern int16_t LandNearCount;

extern const float LandDefaultReach;  // 400.0
extern float LandViewerReach;

// ---- Buffers ----
// Allocates the lists and the pool (each only once), then `LandReset`.
void LandInitBuffers();
// Frees them and clears the pointers.
void LandFreeBuffers();
inline void InitLandBuffers() { LandInitBuffers(); }
inline void FreeLandBuffers() { LandFreeBuffers(); }
void LandReset();

// ---- The land manager ----
// 1 on success; 0 when the task cannot be made or the data-module table fails
// its checks (no table is current then).
int StartLandManager(LandTable* table);
int StartLandManagerWithLights(LandTable* table);
int StopLandManager();
void LandManagerExec(Task* task);
void LandManagerDisplay(Task* task);
void LandManagerSortedDisplay(Task* task);
void LandBuildVisibleList();
void LandDrawVisible();
void LandDrawAnimations();

// Whether entry i of the current table passed the checks made when the table
// was taken (always true for tables built in memory).
bool LandEntryUsable(int index);
// Checks a table against an image [base, base + size): 1 when the table can be
// used, with the usable entries marked in `usable` (entry count bytes, may be
// null); 0 when the table itself cannot.
int LandCheckTable(const LandTable* table, const uint8_t* base, size_t size, uint8_t* usable);
// Checks a node tree against an image: every node inside it and, with
// `collided`, every model a sound collision model (else its first word inside).
int LandCheckNodeTree(const VxObject* root, const uint8_t* base, size_t size, bool collided);

// ---- Services the land manager draws and loads through ----
// The camera of each viewport as the land manager sees it (position and angles).
struct LandViewCamera {
    VxVector pos;
    VxAngle3 ang;
};
extern LandViewCamera LandViewCameras[2];
// Texture-list load and release for the table's archive. The defaults load the
// archive into the table's list and release it (counting the calls).
extern void (*LandLoadTexlist)(const char* archive, VxTexlist* texlist);
extern void (*LandReleaseTexlist)(VxTexlist* texlist);
extern int32_t LandTexlistLoads, LandTexlistReleases;
// The one place an entry's model is drawn (mesh mode: point lights on), at the
// node's position and angles. A model of the data module that is of the other
// kind is drawn as the kind it is, one of neither kind not at all
// (src/kernel/land_model.h). The entry is also noted in `LandDrawnLog`; models
// are drawn only while a render device exists.
void LandDrawEntryModel(const LandEntry* entry, int meshMode);
// The one place a land animation's tree is drawn at its frame.
void LandDrawAnimationTree(const LandAnimation* animation);
constexpr int kLandDrawnLogMax = 4096;
extern int32_t LandDrawnLog[kLandDrawnLogMax];  // entry indices, in draw order
extern int32_t LandDrawnLogCount;
extern int32_t LandAnimationDraws;

// ---- Visibility map ----
// Loads the map "name" with the extension replaced by ".prs" (PRS-expanded),
// else "name" raw. `table` holds `tableRows` rows. 1 on success, 0 (no map
// loaded) on any failure.
int LandLoadVisibilityMap(const char* name, const LandVisibilityColour* table, int32_t tableRows,
                          const VxVector* cellSize, const VxVector* origin);
void LandFreeVisibilityMap();
uint32_t LandVisibilityAt(uint32_t defaultMask, float x, float z);
bool LandVisibilityMapLoaded();

// ---- Land object pool ----
LandObjectNode* AllocLandObject();
void FreeLandObject(LandObjectNode* node);

// ---- Dynamic collision list and near lists ----
int AddDynamicCollision(uint32_t attributes, Task* owner, VxObject* object);
void RemoveDynamicCollision(Task* owner, VxObject* object);
// The owner of `object`'s entry in the dynamic collision list while the entry
// takes part in land collision (its owner not being freed and its ObjectWork
// flag 0x100 set), or null: static land, an entry removed or switched off.
Task* FindDynamicCollisionOwner(const void* object);
void LandUpdateActiveLists();
void LandCollectNear(float x, float y, float z, float radius);
int SetObjectContactKind(ObjectWork* work, int kind);
// World centre of a dynamic entry's model.
VxVector DynamicEntryCentre(const DynamicCollisionEntry& entry);
// The model of an object (its collision model), or null.
inline const LandCollisionModel* LandModelOf(const VxObject* object) {
    return object ? static_cast<const LandCollisionModel*>(object->model) : nullptr;
}
// The radius of an object's collision model, or 0 without one.
inline float LandModelRadius(const VxObject* object) {
    const LandCollisionModel* m = LandModelOf(object);
    return m != nullptr ? m->radius : 0.0f;
}
// An object's solid: a copy of the land-node template (when there is one)
// without its two low flag bits and its links, placed at the object's
// position and angles.
void PlaceSolidNode(VxObject* node, const VxObject* templ, const ObjectWork* work);

// ---- Gravity ----
struct GravityState {
    VxVector direction;
    VxVector direction2;
    int32_t angleX, angleZ;
    int32_t extra[2];
    int32_t axisCode;  // 0 -x, 1 +x, 2 -y, 3 +y, 4 -z, 5 +z
};
extern GravityState Gravity;
void ResetGravity();
void SetGravityAngles(int32_t angleX, int32_t angleZ);

// ---- Stage scratch ----
// Eight words, seven words, two single words and a byte that stage objects
// share; the byte is kept on stages 34 to 38.
extern uint8_t MovementTableA[32];
extern uint8_t MovementTableB[28];
extern int32_t MovementCounters[2];
extern uint8_t MovementFlag;
void ClearStageScratch();
inline void ResetMovementState() { ClearStageScratch(); }
