// Stage 25's timed doors driven frame by frame beside a sandglass of their
// key whose run the test sets (its count and state as the sandglass keeps
// them): the door opens over 20 run frames to 48 s, holds until run frame
// T x 0.0667 + 20, closes in 16 eased steps of 3 s, each trunc(T - (T x 0.0667
// + 20)) / 16 frames long, and shuts when the sandglass stops; a closing time
// under one frame shuts it at once; without a sandglass of its key the door
// keeps its state and offset. Rising kinds move up, sliding ones along their
// facing; the solid counts only near a player, and a door without a node does
// without it; the door's loudness by distance, its camera shake.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <list>
#include <memory>
#include <vector>

#include "platform/crt.h"
#include "src/boss/common/boss_land_object.h"
#include "src/camera/camera.h"
#include "src/kernel/game_flow.h"
#include "src/land/land.h"
#include "src/land/land_ground.h"
#include "src/sound/sound.h"
#include "src/stg25/o_sandglass.h"
#include "src/stg25/o_timed_door.h"
#include "src/stg25/stg25_objects_data.h"
#include "port/qtx_datadll.h"
#include "tests/support/plain_sound_table.h"
#include "tests/support/resource_tree.h"
#include "tools/fixture/pe_writer.h"
#include "tools/fixture/sample_stage25_doors.h"
#include "tests/support/scenery_scene.h"

namespace {

using namespace stg25;

constexpr double kPi = 3.14159265358979323846;
constexpr uint32_t kDoorWorks = kTaskWorkVelocity | kTaskWorkObject | kTaskWorkAux;

// The opening's offset at run frame n of the Part: (1 - cos(n x 819)) x 48 s,
// the angle in 65,536ths of a turn.
double OpeningOffset(int n, double s, double perFrame = 819.0) {
    return (1.0 - std::cos(n * perFrame * 2.0 * kPi / 65536.0)) * 48.0 * s;
}

// The closing offset at run frame n for run time T: 16 steps of 3 s, each
// eased over a quarter turn.
double ClosingOffset(int n, double runTime, double s, float hold = 20.0f) {
    const double b = double(float(runTime) * 0.0667f + hold);
    const double c = std::trunc(runTime - b) / 16.0;
    const double e = std::trunc(n - b);
    const double m = std::trunc(e / c), t = e - c * std::floor(e / c);
    const double w = 3.0 * s * m + (1.0 - std::cos(t / c * kPi / 2.0)) * 3.0 * s;
    return std::max(48.0 * s - w, 0.0);
}

class TimedDoorTest : public scenerytest::SceneryScene {
protected:
    void SetUp() override {
        SceneryScene::SetUp();
        if (HasFatalFailure()) return;
        for (auto& o : Stg25ObjDataOverride) o = nullptr;
        for (int k = 0; k < 4; ++k) solids_[k] = &solid_.node;
        Stg25ObjDataOverride[int(Stg25ObjData::DoorSolids)] = solids_.data();
        TwoPlayerMode = 0;
        for (CameraBlock& c : CameraBlocks) c.shakeState = c.shakeTimer = 0, c.shakeAmplitude = 0.0f;
        sound_.Start({0, 1}, 64);
    }
    void TearDown() override {
        for (Glass& g : glasses_) ForgetGlass(g);
        FreeEverything();
        sound_.Stop();
        TwoPlayerMode = 0;
        for (auto& o : Stg25ObjDataOverride) o = nullptr;
        SceneryScene::TearDown();
    }

    // A sandglass as the doors see it: a task registered in stage 25's
    // registry with its key, run time and record.
    struct Glass {
        Task* task = nullptr;
        SandglassWork work{};
        SandglassRegistry* registry = nullptr;
        bool registered = false;
    };
    Glass& MakeGlass(uint8_t key, float runTime, SandglassRegistry& registry = Stage25Sandglasses) {
        Glass& g = glasses_.emplace_back();
        g.registry = &registry;
        g.task = CreateTaskWithWorks(kTaskWorkObject, 3, &EmptyFunction, "glass");
        g.task->objectWork->ang.z = key;  // the key in angle Z's low byte
        g.task->objectWork->scale.x = runTime;
        g.task->userWork = reinterpret_cast<TaskUserWork*>(&g.work);
        g.registered = RegisterSandglass(g.task, registry) != nullptr;
        return g;
    }
    static void Run(Glass& g, int count) {
        g.task->objectWork->action = kSandglassRun;
        g.work.count = count;
    }
    static void Rest(Glass& g) {
        g.task->objectWork->action = kSandglassRest;
        g.work.count = 0;
    }
    static void ForgetGlass(Glass& g) {
        if (g.task == nullptr) return;
        if (g.registered) UnregisterSandglass(g.task, *g.registry);
        g.registered = false;
        g.task->userWork = nullptr;
    }

    // A loaded door: kind, facing, key, size bit.
    Task* Door(int kind, int32_t facing, uint8_t key, bool small = false, VxVector at = {0.0f, 0.0f, 0.0f},
               TaskCallback load = &ObjectTimedDoor) {
        Task* t = Place(load, at, {kind, facing, key | (small ? kDoorSmallBit : 0)}, kDoorWorks);
        t->exec(t);
        EXPECT_EQ(t->exec, &ObjectDoorExec);
        return t;
    }
    // One frame with the sandglass at run frame n (running while n does not
    // pass the run time, as the sandglass runs), then at rest.
    struct Frame {
        int n;
        uint8_t state;
        float offset;
        VxVector pos;
    };
    std::vector<Frame> RunThrough(Task* door, Glass& g, int frames, int restFrames = 2) {
        std::vector<Frame> out;
        for (int n = 1; n <= frames + restFrames; ++n) {
            if (n <= frames) Run(g, n);
            else Rest(g);
            Step();
            out.push_back({n, door->objectWork->action, DoorOffset(door), door->objectWork->pos});
        }
        return out;
    }
    const SoundChannel* DoorChannel(const Task* door, int32_t effect) const {
        for (const SoundChannel& c : SoundChannels)
            if ((c.state & kChannelUsed) != 0 && c.effect == effect && c.owner == SoundOwnerKey(door)) return &c;
        return nullptr;
    }

    scenerytest::SolidSquare solid_{25.0f, 50.0f, 40.0f};
    std::array<Ref32<VxObject>, 4> solids_{};
    std::list<Glass> glasses_;
    soundtest::PlainSoundTables sound_;
};

// The run times of the acceptance table: T = 300 opens fully at run frame 20,
// starts closing after run frame 41 (300 x 0.0667 + 20 = 40.01) in 16 steps
// of 16.1875 frames and is shut when the sandglass stops; 100 alike with its
// own steps; 22 never divides (a closing time of 0) and shuts at the stop; 10
// snaps shut from opening.
TEST_F(TimedDoorTest, OpensHoldsClosesInStepsAndShutsWhenTheSandglassStops) {
    struct Case {
        float runTime;
        bool small;
        int closingFrom;  // the first frame in state 3; 0: never
    } const cases[] = {
        {300.0f, false, 42}, {300.0f, true, 42}, {100.0f, false, 28}, {22.0f, false, 0}, {10.0f, false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "run time " << c.runTime << (c.small ? " small" : ""));
        const double s = c.small ? 0.8 : 1.0;
        Glass& g = MakeGlass(3, c.runTime);
        Task* door = Door(0, 0, 3, c.small);
        const int frames = int(std::ceil(c.runTime));
        const std::vector<Frame> run = RunThrough(door, g, frames);
        // Frame 1 asks for the opening; 2-20 open; 20 is fully open.
        EXPECT_EQ(run[0].state, kDoorClosed);
        EXPECT_FLOAT_EQ(run[0].offset, 0.0f);
        for (int n = 2; n <= std::min(frames, 20); ++n) {
            EXPECT_EQ(run[n - 1].state, kDoorOpening) << n;
            if (n < 20) {
                EXPECT_NEAR(run[n - 1].offset, OpeningOffset(n, s), 0.02) << n;
            }
        }
        if (frames >= 20) {
            EXPECT_FLOAT_EQ(run[19].offset, float(48.0 * s));
        }
        if (c.closingFrom != 0) {
            // Open (settling within the amplitude 0.2) until the closing
            // starts; the frame before it is fully open.
            for (int n = 21; n < c.closingFrom; ++n) {
                EXPECT_EQ(run[n - 1].state, kDoorOpen) << n;
                EXPECT_NEAR(run[n - 1].offset, 48.0 * s, 0.2 + 1e-4) << n;
            }
            EXPECT_FLOAT_EQ(run[c.closingFrom - 2].offset, float(48.0 * s));
            for (int n = c.closingFrom; n <= frames; ++n) {
                EXPECT_EQ(run[n - 1].state, kDoorClosing) << n;
                EXPECT_NEAR(run[n - 1].offset, ClosingOffset(n, c.runTime, s), 0.03) << n;
            }
        }
        if (c.runTime == 300.0f) {
            // Whole steps: 16.1875 frames apart, 3 s each (frames where the
            // step under way has just begun: e = 0, 17, 33 ... from 40.01).
            EXPECT_NEAR(run[41].offset, 48.0 * s, 0.02);        // e = 1
            EXPECT_NEAR(run[40 + 17].offset, 45.0 * s, 0.05);   // e = 17: one step and a hair
            EXPECT_NEAR(run[40 + 163].offset, 18.0 * s, 0.05);  // e = 163: ten steps and a hair
            EXPECT_NEAR(run[frames - 1].offset, 0.0, 1e-4);     // e = 259: all 16
        }
        if (c.runTime == 10.0f) {
            EXPECT_NEAR(run[9].offset, OpeningOffset(10, s), 0.02);
        }
        // The sandglass stops: shut at once, and closed from the next frame.
        EXPECT_FLOAT_EQ(run[frames].offset, 0.0f);
        EXPECT_EQ(run[frames + 1].state, kDoorClosed);
        EXPECT_FLOAT_EQ(run[frames + 1].offset, 0.0f);
        EXPECT_EQ(door->objectWork->pos.y, 0.0f);
        ForgetGlass(g);
        door->exec = &FreeTask;
        Step();
    }
}

// A closing time under one frame: with run time 22.4 the door closes while
// the sandglass still runs and its closing time trunc(22.4 - 21.49) is 0: it
// shuts at once. From a closing time of 1 (run time 23) the steps are
// shorter than a frame and the first closing frame has them all done.
TEST_F(TimedDoorTest, AClosingTimeUnderOneFrameShutsTheDoorAtOnce) {
    for (float runTime : {22.4f, 23.0f}) {
        SCOPED_TRACE(runTime);
        Glass& g = MakeGlass(3, runTime);
        Task* door = Door(3, 0, 3);
        const int frames = int(std::ceil(runTime));
        const std::vector<Frame> run = RunThrough(door, g, frames);
        EXPECT_EQ(run[frames - 1].state, kDoorClosing);
        EXPECT_FLOAT_EQ(run[frames - 1].offset, 0.0f);
        EXPECT_TRUE(std::isfinite(run[frames - 1].pos.y));
        EXPECT_EQ(run[frames + 1].state, kDoorClosed);
        ForgetGlass(g);
        door->exec = &FreeTask;
        Step();
    }
}

// Without a sandglass of its key the door keeps its state and offset; a door
// of another key stays shut.
TEST_F(TimedDoorTest, WithoutASandglassOfItsKeyTheDoorKeepsItsStateAndOffset) {
    Glass& g = MakeGlass(3, 300.0f);
    Task* door = Door(0, 0, 3);
    Task* other = Door(0, 0, 4, false, {200.0f, 0.0f, 0.0f});
    for (int n = 1; n <= 25; ++n) {
        Run(g, n);
        Step();
    }
    ASSERT_EQ(door->objectWork->action, kDoorOpen);
    const float kept = DoorOffset(door);
    const float y = door->objectWork->pos.y;
    ForgetGlass(g);
    for (int i = 0; i < 30; ++i) Step();
    EXPECT_EQ(door->objectWork->action, kDoorOpen);
    EXPECT_EQ(DoorOffset(door), kept);
    EXPECT_EQ(door->objectWork->pos.y, y);
    EXPECT_EQ(other->objectWork->action, kDoorClosed);
    EXPECT_EQ(DoorOffset(other), 0.0f);
}

// Kinds 0 and 3 rise; kinds 1 and 2 slide along their facing (here +x); the
// solid node and the collision child follow, and the node's carry records
// hold the frame's movement.
TEST_F(TimedDoorTest, RisingKindsMoveUpAndSlidingKindsAlongAngleY) {
    for (int kind = 0; kind < 4; ++kind) {
        SCOPED_TRACE(kind);
        Glass& g = MakeGlass(3, 300.0f);
        const VxVector base = {10.0f, 5.0f, -20.0f};
        Task* door = Door(kind, 0x4000, 3, false, base);
        for (int n = 1; n <= 19; ++n) {
            Run(g, n);
            Step();
        }
        const VxVector before = door->objectWork->pos;
        Run(g, 20);
        Step();
        const VxVector& p = door->objectWork->pos;
        const bool rises = kind == 0 || kind == 3;
        EXPECT_NEAR(p.x, rises ? base.x : base.x + 48.0f, 1e-3);
        EXPECT_NEAR(p.y, rises ? base.y + 48.0f : base.y, 1e-3);
        EXPECT_NEAR(p.z, base.z, 1e-3);
        const LandObjectNode* n = TaskLandObject(door);
        ASSERT_NE(n, nullptr);
        EXPECT_EQ(n->node.pos[0], p.x);
        EXPECT_EQ(n->node.pos[1], p.y);
        EXPECT_EQ(n->node.pos[2], p.z);
        EXPECT_EQ(n->node.ang[1], 0x4000);
        const LandCarryRecord* r = LandCarryOf(door, 0);
        ASSERT_NE(r, nullptr);
        EXPECT_NEAR(r->positionChange.x, p.x - before.x, 1e-4);
        EXPECT_NEAR(r->positionChange.y, p.y - before.y, 1e-4);
        ASSERT_NE(door->child, nullptr);
        EXPECT_EQ(door->child->objectWork->pos.x, p.x);
        EXPECT_EQ(door->child->objectWork->pos.y, p.y);
        ForgetGlass(g);
        door->exec = &FreeTask;
        Step();
    }
}

// The solid takes part (flag 0x100) only while a player is within 71 s + 10
// of the node: 81 for the large door, 66.8 for the small one. The node is
// listed with 0x48000001 and leaves the list with the door.
TEST_F(TimedDoorTest, TheSolidCountsOnlyWithin71sPlus10OfAPlayer) {
    struct Case {
        bool small;
        float distance;
        bool counts;
    } const cases[] = {{false, 80.5f, true}, {false, 81.5f, false}, {true, 66.5f, true}, {true, 67.0f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.small << " at " << c.distance);
        Task* door = Door(0, 0, 3, c.small);
        EXPECT_EQ(AttributeOf(door), kDoorSolidAttributes);
        SetPlayer(0, 0, {0.0f, 0.0f, c.distance});
        Step();
        EXPECT_EQ((door->objectWork->flags & 0x100) != 0, c.counts);
        door->exec = &FreeTask;
        Step();
        EXPECT_EQ(EntryOf(door), nullptr);
        SetPlayer(0, 0, {0.0f, 0.0f, 0.0f});
    }
}

// Without its solid template (so without a node) the door writes no node and
// makes no nearness test: its flag stays clear beside a player; it still
// opens.
TEST_F(TimedDoorTest, ADoorWithoutALandNodeDoesWithoutItsSolid) {
    Stg25ObjDataOverride[int(Stg25ObjData::DoorSolids)] = nullptr;
    Glass& g = MakeGlass(3, 300.0f);
    Task* door = Door(0, 0, 3);
    EXPECT_EQ(door->userWork, nullptr);
    EXPECT_EQ(EntryOf(door), nullptr);
    for (int n = 1; n <= 20; ++n) {
        Run(g, n);
        Step();
    }
    EXPECT_EQ(door->objectWork->flags & 0x100, 0);
    EXPECT_FLOAT_EQ(DoorOffset(door), 48.0f);
}

// The door's sound: its volume 60 next to the door, -90 at 500 units, none
// beyond; the nearer of two players in a two-player game.
TEST_F(TimedDoorTest, TheDoorsLoudnessFalls150Over500Units) {
    Task* door = Door(0, 0, 3);
    struct Case {
        float distance;
        bool plays;
        int volume;
        double level;  // 60 of 127 next to the door; farther, the full level lowered by 15 and by 90
    } const cases[] = {{0.0f, true, 60, 60.0 / 127.0},
                       {250.0f, true, -15, 112.0 / 127.0},
                       {500.0f, true, -90, 37.0 / 127.0},
                       {501.0f, false, 0, 0.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        StopAllSoundEffects();
        SetPlayer(0, 0, {c.distance, 0.0f, 0.0f});
        PlayDoorSound(door);
        const SoundChannel* ch = DoorChannel(door, kDoorEffect);
        ASSERT_EQ(ch != nullptr, c.plays);
        if (ch == nullptr) continue;
        EXPECT_EQ(ch->volumeOffset, c.volume);
        EXPECT_NEAR(SoundChannelVolume(*ch), c.level, 1e-5);
    }
    // Two players: the nearer one's loudness; player 1 alone counts only in
    // a two-player game.
    MakePlayer(1);
    SetPlayer(0, 0, {600.0f, 0.0f, 0.0f});
    SetPlayer(0, 0, {100.0f, 0.0f, 0.0f}, 1);
    int32_t volume = 0;
    EXPECT_EQ(DoorLoudness(door, 500.0f, &volume), 0);
    TwoPlayerMode = 1;
    ASSERT_EQ(DoorLoudness(door, 500.0f, &volume), 1);
    EXPECT_EQ(volume, 30);
}

// The rumble while closing: owner the door's key + 1, as long as a step
// (at least 15 frames), at the door's loudness.
TEST_F(TimedDoorTest, TheClosingDoorRumblesAtItsLoudness) {
    Glass& g = MakeGlass(3, 300.0f);
    Task* door = Door(0, 0, 3);
    SetPlayer(0, 0, {100.0f, 0.0f, 0.0f});
    for (int n = 1; n <= 43; ++n) {
        Run(g, n);
        Step();
    }
    ASSERT_EQ(door->objectWork->action, kDoorClosing);
    const SoundChannel* rumble = nullptr;
    for (const SoundChannel& c : SoundChannels)
        if ((c.state & kChannelUsed) != 0 && c.effect == kDoorRumbleEffect) rumble = &c;
    ASSERT_NE(rumble, nullptr);
    EXPECT_EQ(rumble->owner, SoundOwnerKey(door) + 1);
    // The door stands 48 - (closed part) above the base: its distance from
    // the player just under 110 units.
    const float d = std::sqrt(100.0f * 100.0f + door->objectWork->pos.y * door->objectWork->pos.y);
    EXPECT_NEAR(rumble->volumeOffset, std::trunc((500.0f - d) * 0.3f - 90.0f), 1.0);
    EXPECT_GE(rumble->life, 14);
}

// Fully open in a one-player game the door shakes the camera by 8 over the
// distance for 2 frames; a running stronger shake stays; none in a
// two-player game.
TEST_F(TimedDoorTest, OpeningShakesTheNearerPlayersCamera) {
    struct Case {
        float standing;  // a stronger shake running
        int twoPlayer;
        bool shakes;
    } const cases[] = {{0.0f, 0, true}, {10.0f, 0, false}, {0.01f, 0, true}, {0.0f, 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.standing << " " << c.twoPlayer);
        TwoPlayerMode = uint8_t(c.twoPlayer);
        CameraBlocks[0].shakeState = c.standing > 0.0f ? 1 : 0;
        CameraBlocks[0].shakeTimer = c.standing > 0.0f ? 5 : 0;
        CameraBlocks[0].shakeAmplitude = c.standing;
        Glass& g = MakeGlass(3, 300.0f);
        SetPlayer(0, 0, {100.0f, 0.0f, 0.0f});
        Task* door = Door(0, 0, 3);
        for (int n = 1; n <= 19; ++n) {
            Run(g, n);
            Step();
        }
        const float y = door->objectWork->pos.y;
        Run(g, 20);
        Step();
        const float strength = 8.0f / std::sqrt(100.0f * 100.0f + y * y);
        if (c.shakes) {
            EXPECT_EQ(CameraBlocks[0].shakeState, 1);
            EXPECT_EQ(CameraBlocks[0].shakeTimer, 2);
            EXPECT_NEAR(CameraBlocks[0].shakeAmplitude, strength, 1e-5);
        } else {
            EXPECT_EQ(CameraBlocks[0].shakeAmplitude, c.standing);
        }
        ForgetGlass(g);
        door->exec = &FreeTask;
        Step();
    }
}

// The kind and the variant from the placement: |angle X| mod 4 and
// |parameter z| mod 4, a float beyond the integers taken through the
// conversion helper with an unsigned remainder (never a negative row).
TEST_F(TimedDoorTest, KindAndVariantSelectorsStayInTheirTables) {
    ObjectWork o{};
    struct Case {
        int16_t angX;
        float parameterZ;
        int kind, variant;
    } const cases[] = {
        {5, 2.9f, 1, 2},
        {-6, -7.0f, 2, 3},
        {-32768, 1e30f, 0, int(uint32_t(crt::FloatToInt(1e30f)) % 4u)},
        {3, std::numeric_limits<float>::quiet_NaN(), 3,
         int(uint32_t(crt::FloatToInt(std::numeric_limits<float>::quiet_NaN())) % 4u)},
    };
    for (const Case& c : cases) {
        o.ang.x = c.angX;
        o.scale.z = c.parameterZ;
        EXPECT_EQ(DoorKind(&o, 4), c.kind) << c.angX;
        EXPECT_EQ(DoorVariant(&o), c.variant) << c.parameterZ;
        EXPECT_GE(DoorVariant(&o), 0);
        EXPECT_LT(DoorVariant(&o), 4);
    }
}

// Stage 28's doors through its record: the opening over 12 frames (1365 a
// frame), the hold until T x 0.0667 + 12 (32.01 for 300: closing from frame
// 34 in steps of trunc(267.99) / 16 = 16.6875 frames), its own registry, a
// collision child only for the rising kinds, the door's sound at its
// position.
TEST_F(TimedDoorTest, Stage28DoorsOpenOver12FramesAndFollowTheirOwnRegistry) {
    TwoPlayerMode = 1;
    MakePlayer(1);
    Glass& g = MakeGlass(3, 300.0f, Stage28Sandglasses);
    MakeGlass(3, 300.0f);  // stage 25's sandglass of the same key is not followed
    SetPlayer(0, 0, {100.0f, 0.0f, 0.0f});
    Task* door = Door(0, 0, 3, false, {0.0f, 0.0f, 0.0f}, &ObjectTimedDoor28);
    Task* slider = Door(1, 0, 3, false, {0.0f, 0.0f, -50.0f}, &ObjectTimedDoor28);
    EXPECT_NE(door->child, nullptr);
    EXPECT_EQ(slider->child, nullptr);
    const std::vector<Frame> run = RunThrough(door, g, 300);
    for (int n = 2; n < 12; ++n) EXPECT_NEAR(run[n - 1].offset, OpeningOffset(n, 1.0, 1365.0), 0.02) << n;
    EXPECT_FLOAT_EQ(run[11].offset, 48.0f);
    EXPECT_EQ(run[12].state, kDoorOpen);
    EXPECT_EQ(run[32].state, kDoorOpen);
    EXPECT_EQ(run[33].state, kDoorClosing);
    for (int n = 34; n <= 300; ++n) EXPECT_NEAR(run[n - 1].offset, ClosingOffset(n, 300.0, 1.0, 12.0f), 0.03) << n;
    EXPECT_EQ(run[301].state, kDoorClosed);
    // The door's sound played at its position, owner 0.
    bool atDoor = false;
    for (const SoundChannel& c : SoundChannels)
        if ((c.state & kChannelUsed) != 0 && c.effect == kDoorEffect && c.owner == 0 &&
            (c.state & kChannelPositional) != 0)
            atDoor = true;
    EXPECT_TRUE(atDoor);
}

// Kind 4 slides along its facing; stage 28 shakes the camera in a
// two-player game.
TEST_F(TimedDoorTest, Stage28Kind4SlidesAndShakesInTwoPlayerGames) {
    TwoPlayerMode = 1;
    MakePlayer(1);
    Glass& g = MakeGlass(3, 300.0f, Stage28Sandglasses);
    SetPlayer(0, 0, {100.0f, 0.0f, 0.0f});
    Task* hatch = Door(4, 0x4000, 3, false, {0.0f, 0.0f, 0.0f}, &ObjectTimedDoor28);
    for (int n = 1; n <= 12; ++n) {
        Run(g, n);
        Step();
    }
    EXPECT_NEAR(hatch->objectWork->pos.x, 48.0f, 1e-3);
    EXPECT_EQ(hatch->objectWork->pos.y, 0.0f);
    EXPECT_EQ(CameraBlocks[0].shakeState, 1);
    EXPECT_EQ(CameraBlocks[0].shakeTimer, 2);
}

// The sample tree's records pass the doors' checks: every kind and variant
// has its door and see-through models (the frame for kinds 0 and 2), each
// kind its solid template, every lamp its lamp and glow; a door placed with
// them stands on its solid.
TEST_F(TimedDoorTest, TheSampleRecordsPassTheDoorsChecks) {
    Stg25ObjDataOverride[int(Stg25ObjData::DoorSolids)] = nullptr;
    fixture::PeDataModuleBuilder b;
    fixture::AddStage25DoorsData(b);
    auto tree = std::make_unique<testtree::ResourceTree>();
    tree->Write("resource/gd_PC/DLL/Win32/Data_DLL.dll", b.Build());
    ASSERT_EQ(LoadDataModule(), 1);
    const TimedDoorStage& stage = Stage25DoorStage();
    for (int kind = 0; kind < 4; ++kind) {
        for (int variant = 0; variant < 4; ++variant) {
            const TimedDoorModelRow* row = stage.models(kind, variant);
            ASSERT_NE(row, nullptr) << kind << " " << variant;
            EXPECT_NE(row->door.get(), nullptr);
            EXPECT_NE(row->door.get()->chunkModel(), nullptr);
            EXPECT_NE(row->ghost.get(), nullptr);
            EXPECT_EQ(row->frame.get() != nullptr, kind == 0 || kind == 2) << kind;
        }
        EXPECT_NE(stage.solidTemplate(kind), nullptr) << kind;
    }
    const fixture::SetEntrySpec e = fixture::Stage25SampleDoorPlacements().at(0);
    EXPECT_EQ(e.index, 58);
    Task* door = Door(e.ang[0], e.ang[1], uint8_t(e.ang[2]), false, {e.pos[0], e.pos[1], e.pos[2]});
    EXPECT_NE(TaskLandObject(door), nullptr);
    EXPECT_EQ(AttributeOf(door), kDoorSolidAttributes);
    FreeEverything();
    ReleaseDataModule();
}

}  // namespace
