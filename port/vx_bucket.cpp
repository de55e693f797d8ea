#include "port/vx_bucket.h"

#include "platform/crt.h"
#include "port/vx_chunk.h"
#include "port/vx_object.h"

DepthBucketList DepthBuckets[kDepthBucketCount];
DepthBucketNode* DepthBucketFreeList = nullptr;
VxObject* FlatShapes[kFlatShapeCount] = {};

int32_t DepthBucketIndex(float depth) {
    int32_t b = (crt::FloatToInt(depth) >> 4) + 64;
    if (b < 0) b = 0;
    if (b > kDepthBucketCount - 1) b = kDepthBucketCount - 1;
    return b;
}

DepthBucketNode* DepthBucketInsert(float depth) {
    DepthBucketNode* node = DepthBucketFreeList;
    if (!node || !node->next) return nullptr;
    DepthBucketFreeList = node->next;
    DepthBucketList& bucket = DepthBuckets[DepthBucketIndex(depth)];
    node->prev = nullptr;
    node->next = bucket.head;
    if (bucket.head) bucket.head->prev = node;
    else bucket.tail = node;
    bucket.head = node;
    return node;
}

DepthBucketNode* DepthBucketFlatten(DepthBucketList* out) {
    DepthBucketNode* first = nullptr;
    DepthBucketNode* last = nullptr;
    for (DepthBucketList& bucket : DepthBuckets) {
        if (!bucket.head) continue;
        if (last) {
            last->next = bucket.head;
            bucket.head->prev = last;
        } else {
            first = bucket.head;
        }
        last = bucket.tail;
    }
    if (last) last->next = nullptr;
    if (out) {
        out->head = first;
        out->tail = last;
    }
    return first;
}

void DepthBucketClear() {
    for (DepthBucketList& bucket : DepthBuckets) bucket = DepthBucketList{};
}

float VectorLengthSquared(float x, float y, float z) { return x * x + y * y + z * z; }

void DrawTranslucentShape(const VxVector* position, const VxAngle3* angles, const VxVector* scale, int32_t index) {
    if (index < 0 || index >= kFlatShapeCount || !FlatShapes[index] || !position) return;
    vxPushMatrix();
    vxTranslate(vxCurrentMatrix(), position->x, position->y, position->z);
    if (angles) {
        if (angles->z) vxRotateZ(vxCurrentMatrix(), angles->z);
        if (angles->x) vxRotateX(vxCurrentMatrix(), angles->x);
        if (angles->y) vxRotateY(vxCurrentMatrix(), angles->y);
    }
    if (scale) vxScale(nullptr, scale->x, scale->y, scale->z);
    const uint32_t savedFlags = VxDrawFlags;
    const uint32_t savedOr = VxStripFlagOrMask;
    VxColorOverride[0] = 0.5f;
    VxColorOverride[1] = 0.2f;
    VxColorOverride[2] = 0.2f;
    VxColorOverride[3] = 0.2f;
    VxDrawFlags = (VxDrawFlags & ~(0x20u | 0x200u)) | 0x10u | 0x800u;
    VxStripFlagOrMask |= 0x800u;
    vxResetChunkDrawState();
    vxWalkObjectTree(FlatShapes[index], vxChunkNodeCallback);
    for (float& c : VxColorOverride) c = 0.0f;
    VxDrawFlags = savedFlags;
    VxStripFlagOrMask = savedOr;
    vxPopMatrix();
}
