// The solid scenery's drawing, by pixels: a model object at its placement,
// also when the dynamic list was full; stage 7's displays skipped in a hidden
// viewport, stage 6's not; the plain box of a missing model; the drum until it
// is removed; the spinner's turning part; the lit wall piece; the gravestone's
// swinging part.
#include <gtest/gtest.h>

#include <cstdint>
#include <list>
#include <vector>

#include "port/vx_dlist.h"
#include "port/vx_math.h"
#include "port/vx_mesh.h"
#include "port/vx_object.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "src/land/land.h"
#include "src/object/set.h"
#include "src/stagecommon/model_colli.h"
#include "src/stagecommon/scenery_data.h"
#include "src/stagecommon/scenery_drums.h"
#include "src/stagecommon/scenery_walls.h"
#include "tests/support/low_object.h"
#include "tests/support/model_scene.h"

namespace {

// A node over a mesh quad of one colour, at (x, y, z).
struct SceneryQuadNode {
    modeltest::ColourMeshQuad quad;
    lowtest::LowObject<VxObject> nodeRecord;
    VxObject& node = *nodeRecord;
    SceneryQuadNode(float x0, float x1, float y0, float y1, uint8_t r, uint8_t g, uint8_t b, VxVector at = {0, 0, 0})
        : quad(x0, x1, y0, y1, r, g, b) {
        node.model = &quad.model;
        node.pos[0] = at.x;
        node.pos[1] = at.y;
        node.pos[2] = at.z;
        node.scl[0] = node.scl[1] = node.scl[2] = 1.0f;
    }
};

class SceneryDrawTest : public modeltest::ModelScene {
protected:
    void SetUp() override {
        ModelScene::SetUp();
        if (HasFatalFailure()) return;
        vxClearDisplayListCache();
        VxMeshPassMask = 3;
        VxMeshTranslucentVertexColor = 0;
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        LandInitBuffers();
        savedStage_ = CurrentStage;
        CurrentStage = 6;
        HideObjectsMode = 0;
        CurrentViewportIndex = 0;
        for (auto& o : SceneryDataOverride) o = nullptr;
    }
    void TearDown() override {
        for (auto& o : SceneryDataOverride) o = nullptr;
        HideObjectsMode = 0;
        CurrentStage = savedStage_;
        FreeAllTasks();
        SweepDeferredFree(1);
        LandFreeBuffers();
        ModelScene::TearDown();
    }
    uint32_t At(const std::vector<uint8_t>& frame, float x, float y) const {
        int px = 0, py = 0;
        Project(x, y, &px, &py);
        return Pixel(frame, px, py) & 0x00FFFFFFu;
    }
    // A placed task whose slot keeps it loaded, run through its load.
    Task* Load(TaskCallback load, VxVector pos, VxAngle3 ang = {0, 0, 0}) {
        Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, load, "scenery");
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

bool IsSceneryRed(uint32_t c) { return modeltest::Near(c, 0xFF0000u, 8); }
bool IsSceneryGreen(uint32_t c) { return modeltest::Near(c, 0x00FF00u, 8); }
bool IsSceneryBlack(uint32_t c) { return modeltest::Near(c, 0u, 8); }

// A model object draws its model at its placement, turned by its angles.
TEST_F(SceneryDrawTest, ModelObjectDrawsAtItsPlacement) {
    SceneryQuadNode model(0.2f, 1.0f, -0.3f, 0.3f, 255, 0, 0);
    SceneryDataOverride[int(SceneryItem::MoasibaModel)] = &model.node;
    struct Case {
        VxVector pos;
        int32_t angleY;
        float x, y;  // where the quad's middle lands
    } const cases[] = {{{0, 0, 0}, 0, 0.6f, 0.0f}, {{0, 1, 0}, 0, 0.6f, 1.0f}, {{0, 0, 0}, 0x8000, -0.6f, 0.0f}};
    for (const Case& c : cases) {
        Task* t = Load(&ObjectMoasiba, c.pos, {0, c.angleY, 0});
        const auto* w = reinterpret_cast<const ModelColliWork*>(t->velocityWork);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->drawModel, &model.quad.model);
        const auto frame = Draw();
        EXPECT_TRUE(IsSceneryRed(At(frame, c.x, c.y))) << std::hex << At(frame, c.x, c.y);
        EXPECT_TRUE(IsSceneryBlack(At(frame, -c.x, c.y))) << std::hex << At(frame, -c.x, c.y);
        FreeAllTasks();
    }
}

// With the dynamic list full the object is not solid but still drawn.
TEST_F(SceneryDrawTest, FullListStillDrawn) {
    static VxObject fillers[kLandDynamicMax];
    for (VxObject& f : fillers) ASSERT_EQ(AddDynamicCollision(0x1u, nullptr, &f), 0);
    modeltest::ColourMeshQuad quad(-0.5f, 0.5f, -0.5f, 0.5f, 255, 0, 0);
    lowtest::LowObject<LandCollisionModel> landModel;
    landModel->radius = 5.0f;
    lowtest::LowObject<VxObject> solid;
    solid->model = landModel.get();
    solid->scl[0] = solid->scl[1] = solid->scl[2] = 1.0f;
    Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, &EmptyFunction, "full");
    t->objectWork->nextAction = 1;  // no range test: no viewer in this scene
    ModelColliInit(t, solid.get(), nullptr, &quad.model, ModelColliDisplay::kStage6);
    ASSERT_EQ(reinterpret_cast<const ModelColliWork*>(t->velocityWork)->entered, 0);
    const auto frame = Draw();
    EXPECT_TRUE(IsSceneryRed(At(frame, 0.0f, 0.0f))) << std::hex << At(frame, 0.0f, 0.0f);
}

// Stage 7's displays draw nothing in a viewport whose objects are hidden;
// stage 6's has no such test.
TEST_F(SceneryDrawTest, HiddenViewportSkipsStageSevenDisplays) {
    modeltest::ColourMeshQuad quad(-0.5f, 0.5f, -0.5f, 0.5f, 255, 0, 0);
    struct Case {
        ModelColliDisplay display;
        uint8_t hide;
        int32_t viewport;
        bool drawn;
    } const cases[] = {
        {ModelColliDisplay::kPlain, 3, 0, false},    {ModelColliDisplay::kLandStyle, 1, 0, false},
        {ModelColliDisplay::kLandStyle, 1, 1, true}, {ModelColliDisplay::kPlain, 2, 1, false},
        {ModelColliDisplay::kStage6, 3, 0, true},    {ModelColliDisplay::kPlain, 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.display) << " hide " << int(c.hide) << " vp " << c.viewport);
        Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, &EmptyFunction, "model");
        t->objectWork->nextAction = 1;  // no range test: no viewer in this scene
        ModelColliInit(t, nullptr, nullptr, &quad.model, c.display);
        HideObjectsMode = c.hide;
        CurrentViewportIndex = c.viewport;
        ClearFrame();
        const uint32_t flagsBefore = VxDrawFlags;
        t->display(t);
        EXPECT_EQ(VxDrawFlags, flagsBefore);  // the control bits cleared after the draw
        const auto frame = Frame();
        EXPECT_EQ(IsSceneryRed(At(frame, 0.0f, 0.0f)), c.drawn) << std::hex << At(frame, 0.0f, 0.0f);
        HideObjectsMode = 0;
        CurrentViewportIndex = 0;
        FreeTask(t);
    }
}

// A model the data lacks: a plain box stands in.
TEST_F(SceneryDrawTest, MissingModelDrawsThePlainBox) {
    const TaskCallback loads[] = {&ObjectMoasiba, &ObjectPumWall, &DrumLoad, &SpinnerLoad, &GraveStoneLoad};
    for (TaskCallback load : loads) {
        Load(load, {0.0f, -5.0f, -20.0f});
        const auto frame = Draw();
        EXPECT_FALSE(IsSceneryBlack(At(frame, 0.0f, 0.0f))) << std::hex << At(frame, 0.0f, 0.0f);
        FreeAllTasks();
    }
}

// The drum draws its model turned by angle y until it is removed.
TEST_F(SceneryDrawTest, DrumDrawnUntilRemoved) {
    SceneryQuadNode model(0.2f, 1.0f, -0.3f, 0.3f, 255, 0, 0);
    SceneryDataOverride[int(SceneryItem::DrumModel)] = &model.node;
    Task* drum = Load(&DrumLoad, {0, 0, 0}, {0, 0x8000, 3});
    auto frame = Draw();
    EXPECT_TRUE(IsSceneryRed(At(frame, -0.6f, 0.0f))) << std::hex << At(frame, -0.6f, 0.0f);
    EXPECT_TRUE(IsSceneryBlack(At(frame, 0.6f, 0.0f)));
    drum->objectWork->character = 1;  // bursting: still drawn
    frame = Draw();
    EXPECT_TRUE(IsSceneryRed(At(frame, -0.6f, 0.0f)));
    for (int i = 0; i < 6; ++i) {
        ExecTaskLevel(2);
        SweepDeferredFree(0);
    }
    frame = Draw();
    EXPECT_TRUE(IsSceneryBlack(At(frame, -0.6f, 0.0f))) << std::hex << At(frame, -0.6f, 0.0f);
}

// The spinner: its base at the placement, its turning part at the part's node
// turned about z by the turning angle (half a turn: right to left).
TEST_F(SceneryDrawTest, SpinnerTurnsItsTopPart) {
    SceneryQuadNode base(-0.1f, 0.1f, -1.0f, -0.6f, 0, 255, 0);
    SceneryQuadNode turn(0.2f, 1.0f, -0.2f, 0.2f, 255, 0, 0, {0.0f, 0.5f, 0.0f});
    SceneryDataOverride[int(SceneryItem::SpinnerBase)] = &base.node;
    SceneryDataOverride[int(SceneryItem::SpinnerTurn)] = &turn.node;
    Task* t = Load(&SpinnerLoad, {0, 0, 0});
    struct Case {
        uint16_t angle;
        float x;
    } const cases[] = {{0, 0.6f}, {0x8000, -0.6f}};
    for (const Case& c : cases) {
        t->objectWork->spare = c.angle;
        const auto frame = Draw();
        EXPECT_TRUE(IsSceneryGreen(At(frame, 0.0f, -0.8f))) << std::hex << At(frame, 0.0f, -0.8f);
        EXPECT_TRUE(IsSceneryRed(At(frame, c.x, 0.5f))) << c.angle << std::hex << " " << At(frame, c.x, 0.5f);
        EXPECT_TRUE(IsSceneryBlack(At(frame, -c.x, 0.5f))) << c.angle;
    }
}

// The wall piece and the gravestone draw their meshes where they stand; the
// gravestone's swinging part at its node, turned by the sway about z.
TEST_F(SceneryDrawTest, WallAndGravestoneDrawTheirParts) {
    SceneryQuadNode wall(-0.5f, 0.5f, -0.5f, 0.5f, 255, 0, 0);
    SceneryDataOverride[int(SceneryItem::WallModel)] = &wall.node;
    Load(&ObjectPumWall, {0.0f, 0.0f, 0.0f});
    auto frame = Draw();
    EXPECT_TRUE(IsSceneryRed(At(frame, 0.0f, 0.0f))) << std::hex << At(frame, 0.0f, 0.0f);
    FreeAllTasks();

    SceneryQuadNode base(-0.2f, 0.2f, -1.0f, -0.5f, 0, 255, 0);
    SceneryQuadNode swing(-0.1f, 0.1f, 0.0f, 0.9f, 255, 0, 0, {0.0f, 0.0f, 0.0f});
    SceneryDataOverride[int(SceneryItem::GraveBase0)] = &base.node;
    SceneryDataOverride[int(SceneryItem::GraveSwing0)] = &swing.node;
    Task* grave = Load(&GraveStoneLoad, {0, 0, 0});
    // Phase and frame at a quarter period: 3 degrees to the left at the top
    // (about z, +x turns toward +y).
    grave->objectWork->spare = 0;
    const uint32_t savedFrame = StageFrameCounter;
    StageFrameCounter = 32;
    frame = Draw();
    StageFrameCounter = savedFrame;
    EXPECT_TRUE(IsSceneryGreen(At(frame, 0.0f, -0.8f))) << std::hex << At(frame, 0.0f, -0.8f);
    EXPECT_TRUE(IsSceneryRed(At(frame, 0.0f, 0.3f))) << std::hex << At(frame, 0.0f, 0.3f);
    // The tip has moved off the vertical by 0.85 x tan 3 degrees = 0.045.
    EXPECT_TRUE(IsSceneryRed(At(frame, -0.1f, 0.85f))) << std::hex << At(frame, -0.1f, 0.85f);
    EXPECT_TRUE(IsSceneryBlack(At(frame, 0.095f, 0.85f))) << std::hex << At(frame, 0.095f, 0.85f);
}

}  // namespace
