// Hit stars, dizzy stars and puffs: the burst's start point, speed and
// lifetime, the dizzy stars' circle and end, the puffs' colours, lives and
// owner, and a star drawn off-screen.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/crt.h"
#include "src/land/c_colli.h"
#include "src/figure/commoneffect/crash_star.h"
#include "src/figure/commoneffect/powder.h"
#include "src/kernel/game_flow.h"
#include "src/land/land.h"
#include "src/kernel/memory.h"
#include "src/player/player.h"
#include "src/player/playerload.h"
#include "src/figure/vantu/vantu.h"
#include "src/kernel/sequence.h"
#include "src/kernel/task.h"
#include "tests/support/model_scene.h"

namespace {

std::vector<Task*> TasksNamed(const char* name) {
    std::vector<Task*> out;
    for (Task* head : TaskLevelHeads) {
        if (head == nullptr) continue;
        Task* t = head;
        do {
            if (t->name != nullptr && std::string(t->name) == name && t->exec != FreeTask) out.push_back(t);
            t = t->next;
        } while (t != nullptr && t != head);
    }
    return out;
}

class HitStarsTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        InitPlayerCommon();
        CurrentStage = 10;
        StageEnded = 0;
        ResetGravity();
        CollisionResetAll();
        crt::srand(7);
        ASSERT_NE(LoadVantu(0), nullptr);
        PlayerObjectWorks[0]->pos = {10, 20, 30};
    }
    void TearDown() override {
        FreeAllTasks();
        for (int p = 0; p < kPlayerSlotCount; ++p) ReleasePlayerWork(p);
        FreePlayerCommon();
        SweepDeferredFree(1);
        CurrentStage = 0;
    }
};

TEST_F(HitStarsTest, SixCrashStarsStartAtOnePointMoveTwoAFrameAndEndOnTheirEleventhFrame) {
    ObjectWork* po = PlayerObjectWorks[0];
    VxVector centre{};
    CollisionShapeCenter(po, &po->collision->shapes[0], &centre);
    CreateCrashStars(0);
    std::vector<Task*> stars = TasksNamed("CrashStar");
    ASSERT_EQ(stars.size(), 6u);
    for (Task* s : stars) {
        EXPECT_EQ(s->objectWork->pos.x, centre.x);
        EXPECT_EQ(s->objectWork->pos.y, centre.y);
        EXPECT_EQ(s->objectWork->pos.z, centre.z);
        EXPECT_EQ(s->objectWork->ang.y % 2048, 0);  // one of 32 directions
        EXPECT_LE(s->objectWork->kind, 1);
    }
    std::vector<VxVector> last;
    for (Task* s : stars) last.push_back(s->objectWork->pos);
    for (int frame = 1; frame <= 10; ++frame) {
        ExecTaskLevel(3);
        ASSERT_EQ(TasksNamed("CrashStar").size(), 6u) << frame;
        for (size_t i = 0; i < stars.size(); ++i) {
            const VxVector& p = stars[i]->objectWork->pos;
            const float dx = p.x - last[i].x, dy = p.y - last[i].y, dz = p.z - last[i].z;
            EXPECT_NEAR(std::sqrt(dx * dx + dy * dy + dz * dz), 2.0f, 1e-4) << frame;
            last[i] = p;
            EXPECT_EQ(stars[i]->objectWork->ang.z, frame * 0x1000);
        }
    }
    ExecTaskLevel(3);  // the 11th frame
    EXPECT_TRUE(TasksNamed("CrashStar").empty());
}

TEST_F(HitStarsTest, NoStarsForAPlayerWithoutAnObjectWork) {
    CreateCrashStars(1);
    CreateCrashStars(-1);
    EXPECT_TRUE(TasksNamed("CrashStar").empty());
}

TEST_F(HitStarsTest, DizzyStarsCircleTheHeadWhileTheTimerRuns) {
    PlayerWorks[0]->viewRemapTimer = 5;
    PlayerWorks[0]->draw.nodes[kPlayerHeadNode] = {1, 2, 3};
    CreateConfuStars(0);
    CreateConfuStars(0);
    std::vector<Task*> stars = TasksNamed("ConfuStar");
    ASSERT_EQ(stars.size(), 6u);
    for (Task* s : stars) EXPECT_EQ(s->display, nullptr);
    ExecTaskLevel(3);
    for (Task* s : stars) {
        const VxVector& p = s->objectWork->pos;
        EXPECT_NEAR(p.y, 5.0f, 1e-5);  // 3 above the head point
        EXPECT_NEAR(std::hypot(p.x - 1.0f, p.z - 3.0f), 3.0f, 1e-4);
        EXPECT_EQ(s->display, DisplayStar);
    }
    PlayerWorks[0]->viewRemapTimer = 0;
    ExecTaskLevel(3);
    EXPECT_TRUE(TasksNamed("ConfuStar").empty());
}

TEST_F(HitStarsTest, PuffsTakeTheStagesColoursAndLives) {
    const VxVector at{0, 0, 0}, vel{0, 0, 0};
    CreatePowder(&at, 0, &vel, 0);
    EXPECT_TRUE(TasksNamed("PowderExecute").empty());
    struct Case {
        int16_t stage;
        uint32_t colour[4];
        int16_t life[4];
    } const cases[] = {
        {3, {0xFF046010u, 0xFF008010u, 0xFF046010u, 0xFF003000u}, {14, 30, 14, 60}},
        {52, {0xFFE0E0E0u, 0xFFD8D8F0u, 0xFFE0E0E0u, 0xFFE0D8E8u}, {44, 60, 44, 90}},
        {10, {0xFFFF9060u, 0xFFFF9070u, 0xFFFF9060u, 0xFFFFA090u}, {14, 30, 14, 60}},
    };
    for (const Case& c : cases) {
        FreeObjectTasks();
        CurrentStage = c.stage;
        CreatePowder(&at, 4, &vel, 0);
        std::vector<Task*> puffs = TasksNamed("PowderExecute");
        ASSERT_EQ(puffs.size(), 4u);
        for (int i = 0; i < 4; ++i) {
            const auto* r = reinterpret_cast<PowderRecord*>(puffs[i]->userWork);
            EXPECT_EQ(r->colour, c.colour[i]) << c.stage << " " << i;
            EXPECT_EQ(r->life, c.life[i]) << c.stage << " " << i;
            EXPECT_LE(std::fabs(r->position.x), 0.25f);
        }
    }
}

TEST_F(HitStarsTest, PuffLivesItsFramesAndEndsWithItsOwner) {
    const VxVector at{0, 0, 0}, vel{0, 0, 0};
    CreatePowder(&at, 1, &vel, 0);  // life 14
    for (int frame = 1; frame <= 14; ++frame) {
        ExecTaskLevel(3);
        ASSERT_EQ(TasksNamed("PowderExecute").size(), 1u) << frame;
    }
    ExecTaskLevel(3);
    EXPECT_TRUE(TasksNamed("PowderExecute").empty());

    CreatePowder(&at, 2, &vel, 0);
    ObjectWork* owner = PlayerObjectWorks[0];
    PlayerObjectWorks[0] = nullptr;  // the owner left
    ExecTaskLevel(3);
    EXPECT_TRUE(TasksNamed("PowderExecute").empty());
    PlayerObjectWorks[0] = owner;
}

TEST_F(HitStarsTest, FlashesLiveThreeFramesSparksAndBurstsOne) {
    const VxVector dir{0, 0, 1}, at{1, 2, 3};
    CreateGunfireFlash(&dir, &at);
    CreateGunfireSpark(&dir, &at);
    CreateGunfireBurst(&at);
    std::vector<Task*> flashes = TasksNamed("GunfireExecute");
    ASSERT_EQ(flashes.size(), 3u);
    for (Task* t : flashes) {
        EXPECT_GE(t->objectWork->scale.x, 0.5f);
        EXPECT_LT(t->objectWork->scale.x, 1.2f);
    }
    EXPECT_EQ(flashes[2]->objectWork->kind, 4);
    EXPECT_LE(flashes[0]->objectWork->kind, 3);
    // Drawn once before the first exec: the flash survives two execs (three
    // frames shown), the spark and the burst none.
    ExecTaskLevel(3);
    EXPECT_EQ(TasksNamed("GunfireExecute").size(), 1u);
    ExecTaskLevel(3);
    EXPECT_EQ(TasksNamed("GunfireExecute").size(), 1u);
    ExecTaskLevel(3);
    EXPECT_TRUE(TasksNamed("GunfireExecute").empty());
}

TEST_F(HitStarsTest, WaveRibbonsFadeForSevenFramesAndFollowTheirOwner) {
    PlayerWorks[0]->draw.nodes[kPlayerLimbNodeA] = {10, 0, 0};
    PlayerWorks[0]->draw.nodes[kPlayerLimbNodeB] = {-10, 0, 0};
    PlayerWorks[0]->draw.nodes[kPlayerBodyNode] = {0, 10, 0};
    CreateWaves(0);
    std::vector<Task*> waves = TasksNamed("WaveExecute");
    ASSERT_EQ(waves.size(), 2u);
    const auto* a = reinterpret_cast<WaveRecord*>(waves[0]->userWork);
    const auto* b = reinterpret_cast<WaveRecord*>(waves[1]->userWork);
    EXPECT_EQ(a->a0.x, 10.0f);
    EXPECT_EQ(b->a0.x, -10.0f);
    EXPECT_FLOAT_EQ(a->b0.x, 7.0f);  // 0.7 limb + 0.3 body
    EXPECT_FLOAT_EQ(a->b0.y, 3.0f);
    const uint32_t alphas[7] = {0xE0, 0xC1, 0xA2, 0x83, 0x64, 0x45, 0x26};
    for (int frame = 0; frame < 7; ++frame) {
        ExecTaskLevel(3);
        ASSERT_EQ(TasksNamed("WaveExecute").size(), 2u) << frame;
        EXPECT_EQ(a->colour >> 24, alphas[frame]) << frame;
    }
    ExecTaskLevel(3);  // age 8
    EXPECT_TRUE(TasksNamed("WaveExecute").empty());
}

class StarDrawTest : public modeltest::ModelScene {};

TEST_F(StarDrawTest, StarsDrawYellowAndOrangeFacingTheCamera) {
    InstallAllocatorTable();
    struct Case {
        uint8_t colour;
        uint32_t want;
    } const cases[] = {{1, 0xFFFFFF00u}, {0, 0xFFFF7F00u}};
    for (const Case& c : cases) {
        ClearFrame();
        Task* t = CreateTaskWithWorks(kTaskWorkObject, 3, nullptr, "CrashStar");
        ASSERT_NE(t, nullptr);
        t->objectWork->kind = c.colour;
        t->objectWork->pos = {0, 0, 0};
        DisplayStar(t);
        const auto frame = Frame();
        int px, py;
        Project(0.0f, 0.0f, &px, &py);  // the centre
        EXPECT_TRUE(modeltest::Near(Pixel(frame, px, py), c.want, 4)) << std::hex << Pixel(frame, px, py);
        Project(0.05f, 0.8f, &px, &py);  // inside the top point
        EXPECT_TRUE(modeltest::Near(Pixel(frame, px, py), c.want, 4)) << std::hex << Pixel(frame, px, py);
        Project(0.9f, 1.0f, &px, &py);  // between two points
        EXPECT_TRUE(modeltest::Near(Pixel(frame, px, py), 0xFF000000u)) << std::hex << Pixel(frame, px, py);
        FreeTask(t);
    }
    FreeAllTasks();
    SweepDeferredFree(1);
}

}  // namespace
