// A scene for atlas-animated scenery drawn in pixels: a 16 x 16 texture of
// 4 x 4 cells, each of a colour of its own, as texture 0 of the current list,
// and a square textured with it whose coordinates lie inside cell 0, under a
// list node of its own (the node the only child of the list).
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "port/render/render_device.h"
#include "port/vx_chunk.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "tests/support/low_object.h"
#include "tools/fixture/model_writer.h"

namespace modeltest {

// Cell (col, row) of the atlas: a colour of its own.
inline uint32_t AtlasCellColour(int col, int row) {
    return 0xFF000000u | uint32_t(40 + 60 * col) << 16 | uint32_t(40 + 60 * row) << 8 |
           uint32_t(200 - 30 * (col + row));
}

// A 16 x 16 texture of 4 x 4-texel cells as texture 0 of the current list,
// under the global texture number `globalIndex`; the list is cleared again
// when it goes. Neither copied nor moved.
struct AtlasCellTexture {
    Ostrel::RenderCore::RenderTexture texture;
    VxTexInfo info{};
    struct Records {
        VxTexTableEntry entry;
        VxTexName name;
        VxTexlist list;
    };
    lowtest::LowObject<Records> records;
    explicit AtlasCellTexture(int32_t globalIndex) {
        using namespace Ostrel::RenderCore;
        EXPECT_TRUE(texture.Create(1, 16, 16, 1, kFormatA8R8G8B8, 1, kPoolManaged, 0));
        LockRecord lr;
        EXPECT_TRUE(texture.Lock(0, &lr, kLockNone));
        for (int y = 0; y < 16; ++y) {
            uint32_t row[16];
            for (int x = 0; x < 16; ++x) row[x] = AtlasCellColour(x / 4, y / 4);
            std::memcpy(static_cast<uint8_t*>(lr.bits) + y * lr.pitch, row, sizeof row);
        }
        texture.Unlock();
        info.globalIndex = globalIndex;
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
    ~AtlasCellTexture() { vxSetTexlist(nullptr); }
    AtlasCellTexture(const AtlasCellTexture&) = delete;
    AtlasCellTexture& operator=(const AtlasCellTexture&) = delete;
};

// The square's vertex chunk: normals only, or white vertex colours (for
// passes that draw layers additively).
enum class AtlasSquareVertices { Normals, WhiteColours };

// A square of half size 1.2 at the origin facing the camera, its coordinates
// inside cell 0 (16 to 48 of 255), unlit; `padding` degenerate vertices in a
// strip chunk after it make the list longer. The node is the only child of
// `List()`. Its records lie below 4 GiB (they refer to each other through
// 32-bit references). Neither copied nor moved.
struct AtlasSquare {
    lowtest::LowVector<uint32_t> vwords;
    lowtest::LowVector<uint16_t> pwords;
    lowtest::LowObject<VxChunkModel> modelRecord;
    lowtest::LowObject<VxObject> nodeRecord, listRecord;
    VxChunkModel& model = *modelRecord;
    explicit AtlasSquare(AtlasSquareVertices vertices, int padding = 0) {
        const float h = 1.2f;
        const std::vector<fixture::ChunkVertex> v = {
            {{-h, h, 0}, {0, 0, 1}}, {{-h, -h, 0}, {0, 0, 1}}, {{h, h, 0}, {0, 0, 1}}, {{h, -h, 0}, {0, 0, 1}}};
        fixture::VertexChunkList vl;
        if (vertices == AtlasSquareVertices::WhiteColours) vl.Colors(0, v, std::vector<uint32_t>(4, 0xFFFFFFFFu));
        else vl.Normals(0, v);
        vwords = lowtest::ToLow(vl.Finish());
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
    AtlasSquare(const AtlasSquare&) = delete;
    AtlasSquare& operator=(const AtlasSquare&) = delete;
    VxObject* List() { return &*listRecord; }
};

}  // namespace modeltest
