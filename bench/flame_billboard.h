// A flame of a bench's own: a white textured square of 4 vertices, 16 high
// and `halfWidth` either side of its foot, drawn unlit through texture 0 of
// the current list, as a chunk model on its node. Kept static by its user:
// the node and the model refer to each other in 32 bits. Beside it, the loop
// that times a stage's flames against plain draws of the billboard.
#pragma once
#include <cstdint>
#include <vector>

#include "bench/side_timer.h"
#include "port/render/vertex_stream.h"
#include "port/vx_chunk.h"
#include "port/vx_math.h"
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

    // One plain draw of the model at (x, y, z): the reference a flame
    // display is timed against.
    void DrawAt(float x, float y, float z) {
        vxPushMatrix();
        vxTranslate(vxCurrentMatrix(), x, y, z);
        vxDrawChunkModel(&model);
        vxPopMatrix();
    }
};

// Times `flames` (the displays under test) beside `plain` (plain draws of the
// same billboard at the same places) in the same loop, after one run of each
// and with the vertex stream reset after each iteration, and sets the
// counters flames_us, plain_us (per iteration, mean) and flames_over_plain
// (from the fastest iteration of each side).
template <class State, class Flames, class Plain>
void TimeFlamesBesidePlain(State& state, Flames&& flames, Plain&& plain) {
    flames();
    plain();
    vxResetVertexStream();
    SideTimer flameTime, plainTime;
    for (auto _ : state) {
        const auto t0 = SideTimer::Clock::now();
        flames();
        const auto t1 = SideTimer::Clock::now();
        plain();
        const auto t2 = SideTimer::Clock::now();
        flameTime.Add(t0, t1);
        plainTime.Add(t1, t2);
        vxResetVertexStream();
    }
    const double n = double(state.iterations());
    state.counters["flames_us"] = n > 0 ? flameTime.total * 1e6 / n : 0.0;
    state.counters["plain_us"] = n > 0 ? plainTime.total * 1e6 / n : 0.0;
    state.counters["flames_over_plain"] = plainTime.best > 0 ? flameTime.best / plainTime.best : 0.0;
}

}  // namespace sidebench
