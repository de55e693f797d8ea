// Model node trees: VxObject records, the shared draw-control word and the
// walks that turn a tree into model draws at the matrix stack.
//
// A node carries an optional model (a chunk model or a mesh model: the entry
// point the caller uses decides which), a position, angles (or a quaternion)
// and a scale, a first child and a next sibling. The walks push one matrix per
// node, apply the node's transforms unless its flags say otherwise, call a
// model callback and walk the children.
#pragma once
#include <cstdint>

#include "platform/layout.h"

#include "port/vx_math.h"

struct VxChunkModel;
struct VxMeshModel;

// Node flag bits.
enum : uint32_t {
    kVxNodeNoTranslate = 0x1,
    kVxNodeNoRotate = 0x2,
    kVxNodeNoScale = 0x4,
    kVxNodeNoDraw = 0x8,           // the node's model is not drawn (no callback)
    kVxNodeNoChildren = 0x10,      // the children are not visited
    kVxNodeRotateYXZ = 0x20,       // rotation order Y, X, Z instead of Z, Y, X
    kVxNodeNoMotion = 0x40,        // motion draws: the node takes no motion track
    kVxNodeHideOnCull = 0x100,     // chunk walk: skip children when the callback returned non-zero
    kVxNodeQuaternion = 0x400,     // rotation fields are quaternion x, y, z; w follows
    kVxNodeSaveMatrix = 0x800,     // save the matrix before this node's transforms
    kVxNodeCopyRotation = 0x1000,  // take the 3x3 of the saved matrix instead of rotating
};
constexpr uint32_t kVxNodeNoTransform = kVxNodeNoTranslate | kVxNodeNoRotate | kVxNodeNoScale;

// A model node. 52 bytes; a node with kVxNodeQuaternion carries the
// quaternion's w in a 53rd-56th byte (VxObjectQ).
struct VxObject {
    uint32_t flags;
    Ref32<void> model;  // VxChunkModel*, VxMeshModel* or null
    float pos[3];
    union {
        int32_t ang[3];  // 16-bit angles x, y, z
        float quat[3];   // quaternion x, y, z with kVxNodeQuaternion
    };
    float scl[3];
    Ref32<VxObject> child;
    Ref32<VxObject> sibling;

    VxChunkModel* chunkModel() const { return static_cast<VxChunkModel*>(model.get()); }
    VxMeshModel* meshModel() const { return static_cast<VxMeshModel*>(model.get()); }
    // The quaternion w that follows the record (only with kVxNodeQuaternion).
    float quatW() const;
};
static_assert(sizeof(VxObject) == 52, "VxObject is 52 bytes");

struct VxObjectQ {
    VxObject node;
    float w;
};
static_assert(sizeof(VxObjectQ) == 56, "VxObject with quaternion w is 56 bytes");

// The draw-control word shared by the model drawers.
enum : uint32_t {
    kVxDrawColorReplace = 0x10,      // material diffuse replaced by the colour override
    kVxDrawColorAdd = 0x20,          // colour override added to the material diffuse
    kVxDrawCull = 0x100,             // sphere cull before drawing a model
    kVxDrawStripOverride = 0x800,    // strip flags = (flags & and-mask) | or-mask
    kVxDrawKeepBlend = 0x8000,       // blend and material chunks keep the blend factors
    kVxDrawMaterialHooks = 0x80000,  // material hooks do the channel set-up
    kVxDrawEnvMatrixSet = 0x100000,  // default environment-map matrix is in matrix slot 14
};
extern uint32_t VxDrawFlags;

// Limits of every walk over a node tree. Stored trees hold at most a few
// hundred nodes a few dozen levels deep (the matrix stack has 32 slots); a
// damaged tree (a node that is its own child or sibling, a chain of 100,000
// nodes) stops at these instead of looping or exhausting the stack.
constexpr int kVxTreeMaxDepth = 256;
constexpr uint32_t kVxTreeMaxNodes = 65536;

// Nodes a walk may still visit; one per walk, shared by its levels.
struct VxTreeBudget {
    uint32_t left = kVxTreeMaxNodes;
    // True (and one node used) while the walk may go on.
    bool Take() {
        if (left == 0) return false;
        --left;
        return true;
    }
};

// Callback of a walk: takes the node's model pointer (null included).
using VxModelCallback = int (*)(void* model);
// Node hooks, each called with the node.
using VxNodeHook = void (*)(VxObject* node);

// ---- Walks ----
void vxWalkObjectTree(VxObject* object, VxModelCallback callback);
void vxWalkMeshObjectTree(VxObject* object, VxModelCallback callback);
// The saved-matrix records of the two walks.
VxMatrix* vxChunkWalkSavedMatrix();
VxMatrix* vxMeshWalkSavedMatrix();

// ---- Chunk models ----
int vxDrawChunkModel(VxChunkModel* model);                    // world-matrix path; returns 0
int vxDrawChunkModelPreTransformed(VxChunkModel* model);      // CPU path; returns 0
int vxDrawChunkModelPreTransformedCull(VxChunkModel* model);  // CPU path; returns the cull result
int vxChunkNodeCallback(void* model);                         // -1 when culled, else 0
void vxDrawChunkObject(VxObject* object);

// ---- Mesh models ----
constexpr int kVxMeshBatchSize = 10;
struct VxMeshBatchEntry {
    VxMeshModel* model;
    VxMatrix world;
    VxMatrix envMap;
};
using VxMeshDrawRoutine = int (*)(VxMeshModel* model);
void vxDrawMeshObject(VxObject* object);
int vxBatchMeshModel(void* model);  // returns 1 (the mesh walk's callback)
void vxFlushMeshBatch(int count);
// Diagnostics: called with the count at every flush.
extern void (*vxMeshBatchFlushObserver)(int count);
void vxClearMeshBatch(VxMeshDrawRoutine routine);
int vxMeshBatchCount();
// Environment-map matrix for the current matrix: view-space normal (x, y)
// maps to texture (0.5 - 0.5 x, 0.5 - 0.5 y).
void vxEnvMapMatrixFor(const VxMatrix* current, VxMatrix* out);

// ---- Hooks ----
VxNodeHook vxSetMotionNodeHook(VxNodeHook hook);
extern VxNodeHook vxMotionNodeHook;
extern VxNodeHook vxPaletteNodeHook;
