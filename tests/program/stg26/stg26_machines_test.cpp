// Stage 26's machines and furnishings, placed through stage 26's rows (STORE
// 65, PAINTING 66, FAN 71, MECHA 72, SHAFT 73, SPINNER 74) with stage 26's
// own models: each kind loaded by its row draws stage 26's model (by
// pixels); the motion frame, the fan's spin and STORE's body from
// stage 26's template run as stage 25's do.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/crt.h"
#include "src/boss/common/boss_land_object.h"
#include "src/land/land.h"
#include "src/object/set.h"
#include "src/stg26/stg26_machines.h"
#include "src/stagecommon/object_list.h"
#include "src/stg26/stg26.h"
#include "tests/support/colour_chunk_square.h"
#include "tests/support/scenery_scene.h"
#include "tests/support/stage_draw_scene.h"

namespace stg26_machines_test {

constexpr int kStoreRow = 65, kPaintingRow = 66, kFanRow = 71, kMechaRow = 72, kShaftRow = 73, kSpinnerRow = 74;

std::array<ObjectListRow, stg26::kStage26ObjectRows> Stage26Rows() {
    std::array<ObjectListRow, stg26::kStage26ObjectRows> rows{};
    stg26::BuildStage26ObjectRows(rows.data());
    return rows;
}

TEST(Stg26MachineRowsTest, TheRowsBindStage26sMachines) {
    const auto rows = Stage26Rows();
    struct Row {
        int index;
        TaskCallback load;
    } const expected[] = {{kStoreRow, &stg26::LoadObjectStore}, {kPaintingRow, &stg26::LoadObjectPainting},
                          {kFanRow, &stg26::LoadObjectFan},     {kMechaRow, &stg26::LoadObjectMecha},
                          {kShaftRow, &stg26::LoadObjectShaft}, {kSpinnerRow, &stg26::LoadObjectSpinner}};
    for (const Row& r : expected) EXPECT_EQ(rows[size_t(r.index)].load, r.load) << r.index;
}

// ---- By pixels: each row's kind shows stage 26's model.

constexpr uint32_t kRed = 0xE02020u, kGreen = 0x20E020u, kBlue = 0x2020E0u;

class Stg26MachinesDrawTest : public stagetest::StageDrawScene<Stg26MachineDataOverride> {
protected:
    Task* Loaded(TaskCallback load, float scaleZ) {
        Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, load, "kind");
        slot_ = SetObjectSlot{};
        slot_.flags = kSetSlotLoaded | kSetSlotActive | kSetSlotKeepLoaded;
        slot_.task = t;
        t->setEntry = &slot_;
        t->objectWork->scale = {0.0f, 0.0f, scaleZ};
        t->exec(t);
        return t;
    }
    SetObjectSlot slot_{};
};

TEST_F(Stg26MachinesDrawTest, EachRowDrawsStage26sModel) {
    using M = ChamberMachineItem;
    modeltest::ColourChunkSquare spinner{0.3f, kRed}, shaft{0.3f, kGreen}, fan{0.3f, kBlue};
    modeltest::ColourChunkSquare mecha0{0.3f, kGreen}, mecha1{0.3f, kBlue};
    stagetest::ColourQuadNode quad0{-0.3f, 0.3f, -0.3f, 0.3f, 0xE0, 0x20, 0x20};
    stagetest::ColourQuadNode quad1{-0.3f, 0.3f, -0.3f, 0.3f, 0x20, 0xE0, 0x20};
    stagetest::ColourQuadNode quad2{-0.3f, 0.3f, -0.3f, 0.3f, 0x20, 0x20, 0xE0};
    std::array<ChamberModelRow, 2> mechaRows{};
    mechaRows[0].node = &mecha0.node;
    mechaRows[1].node = &mecha1.node;
    std::array<ChamberModelRow, 3> quadRows{};
    quadRows[0].node = &quad0.node;
    quadRows[1].node = &quad1.node;
    quadRows[2].node = &quad2.node;
    Stg26MachineDataOverride[int(M::SpinnerTree)] = &spinner.node;
    Stg26MachineDataOverride[int(M::ShaftTree)] = &shaft.node;
    Stg26MachineDataOverride[int(M::FanModel)] = &fan.node;
    Stg26MachineDataOverride[int(M::MechaModels)] = mechaRows.data();
    Stg26MachineDataOverride[int(M::PaintingModels)] = quadRows.data();
    Stg26MachineDataOverride[int(M::StoreModels)] = quadRows.data();
    const auto rows = Stage26Rows();
    struct Case {
        int row;
        float scaleZ;
        uint32_t colour;
    } const cases[] = {{kSpinnerRow, 0.0f, kRed},    {kShaftRow, 0.0f, kGreen}, {kFanRow, 0.0f, kBlue},
                       {kMechaRow, 0.0f, kGreen},    {kMechaRow, 3.7f, kBlue},  {kPaintingRow, 5.0f, kBlue},
                       {kPaintingRow, 4.2f, kGreen}, {kStoreRow, 3.0f, kRed},   {kStoreRow, -4.0f, kGreen}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        SCOPED_TRACE(c.scaleZ);
        ASSERT_NE(rows[size_t(c.row)].load, nullptr);
        Task* t = Loaded(rows[size_t(c.row)].load, c.scaleZ);
        ASSERT_NE(t, nullptr);
        ASSERT_NE(t->display, nullptr);
        EXPECT_TRUE(modeltest::Near(At(Draw(t->display, t), 0.0f, 0.0f), c.colour, 24));
        FreeTask(t);
    }
}

// ---- In play

class Stg26MachinesTest : public scenerytest::SceneryScene {
protected:
    void SetUp() override {
        SceneryScene::SetUp();
        if (HasFatalFailure()) return;
        for (auto& o : Stg26MachineDataOverride) o = nullptr;
    }
    void TearDown() override {
        for (auto& o : Stg26MachineDataOverride) o = nullptr;
        SceneryScene::TearDown();
    }
    Task* Load(int row, VxAngle3 ang = {0, 0, 0}, VxVector parameters = {0.0f, 0.0f, 0.0f}) {
        const auto rows = Stage26Rows();
        Task* t = Place(rows[size_t(row)].load, {0.0f, 0.0f, 0.0f}, ang);
        if (t == nullptr) return nullptr;
        t->objectWork->scale = parameters;
        t->exec(t);
        return t;
    }
};

TEST_F(Stg26MachinesTest, TheMotionFrameAndTheFanRunFromStage26sRows) {
    for (int row : {kSpinnerRow, kShaftRow}) {
        SCOPED_TRACE(row);
        Task* t = Load(row, {0, 0, 0}, {0.0f, 150.0f, 7.0f});
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->objectWork->scale.z, 0.0f) << "the loader starts at frame 0";
        t->exec(t);
        EXPECT_FLOAT_EQ(t->objectWork->scale.z, 51.0f);  // 0 + 151 - 100
        t->objectWork->scale.z = 60.0f;
        t->exec(t);
        EXPECT_FLOAT_EQ(t->objectWork->scale.z, 0.0f);  // 211 - 100 is still past 100
        FreeTask(t);
    }
    crt::srand(31);
    const int32_t start = int32_t(std::trunc(double(crt::rand()) / 32768.0 * 65535.0));
    crt::srand(31);
    Task* fan = Load(kFanRow, {0, 0, 0x240});
    ASSERT_NE(fan, nullptr);
    EXPECT_EQ(fan->exec, &stg26::ObjectFanExec);
    EXPECT_EQ(FanSpinAngle(fan) & 0xFFFF, start & 0xFFFF);
    for (int f = 1; f <= 3; ++f) {
        fan->exec(fan);
        EXPECT_EQ(FanSpinAngle(fan) & 0xFFFF, (start + f * 0x240) & 0xFFFF);
    }
}

TEST_F(Stg26MachinesTest, TheStoreTakesItsBodyFromStage26sTemplate) {
    scenerytest::SolidSquare solid{8.0f, 20.0f, 12.0f};
    // Without stage 26's template, no body.
    Task* bare = Load(kStoreRow);
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(EntryOf(bare), nullptr);
    FreeTask(bare);
    Stg26MachineDataOverride[int(ChamberMachineItem::StoreSolid)] = &solid.node;
    player_->objectWork->pos = {300.0f, 0.0f, 0.0f};
    Task* t = Load(kStoreRow, {0x1000, 0x2000, 0x3000}, {2.0f, 0.0f, 0.0f});
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->exec, &stg26::ObjectStoreExec);
    EXPECT_EQ(t->destructor, &FreeTaskLandObject);
    LandObjectNode* n = TaskLandObject(t);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(AttributeOf(t), kStoreSolidAttributes);
    EXPECT_EQ(n->node.model.get(), solid.node.model.get());
    EXPECT_EQ(n->node.ang[0], 0x1000);
    EXPECT_EQ(n->node.ang[2], 0x3000);
    for (float s : n->node.scl) EXPECT_FLOAT_EQ(s, 3.0f);
    // Solid within 67.8 of a player, whatever the size.
    struct Step {
        float x;
        bool solid;
    } const steps[] = {{300.0f, false}, {67.5f, true}, {68.1f, false}};
    for (const Step& s : steps) {
        player_->objectWork->pos = {s.x, 0.0f, 0.0f};
        t->exec(t);
        EXPECT_EQ((t->objectWork->flags & kStoreSolidFlag) != 0, s.solid) << s.x;
    }
    FreeTask(t);
    SweepDeferredFree(1);
    EXPECT_EQ(EntryOf(t), nullptr);
}

}  // namespace stg26_machines_test
