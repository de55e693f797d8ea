// Stage 7's objects drawn, by pixels: the wheel's frame and its wheel turned
// by the spin angle about its node; the kiln's door until it swings open;
// the board's picture chosen by scale x; the torch's flame frame from the
// frame counter, drawn with fog off and the blend bits put back; a plain box
// for each object whose model the data lacks.
#include <gtest/gtest.h>

#include <cstdint>
#include <list>
#include <vector>

#include "port/vx_chunk.h"
#include "port/vx_dlist.h"
#include "port/vx_mesh.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "src/land/land.h"
#include "src/object/set.h"
#include "src/stg07/cart_torch.h"
#include "src/stg07/kiln_board.h"
#include "src/stg07/objects_data.h"
#include "src/stg07/wheel.h"
#include "tests/support/effect_scene.h"
#include "tests/support/low_object.h"
#include "tests/support/model_scene.h"
#include "tools/fixture/model_writer.h"

namespace {

// A node over a mesh quad of one colour, at `at`.
struct ObjectsQuadNode {
    modeltest::ColourMeshQuad quad;
    lowtest::LowObject<VxObject> nodeRecord;
    VxObject& node = *nodeRecord;
    ObjectsQuadNode(float x0, float x1, float y0, float y1, uint8_t r, uint8_t g, uint8_t b, VxVector at = {0, 0, 0})
        : quad(x0, x1, y0, y1, r, g, b) {
        node.model = &quad.model;
        node.pos[0] = at.x;
        node.pos[1] = at.y;
        node.pos[2] = at.z;
        node.scl[0] = node.scl[1] = node.scl[2] = 1.0f;
    }
};

// A node over a chunk quad (half size 0.4 at z = 0) in white, textured with
// texture 0 of the current list.
struct ObjectsTexturedQuadNode {
    lowtest::LowVector<uint32_t> vwords;
    lowtest::LowVector<uint16_t> pwords;
    lowtest::LowObject<VxChunkModel> modelRecord;
    lowtest::LowObject<VxObject> nodeRecord;
    VxChunkModel& model = *modelRecord;
    VxObject& node = *nodeRecord;
    ObjectsTexturedQuadNode() {
        const float w = 0.4f;
        vwords = lowtest::ToLow(fixture::VertexChunkList()
                                    .Normals(0, {{{-w, w, 0}, {0, 0, 1}},
                                                 {{-w, -w, 0}, {0, 0, 1}},
                                                 {{w, w, 0}, {0, 0, 1}},
                                                 {{w, -w, 0}, {0, 0, 1}}})
                                    .Finish());
        pwords = lowtest::ToLow(fixture::PolygonChunkList()
                                    .Material(255, 255, 255, 255)
                                    .Texture(0)
                                    .Strips(65, 0, {4}, {{0, 0, 0}, {1, 0, 255}, {2, 255, 0}, {3, 255, 255}})
                                    .Finish());
        model.vlist = reinterpret_cast<int32_t*>(vwords.data());
        model.plist = reinterpret_cast<int16_t*>(pwords.data());
        node.model = &model;
        node.scl[0] = node.scl[1] = node.scl[2] = 1.0f;
    }
    // The texture number of the quad's texture chunk (its low 14 bits).
    int32_t TextureNumber() const { return pwords[std::size_t(Find()) + 1] & 0x3FFF; }
    int Find() const {
        for (std::size_t i = 0; i < pwords.size(); ++i)
            if ((pwords[i] & 0xFF) == 8) return int(i);
        return -1;
    }
};

class ObjectsDrawTest : public effecttest::EffectDrawScene {
protected:
    void SetUp() override {
        EffectDrawScene::SetUp();
        if (HasFatalFailure()) return;
        vxClearDisplayListCache();
        VxMeshPassMask = 3;
        VxMeshTranslucentVertexColor = 0;
        LandInitBuffers();
        savedStage_ = CurrentStage;
        CurrentStage = 7;
        HideObjectsMode = 0;
        CurrentViewportIndex = 0;
        for (auto& o : Stg07ObjectDataOverride) o = nullptr;
    }
    void TearDown() override {
        for (auto& o : Stg07ObjectDataOverride) o = nullptr;
        CurrentStage = savedStage_;
        FreeAllTasks();
        SweepDeferredFree(1);
        LandFreeBuffers();
        EffectDrawScene::TearDown();
    }
    void Supply(Stg07ObjectItem item, const void* record) { Stg07ObjectDataOverride[int(item)] = record; }
    uint32_t At(const std::vector<uint8_t>& frame, float x, float y) const {
        int px = 0, py = 0;
        Project(x, y, &px, &py);
        return Pixel(frame, px, py) & 0x00FFFFFFu;
    }
    // A placed task whose slot keeps it loaded, run through its load.
    Task* Load(TaskCallback load, VxVector pos, VxAngle3 ang = {0, 0, 0}) {
        Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, load, "stage 7 object");
        t->objectWork->pos = pos;
        t->objectWork->ang = ang;
        SetObjectSlot& slot = slots_.emplace_back();
        slot.flags = kSetSlotKeepLoaded | kSetSlotLoaded | kSetSlotActive;
        slot.task = t;
        t->setEntry = &slot;
        t->exec(t);
        return t;
    }
    std::vector<uint8_t> Draw() {
        ClearFrame();
        DisplayTaskList(TaskLevelHeads[2]);
        return Frame();
    }
    int16_t savedStage_ = 0;
    std::list<SetObjectSlot> slots_;
};

bool ObjectsIsRed(uint32_t c) { return modeltest::Near(c, 0xFF0000u, 8); }
bool ObjectsIsGreen(uint32_t c) { return modeltest::Near(c, 0x00FF00u, 8); }
bool ObjectsIsBlack(uint32_t c) { return modeltest::Near(c, 0u, 8); }

// The frame draws at the placement; the wheel at its node, turned about x by
// the spin angle: flat to the camera at 0, edge-on at a quarter turn.
TEST_F(ObjectsDrawTest, WheelTurnsAboutItsNode) {
    ObjectsQuadNode base(-0.9f, -0.3f, -0.3f, 0.3f, 255, 0, 0);
    ObjectsQuadNode wheel(0.3f, 0.9f, 0.6f, 1.0f, 0, 255, 0, {0.0f, -0.5f, 0.0f});
    Supply(Stg07ObjectItem::WheelBase, &base.node);
    Supply(Stg07ObjectItem::WheelTurn, &wheel.node);
    Task* t = Load(&MitoolLoad, {0, 0, 0});
    ASSERT_EQ(t->display, &MitoolDisplay);
    t->objectWork->spare = 0;
    auto frame = Draw();
    EXPECT_TRUE(ObjectsIsRed(At(frame, -0.6f, 0.0f))) << std::hex << At(frame, -0.6f, 0.0f);
    EXPECT_TRUE(ObjectsIsGreen(At(frame, 0.6f, 0.3f))) << std::hex << At(frame, 0.6f, 0.3f);
    t->objectWork->spare = 0x4000;
    frame = Draw();
    EXPECT_TRUE(ObjectsIsRed(At(frame, -0.6f, 0.0f)));
    EXPECT_TRUE(ObjectsIsBlack(At(frame, 0.6f, 0.3f))) << std::hex << At(frame, 0.6f, 0.3f);
}

// The kiln's door hangs at its node; once open (0x4200) it has swung away.
TEST_F(ObjectsDrawTest, KilnDoorSwingsOpen) {
    ObjectsQuadNode body(-0.9f, -0.3f, -0.3f, 0.3f, 255, 0, 0);
    ObjectsQuadNode door(-0.3f, 0.3f, 0.0f, 0.5f, 0, 255, 0, {0.6f, -0.2f, 0.0f});
    Supply(Stg07ObjectItem::KilnBody, &body.node);
    Supply(Stg07ObjectItem::KilnDoor, &door.node);
    Task* t = Load(&MikilnLoad, {0, 0, 0});
    ASSERT_EQ(t->display, &MikilnDisplay);
    auto frame = Draw();
    EXPECT_TRUE(ObjectsIsRed(At(frame, -0.6f, 0.0f)));
    EXPECT_TRUE(ObjectsIsGreen(At(frame, 0.6f, 0.1f))) << std::hex << At(frame, 0.6f, 0.1f);
    t->objectWork->nextAction = kKilnOpening;
    t->objectWork->spare = kKilnDoorOpen;
    frame = Draw();
    EXPECT_TRUE(ObjectsIsRed(At(frame, -0.6f, 0.0f)));
    EXPECT_TRUE(ObjectsIsBlack(At(frame, 0.6f, 0.1f))) << std::hex << At(frame, 0.6f, 0.1f);
}

// The board shows picture |scale x| mod 3 of its three: 4.0 the second,
// -2.0 the third, 0 and a scale beyond the integer range the first.
TEST_F(ObjectsDrawTest, BoardShowsThePictureOfScaleX) {
    LoadEffectPack("objects_board", {{"board_a", 0xFFFF0000u}, {"board_b", 0xFF00FF00u}, {"board_c", 0xFF0000FFu}},
                   93000);
    ObjectsTexturedQuadNode picture;
    Supply(Stg07ObjectItem::BoardPicture, &picture.node);
    Supply(Stg07ObjectItem::BoardPictureTexlist, &list_);
    struct Case {
        float scale;
        uint32_t colour;
        int32_t texture;
    } const cases[] = {{4.0f, 0x00FF00u, 1}, {-2.0f, 0x0000FFu, 2}, {0.0f, 0xFF0000u, 0}, {1.0e10f, 0xFF0000u, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale);
        Task* t = Load(&MiinfoLoad, {0, 0, 0});
        t->objectWork->scale = {c.scale, 1.0f, 1.0f};
        const auto frame = Draw();
        EXPECT_EQ(picture.TextureNumber(), c.texture);
        EXPECT_TRUE(modeltest::Near(At(frame, 0.0f, 0.0f), c.colour, 12)) << std::hex << At(frame, 0.0f, 0.0f);
        FreeAllTasks();
        SweepDeferredFree(1);
    }
}

// The torch's flame shows frame (counter & 15) of its sixteen at the torch,
// added to what lies behind it, with fog off while it draws (and on again
// after) and the material blend bits left at 0x94000000.
TEST_F(ObjectsDrawTest, TorchFlameFrameFromTheCounter) {
    std::vector<effecttest::SolidTexture> frames;
    for (int i = 0; i < 16; ++i) {
        const uint32_t colour = i == 3 ? 0xFF00FF00u : (i == 2 ? 0xFF0000FFu : 0xFF400000u);
        frames.push_back({"m_torch" + std::string(i < 9 ? "0" : "") + std::to_string(i + 1), colour});
    }
    LoadEffectPack("objects_torch", frames, 93100);
    Supply(Stg07ObjectItem::TorchFlameTexlist, &list_);
    Task* t = Load(&MilumpLoad, {0, 0, -20});
    ASSERT_EQ(t->sortedDisplay, &MilumpFlameDisplay);
    vxFogSettings.enable = 1;
    struct Case {
        uint32_t counter;
        uint32_t colour;
    } const cases[] = {{3, 0x00FF00u}, {18, 0x0000FFu}, {35, 0x00FF00u}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.counter);
        StageFrameCounter = c.counter;
        ClearFrame();
        t->sortedDisplay(t);
        const auto frame = Frame();
        EXPECT_TRUE(modeltest::Near(At(frame, 0.0f, 0.0f), c.colour, 12)) << std::hex << At(frame, 0.0f, 0.0f);
        EXPECT_EQ(vxFogSettings.enable, 1);
        ASSERT_NE(vxRenderState, nullptr);
        EXPECT_EQ(vxRenderState->materialB & 0xFC000000u, 0x94000000u);
    }
    // Additive: a second flame on the first doubles frame 0's 0x40 red.
    Task* second = Load(&MilumpLoad, {0, 0, -20});
    StageFrameCounter = 0;
    ClearFrame();
    t->sortedDisplay(t);
    auto frame = Frame();
    EXPECT_TRUE(modeltest::Near(At(frame, 0.0f, 0.0f), 0x400000u, 12)) << std::hex << At(frame, 0.0f, 0.0f);
    ClearFrame();
    t->sortedDisplay(t);
    second->sortedDisplay(second);
    frame = Frame();
    EXPECT_TRUE(modeltest::Near(At(frame, 0.0f, 0.0f), 0x800000u, 12)) << std::hex << At(frame, 0.0f, 0.0f);
    vxFogSettings.enable = 0;
}

// Without their models in the data each object draws a plain box.
TEST_F(ObjectsDrawTest, MissingModelsDrawPlainBoxes) {
    const TaskCallback loads[] = {&MitoolLoad, &MitruckLoad, &MilumpLoad, &MikilnLoad,
                                  &MiinfoLoad, &CmdoorLoad,  &SignLoad};
    int index = 0;
    for (TaskCallback load : loads) {
        SCOPED_TRACE(index++);
        Task* t = Load(load, {0.0f, -5.0f, -20.0f});
        ASSERT_NE(t->display, nullptr);
        const auto frame = Draw();
        EXPECT_FALSE(ObjectsIsBlack(At(frame, 0.0f, 0.0f))) << std::hex << At(frame, 0.0f, 0.0f);
        FreeAllTasks();
        SweepDeferredFree(1);
    }
}

}  // namespace
