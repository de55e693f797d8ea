// The shutter of stages 24 and 27 (one code, each stage's record): its
// condition by mode (switch bit, where an id of 32 or more is never on; enemy
// group count 0; dynamite group count 0; a player in the box -100 < x < 100,
// -10 < y < 80, -80 < z < 150 of the shutter's frame); the states 0 -> 1 (16
// frames, sound 6) -> 2 -> 3 -> 4 (sound 7; stage 27 sound 6) with the leaf
// boxes at 115 and -85.5 at full open; the wall child until state 3; a mode 3
// shutter closes through 5 and 6 back to 0 (and goes on opening when the
// player leaves early), modes 0-2 snap shut the moment the condition fails;
// the destructor frees the record and clears the slot.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "src/kernel/task.h"
#include "src/land/c_colli.h"
#include "src/object/enemy_work.h"
#include "src/object/o_switch.h"
#include "src/sound/sound.h"
#include "src/stagecommon/station_shutter.h"
#include "tests/support/plain_sound_table.h"
#include "tests/support/scenery_scene.h"
#include "tests/support/stage_draw_scene.h"

namespace {

using namespace station_shutter;

// Frames a float of 0 needs, adding `step`, to pass 1.
int FramesToPass(float step) {
    float v = 0.0f;
    int k = 0;
    do {
        v += step;
        ++k;
    } while (!(v > 1.0f));
    return k;
}

class ShutterTest : public scenerytest::SceneryScene {
protected:
    void SetUp() override {
        SceneryScene::SetUp();
        if (HasFatalFailure()) return;
        for (auto& o : ShutterDataOverride24) o = nullptr;
        for (auto& o : ShutterDataOverride27) o = nullptr;
        for (uint8_t& s : SwitchChannelStates) s = 0;
        ClearEnemyGroupCounts();
        sounds_.Start({0}, 64);
        SetPlayer(0, 0, {0.0f, 0.0f, 5000.0f});  // not in front
    }
    void TearDown() override {
        for (uint8_t& s : SwitchChannelStates) s = 0;
        ClearEnemyGroupCounts();
        sounds_.Stop();
        SceneryScene::TearDown();
    }
    // A shutter 400 from the player's start: within its unload range.
    Task* Shutter(int mode, int id, TaskCallback load = &LoadObjectShutter24, int32_t heading = 0x8000) {
        Task* t = Place(load, at_, {id, heading, mode});
        t->exec(t);
        return t;
    }
    // The player at (x, y, z) of a shutter turned half a turn: the world
    // point is the shutter's position + (-x, y, -z).
    void PlayerAtLocal(float x, float y, float z) { SetPlayer(0, 0, {at_.x - x, at_.y + y, at_.z - z}); }
    // One frame; the effects 6 and 7 started in it, in order of their ids.
    std::vector<int> Frame() {
        StopSoundEffectId(6);
        StopSoundEffectId(7);
        Step();
        std::vector<int> out;
        for (int e : {6, 7})
            for (const SoundChannel& c : SoundChannels)
                if ((c.state & kChannelUsed) != 0 && c.effect == e) {
                    out.push_back(e);
                    break;
                }
        return out;
    }
    static uint8_t State(const Task* t) { return t->objectWork->action; }

    VxVector at_ = {100.0f, 50.0f, -30.0f};
    soundtest::PlainSoundTables sounds_;
};

TEST_F(ShutterTest, TheConditionByModeAndItsBox) {
    struct Case {
        const char* what;
        int mode, id;
        int switchBit;   // the switch byte of the id set (-1: none)
        int enemies;     // the group count of the id
        VxVector local;  // player 0 in the shutter's frame
        int met;
    };
    const VxVector out = {0.0f, 0.0f, 300.0f};  // within range, out of the box
    const Case cases[] = {
        {"switch on", 0, 3, 1, 0, out, 1},
        {"switch off", 0, 3, -1, 0, out, 0},
        {"switch byte without bit 0", 0, 3, 2, 0, out, 0},
        {"switch id 31 on", 0, 31, 1, 0, out, 1},
        {"switch id 32: past the table", 0, 32, 1, 0, out, 0},
        {"switch id 255: past the table", 0, 255, 1, 0, out, 0},
        {"group destroyed", 1, 5, -1, 0, out, 1},
        {"group alive", 1, 5, -1, 2, out, 0},
        {"dynamite group used up", 2, 9, -1, 0, out, 1},
        {"box centre", 3, 0, -1, 0, {0.0f, 0.0f, 0.0f}, 1},
        {"box x 99.5", 3, 0, -1, 0, {99.5f, 0.0f, 0.0f}, 1},
        {"box x 100", 3, 0, -1, 0, {100.0f, 0.0f, 0.0f}, 0},
        {"box x -99.5", 3, 0, -1, 0, {-99.5f, 0.0f, 0.0f}, 1},
        {"box x -100", 3, 0, -1, 0, {-100.0f, 0.0f, 0.0f}, 0},
        {"box y -9.5", 3, 0, -1, 0, {0.0f, -9.5f, 0.0f}, 1},
        {"box y -10", 3, 0, -1, 0, {0.0f, -10.0f, 0.0f}, 0},
        {"box y 79.5", 3, 0, -1, 0, {0.0f, 79.5f, 0.0f}, 1},
        {"box y 80", 3, 0, -1, 0, {0.0f, 80.0f, 0.0f}, 0},
        {"box z -79.5", 3, 0, -1, 0, {0.0f, 0.0f, -79.5f}, 1},
        {"box z -80", 3, 0, -1, 0, {0.0f, 0.0f, -80.0f}, 0},
        {"box z 149.5", 3, 0, -1, 0, {0.0f, 0.0f, 149.5f}, 1},
        {"box z 150", 3, 0, -1, 0, {0.0f, 0.0f, 150.0f}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetWorld();
        for (uint8_t& s : SwitchChannelStates) s = 0;
        if (c.switchBit >= 0 && c.id < kSwitchChannelCount) SwitchChannelStates[c.id] = uint8_t(c.switchBit);
        // A bit 0 in every byte: the id past the table must not reach any of them.
        if (c.switchBit >= 0 && c.id >= kSwitchChannelCount)
            for (uint8_t& s : SwitchChannelStates) s = 1;
        EnemyGroupCounts[c.id] = uint8_t(c.enemies);
        PlayerAtLocal(c.local.x, c.local.y, c.local.z);
        Task* t = Shutter(c.mode, c.id);
        EXPECT_EQ(ShutterConditionMet(t) != 0, c.met != 0);
        EnemyGroupCounts[c.id] = 0;
    }
    // Player 1 counts as well.
    ResetWorld();
    MakePlayer(1);
    PlayerAtLocal(0.0f, 0.0f, 300.0f);
    SetPlayer(0, 0, {at_.x, at_.y, at_.z - 20.0f}, 1);
    EXPECT_NE(ShutterConditionMet(Shutter(3, 0)), 0);
}

TEST_F(ShutterTest, ItOpensThroughItsStatesWithItsSoundsAndTheWallGoesInState3) {
    struct Case {
        TaskCallback load;
        int fullOpenEffect;
    };
    const int unlockFrames = FramesToPass(0.05f);
    const int openFrames = FramesToPass(0.015f);
    for (const Case c : {Case{&LoadObjectShutter24, 7}, Case{&LoadObjectShutter27, 6}}) {
        SCOPED_TRACE(c.fullOpenEffect);
        ResetWorld();
        SwitchChannelStates[4] = 0;
        SetPlayer(0, 0, at_);  // near: kept loaded, but mode 0 ignores the player
        Task* t = Shutter(0, 4, c.load);
        ASSERT_EQ(t->exec, &ObjectShutterExec);
        EXPECT_TRUE(Frame().empty());
        EXPECT_EQ(State(t), kShut);
        ASSERT_NE(ShutterWall(t), nullptr) << "the wall while shut";
        SwitchChannelStates[4] = 1;
        EXPECT_EQ(Frame(), std::vector<int>{6});
        EXPECT_EQ(State(t), kAlarm);
        int f = 1;
        for (; State(t) == kAlarm; ++f) EXPECT_TRUE(Frame().empty());
        EXPECT_EQ(f, 16) << "16 frames of alarm";
        int unlocking = 0;
        for (; State(t) == kUnlocking; ++unlocking) {
            EXPECT_NE(ShutterWall(t), nullptr);
            Frame();
        }
        EXPECT_EQ(unlocking, unlockFrames);
        EXPECT_EQ(State(t), kOpening);
        Frame();
        EXPECT_EQ(ShutterWall(t), nullptr) << "the wall goes in state 3";
        int opening = 1;
        std::vector<int> atOpen;
        while (State(t) == kOpening) {
            atOpen = Frame();
            ++opening;
        }
        EXPECT_EQ(opening, openFrames);
        EXPECT_EQ(State(t), kOpen);
        EXPECT_EQ(atOpen, std::vector<int>{c.fullOpenEffect});
        const CollisionShape* boxes = t->objectWork->collision->shapes;
        EXPECT_FLOAT_EQ(boxes[0].centre.x, 115.0f);
        EXPECT_FLOAT_EQ(boxes[1].centre.x, -85.5f);
        // The leaves bounce at their stops: the right leaf moves off 0 and back.
        const ShutterWork* w = ShutterWorkOf(t);
        float most = 0.0f;
        for (int k = 0; k < 30; ++k) {
            Frame();
            most = std::max(most, w->bounceR);
            EXPECT_GE(w->bounceR, 0.0f);
        }
        EXPECT_GT(most, 1.0f);
        EXPECT_EQ(State(t), kOpen);
        EXPECT_EQ(ShutterWall(t), nullptr);
    }
}

TEST_F(ShutterTest, Mode3ClosesGracefullyModes0To2SnapShut) {
    // Mode 3: the player leaves in state 2; it opens on to 4, then closes.
    PlayerAtLocal(0.0f, 0.0f, 0.0f);
    Task* t = Shutter(3, 0);
    Frame();
    ASSERT_EQ(State(t), kAlarm);
    while (State(t) != kUnlocking) Frame();
    PlayerAtLocal(0.0f, 0.0f, 300.0f);  // out of the box, within range
    while (State(t) == kUnlocking || State(t) == kOpening) Frame();
    EXPECT_EQ(State(t), kOpen) << "opens on to 4";
    Frame();
    EXPECT_EQ(State(t), kClosing);
    int closing = 1;
    while (State(t) == kClosing) {
        Frame();
        ++closing;
    }
    // The bolt runs back from 1 to 0 first; the leaves start on that frame.
    float u = 1.0f, v = 1.0f;
    int bolt = 0, leaves = 0;
    do {
        u -= 0.05f;
        ++bolt;
    } while (!(u <= 0.0f));
    do {
        v -= 0.015f;
        ++leaves;
    } while (!(v < 0.0f));
    EXPECT_EQ(closing, bolt + leaves - 1);
    EXPECT_EQ(State(t), kSettling);
    EXPECT_FLOAT_EQ(ShutterWorkOf(t)->open, 0.0f);
    int settling = 0;
    while (State(t) == kSettling) {
        Frame();
        EXPECT_LE(ShutterWorkOf(t)->bounceR, 0.0f) << "stops at 0 from below";
        ++settling;
    }
    EXPECT_EQ(settling, 21);
    EXPECT_EQ(State(t), kShut);
    Frame();
    EXPECT_NE(ShutterWall(t), nullptr) << "the wall again once shut";

    // Modes 0 to 2: the condition lost while opening shuts it that frame.
    struct Case {
        int mode;
    };
    for (const Case c : {Case{0}, Case{1}}) {
        SCOPED_TRACE(c.mode);
        ResetWorld();
        SetPlayer(0, 0, at_);
        SwitchChannelStates[6] = 1;
        Task* s = Shutter(c.mode, 6);
        while (State(s) != kOpening) Frame();
        for (int k = 0; k < 10; ++k) Frame();
        ASSERT_EQ(State(s), kOpening);
        ASSERT_GT(ShutterWorkOf(s)->open, 0.1f);
        if (c.mode == 0) SwitchChannelStates[6] = 0;
        else EnemyGroupCounts[6] = 1;
        Frame();
        EXPECT_EQ(State(s), kShut);
        EXPECT_FLOAT_EQ(ShutterWorkOf(s)->open, 0.0f);
        EnemyGroupCounts[6] = 0;
        SwitchChannelStates[6] = 0;
    }
}

TEST_F(ShutterTest, TheDestructorFreesItsRecordAndClearsTheSlot) {
    SetPlayer(0, 0, at_);
    Task* t = Shutter(0, 1);
    ASSERT_NE(ShutterWorkOf(t), nullptr);
    ObjectShutterDestroy(t);
    EXPECT_EQ(t->velocityWork, nullptr);
    FreeTask(t);  // nothing freed twice: the scene's block count is checked at its end
}

// ---- Drawing

class ShutterDrawTest : public stagetest::StageDrawScene<ShutterDataOverride24> {};

TEST_F(ShutterDrawTest, TheLeavesSlideApartAsItOpens) {
    // The right leaf an orange quad, the left a blue one; every other part a
    // dot far off screen.
    stagetest::ColourQuadNode right{-0.2f, 0.2f, -0.2f, 0.2f, 0xF0, 0x80, 0x20};
    stagetest::ColourQuadNode left{-0.2f, 0.2f, -0.2f, 0.2f, 0x20, 0x40, 0xF0};
    stagetest::ColourQuadNode dot{-0.01f, 0.01f, -0.01f, 0.01f, 0x80, 0x80, 0x80};
    dot.node.pos[0] = 60.0f;
    left.node.pos[0] = -0.5f;  // the left leaf's node beside the right's
    for (auto& o : ShutterDataOverride24) o = &dot.node;
    ShutterDataOverride24[int(ShutterData::LeafRight)] = &right.node;
    ShutterDataOverride24[int(ShutterData::LeafLeft)] = &left.node;
    ShutterDataOverride24[int(ShutterData::Texlist)] = nullptr;
    ShutterDataOverride24[int(ShutterData::FarTexlist)] = nullptr;
    ShutterDataOverride24[int(ShutterData::LampListA)] = nullptr;
    ShutterDataOverride24[int(ShutterData::LampListB)] = nullptr;
    ShutterDataOverride24[int(ShutterData::LampListC)] = nullptr;
    SetObjectSlot slot{};
    slot.flags = kSetSlotLoaded | kSetSlotActive | kSetSlotKeepLoaded;
    Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, &LoadObjectShutter24, "shutter");
    slot.task = t;
    t->setEntry = &slot;
    t->exec(t);
    ASSERT_EQ(t->display, &ObjectShutterDisplay);
    ShutterWork* w = ShutterWorkOf(t);
    // Shut: both leaves at their nodes.
    std::vector<uint8_t> shut = Draw(t->display, t);
    uint32_t at = At(shut, 0.0f, 0.0f);
    EXPECT_TRUE(modeltest::Near(at, 0xF08020u, 24)) << std::hex << at;
    at = At(shut, -0.5f, 0.0f);
    EXPECT_TRUE(modeltest::Near(at, 0x2040F0u, 24)) << std::hex << at;
    // A little open: the right leaf moves by +95 x open, the left by -30.5 x open.
    w->open = 0.005f;
    const std::vector<uint8_t> frame = Draw(t->display, t);
    at = At(frame, 0.475f, 0.0f);
    EXPECT_TRUE(modeltest::Near(at, 0xF08020u, 24)) << std::hex << at;
    at = At(frame, -0.6525f, 0.0f);
    EXPECT_TRUE(modeltest::Near(at, 0x2040F0u, 24)) << std::hex << at;
    at = At(frame, 0.15f, 0.0f);
    EXPECT_EQ(at, 0u) << "where the right leaf was " << std::hex << at;
    at = At(frame, -0.38f, 0.0f);
    EXPECT_EQ(at, 0u) << "where the left leaf was " << std::hex << at;
    FreeTask(t);
}

}  // namespace
