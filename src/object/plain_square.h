// The plain square the stand-ins of missing flat models are drawn as: a
// chunk model of one white-per-vertex strip of four corners, `half` either
// side of the origin in x and y, facing +z, its bounding radius 1.5 x half.
#pragma once
#include <cstdint>

#include "port/vx_chunk.h"
#include "port/vx_object.h"

struct PlainSquareModel {
    int32_t vwords[2 + 4 * 4 + 1];
    int16_t pwords[2 + 6 + 1];
    VxChunkModel model{};
    explicit PlainSquareModel(float half);
    PlainSquareModel(const PlainSquareModel&) = delete;
    PlainSquareModel& operator=(const PlainSquareModel&) = delete;
};

// A model-tree node of one plain square at unit scale, for the stand-ins that
// are drawn where a node tree of the data is.
struct PlainSquareNode {
    PlainSquareModel shape;
    VxObject node{};
    explicit PlainSquareNode(float half);
    PlainSquareNode(const PlainSquareNode&) = delete;
    PlainSquareNode& operator=(const PlainSquareNode&) = delete;
};
