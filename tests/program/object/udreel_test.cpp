// The hanging reel: the two ends read from the scales (swapped when X is the
// larger), the handle that cannot be taken for 61 frames after a load or a
// release, the rider hanging below the handle by his kind, the throw at scale
// Z + 1.1 turned by the heading and the tilt, the spring that stops the handle
// at -5 above the reel, the stage's end dropping a rider without a throw, the
// cable's sound while it moves, and the reel's solid from the data's land box.
#include "src/object/o_udreel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "src/kernel/game_flow.h"
#include "src/kernel/memory.h"
#include "src/kernel/sequence.h"
#include "src/kernel/task.h"
#include "src/land/c_colli.h"
#include "src/object/set.h"
#include "src/player/player.h"
#include "src/player/playerload.h"
#include "src/sound/sound.h"
#include "tests/support/land_scene.h"
#include "tools/fixture/common_object_data.h"
#include "tools/fixture/pe_writer.h"
#include "tests/support/plain_sound_table.h"

namespace {

constexpr float kReelTestPi = 3.14159265358979f;
constexpr float kReelTestY = 100.0f;

PlayerVelocity* ReelRiderVelocity(int p) { return PlayerVelocityOf(PlayerVelocityWorks[p]); }

int ReelPlaying(int32_t effect) {
    int n = 0;
    for (const SoundChannel& c : SoundChannels)
        if ((c.state & kChannelUsed) != 0 && c.effect == effect) ++n;
    return n;
}

class UdReelTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        InitPlayerCommon();
        CollisionResetAll();
        sound_.Start({1});
        CurrentStage = 5;
        TwoPlayerMode = 0;
        DemoMode = 0;
        StageEnded = 0;
        std::memset(&slot_, 0, sizeof slot_);
        slot_.flags = kSetSlotActive | kSetSlotLoaded;
        slot_.unloadRangeSquared = kSetUnloadRangeSquared;
    }
    void TearDown() override {
        FreeAllTasks();
        for (int p = 0; p < kPlayerSlotCount; ++p) ReleasePlayerWork(p);
        FreePlayerCommon();
        SweepDeferredFree(1);
        sound_.Stop();
        StageEnded = 0;
        CurrentStage = 0;
    }
    void Player(uint8_t kind) {
        ASSERT_NE(LoadTestCharacter(0, kind, "TestPlayer"), nullptr);
        PlayerObjectWorks[0]->pos = {300.0f, 0.0f, 0.0f};  // away from the handle
    }
    Task* Reel(VxVector scale, int32_t angleX = 0, int32_t heading = 0, int32_t tilt = 0) {
        Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, &ObjectUdReel, "UDREEL");
        t->objectWork->pos = {0.0f, kReelTestY, 0.0f};
        t->objectWork->ang = {angleX, heading, tilt};
        t->objectWork->scale = scale;
        t->setEntry = &slot_;
        return t;
    }
    // One logic step: the objects, then the collision pass with the player
    // registered when it touches.
    void Step(bool touching) {
        ExecTaskLevel(2);
        if (touching && PlayerTasks[0] != nullptr) CollisionRegister(PlayerTasks[0]);
        CollisionPass();
        SweepDeferredFree(0);
    }
    // The player put at the handle of a reel whose cable is `length` long.
    static void AtHandle(float length) {
        PlayerObjectWorks[0]->pos = {0.0f, kReelTestY - (length + 8.0f) - 3.5f - 6.0f, 0.0f};
    }
    // Steps with the player at the handle until he is taken: the step's
    // number, or -1 within the limit.
    int StepsUntilHeld(Task* reel, int limit) {
        for (int i = 1; i <= limit; ++i) {
            AtHandle(UdReelWorkOf(reel)->length);
            Step(true);
            if ((reel->objectWork->action & kReelHeld) != 0) return i;
        }
        return -1;
    }

    SetObjectSlot slot_{};
    soundtest::PlainSoundTables sound_;
};

TEST_F(UdReelTest, TheScalesGiveTheEndsAndTheAngleXBitTheStartingEnd) {
    // Hi = 20 x the smaller scale, Lo = 20 x (the larger + 1).
    struct Case {
        VxVector scale;
        int32_t angleX;
        float length;
        uint8_t state;
    } const cases[] = {
        {{3.0f, 1.0f, 0.0f}, 0, 20.0f, kReelStateRestingHigh},
        {{3.0f, 1.0f, 0.0f}, 1, 80.0f, kReelStateRestingLow},
        {{1.0f, 3.0f, 0.0f}, 0, 20.0f, kReelStateRestingHigh},
        {{1.0f, 3.0f, 0.0f}, 0x101, 80.0f, kReelStateRestingLow},
        {{0.0f, 2.0f, 0.0f}, 0, 0.0f, kReelStateRestingHigh},
        {{0.0f, 2.0f, 0.0f}, 1, 60.0f, kReelStateRestingLow},
        {{2.5f, 2.5f, 0.0f}, 0x100, 50.0f, kReelStateRestingHigh},
    };
    Player(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.scale.x << "," << c.scale.y << " x " << c.angleX);
        Task* t = Reel(c.scale, c.angleX);
        Step(false);  // the load
        const UdReelWork* r = UdReelWorkOf(t);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->length, c.length);
        EXPECT_EQ(t->objectWork->nextAction, c.state);
        EXPECT_EQ(r->floor, kReelNoFloor);
        Step(false);
        Step(false);
        EXPECT_EQ(r->length, c.length);  // resting
        // The handle: a sphere of radius 8, class 4, its centre 1 below the
        // handle point (o + 8 + 3.5 below the reel).
        ASSERT_NE(t->objectWork->collision, nullptr);
        EXPECT_EQ(t->objectWork->collision->collisionClass, 4);
        EXPECT_EQ(t->objectWork->collision->shapes[0].a, 8.0f);
        EXPECT_FLOAT_EQ(t->objectWork->collision->shapes[0].centre.y, -(c.length + 8.0f) - 3.5f - 1.0f);
        FreeTask(t);
    }
}

TEST_F(UdReelTest, TheHandleCannotBeTakenFor61FramesAfterTheLoadOrARelease) {
    Player(0);
    Task* t = Reel({1.0f, 3.0f, 2.0f});
    Step(false);  // the load
    // Disabled while the count (0 on the first frame) is below 61, counting
    // up: the first 61 frames. The 62nd registers it enabled, and its pass's
    // touch is read on the 63rd.
    ResetSoundCallRecord();
    EXPECT_EQ(StepsUntilHeld(t, 100), 63);
    EXPECT_EQ(SoundCallCount("Vibrate"), 1);  // the grab's rumble
    EXPECT_EQ(PlayerObjectWorks[0]->nextAction, 20);
    EXPECT_EQ(t->objectWork->spare, 0);
    // Not in the hanging action: let go as soon as the cable moves (state 4,
    // letting down), thrown the frame after.
    Step(true);  // state 3 -> 4
    EXPECT_EQ(t->objectWork->nextAction, kReelStateLettingDown);
    Step(true);  // moving: the release is asked
    EXPECT_NE(t->objectWork->action & kReelReleasing, 0);
    EXPECT_EQ(SoundCallCount("Vibrate"), 2);  // the release's
    Step(true);                               // thrown
    EXPECT_EQ(t->objectWork->action & (kReelHeld | kReelReleasing), 0);
    // The same wait after the release, counted from the throw's frame (its
    // count starts at 0 there): 60 more disabled frames, then the touch.
    EXPECT_EQ(StepsUntilHeld(t, 100), 62);
}

TEST_F(UdReelTest, ARiderHangsBelowTheHandleByHisKindEasedTowardTheCable) {
    struct Case {
        uint8_t kind;
        float hang;
    } const cases[] = {{0, 16.3f}, {1, 16.3f}, {6, 35.0f}, {7, 34.8f}, {13, 34.5f}, {2, 16.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.kind));
        Player(c.kind);
        Task* t = Reel({1.0f, 3.0f, 2.0f});  // resting high: o = 20
        Step(false);
        ASSERT_GT(StepsUntilHeld(t, 100), 0);
        PlayerObjectWorks[0]->action = kReelHangAction;
        PlayerObjectWorks[0]->pos.x = 4.0f;
        PlayerObjectWorks[0]->pos.z = -2.0f;
        PlayerObjectWorks[0]->ang = {100, 0x8000 - 0x1000, 200};
        Step(true);  // the first held frame: state 3 with o = Hi = 20
        const ObjectWork* P = PlayerObjectWorks[0];
        EXPECT_FLOAT_EQ(P->pos.y, kReelTestY - 28.0f - 3.5f - c.hang);
        EXPECT_FLOAT_EQ(P->pos.x, 4.0f * 0.35f);
        EXPECT_FLOAT_EQ(P->pos.z, -2.0f * 0.35f);
        // Turned by trunc(0.35 x 0x1000) toward the reel's back, level.
        EXPECT_EQ(P->ang.y, 0x8000 - 0x1000 + 1433);
        EXPECT_EQ(P->ang.x, 0);
        EXPECT_EQ(P->ang.z, 0);
        EXPECT_EQ(t->objectWork->character, 0);
        FreeAllTasks();
        ReleasePlayerWork(0);
        SweepDeferredFree(1);
    }
}

TEST_F(UdReelTest, TheThrowHasTheSpeedScaleZPlusOnePointOneTurnedByHeadingAndTilt) {
    struct Case {
        int32_t heading, tilt;
        float speed;  // scale Z
    } const cases[] = {{0, -0x3400, 2.0f}, {0, 0, 2.0f}, {0x4000, 0, 2.0f}, {0x2000, 0x1000, 4.5f}};
    VxVector horizontal[4] = {};
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(index);
        Player(0);
        Task* t = Reel({1.0f, 3.0f, c.speed}, 0, c.heading, c.tilt);
        Step(false);
        ASSERT_GT(StepsUntilHeld(t, 100), 0);
        Step(true);  // 3 -> 4
        Step(true);  // the release asked
        ReelRiderVelocity(0)->velocity = {0.0f, 0.0f, 0.0f};
        Step(true);  // thrown
        const VxVector v = ReelRiderVelocity(0)->velocity;
        const float s = c.speed + 1.1f;
        const float tilt = float(c.tilt + 0x3400) * 2.0f * kReelTestPi / 65536.0f;
        EXPECT_NEAR(std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z), s, 1e-4f);
        EXPECT_NEAR(v.y, s * std::cos(tilt), 1e-4f);
        EXPECT_NEAR(std::sqrt(v.x * v.x + v.z * v.z), s * std::fabs(std::sin(tilt)), 1e-4f);
        EXPECT_EQ(PlayerObjectWorks[0]->ang.y, (0x8000 - c.heading) & 0xFFFF);
        horizontal[index++] = {v.x, 0.0f, v.z};
        FreeAllTasks();
        ReleasePlayerWork(0);
        SweepDeferredFree(1);
    }
    // Headings a quarter turn apart throw at right angles.
    EXPECT_NEAR(horizontal[1].x * horizontal[2].x + horizontal[1].z * horizontal[2].z, 0.0f, 1e-3f);
    EXPECT_GT(std::fabs(horizontal[1].x) + std::fabs(horizontal[1].z), 2.9f);
}

TEST_F(UdReelTest, WithTheHighEndAtZeroTheSpringStopsTheHandleFiveAboveTheReel) {
    Player(6);
    Task* t = Reel({0.0f, 2.0f, 0.0f}, 1);  // Hi 0, Lo 60, starting low
    Step(false);
    ASSERT_GT(StepsUntilHeld(t, 100), 0);
    const UdReelWork* r = UdReelWorkOf(t);
    float lowest = 1000.0f;
    bool wound = false;
    for (int i = 0; i < 300; ++i) {
        PlayerObjectWorks[0]->action = kReelHangAction;
        Step(true);
        lowest = std::fmin(lowest, r->length);
        wound = wound || t->objectWork->nextAction == kReelStateWindingUp;
        // The rider hangs from the handle point, o + 8 below the reel.
        ASSERT_NEAR(PlayerObjectWorks[0]->pos.y, kReelTestY - (r->length + 8.0f) - 3.5f - 35.0f, 1e-4f) << i;
    }
    EXPECT_TRUE(wound);
    EXPECT_EQ(lowest, -5.0f);
    EXPECT_NEAR(r->length, 0.0f, 0.5f);  // springing round Hi, ridden on
    EXPECT_NE(t->objectWork->action & kReelHeld, 0);
    // Let go: back down to Lo 60 once it is empty (angle X bit 0).
    PlayerObjectWorks[0]->action = 0;
    Step(false);  // the release asked
    Step(false);  // thrown; the empty handle is set to Hi and let down
    EXPECT_EQ(t->objectWork->nextAction, kReelStateLettingDown);
    for (int i = 0; i < 100; ++i) Step(false);
    EXPECT_EQ(t->objectWork->nextAction, kReelStateRestingLow);
    EXPECT_EQ(r->length, 60.0f);
}

TEST_F(UdReelTest, TheStagesEndDropsTheRiderWithoutAThrow) {
    Player(0);
    Task* t = Reel({1.0f, 3.0f, 2.0f});
    Step(false);
    ASSERT_GT(StepsUntilHeld(t, 100), 0);
    Step(true);  // 3 -> 4
    Step(true);  // the release asked
    ASSERT_NE(t->objectWork->action & kReelReleasing, 0);
    StageEnded = 1;
    ReelRiderVelocity(0)->velocity = {0.0f, 0.0f, 0.0f};
    Step(true);
    EXPECT_EQ(t->objectWork->action & (kReelHeld | kReelReleasing), 0);
    EXPECT_EQ(ReelRiderVelocity(0)->velocity.y, 0.0f);
    EXPECT_EQ(ReelRiderVelocity(0)->velocity.x, 0.0f);
}

TEST_F(UdReelTest, TheCableSoundsWhileItMovesAndTheReelUnloadsOnlyWhileEmpty) {
    Player(0);
    Task* t = Reel({1.0f, 3.0f, 2.0f});
    Step(false);
    ASSERT_GT(StepsUntilHeld(t, 100), 0);
    PlayerObjectWorks[0]->action = kReelHangAction;
    Step(true);  // 3 -> 4
    EXPECT_EQ(ReelPlaying(kReelCableSound), 0);
    Step(true);  // letting down
    EXPECT_EQ(ReelPlaying(kReelCableSound), 1);
    // Held far away: kept; the rider is brought back under the handle.
    PlayerObjectWorks[0]->pos = {0.0f, 0.0f, 5000.0f};
    Step(true);
    EXPECT_EQ(t->exec, &UdReelExec);
    EXPECT_NEAR(PlayerObjectWorks[0]->pos.z, 5000.0f * 0.35f, 1e-2f);
}

// ---- The reel's solid, from the sample data's land box ----

class ReelSolidTest : public landtest::LandTestBase {
protected:
    void SetUp() override {
        LandTestBase::SetUp();
        StartLandManager(nullptr);
        LandCollisionEnabled = 1;
        fixture::PeDataModuleBuilder b;
        fixture::AddCommonObjectData(b, fixture::SampleCommonObjectData());
        tree_.Write("resource/gd_PC/DLL/Win32/Data_DLL.dll", b.Build());
        ASSERT_EQ(LoadDataModule(), 1);
        // Player 1: a task with a body sphere, not run.
        Task* body = CreateTaskWithWorks(kTaskWorkObject, 1, EmptyFunction, "FakePlayer");
        ASSERT_NE(body, nullptr);
        CollisionShape sphere{};
        sphere.form = kShapeSphere;
        sphere.a = 3.0f;
        ASSERT_EQ(CollisionInit(body, &sphere, 1, 0), 1);
        player_ = body->objectWork;
        player_->pos = {0, 0, 0};
        PlayerObjectWorks[0] = player_;
    }
    void TearDown() override {
        PlayerObjectWorks[0] = nullptr;
        LandTestBase::TearDown();
    }
    ObjectWork* player_ = nullptr;
};

TEST_F(ReelSolidTest, TheSolidIsTheLandBoxAtTheReelCollidableWhileAPlayerIsNearAndGoneWithTheReel) {
    Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, &ObjectUdReel, "UDREEL");
    t->objectWork->pos = {0.0f, 100.0f, 0.0f};
    t->objectWork->ang = {0, 0x2000, 0};
    t->objectWork->scale = {1.0f, 2.0f, 0.0f};
    ExecTaskLevel(2);  // the load
    UdReelWork* r = UdReelWorkOf(t);
    ASSERT_NE(r, nullptr);
    ASSERT_NE(r->solid.node.model, nullptr);
    EXPECT_EQ(FindDynamicCollisionOwner(&r->solid.node), t);
    EXPECT_EQ(r->solid.node.pos[1], 100.0f);
    EXPECT_EQ(r->solid.node.ang[1], 0x2000);
    EXPECT_EQ(r->solid.node.flags & 3u, 0u);
    // Its size class by the model's radius + 5: above 200 none, above 100
    // 0x20000000, above 30 0x40000000, else 0x60000000; solid (bit 0).
    const float size = LandModelOf(&r->solid.node)->radius + 5.0f;
    const uint32_t want = size > 200.0f ? 1u : size > 100.0f ? 0x20000001u : size > 30.0f ? 0x40000001u : 0x60000001u;
    bool found = false;
    for (int32_t i = 0; i < LandDynamicCount; ++i)
        if (LandDynamicList[i].object == &r->solid.node) {
            found = true;
            EXPECT_EQ(LandDynamicList[i].attributes, want);
        }
    EXPECT_TRUE(found);
    // Flag 0x100 while a player is within the radius + 32 of the reel.
    player_->pos = {0.0f, 100.0f, 0.0f};
    ExecTaskLevel(2);
    EXPECT_NE(t->objectWork->flags & 0x100, 0);
    player_->pos = {0.0f, 100.0f + LandModelOf(&r->solid.node)->radius + 40.0f, 0.0f};
    ExecTaskLevel(2);
    EXPECT_EQ(t->objectWork->flags & 0x100, 0);
    FreeTask(t);
    EXPECT_EQ(FindDynamicCollisionOwner(&r->solid.node), nullptr);
}

}  // namespace
