// The geometry every vine of stages 3 and 4 shares: the grab test, the node
// chains the vines hang from (built here in code: node counts, offsets along
// X and flags; the models on them are the stage's), the vines' own copies of
// a chain, and the tip solvers that turn a bent chain into the grab point and
// the direction of its end.
//
// Conventions: angles are 16-bit units held in int32_t; the solvers compose
// into a matrix of their own (M <- M x T, as the matrix stack does), so a full
// matrix stack never stops them. Tip angle A is the end's elevation,
// atan2(d.z, sqrt(max(0, 1 - d.z^2))), tip angle B its heading in the vine's
// plane, atan2(d.x, d.y), both truncated toward zero.
#pragma once
#include <cstdint>

#include "port/vx_math.h"
#include "port/vx_object.h"

struct Task;
struct VxChunkModel;

// ---- Grab test ----
// The first player (0, then 1) whose first collision shape centre lies
// strictly within the squared radius of the point; -1 when none. Missing
// players (or players without a collision shape) are skipped.
int32_t FindPlayerAtPoint(const VxVector* point, float radiusSquared);
float SquaredDistance(const VxVector* a, const VxVector* b);

// ---- Chains ----
// One node of a vine chain's fixed shape: its offset along X (the segment's
// length), its flags, and whether it carries one of the stage's models.
struct VineNodeRow {
    float length;
    uint32_t flags;
    bool model;
};
struct VineChainShape {
    const VineNodeRow* rows;
    int32_t count;
};
// The three shapes: the bungee vine's 23 nodes (2606 units laid straight;
// node 2 also has one sibling piece, drawn but never bent), the rolling
// vine's 8 and the looping and twining vines' 17.
extern const VineChainShape kBungeeVineChain;
extern const VineChainShape kRollingVineChain;
extern const VineChainShape kLoopingVineChain;
constexpr int32_t kBungeeVineNodes = 23, kRollingVineNodes = 8, kLoopingVineNodes = 17;
constexpr float kBungeeVineLength = 2606.0f;

// The static chain of a shape for one stage (3 or 4; each stage has its own
// copy), built on first use: each model node takes the next of `models`
// (models[i] null or i beyond count: the built-in stand-in, whose bounding
// centre is the node's origin). A second call with other models rebinds
// them. Null for a stage other than 3 or 4 or an unknown shape.
VxObject* VineStaticChain(const VineChainShape& shape, int32_t stage, VxChunkModel* const* models, int32_t modelCount);
// The built-in stand-in model of a missing vine piece (null lists: draws
// nothing through the chunk drawer; the displays draw plain boxes for it).
VxChunkModel* VineStandInModel();

// Counts the nodes along the child links (at most kVxTreeMaxNodes).
int32_t CountVineNodes(const VxObject* chain);
// A tagged allocation of `count` nodes copied from the static chain with each
// copy's child relinked to the next copy (the last copy's child kept: null);
// siblings keep pointing into the static chain. Null when the allocation
// fails or count < 1.
VxObject* CopyVineChain(const VxObject* chain, int32_t count);
// Frees a copy made by CopyVineChain (null: nothing).
void FreeVineChain(VxObject* copies);

// ---- Tip solvers ----
// Applies nodes[0 .. count-1] to the matrix: translate by each node's
// position, scale by its scale, turn about Z, Y and X by its angles (zero
// angles skipped).
void ApplyVineNodes(VxMatrix* matrix, const VxObject* nodes, int32_t count);
// The tip point (the matrix applied to the bounding centre of `last`'s model;
// the origin for the stand-in or no model) and the tip angles from the
// matrix's first column.
void VineTipFromMatrix(const VxMatrix* matrix, const VxObject* last, VxVector* tip, int32_t* angleA, int32_t* angleB);
// The end direction d's angles: A = atan2(d.z, sqrt(max(0, 1 - d.z^2))),
// B = atan2(d.x, d.y), truncated.
void VineTipAngles(const VxVector& d, int32_t* angleA, int32_t* angleB);
// The hanging vine's solver: from the identity, translate to `root` (the
// anchor raised by the shown length), turn about Y by the task's ObjectWork Y
// angle and about Z by -0x4000, then the first `lastIndex` nodes; the tip
// from node lastIndex - 1 (the bungee vine passes 22: the tip is node 21's
// model centre). Nothing is written without a task or nodes.
void SolveVineTip(const Task* task, const VxVector& root, const VxObject* nodes, int32_t lastIndex, VxVector* tip,
                  int32_t* angleA, int32_t* angleB);

// ---- Stage 4's vertical swinging vine ----
// (0, 1, 0) turned about X by the angle, then stretched along Z by the
// factor: its length and atan2(z, y) in angle units (truncated).
void EllipseSwingVector(int32_t angle, float zFactor, float* length, int32_t* outAngle);
// The swing solver of "TATETUTA": length and angle from EllipseSwingVector
// (with the ObjectWork snap byte set, the length at the fixed angle 0x471C);
// translate to the position, turn Y (angle y), Z (angle z), Y (extra), X
// (angle), scale Y by the length; the tip = (0, -206.5, 0) through it; the
// angles from the rotation of (0, -1, 0).
void SolveSwingVineTip(const Task* task, int32_t swingAngle, float zFactor, int32_t extraY, VxVector* tip,
                       int32_t* angleA, int32_t* angleB, float* length, int32_t* outAngle);
constexpr float kSwingVineDrop = 206.5f;
constexpr int32_t kSwingVineSnapAngle = 0x471C;

// Degrees to 16-bit angle units (x 182.04445), truncated through the
// project's one float-to-int routine.
int32_t VineDegrees(float degrees);
