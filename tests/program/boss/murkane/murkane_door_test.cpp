// The ghost arena's door: it follows the running sand timer of its key,
// opening over 12 frames with the opening sound, bouncing, holding to
// 0.0667 x the run time + 12 and closing in 16 eased steps of 3 (for run
// times 1380, 100, 31 and 30: the last too short for whole steps, shut at
// once); a timer that stops while it opens snaps it shut with the shut
// sound; without a timer of its key it keeps its state; a rising door moves
// along y, a sliding one along its yaw; the door drawn (by pixels).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "src/boss/murkane/murkane.h"
#include "src/boss/murkane/murkane_data.h"
#include "src/camera/camera.h"
#include "src/kernel/fade.h"
#include "src/kernel/task.h"
#include "src/sound/sound.h"
#include "src/stagecommon/chamber_sandglass.h"
#include "tests/support/first_stage_module_scene.h"
#include "tests/support/plain_sound_table.h"
#include "tests/support/scenery_scene.h"
#include "tests/support/stage_frame.h"
#include "tools/fixture/sample_stage63.h"

namespace murkane_door_test {

constexpr double kTurn = 6.283185307179586;
double Degrees(double turnsOf65536) { return turnsOf65536 * kTurn / 65536.0; }

// The door's opening while it opens, worked out from the rule: (1 - cos(E x
// 7.5 degrees)) x 48.
double OpeningAt(int e) { return (1.0 - std::cos(Degrees(double(e) * 0x555))) * 48.0; }

// The closing door's opening at e frames into a closing of t frames, from the
// rule: step = t / 16 (whole), k = e / step, 48 - (3k + (1 - cos(frac x 90
// degrees)) x 3), not below 0; a step of 0 is shut.
double ClosingAt(int e, int t) {
    const int step = t / 16;
    if (step < 1) return 0.0;
    const int k = e / step;
    const double frac = double(e % step) / double(step);
    const double v = 48.0 - (3.0 * k + (1.0 - std::cos(frac * kTurn / 4.0)) * 3.0);
    return v < 0.0 ? 0.0 : v;
}

const SoundChannel* Channel(uint32_t owner, int32_t effect) {
    for (const SoundChannel& c : SoundChannels)
        if ((c.state & kChannelUsed) != 0 && c.owner == owner && c.effect == effect) return &c;
    return nullptr;
}

class MurkaneDoorTest : public scenerytest::SceneryScene {
protected:
    void SetUp() override {
        SceneryScene::SetUp();
        if (HasFatalFailure()) return;
        sounds_.Start({0});
        savedCamera_ = CameraStates[0];
        camera_ = CameraState{};
        // The camera 80 above the doors: sound 6 at 125 - 10, sounds 7 and 8 at 120 - 18.
        camera_.eye = {200.0f, -40.0f + 80.0f, 0.0f};
        CameraStates[0] = &camera_;
        for (auto& o : MurkaneDataOverride) o = nullptr;
        ResetSoundCallRecord();
    }
    void TearDown() override {
        FreeEverything();
        EXPECT_EQ(BogySandglasses.slots, nullptr);
        CameraStates[0] = savedCamera_;
        sounds_.Stop();
        SceneryScene::TearDown();
    }
    // A placed door at (200, -40, -250): variant (angle X), yaw and key.
    Task* Door(int32_t variant, int32_t yaw, int32_t key, VxVector at = {200.0f, -40.0f, -250.0f}) {
        Task* t = Place(&ObjectDoor, at, {variant, yaw, key}, kTaskWorkObject | kTaskWorkVelocity);
        if (t == nullptr) return nullptr;
        t->setEntry->unloadRangeSquared = 4000000.0f;
        players_[0]->objectWork->pos = at;
        return t;
    }
    // The arena's sand timer of the key at the floor, running from the next step.
    Task* RunningTimer(int32_t key, float runTime) {
        const VxVector at = {200.0f, -40.0f, 0.0f};
        Task* s = CreateBogySandglass(&at, 0, key, runTime);
        if (s == nullptr) return nullptr;
        GetSandglassWork(s)->requestedState = kSandglassRun;
        return s;
    }
    soundtest::PlainSoundTables sounds_;
    CameraState camera_{};
    CameraState* savedCamera_ = nullptr;
};

// Per run time: O = 0.0667 D + 12 and T = whole(D - O), worked out by hand.
struct RunCase {
    float runTime;
    int firstClosingE;  // the first E at or above O (the door asks for closing)
    int closingFrames;  // T
};
const RunCase kRunCases[] = {
    {1380.0f, 105, 1275},  // O = 104.046
    {100.0f, 19, 81},      // O = 18.67
    {31.0f, 15, 16},       // O = 14.0677: step 1
    {30.0f, 15, 15},       // O = 14.001: step 0, shut at once
};

TEST_F(MurkaneDoorTest, OpensBouncesHoldsAndClosesInSixteenStepsForEachRunTime) {
    for (const RunCase& c : kRunCases) {
        SCOPED_TRACE(c.runTime);
        ResetWorld();
        Task* timer = RunningTimer(kBogySandKey, c.runTime);
        ASSERT_NE(timer, nullptr);
        // A sliding door (along +z): its height, and so its sounds' levels, stay.
        StopAllSoundEffects();
        Task* door = Door(1, 0, kBogySandKey);
        ASSERT_NE(door, nullptr);
        ObjectWork* o = door->objectWork;
        const float startZ = o->pos.z;
        const double closeStart = double(c.runTime) * 0.0667 + 12.0;
        bool sawOpenSound = false;
        double bounce = 0.2;
        int lastRunningE = 0;
        for (int frame = 1; frame <= int(c.runTime) + 3; ++frame) {
            // The timer first (its ticks are its own sounds), then the door.
            timer->exec(timer);
            ResetSoundCallRecord();
            door->exec(door);
            const bool running = timer->objectWork->action == kSandglassRun;
            const int e = GetSandglassWork(timer)->count;
            const std::vector<std::string> calls = SoundCallSequence();
            SCOPED_TRACE(frame);
            if (running) lastRunningE = e;
            // Frame 1 runs the door's loader; frame 2 sees the timer running.
            if (running && e == 2) {
                EXPECT_EQ(o->action, kBogyDoorClosed);
                EXPECT_EQ(o->nextAction, kBogyDoorOpening);
            } else if (running && e >= 3 && e < 12) {
                EXPECT_EQ(o->action, kBogyDoorOpening);
                EXPECT_NEAR(o->scale.x, OpeningAt(e), 0.05);
                EXPECT_TRUE(calls.empty());
            } else if (running && e == 12) {
                // Fully open: the opening sound for 120 frames, its level 125 - 80/8.
                EXPECT_FLOAT_EQ(o->scale.x, 48.0f);
                EXPECT_EQ(o->nextAction, kBogyDoorOpen);
                EXPECT_EQ(calls, std::vector<std::string>{"PlaySoundEffectTimed"});
                const SoundChannel* s = Channel(SoundOwnerKey(door), kBogyDoorOpenSound);
                ASSERT_NE(s, nullptr);
                EXPECT_EQ(s->life, 120);
                EXPECT_EQ(s->volumeOffset, 115);
                sawOpenSound = true;
            } else if (running && e > 12 && e < c.firstClosingE) {
                // The bounce: 48 + cos((E - 12) x 180 degrees) x bounce, bounce x 0.9.
                EXPECT_EQ(o->action, kBogyDoorOpen);
                EXPECT_NEAR(o->scale.x, 48.0 + std::cos(Degrees(double(e - 12) * 0x8000)) * bounce, 1e-3);
                bounce *= 0.9;
            } else if (running && e == c.firstClosingE) {
                EXPECT_GE(double(e), closeStart);
                EXPECT_FLOAT_EQ(o->scale.x, 48.0f);
                EXPECT_EQ(o->nextAction, kBogyDoorClosing);
            } else if (running && e > c.firstClosingE) {
                // Closing: the closing sound for 10 frames each frame, its level 120 - 45 x 80 / 200.
                EXPECT_EQ(o->action, kBogyDoorClosing);
                const int into = int(double(e) - closeStart);
                EXPECT_NEAR(o->scale.x, ClosingAt(into, c.closingFrames), 1e-3) << "e " << into;
                EXPECT_EQ(calls, std::vector<std::string>{"PlaySoundEffectTimed"});
                const SoundChannel* s = Channel(SoundOwnerKey(door), kBogyDoorCloseSound);
                ASSERT_NE(s, nullptr);
                EXPECT_EQ(s->life, 10);
                EXPECT_EQ(s->volumeOffset, 102);
            }
            EXPECT_FLOAT_EQ(o->pos.z, startZ + o->scale.x);
        }
        EXPECT_TRUE(sawOpenSound);
        EXPECT_EQ(lastRunningE, int(c.runTime));
        // By the end of the run the door is shut, and closed once the timer stops.
        EXPECT_EQ(o->scale.x, 0.0f);
        EXPECT_EQ(o->action, kBogyDoorClosed);
        EXPECT_FLOAT_EQ(o->pos.z, startZ);
    }
}

TEST_F(MurkaneDoorTest, TheClosingStepsAreThreeEachAndEaseWithinAStep) {
    // Run time 1380: T = 1275, step 79; at each step's start the opening is
    // 48 - 3k, half-way through a step 48 - 3k - (1 - cos 45 degrees) x 3.
    for (int k = 0; k <= 16; ++k) {
        EXPECT_NEAR(BogyDoorClosingOpening(79 * k, 1275), std::max(0.0, 48.0 - 3.0 * k), 1e-4) << k;
    }
    EXPECT_NEAR(BogyDoorClosingOpening(79 * 3 + 39, 1275),
                48.0 - 9.0 - (1.0 - std::cos(kTurn / 4.0 * 39.0 / 79.0)) * 3.0, 1e-3);
    // Whole steps below 1 (T under 16): shut, whatever e is.
    for (int t : {0, 1, 15})
        for (int e : {0, 1, 7, 15}) EXPECT_EQ(BogyDoorClosingOpening(e, t), 0.0f) << t << " " << e;
}

TEST_F(MurkaneDoorTest, ATimerThatStopsWhileItOpensSnapsItShutWithTheShutSound) {
    Task* timer = RunningTimer(kBogySandKey, 1380.0f);
    ASSERT_NE(timer, nullptr);
    Task* door = Door(1, 0, kBogySandKey);
    ASSERT_NE(door, nullptr);
    ObjectWork* o = door->objectWork;
    const float startZ = o->pos.z;
    for (int i = 0; i < 6; ++i) Step();
    ASSERT_EQ(o->action, kBogyDoorOpening);
    ASSERT_GT(o->scale.x, 1.0f);
    // The sand timer put to rest: the next step it is stopped.
    GetSandglassWork(timer)->requestedState = kSandglassRest;
    timer->exec(timer);
    ResetSoundCallRecord();
    door->exec(door);
    EXPECT_EQ(o->scale.x, 0.0f);
    EXPECT_FLOAT_EQ(o->pos.z, startZ);
    EXPECT_EQ(o->nextAction, kBogyDoorClosed);
    EXPECT_EQ(SoundCallSequence(), std::vector<std::string>{"PlaySoundEffect"});
    const SoundChannel* s = Channel(SoundOwnerKey(door), kBogyDoorShutSound);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->volumeOffset, 102);
    Step();
    EXPECT_EQ(o->action, kBogyDoorClosed);
}

TEST_F(MurkaneDoorTest, WithoutATimerOfItsKeyTheDoorKeepsItsStateAndOpening) {
    Task* timer = RunningTimer(0, 1380.0f);
    ASSERT_NE(timer, nullptr);
    Task* door = Door(0, 0, 1);
    ASSERT_NE(door, nullptr);
    Step();  // the loader
    ObjectWork* o = door->objectWork;
    const float startY = o->pos.y;
    o->action = kBogyDoorOpen;
    o->scale.x = 30.0f;
    for (int i = 0; i < 20; ++i) Step();
    EXPECT_EQ(o->action, kBogyDoorOpen);
    EXPECT_EQ(o->nextAction, kBogyDoorNoRequest);
    EXPECT_EQ(o->scale.x, 30.0f);
    EXPECT_FLOAT_EQ(o->pos.y, startY + 30.0f);
}

TEST_F(MurkaneDoorTest, ARisingDoorMovesAlongYAndASlidingOneAlongItsYaw) {
    struct Case {
        int32_t variant, yaw;
        float dx, dy, dz;  // the move per unit of opening
    } const cases[] = {
        {0, 0x4000, 0.0f, 1.0f, 0.0f},  // rising, whatever its yaw
        {1, 0, 0.0f, 0.0f, 1.0f},       // sliding along +z
        {2, 0x4000, 1.0f, 0.0f, 0.0f},  // sliding along +x
        {1, 0x8000, 0.0f, 0.0f, -1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.variant * 100000 + c.yaw);
        ResetWorld();
        Task* timer = RunningTimer(kBogySandKey, 1380.0f);
        ASSERT_NE(timer, nullptr);
        Task* door = Door(c.variant, c.yaw, kBogySandKey);
        ASSERT_NE(door, nullptr);
        const VxVector start = door->objectWork->pos;
        for (int i = 0; i < 40; ++i) Step();
        const ObjectWork* o = door->objectWork;
        ASSERT_EQ(o->action, kBogyDoorOpen);
        const float d = o->scale.x;
        EXPECT_NEAR(o->pos.x, start.x + c.dx * d, 1e-3f);
        EXPECT_NEAR(o->pos.y, start.y + c.dy * d, 1e-3f);
        EXPECT_NEAR(o->pos.z, start.z + c.dz * d, 1e-3f);
    }
}

// ---- Drawn (the sample tree's arena)

class MurkaneDoorDrawTest : public stagetest::FirstStageModuleScene {
protected:
    bool Start() {
        WriteMessageSystemTables();
        return StartStageAsSession(63, &BogyStageMode);
    }
    static uint8_t R(uint32_t c) { return uint8_t(c >> 16); }
    static uint8_t G(uint32_t c) { return uint8_t(c >> 8); }
    static uint8_t B(uint32_t c) { return uint8_t(c); }
    // The rising door's green (0x30B050) and the sliding door's magenta
    // (0xC030C0), as lit: the one channel (or two) well above the others.
    static bool Green(uint32_t c) { return G(c) > R(c) + 40 && G(c) > B(c) + 30; }
    static bool Magenta(uint32_t c) { return R(c) > G(c) + 50 && B(c) > G(c) + 50; }
    static Task* DoorAt(float z) {
        Task* first = TaskLevelHeads[2];
        if (first == nullptr) return nullptr;
        Task* t = first;
        do {
            if (t->exec == &DoorExec && t->objectWork != nullptr && std::fabs(t->objectWork->pos.z - z) < 60.0f)
                return t;
            t = t->next;
        } while (t != nullptr && t != first);
        return nullptr;
    }
};

TEST_F(MurkaneDoorDrawTest, BothDoorsAreDrawnAndTheRisingOneRisesInThePicture) {
    ASSERT_TRUE(Start());
    {
        stagetest::UndrawnFrames undrawn;
        stagetest::StageFrames(3);
    }
    Task* rising = DoorAt(fixture::kStage63RisingDoorPos[2]);
    Task* sliding = DoorAt(fixture::kStage63SlidingDoorPos[2]);
    ASSERT_NE(rising, nullptr);
    ASSERT_NE(sliding, nullptr);
    // The test camera alone (the stage's cameras set aside while shooting).
    const int32_t cameras = CameraCountInUse;
    CameraCountInUse = 0;
    FadeColour = 0;
    // The rising door seen from 70 in front of its face (z -240, toward the
    // centre), level: its face below y 10 closed, up to y 58 open.
    const VxVector eyeN = {200.0f, 10.0f, -170.0f}, lookN = {0.0f, 0.0f, -1.0f};
    const VxVector face = {200.0f, -15.0f, -240.0f}, above = {200.0f, 30.0f, -240.0f};
    std::vector<uint8_t> closed = ShootFromTestCamera(eyeN, lookN, 0xFF000000u);
    const uint32_t atFace = PixelOfWorldPoint(closed, eyeN, lookN, face);
    const uint32_t atAbove = PixelOfWorldPoint(closed, eyeN, lookN, above);
    int px = 0, py = 0;
    ProjectWorldPoint(eyeN, lookN, above, &px, &py);
    ASSERT_TRUE(px >= 0 && px < 640 && py >= 0 && py < 480) << px << "," << py;
    EXPECT_TRUE(Green(atFace)) << std::hex << atFace;
    EXPECT_FALSE(Green(atAbove)) << std::hex << atAbove;
    // The sliding door seen from its side toward the centre.
    const VxVector eyeS = {200.0f, -35.0f, 195.0f}, lookS = {0.0f, 0.0f, 1.0f};
    std::vector<uint8_t> south = ShootFromTestCamera(eyeS, lookS, 0xFF000000u);
    const uint32_t slidingSide = PixelOfWorldPoint(south, eyeS, lookS, {200.0f, -35.0f, 225.0f});
    EXPECT_TRUE(Magenta(slidingSide)) << std::hex << slidingSide;
    // Opened 48 by a running sand timer of its key: the panel's face now
    // stands where the space above it was.
    const VxVector at = {200.0f, -40.0f, 0.0f};
    Task* timer = CreateBogySandglass(&at, 0, kBogySandKey, 1380.0f);
    ASSERT_NE(timer, nullptr);
    GetSandglassWork(timer)->requestedState = kSandglassRun;
    CameraCountInUse = cameras;
    {
        stagetest::UndrawnFrames undrawn;
        stagetest::StageFrames(20);
    }
    CameraCountInUse = 0;
    ASSERT_EQ(rising->objectWork->action, kBogyDoorOpen);
    EXPECT_NEAR(rising->objectWork->pos.y, fixture::kStage63RisingDoorPos[1] + 48.0f, 0.5f);
    std::vector<uint8_t> open = ShootFromTestCamera(eyeN, lookN, 0xFF000000u);
    const uint32_t openAbove = PixelOfWorldPoint(open, eyeN, lookN, above);
    EXPECT_TRUE(Green(openAbove)) << std::hex << openAbove;
    sampletest::DumpPicturesWhenAsked("KORVALE_MURKANE_DOOR_PICTURES", {&closed, &south, &open});
    CameraCountInUse = cameras;
    EndStage();
}

}  // namespace murkane_door_test
