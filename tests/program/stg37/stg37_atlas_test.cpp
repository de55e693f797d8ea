// Stage 37's atlas-animated scenery in pixels: a square textured with a 4 x
// 4 atlas stands in for each list (through the stage's data overrides). The
// water surface shows cell (t / 2) mod 16 (u every 2 frames, v every 8) in
// the areas 0xc, the hall's atlas pieces theirs in area 0x2, and the glow
// pass's rising layer cell t mod 16 at (t mod 180) / 180 x 635 above its
// place; nothing outside the lists' areas.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "port/render/render_device.h"
#include "port/vx_chunk.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "src/land/land.h"
#include "src/stagecommon/section_backdrop.h"
#include "src/stg37/stg37.h"
#include "src/stg37/stg37_data.h"
#include "tests/support/low_object.h"
#include "tests/support/model_scene.h"
#include "tools/fixture/model_writer.h"

namespace {

using namespace Ostrel::RenderCore;

// Cell (col, row) of the atlas: a colour of its own.
uint32_t S37aCellColour(int col, int row) {
    return 0xFF000000u | uint32_t(40 + 60 * col) << 16 | uint32_t(40 + 60 * row) << 8 |
           uint32_t(200 - 30 * (col + row));
}

// A 16 x 16 texture of 4 x 4-texel cells as texture 0 of the current list.
struct S37aAtlas {
    RenderTexture texture;
    VxTexInfo info{};
    struct Records {
        VxTexTableEntry entry;
        VxTexName name;
        VxTexlist list;
    };
    lowtest::LowObject<Records> records;
    S37aAtlas() {
        EXPECT_TRUE(texture.Create(1, 16, 16, 1, kFormatA8R8G8B8, 1, kPoolManaged, 0));
        LockRecord lr;
        EXPECT_TRUE(texture.Lock(0, &lr, kLockNone));
        for (int y = 0; y < 16; ++y) {
            uint32_t row[16];
            for (int x = 0; x < 16; ++x) row[x] = S37aCellColour(x / 4, y / 4);
            std::memcpy(static_cast<uint8_t*>(lr.bits) + y * lr.pitch, row, sizeof row);
        }
        texture.Unlock();
        info.globalIndex = 102;
        info.desc.sourceFormat = 5;
        info.desc.width = info.desc.height = 16;
        info.desc.texture = &texture;
        records->entry.palette = -1;
        records->entry.info = &info;
        records->name.entry = &records->entry;
        records->list.textures = &records->name;
        records->list.count = 1;
        vxSetTexlist(&records->list);
    }
    ~S37aAtlas() { vxSetTexlist(nullptr); }
};

// A square of half size 1.2 at the origin facing the camera, its coordinates
// inside cell 0 (16 to 48 of 255), unlit; `padding` degenerate vertices in a
// strip chunk after it make the list longer. The node is the only child of
// `list`.
struct S37aSquare {
    lowtest::LowVector<uint32_t> vwords;
    lowtest::LowVector<uint16_t> pwords;
    lowtest::LowObject<VxChunkModel> modelRecord;
    lowtest::LowObject<VxObject> nodeRecord, listRecord;
    VxChunkModel& model = *modelRecord;
    explicit S37aSquare(int padding = 0) {
        const float h = 1.2f;
        // White vertex colours: the glow pass draws the layers additively.
        vwords = lowtest::ToLow(fixture::VertexChunkList()
                                    .Colors(0,
                                            {{{-h, h, 0}, {0, 0, 1}},
                                             {{-h, -h, 0}, {0, 0, 1}},
                                             {{h, h, 0}, {0, 0, 1}},
                                             {{h, -h, 0}, {0, 0, 1}}},
                                            std::vector<uint32_t>(4, 0xFFFFFFFFu))
                                    .Finish());
        fixture::PolygonChunkList p;
        p.Texture(0)
            .Material(255, 255, 255, 255)
            .Strips(65, kVxStripNoLight, {4}, {{0, 16, 16}, {1, 16, 48}, {2, 48, 16}, {3, 48, 48}});
        if (padding > 0) p.Strips(64, 0, {int16_t(padding)}, std::vector<fixture::StripVertex>(size_t(padding), {0}));
        pwords = lowtest::ToLow(p.Finish());
        model.vlist = reinterpret_cast<int32_t*>(vwords.data());
        model.plist = reinterpret_cast<int16_t*>(pwords.data());
        model.r = 2.0f;
        nodeRecord->model = &model;
        nodeRecord->scl[0] = nodeRecord->scl[1] = nodeRecord->scl[2] = 1.0f;
        listRecord->child = &*nodeRecord;
        listRecord->scl[0] = listRecord->scl[1] = listRecord->scl[2] = 1.0f;
    }
    VxObject* List() { return &*listRecord; }
};

class Stg37AtlasTest : public modeltest::ModelScene {
protected:
    void SetUp() override {
        ModelScene::SetUp();
        savedMask_ = LandVisibilityMask[0];
        savedFrame_ = StageFrameCounter;
        for (Stg37List which : {Stg37List::Water, Stg37List::Water2}) {
            VxTexlist* list = Stage37Texlist(which);
            saved_[int(which)] = *list;
        }
    }
    void TearDown() override {
        for (const void*& o : Stg37DataOverride) o = nullptr;
        for (Stg37List which : {Stg37List::Water, Stg37List::Water2}) *Stage37Texlist(which) = saved_[int(which)];
        LandVisibilityMask[0] = savedMask_;
        StageFrameCounter = savedFrame_;
        ModelScene::TearDown();
    }
    // The centre pixel of one display pass (glow: the third pass) at frame t.
    uint32_t Centre(uint32_t area, uint32_t t, bool glow) {
        LandVisibilityMask[0] = area;
        StageFrameCounter = t;
        ClearFrame();
        if (glow) Stage37BgDisplayGlow(nullptr);
        else Stage37BgDisplay(nullptr);
        const std::vector<uint8_t> frame = Frame();
        int px = 0, py = 0;
        Project(0.0f, 0.0f, &px, &py);
        return Pixel(frame, px, py) & 0x00FFFFFFu;
    }
    static uint32_t Cell(int cell) { return S37aCellColour(cell % 4, cell / 4) & 0x00FFFFFFu; }
    uint32_t savedMask_ = 0, savedFrame_ = 0;
    VxTexlist saved_[2] = {};
};

TEST_F(Stg37AtlasTest, TheWaterSurfaceThePiecesAndTheGlowLayerShowTheirCells) {
    S37aAtlas atlas;
    S37aSquare square;
    // The water surface draws with the stage's water list: the atlas stands in.
    *Stage37Texlist(Stg37List::Water) = atlas.records->list;
    Stg37DataOverride[int(Stg37Data::WaterSurface)] = square.List();
    const struct {
        uint32_t t;
        int cell;
    } water[] = {{0, 0}, {1, 0}, {2, 1}, {7, 3}, {8, 4}, {13, 6}, {31, 15}, {32, 0}};
    for (const auto& c : water) {
        SCOPED_TRACE(testing::Message() << "water t " << c.t);
        for (uint32_t area : {0x4u, 0x8u}) {
            const uint32_t got = Centre(area, c.t, false);
            EXPECT_TRUE(modeltest::Near(got, Cell(c.cell), 8)) << std::hex << got;
        }
    }
    EXPECT_TRUE(modeltest::Near(Centre(0x2u, 13, false), 0u, 8));
    Stg37DataOverride[int(Stg37Data::WaterSurface)] = nullptr;

    // The hall's pieces of area 0x2, with the hall's list.
    Stg37DataOverride[int(Stg37Data::HallTexlist)] = &atlas.records->list;
    Stg37DataOverride[int(Stg37Data::AtlasPieces2)] = square.List();
    EXPECT_TRUE(modeltest::Near(Centre(0x2u, 5, false), Cell(2), 8));
    EXPECT_TRUE(modeltest::Near(Centre(0x2u, 30, false), Cell(15), 8));
    EXPECT_TRUE(modeltest::Near(Centre(0x4u, 5, false), 0u, 8));
    Stg37DataOverride[int(Stg37Data::AtlasPieces2)] = nullptr;

    // The rising layer: a cell a frame, at its place when t mod 180 is 0,
    // far above it half-way through.
    Stg37DataOverride[int(Stg37Data::GlowLayerUp)] = square.List();
    for (uint32_t t : {180u, 360u, 540u}) {
        SCOPED_TRACE(t);
        const uint32_t got = Centre(0x4u, t, true);
        EXPECT_TRUE(modeltest::Near(got, Cell(int(t % 16u)), 8)) << std::hex << got;
        EXPECT_TRUE(modeltest::Near(Centre(0x8u, t, true), 0u, 8));
    }
    EXPECT_TRUE(modeltest::Near(Centre(0x4u, 90, true), 0u, 8));
}

}  // namespace
