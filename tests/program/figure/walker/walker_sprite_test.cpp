// The walkers' trails and sprites, drawn off-screen: a trail segment runs from
// its start to its end point in the trail colour, brighter at the far end;
// at its last frame it has all but faded; the upgraded look is white; a puff
// whose texture entry lies past a short WALKTEX draws untextured.
#include "src/figure/walker/walker_sprite.h"

#include <gtest/gtest.h>

#include <cstring>

#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/kernel/memory.h"
#include "src/player/player.h"
#include "src/kernel/task.h"
#include "support/model_scene.h"
#include "tests/support/low_object.h"

namespace {

class WalkerSpriteTest : public modeltest::ModelScene {
protected:
    void SetUp() override {
        ModelScene::SetUp();
        if (HasFatalFailure()) return;
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        std::memset(&walker_, 0, sizeof walker_);
        walker_.player.playerNumber = 0;
        walker_.player.characterId = kWalkerIdGrimbolt;
        task_ = CreateTaskWithWorks(kTaskWorkObject, 1, GrimboltWalker, "GrimboltWalker");
        ASSERT_NE(task_, nullptr);
        task_->userWork = reinterpret_cast<TaskUserWork*>(&walker_);
        PlayerTasks[0] = task_;
        PlayerWorks[0] = &walker_.player;
        PlayerObjectWorks[0] = task_->objectWork;
    }
    void TearDown() override {
        if (task_ != nullptr) task_->userWork = nullptr;  // the record is the test's
        PlayerTasks[0] = nullptr;
        PlayerWorks[0] = nullptr;
        PlayerObjectWorks[0] = nullptr;
        FreeAllTasks();
        SweepDeferredFree(1);
        ModelScene::TearDown();
    }
    // The trail task just made (the newest of level 3).
    static Task* NewestTrail() {
        Task* head = TaskLevelHeads[3];
        return head != nullptr ? head->prev : nullptr;
    }
    std::vector<uint8_t> Draw(Task* task) {
        ClearFrame();
        task->display3(task);
        return Frame();
    }
    uint32_t At(const std::vector<uint8_t>& frame, float x, float y) const {
        int px = 0, py = 0;
        Project(x, y, &px, &py);
        return Pixel(frame, px, py) & 0xFFFFFFu;
    }
    // An ARGB colour blended over black with its own alpha.
    static uint32_t OverBlack(uint32_t argb) {
        const uint32_t a = argb >> 24;
        uint32_t out = 0;
        for (int shift = 0; shift < 24; shift += 8) out |= (((argb >> shift) & 0xFF) * a / 255) << shift;
        return out;
    }

    WalkerWork walker_;
    Task* task_ = nullptr;
};

TEST_F(WalkerSpriteTest, ATrailSegmentRunsFromItsStartToItsEndBrighterAtTheFarEnd) {
    const VxVector from{-1.5f, 0, 0}, to{1.5f, 0, 0};
    SpawnWalkerTrail(0, &from, &to);
    Task* trail = NewestTrail();
    ASSERT_NE(trail, nullptr);
    ASSERT_EQ(trail->exec, WalkerTrailExec);
    const auto frame = Draw(trail);  // frame 0: far end entry 0, near end entry 1
    EXPECT_TRUE(modeltest::Near(At(frame, 1.45f, 0.1f), OverBlack(0xFFCF9F76u), 8))
        << std::hex << At(frame, 1.45f, 0.1f);
    EXPECT_TRUE(modeltest::Near(At(frame, -1.45f, 0.1f), OverBlack(0xEFCF9F76u), 8))
        << std::hex << At(frame, -1.45f, 0.1f);
    // Nothing beyond its two ends, nor far above it.
    EXPECT_EQ(At(frame, 1.9f, 0.1f), 0u);
    EXPECT_EQ(At(frame, -1.9f, 0.1f), 0u);
    EXPECT_EQ(At(frame, 0.0f, 1.0f), 0u);
}

TEST_F(WalkerSpriteTest, AtItsLastFrameATrailHasAllButFaded) {
    const VxVector from{-1.5f, 0, 0}, to{1.5f, 0, 0};
    SpawnWalkerTrail(0, &from, &to);
    Task* trail = NewestTrail();
    ASSERT_NE(trail, nullptr);
    int drawn = 0;
    std::vector<uint8_t> last;
    while (trail->exec == WalkerTrailExec) {
        WalkerTrailExec(trail);
        if (trail->exec != WalkerTrailExec || trail->userWork == nullptr) break;
        last = Draw(trail);
        ++drawn;
    }
    EXPECT_EQ(drawn, 14);
    // Far end entry 14 (alpha 0x1F), near end entry 15 (alpha 0).
    EXPECT_TRUE(modeltest::Near(At(last, 1.45f, 0.1f), OverBlack(0x1FCF9F76u), 6)) << std::hex << At(last, 1.45f, 0.1f);
    EXPECT_TRUE(modeltest::Near(At(last, -1.45f, 0.1f), 0u, 3)) << std::hex << At(last, -1.45f, 0.1f);
}

TEST_F(WalkerSpriteTest, TheUpgradedLookIsWhite) {
    walker_.player.upgrades = kPlayerUpgradeScientistWalkerPowerGun;
    const VxVector from{-1.5f, 0, 0}, to{1.5f, 0, 0};
    SpawnWalkerTrail(0, &from, &to);
    Task* trail = NewestTrail();
    ASSERT_NE(trail, nullptr);
    const auto frame = Draw(trail);
    EXPECT_TRUE(modeltest::Near(At(frame, 1.45f, 0.1f), OverBlack(0xFFEFFFFFu), 8))
        << std::hex << At(frame, 1.45f, 0.1f);
}

TEST_F(WalkerSpriteTest, APuffPastTheEndOfAShortWalkTexDrawsUntextured) {
    // A WALKTEX of three entries: the small puff's entries 5-12 are past it.
    lowtest::LowVector<VxTexName> names(3);  // list entries lie below 4 GiB
    VxTexlist shortList{names.data(), 3};
    walker_.commonTexlist = &shortList;
    const VxVector at{0, 0, 0}, still{0, 0, 0};
    Task* puff = SpawnWalkerPuff(0, kWalkTexSmallPuff, 0.02f, &at, &still);
    ASSERT_NE(puff, nullptr);
    const auto frame = Draw(puff);
    // A white square of half width 16 x 0.02 = 0.32 at the point.
    EXPECT_TRUE(modeltest::Near(At(frame, 0.0f, 0.0f), 0xFFFFFFu, 8)) << std::hex << At(frame, 0.0f, 0.0f);
    EXPECT_TRUE(modeltest::Near(At(frame, 0.25f, 0.25f), 0xFFFFFFu, 8));
    EXPECT_EQ(At(frame, 0.45f, 0.0f), 0u);
    walker_.commonTexlist = nullptr;
}

}  // namespace
