// The shared vine geometry of stages 3 and 4 (see vine_geometry.h).
#include "src/stg03/vine_geometry.h"

#include <cmath>
#include <cstring>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "port/vx_chunk.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/land/c_colli.h"
#include "src/player/player.h"

namespace {

// Flags of the chain's nodes: a model piece (straight until a vine bends its
// copy and clears 0x2), an empty node, an empty node without translation,
// and the end node (its children not visited).
constexpr uint32_t kVinePieceFlags = kVxNodeNoRotate | kVxNodeNoScale;
constexpr uint32_t kVineEmptyFlags = 14;
constexpr uint32_t kVineEmptyFixedFlags = 15;
constexpr uint32_t kVineEndFlags = 30;

constexpr VineNodeRow kBungeeVineRows[kBungeeVineNodes] = {
    {0.0f, kVinePieceFlags, true},  {2440.0f, kVineEmptyFlags, false}, {0.0f, kVinePieceFlags, true},
    {10.0f, kVinePieceFlags, true}, {6.0f, kVinePieceFlags, true},     {6.0f, kVinePieceFlags, true},
    {6.0f, kVinePieceFlags, true},  {10.0f, kVinePieceFlags, true},    {10.0f, kVinePieceFlags, true},
    {10.0f, kVinePieceFlags, true}, {10.0f, kVinePieceFlags, true},    {10.0f, kVinePieceFlags, true},
    {10.0f, kVinePieceFlags, true}, {10.0f, kVinePieceFlags, true},    {8.0f, kVinePieceFlags, true},
    {8.0f, kVinePieceFlags, true},  {6.0f, kVinePieceFlags, true},     {10.0f, kVinePieceFlags, true},
    {10.0f, kVinePieceFlags, true}, {6.0f, kVinePieceFlags, true},     {6.0f, kVinePieceFlags, true},
    {6.0f, kVinePieceFlags, true},  {8.0f, kVineEndFlags, false},
};
constexpr VineNodeRow kRollingVineRows[kRollingVineNodes] = {
    {0.0f, kVinePieceFlags, true},   {0.0f, kVineEmptyFixedFlags, false}, {0.0f, kVinePieceFlags, true},
    {132.0f, kVinePieceFlags, true}, {3.0f, kVinePieceFlags, true},       {3.0f, kVinePieceFlags, true},
    {3.0f, kVinePieceFlags, true},   {9.0f, kVineEndFlags, false},
};
constexpr VineNodeRow kLoopingVineRows[kLoopingVineNodes] = {
    {0.0f, kVinePieceFlags, true},   {0.0f, kVineEmptyFixedFlags, false}, {0.0f, kVinePieceFlags, true},
    {285.0f, kVinePieceFlags, true}, {15.0f, kVinePieceFlags, true},      {15.0f, kVinePieceFlags, true},
    {15.0f, kVinePieceFlags, true},  {15.0f, kVinePieceFlags, true},      {15.0f, kVinePieceFlags, true},
    {15.0f, kVinePieceFlags, true},  {15.0f, kVinePieceFlags, true},      {15.0f, kVinePieceFlags, true},
    {15.0f, kVinePieceFlags, true},  {60.0f, kVinePieceFlags, true},      {3.0f, kVinePieceFlags, true},
    {4.0f, kVinePieceFlags, true},   {8.0f, kVineEndFlags, false},
};

// The built-in piece of a missing model: no lists (the chunk drawer draws
// nothing), bounding centre at the node's origin.
VxChunkModel VineGeometryStandIn = {nullptr, nullptr, {0.0f, 0.0f, 0.0f}, 5.0f};

// The static chains: [stage 3, stage 4] x [bungee, rolling, looping], and
// the bungee vine's sibling piece of node 2 for each stage.
VxObject VineGeometryBungee[2][kBungeeVineNodes];
VxObject VineGeometryRolling[2][kRollingVineNodes];
VxObject VineGeometryLooping[2][kLoopingVineNodes];
VxObject VineGeometrySibling[2];

void VineGeometryFillNode(VxObject* node, const VineNodeRow& row, VxChunkModel* model) {
    std::memset(node, 0, sizeof(*node));
    node->flags = row.flags;
    node->model = row.model ? static_cast<void*>(model) : nullptr;
    node->pos[0] = row.length;
    node->scl[0] = node->scl[1] = node->scl[2] = 1.0f;
}

VxChunkModel* VineGeometryModelAt(VxChunkModel* const* models, int32_t count, int32_t index) {
    if (models != nullptr && index < count && models[index] != nullptr) return models[index];
    return &VineGeometryStandIn;
}

int32_t VineGeometryAngleOf(float radians) { return AngleFromRadians(radians); }

}  // namespace

const VineChainShape kBungeeVineChain = {kBungeeVineRows, kBungeeVineNodes};
const VineChainShape kRollingVineChain = {kRollingVineRows, kRollingVineNodes};
const VineChainShape kLoopingVineChain = {kLoopingVineRows, kLoopingVineNodes};

float SquaredDistance(const VxVector* a, const VxVector* b) {
    const float dx = a->x - b->x, dy = a->y - b->y, dz = a->z - b->z;
    return dx * dx + dy * dy + dz * dz;
}

int32_t FindPlayerAtPoint(const VxVector* point, float radiusSquared) {
    for (int32_t player = 0; player < 2; ++player) {
        const ObjectWork* object = PlayerObjectWorks[player];
        if (object == nullptr || object->collision == nullptr || object->collision->shapes == nullptr ||
            object->collision->shapeCount < 1)
            continue;
        VxVector centre;
        CollisionShapeCenter(object, &object->collision->shapes[0], &centre);
        if (SquaredDistance(&centre, point) < radiusSquared) return player;
    }
    return -1;
}

VxChunkModel* VineStandInModel() { return &VineGeometryStandIn; }

VxObject* VineStaticChain(const VineChainShape& shape, int32_t stage, VxChunkModel* const* models, int32_t modelCount) {
    if (stage != 3 && stage != 4) return nullptr;
    const int32_t s = stage - 3;
    VxObject* nodes = nullptr;
    if (shape.rows == kBungeeVineRows) nodes = VineGeometryBungee[s];
    else if (shape.rows == kRollingVineRows) nodes = VineGeometryRolling[s];
    else if (shape.rows == kLoopingVineRows) nodes = VineGeometryLooping[s];
    else return nullptr;
    int32_t modelIndex = 0;
    for (int32_t i = 0; i < shape.count; ++i) {
        const VineNodeRow& row = shape.rows[i];
        VineGeometryFillNode(&nodes[i], row,
                             row.model ? VineGeometryModelAt(models, modelCount, modelIndex++) : nullptr);
        if (i > 0) nodes[i - 1].child = &nodes[i];
    }
    if (nodes == VineGeometryBungee[s]) {
        // The leaf on the third node: drawn with the chain, never bent.
        VineGeometryFillNode(&VineGeometrySibling[s], {0.0f, kVinePieceFlags | kVxNodeNoChildren, true},
                             VineGeometryModelAt(models, modelCount, modelIndex));
        nodes[2].sibling = &VineGeometrySibling[s];
    }
    return nodes;
}

int32_t CountVineNodes(const VxObject* chain) {
    int32_t count = 0;
    for (const VxObject* node = chain; node != nullptr && uint32_t(count) < kVxTreeMaxNodes; node = node->child)
        ++count;
    return count;
}

VxObject* CopyVineChain(const VxObject* chain, int32_t count) {
    if (chain == nullptr || count < 1) return nullptr;
    auto* copies = static_cast<VxObject*>(CallocTagged(uint32_t(count), sizeof(VxObject), __FILE__, __LINE__));
    if (copies == nullptr) return nullptr;
    const VxObject* node = chain;
    for (int32_t i = 0; i < count && node != nullptr; ++i, node = node->child) {
        copies[i] = *node;
        copies[i].child = i + 1 < count && node->child != nullptr ? &copies[i + 1] : nullptr;
    }
    return copies;
}

void FreeVineChain(VxObject* copies) {
    if (copies != nullptr) FreeTagged(copies, __FILE__, __LINE__);
}

void ApplyVineNodes(VxMatrix* matrix, const VxObject* nodes, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        const VxObject& node = nodes[i];
        vxTranslate(matrix, node.pos[0], node.pos[1], node.pos[2]);
        vxScale(matrix, node.scl[0], node.scl[1], node.scl[2]);
        if (node.ang[2] != 0) vxRotateZ(matrix, node.ang[2]);
        if (node.ang[1] != 0) vxRotateY(matrix, node.ang[1]);
        if (node.ang[0] != 0) vxRotateX(matrix, node.ang[0]);
    }
}

void VineTipAngles(const VxVector& d, int32_t* angleA, int32_t* angleB) {
    const float across = std::sqrt(std::fmax(0.0f, 1.0f - d.z * d.z));
    *angleA = VineGeometryAngleOf(std::atan2(d.z, across));
    *angleB = VineGeometryAngleOf(std::atan2(d.x, d.y));
}

void VineTipFromMatrix(const VxMatrix* matrix, const VxObject* last, VxVector* tip, int32_t* angleA, int32_t* angleB) {
    VxVector centre = {0.0f, 0.0f, 0.0f};
    if (last != nullptr && last->model != nullptr) {
        const VxChunkModel* model = last->chunkModel();
        centre = {model->center[0], model->center[1], model->center[2]};
    }
    VxMatrix m = *matrix;
    vxTransformPoint(&m, tip, &centre);
    const VxVector d = {matrix->m[0][0], matrix->m[1][0], matrix->m[2][0]};
    VineTipAngles(d, angleA, angleB);
}

void SolveVineTip(const Task* task, const VxVector& root, const VxObject* nodes, int32_t lastIndex, VxVector* tip,
                  int32_t* angleA, int32_t* angleB) {
    if (task == nullptr || task->objectWork == nullptr || nodes == nullptr || lastIndex < 1) return;
    VxMatrix m;
    vxIdentityMatrix(&m);
    vxTranslate(&m, root.x, root.y, root.z);
    if (task->objectWork->ang.y != 0) vxRotateY(&m, task->objectWork->ang.y);
    vxRotateZ(&m, -0x4000);
    ApplyVineNodes(&m, nodes, lastIndex);
    VineTipFromMatrix(&m, &nodes[lastIndex - 1], tip, angleA, angleB);
}

void EllipseSwingVector(int32_t angle, float zFactor, float* length, int32_t* outAngle) {
    // (0, 1, 0) turned about X: (0, cos, sin); then Z stretched.
    const float y = vxCos(angle);
    const float z = vxSin(angle) * zFactor;
    *length = std::sqrt(y * y + z * z);
    *outAngle = VineGeometryAngleOf(std::atan2(z, y));
}

void SolveSwingVineTip(const Task* task, int32_t swingAngle, float zFactor, int32_t extraY, VxVector* tip,
                       int32_t* angleA, int32_t* angleB, float* length, int32_t* outAngle) {
    if (task == nullptr || task->objectWork == nullptr) return;
    const ObjectWork* object = task->objectWork;
    EllipseSwingVector(swingAngle, zFactor, length, outAngle);
    if (object->character != 0) {
        int32_t ignored = 0;
        EllipseSwingVector(kSwingVineSnapAngle, zFactor, length, &ignored);
    }
    VxMatrix m;
    vxIdentityMatrix(&m);
    vxTranslate(&m, object->pos.x, object->pos.y, object->pos.z);
    if (object->ang.y != 0) vxRotateY(&m, object->ang.y);
    if (object->ang.z != 0) vxRotateZ(&m, object->ang.z);
    if (extraY != 0) vxRotateY(&m, extraY);
    if (*outAngle != 0) vxRotateX(&m, *outAngle);
    vxScale(&m, 1.0f, *length, 1.0f);
    const VxVector down = {0.0f, -kSwingVineDrop, 0.0f};
    vxTransformPoint(&m, tip, &down);
    const VxVector unit = {0.0f, -1.0f, 0.0f};
    VxVector d;
    vxTransformVector(&unit, &d, &m);
    VineTipAngles(d, angleA, angleB);
}

int32_t VineDegrees(float degrees) { return crt::FloatToInt(degrees * kDegreesToAngleF); }
