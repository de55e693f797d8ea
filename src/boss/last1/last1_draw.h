// The boss's body drawing: a copy of the model's node tree (flags 1 and 2
// cleared) into which the boss's motion and, for the motions that have one,
// its partner are evaluated and blended node by node by the player's
// distance factor (0 the motion, 1 the partner); then the tree is drawn and
// walked a second time to measure the 32 body points.
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "port/vx_math.h"

struct MotionControl;
struct VxMotion;
struct VxObject;

constexpr int kBL1NodePointCount = 32;
// The world points of the body, refreshed by every body draw. Row 5 (the
// head point) is written by the boss itself.
extern VxVector BL1NodePoints[kBL1NodePointCount];
constexpr int kBL1HeadPoint = 5;

// A row of the stage data's node-point table: the node of the body tree
// and the local offset on it (16 bytes). A row whose node is not in the tree
// is never written (its point stays as it is).
struct BL1NodePointRow {
    Ref32<const VxObject> node;
    VxVector offset;
};
static_assert(sizeof(BL1NodePointRow) == 16, "node-point rows are 16 bytes");

// A row of the stage data's partner table: a motion, its partner and the
// partner's node count (12 bytes). A partner whose node count differs from
// the body tree's is not blended: the motion alone is drawn.
struct BL1PartnerRow {
    Ref32<const VxMotion> motion;
    Ref32<const VxMotion> partner;
    int32_t nodeCount;
};
static_assert(sizeof(BL1PartnerRow) == 12, "partner rows are 12 bytes");
constexpr int kBL1PartnerRows = 8;

struct VxObjectQ;
struct BL1DrawContext {
    VxObjectQ* nodes;  // the copy in low memory, in walk order (node 0 the root)
    int32_t nodeCount;
    const VxObject* source;
    const BL1PartnerRow* partners;  // null: none
    int32_t partnerCount;
};

// A copy of the tree (null when the tree is null, damaged or too large, or
// memory runs out). `partners` (may be null) are taken as they are.
BL1DrawContext* CreateBL1DrawContext(const VxObject* tree, const BL1PartnerRow* partners, int32_t partnerCount);
// Frees the copy and clears the caller's slot.
void FreeBL1DrawContext(BL1DrawContext*& context);
// Gives each node-point row the walk index of its node in `tree` (-1 when
// the node is not in it, said once). Null rows or tree: no point is marked.
void MarkBL1NodePoints(const VxObject* tree, const BL1NodePointRow* rows);
// The walk index the last marking gave a row (-1: none).
int32_t BL1NodePointIndex(int32_t row);

// Poses the copy by `motion` (the running blend included) and the
// distance factor, draws it at the current matrix with the chunk-model
// callback and measures the marked points under `bodyWorld` (the body's world
// matrix, the matrix the caller drew under without the view; null: the
// identity). A null motion control draws the tree's own pose.
void DrawBL1Body(BL1DrawContext* context, const MotionControl* motion, float distanceFactor, const VxMatrix* bodyWorld);
// The pose alone (no draw, no points): the node copy as DrawBL1Body poses it.
void PoseBL1Body(BL1DrawContext* context, const MotionControl* motion, float distanceFactor);
// The partner of `motion` the context would blend (null: none, or a node
// count that differs).
const VxMotion* BL1PartnerOf(const BL1DrawContext* context, const VxMotion* motion);
// The texture word of the first texture chunk of the node's chunk model
// (null: none, or not in the data module). A model's texture frame is set
// here, flag 0x4000 of the word kept.
int16_t* BL1TextureWord(VxObject* node);

// The copy's root, drawable by the tree walks.
VxObject* BL1DrawTree(BL1DrawContext* context);
