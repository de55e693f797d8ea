// A texture list whose archive never loaded still holds the global indices its
// entries had before loading (-1 for none). Drawing a model through it binds
// nothing and draws the model untextured; it never follows an index as if it
// were a loaded table entry.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "port/vx_chunk.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "tests/support/low_object.h"
#include "tests/support/model_scene.h"
#include "tools/fixture/model_writer.h"

namespace {

using fixture::ChunkVertex;
using fixture::PolygonChunkList;
using fixture::VertexChunkList;

// A quad (half width 0.4) facing the camera, in a green material, whose
// polygon list binds texture 0 of the current list before its strip.
struct TexturedQuad {
    // Low: the model's 32-bit references point to the chunk lists.
    lowtest::LowVector<uint32_t> vwords;
    lowtest::LowVector<uint16_t> pwords;
    lowtest::LowObject<VxChunkModel> modelRecord;
    VxChunkModel& model = *modelRecord;
    TexturedQuad() {
        const float w = 0.4f;
        vwords = lowtest::ToLow(VertexChunkList()
                                    .Normals(0, {{{-w, w, 0}, {0, 0, 1}},
                                                 {{-w, -w, 0}, {0, 0, 1}},
                                                 {{w, w, 0}, {0, 0, 1}},
                                                 {{w, -w, 0}, {0, 0, 1}}})
                                    .Finish());
        pwords = lowtest::ToLow(
            PolygonChunkList().Texture(0).Material(0, 255, 0, 255).Strips(64, 0, {4}, {{0}, {1}, {2}, {3}}).Finish());
        model.vlist = reinterpret_cast<int32_t*>(vwords.data());
        model.plist = reinterpret_cast<int16_t*>(pwords.data());
        model.r = 1.0f;
    }
};

class UnloadedListTest : public modeltest::ModelScene {};

TEST_F(UnloadedListTest, AModelDrawsUntexturedThroughEntriesThatNeverLoaded) {
    TexturedQuad quad;
    // Words a list entry holds before loading: none (-1) and small global
    // indices; and null, which a failed load leaves.
    for (int32_t word : {-1, 0, 3, 1000}) {
        SCOPED_TRACE(word);
        lowtest::LowObject<VxTexName> name;  // low: the list's 32-bit reference points to it
        name->name = "never_loaded";
        name->globalIndex = word;
        VxTexlist list{name.get(), 1};
        ClearFrame();
        vxSetTexlist(&list);
        vxPushMatrix();
        vxDrawChunkModel(&quad.model);
        vxPopMatrix();
        vxSetTexlist(nullptr);
        const std::vector<uint8_t> frame = Frame();
        EXPECT_TRUE(modeltest::Near(Pixel(frame, 320, 240), 0xFF00FF00u, 8)) << std::hex << Pixel(frame, 320, 240);
        EXPECT_EQ(Pixel(frame, 40, 40) & 0x00FFFFFFu, 0u);
    }
}

}  // namespace
