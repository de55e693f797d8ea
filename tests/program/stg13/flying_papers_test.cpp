// The flying papers' effect on its own: a spawn's random tumble and life, a
// paper landing slowly comes to rest and fades, the effect's end frees every
// paper.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/crt.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/stagecommon/flying_papers.h"
#include "src/stagecommon/stage_execs.h"

namespace {

class FlyingPapersTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        baseHeld_ = GameBlocksHeld();
    }
    void TearDown() override {
        FreeAllTasks();
        SweepDeferredFree(1);
        EXPECT_EQ(FlyingPaperTask(), nullptr);
        EXPECT_EQ(GameBlocksHeld(), baseHeld_);
    }
    size_t baseHeld_ = 0;
};

// Without a spin vector each paper tumbles its own way: whole angle units
// within (random - 0.5) x 0.1, 0.06 and 0.05 degrees times 182.04445 (at
// most 9, 5 and 4 units from 0); its life is 80 to 85 and it starts with
// the spawn flags and full alpha, its velocity as given.
TEST_F(FlyingPapersTest, ASpawnWithoutSpinTumblesWithinItsBounds) {
    crt::srand(12345);
    const VxVector start{0.0f, 50.0f, 0.0f};
    const VxAngle3 angles{0, 0x4000, 0};
    bool differ = false;
    float first = 0.0f;
    for (int i = 0; i < 200; ++i) {
        const VxVector v{(crt::Rand01() - 0.5f) * 0.38f, 1.2f, 0.0f};
        SpawnFlyingPaper(&start, &angles, 0.0f, &v, nullptr, nullptr, nullptr);
        const FlyingPaper* p = FlyingPaperList();
        ASSERT_NE(p, nullptr);
        EXPECT_LE(std::fabs(p->spin[0]), 9.0f);
        EXPECT_LE(std::fabs(p->spin[1]), 5.0f);
        EXPECT_LE(std::fabs(p->spin[2]), 4.0f);
        for (float s : p->spin) EXPECT_EQ(s, std::trunc(s));
        EXPECT_GE(p->life, 80);
        EXPECT_LE(p->life, 85);
        EXPECT_EQ(p->flags, 0x601);
        EXPECT_EQ(p->alpha, 1.0f);
        EXPECT_EQ(p->velocity.x, v.x);
        EXPECT_EQ(p->velocity.y, 1.2f);
        EXPECT_EQ(p->angle[1], 0x4000);
        if (i == 0) first = p->spin[0];
        else if (p->spin[0] != first) differ = true;
    }
    EXPECT_TRUE(differ);
    EXPECT_EQ(FlyingPaperCount(), 200);
    ASSERT_NE(FlyingPaperTask(), nullptr);
    EXPECT_STREQ(FlyingPaperTask()->name, "EfKtPaper3DExec");
}

// A paper that reaches the floor falling slower than 0.1 stops at once: no
// bounce, no spin, and its alpha falls by 1/15 a frame; one landing faster
// bounces back at 0.6 of its speed.
TEST_F(FlyingPapersTest, ASlowLandingRestsAndFades) {
    FlyingPaper slow{};
    slow.position = {0.0f, 0.05f, 0.0f};
    slow.velocity = {1.0f, -0.08f, 0.0f};
    slow.spin[0] = 3.0f;
    slow.alpha = 1.0f;
    slow.life = 50;
    EXPECT_TRUE(StepFlyingPaper(&slow));
    EXPECT_EQ(slow.position.y, 0.0f);
    EXPECT_EQ(slow.velocity.y, 0.0f);
    EXPECT_FLOAT_EQ(slow.velocity.x, 1.0f * 0.99f * 0.6f);
    EXPECT_EQ(slow.spin[0], 0.0f);
    EXPECT_FLOAT_EQ(slow.alpha, 1.0f - 1.0f / 15.0f);
    // It keeps fading where it lies: gone within 16 frames in all.
    int frames = 1;
    while (StepFlyingPaper(&slow) && frames < 40) ++frames;
    ++frames;
    EXPECT_LE(frames, 16);
    EXPECT_GE(frames, 15);
    EXPECT_EQ(slow.position.y, 0.0f);

    FlyingPaper fast{};
    fast.position = {0.0f, 0.5f, 0.0f};
    fast.velocity = {0.0f, -1.0f, 0.0f};
    fast.spin[1] = 2.0f;
    fast.alpha = 1.0f;
    fast.life = 50;
    EXPECT_TRUE(StepFlyingPaper(&fast));
    EXPECT_FLOAT_EQ(fast.velocity.y, 0.6f);
    EXPECT_EQ(fast.alpha, 1.0f);
    EXPECT_FLOAT_EQ(fast.spin[1], 2.0f * 0.6f * 0.99f);
}

// Freeing the effect's task frees every paper; the next spawn makes a new task.
TEST_F(FlyingPapersTest, FreeingTheEffectFreesEveryPaper) {
    const size_t before = GameBlocksHeld();
    const VxVector start{0.0f, 10.0f, 0.0f}, v{0.0f, 1.0f, 0.0f}, spin{1.0f, 2.0f, 3.0f};
    const VxAngle3 angles{};
    for (int i = 0; i < 8; ++i) SpawnFlyingPaper(&start, &angles, 0.0f, &v, &spin, nullptr, nullptr);
    EXPECT_EQ(FlyingPaperList()->spin[2], 3.0f);
    Task* effect = FlyingPaperTask();
    ASSERT_NE(effect, nullptr);
    EXPECT_GT(GameBlocksHeld(), before);
    FreeTask(effect);
    SweepDeferredFree(1);
    EXPECT_EQ(FlyingPaperTask(), nullptr);
    EXPECT_EQ(FlyingPaperList(), nullptr);
    EXPECT_EQ(GameBlocksHeld(), before);
    SpawnFlyingPaper(&start, &angles, 0.0f, &v, nullptr, nullptr, nullptr);
    EXPECT_NE(FlyingPaperTask(), nullptr);
    EXPECT_EQ(FlyingPaperCount(), 1);
}

}  // namespace
