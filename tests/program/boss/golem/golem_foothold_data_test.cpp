// The footholds over the sample tree's foothold records: a player standing on
// a whole foothold finds its top as the floor, and none once it has broken
// into its 25 pieces; the platforms' solids come from their templates.
#include <gtest/gtest.h>

#include "src/boss/golem/golem.h"
#include "src/boss/golem/golem_foothold.h"
#include "src/boss/golem/o_ugokidai.h"
#include "src/land/c_colli.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/main_gc.h"
#include "src/land/land.h"
#include "src/land/land_ground.h"
#include "src/land/landcoll.h"
#include "src/kernel/memory.h"
#include "src/player/player.h"
#include "src/stagecommon/traffic.h"
#include "src/kernel/task.h"
#include "tests/support/land_scene.h"
#include "tools/fixture/sample_golem_footholds.h"

namespace {

class FootholdDataTest : public landtest::LandTestBase {
protected:
    void SetUp() override {
        LandTestBase::SetUp();
        ObjectFreezeFlag = 0;
        FootholdLookOverride = nullptr;
        fixture::PeDataModuleBuilder b;
        fixture::AddGolemFootholdData(b, 0);
        tree_.Write("resource/gd_PC/DLL/Win32/Data_DLL.dll", b.Build());
        ASSERT_EQ(LoadDataModule(), 1);
        static const CollisionShape body = {0, kShapeSphere, 0x70, 0, 0, {0, 5, 0}, 5, 0, 0, 0, 0, 0};
        player_ = CreateTaskWithWorks(kTaskWorkObject, 1, &EmptyFunction, "player");
        CollisionInit(player_, &body, 1, 0);
        PlayerObjectWorks[0] = player_->objectWork;
    }
    void TearDown() override {
        PlayerObjectWorks[0] = nullptr;
        LandTestBase::TearDown();
    }
    // The floor under a point 50 above the foothold of sector 0, after a step.
    float FloorOnSectorZero() {
        const VxVector at = GolemFootholds[0]->objectWork->pos;
        player_->objectWork->pos = {at.x, at.y + 1.0f, at.z};
        ExecTaskLevel(2);
        LandUpdateActiveLists();
        UpdateLandPolygonCache();
        return GetFloorBelow(at.x, at.y + 50.0f, at.z, nullptr);
    }
    Task* player_ = nullptr;
};

TEST_F(FootholdDataTest, AWholeFootholdIsAFloorABrokenOneIsNot) {
    CreateFootholds(0);
    ASSERT_NE(GolemFootholds[0], nullptr);
    EXPECT_EQ(LandDynamicCount, 24);
    EXPECT_NEAR(FloorOnSectorZero(), 200.0f, 0.01f);
    for (int i = 0; i < 2; ++i) {
        HitFoothold(0);
        for (int f = 0; f < 200; ++f) ExecTaskLevel(2);
    }
    EXPECT_NEAR(FloorOnSectorZero(), 170.0f, 0.01f);
    HitFoothold(0);
    ASSERT_EQ(GetFootholdLevel(0), 3);
    // The pieces of the sample tree's 25-node tree.
    int live = 0;
    for (Task* t = TaskLevelHeads[2]; t != nullptr; t = t->next) {
        if (t->exec == &BrokenPartsExec) live = BrokenPartsOf(t)->live;
        if (t->next == TaskLevelHeads[2]) break;
    }
    EXPECT_EQ(live, 25);
    EXPECT_LT(FloorOnSectorZero(), 150.0f);
    // Restored after the stage clear, it is solid again.
    RestoreBrokenFootholds();
    EXPECT_NEAR(FloorOnSectorZero(), 200.0f, 0.01f);
}

TEST_F(FootholdDataTest, APlatformsTopIsTheFloorAsItBobs) {
    CurrentStage = 64;
    const uint32_t savedFrame = GlobalFrameCounter;
    // Bob speed 0x800 (32 frames a cycle), depth 15, kind 2, width factor (0 + 1) x 1.1.
    Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, &ObjectUgokidai, "UGOKIDAI");
    t->objectWork->ang = {0x800, 0, 2};
    t->objectWork->pos = {400.0f, 100.0f, 0.0f};
    t->objectWork->scale = {0.0f, 0.0f, 15.0f};
    // The floor query reads a carrying solid where this step's movement takes
    // it: the top plus the change since the last step.
    struct Case {
        uint32_t frame;
        float top, floor;
    } cases[] = {{0, 100.0f, 100.0f}, {8, 85.0f, 70.0f}, {16, 70.0f, 55.0f}, {24, 85.0f, 100.0f}};
    for (const Case& c : cases) {
        GlobalFrameCounter = c.frame;
        player_->objectWork->pos = {400.0f, c.top + 1.0f, 0.0f};
        t->exec(t);
        LandUpdateActiveLists();
        UpdateLandPolygonCache();
        EXPECT_NEAR(t->objectWork->pos.y, c.top, 1e-3) << c.frame;
        EXPECT_NEAR(GetFloorBelow(400.0f, c.top + 30.0f, 0.0f, nullptr), c.floor, 0.01f) << c.frame;
    }
    GlobalFrameCounter = savedFrame;
}

}  // namespace
