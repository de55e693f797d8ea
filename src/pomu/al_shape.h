// The creature's shape tree: every creature draws and animates its own copy of
// its kind's model (from the data module's "AL_RootObject" table: 24 rows for
// kinds 2 to 25, six trees a row). The copy is morphed by the creature's axes
// and evolution progress, wobbles as a soft body, and measures the part points
// other code reads (base, hands, head, the raised points, the eye points).
//
// Nodes are numbered depth first (node, its children, its next sibling), the
// root as node 0; a creature model has at most 40 nodes, at most 20 of them
// with a model. A tree beyond either count is refused (nothing is built).
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/layout.h"
#include "port/vx_chunk.h"
#include "port/vx_math.h"
#include "port/vx_motion.h"
#include "port/vx_object.h"

struct Task;
struct VxTexlist;

constexpr int32_t kShapeNodeCount = 40;
constexpr int32_t kShapeModelledCount = 20;
constexpr int32_t kShapeRootRows = 24;  // kinds 2 to 25
constexpr int32_t kShapeRootTrees = 6;
// The data-module name of the kinds' tree table.
constexpr const char* kShapeRootObjectName = "AL_RootObject";

// A modelled node's soft-body parameters (48 bytes): a0 to a3, two unused
// floats (1.0 and 0.5), threshold t, base b, slope s and the reference point.
struct AL_SoftBodyParams {
    float a0, a1, a2, a3;
    float unused0, unused1;
    float threshold, base, slope;
    VxVector point;
};
static_assert(sizeof(AL_SoftBodyParams) == 48, "soft-body parameter record is 48 bytes");
// The fixed table the modelled nodes take in their copy order.
extern const AL_SoftBodyParams kShapeSoftBodyTable[kShapeModelledCount];
// Per node number: bit 0 morphs the vertices, bit 1 position and angles, bit 2
// belongs to the children's morph of the eye nodes.
extern const uint8_t kShapeMorphFlags[kShapeNodeCount];

// One vertex's spring (24 bytes).
struct AL_SoftVertex {
    VxVector velocity;
    float stiffness, damping, friction;
};
static_assert(sizeof(AL_SoftVertex) == 24, "soft vertex is 24 bytes");

// A node's model copy: the chunk model (its vertex and polygon lists copied
// into blocks of their own, radius 0 so it is never culled), four remembered
// texture ids (-1 none; the chunk texture setter fills them), then the first
// vertex chunk's count, type and stride, its first vertex, the rest positions
// and normals and the vertex springs.
struct AL_ShapeModel {
    VxChunkModel chunk;
    int16_t savedTextures[4];
    int32_t vertexCount;
    uint16_t vertexType;    // 34, 35, 41 or 42
    uint16_t vertexStride;  // in 32-bit words: 3, 4, 6 or 7
    int32_t* firstVertex;   // the first vertex's x in the copied vertex list
    VxVector* restPositions;
    VxVector* restNormals;  // zero for layouts without normals
    AL_SoftVertex* soft;
};
KORVALE_ASSERT_LAYOUT32(sizeof(AL_ShapeModel) == 56, "a node's model copy is 56 bytes (60 with its guard)");

// A node's override (drawn by the body drawing): an object tree drawn at the
// node with its texture list, its weight (moves 0.1 a frame), the active and
// mode flags and six pose values (translation x, y, z, rotations X, Y, Z).
struct AL_NodeOverride {
    VxObject* tree;
    VxTexlist* texlist;
    float weight;
    int32_t active;
    int32_t mode;
    float pose[6];
};
KORVALE_ASSERT_LAYOUT32(sizeof(AL_NodeOverride) == 44, "node override is 44 bytes");

// A shape node. Its first 52 bytes are a VxObject (child and sibling point at
// copied nodes), so the tree draws as an object tree.
struct AL_ShapeNode {
    VxObject object;
    AL_ShapeNode* parent;  // null for the root
    VxVector offset;       // position - the reference tree's node position
    VxVector restPosition;
    VxVector velocity;
    float stiffness, damping, friction;
    uint8_t nodeSpring;        // 1: the node spring runs
    uint8_t vertexSpringsOff;  // 1: the vertex springs do not run
    uint8_t spare[2];
    VxObject* partModel;        // an animal part drawn in place of the model
    AL_NodeOverride override_;  // drawn at the node while its tree is set
    AL_SoftBodyParams params;   // modelled nodes only
    VxMatrix* restMatrix;       // the node's world matrix at rest (its own block)

    AL_ShapeModel* model() const { return static_cast<AL_ShapeModel*>(object.model.get()); }
};
KORVALE_ASSERT_LAYOUT32(sizeof(AL_ShapeNode) == 208, "shape node is 208 bytes (212 with its guard)");

// Six 40-entry node tables (trees 0 to 5 of one row, flattened).
struct AL_MorphSet {
    VxObject* trees[kShapeRootTrees][kShapeNodeCount];
};
KORVALE_ASSERT_LAYOUT32(sizeof(AL_MorphSet) == 960, "a morph set is 960 bytes");

// A pose blend: while active the weight moves 0.1 a frame toward 1 (target
// non-zero) or 0; the blend ends at 0.
struct AL_PoseBlend {
    int32_t active;
    float weight;
    float target;
};

// ---- Building and freeing ----
// Builds the creature's shape tree for its kind: 1, or 0 when the kind has no
// trees, a tree is beyond the counts or an allocation fails (then nothing is
// kept and nothing is drawn).
int32_t AL_BuildShape(Task* task);
// Frees the morph sets, the palette buffer and the whole tree (null: nothing).
void AL_FreeShape(Task* task);
// Kinds 2 and 5 to 25: frees the shape, stores the kind, builds again and redoes
// the face, icon and perception set-up; 1. Other kinds: 0, nothing changed.
int32_t AL_RebuildShape(int32_t kind, Task* task);
// Flattens a tree depth first into table (kShapeNodeCount entries, the rest
// null); the node count, or -1 beyond kShapeNodeCount.
int32_t AL_FlattenTree(VxObject* root, VxObject** table);

// ---- Each frame ----
void AL_ShapeStep(Task* task);
void AL_ShapeMorph(Task* task);
void AL_SoftBodyConstants(Task* task);
void AL_CopyRestVertices(AL_ShapeNode* root);
void AL_PoseStep(Task* task);
// Clears every node's override record (tree, texture list, weight, active) and
// both pose-blend targets.
void AL_ShapeResetPoses(Task* task);

// ---- Holding ----
// Places the held object at the hands: 1 when placed, 0 without a mutual
// registry partner.
int32_t AL_SetHeldObjectPosition(Task* task);
void AL_HoldObject(Task* task, Task* held);
void AL_PullTowardPartner(Task* task);

// ---- Motion sampling ----
// The key index at or before the frame in a list of 16-byte keys (binary
// search) and the fraction toward the next key.
float AL_SampleMotion(const void* keys, uint32_t count, float frame, uint32_t* index);
// Three 16-bit angles interpolated between the keys around the frame (the
// garden's rotation sampler).
void AL_SampleRotation(const void* keys, uint32_t count, float frame, VxAngle3* out);

// The creature's node of a number (null outside 0-39 or without a shape).
AL_ShapeNode* AL_ShapeNodeOf(Task* task, int32_t node);
