// A field of land animation rows for the "_uv" pass benchmarks: one model per
// row (a type-35 vertex chunk of `vertices` vertices and a strip of (index, u,
// v) entries) with a key table of one key per vertex for the scroll rows; the
// rows alternate scrolling (mode 0) and colouring (mode 1), each with its own
// speeds.
#pragma once
#include <cstdint>
#include <vector>

#include "port/vx_chunk.h"
#include "port/vx_object.h"
#include "src/player/key_anim.h"
#include "src/stagecommon/uv_rows.h"

namespace benchuv {

struct UvRowModel {
    std::vector<int32_t> vwords;
    std::vector<int16_t> pwords;
    std::vector<int16_t> keys;
    VxChunkModel model{};
    VxObject node{};
    KeyAnimation source{};
    UvRowModel(int seed, int vertices, uint32_t colour) {
        vwords = {int32_t(35u | uint32_t(1 + 4 * vertices) << 16), int32_t(uint32_t(vertices) << 16)};
        for (int i = 0; i < vertices; ++i) vwords.insert(vwords.end(), {0, 0, 0, int32_t(colour)});
        vwords.push_back(255);
        pwords.resize(size_t(3) * size_t(vertices));
        for (int i = 0; i < vertices; ++i) pwords[size_t(3 * i)] = int16_t(i);
        keys = {1, 1, 0, int16_t(vertices)};
        for (int i = 0; i < vertices; ++i) keys.insert(keys.end(), {int16_t(i + seed), int16_t(seed - i)});
        model.vlist = vwords.data();
        model.plist = pwords.data();
        node.model = &model;
        source.keys = keys.data();
    }
};

struct UvField {
    std::vector<UvRowModel> models;
    std::vector<UvcInfoRecord> rows;
    // `colour`: every vertex's colour before the first pass.
    UvField(int count, int vertices, uint32_t colour) {
        models.reserve(size_t(count));
        for (int i = 0; i < count; ++i) models.emplace_back(i, vertices, colour);
        for (int i = 0; i < count; ++i) {
            UvcInfoRecord r{};
            r.mode = i % 2 == 0 ? 0u : 1u;
            r.node = &models[size_t(i)].node;
            r.source = &models[size_t(i)].source;
            r.uSpeed = int16_t(3 + i % 7);
            r.vSpeed = int16_t(5 + i % 11);
            rows.push_back(r);
        }
    }
};

}  // namespace benchuv
