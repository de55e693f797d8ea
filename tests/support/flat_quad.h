// A one-strip chunk model of one colour over any four corners (given in strip
// order: first, second, third, fourth), for drawing tests that need a quad
// lying in a plane of their choice.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "port/vx_chunk.h"
#include "tests/support/low_object.h"
#include "tools/fixture/model_writer.h"

namespace modeltest {

// The model and its chunk lists lie below 4 GiB (nodes and the model refer to
// them through 32-bit references).
struct FlatQuad {
    lowtest::LowVector<uint32_t> vwords;
    lowtest::LowVector<uint16_t> pwords;
    lowtest::LowObject<VxChunkModel> modelRecord;
    VxChunkModel& model = *modelRecord;
    FlatQuad(const std::array<std::array<float, 3>, 4>& corners, const std::array<float, 3>& normal, uint8_t r,
             uint8_t g, uint8_t b, uint8_t a = 255) {
        std::vector<fixture::ChunkVertex> v;
        for (const auto& c : corners) v.push_back({{c[0], c[1], c[2]}, {normal[0], normal[1], normal[2]}});
        vwords = lowtest::ToLow(fixture::VertexChunkList().Normals(0, v).Finish());
        pwords = lowtest::ToLow(
            fixture::PolygonChunkList().Material(r, g, b, a).Strips(64, 0, {4}, {{0}, {1}, {2}, {3}}).Finish());
        model.vlist = reinterpret_cast<int32_t*>(vwords.data());
        model.plist = reinterpret_cast<int16_t*>(pwords.data());
    }
    FlatQuad(const FlatQuad&) = delete;
    FlatQuad& operator=(const FlatQuad&) = delete;
    // A level quad (facing up) over x0..x1 and z0..z1 at height y.
    static FlatQuad Level(float x0, float x1, float z0, float z1, float y, uint8_t r, uint8_t g, uint8_t b) {
        return FlatQuad({{{x0, y, z0}, {x0, y, z1}, {x1, y, z0}, {x1, y, z1}}}, {0, 1, 0}, r, g, b);
    }
    // A quad facing the test camera (+z) over x0..x1 and y0..y1 at depth z.
    static FlatQuad Facing(float x0, float x1, float y0, float y1, float z, uint8_t r, uint8_t g, uint8_t b) {
        return FlatQuad({{{x0, y1, z}, {x0, y0, z}, {x1, y1, z}, {x1, y0, z}}}, {0, 0, 1}, r, g, b);
    }
};

}  // namespace modeltest
