// Common object set-up: the shared displays seen in pixels, the range check at
// set-up, the slot-clearing destructor, land objects in the dynamic collision
// list and the turned collision box with its enemy record.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "port/vx_chunk.h"
#include "port/vx_object.h"
#include "src/land/c_colli.h"
#include "src/enemy/enemy.h"
#include "src/land/land.h"
#include "src/kernel/memory.h"
#include "src/object/comobj.h"
#include "src/object/stage_lights.h"
#include "src/player/player.h"
#include "src/object/set.h"
#include "src/kernel/task.h"
#include "tests/support/low_object.h"
#include "tests/support/model_scene.h"
#include "tools/fixture/chunk_writer.h"

namespace {

using fixture::ChunkVertex;
using fixture::PolygonChunkList;
using fixture::VertexChunkList;

// A green bar w x h centred on its node, facing +z. The model and its chunk
// lists lie below 4 GiB (the model refers to them through 32-bit references);
// the bar is neither copied nor moved.
struct Bar {
    lowtest::LowVector<uint32_t> vwords;
    lowtest::LowVector<uint16_t> pwords;
    lowtest::LowObject<VxChunkModel> modelRecord;
    VxChunkModel& model = *modelRecord;
    Bar(float w, float h) {
        const float x = w / 2, y = h / 2;
        const std::vector<ChunkVertex> v = {
            {{-x, y, 0}, {0, 0, 1}}, {{-x, -y, 0}, {0, 0, 1}}, {{x, y, 0}, {0, 0, 1}}, {{x, -y, 0}, {0, 0, 1}}};
        vwords = lowtest::ToLow(VertexChunkList().Normals(0, v).Finish());
        pwords = lowtest::ToLow(
            PolygonChunkList().Material(0, 255, 0, 255).Strips(64, 0, {4}, {{0}, {1}, {2}, {3}}).Finish());
        model.vlist = reinterpret_cast<int32_t*>(vwords.data());
        model.plist = reinterpret_cast<int16_t*>(pwords.data());
    }
    Bar(const Bar&) = delete;
    Bar& operator=(const Bar&) = delete;
};

class ComObjDrawScene : public modeltest::ModelScene {
protected:
    void SetUp() override {
        ModelScene::SetUp();
        if (HasFatalFailure()) return;
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
    }
    void TearDown() override {
        FreeAllTasks();
        SweepDeferredFree(1);
        ModelScene::TearDown();
    }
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

// A bar 1.6 wide and 0.4 tall at x = 0.5, turned a quarter turn about Z and
// Y by 0 (a Z turn shows only with full rotation).
TEST_F(ComObjDrawScene, TheSharedDisplaysTurnByTheirOwnAngles) {
    ASSERT_NE(vxRenderDevice, nullptr);
    Bar bar(1.6f, 0.4f);
    VxTexlist* texlist = reinterpret_cast<VxTexlist*>(&bar);  // any non-null list: the bar has no texture
    struct Case {
        uint32_t flags;
        bool upright;
    };
    const Case cases[] = {{5, true}, {1, true}, {4, false}, {0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        Task* task = CreateTaskWithWorks(kTaskWorkObject, 2, nullptr, "OBJ");
        ASSERT_NE(task, nullptr);
        task->objectWork->pos = {0.5f, 0.0f, 0.0f};
        task->objectWork->ang = {0, 0, 0x4000};
        ObjectWork viewer{};
        PlayerObjectWorks[0] = &viewer;
        ASSERT_EQ(SetupComObject(c.flags, task, texlist, &bar.model, nullptr, 0), 1);
        EXPECT_EQ(task->display, c.upright ? &ComObjDisplay : &ComObjDisplayY);
        // Draw without the texture list (the device has none to bind).
        task->auxWork = nullptr;
        ClearFrame();
        task->display(task);
        const auto frame = Frame();
        if (c.upright) {
            EXPECT_TRUE(GreenAt(frame, 0.5f, 0.6f));
            EXPECT_TRUE(BlackAt(frame, 1.1f, 0.0f));
        } else {
            EXPECT_TRUE(GreenAt(frame, 1.1f, 0.0f));
            EXPECT_TRUE(BlackAt(frame, 0.5f, 0.6f));
        }
        FreeTask(task);  // the destructor clears the model slot: no free of the bar
        PlayerObjectWorks[0] = nullptr;
    }
}

class ComObjTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        baseHeld_ = GameBlocksHeld();
        for (ObjectWork*& w : PlayerObjectWorks) w = nullptr;
        PlayerObjectWorks[0] = &player_;
        LandInitBuffers();
    }
    void TearDown() override {
        FreeAllTasks();
        LandFreeBuffers();
        PlayerObjectWorks[0] = nullptr;
        SweepDeferredFree(1);
        EXPECT_EQ(GameBlocksHeld(), baseHeld_);
    }
    ObjectWork player_{};
    size_t baseHeld_ = 0;
};

TEST_F(ComObjTest, RangeCheckedSetUpRefusesAnObjectAlreadyOutOfRange) {
    Bar bar(1.0f, 1.0f);
    Task* task = CreateTaskWithWorks(kTaskWorkObject, 2, nullptr, "OBJ");
    task->objectWork->pos = {411.0f, 0.0f, 0.0f};  // beyond 410 without a slot
    EXPECT_EQ(SetupComObject(4, task, nullptr, &bar.model, nullptr, 0), 0);
    EXPECT_EQ(task->exec, &FreeTask);
    EXPECT_EQ(task->display, nullptr);
    Task* near = CreateTaskWithWorks(kTaskWorkObject, 2, nullptr, "OBJ");
    near->objectWork->pos = {409.0f, 0.0f, 0.0f};
    EXPECT_EQ(SetupComObject(4, near, nullptr, &bar.model, nullptr, 0), 1);
    EXPECT_EQ(near->exec, &ComObjExec);
    EXPECT_EQ(near->display, nullptr);  // no texture list: no display
    // Its exec keeps checking: once the player walks off, it unloads.
    player_.pos.x = -10.0f;
    near->exec(near);
    EXPECT_EQ(near->exec, &FreeTask);
}

TEST_F(ComObjTest, LandObjectsAreSolidFromSetUpUntilFreed) {
    struct Case {
        float radius;
        uint32_t attributes;
    };
    const Case cases[] = {{190.0f, 0x00000001u}, {90.0f, 0x20000001u}, {20.0f, 0x40000001u}, {15.0f, 0x60000001u}};
    for (const Case& c : cases) EXPECT_EQ(LandObjectAttributes(c.radius), c.attributes) << c.radius;

    // The template's node refers to the collision model through a 32-bit reference.
    lowtest::LowObject<LandCollisionModel> modelRecord;
    LandCollisionModel& model = *modelRecord;
    model.centre = {0.0f, 10.0f, 0.0f};
    model.radius = 50.0f;
    LandTemplate templ{};
    templ.object.model = &model;
    templ.object.flags = 0x3 | 0x40;
    templ.object.scl[0] = templ.object.scl[1] = templ.object.scl[2] = 1.0f;
    templ.word = 0x1234;
    Task* task = CreateTaskWithWorks(kTaskWorkObject, 2, nullptr, "LAND");
    task->objectWork->pos = {100.0f, 0.0f, 0.0f};
    task->objectWork->ang = {0x1000, 0x4000, 0x2000};
    const int16_t before = LandDynamicCount;
    ASSERT_EQ(SetupLandObject(task, nullptr, nullptr, nullptr, 0, &templ, 0), 1);
    EXPECT_EQ(LandDynamicCount, before + 1);
    const auto* record = reinterpret_cast<const LandObjectRecord*>(task->userWork);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->object.flags, 0x50u);  // bits 0 and 1 dropped, bit 4 set
    EXPECT_EQ(record->word, 0x1234u);
    EXPECT_EQ(record->object.ang[0], 0);  // Y only without full rotation
    EXPECT_EQ(record->object.ang[1], 0x4000);
    EXPECT_EQ(record->attributes, 0x40000001u);
    EXPECT_FLOAT_EQ(record->worldCentre.x, 100.0f);
    EXPECT_FLOAT_EQ(record->worldCentre.y, 10.0f);
    EXPECT_EQ(task->exec, &LandObjectExec);
    FreeTask(task);
    EXPECT_EQ(LandDynamicCount, before);  // no longer solid at once
}

TEST_F(ComObjTest, ACollisionBoxIsTurnedAndCarriesAnEnemyRecord) {
    Task* parent = CreateTaskWithWorks(kTaskWorkObject, 2, nullptr, "PARENT");
    parent->objectWork->pos = {5.0f, 2.0f, -7.0f};
    const VxAngle3 quarter = {0, 0x4000, 0};
    const VxVector size = {10.0f, 5.0f, 20.0f};
    Task* box = CreateChildCollisionBox(parent, &quarter, &size);
    ASSERT_NE(box, nullptr);
    EXPECT_NEAR(box->objectWork->scale.x, 20.0f, 1e-4f);
    EXPECT_NEAR(box->objectWork->scale.y, 5.0f, 1e-4f);
    EXPECT_NEAR(box->objectWork->scale.z, 10.0f, 1e-4f);
    // 30 units along the turned -Z: a quarter turn about Y takes -Z to -X.
    EXPECT_NEAR(box->objectWork->pos.x, 5.0f - 30.0f, 1e-3f);
    EXPECT_NEAR(box->objectWork->pos.y, 2.0f, 1e-4f);
    EXPECT_NEAR(box->objectWork->pos.z, -7.0f, 1e-3f);
    EXPECT_EQ(box->objectWork->kind, 23);
    EXPECT_NE(box->objectWork->collision, nullptr);
    EXPECT_NE(GetEnemyWork(box), nullptr);
    EXPECT_EQ(GetEnemyWork(box)->groupId, 0xFF);
    // A velocity-work slot that holds anything else is no enemy record.
    Task* other = CreateTaskWithWorks(kTaskWorkObject | kTaskWorkVelocity, 2, nullptr, "OTHER");
    EXPECT_EQ(GetEnemyWork(other), nullptr);
    EXPECT_EQ(GetEnemyWork(parent), nullptr);
    FreeTask(parent);  // frees the box and its record with it
}

}  // namespace

namespace {

// A stage light seen in pixels: a white quad facing the camera, lit by light 0
// from behind the camera through the light's colour, with no ambient.
TEST_F(ComObjDrawScene, TheStageLightColoursAModel) {
    ASSERT_NE(vxRenderDevice, nullptr);
    ClearStageLightTables();
    StageLights[5] = {{0.0f, 0.0f, -1.0f}, 1.0f, 0.0f, {1.0f, 0.0f, 0.0f}};  // red, travelling toward -z
    StageLightOverrides[6] = {{0.0f, 0.0f, -1.0f}, {0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.0f}, 1u, {0, 0}};  // blue
    struct Case {
        int32_t slot;
        uint32_t expected;
    };
    const Case cases[] = {{5, 0xFFFF0000u}, {6, 0xFF0000FFu}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slot);
        modeltest::ColourQuad quad(255, 255, 255);
        ClearFrame();
        SetStageLight(c.slot);
        vxPushMatrix();
        vxDrawChunkModel(&quad.model);
        vxPopMatrix();
        const auto frame = Frame();
        int px, py;
        Project(0.0f, 0.0f, &px, &py);
        EXPECT_TRUE(modeltest::Near(Pixel(frame, px, py), c.expected, 24)) << std::hex << Pixel(frame, px, py);
    }
    VxActiveLightMask = 0;
}

}  // namespace
