// The missile launcher and the cage it opens: arming only with a receiver of
// its channel (a never-used receiver slot does not count), the 20-frame delay,
// the rise of 9 over 180 frames and the unfolding, the launch only with a
// player on the pad once unfolded, a short trip reached without attacking, the
// attack from the 17th frame of a longer one, the cage's delayed opening from
// the target (its debris seen by pixels), the spent launcher kept across a
// reload, the switch mode's channel bits and a receiver released while the
// launcher waits.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "platform/crt.h"
#include "src/kernel/memory.h"
#include "src/kernel/sequence.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/object/crash3d.h"
#include "src/object/enemy_work.h"
#include "src/object/o_carry.h"
#include "src/object/o_container.h"
#include "src/object/o_missile.h"
#include "src/object/o_switch.h"
#include "src/object/set.h"
#include "src/player/player.h"
#include "src/sound/sound.h"
#include "src/kernel/stage_data.h"
#include "src/land/land.h"
#include "src/object/o_rocket.h"
#include "tests/support/land_scene.h"
#include "tests/support/model_scene.h"
#include "tools/fixture/launchers_data.h"
#include "tools/fixture/pe_writer.h"
#include "tests/support/plain_sound_table.h"

namespace {

// The launcher stands at the origin heading along +x: its pad point is
// (15.1, -2.6, 0) (the Part's offset, not turned at heading 0).
constexpr VxVector kLauncherPad = {15.1f, -2.6f, 0.0f};

int LauncherSoundsPlaying(int32_t effect) {
    int n = 0;
    for (const SoundChannel& c : SoundChannels) n += (c.state & kChannelUsed) != 0 && c.effect == effect;
    return n;
}

int LauncherDebrisCount() {
    int n = 0;
    for (CrashDebris* d = CrashDebrisList(); d != nullptr; d = d->next) ++n;
    return n;
}

// What the missile tests share: a stand-in player (a body sphere, never run),
// launchers and cages kept loaded, one logic step.
class LauncherRig {
public:
    void Start() {
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        CollisionResetAll();
        ResetStackedObjects();
        ResetSignalReceivers();
        ClearSwitchChannelStates();
        ClearEnemyGroupCounts();
        FreezeByte = 0;
        StageEnded = 0;
        crt::srand(5);
        Task* body = CreateTaskWithWorks(kTaskWorkObject, 1, EmptyFunction, "LauncherTestPlayer");
        ASSERT_NE(body, nullptr);
        CollisionShape sphere{};
        sphere.form = kShapeSphere;
        sphere.a = 3.0f;
        ASSERT_EQ(CollisionInit(body, &sphere, 1, 0), 1);
        player_ = body->objectWork;
        Away();
        PlayerObjectWorks[0] = player_;
    }
    void Finish() {
        PlayerObjectWorks[0] = nullptr;
        FreeAllTasks();
        SweepDeferredFree(1);
        ResetSignalReceivers();
        ClearSwitchChannelStates();
        FreezeByte = 0;
    }
    // The player standing on the pad, or away from it.
    void OnPad() {
        player_->pos = kLauncherPad;
        player_->flags = static_cast<uint16_t>(player_->flags | 1);
    }
    void Away() {
        player_->pos = {-300.0f, 0.0f, 0.0f};
        player_->flags = static_cast<uint16_t>(player_->flags | 1);
    }
    Task* Launcher(SetObjectSlot* slot, int32_t angleX, int32_t channel, VxVector target) {
        Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, &ObjectMissileLauncher, "ROCKETMISSSILE");
        t->objectWork->pos = {0.0f, 0.0f, 0.0f};
        t->objectWork->ang = {angleX, 0, channel};
        t->objectWork->scale = target;
        Keep(t, slot);
        return t;
    }
    Task* Cage(SetObjectSlot* slot, VxVector at, int32_t channel) {
        Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, &ObjectOri, "ORI");
        t->objectWork->pos = at;
        t->objectWork->ang.z = channel;
        Keep(t, slot);
        return t;
    }
    static void Keep(Task* t, SetObjectSlot* slot) {
        slot->flags = kSetSlotActive | kSetSlotLoaded | kSetSlotKeepLoaded;
        slot->task = t;
        slot->unloadRangeSquared = kSetUnloadRangeSquared;
        t->setEntry = slot;
    }
    static void Step() {
        ExecTaskLevel(2);
        CollisionPass();
        SweepDeferredFree(0);
    }
    // Steps until the launcher's state is `state`: the number of steps, or -1.
    static int StepsUntil(Task* t, uint8_t state, int limit) {
        for (int i = 1; i <= limit; ++i) {
            Step();
            if (t->objectWork->action == state) return i;
        }
        return -1;
    }

    ObjectWork* player_ = nullptr;
};

class MissileLauncherTest : public ::testing::Test, public LauncherRig {
protected:
    void SetUp() override {
        sound_.Start({1}, 64);
        Start();
    }
    void TearDown() override {
        Finish();
        sound_.Stop();
    }
    soundtest::PlainSoundTables sound_;
    SetObjectSlot launcherSlot_{}, cageSlot_{};
};

TEST_F(MissileLauncherTest, ArmsWithACageOfItsChannelThenWaitsRisesNineOver180FramesAndUnfolds) {
    Task* t = Launcher(&launcherSlot_, 1, 4, {51.0f, 9.0f, 0.0f});
    Cage(&cageSlot_, {51.0f, 9.0f, 100.0f}, 4);
    Step();  // the loads: the launcher waits, the cage takes its receiver slot
    EXPECT_EQ(t->objectWork->action, kMissileWaiting);
    EXPECT_EQ(LauncherSoundsPlaying(0x1005), 0);
    Step();  // a receiver of channel 4: armed, with its sound
    EXPECT_EQ(t->objectWork->action, kMissileArmed);
    EXPECT_EQ(LauncherSoundsPlaying(0x1005), 1);
    const MissileWork* w = MissileWorkOf(t);
    ASSERT_NE(w, nullptr);
    // 20 frames of delay: the missile stays in the base.
    for (int i = 1; i <= 20; ++i) {
        Step();
        ASSERT_EQ(w->position.y, 0.0f) << i;
    }
    // Then 0.05 a frame: 8.95 after 179 frames, 9 after 180, no higher.
    for (int i = 1; i <= 179; ++i) Step();
    EXPECT_NEAR(w->position.y, 8.95f, 1e-4f);
    Step();
    EXPECT_EQ(w->position.y, 9.0f);
    EXPECT_EQ(w->frame, 0.0f);
    // Unfolding 0.3 a frame to 7: 24 frames.
    int unfold = 0;
    while (w->frame < 7.0f && unfold < 40) {
        Step();
        ++unfold;
    }
    EXPECT_EQ(unfold, 24);
    EXPECT_EQ(w->position.y, 9.0f);
    EXPECT_EQ(t->objectWork->action, kMissileArmed);
}

TEST_F(MissileLauncherTest, ItLaunchesOnlyWithAPlayerOnThePadOnceUnfolded) {
    Task* t = Launcher(&launcherSlot_, 1, 4, {51.0f, 9.0f, 0.0f});
    Cage(&cageSlot_, {51.0f, 9.0f, 100.0f}, 4);
    Step();
    Step();  // armed
    const MissileWork* w = MissileWorkOf(t);
    // On the pad while it rises, and off again before it has unfolded.
    for (int i = 0; i < 100; ++i) Step();
    OnPad();
    Step();
    EXPECT_EQ(t->objectWork->nextAction, 1);  // stepped on since the last reset
    EXPECT_EQ(w->padFree, 0.0f);
    for (int i = 0; i < 50; ++i) Step();
    Away();
    while (w->frame < 7.0f) Step();
    for (int i = 0; i < 30; ++i) {
        Step();
        ASSERT_EQ(t->objectWork->action, kMissileArmed) << i;
    }
    // Stepping on it later: aiming from the next frame.
    OnPad();
    Step();
    EXPECT_EQ(t->objectWork->action, kMissileAiming);
}

TEST_F(MissileLauncherTest, AShortTripIsReachedWithoutAttackingAndTheCageOpensFromTheTarget) {
    const VxVector target = {51.0f, 9.0f, 0.0f};
    Task* t = Launcher(&launcherSlot_, 1, 4, target);
    Task* cage = Cage(&cageSlot_, {51.0f, 9.0f, 100.0f}, 4);
    OnPad();
    Step();
    const int aim = StepsUntil(t, kMissileAiming, 300);
    // Armed on the second frame, then 20 + 180 + 24 frames; standing on the
    // pad all along, it aims on the frame after the unfolding's end.
    EXPECT_EQ(aim, 1 + 20 + 180 + 24 + 1);
    // On target at once (the target lies along the heading): 20 frames of
    // settling and 15 of charging at 0.07.
    EXPECT_EQ(StepsUntil(t, kMissileFlying, 100), 35);
    Task* child = MissileChildOf(t);
    ASSERT_NE(child, nullptr);
    // 51 away at 5.1 a frame: the arrival within 10 frames of moving, and the
    // child never attacks (it would from its 17th frame of flight).
    int flight = 0;
    while (t->objectWork->action == kMissileFlying && flight < 30) {
        Step();
        ++flight;
        ASSERT_EQ(child->objectWork->collision->shapes[0].strength & 3, 0) << flight;
    }
    EXPECT_GE(flight, 10);
    EXPECT_LE(flight, 11);
    // Exploded on the target. The cage got the missile (there) as its signal
    // on the same frame and waits 100 - 18 frames.
    EXPECT_EQ(t->objectWork->action, kMissileExploded);
    EXPECT_EQ(cage->objectWork->nextAction, kContainerBreaking);
    EXPECT_EQ(CageDelay(cage), 82);
    for (int i = 1; i < 86; ++i) {
        Step();
        ASSERT_EQ(LauncherDebrisCount(), 0) << i;
    }
    // Mode 1: spent from the frame after the explosion.
    EXPECT_EQ(t->objectWork->action, kMissileSpent);
    Step();
    EXPECT_GT(LauncherDebrisCount(), 0);
    // Freed spent: the saved byte; loaded again it starts spent and stays so.
    FreeTask(t);
    EXPECT_EQ(launcherSlot_.savedByte, 1);
    SetObjectSlot cageAgain{};
    Cage(&cageAgain, {0.0f, 0.0f, 50.0f}, 4);
    Task* again = Launcher(&launcherSlot_, 1, 4, target);
    for (int i = 0; i < 30; ++i) {
        Step();
        ASSERT_EQ(again->objectWork->action, kMissileSpent) << i;
    }
}

TEST_F(MissileLauncherTest, ALongerTripAttacksFromTheSeventeenthFrameOfFlight) {
    Task* t = Launcher(&launcherSlot_, 0, 4, {200.0f, 9.0f, 0.0f});
    Cage(&cageSlot_, {0.0f, 0.0f, 300.0f}, 4);
    OnPad();
    Step();
    ASSERT_GT(StepsUntil(t, kMissileFlying, 400), 0);
    Task* child = MissileChildOf(t);
    ASSERT_NE(child, nullptr);
    // The launch frame is the first frame of flight.
    EXPECT_EQ(child->objectWork->collision->shapes[0].strength & 3, 0);
    for (int frame = 2; frame <= 20; ++frame) {
        Step();
        const int bits = child->objectWork->collision->shapes[0].strength & 3;
        EXPECT_EQ(bits, frame >= 17 ? 2 : 0) << frame;
    }
    // Mode 0: after the target, waiting again (and the cage took its one
    // signal, so with its receiver gone the launcher does not arm again).
    ASSERT_GT(StepsUntil(t, kMissileExploded, 100), 0);
    Step();
    EXPECT_EQ(t->objectWork->action, kMissileWaiting);
    EXPECT_EQ(child->objectWork->collision->shapes[0].strength & 3, 0);
    for (int i = 0; i < 20; ++i) {
        Step();
        ASSERT_EQ(t->objectWork->action, kMissileWaiting) << i;
    }
}

TEST_F(MissileLauncherTest, ModeTwoWaitsForItsSwitchAndLeavesTheChannelUsed) {
    Task* t = Launcher(&launcherSlot_, 2, 6, {51.0f, 9.0f, 0.0f});
    SetObjectSlot otherSlot{};
    Cage(&cageSlot_, {51.0f, 9.0f, 100.0f}, 6);
    Cage(&otherSlot, {51.0f, 9.0f, -100.0f}, 6);
    for (int i = 0; i < 10; ++i) {
        Step();
        ASSERT_EQ(t->objectWork->action, kMissileWaiting) << i;
    }
    SwitchChannelStates[6] = kSwitchChannelOn | kSwitchChannelChanged;
    Step();
    EXPECT_EQ(t->objectWork->action, kMissileArmed);
    OnPad();
    ASSERT_GT(StepsUntil(t, kMissileExploded, 500), 0);
    Step();
    EXPECT_EQ(t->objectWork->action, kMissileWaiting);
    EXPECT_EQ(SwitchChannelStates[6] & kSwitchChannelOn, 0);
    EXPECT_NE(SwitchChannelStates[6] & kSwitchChannelChanged, 0);
    EXPECT_EQ(t->objectWork->nextAction, 0);  // the pad's request is reset
}

TEST_F(MissileLauncherTest, ModeThreeArmsOnceItsEnemyGroupIsClearedWithAPlayerNearAndStaysExploded) {
    Task* t = Launcher(&launcherSlot_, 3, 4, {51.0f, 9.0f, 0.0f});
    Cage(&cageSlot_, {51.0f, 9.0f, 100.0f}, 4);
    EnemyGroupCounts[4] = 1;
    player_->pos = {0.0f, 0.0f, 50.0f};  // near: within 100
    for (int i = 0; i < 5; ++i) {
        Step();
        ASSERT_EQ(t->objectWork->action, kMissileWaiting) << i;
    }
    EnemyGroupCounts[4] = 0;
    player_->pos = {0.0f, 0.0f, 150.0f};  // cleared, but nobody near
    for (int i = 0; i < 5; ++i) {
        Step();
        ASSERT_EQ(t->objectWork->action, kMissileWaiting) << i;
    }
    player_->pos = {0.0f, 0.0f, 90.0f};
    Step();
    EXPECT_EQ(t->objectWork->action, kMissileArmed);
    OnPad();
    ASSERT_GT(StepsUntil(t, kMissileExploded, 500), 0);
    for (int i = 0; i < 30; ++i) {
        Step();
        ASSERT_EQ(t->objectWork->action, kMissileExploded) << i;
    }
}

TEST_F(MissileLauncherTest, ATargetOutOfRangeBlowsTheMissileUpWithoutASignal) {
    Task* t = Launcher(&launcherSlot_, 1, 4, {std::nanf(""), 9.0f, 0.0f});
    Task* cage = Cage(&cageSlot_, {0.0f, 0.0f, 100.0f}, 4);
    OnPad();
    ASSERT_GT(StepsUntil(t, kMissileExploded, 600), 0);
    EXPECT_EQ(cage->objectWork->nextAction, kContainerIntact);
    EXPECT_EQ(CageSignal(cage), nullptr);
    Step();
    EXPECT_EQ(t->objectWork->action, kMissileSpent);
}

TEST_F(MissileLauncherTest, AReceiverReleasedWhileWaitingKeepsTheLauncherWaiting) {
    Task* t = Launcher(&launcherSlot_, 2, 7, {51.0f, 9.0f, 0.0f});
    Task* cage = Cage(&cageSlot_, {51.0f, 9.0f, 100.0f}, 7);
    Step();
    Step();
    EXPECT_EQ(t->objectWork->action, kMissileWaiting);  // its switch is off
    FreeTask(cage);                                     // the receiver goes
    SwitchChannelStates[7] = kSwitchChannelOn;
    for (int i = 0; i < 10; ++i) {
        Step();
        ASSERT_EQ(t->objectWork->action, kMissileWaiting) << i;
    }
    // A receiver of another channel does not arm it either.
    SetObjectSlot other{};
    Cage(&other, {0.0f, 0.0f, 80.0f}, 8);
    Step();
    Step();
    EXPECT_EQ(t->objectWork->action, kMissileWaiting);
    EXPECT_EQ(LauncherSoundsPlaying(0x1005), 0);
}

TEST_F(MissileLauncherTest, AChannelZeroLauncherWithoutAReceiverNeverArms) {
    // The table as the program starts: every slot zeroed, so channel 0 with
    // no variable.
    std::memset(SignalReceiverTable, 0, sizeof SignalReceiverTable);
    Task* t = Launcher(&launcherSlot_, 0, 0, {51.0f, 9.0f, 0.0f});
    for (int i = 0; i < 60; ++i) {
        Step();
        ASSERT_EQ(t->objectWork->action, kMissileWaiting) << i;
    }
    EXPECT_EQ(LauncherSoundsPlaying(0x1005), 0);
    // A cage of channel 0 arms it.
    Cage(&cageSlot_, {0.0f, 0.0f, 60.0f}, 0);
    Step();
    Step();
    EXPECT_EQ(t->objectWork->action, kMissileArmed);
}

TEST_F(MissileLauncherTest, AReversedLauncherSinksAndItsPadIsOnTheOtherSide) {
    Task* t = Launcher(&launcherSlot_, 0x10 | 1, 4, {-51.0f, -9.0f, 0.0f});
    Cage(&cageSlot_, {-51.0f, -9.0f, 100.0f}, 4);
    EXPECT_EQ(MissilePadPoint({0.0f, 0.0f, 0.0f}, 0, true).x, -15.1f);
    EXPECT_EQ(MissilePadPoint({0.0f, 0.0f, 0.0f}, 0, true).y, 2.6f);
    // A quarter turn takes the pad's +x to -z.
    const VxVector turned = MissilePadPoint({0.0f, 0.0f, 0.0f}, 0x4000, false);
    EXPECT_NEAR(turned.x, 0.0f, 1e-4f);
    EXPECT_NEAR(std::fabs(turned.z), 15.1f, 1e-4f);
    Step();
    EXPECT_EQ(t->objectWork->ang.z, 0x8000 + 4);
    const MissileWork* w = MissileWorkOf(t);
    for (int i = 0; i < 1 + 20 + 180; ++i) Step();
    EXPECT_EQ(w->position.y, -9.0f);
    // The normal side's pad does nothing.
    OnPad();
    for (int i = 0; i < 40; ++i) Step();
    EXPECT_EQ(t->objectWork->action, kMissileArmed);
    player_->pos = {-15.1f, 2.6f, 0.0f};
    Step();
    EXPECT_EQ(t->objectWork->action, kMissileAiming);
}

// The cage's debris seen by pixels: nothing on the 85th frame after the
// missile's arrival, the pieces on the 86th.
class MissileCageDrawTest : public modeltest::ModelScene, public LauncherRig {
protected:
    void SetUp() override {
        ModelScene::SetUp();
        if (HasFatalFailure()) return;
        Start();
    }
    void TearDown() override {
        Finish();
        ModelScene::TearDown();
    }
    int LitPixels() {
        ClearFrame();
        if (CrashDebrisManager != nullptr) DrawCrashDebris(CrashDebrisManager);
        const auto frame = Frame();
        int lit = 0;
        for (int y = 0; y < 480; y += 2)
            for (int x = 0; x < 640; x += 2) lit += (Pixel(frame, x, y) & 0x00FFFFFFu) != 0;
        return lit;
    }
    SetObjectSlot launcherSlot_{}, cageSlot_{};
};

TEST_F(MissileCageDrawTest, TheCagesDebrisShowsEightySixFramesAfterTheArrival) {
    // The camera looks down -z from (0, 0, 5): the cage in front of it, the
    // target 100 behind it.
    Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, &ObjectMissileLauncher, "MISSSILE");
    t->objectWork->pos = {-40.0f, -19.0f, 40.0f};
    t->objectWork->ang = {1, 0, 4};
    t->objectWork->scale = {0.0f, -10.0f, 40.0f};
    Keep(t, &launcherSlot_);
    Cage(&cageSlot_, {0.0f, -10.0f, -60.0f}, 4);
    player_->pos = {-40.0f + 15.1f, -19.0f - 2.6f, 40.0f};
    player_->flags = 1;
    ASSERT_GT(StepsUntil(t, kMissileFlying, 400), 0);
    int arrival = 0;
    while (t->objectWork->action == kMissileFlying && arrival < 40) {
        Step();
        ++arrival;
    }
    ASSERT_EQ(t->objectWork->action, kMissileExploded);
    for (int i = 1; i < 86; ++i) Step();
    EXPECT_EQ(LitPixels(), 0);
    Step();
    EXPECT_GT(LitPixels(), 20);
}

// The bases' solids from the data: in the dynamic collision list at the
// launcher with the size class of the collision model's radius + 5, the
// missile launcher's solid (bit 0), the rocket launcher's also 0x100; gone
// with the launcher.
class LauncherSolidTest : public landtest::LandTestBase {
protected:
    void SetUp() override {
        LandTestBase::SetUp();
        StartLandManager(nullptr);
        LandCollisionEnabled = 1;
        PlayerObjectWorks[0] = nullptr;
        PlayerObjectWorks[1] = nullptr;
    }
    void WriteData() {
        fixture::PeDataModuleBuilder b;
        fixture::AddLauncherData(b);
        tree_.Write("resource/gd_PC/DLL/Win32/Data_DLL.dll", b.Build());
        ASSERT_EQ(LoadDataModule(), 1);
    }
    static const DynamicCollisionEntry* EntryOf(const VxObject* solid) {
        for (int32_t i = 0; i < LandDynamicCount; ++i)
            if (LandDynamicList[i].object == solid) return &LandDynamicList[i];
        return nullptr;
    }
    static uint32_t SizeClass(float radius) {
        const float size = radius + 5.0f;
        return size > 200.0f ? 0u : size > 100.0f ? 0x20000000u : size > 30.0f ? 0x40000000u : 0x60000000u;
    }
    SetObjectSlot slot_{};
};

TEST_F(LauncherSolidTest, TheBasesStandInTheDynamicCollisionListWithTheirSizeClass) {
    WriteData();
    Task* missile = CreateTaskWithWorks(kTaskWorkObject, 2, &ObjectMissileLauncher, "ROCKETMISSSILE");
    missile->objectWork->pos = {10.0f, 20.0f, 30.0f};
    missile->objectWork->ang = {0x10, 0x2000, 3};
    LauncherRig::Keep(missile, &slot_);
    SetObjectSlot rocketSlot{};
    Task* rocket = CreateTaskWithWorks(kTaskWorkObject, 2, &ObjectRocketLauncher, "ROCKET");
    rocket->objectWork->pos = {-10.0f, 0.0f, 0.0f};
    rocket->objectWork->scale = {-10.0f, 0.0f, -200.0f};
    LauncherRig::Keep(rocket, &rocketSlot);
    ExecTaskLevel(2);
    const MissileWork* m = MissileWorkOf(missile);
    const RocketWork* r = RocketWorkOf(rocket);
    ASSERT_NE(m, nullptr);
    ASSERT_NE(r, nullptr);
    ASSERT_NE(m->solid.model, nullptr);
    ASSERT_NE(r->solid.model, nullptr);
    const DynamicCollisionEntry* me = EntryOf(&m->solid);
    const DynamicCollisionEntry* re = EntryOf(&r->solid);
    ASSERT_NE(me, nullptr);
    ASSERT_NE(re, nullptr);
    EXPECT_EQ(me->owner, missile);
    EXPECT_EQ(me->attributes & ~0x1FFFFFFEu, SizeClass(LandModelOf(&m->solid)->radius) | 1u);
    EXPECT_EQ(re->attributes & ~0x1FFFFEFEu, SizeClass(LandModelOf(&r->solid)->radius) | 0x101u);
    // Posed at the launcher: heading, and the half turn about z when reversed.
    EXPECT_EQ(m->solid.pos[1], 20.0f);
    EXPECT_EQ(m->solid.ang[1], 0x2000);
    EXPECT_EQ(m->solid.ang[2], 0x8000);
    EXPECT_EQ(m->solid.flags & 3u, 0u);
    EXPECT_EQ(r->solid.pos[0], -10.0f);
    FreeTask(missile);
    FreeTask(rocket);
    EXPECT_EQ(EntryOf(&m->solid), nullptr);
    EXPECT_EQ(LandDynamicCount, 0);
}

TEST_F(LauncherSolidTest, WithoutItsDataALauncherHasNoSolidAndStillWorks) {
    fixture::PeDataModuleBuilder b;
    b.Export("korvaleSomethingElse", b.AddWords({0}));
    tree_.Write("resource/gd_PC/DLL/Win32/Data_DLL.dll", b.Build());
    ASSERT_EQ(LoadDataModule(), 1);
    Task* missile = CreateTaskWithWorks(kTaskWorkObject, 2, &ObjectMissileLauncher, "MISSSILE");
    LauncherRig::Keep(missile, &slot_);
    ExecTaskLevel(2);
    ASSERT_NE(MissileWorkOf(missile), nullptr);
    EXPECT_EQ(MissileWorkOf(missile)->solid.model, nullptr);
    EXPECT_EQ(LandDynamicCount, 0);
    ExecTaskLevel(2);
    EXPECT_EQ(missile->exec, &MissileLauncherExec);
}

}  // namespace
