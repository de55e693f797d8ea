// The land manager's picture: drawn entries appear off-screen at their node's
// position and angles, entries without the drawn bit do not; animated pieces
// are drawn posed by their motion at their frame.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "port/render/shader_set.h"
#include "port/vx_chunk.h"
#include "port/vx_motion.h"
#include "port/vx_object.h"
#include "src/land/land.h"
#include "src/kernel/memory.h"
#include "src/object/stage_lights.h"
#include "src/kernel/task.h"
#include "tests/support/low_object.h"
#include "tests/support/model_scene.h"
#include "tools/fixture/chunk_writer.h"
#include "tools/fixture/model_writer.h"
#include "tools/fixture/motion_writer.h"

using fixture::ChunkVertex;
using fixture::PolygonChunkList;
using fixture::VertexChunkList;

namespace {

// A green rectangle w x h centred on the node, facing +z. Made in low memory
// (lowtest::LowObject): the model's and the nodes' 32-bit references point here.
struct Rectangle {
    lowtest::LowVector<uint32_t> vwords;
    lowtest::LowVector<uint16_t> pwords;
    VxChunkModel model{};
    Rectangle(float w, float h) {
        const float x = w / 2, y = h / 2;
        const std::vector<ChunkVertex> v = {
            {{-x, y, 0}, {0, 0, 1}}, {{-x, -y, 0}, {0, 0, 1}}, {{x, y, 0}, {0, 0, 1}}, {{x, -y, 0}, {0, 0, 1}}};
        vwords = lowtest::ToLow(VertexChunkList().Normals(0, v).Finish());
        pwords = lowtest::ToLow(
            PolygonChunkList().Material(0, 255, 0, 255).Strips(64, 0, {4}, {{0}, {1}, {2}, {3}}).Finish());
        model.vlist = reinterpret_cast<int32_t*>(vwords.data());
        model.plist = reinterpret_cast<int16_t*>(pwords.data());
    }
};

VxObject Node(VxChunkModel* model, float x, float y, int32_t zAngle) {
    VxObject o{};
    o.model = model;
    o.pos[0] = x;
    o.pos[1] = y;
    o.ang[2] = zAngle;
    o.scl[0] = o.scl[1] = o.scl[2] = 1.0f;
    return o;
}

class LandDrawScene : public modeltest::ModelScene {
protected:
    void SetUp() override {
        ModelScene::SetUp();
        if (HasFatalFailure()) return;
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        // The land draws with stage light 2: a white ambient without diffuse
        // shows the models' own colours.
        ClearStageLightTables();
        const StageLight white = {{0.0f, -1.0f, 0.0f}, 0.0f, 1.0f, {1.0f, 1.0f, 1.0f}};
        SetStageLightRecord(2, &white);
        LandInitBuffers();
        LandViewCameras[0] = {{0.0f, 0.0f, 5.0f}, {0, 0, 0}};
        LandPointLightMode = 0;
    }
    void TearDown() override {
        StopLandManager();
        LandFreeBuffers();
        FreeAllTasks();
        SweepDeferredFree(1);
        ModelScene::TearDown();
    }
    // True when the pixel at view point (x, y) is clearly green (not background).
    bool GreenAt(const std::vector<uint8_t>& frame, float x, float y) const {
        int px, py;
        Project(x, y, &px, &py);
        const uint32_t c = Pixel(frame, px, py);
        return ((c >> 8) & 0xFF) > 0x40 && ((c >> 16) & 0xFF) < 0x20 && (c & 0xFF) < 0x20;
    }
    bool BlackAt(const std::vector<uint8_t>& frame, float x, float y) const {
        int px, py;
        Project(x, y, &px, &py);
        return modeltest::Near(Pixel(frame, px, py), 0xFF000000u);
    }
};

TEST_F(LandDrawScene, DrawnEntriesShowAtTheirNodesPlaceAndAngles) {
    ASSERT_NE(vxRenderDevice, nullptr);
    lowtest::LowObject<Rectangle> square(1.0f, 1.0f);
    lowtest::LowObject<Rectangle> bar(1.6f, 0.4f);  // turned a quarter turn about z: 0.4 wide, 1.6 tall
    lowtest::LowVector<VxObject> nodes = {Node(&square->model, 1.0f, 0.0f, 0), Node(&bar->model, -1.5f, 0.0f, 0x4000),
                                          Node(&square->model, 0.0f, -1.5f, 0)};
    lowtest::LowVector<LandEntry> entries(3);
    const float centres[3][2] = {{1.0f, 0.0f}, {-1.5f, 0.0f}, {0.0f, -1.5f}};
    for (int i = 0; i < 3; ++i) {
        entries[i].centreX = centres[i][0];
        entries[i].centreY = centres[i][1];
        entries[i].radius = 1.0f;
        entries[i].object = &nodes[i];
        entries[i].attributes = i == 2 ? 0u : kLandDrawn;  // the third is collided only
    }
    lowtest::LowObject<LandTable> table;
    table->entryCount = 3;
    table->visibleCount = -1;
    table->drawDistance = 1000.0f;
    table->entries = entries.data();
    ASSERT_EQ(StartLandManager(table.get()), 1);

    ClearFrame();
    LandDrawnLogCount = 0;
    LandManagerTask->display(LandManagerTask);
    EXPECT_EQ(std::vector<int>(LandDrawnLog, LandDrawnLog + LandDrawnLogCount), (std::vector<int>{0, 1}));
    const auto frame = Frame();
    struct Probe {
        float x, y;
        bool green;
    };
    const Probe probes[] = {
        {1.0f, 0.0f, true},                          // the square, moved to x = 1
        {1.3f, 0.3f, true},   {0.0f, 0.0f, false},   // where the square's model lies untranslated
        {1.7f, 0.0f, false},  {-1.5f, 0.6f, true},   // the bar stands upright after its turn
        {-1.5f, -0.6f, true}, {-2.1f, 0.0f, false},  // the unturned bar would reach here
        {0.0f, -1.5f, false},                        // the collided-only entry is not drawn
    };
    for (const Probe& p : probes) {
        if (p.green) EXPECT_TRUE(GreenAt(frame, p.x, p.y)) << "(" << p.x << ", " << p.y << ")";
        else EXPECT_TRUE(BlackAt(frame, p.x, p.y)) << "(" << p.x << ", " << p.y << ")";
    }

    // With land drawing switched off, nothing is drawn.
    LandDrawEnabled = 0;
    ClearFrame();
    LandManagerTask->display(LandManagerTask);
    const auto off = Frame();
    EXPECT_TRUE(BlackAt(off, 1.0f, 0.0f));
    EXPECT_TRUE(BlackAt(off, -1.5f, 0.6f));
    StopLandManager();  // the manager lets go of the table before its records are freed
}

TEST_F(LandDrawScene, AnimatedPieceIsDrawnPosedByItsMotionAtItsFrame) {
    // One node moved along x from -1 at frame 0 to 2 at frame 30: at frame 20
    // it stands at x = -1 + 3 x 20 / 30 = 1.
    fixture::MotionSpec spec;
    spec.frameCount = 30;
    spec.type = kVxMotionPosition;
    spec.trackInfo = 1;
    fixture::MotionTrack track;
    track.kind = fixture::KeyKind::Vector;
    track.keys = {fixture::VectorKey(0, -1.0f, 0.0f, 0.0f), fixture::VectorKey(30, 2.0f, 0.0f, 0.0f)};
    spec.nodes.push_back({track});
    fixture::RelocatedImage motion(fixture::BuildMotionImage(spec, false));
    lowtest::LowObject<Rectangle> square(1.0f, 1.0f);
    lowtest::LowObject<VxObject> node(Node(&square->model, 0.0f, 0.0f, 0));
    lowtest::LowObject<LandAnimation> animation;
    *animation = {20.0f, 0.0f, 30.0f, node.get(), motion.at<VxMotion>(0)};
    lowtest::LowObject<LandTable> table;
    table->drawDistance = 1000.0f;
    table->animationCount = 1;
    table->animations = animation.get();
    ASSERT_EQ(StartLandManager(table.get()), 1);

    ClearFrame();
    LandManagerTask->display(LandManagerTask);
    const auto frame = Frame();
    EXPECT_TRUE(GreenAt(frame, 1.0f, 0.0f));
    EXPECT_TRUE(GreenAt(frame, 1.3f, -0.3f));
    EXPECT_TRUE(BlackAt(frame, 0.0f, 0.0f));   // the node's own place
    EXPECT_TRUE(BlackAt(frame, -1.0f, 0.0f));  // where frame 0 would put it
    StopLandManager();                         // the manager lets go of the table before its records are freed
}

}  // namespace
