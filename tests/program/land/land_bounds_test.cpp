// Bounding spheres of land entries made afresh from their models' vertices:
// entries marked with attribute bit 31 get their model's sphere centred on the
// box around the vertices with the farthest vertex as radius, mesh models by
// their position array and chunk models by their vertex chunks; unmarked
// entries, entries whose node lies outside the data module, and a missing
// table are left alone.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "port/qtx_datadll.h"
#include "port/vx_chunk.h"
#include "port/vx_mesh.h"
#include "port/vx_object.h"
#include "src/land/land.h"
#include "src/land/land_bounds.h"
#include "tests/support/land_scene.h"
#include "tests/support/low_object.h"
#include "tools/fixture/byte_writer.h"
#include "tools/fixture/mesh_model_writer.h"
#include "tools/fixture/model_writer.h"
#include "tools/fixture/module_model_writers.h"
#include "tools/fixture/sample_stage0.h"

namespace {

// Four corners of a box from (0, 0, 0) to (10, 20, 40) offset by (ox, oy, oz):
// the box's middle is the centre, every corner sqrt(25 + 100 + 400) from it.
std::vector<float> Corners(float ox, float oy, float oz) {
    return {ox, oy, oz, ox + 10, oy, oz, ox, oy + 20, oz, ox, oy, oz + 40};
}
const float kRadius = std::sqrt(25.0f + 100.0f + 400.0f);

class LandBoundsTest : public landtest::LandTestBase {
protected:
    // A land table of four entries: a marked mesh model, the same unmarked, a
    // marked entry whose node word points nowhere, and a marked chunk model
    // (in a table of its own, as the stage keeps them apart).
    void Build() {
        fixture::PeDataModuleBuilder b;
        std::vector<uint32_t> nodes;
        for (int i = 0; i < 2; ++i) {
            fixture::MeshModelSpec m;
            m.positions = Corners(100.0f, 200.0f, 300.0f);
            m.colours.assign(4, {200, 200, 200, 255});
            m.triangles = {0, 1, 2, 0, 2, 3};
            m.centre[0] = m.centre[1] = m.centre[2] = 0.0f;
            m.radius = 1.0f;  // wrong
            nodes.push_back(fixture::AddModuleNode(b, fixture::AddMeshModel(b, m), 0, 0, 0));
        }
        const std::vector<float> c = Corners(-50.0f, 0.0f, 5.0f);
        std::vector<fixture::ChunkVertex> v;
        for (int i = 0; i < 4; ++i)
            v.push_back({{c[size_t(3 * i)], c[size_t(3 * i + 1)], c[size_t(3 * i + 2)]}, {0, 1, 0}});
        const std::vector<uint32_t> vwords =
            fixture::VertexChunkList().Colors(0, v, {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu}).Finish();
        const std::vector<uint16_t> pwords =
            fixture::PolygonChunkList().Strips(64, 0, {4}, {{0}, {1}, {2}, {3}}).Finish();
        const float wrong[3] = {0, 0, 0};
        const uint32_t chunkNode =
            fixture::AddModuleNode(b, fixture::AddChunkModel(b, vwords, pwords, wrong, 1.0f), 0, 0, 0);
        auto table = [&](const std::vector<uint32_t>& entryNodes, const std::vector<uint32_t>& attributes) {
            std::vector<uint32_t> words;
            for (size_t i = 0; i < entryNodes.size(); ++i)
                words.insert(words.end(), {0, 0, 0, fixture::FloatBits(1.0f), 16, 0, 0, attributes[i]});
            const uint32_t entries = fixture::AddWordBlock(b, words);
            for (size_t i = 0; i < entryNodes.size(); ++i)
                if (entryNodes[i] != 0) b.SetPointer(entries + uint32_t(32 * i + 16), entryNodes[i]);
            const uint32_t n = uint32_t(entryNodes.size());
            const uint32_t t = b.AddWords({n | (n << 16), 0, 0, fixture::FloatBits(3000.0f), 0, 0, 0, 0});
            b.SetPointer(t + 16, entries);
            return t;
        };
        b.Export("meshLand", table({nodes[0], nodes[1], 0}, {kLandFixBounds, 0, kLandFixBounds}));
        b.Export("chunkLand", table({chunkNode}, {kLandFixBounds | kLandSolid}));
        tree_.Write("resource/gd_PC/DLL/Win32/Data_DLL.dll", b.Build());
        ASSERT_EQ(LoadDataModule(), 1);
        mesh_ = static_cast<LandTable*>(QTX_GetDataDllSymbol("meshLand"));
        chunk_ = static_cast<LandTable*>(QTX_GetDataDllSymbol("chunkLand"));
        ASSERT_NE(mesh_, nullptr);
        ASSERT_NE(chunk_, nullptr);
    }
    LandTable* mesh_ = nullptr;
    LandTable* chunk_ = nullptr;
};

TEST_F(LandBoundsTest, MarkedMeshModelsGetTheirSphereFromTheirPositions) {
    Build();
    EXPECT_EQ(FixLandMeshBounds(mesh_), 1);
    const VxMeshModel* fixed = mesh_->entries[0].object->meshModel();
    EXPECT_FLOAT_EQ(fixed->center[0], 105.0f);
    EXPECT_FLOAT_EQ(fixed->center[1], 210.0f);
    EXPECT_FLOAT_EQ(fixed->center[2], 320.0f);
    EXPECT_NEAR(fixed->r, kRadius, 1e-3f);
    const VxMeshModel* left = mesh_->entries[1].object->meshModel();
    EXPECT_EQ(left->center[0], 0.0f) << "unmarked: left alone";
    EXPECT_EQ(left->r, 1.0f);
}

TEST_F(LandBoundsTest, MarkedChunkModelsGetTheirSphereFromTheirVertexChunks) {
    Build();
    EXPECT_EQ(FixLandChunkBounds(chunk_), 1);
    const VxChunkModel* fixed = chunk_->entries[0].object->chunkModel();
    EXPECT_FLOAT_EQ(fixed->center[0], -45.0f);
    EXPECT_FLOAT_EQ(fixed->center[1], 10.0f);
    EXPECT_FLOAT_EQ(fixed->center[2], 25.0f);
    EXPECT_NEAR(fixed->r, kRadius, 1e-3f);
}

TEST_F(LandBoundsTest, NothingOutsideTheModuleIsTouched) {
    EXPECT_EQ(FixLandMeshBounds(nullptr), 0);
    EXPECT_EQ(FixLandChunkBounds(nullptr), 0);
    // A table that is not in the module image.
    // Low memory (outside the image too): the records' 32-bit references point there.
    lowtest::LowObject<LandEntry> entry;
    lowtest::LowObject<VxChunkModel> model;
    lowtest::LowObject<VxObject> node;
    node->model = model.get();
    entry->object = node.get();
    entry->attributes = kLandFixBounds;
    lowtest::LowObject<LandTable> table;
    table->entryCount = 1;
    table->entries = entry.get();
    Build();
    EXPECT_EQ(FixLandChunkBounds(table.get()), 0);
    EXPECT_EQ(model->r, 0.0f);
}

}  // namespace
