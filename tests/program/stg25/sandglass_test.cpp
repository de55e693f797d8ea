// The sandglass of stages 25 and 59 (and stage 28's rules): a touch on the cap
// flips it and launches the toucher; it lands back and runs its run time,
// ticking faster as the sand runs out; a treasure hunter's blow knocks it;
// the registry's 32 slots, the doors' choice among running sandglasses of
// a key and the remaining time; the boss's held, thrown and grabbed
// sandglass; the records freed with their slots cleared; and, by pixels,
// the running sand's stream.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "port/vx_angle.h"
#include "port/qtx_datadll.h"
#include "port/vx_math.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/land/c_colli.h"
#include "src/object/set.h"
#include "src/player/player.h"
#include "src/player/player_flags.h"
#include "src/sound/sound.h"
#include "src/stg25/o_sandglass.h"
#include "src/stg25/stg25_objects_data.h"
#include "tests/support/colour_chunk_square.h"
#include "tests/support/plain_sound_table.h"
#include "tests/support/scenery_scene.h"
#include "tests/support/resource_tree.h"
#include "tests/support/stage_draw_scene.h"
#include "tools/fixture/pe_writer.h"
#include "tools/fixture/sample_stage25_sand.h"

namespace {

constexpr float kCapTop = kSandglassCapCentreY + kSandglassCapHeight;

class SandglassTest : public scenerytest::SceneryScene {
protected:
    void SetUp() override {
        SceneryScene::SetUp();
        if (HasFatalFailure()) return;
        sounds_.Start({0, 1});
        for (auto& o : Stg25ObjDataOverride) o = nullptr;
        for (int p = 0; p < 2; ++p) {
            velocities_[p] = PlayerVelocityWork{};
            PlayerVelocityWorks[p] = &velocities_[p];
        }
        ResetSoundCallRecord();
    }
    void TearDown() override {
        FreeEverything();
        EXPECT_EQ(Stage25Sandglasses.slots, nullptr) << "the registry goes with its last sandglass";
        EXPECT_EQ(Stage28Sandglasses.slots, nullptr);
        for (auto& v : PlayerVelocityWorks) v = nullptr;
        sounds_.Stop();
        SceneryScene::TearDown();
    }
    // A placed sandglass, loaded: key, run time, and the loader's works.
    Task* Glass(VxVector at, int32_t key, float runTime, TaskCallback load = &ObjectSandglass) {
        Task* t = Place(load, at, {0, 0, key}, kTaskWorkObject | kTaskWorkVelocity | kTaskWorkAux);
        if (t == nullptr) return nullptr;
        t->setEntry->unloadRangeSquared = 1.0e9f;
        t->objectWork->scale.x = runTime;
        Step();  // the loader, then the children's shapes
        return t;
    }
    void MakeSecondPlayer() {
        MakePlayer(1);
        PlayerVelocityWorks[1] = &velocities_[1];
    }
    // The player stands on the cap (or far away): one step for the pass to
    // find the touch, one for the cap to take it.
    void TouchCap(Task* glass, int p = 0) {
        const VxVector at = glass->objectWork->pos;
        players_[p]->objectWork->pos = {at.x, at.y + kCapTop + 2.0f, at.z};
        Step();
        players_[p]->objectWork->pos = {at.x + 3000.0f, 0.0f, at.z};
        Step();
    }
    static uint8_t State(const Task* t) { return t->objectWork->action; }
    // Steps from a flip to the rest after the run: a step after which the
    // sandglass shows the run state ran one run frame. The run frames, the
    // run frames that ticked, and whether anything ticked outside the run.
    struct Run {
        int frames = 0;
        std::vector<int> ticks;
        bool strayTick = false;
        std::vector<float> remaining;  // GetSandglassRemaining(key) after each run frame
    };
    Run RunToRest(Task* g) {
        Run r;
        for (int guard = 0; guard < 2000; ++guard) {
            Step();
            const bool tick = Ticked();
            if (State(g) == kSandglassRun) {
                ++r.frames;
                if (tick) r.ticks.push_back(r.frames);
                r.remaining.push_back(GetSandglassRemaining(SandglassKey(g)));
            } else {
                r.strayTick = r.strayTick || tick;
                if (r.frames > 0) break;
            }
        }
        return r;
    }
    static const SandglassMotion& Motion(Task* t) { return *GetSandglassMotion(t); }
    // Whether a tick (0x0004) started this step; the channel is freed again.
    static bool Ticked() {
        bool found = false;
        for (const SoundChannel& c : SoundChannels)
            if ((c.state & kChannelUsed) != 0 && c.effect == kSandglassTickEffect) found = true;
        StopSoundEffectId(kSandglassTickEffect);
        return found;
    }
    soundtest::PlainSoundTables sounds_;
    PlayerVelocityWork velocities_[2]{};
};

// A touch on the cap at rest: the sandglass takes vy 2.0 and tumble speed
// -2048 and flips (state 1, rising by (2.0 - 0.08) x 0.997 the next frame);
// the touching player is launched 2.0 up (action 4 requested) and vibrated
// (15, 0 frames, strength 4) after the launch sound.
TEST_F(SandglassTest, ACapTouchFlipsItAndLaunchesTheToucher) {
    Task* g = Glass({0.0f, 0.0f, 0.0f}, 3, 100.0f);
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(g->exec, &ObjectSandglassExec);
    ASSERT_EQ(State(g), kSandglassRest);
    TouchCap(g);
    EXPECT_FLOAT_EQ(Motion(g).velocity.y, 2.0f);
    EXPECT_EQ(Motion(g).tumbleSpeed, -2048);
    const ObjectWork* p = PlayerObjectWorks[0];
    EXPECT_EQ(p->nextAction, 4);
    EXPECT_NE(p->flags & kPlayerFlagActionRequest, 0);
    const PlayerVelocity* v = PlayerVelocityOf(PlayerVelocityWorks[0]);
    EXPECT_FLOAT_EQ(v->velocity.x, 0.0f);
    EXPECT_FLOAT_EQ(v->velocity.y, 2.0f);
    EXPECT_FLOAT_EQ(v->velocity.z, 0.0f);
    ASSERT_EQ(VibrateCallRecord().size(), 1u);
    EXPECT_EQ(VibrateCallRecord()[0], (VibrateCall{0, 15, 0, 4}));
    Step();
    EXPECT_EQ(State(g), kSandglassFlip);
    EXPECT_FLOAT_EQ(g->objectWork->pos.y, (2.0f - 0.08f) * 0.997f);
    EXPECT_EQ(g->objectWork->ang.x, int32_t(-2048 * 0.95f));
    // Flipping, it cannot be flipped again: the touch does nothing.
    const float vy = Motion(g).velocity.y;
    TouchCap(g);
    EXPECT_LT(Motion(g).velocity.y, vy);
    EXPECT_EQ(VibrateCallRecord().size(), 1u);
}

// Stage 25 launches whichever player touched; stage 28 flips for either but
// launches (and vibrates) only player 0.
TEST_F(SandglassTest, OnlyPlayer0IsLaunchedUnderStage28sRules) {
    MakeSecondPlayer();
    struct Case {
        TaskCallback load;
        int toucher;
        bool launched;
    } const cases[] = {
        {&ObjectSandglass, 0, true},
        {&ObjectSandglass, 1, true},
        {&ObjectSandglass28, 0, true},
        {&ObjectSandglass28, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.load == &ObjectSandglass28 ? 28 : 25) + " player " + std::to_string(c.toucher));
        ResetSoundCallRecord();
        for (int p = 0; p < 2; ++p) {
            players_[p]->objectWork->nextAction = 0;
            players_[p]->objectWork->flags = 0;
            velocities_[p] = PlayerVelocityWork{};
        }
        Task* g = Glass({0.0f, 0.0f, 0.0f}, 5, 60.0f, c.load);
        ASSERT_NE(g, nullptr);
        TouchCap(g, c.toucher);
        EXPECT_EQ(Motion(g).tumbleSpeed, -2048);
        EXPECT_EQ(PlayerObjectWorks[c.toucher]->nextAction, c.launched ? 4 : 0);
        EXPECT_FLOAT_EQ(PlayerVelocityOf(PlayerVelocityWorks[c.toucher])->velocity.y, c.launched ? 2.0f : 0.0f);
        EXPECT_EQ(VibrateCallRecord().size(), c.launched ? 1u : 0u);
        if (c.launched) EXPECT_EQ(VibrateCallRecord()[0].player, c.toucher);
        g->exec = &FreeTask;
        Step();
    }
}

// The flip ends at the rest height (the landing also clears the tilt and
// the turn); the sandglass then runs for its run time and rests again. The
// ticks: the first on the first run frame, then every 1 + (remaining + 15)
// / 10 frames, so frames 1 and 13 and at the end every 2 frames.
TEST_F(SandglassTest, ItLandsRunsItsRunTimeAndTicksFasterAsTheSandRunsOut) {
    Task* g = Glass({20.0f, 5.0f, -10.0f}, 3, 100.0f);
    ASSERT_NE(g, nullptr);
    g->objectWork->ang.y = 0x1234;
    g->objectWork->ang.x = 0x0200;
    TouchCap(g);
    // Until the landing it stays above its rest height.
    for (int f = 0; f < 20; ++f) {
        Step();
        ASSERT_EQ(State(g), kSandglassFlip);
        EXPECT_GT(g->objectWork->pos.y, 5.0f);
    }
    const Run run = RunToRest(g);
    EXPECT_FALSE(run.strayTick);
    EXPECT_FLOAT_EQ(g->objectWork->pos.y, 5.0f);
    EXPECT_EQ(g->objectWork->ang.x, 0);
    EXPECT_EQ(g->objectWork->ang.y, 0);
    EXPECT_EQ(run.frames, 100);
    EXPECT_EQ(State(g), kSandglassRest);
    std::vector<int> want;
    for (int frame = 1; frame <= 100; frame += 1 + (100 - (frame - 1) + 15) / 10) want.push_back(frame);
    EXPECT_EQ(run.ticks, want);
    ASSERT_GE(run.ticks.size(), 3u);
    EXPECT_EQ(run.ticks[0], 1);
    EXPECT_EQ(run.ticks[1], 13);
    EXPECT_EQ(run.ticks[run.ticks.size() - 1] - run.ticks[run.ticks.size() - 2], 2);
    // At rest again it stays at rest.
    for (int f = 0; f < 30; ++f) Step();
    EXPECT_EQ(State(g), kSandglassRest);
    EXPECT_FALSE(Ticked());
}

// The run lasts max(1, run time) frames: a run time of 0 stops on the first
// run frame (the count 1 is not below it).
TEST_F(SandglassTest, TheRunLastsItsRunTimeAndRunTime0StopsOnTheFirstFrame) {
    struct Case {
        float runTime;
        int frames;
    } const cases[] = {{0.0f, 1}, {1.0f, 1}, {2.0f, 2}, {2.5f, 3}, {37.0f, 37}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.runTime);
        Task* g = Glass({0.0f, 0.0f, 0.0f}, 1, c.runTime);
        ASSERT_NE(g, nullptr);
        TouchCap(g);
        EXPECT_EQ(RunToRest(g).frames, c.frames);
        EXPECT_EQ(State(g), kSandglassRest);
        g->exec = &FreeTask;
        Step();
    }
}

// A treasure hunter (character 4 or 5) in action 59 or 71-78 knocks the
// sandglass at rest over, away from itself; in 71-76 it is also stopped
// (action 15 requested, velocity 0). Others, and other actions, do not.
// Under stage 28's rules the hero (character 0) in 61-69 knocks it, and is
// stopped in 61-68.
TEST_F(SandglassTest, ATreasureHuntersBlowKnocksItAndStopsTheHunterIn71To76) {
    const TaskCallback s25 = &ObjectSandglass, s28 = &ObjectSandglass28;
    struct Case {
        TaskCallback load;
        int character;
        uint8_t action;
        bool knocks, stops;
    } const cases[] = {
        {s25, 4, 59, true, false},  {s25, 5, 71, true, true},   {s25, 4, 76, true, true},   {s25, 5, 77, true, false},
        {s25, 4, 78, true, false},  {s25, 4, 70, false, false}, {s25, 5, 79, false, false}, {s25, 4, 58, false, false},
        {s25, 0, 71, false, false}, {s25, 3, 59, false, false}, {s28, 0, 61, true, true},   {s28, 0, 68, true, true},
        {s28, 0, 69, true, false},  {s28, 0, 70, false, false}, {s28, 0, 60, false, false}, {s28, 4, 71, false, false},
        {s28, 5, 65, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.load == s28 ? "stage 28: " : "stage 25: ") + std::to_string(c.character) + " in " +
                     std::to_string(c.action));
        Task* g = Glass({0.0f, 0.0f, 0.0f}, 2, 50.0f, c.load);
        ASSERT_NE(g, nullptr);
        velocities_[0] = PlayerVelocityWork{};
        PlayerVelocityOf(PlayerVelocityWorks[0])->velocity = {1.0f, 0.0f, 0.0f};
        PlayerVelocityOf(PlayerVelocityWorks[0])->push = {0.5f, 0.0f, 0.5f};
        SetPlayer(c.character, c.action, {9.0f, 8.0f, 0.0f});
        player_->objectWork->flags = 0;
        player_->objectWork->nextAction = 0;
        Step();  // the pass: the hunter against the body
        SetPlayer(c.character, c.action, {3000.0f, 0.0f, 0.0f});
        Step();  // the body takes the blow
        Step();  // the request is taken
        EXPECT_EQ(State(g), c.knocks ? kSandglassFlip : kSandglassRest);
        if (c.knocks) {
            // Away from the hunter at +x: along -x.
            EXPECT_NEAR(Motion(g).velocity.x, -0.5f, 1e-4);
            EXPECT_NEAR(Motion(g).velocity.z, 0.0f, 1e-4);
            EXPECT_FLOAT_EQ(g->objectWork->pos.y, (1.5f - 0.08f) * 0.997f);
        }
        EXPECT_EQ(player_->objectWork->nextAction, c.stops ? 15 : 0);
        const PlayerVelocity* v = PlayerVelocityOf(PlayerVelocityWorks[0]);
        EXPECT_FLOAT_EQ(v->velocity.x, c.stops ? 0.0f : 1.0f);
        EXPECT_FLOAT_EQ(v->push.x, c.stops ? 0.0f : 0.5f);
        g->exec = &FreeTask;
        Step();
    }
}

// Stage 25 ticks only for the sandglass its key's doors follow, as no
// owner and 100 louder; under stage 28's rules every running one ticks as
// its own owner.
TEST_F(SandglassTest, UnderStage28sRulesEveryRunningSandglassTicksAsItsOwner) {
    for (const TaskCallback load : {TaskCallback(&ObjectSandglass), TaskCallback(&ObjectSandglass28)}) {
        const bool own = load == &ObjectSandglass28;
        SCOPED_TRACE(own ? "stage 28" : "stage 25");
        Task* early = Glass({0.0f, 0.0f, 0.0f}, 6, 400.0f, load);
        Task* later = Glass({300.0f, 0.0f, 0.0f}, 6, 400.0f, load);
        ASSERT_NE(later, nullptr);
        TouchCap(early);
        for (int f = 0; f < 120; ++f) Step();
        ASSERT_EQ(State(early), kSandglassRun);
        TouchCap(later);
        for (int f = 0; f < 400 && State(later) != kSandglassRun; ++f) Step();
        ASSERT_EQ(State(later), kSandglassRun);
        ASSERT_EQ(FindSandglassForKey(6, own ? Stage28Sandglasses : Stage25Sandglasses), later);
        StopSoundEffectId(kSandglassTickEffect);
        std::vector<uint32_t> owners;
        std::vector<int> offsets, steps;
        for (int f = 0; f < 80; ++f) {
            Step();
            for (const SoundChannel& c : SoundChannels)
                if ((c.state & kChannelUsed) != 0 && c.effect == kSandglassTickEffect) {
                    owners.push_back(c.owner);
                    offsets.push_back(c.volumeOffset);
                    steps.push_back(f);
                }
            StopSoundEffectId(kSandglassTickEffect);
        }
        ASSERT_FALSE(owners.empty());
        const auto has = [&](uint32_t key) { return std::find(owners.begin(), owners.end(), key) != owners.end(); };
        if (own) {
            EXPECT_TRUE(has(SoundOwnerKey(early)));
            EXPECT_TRUE(has(SoundOwnerKey(later)));
            EXPECT_FALSE(has(0u));
        } else {
            for (size_t i = 0; i < owners.size(); ++i) {
                EXPECT_EQ(owners[i], 0u);
                EXPECT_EQ(offsets[i], 100);
            }
            // The leader's ticks alone: the window is its run frames 2 to 81,
            // ticking every 1 + (remaining + 15) / 10 frames from frame 1.
            std::vector<int> want;
            for (int frame = 1; frame <= 81; frame += 1 + (400 - (frame - 1) + 15) / 10)
                if (frame >= 2) want.push_back(frame - 2);
            EXPECT_EQ(steps, want);
        }
        for (Task* t : {early, later}) t->exec = &FreeTask;
        Step();
    }
}

// 32 slots: the 33rd sandglass is not registered (not found by its key) but
// flips and runs all the same; its key's doors find none.
TEST_F(SandglassTest, The33rdIsNotRegisteredButRuns) {
    std::vector<Task*> glasses;
    for (int i = 0; i < kSandglassSlots; ++i) glasses.push_back(Glass({float(i) * 100.0f, 0.0f, 500.0f}, 1, 30.0f));
    for (Task* g : glasses) ASSERT_NE(g, nullptr);
    EXPECT_EQ(Stage25Sandglasses.count, kSandglassSlots);
    Task* extra = Glass({0.0f, 0.0f, 0.0f}, 9, 30.0f);
    ASSERT_NE(extra, nullptr);
    ASSERT_EQ(extra->exec, &ObjectSandglassExec);
    EXPECT_EQ(Stage25Sandglasses.count, kSandglassSlots);
    EXPECT_EQ(FindSandglass(9), nullptr);
    EXPECT_EQ(FindSandglassForKey(9), nullptr);
    EXPECT_EQ(FindSandglass(1), glasses[0]);
    TouchCap(extra);
    int guard = 0;
    while (State(extra) != kSandglassRun && ++guard < 400) Step();
    EXPECT_EQ(State(extra), kSandglassRun);
    EXPECT_EQ(IsSandglassRunning(9), 0);
    EXPECT_FLOAT_EQ(GetSandglassRemaining(9), 0.0f);
    // A slot freed: a sandglass loaded later takes it.
    glasses[4]->exec = &FreeTask;
    Step();
    EXPECT_EQ(Stage25Sandglasses.count, kSandglassSlots - 1);
    Task* late = Glass({0.0f, 0.0f, -800.0f}, 11, 30.0f);
    EXPECT_EQ(FindSandglass(11), late);
    EXPECT_EQ(Stage25Sandglasses.slots[4], late);
}

// Two of one key: the doors follow the running one flipped later (the
// smaller count), whichever slot it has; with none running, the first
// registered. FindSandglass always gives the first registered.
TEST_F(SandglassTest, OfTwoRunningOfOneKeyTheLaterFlippedLeads) {
    for (int order = 0; order < 2; ++order) {
        SCOPED_TRACE(order == 0 ? "the later flipped registered later" : "the later flipped registered first");
        Task* first = Glass({0.0f, 0.0f, 0.0f}, 6, 200.0f);
        Task* second = Glass({300.0f, 0.0f, 0.0f}, 6, 200.0f);
        Task* other = Glass({600.0f, 0.0f, 0.0f}, 7, 200.0f);
        ASSERT_NE(other, nullptr);
        EXPECT_EQ(FindSandglassForKey(6), first);
        Task* early = order == 0 ? first : second;
        Task* later = order == 0 ? second : first;
        TouchCap(early);
        for (int f = 0; f < 60; ++f) Step();
        ASSERT_EQ(State(early), kSandglassRun);
        EXPECT_EQ(FindSandglassForKey(6), early);
        TouchCap(later);
        int guard = 0;
        while (State(later) != kSandglassRun && ++guard < 400) Step();
        ASSERT_EQ(State(later), kSandglassRun);
        EXPECT_EQ(FindSandglassForKey(6), later);
        EXPECT_EQ(FindSandglass(6), first);
        EXPECT_EQ(FindSandglassForKey(7), other);
        EXPECT_EQ(FindSandglassForKey(8), nullptr);
        for (Task* t : {first, second, other}) t->exec = &FreeTask;
        Step();
    }
}

// While the found sandglass runs: run time - count; at rest, or with none of
// the key, 0.
TEST_F(SandglassTest, TheRemainingTimeIsRunTimeLessCountWhileRunning) {
    Task* g = Glass({0.0f, 0.0f, 0.0f}, 4, 75.0f);
    ASSERT_NE(g, nullptr);
    EXPECT_FLOAT_EQ(GetSandglassRemaining(4), 0.0f);
    EXPECT_EQ(IsSandglassRunning(4), 0);
    TouchCap(g);
    Step();
    ASSERT_EQ(State(g), kSandglassFlip);
    EXPECT_FLOAT_EQ(GetSandglassRemaining(4), 0.0f);
    EXPECT_EQ(IsSandglassRunning(4), 0);
    for (int f = 0; f < 400 && State(g) != kSandglassRun; ++f) Step();
    ASSERT_EQ(State(g), kSandglassRun);
    EXPECT_EQ(IsSandglassRunning(4), 1);
    EXPECT_FLOAT_EQ(GetSandglassRemaining(4), 74.0f);  // the first run frame: the count is 1
    const Run run = RunToRest(g);
    ASSERT_EQ(run.frames, 74);
    for (int k = 0; k < run.frames; ++k) EXPECT_FLOAT_EQ(run.remaining[size_t(k)], 75.0f - float(k + 2)) << k;
    EXPECT_EQ(IsSandglassRunning(4), 0);
    EXPECT_FLOAT_EQ(GetSandglassRemaining(4), 0.0f);
    EXPECT_FLOAT_EQ(GetSandglassRemaining(5), 0.0f);
}

// The boss's sandglass: made held (state 4, rest height -40, registered,
// named "ObjectSandglassExec" at level 2); not grabbed while held; thrown
// away from the yaw (x = sin(yaw) x -0.5, y 1.5) it lands at -40 and runs;
// at rest it is grabbed (1) and carried turned by its hold twist, a signed
// 16-bit angle. Its cap and body never react to a player.
TEST_F(SandglassTest, TheBossMakesGrabsCarriesAndThrowsItsSandglass) {
    const VxVector at = {10.0f, 0.0f, 20.0f};
    Task* g = CreateSandglass(&at, 0x0800, 0x1F3, 12.0f);
    ASSERT_NE(g, nullptr);
    EXPECT_STREQ(g->name, "ObjectSandglassExec");
    EXPECT_TRUE(TaskAlive(g));
    EXPECT_EQ(State(g), kSandglassHeld);
    EXPECT_EQ(SandglassKey(g), 0xF3);
    EXPECT_EQ(FindSandglass(0xF3), g);
    EXPECT_EQ(GetSandglassWork(g)->madeByCode, 1);
    EXPECT_FLOAT_EQ(GetSandglassWork(g)->restHeight, -40.0f);
    EXPECT_EQ(GrabSandglass(&at, g, 0), 0);
    const VxVector hand = {30.0f, 15.0f, 20.0f};
    CarrySandglass(g, &hand, 0x2000);
    EXPECT_FLOAT_EQ(g->objectWork->pos.x, 30.0f);
    EXPECT_EQ(g->objectWork->ang.y, 0x2000);
    ThrowSandglass(g, 0x4000);
    EXPECT_NEAR(Motion(g).velocity.x, -0.5f, 1e-5);
    EXPECT_NEAR(Motion(g).velocity.z, 0.0f, 1e-5);
    EXPECT_FLOAT_EQ(Motion(g).velocity.y, 1.5f);
    EXPECT_EQ(Motion(g).tumbleSpeed, -2048);
    Step();
    EXPECT_EQ(State(g), kSandglassThrown);
    EXPECT_NEAR(g->objectWork->pos.x, 30.0f - 0.5f * 0.997f, 1e-4);
    int guard = 0;
    while (State(g) != kSandglassRun && ++guard < 400) Step();
    ASSERT_EQ(State(g), kSandglassRun);
    EXPECT_FLOAT_EQ(g->objectWork->pos.y, -40.0f);
    while (State(g) == kSandglassRun && ++guard < 400) Step();
    ASSERT_EQ(State(g), kSandglassRest);
    // At rest, a player on its cap or against its body does nothing.
    SetPlayer(4, 71, {g->objectWork->pos.x, -40.0f + kCapTop + 3.0f, g->objectWork->pos.z});
    Step();
    SetPlayer(4, 71, {g->objectWork->pos.x + 9.0f, -32.0f, g->objectWork->pos.z});
    Step();
    Step();
    EXPECT_EQ(State(g), kSandglassRest);
    EXPECT_TRUE(VibrateCallRecord().empty());
    // Grabbed at rest: the twist is angle Y - yaw as a signed 16-bit angle.
    EXPECT_EQ(g->objectWork->ang.y, 0);
    EXPECT_EQ(GrabSandglass(&hand, g, 0x9000), 1);
    EXPECT_FLOAT_EQ(g->objectWork->pos.y, 15.0f);
    Step();
    EXPECT_EQ(State(g), kSandglassHeld);
    EXPECT_EQ(GetSandglassWork(g)->holdTwist, 0x7000);
    CarrySandglass(g, &at, 0x1000);
    EXPECT_EQ(g->objectWork->ang.y, 0x8000);
    EXPECT_FLOAT_EQ(g->objectWork->pos.z, 20.0f);
    // Without a position nothing is made.
    EXPECT_EQ(CreateSandglass(nullptr, 0, 1, 10.0f), nullptr);
}

// FreeSandglassWork frees the matrix and the record and clears the slot; a
// second call finds nothing to free; the children free themselves. The
// destructor takes it out of the registry.
TEST_F(SandglassTest, FreeingTheWorkClearsItsSlotAndTheRegistryEntry) {
    const size_t before = GameBlocksHeld();
    Task* g = Glass({0.0f, 0.0f, 0.0f}, 3, 10.0f);
    ASSERT_NE(g, nullptr);
    SandglassWork* w = GetSandglassWork(g);
    ASSERT_NE(w, nullptr);
    ASSERT_NE(w->capChild, nullptr);
    ASSERT_NE(w->bodyChild, nullptr);
    EXPECT_EQ(FindSandglass(3), g);
    void* matrix = w->matrix;
    FreeSandglassWork(g);
    EXPECT_EQ(g->userWork, nullptr);
    EXPECT_FALSE(IsLiveGameBlock(static_cast<uint8_t*>(matrix) - 4));
    FreeSandglassWork(g);
    Step();  // the children free themselves; the sandglass without work waits
    EXPECT_EQ(g->child, nullptr);
    g->exec = &FreeTask;
    Step();
    EXPECT_EQ(FindSandglass(3), nullptr);
    EXPECT_EQ(Stage25Sandglasses.slots, nullptr);
    for (int i = 0; i < 12; ++i) SweepDeferredFree(0);
    EXPECT_EQ(GameBlocksHeld(), before);
}

// ---- The running sand, by pixels

class SandglassDrawTest : public stagetest::StageDrawScene<Stg25ObjDataOverride> {
protected:
    void TearDown() override {
        FreeAllTasks();
        SweepDeferredFree(1);
        StageDrawScene::TearDown();
    }
    static bool Shows(uint32_t got, uint32_t want) { return modeltest::Near(got, want, 8); }
    SetObjectSlot slot_{};
};

// The stream shows while the sand runs, at its full width in mid-run and a
// sliver near the start; at rest there is none. (The frame is a speck at
// the centre, above the probes.)
TEST_F(SandglassDrawTest, TheRunningSandsStreamIsDrawn) {
    modeltest::ColourChunkSquare stream(0.8f, 0xF0D040u);
    modeltest::ColourChunkSquare frame(0.1f, 0x2020F0u);
    Stg25ObjDataOverride[int(Stg25ObjData::SandglassStream)] = &stream.node;
    Stg25ObjDataOverride[int(Stg25ObjData::SandglassFrame)] = &frame.node;
    slot_.flags = kSetSlotLoaded | kSetSlotActive | kSetSlotKeepLoaded;
    Task* g = CreateTaskWithWorks(kTaskWorkObject | kTaskWorkVelocity | kTaskWorkAux, 2, &ObjectSandglass, "glass");
    ASSERT_NE(g, nullptr);
    g->setEntry = &slot_;
    g->objectWork->pos = {0.0f, -10.0f, 0.0f};
    g->objectWork->scale.x = 60.0f;
    g->exec(g);
    ASSERT_EQ(g->exec, &ObjectSandglassExec);
    SandglassWork* w = GetSandglassWork(g);
    ASSERT_NE(w, nullptr);
    w->fill = 0.0f;
    const uint32_t sand = 0xF0D040u, black = 0u;
    struct Case {
        uint8_t state;
        int32_t count;  // before the exec's step
        uint32_t centre, side;
    } const cases[] = {
        {kSandglassRun, 29, sand, sand},  // frame 29.5 of 59: full width
        {kSandglassRun, 0, sand, black},  // frame 1: a sliver
        {kSandglassRest, 29, black, black},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.state) + " at " + std::to_string(c.count));
        g->objectWork->action = c.state;
        w->requestedState = kSandglassNoRequest;
        w->count = c.count;
        w->bottomBob = w->bottomBobSpeed = 0.0f;
        w->tickCountdown = 100;
        g->exec(g);
        ASSERT_EQ(g->objectWork->action, c.state);
        const std::vector<uint8_t> f = Draw(&ObjectSandglassDisplay, g);
        EXPECT_TRUE(Shows(At(f, 0.0f, -0.5f), c.centre)) << std::hex << At(f, 0.0f, -0.5f);
        EXPECT_TRUE(Shows(At(f, 0.5f, -0.5f), c.side)) << std::hex << At(f, 0.5f, -0.5f);
        EXPECT_TRUE(Shows(At(f, -1.5f, -0.5f), black)) << std::hex << At(f, -1.5f, -0.5f);
    }
}

// Models of material colours under the scene's white light.
class SandglassLitDrawTest : public modeltest::ModelScene {
protected:
    void SetUp() override {
        ModelScene::SetUp();
        for (auto& o : Stg25ObjDataOverride) o = nullptr;
    }
    void TearDown() override {
        FreeAllTasks();
        SweepDeferredFree(1);
        for (auto& o : Stg25ObjDataOverride) o = nullptr;
        ModelScene::TearDown();
    }
    uint32_t At(const std::vector<uint8_t>& frame, float x, float y) const {
        int px = 0, py = 0;
        Project(x, y, &px, &py);
        return Pixel(frame, px, py) & 0x00FFFFFFu;
    }
    std::vector<uint8_t> Draw(TaskCallback display, Task* t) {
        vxClearDisplayListCache();
        ClearFrame();
        display(t);
        return Frame();
    }
    static bool Shows(uint32_t got, uint32_t want) { return modeltest::Near(got, want, 8); }
    SetObjectSlot slot_{};
};

// The glass pass: a placed sandglass draws only its glass there, its frame in
// the first pass; the boss's, at rest or running, draws frame and glass in the
// glass pass in one constant colour (white at alpha 0.5, neither its own
// colours nor blended away), and no frame in the first pass.
TEST_F(SandglassLitDrawTest, TheBosssSandglassDrawsFrameAndGlassInOneColour) {
    // Squares of one material colour: the override stands in for it.
    modeltest::ColourQuad frame(0xE0, 0x20, 0x20, 0.6f, 0.6f, 1.0f);
    modeltest::ColourQuad glass(0x20, 0xE0, 0x20, 0.2f, 0.2f, 1.0f);
    lowtest::LowObject<VxObject> frameNode, glassNode;
    frameNode->model = &frame.model;
    glassNode->model = &glass.model;
    frameNode->scl[0] = frameNode->scl[1] = frameNode->scl[2] = 1.0f;
    glassNode->scl[0] = glassNode->scl[1] = glassNode->scl[2] = 1.0f;
    Stg25ObjDataOverride[int(Stg25ObjData::SandglassFrame)] = frameNode.get();
    Stg25ObjDataOverride[int(Stg25ObjData::SandglassGlass)] = glassNode.get();
    slot_.flags = kSetSlotLoaded | kSetSlotActive | kSetSlotKeepLoaded;
    Task* placed =
        CreateTaskWithWorks(kTaskWorkObject | kTaskWorkVelocity | kTaskWorkAux, 2, &ObjectSandglass, "glass");
    ASSERT_NE(placed, nullptr);
    placed->setEntry = &slot_;
    placed->objectWork->pos = {0.0f, -14.0f, 0.0f};  // the centre 10 + 4 x fill above it
    placed->exec(placed);
    placed->exec(placed);
    const VxVector at = {0.0f, -14.0f, 0.0f};
    Task* made = CreateSandglass(&at, 0, 1, 30.0f);
    ASSERT_NE(made, nullptr);
    made->exec(made);
    made->objectWork->action = kSandglassRest;
    const uint32_t flags = VxDrawFlags;
    const uint32_t red = 0xE02020u, green = 0x20E020u, black = 0u;
    // The frame's ring (outside the glass) and the glass.
    std::vector<uint8_t> f = Draw(&ObjectSandglassGlassDisplay, placed);
    EXPECT_TRUE(Shows(At(f, 0.45f, 0.0f), black)) << std::hex << At(f, 0.45f, 0.0f);
    EXPECT_TRUE(Shows(At(f, 0.0f, 0.0f), green)) << std::hex << At(f, 0.0f, 0.0f);
    f = Draw(&ObjectSandglassDisplay, placed);
    EXPECT_TRUE(Shows(At(f, 0.45f, 0.0f), red)) << std::hex << At(f, 0.45f, 0.0f);
    for (const uint8_t state : {kSandglassRest, kSandglassRun}) {
        SCOPED_TRACE(int(state));
        made->objectWork->action = state;
        f = Draw(&ObjectSandglassGlassDisplay, made);
        const uint32_t ring = At(f, 0.45f, 0.0f);
        EXPECT_FALSE(Shows(ring, red)) << std::hex << ring;
        EXPECT_TRUE(stagetest::NearGrey(ring, int(ring & 0xFF))) << std::hex << ring;
        EXPECT_GT(int(ring & 0xFF), 0x60) << std::hex << ring;
        EXPECT_EQ(VxDrawFlags & ~uint32_t(kVxDrawEnvMatrixSet), flags & ~uint32_t(kVxDrawEnvMatrixSet));
        f = Draw(&ObjectSandglassDisplay, made);
        EXPECT_TRUE(Shows(At(f, 0.45f, 0.0f), black)) << std::hex << At(f, 0.45f, 0.0f);
    }
    // Held, it draws as a placed one does: its frame in the first pass.
    made->objectWork->action = kSandglassHeld;
    f = Draw(&ObjectSandglassDisplay, made);
    EXPECT_TRUE(Shows(At(f, 0.45f, 0.0f), red)) << std::hex << At(f, 0.45f, 0.0f);
}

// The sample tree's records, from the data module: the sandglass finds its
// models and motions by name; mid-run its stream shows in its colour down
// the middle (the foot and the piles edge-on below it), at rest there is
// none. The sandglass stands 50 units off, so a point (x, y) of its plane
// shows where (x / 10, y / 10) would at the scene's depth of 5.
TEST_F(SandglassDrawTest, TheSampleRecordsDrawTheRunningStream) {
    fixture::PeDataModuleBuilder b;
    fixture::AddStage25SandData(b);
    testtree::ResourceTree tree;
    tree.Write("resource/gd_PC/DLL/Win32/Data_DLL.dll", b.Build());
    ASSERT_EQ(LoadDataModule(), 1);
    ASSERT_NE(Stg25ObjFinds().ChunkNode(Stg25ObjData::SandglassStream), nullptr);
    slot_.flags = kSetSlotLoaded | kSetSlotActive | kSetSlotKeepLoaded;
    Task* g = CreateTaskWithWorks(kTaskWorkObject | kTaskWorkVelocity | kTaskWorkAux, 2, &ObjectSandglass, "glass");
    ASSERT_NE(g, nullptr);
    g->setEntry = &slot_;
    g->objectWork->pos = {0.0f, -10.0f, -45.0f};
    g->objectWork->scale.x = 60.0f;
    g->exec(g);
    SandglassWork* w = GetSandglassWork(g);
    ASSERT_NE(w, nullptr);
    const uint32_t stream = fixture::kSandStreamColour >> 8;
    for (const uint8_t state : {kSandglassRun, kSandglassRest}) {
        SCOPED_TRACE(int(state));
        g->objectWork->action = state;
        w->requestedState = kSandglassNoRequest;
        w->count = 29;
        w->fill = w->fillSpeed = 0.0f;
        w->bottomBob = w->bottomBobSpeed = 0.0f;
        w->tickCountdown = 100;
        g->exec(g);
        const std::vector<uint8_t> f = Draw(&ObjectSandglassDisplay, g);
        const float y = (fixture::kSandStreamY0 + fixture::kSandStreamY1) * 0.5f / 10.0f;
        EXPECT_EQ(Shows(At(f, 0.0f, y), stream), state == kSandglassRun) << std::hex << At(f, 0.0f, y);
        EXPECT_TRUE(Shows(At(f, 0.3f, y), 0u)) << std::hex << At(f, 0.3f, y);
    }
    FreeAllTasks();
    SweepDeferredFree(1);
    ReleaseDataModule();
}

}  // namespace
