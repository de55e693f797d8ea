// A model node of a test's own over a chunk-model square facing +z, for
// drawing tests that hand a stage a sky or a slab: the square of half size
// `half` with its vertex colours (a diffuse-colour vertex chunk) all one
// colour, opaque, with the source-alpha blend codes but no blending strip flag
// of its own, its radius 1.5 x `half`, the node at `at` with unit scale.
#pragma once
#include <cstdint>
#include <vector>

#include "port/vx_chunk.h"
#include "port/vx_math.h"
#include "port/vx_object.h"
#include "tests/support/low_object.h"
#include "tools/fixture/model_writer.h"

namespace modeltest {

// The node, the model and its chunk lists lie below 4 GiB (they refer to each
// other through 32-bit references). Neither copied nor moved.
struct ColourChunkSquare {
    lowtest::LowVector<uint32_t> vwords;
    lowtest::LowVector<uint16_t> pwords;
    lowtest::LowObject<VxChunkModel> modelRecord;
    lowtest::LowObject<VxObject> nodeRecord;
    VxChunkModel& model = *modelRecord;
    VxObject& node = *nodeRecord;
    // `rgb` is 0xRRGGBB.
    ColourChunkSquare(float half, uint32_t rgb, const VxVector& at = {0.0f, 0.0f, 0.0f}) {
        const std::vector<fixture::ChunkVertex> v = {{{-half, half, 0}, {0, 0, 1}},
                                                     {{-half, -half, 0}, {0, 0, 1}},
                                                     {{half, half, 0}, {0, 0, 1}},
                                                     {{half, -half, 0}, {0, 0, 1}}};
        vwords = lowtest::ToLow(
            fixture::VertexChunkList().Colors(0, v, std::vector<uint32_t>(4, rgb << 8 | 0xFFu)).Finish());
        pwords =
            lowtest::ToLow(fixture::PolygonChunkList().Blend(4, 5).Strips(64, 0, {4}, {{0}, {1}, {2}, {3}}).Finish());
        model.vlist = reinterpret_cast<int32_t*>(vwords.data());
        model.plist = reinterpret_cast<int16_t*>(pwords.data());
        model.r = half * 1.5f;
        node.model = &model;
        node.pos[0] = at.x;
        node.pos[1] = at.y;
        node.pos[2] = at.z;
        node.scl[0] = node.scl[1] = node.scl[2] = 1.0f;
    }
    ColourChunkSquare(const ColourChunkSquare&) = delete;
    ColourChunkSquare& operator=(const ColourChunkSquare&) = delete;
};

}  // namespace modeltest
