// A coarse depth sort into 128 buckets of 16 units (constant-time ordering of
// land entries by depth), a squared vector length, and a flat translucent grey
// draw of one of seven built-in shape objects (collision volumes and similar
// aids shown on screen).
#pragma once
#include <cstdint>

#include "port/vx_math.h"

struct VxObject;

// A list node; the rest of the user's record follows the two links.
struct DepthBucketNode {
    DepthBucketNode* next;
    DepthBucketNode* prev;
};

struct DepthBucketList {
    DepthBucketNode* head;
    DepthBucketNode* tail;
};

constexpr int kDepthBucketCount = 128;
extern DepthBucketList DepthBuckets[kDepthBucketCount];
// Free nodes linked through `next`, filled by the user. The last one is never
// handed out.
extern DepthBucketNode* DepthBucketFreeList;
constexpr int kFlatShapeCount = 7;
extern VxObject* FlatShapes[kFlatShapeCount];

// Bucket of a depth: clamp((trunc(depth) >> 4) + 64, 0, 127).
int32_t DepthBucketIndex(float depth);
DepthBucketNode* DepthBucketInsert(float depth);
DepthBucketNode* DepthBucketFlatten(DepthBucketList* out);
// Empties every bucket (the nodes are the user's).
void DepthBucketClear();
float VectorLengthSquared(float x, float y, float z);
void DrawTranslucentShape(const VxVector* position, const VxAngle3* angles, const VxVector* scale, int32_t index);
