// The floor switch: the kind and channel a placement gives, a timed switch's
// running time, the orb pushed by players and pressers (one of two players
// pushing moves it half as far; a pusher on the orb's axis leaves it where it
// is), a held toggle toggling once and again only after ten settled frames,
// the momentary switch's bits and sounds, the glow falling after release, a
// channel turned off elsewhere darkening a timed switch, the channels cleared
// at a stage start and at each restart, and the orb's glow in the pixels.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "src/kernel/main_gc.h"
#include "src/kernel/memory.h"
#include "src/kernel/sequence.h"
#include "src/kernel/stage_session.h"
#include "src/kernel/task.h"
#include "src/object/o_carry.h"
#include "src/object/o_switch.h"
#include "src/object/set.h"
#include "src/player/player.h"
#include "src/sound/sound.h"
#include "src/stagecommon/object_list.h"
#include "support/object_step_frame.h"
#include "support/play_session.h"
#include "support/resource_tree.h"
#include "tests/support/model_scene.h"
#include "tools/fixture/mode_files.h"

namespace {

constexpr SeEntry kSwitchRows[16] = {
    {5, 10, 0, 0, 0, 0},  {5, 10, 0, 0, 1, 0},  {5, 10, 0, 0, 2, 0},  {5, 10, 0, 0, 3, 0},
    {5, 10, 0, 0, 4, 0},  {5, 10, 0, 0, 5, 0},  {5, 10, 0, 0, 6, 0},  {5, 10, 0, 0, 7, 0},
    {5, 10, 0, 0, 8, 0},  {5, 10, 0, 0, 9, 0},  {5, 10, 0, 0, 10, 0}, {5, 10, 0, 0, 11, 0},
    {5, 10, 0, 0, 12, 0}, {5, 10, 0, 0, 13, 0}, {5, 10, 0, 0, 14, 0}, {5, 10, 0, 0, 15, 0}};
constexpr SeTable kSwitchTable{16, kSwitchRows};

constexpr VxVector kAt = {100.0f, 20.0f, -50.0f};

class SwitchTest : public ::testing::Test {
protected:
    void SetUp() override {
        frame_.Begin(0);
        InitSound();
        SoundEffectTables[1] = &kSwitchTable;  // 0x1002, a channel turned off
        SoundEffectTables[8] = &kSwitchTable;  // 0x800E, a channel turned on
        SoundListeners[0] = kAt;
        ClearSwitchChannelStates();
        for (const VxVector*& p : SwitchPressers) p = nullptr;
    }
    void TearDown() override {
        StopAllSoundEffects();
        SoundEffectTables[1] = nullptr;
        SoundEffectTables[8] = nullptr;
        ExitSound();
        for (const VxVector*& p : SwitchPressers) p = nullptr;
        FreeAllTasks();
        ClearSwitchChannelStates();
        frame_.End();
    }
    // A switch of the object list's row at kAt with p1, p2, p3, loaded by its
    // first step.
    Task* PlaceSwitch(float p1, float p2, float p3 = 0.0f) {
        Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, FindObjectLoadFunction("SWITCH   "), "SWITCH");
        if (t == nullptr) return nullptr;
        t->objectWork->pos = kAt;
        t->objectWork->scale = {p1, p2, p3};
        slot_.flags = kSetSlotKeepLoaded | kSetSlotLoaded | kSetSlotActive;
        slot_.task = t;
        slot_.unloadRangeSquared = 640000.0f;
        t->setEntry = &slot_;
        ExecTaskLevel(2);
        return t;
    }
    // Player `p` at kAt + offset (present from now on).
    void PutPlayer(int p, VxVector offset) {
        players_[p].pos = {kAt.x + offset.x, kAt.y + offset.y, kAt.z + offset.z};
        PlayerObjectWorks[p] = &players_[p];
    }
    // One step; which of the two channel sounds it started.
    struct Heard {
        bool on = false, off = false;
    };
    Heard Step() {
        ExecTaskLevel(2);
        ++GlobalFrameCounter;
        Heard h;
        for (const SoundChannel& c : SoundChannels) {
            if ((c.state & kChannelUsed) == 0 || c.owner != 0) continue;
            if (c.effect == 0x800E) h.on = true;
            if (c.effect == 0x1002) h.off = true;
        }
        StopAllSoundEffects();
        return h;
    }
    static uint8_t& Countdown(Task* t) { return t->objectWork->character; }
    static uint8_t Lit(Task* t) { return t->objectWork->nextAction; }

    ObjectWork players_[2]{};
    SetObjectSlot slot_{};
    sampletest::ObjectStepFrame frame_;
};

TEST_F(SwitchTest, PlacementGivesKindAndChannel) {
    ASSERT_NE(FindObjectLoadFunction("SWITCH"), &PlaceholderObjectExec);
    EXPECT_EQ(FindObjectLoadFunction("SWITCH"), FindObjectLoadFunction("SWITCH   "));
    struct Case {
        float p1;
        int kind;
    } const kinds[] = {{-1, 4}, {0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {7, 4}, {1.9f, 1}};
    for (const Case& c : kinds) {
        SCOPED_TRACE(c.p1);
        Task* t = PlaceSwitch(c.p1, 0.0f);
        ASSERT_NE(SwitchRecordOf(t), nullptr);
        EXPECT_EQ(t->objectWork->action, 1);
        EXPECT_EQ(SwitchRecordOf(t)->kind, c.kind);
        FreeTask(t);
    }
    struct Channel {
        float p2;
        int channel;
    } const channels[] = {{-3, 31}, {0, 0}, {31, 31}, {40, 31}, {12.7f, 12}};
    for (const Channel& c : channels) {
        SCOPED_TRACE(c.p2);
        Task* t = PlaceSwitch(0.0f, c.p2);
        ASSERT_NE(SwitchRecordOf(t), nullptr);
        EXPECT_EQ(SwitchRecordOf(t)->channel, c.channel);
        FreeTask(t);
    }
    SweepDeferredFree(1);
}

// Pressed for one step, then the orb at rest: the channel stays on through
// the running time and goes off on its last frame, counted from the first
// frame the switch is no longer pressed.
TEST_F(SwitchTest, TimedSwitchRunsItsTime) {
    struct Case {
        float p3;
        int frames;
    } const cases[] = {{3, 5}, {5, 5}, {5.5f, 5}, {6, 6}, {30000, 5}, {29999.9f, 29999}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.p3);
        ClearSwitchChannelStates();
        Task* t = PlaceSwitch(2.0f, 6.0f, c.p3);
        Countdown(t) = 2;  // one pressed step left
        Step();
        ASSERT_EQ(SwitchChannelStates[6] & 1, 1);
        int frames = 0;
        bool heardOff = false;
        while ((SwitchChannelStates[6] & 1) != 0 && frames < 40000) {
            heardOff = Step().off;
            ++frames;
        }
        EXPECT_EQ(frames, c.frames);
        EXPECT_TRUE(heardOff);
        EXPECT_EQ(Lit(t), 0);
        FreeTask(t);
    }
    SweepDeferredFree(1);
}

TEST(SwitchOrbLaws, PushSwitchOrb) {
    const VxVector a = {0.0f, 5.0f, 0.0f};
    const float s = 8.0f / std::sqrt(34.0f);
    struct Case {
        const char* what;
        VxVector d;
        float r;
        VxVector out;
    } const cases[] = {
        {"above: on the sphere of r round the pusher", {0, 10, 0}, 8, {0, 2, 0}},
        {"level: sideways", {1, 5, 0}, 8, {-7, 5, 0}},
        {"below within 20: sideways, height kept", {0, -10, 3}, 8, {0, 5, -5}},
        {"below past 20", {0, -20, 3}, 8, {0, 5, 3 - 3 * s}},
        {"out of reach", {9, 5, 0}, 8, {0, 5, 0}},
        {"a presser's reach", {1, 5, 0}, 12, {-11, 5, 0}},
        {"at the centre", {0, 5, 0}, 8, {0, 5, 0}},
        {"on the axis below", {0, -3, 0}, 8, {0, 5, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const VxVector r = PushSwitchOrb(c.d, a, c.r);
        EXPECT_NEAR(r.x, c.out.x, 1e-4f);
        EXPECT_NEAR(r.y, c.out.y, 1e-4f);
        EXPECT_NEAR(r.z, c.out.z, 1e-4f);
    }
}

// From rest, one step: each visited pusher counts, so a second player who
// does not reach the orb halves the push; no pusher leaves it at rest; a
// player on its axis moves it nowhere (and never to NaN).
TEST_F(SwitchTest, OrbFollowsTheAverageOfItsPushers) {
    const VxVector presser = {kAt.x + 1.0f, kAt.y + 5.0f, kAt.z};
    struct Case {
        const char* what;
        bool player0, player1, withPresser;
        VxVector at0;
        float qx;
    } const cases[] = {
        {"one player", true, false, false, {1, 5, 0}, -7.0f},
        {"one of two players", true, true, false, {1, 5, 0}, -3.5f},
        {"a presser alone", false, false, true, {}, -11.0f},
        {"nobody", false, false, false, {}, 0.0f},
        {"player 1 without player 0", false, true, false, {}, 0.0f},
        {"a player at the switch, under the orb", true, false, false, {0, 0, 0}, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PlayerObjectWorks[0] = PlayerObjectWorks[1] = nullptr;
        if (c.player0) PutPlayer(0, c.at0);
        if (c.player1) PutPlayer(1, c.player0 ? VxVector{100, 0, 0} : VxVector{1, 5, 0});
        SwitchPressers[0] = c.withPresser ? &presser : nullptr;
        Task* t = PlaceSwitch(0.0f, 1.0f);
        Step();
        const SwitchRecord* s = SwitchRecordOf(t);
        EXPECT_NEAR(s->offset.x, c.qx, 1e-4f);
        EXPECT_NEAR(s->offset.y, 0.0f, 1e-4f);
        EXPECT_NEAR(s->offset.z, 0.0f, 1e-4f);
        EXPECT_NEAR(s->velocity.x, 0.2f * c.qx, 1e-4f);
        EXPECT_TRUE(std::isfinite(s->velocity.x) && std::isfinite(s->velocity.y) && std::isfinite(s->velocity.z));
        FreeTask(t);
    }
    SwitchPressers[0] = nullptr;
    PlayerObjectWorks[0] = PlayerObjectWorks[1] = nullptr;
    SweepDeferredFree(1);
}

TEST_F(SwitchTest, HeldToggleTogglesOnce) {
    Task* t = PlaceSwitch(0.0f, 9.0f);
    PutPlayer(0, {1, 5, 0});  // holds the orb 7 off its rest point
    int changes = 0;
    uint8_t last = SwitchChannelStates[9] & 1;
    for (int i = 0; i < 60; ++i) {
        Step();
        if ((SwitchChannelStates[9] & 1) != last) ++changes;
        last = SwitchChannelStates[9] & 1;
        // The first step moves the orb out; from the next it counts as pressed.
        if (i > 0) {
            ASSERT_GT(Countdown(t), 0) << "released while held, step " << i;
        }
    }
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(SwitchChannelStates[9] & 1, 1);
    EXPECT_EQ(Lit(t), 1);
    EXPECT_EQ(SwitchRecordOf(t)->glow, 255);
    // He leaves; the orb swings back and settles, and the channel stays on.
    PutPlayer(0, {300, 0, 0});
    int steps = 0;
    while (Countdown(t) != 0 && steps < 2000) {
        Step();
        ++steps;
        ASSERT_EQ(SwitchChannelStates[9] & 1, 1);
    }
    ASSERT_EQ(Countdown(t), 0);
    // A new push toggles it off.
    PutPlayer(0, {1, 5, 0});
    Step();
    Step();
    EXPECT_EQ(SwitchChannelStates[9] & 1, 0);
    EXPECT_EQ(Lit(t), 0);
}

// The orb at rest after a press (countdown 10): the switch counts as pressed
// until ten settled frames have passed, so a push whose far frame comes
// earlier does not toggle again.
TEST_F(SwitchTest, ToggleWaitsForTenSettledFrames) {
    struct Case {
        int settledBeforePush;
        bool toggles;
    } const cases[] = {{9, true}, {8, false}, {3, false}, {20, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settledBeforePush);
        ClearSwitchChannelStates();
        PlayerObjectWorks[0] = nullptr;
        Task* t = PlaceSwitch(4.0f, 2.0f);
        Countdown(t) = 2;
        Step();  // pressed: on
        ASSERT_EQ(SwitchChannelStates[2] & 1, 1);
        Countdown(t) = 10;  // as just released at rest
        for (int i = 0; i < c.settledBeforePush; ++i) Step();
        // The push: its first step still finds the orb at rest (a settled
        // frame), its second the orb far out.
        PutPlayer(0, {1, 5, 0});
        Step();
        Step();
        EXPECT_EQ((SwitchChannelStates[2] & 1) == 0, c.toggles);
        FreeTask(t);
    }
    PlayerObjectWorks[0] = nullptr;
    SweepDeferredFree(1);
}

TEST_F(SwitchTest, MomentarySetsBitOneEveryFrameAndSoundsOnlyOnChanges) {
    Task* t = PlaceSwitch(1.0f, 3.0f);
    Countdown(t) = 4;  // three pressed steps at rest, then released
    struct Expect {
        bool on, soundOn, soundOff;
    } const steps[] = {{true, true, false},  {true, false, false},  {true, false, false},
                       {false, false, true}, {false, false, false}, {false, false, false}};
    for (size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE(i);
        SwitchChannelStates[3] &= static_cast<uint8_t>(~2u);
        const Heard h = Step();
        EXPECT_EQ((SwitchChannelStates[3] & 1) != 0, steps[i].on);
        EXPECT_EQ(SwitchChannelStates[3] & 2, 2);
        EXPECT_EQ(Lit(t), steps[i].on ? 1 : 0);
        EXPECT_EQ(h.on, steps[i].soundOn);
        EXPECT_EQ(h.off, steps[i].soundOff);
    }
}

TEST_F(SwitchTest, GlowFallsAfterRelease) {
    Task* t = PlaceSwitch(1.0f, 4.0f);
    Countdown(t) = 2;
    Step();
    EXPECT_EQ(SwitchRecordOf(t)->glow, 255);
    const int expected[] = {225, 195, 165, 135, 105, 75, 45, 20, 20, 20};
    for (int g : expected) {
        Step();
        EXPECT_EQ(SwitchRecordOf(t)->glow, g);
    }
}

TEST_F(SwitchTest, ChannelTurnedOffElsewhereDarkensATimedSwitch) {
    Task* t = PlaceSwitch(2.0f, 5.0f, 600.0f);
    Countdown(t) = 2;
    Step();
    for (int i = 0; i < 20; ++i) Step();
    ASSERT_EQ(SwitchChannelStates[5] & 1, 1);
    const uint16_t left = t->objectWork->spare;
    ASSERT_GT(left, 500);
    // Another object turns the channel off: bit 0 cleared, bit 1 set.
    SwitchChannelStates[5] = 2;
    const Heard h = Step();
    EXPECT_EQ(Lit(t), 0);
    EXPECT_FALSE(h.off);                   // it was off already
    EXPECT_EQ(SwitchChannelStates[5], 0);  // the switch took notice
    for (int i = 0; i < 50; ++i) {
        Step();
        EXPECT_EQ(Lit(t), 0);
    }
    EXPECT_EQ(t->objectWork->spare, left);  // its time stopped
    EXPECT_EQ(SwitchChannelStates[5], 0);
}

// A latch switch turned dark elsewhere stays dark until pressed again.
TEST_F(SwitchTest, LatchStaysOnUntilTurnedOffElsewhere) {
    Task* t = PlaceSwitch(3.0f, 8.0f);
    Countdown(t) = 2;
    Step();
    for (int i = 0; i < 5; ++i) Step();
    EXPECT_EQ(SwitchChannelStates[8] & 1, 1);
    EXPECT_EQ(Lit(t), 1);
    SwitchChannelStates[8] = 2;
    Step();
    EXPECT_EQ(Lit(t), 0);
    EXPECT_EQ(SwitchChannelStates[8] & 1, 0);
}

// ---- The channels at a stage start and at each restart

class SwitchChannelSessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        testplay::ResetPlaySession();
        for (Task*& t : PlayerTasks) t = nullptr;
        for (ObjectWork*& w : PlayerObjectWorks) w = nullptr;
        SequenceState = 0;
        PlayInterruptCode = 0;
        TwoPlayerMode = 0;
        tree_.WriteData("stg18D.REL", fixture::ModeDataFile(0x100));
        CurrentStage = 18;
        ASSERT_EQ(PrepareGameSequence(), 1);
    }
    void TearDown() override {
        testplay::ResetPlaySession();
        ClearSwitchChannelStates();
    }
    testtree::ResourceTree tree_;
};

TEST_F(SwitchChannelSessionTest, ChannelsAreClearedAtAStageStartAndEachRestart) {
    struct Case {
        const char* what;
        void (*run)();
    } const cases[] = {
        {"stage start", [] { StartStageMode(); }},
        {"restart from the restart point", [] { ResumeFromRestartPoint(); }},
        {"the same stage again in place",
         [] {
             NextStage = CurrentStage;
             GoToNextStage();
         }},
        {"retry",
         [] {
             ReinitStageForRestart();
             StartStageMode();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::memset(SwitchChannelStates, 0x3, sizeof SwitchChannelStates);
        c.run();
        for (int i = 0; i < kSwitchChannelCount; ++i) EXPECT_EQ(SwitchChannelStates[i], 0) << i;
    }
}

// ---- The orb's glow in the pixels

// Without the data's models the switch draws plain shapes, the orb in its
// own colour.
class SwitchPlainDrawTest : public modeltest::ModelScene {
protected:
    void SetUp() override {
        ModelScene::SetUp();
        InstallAllocatorTable();
        FreeAllTasks();
        savedFrame_ = GlobalFrameCounter;
        GlobalFrameCounter = 0;
        ClearSwitchChannelStates();
    }
    void TearDown() override {
        FreeAllTasks();
        GlobalFrameCounter = savedFrame_;
        ClearSwitchChannelStates();
        SweepDeferredFree(1);
        ModelScene::TearDown();
    }
    uint32_t savedFrame_ = 0;
};

TEST_F(SwitchPlainDrawTest, MissingModelsDrawAPlainOrbInTheGlowColour) {
    // The switch 40 in front of the camera, 5 below it: the orb's centre on
    // the view axis.
    Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, &Switch, "SWITCH");
    ASSERT_NE(t, nullptr);
    t->objectWork->pos = {0.0f, -5.0f, -35.0f};
    t->objectWork->scale = {1.0f, 0.0f, 0.0f};
    SetObjectSlot slot{};
    slot.flags = kSetSlotKeepLoaded | kSetSlotLoaded | kSetSlotActive;
    slot.task = t;
    t->setEntry = &slot;
    ExecTaskLevel(2);
    t->objectWork->character = 2;
    ExecTaskLevel(2);  // lit: the orb in 0xFFEEEEDD
    ClearFrame();
    DisplaySwitch(t);
    const auto lit = Frame();
    EXPECT_TRUE(modeltest::Near(Pixel(lit, 320, 240), 0xFFEEEEDDu, 4)) << std::hex << Pixel(lit, 320, 240);
    for (int i = 0; i < 4; ++i) ExecTaskLevel(2);  // 225, 195, 165, 135: above half, still unlit
    ClearFrame();
    DisplaySwitch(t);
    const auto half = Frame();
    // 0xFFB0B0BF toward 0xFFEEEEDD by 135 / 256.
    EXPECT_TRUE(modeltest::Near(Pixel(half, 320, 240), 0xFFD0D0CEu, 4)) << std::hex << Pixel(half, 320, 240);
    for (int i = 0; i < 4; ++i) ExecTaskLevel(2);  // the glow down to 20
    ClearFrame();
    DisplaySwitch(t);
    const auto dark = Frame();
    EXPECT_TRUE(modeltest::Near(Pixel(dark, 320, 240), 0xFFB4B4C1u, 4)) << std::hex << Pixel(dark, 320, 240);
}

}  // namespace
