// A small piece the benchmarks draw many of (debris, flying rocks): a 3 x 3
// grid of vertices from -1 to 1 in x and y, facing +z, drawn as two strips in
// one material colour; bounding radius 1.5; on a node of unit scale. Where a
// record refers to the node by a 32-bit reference, keep the piece in static
// storage.
#pragma once
#include <cstdint>
#include <vector>

#include "port/vx_chunk.h"
#include "port/vx_object.h"
#include "tools/fixture/model_writer.h"

namespace benchpiece {

struct GridPieceModel {
    std::vector<uint32_t> vwords;
    std::vector<uint16_t> pwords;
    VxChunkModel model{};
    VxObject node{};
    GridPieceModel(uint8_t r, uint8_t g, uint8_t b) {
        std::vector<fixture::ChunkVertex> v;
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 3; ++x) v.push_back({{float(x) - 1.0f, float(y) - 1.0f, 0.0f}, {0, 0, 1}});
        vwords = fixture::VertexChunkList().Normals(0, v).Finish();
        std::vector<int16_t> lengths;
        std::vector<fixture::StripVertex> strip;
        for (int y = 0; y < 2; ++y) {
            lengths.push_back(6);
            for (int x = 0; x < 3; ++x) {
                strip.push_back({static_cast<uint16_t>(y * 3 + x)});
                strip.push_back({static_cast<uint16_t>((y + 1) * 3 + x)});
            }
        }
        pwords = fixture::PolygonChunkList().Material(r, g, b, 255).Strips(64, 0, lengths, strip).Finish();
        model.vlist = reinterpret_cast<int32_t*>(vwords.data());
        model.plist = reinterpret_cast<int16_t*>(pwords.data());
        model.r = 1.5f;
        node.model = &model;
        node.scl[0] = node.scl[1] = node.scl[2] = 1.0f;
    }
    GridPieceModel(const GridPieceModel&) = delete;
    GridPieceModel& operator=(const GridPieceModel&) = delete;
};

}  // namespace benchpiece
