// The walkers' shots and effects: a bullet fired on the stage's first frame
// vanishes without a burst; during its first two execs it cannot meet its
// walker; at a wall it bursts with 16 powder puffs and effect 0x200B at its
// position; the hover exhaust by height; jet puffs freeze with their player's
// bit and vanish once faded; the walker that draws a bullet.
#include "src/figure/walker/walker_shot.h"

#include <gtest/gtest.h>

#include "src/figure/commoneffect/powder.h"
#include "support/land_scene.h"
#include "support/walker_gun_scene.h"

namespace {

using namespace walkertest;

class WalkerShotTest : public WalkerGunScene {};

int CountAllLevels(TaskCallback exec) {
    int n = 0;
    for (int level = 0; level < kTaskLevelCount - 1; ++level) n += CountLevel(level, exec);
    return n;
}

TEST_F(WalkerShotTest, ABulletFiredOnTheStagesFirstFrameVanishesWithoutABurst) {
    MakeWalker(0, kWalkerIdGrimbolt);
    StageLogicFrames = 1;
    const VxVector muzzle{0, 10, 8}, velocity{0, 0, 3};
    Task* bullet = LaunchWalkerBullet(nullptr, &muzzle, &velocity);
    ASSERT_NE(bullet, nullptr);
    EXPECT_EQ(CountLevel(3, WalkerBulletExecutor), 1);
    const int powderBefore = CountAllLevels(PowderExecute);
    ExecTaskLevel(3);
    EXPECT_EQ(CountLevel(3, WalkerBulletExecutor), 0);
    EXPECT_EQ(CountAllLevels(PowderExecute), powderBefore);
    EXPECT_TRUE(Calls("soundAt").empty());

    // The same bullet on a later frame flies on.
    StageLogicFrames = 2;
    ASSERT_NE(LaunchWalkerBullet(nullptr, &muzzle, &velocity), nullptr);
    ExecTaskLevel(3);
    EXPECT_EQ(CountLevel(3, WalkerBulletExecutor), 1);
}

TEST_F(WalkerShotTest, DuringItsFirstTwoExecsABulletCannotMeetItsWalker) {
    WalkerWork* walker = MakeWalker(0, kWalkerIdGrimbolt);
    ASSERT_NE(walker, nullptr);
    // A slow bullet inside the walker's body sphere.
    const VxVector muzzle{0, 0, 1}, velocity{0, 0, 0.01f};
    Task* bullet = LaunchWalkerBullet(PlayerTasks[0], &muzzle, &velocity);
    ASSERT_NE(bullet, nullptr);
    std::vector<int> hits;
    for (int exec = 1; exec <= 3; ++exec) {
        CollisionRegister(PlayerTasks[0]);
        ExecChildTasks(PlayerTasks[0]);
        CollisionPass();
        hits.push_back(CollisionGetHitCount(bullet));
        ++StageLogicFrames;
    }
    EXPECT_EQ(hits[0], 0);
    EXPECT_EQ(hits[1], 0);
    EXPECT_GT(hits[2], 0) << "from its third exec the bullet meets the players";
}

class WalkerShotLandTest : public landtest::LandTestBase {
protected:
    void SetUp() override {
        LandTestBase::SetUp();
        fixture::LandTableSpec t;
        t.models = {landtest::WallX(-150)};
        t.entries = {landtest::Entry({-150, 50, 0}, 160, kLandSolid, 0)};
        t.visibleCount = 0;
        ASSERT_NE(StartScene(t), nullptr);
        StageEnded = 0;
        StageLogicFrames = 10;
        InstallRecorders();
        Log().clear();
        viewer_.pos = {-100, 50, 0};
        PlayerObjectWorks[0] = &viewer_;
    }
    void TearDown() override {
        PlayerObjectWorks[0] = nullptr;
        ResetWalkerCalls();
        LandTestBase::TearDown();
    }
    ObjectWork viewer_{};
};

TEST_F(WalkerShotLandTest, AtAWallABulletBurstsWithSixteenPuffsAndItsSoundWhereItIs) {
    const VxVector muzzle{-100, 50, 0}, velocity{-3, 0, 0};
    Task* bullet = LaunchWalkerBullet(nullptr, &muzzle, &velocity);
    ASSERT_NE(bullet, nullptr);
    VxVector last{};
    int powder = 0;
    bool burst = false;
    for (int i = 0; i < 40 && !burst; ++i) {
        if (bullet->objectWork != nullptr) last = bullet->objectWork->pos;
        const int before = CountLevel(3, PowderExecute);
        ExecTaskLevel(3);
        ++StageLogicFrames;
        if (!Calls("soundAt").empty()) {
            burst = true;
            powder = CountLevel(3, PowderExecute) - before;
        }
    }
    ASSERT_TRUE(burst);
    EXPECT_EQ(powder, 16);
    const auto sounds = Calls("soundAt");
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_EQ(sounds[0].a, 0x200B);
    EXPECT_FLOAT_EQ(sounds[0].at.x, last.x);
    EXPECT_FLOAT_EQ(sounds[0].at.y, last.y);
    EXPECT_FLOAT_EQ(sounds[0].at.z, last.z);
    // It stopped at the wall, not before it or through it.
    EXPECT_LT(last.x, -140.0f);
    EXPECT_GT(last.x, -156.0f);
    EXPECT_EQ(CountLevel(3, WalkerBulletExecutor), 0);
}

TEST_F(WalkerShotTest, TheHoverExhaustDependsOnTheHeightAboveTheGround) {
    MakeWalker(0, kWalkerIdGrimbolt);
    struct Case {
        float height;
        int puffs;
    } cases[] = {{25, 2}, {30, 2}, {35, 1}, {40, 1}, {45, 0}};
    for (const Case& c : cases) {
        GroundProbe probe{};
        probe.floorHeight = 5.0f;
        const VxVector at{0, 5.0f + c.height, 0};
        const int before = CountLevel(5, WalkerPuffExec);
        SpawnWalkerHoverExhaust(0, &probe, &at);
        EXPECT_EQ(CountLevel(5, WalkerPuffExec) - before, c.puffs) << "height " << c.height;
    }
}

TEST_F(WalkerShotTest, JetPuffsHoldStillWhileTheirPlayerIsFrozenAndVanishOnceFaded) {
    // No player task: a level-3 puff that the player 0 viewer keeps in range.
    ObjectWork viewer{};
    PlayerObjectWorks[0] = &viewer;
    const VxVector velocity{1, 0, 0}, at{0, 0, 0};
    SpawnWalkerJet(0, 3, &velocity, 1.0f, &at);
    ASSERT_EQ(CountLevel(3, WalkerJetExecutor), 1);
    Task* jet = TaskLevelHeads[3];
    while (jet->exec != WalkerJetExecutor) jet = jet->next;
    ParticleFreeze = 1;  // player 0's bit
    for (int i = 0; i < 5; ++i) ExecTaskLevel(3);
    EXPECT_FLOAT_EQ(jet->objectWork->pos.x, 0.0f);
    EXPECT_FLOAT_EQ(jet->objectWork->scale.x, 1.0f);
    ParticleFreeze = 2;  // another player's bit: it moves and fades by 0.25
    ExecTaskLevel(3);
    EXPECT_FLOAT_EQ(jet->objectWork->pos.x, 1.0f);
    EXPECT_FLOAT_EQ(jet->objectWork->scale.x, 0.75f);
    ExecTaskLevel(3);
    ExecTaskLevel(3);
    EXPECT_EQ(CountLevel(3, WalkerJetExecutor), 1);  // alpha 0.25
    ExecTaskLevel(3);                                // alpha 0: gone at once
    EXPECT_EQ(CountLevel(3, WalkerJetExecutor), 0);
    ParticleFreeze = 0;
    PlayerObjectWorks[0] = nullptr;
}

TEST_F(WalkerShotTest, BulletsDrawWithPlayerZerosWalkerElseTheFiringWalkerElseNone) {
    // Player 0 is a character other than a walker; player 1 is a walker.
    Task* other = CreateTaskWithWorks(kTaskWorkObject | kTaskWorkUser, 1, EmptyFunction, "other");
    ASSERT_NE(other, nullptr);
    PlayerWork plain{};
    plain.characterId = 3;
    PlayerTasks[0] = other;
    PlayerWorks[0] = &plain;
    PlayerObjectWorks[0] = other->objectWork;
    WalkerWork* second = MakeWalker(1, kWalkerIdFerrin);
    ASSERT_NE(second, nullptr);
    const VxVector muzzle{0, 10, 8}, velocity{0, 0, 3};
    Task* bullet = LaunchWalkerBullet(PlayerTasks[1], &muzzle, &velocity);
    ASSERT_NE(bullet, nullptr);
    EXPECT_EQ(WalkerShotDrawer(bullet), second);
    EXPECT_EQ(WalkerShotPlayer(bullet), 1);
    // The displays run without reading the other character's record.
    DisplayWalkerBullet(bullet);
    Task* shell = LaunchWalkerShell(PlayerTasks[1], &muzzle, &velocity);
    ASSERT_NE(shell, nullptr);
    DisplayWalkerShell(shell);

    // With player 0 a walker, player 0's walker draws player 1's bullets.
    PlayerTasks[0] = nullptr;
    PlayerWorks[0] = nullptr;
    WalkerWork* first = MakeWalker(0, kWalkerIdGrimbolt);
    EXPECT_EQ(WalkerShotDrawer(bullet), first);

    // No walker at all: nothing draws it.
    PlayerTasks[0] = nullptr;
    PlayerWorks[0] = nullptr;
    PlayerTasks[1] = nullptr;
    PlayerWorks[1] = nullptr;
    Task* loose = LaunchWalkerBullet(nullptr, &muzzle, &velocity);
    ASSERT_NE(loose, nullptr);
    EXPECT_EQ(WalkerShotDrawer(loose), nullptr);
    DisplayWalkerBullet(loose);
}

}  // namespace
