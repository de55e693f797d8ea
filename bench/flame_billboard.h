// A flame of a bench's own: a white textured square of 4 vertices, 16 high
// and `halfWidth` either side of its foot, drawn unlit through texture 0 of
// the current list, as a chunk model on its node. Kept static by its user:
// the node and the model refer to each other in 32 bits.
#pragma once
#include <cstdint>
#include <vector>

#include "port/vx_chunk.h"
#include "port/vx_object.h"
#include "tools/fixture/model_writer.h"

namespace sidebench {

struct FlameBillboard {
    std::vector<uint32_t> vwords;
    std::vector<uint16_t> pwords;
    VxChunkModel model{};
    VxObject node{};
    explicit FlameBillboard(float halfWidth = 5.0f) {
        const std::vector<fixture::ChunkVertex> v = {{{-halfWidth, 16, 0}, {0, 0, 1}},
                                                     {{-halfWidth, 0, 0}, {0, 0, 1}},
                                                     {{halfWidth, 16, 0}, {0, 0, 1}},
                                                     {{halfWidth, 0, 0}, {0, 0, 1}}};
        vwords = fixture::VertexChunkList().Colors(0, v, std::vector<uint32_t>(4, 0xFFFFFFFFu)).Finish();
        pwords = fixture::PolygonChunkList()
                     .Texture(0)
                     .Strips(65, kVxStripNoLight, {4}, {{0, 0, 0}, {1, 0, 255}, {2, 255, 0}, {3, 255, 255}})
                     .Finish();
        model.vlist = reinterpret_cast<int32_t*>(vwords.data());
        model.plist = reinterpret_cast<int16_t*>(pwords.data());
        model.r = 16.0f;
        node.model = &model;
        node.scl[0] = node.scl[1] = node.scl[2] = 1.0f;
    }
};

}  // namespace sidebench
