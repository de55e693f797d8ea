// Stage 22's sliding shutter, by mode and condition: shut (0) -> signalling
// for 16 frames (1) -> unlocking for 20 (2) -> opening for 67 (3) -> open (4),
// with 0x06 at the start and 0x07 when open; the right panel ends 95 aside,
// the left 30.5 (the boxes turned with the door); a mode-1 door waits for a
// player within scale x + 100; a mode-3 door closes only from state 4 once
// its player has left and does not reopen before state 0; doors of modes 0 to
// 2 snap shut when their condition stops; the springs; the open door's
// pixels; the destructor clears its slot.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "port/vx_angle.h"
#include "src/kernel/vx_sortqueue.h"
#include "src/land/c_colli.h"
#include "src/object/enemy_work.h"
#include "src/object/o_dynamite.h"
#include "src/object/o_switch.h"
#include "src/object/set.h"
#include "src/sound/sound.h"
#include "src/stg22/shutter22.h"
#include "src/stg22/stg22_kinds_data.h"
#include "tests/support/effect_scene.h"
#include "tests/support/fire_kinds_scene.h"
#include "tests/support/model_scene.h"

namespace {

constexpr uint8_t kShutterId = 6;

class Stg22ShutterTest : public firetest::FireScene {
protected:
    void SetUp() override {
        FireScene::SetUp();
        if (HasFatalFailure()) return;
        for (auto& o : Stg22KindOverride) o = nullptr;
        ClearSwitchChannelStates();
        ClearEnemyGroupCounts();
        PlayerAt({0.0f, 3000.0f, 0.0f});
    }
    void TearDown() override {
        ClearSwitchChannelStates();
        ClearEnemyGroupCounts();
        ClearDynamiteTable();
        FreeEverything();
        for (auto& o : Stg22KindOverride) o = nullptr;
        FireScene::TearDown();
    }
    Task* Door(int32_t mode, VxVector at = {0, 0, 0}, int16_t yaw = 0, float scaleX = 0.0f) {
        Task* t = Place(&stg22::LoadShutter, at, {int16_t(kShutterId), yaw, int16_t(mode)});
        if (t == nullptr) return nullptr;
        t->setEntry->unloadRangeSquared = 1.0e8f;
        t->objectWork->scale = {scaleX, 0.0f, 0.0f};
        t->exec(t);
        return t;
    }
    static uint8_t State(const Task* t) { return t->objectWork->action; }
    // Runs the door until its state changes (at most `limit` frames): the
    // frames taken.
    static int FramesInState(Task* t, int limit = 400) {
        const uint8_t s = State(t);
        for (int f = 1; f <= limit; ++f) {
            t->exec(t);
            if (State(t) != s) return f;
        }
        return -1;
    }
};

// Mode 0 on its switch: the frame the switch is seen starts state 1 with
// 0x06; 16 frames of signalling, 20 of unlocking, 67 of opening, then open
// with 0x07, the right panel's box 95 aside (centre 115), the left one 30.5
// (centre -85.5), the sill where it was.
TEST_F(Stg22ShutterTest, ASwitchOpensModeZeroThroughItsStates) {
    Task* t = Door(stg22::kShutterBySwitch);
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->exec, &stg22::ShutterExec);
    for (int f = 0; f < 5; ++f) t->exec(t);
    EXPECT_EQ(State(t), stg22::kShutterShut);
    SwitchChannelStates[kShutterId] = kSwitchChannelOn;
    ResetSoundCallRecord();
    t->exec(t);
    EXPECT_EQ(State(t), stg22::kShutterSignalling);
    EXPECT_EQ(SoundCallSequence(), (std::vector<std::string>{"PlaySoundEffect"}));
    EXPECT_NE(Playing(SoundOwnerKey(t), stg22::kShutterStartEffect), nullptr);
    EXPECT_EQ(FramesInState(t) + 1, stg22::kShutterSignalFrames);
    EXPECT_EQ(State(t), stg22::kShutterUnlocking);
    EXPECT_EQ(FramesInState(t), 20);
    EXPECT_EQ(State(t), stg22::kShutterOpening);
    ResetSoundCallRecord();
    EXPECT_EQ(FramesInState(t), 67);
    EXPECT_EQ(State(t), stg22::kShutterOpen);
    EXPECT_EQ(SoundCallSequence(), (std::vector<std::string>{"PlaySoundEffect"}));
    EXPECT_NE(Playing(SoundOwnerKey(t), stg22::kShutterOpenEffect), nullptr);
    const stg22::ShutterWork* w = stg22::ShutterWorkOf(t);
    ASSERT_NE(w, nullptr);
    EXPECT_FLOAT_EQ(w->opening, 1.0f);
    EXPECT_FLOAT_EQ(w->green, 1.0f);
    const CollisionShape* s = t->objectWork->collision->shapes;
    EXPECT_FLOAT_EQ(s[0].centre.x, 20.0f + 95.0f);
    EXPECT_FLOAT_EQ(s[1].centre.x, -55.0f - 30.5f);
    EXPECT_FLOAT_EQ(s[2].centre.x, -30.0f);
    EXPECT_FLOAT_EQ(s[2].centre.y, -5.5f);
    // The springs, kicked by (1, 1.5, 2), on their first open frame.
    t->exec(t);
    EXPECT_FLOAT_EQ(w->spring[0], 1.0f);
    EXPECT_FLOAT_EQ(w->springVelocity[0], 1.0f * 0.983f - 0.2f * 1.0f);
    EXPECT_FLOAT_EQ(w->spring[2], 2.0f);
    EXPECT_FLOAT_EQ(w->springVelocity[2], 2.0f * 0.983f - 0.24f * 2.0f);
    // Left open, they lose their energy: small after 600 frames, never below 0.
    float low = 0.0f;
    for (int f = 0; f < 600; ++f) {
        t->exec(t);
        for (int i = 0; i < 3; ++i) low = std::fmin(low, w->spring[i]);
    }
    EXPECT_EQ(low, 0.0f);
    for (int i = 0; i < 3; ++i) EXPECT_LT(std::fabs(w->spring[i]) + std::fabs(w->springVelocity[i]), 0.05f);
}

// Turned a quarter about y, the boxes turn with the door and keep positive
// half sizes: the open right panel's centre (115, 30, 0) lies at (0, 30, -115),
// its half sizes (60, 30, 18) become (18, 30, 60).
TEST_F(Stg22ShutterTest, TheBoxesTurnWithTheDoor) {
    Task* t = Door(stg22::kShutterBySwitch, {0, 0, 0}, int16_t(0x4000));
    ASSERT_NE(t, nullptr);
    SwitchChannelStates[kShutterId] = kSwitchChannelOn;
    for (int f = 0; f < 16 + 20 + 67; ++f) t->exec(t);
    ASSERT_EQ(State(t), stg22::kShutterOpen);
    const CollisionShape& r = t->objectWork->collision->shapes[0];
    EXPECT_NEAR(r.centre.x, 0.0f, 1e-3f);
    EXPECT_NEAR(r.centre.y, 30.0f, 1e-4f);
    EXPECT_NEAR(std::fabs(r.centre.z), 115.0f, 1e-3f);
    EXPECT_NEAR(r.a, 18.0f, 1e-3f);
    EXPECT_NEAR(r.b, 30.0f, 1e-4f);
    EXPECT_NEAR(r.c, 60.0f, 1e-3f);
}

// Modes 0 to 2 snap shut the frame their condition stops holding, from any
// state; mode 0 with an id beyond the 32 channels never opens.
TEST_F(Stg22ShutterTest, ModesZeroToTwoSnapShut) {
    struct Case {
        int32_t mode;
        int frames;  // run with the condition holding
    };
    const SetFileEntry charge{};
    for (const Case c : {Case{0, 10}, Case{0, 50}, Case{0, 200}, Case{1, 30}, Case{2, 120}}) {
        SCOPED_TRACE(testing::Message() << c.mode << " " << c.frames);
        FreeEverything();
        MakePlayer();
        PlayerAt({0.0f, 0.0f, 50.0f});
        Task* t = Door(c.mode);
        ASSERT_NE(t, nullptr);
        SwitchChannelStates[kShutterId] = kSwitchChannelOn;
        EnemyGroupCounts[kShutterId] = 0;
        for (int f = 0; f < c.frames; ++f) t->exec(t);
        EXPECT_NE(State(t), stg22::kShutterShut);
        // The condition stops: the switch off, an enemy of the group back, a
        // charge of the group placed.
        SwitchChannelStates[kShutterId] = 0;
        EnemyGroupCounts[kShutterId] = 1;
        ClearDynamiteTable();
        DynamiteTable[0].key = &charge;
        DynamiteTable[0].group = kShutterId;
        t->exec(t);
        ClearDynamiteTable();
        EXPECT_EQ(State(t), stg22::kShutterShut);
        EXPECT_FLOAT_EQ(stg22::ShutterWorkOf(t)->opening, 0.0f);
        EXPECT_FLOAT_EQ(t->objectWork->collision->shapes[0].centre.x, 20.0f);
    }
    FreeEverything();
    MakePlayer();
    Task* far = Place(&stg22::LoadShutter, {0, 0, 0}, {int16_t(40), 0, 0});
    ASSERT_NE(far, nullptr);
    far->exec(far);
    for (auto& s : SwitchChannelStates) s = kSwitchChannelOn;
    for (int f = 0; f < 30; ++f) far->exec(far);
    EXPECT_EQ(State(far), stg22::kShutterShut);
}

// Mode 1 with its group already empty stays shut until a player comes within
// scale x + 100 (here 150); a group with an enemy left keeps it shut even then.
TEST_F(Stg22ShutterTest, ModeOneWaitsForAPlayerWithinScaleXPlus100) {
    Task* t = Door(stg22::kShutterByEnemies, {0, 0, 0}, 0, 50.0f);
    ASSERT_NE(t, nullptr);
    EnemyGroupCounts[kShutterId] = 1;
    PlayerAt({0.0f, 0.0f, 140.0f});
    for (int f = 0; f < 10; ++f) t->exec(t);
    EXPECT_EQ(State(t), stg22::kShutterShut);
    EnemyGroupCounts[kShutterId] = 0;
    PlayerAt({0.0f, 0.0f, 151.0f});
    for (int f = 0; f < 10; ++f) t->exec(t);
    EXPECT_EQ(State(t), stg22::kShutterShut);
    PlayerAt({0.0f, 0.0f, 149.0f});
    t->exec(t);
    EXPECT_EQ(State(t), stg22::kShutterSignalling);
}

// Mode 3: a player in front opens it; leaving during the opening does not
// stop it; only once open (4) does it close: 20 frames of locking and 67 of
// closing (5), 21 of settling (6), then shut. A player back in front during
// the closing does not reopen it before state 0; at state 0 it opens again.
TEST_F(Stg22ShutterTest, ModeThreeClosesOnlyFromOpenOnceLeft) {
    Task* t = Door(stg22::kShutterByPresence);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(State(t), stg22::kShutterShut);
    PlayerAt({0.0f, 10.0f, 100.0f});  // in front: |x| < 100, -10 < y < 80, -80 < z < 150
    t->exec(t);
    EXPECT_EQ(State(t), stg22::kShutterSignalling);
    for (int f = 0; f < 40; ++f) t->exec(t);
    ASSERT_EQ(State(t), stg22::kShutterOpening);
    PlayerAt({0.0f, 10.0f, 160.0f});  // gone
    EXPECT_GT(FramesInState(t), 0);
    EXPECT_EQ(State(t), stg22::kShutterOpen);
    t->exec(t);
    EXPECT_EQ(State(t), stg22::kShutterClosing);
    PlayerAt({0.0f, 10.0f, 100.0f});  // back, too early
    EXPECT_EQ(FramesInState(t) + 1, 20 + 67);
    EXPECT_EQ(State(t), stg22::kShutterSettling);
    EXPECT_FLOAT_EQ(stg22::ShutterWorkOf(t)->opening, 0.0f);
    EXPECT_FLOAT_EQ(stg22::ShutterWorkOf(t)->springVelocity[1], -1.5f);
    t->exec(t);
    // Mirrored springs: the second at -1.5, its speed -1.5 x 0.983 - 0.22 x -1.5.
    EXPECT_FLOAT_EQ(stg22::ShutterWorkOf(t)->spring[1], -1.5f);
    EXPECT_FLOAT_EQ(stg22::ShutterWorkOf(t)->springVelocity[1], -1.5f * 0.983f - 0.22f * -1.5f);
    EXPECT_EQ(FramesInState(t) + 1, stg22::kShutterSettleFrames);
    EXPECT_EQ(State(t), stg22::kShutterShut);
    t->exec(t);
    EXPECT_EQ(State(t), stg22::kShutterSignalling);
}

// The destructor frees the record and clears the slot.
TEST_F(Stg22ShutterTest, TheDestructorClearsItsSlot) {
    Task* t = Door(stg22::kShutterBySwitch);
    ASSERT_NE(t, nullptr);
    ASSERT_NE(t->velocityWork, nullptr);
    stg22::ReleaseShutter(t);
    EXPECT_EQ(t->velocityWork, nullptr);
}

// ---- Drawing: the stand-in panels of a door 400 ahead ----

class Stg22ShutterDrawTest : public effecttest::EffectDrawScene {
protected:
    void SetUp() override {
        EffectDrawScene::SetUp();
        if (HasFatalFailure()) return;
        vxClearDisplayListCache();
        for (auto& o : Stg22KindOverride) o = nullptr;
        ClearSwitchChannelStates();
    }
    void TearDown() override {
        ClearSwitchChannelStates();
        for (auto& o : Stg22KindOverride) o = nullptr;
        EffectDrawScene::TearDown();
    }
    // The pixel showing the world point (x, y) on the door's plane, 405 from
    // the eye.
    uint32_t DoorPixel(const std::vector<uint8_t>& frame, float x, float y) const {
        int px = 0, py = 0;
        Project(x * 5.0f / 405.0f, y * 5.0f / 405.0f, &px, &py);
        return Pixel(frame, px, py) & 0x00FFFFFFu;
    }
    std::vector<uint8_t> Draw(Task* t) {
        vxClearDisplayListCache();
        ClearFrame();
        stg22::ShutterDisplay(t);
        DrawSortQueue();
        return Frame();
    }
    std::list<SetObjectSlot> slots_;
};

// Shut, the right panel covers x = 20 and nothing is drawn at x = 150; open,
// the right panel has slid 95 aside: x = 20 shows the background, x = 150 the
// panel; the left panel moved from -55 to -85.5 (x = -100 covered only open).
TEST_F(Stg22ShutterDrawTest, TheOpenShutterShowsThePanelsAside) {
    Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, &stg22::LoadShutter, "SHUTTER");
    ASSERT_NE(t, nullptr);
    SetObjectSlot& slot = slots_.emplace_back();
    slot.flags = kSetSlotLoaded | kSetSlotActive | kSetSlotKeepLoaded;
    slot.task = t;
    slot.unloadRangeSquared = 1.0e12f;
    t->setEntry = &slot;
    t->objectWork->pos = {0.0f, -30.0f, -400.0f};
    t->objectWork->ang = {int16_t(kShutterId), 0, 0};
    t->exec(t);
    const std::vector<uint8_t> shut = Draw(t);
    EXPECT_NE(DoorPixel(shut, 20.0f, 0.0f), 0u);
    EXPECT_EQ(DoorPixel(shut, 150.0f, 0.0f), 0u);
    EXPECT_EQ(DoorPixel(shut, -100.0f, 0.0f), 0u);
    SwitchChannelStates[kShutterId] = kSwitchChannelOn;
    for (int f = 0; f < 16 + 20 + 67; ++f) t->exec(t);
    ASSERT_EQ(t->objectWork->action, stg22::kShutterOpen);
    const std::vector<uint8_t> open = Draw(t);
    EXPECT_EQ(DoorPixel(open, 20.0f, 0.0f), 0u);
    EXPECT_NE(DoorPixel(open, 150.0f, 0.0f), 0u);
    EXPECT_NE(DoorPixel(open, -100.0f, 0.0f), 0u);
    FreeTask(t);
    SweepDeferredFree(1);
}

}  // namespace
