// Stage 16's wind columns with stand-in players: the lift at frame 0 is
// 0.2625 at the base and 0.0875 at the top (the push capped at 0.175); a
// cylinder takes d < r0 - 20, or d < r0 with its flag, from 2 below its base
// to 2 above its top; entering buzzes port 0 once, for either player; a still
// player above 1,110 is held there; a column whose top passes 600 narrows
// only up to 600 and is a cylinder above it; over 10,000 seeded steps no
// column holds more than 250 rocks or 150 fragments; in two-player play a
// split makes 3 fragments and no chips or dust appear; the destructor frees
// the rocks with their matrices and clears the column's slots; and, by
// pixels, the rocks and fragments drawn with their own models.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <set>
#include <vector>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "port/vx_math.h"
#include "port/vx_object.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/memory.h"
#include "src/kernel/particlecore.h"
#include "src/kernel/task.h"
#include "src/object/set.h"
#include "src/player/player.h"
#include "src/player/player_flags.h"
#include "src/player/player_input.h"
#include "src/sound/sound.h"
#include "src/stagecommon/last_kit.h"
#include "src/stagecommon/stage_helpers.h"
#include "src/stg16/stg16_data.h"
#include "src/stg16/wind.h"
#include "tests/support/colour_chunk_square.h"
#include "tests/support/effect_scene.h"
#include "tests/support/level_tasks.h"
#include "tests/support/moving_players.h"
#include "tests/support/low_object.h"
#include "tests/support/model_scene.h"
#include "tests/support/player_slots.h"

namespace {

class Wind16Test : public effecttest::EffectDrawScene {
protected:
    void SetUp() override {
        EffectDrawScene::SetUp();
        if (HasFatalFailure()) return;
        SetAllocationFailureAfter(-1);
        held_ = GameBlocksHeld();
        slots_.Take(true, false);
        savedTwoPlayer_ = TwoPlayerMode;
        savedFrame_ = GlobalFrameCounter;
        TwoPlayerMode = 0;
        GlobalFrameCounter = 0;
        ObjectFreezeFlag = 0;
        ActionButtons[0] = ActionButtons[1] = ActionButtonBytes{};
        for (const void*& item : Stg16DataOverride) item = nullptr;
        ResetSoundCallRecord();
    }
    void TearDown() override {
        SetAllocationFailureAfter(-1);
        FreeAllTasks();
        SweepDeferredFree(1);
        for (const void*& item : Stg16DataOverride) item = nullptr;
        TwoPlayerMode = savedTwoPlayer_;
        GlobalFrameCounter = savedFrame_;
        slots_.Restore();
        EXPECT_EQ(GameBlocksHeld(), held_);
        EffectDrawScene::TearDown();
    }

    Task* MakePlayer(int p, VxVector pos, uint8_t action = 0) { return players_.Make(p, pos, action); }
    static PlayerVelocity* Velocity(int p) { return PlayerVelocityOf(PlayerVelocityWorks[p]); }

    // A column kept loaded (its reach is tested, not its range), loaded once.
    Task* MakeColumn(VxVector base, float r0, float height, float r1, bool always = false) {
        Task* t = CreateTaskWithWorks(kTaskWorkObject | kTaskWorkUser, 2, &ObjectWind16, "WIND");
        if (t == nullptr) return nullptr;
        t->objectWork->pos = base;
        t->objectWork->scale = {r0, height, r1};
        t->objectWork->ang.x = always ? 1 : 0;
        slot_ = SetObjectSlot{};
        slot_.flags = kSetSlotKeepLoaded;
        t->setEntry = &slot_;
        t->exec(t);
        return t;
    }
    static int ListLength(const Task* column, int* fragments = nullptr) {
        int n = 0, f = 0;
        for (const FlyingRock* r = WindRockList(column); r != nullptr; r = r->next) {
            ++n;
            if (r->fragment) ++f;
        }
        if (fragments != nullptr) *fragments = f;
        return n;
    }
    // The entry buzzes recorded since the last reset.
    static int EntryBuzzes(int32_t port) {
        int n = 0;
        for (const VibrateCall& c : VibrateCallRecord())
            if (c == VibrateCall{port, 10, 0, 6}) ++n;
        return n;
    }
    // A current matrix that brings every point within a few thousand units
    // of the origin to 200 in front of the eye, near the centre of the view:
    // every rock counts as on screen.
    static void SeeEverything() {
        VxMatrix* m = vxCurrentMatrix();
        vxIdentityMatrix(m);
        vxTranslate(m, 0.0f, 0.0f, -200.0f);
        vxScale(m, 0.002f, 0.002f, 0.002f);
    }
    static int ParticlesInUse() {
        int free = 0;
        for (const ParticleNode* n = ParticleFreeList; n != nullptr && free <= kParticlePoolNodes; n = n->freeLink)
            ++free;
        return kParticlePoolNodes - free;
    }

    size_t held_ = 0;
    sampletest::PlayerSlotsAside slots_;
    stagetest::MovingPlayers players_;
    PlayerWork (&works_)[2] = players_.works;
    uint8_t savedTwoPlayer_ = 0;
    uint32_t savedFrame_ = 0;
    SetObjectSlot slot_{};
};

// ---- The lift ----

// ((cos(frame x 1024) + 1) / 4 + 1/2) x (1.5 - (y - base) / H) x 0.175: at
// frame 0 the pulse is 1, so 0.2625 at the base and 0.0875 at the top; at
// frame 32 (half a turn) the pulse is 0.5. The push takes the lift up to 0.175.
TEST_F(Wind16Test, TheLiftAtFrameZeroIs0_2625AtTheBaseAnd0_0875AtTheTop) {
    Task* column = MakeColumn({0, 100, 0}, 150, 400, 150);
    ASSERT_NE(column, nullptr);
    MakePlayer(0, {0, 100, 0});
    EXPECT_NEAR(WindLiftSpeed(column, 0), 0.2625, 1e-6);
    column->exec(column);
    EXPECT_NEAR(Velocity(0)->push.y, 0.175, 1e-6) << "the push is capped";
    EXPECT_EQ(Velocity(0)->push.x, 0.0f);
    PlayerObjectWorks[0]->pos.y = 500;
    EXPECT_NEAR(WindLiftSpeed(column, 0), 0.0875, 1e-6);
    column->exec(column);
    EXPECT_NEAR(Velocity(0)->push.y, 0.0875, 1e-6);
    GlobalFrameCounter = 32;
    EXPECT_NEAR(WindLiftSpeed(column, 0), 0.04375, 1e-6);
    GlobalFrameCounter = 16;  // a quarter turn: the pulse is 0.75
    PlayerObjectWorks[0]->pos.y = 300;
    EXPECT_NEAR(WindLiftSpeed(column, 0), 0.75 * 1.0 * 0.175, 1e-6);
}

// A walking player (action 59) slower than 0.3 gets 1.1 times the lift.
TEST_F(Wind16Test, ASlowWalkerGetsElevenTenthsOfTheLift) {
    Task* column = MakeColumn({0, 0, 0}, 150, 1000, 150);
    MakePlayer(0, {0, 800, 0}, 59);
    works_[0].localSpeed.x = 0.1f;
    column->exec(column);
    const double lift = 1.0 * (1.5 - 0.8) * 0.175;
    EXPECT_NEAR(Velocity(0)->push.y, std::min(lift * 1.1, 0.175), 1e-6);
    EXPECT_EQ(PlayerObjectWorks[0]->nextAction, 0) << "no soar yet";
}

// ---- Inside ----

TEST_F(Wind16Test, ACylinderTakesItsRadiusLessTwentyOrItsFullRadiusWithTheFlag) {
    struct Case {
        bool always;
        VxVector at;
        bool inside;
    } const cases[] = {
        {false, {79.9f, 50, 0}, true},  {false, {0, 50, 80.0f}, false}, {true, {99.9f, 50, 0}, true},
        {true, {0, 50, 100.0f}, false}, {false, {0, -2.0f, 0}, true},   {false, {0, -2.1f, 0}, false},
        {false, {0, 302.0f, 0}, true},  {false, {0, 302.2f, 0}, false}, {true, {0, -2.0f, 50}, true},
        {true, {60, 302.3f, 0}, false}, {false, {56, 100, -56}, true},  {false, {57, 100, -57}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.always << " " << c.at.x << " " << c.at.y << " " << c.at.z);
        Task* column = MakeColumn({0, 0, 0}, 100, 300, 100, c.always);
        MakePlayer(0, c.at);
        column->exec(column);
        EXPECT_EQ(WindInsideMask(column), c.inside ? 1 : 0);
        // Only a player inside is pushed.
        EXPECT_EQ(Velocity(0)->push.y != 0.0f, c.inside);
        EXPECT_EQ(IsInsideWindColumn(column, c.at), c.inside);
        FreeAllTasks();
        SweepDeferredFree(1);
    }
}

// ---- The entry buzz ----

TEST_F(Wind16Test, EnteringBuzzesPortZeroOnceForEitherPlayer) {
    TwoPlayerMode = 1;
    Task* column = MakeColumn({0, 0, 0}, 100, 300, 100);
    MakePlayer(0, {500, 50, 0});
    MakePlayer(1, {0, 50, 0});
    for (int step = 0; step < 30; ++step) column->exec(column);
    EXPECT_EQ(WindInsideMask(column), 2);
    EXPECT_EQ(EntryBuzzes(0), 1) << "player 1's entry buzzes port 0";
    EXPECT_EQ(EntryBuzzes(1), 0);
    // Out and in again: a second buzz.
    PlayerObjectWorks[1]->pos.x = 200;
    column->exec(column);
    EXPECT_EQ(WindInsideMask(column), 0);
    PlayerObjectWorks[1]->pos.x = 0;
    column->exec(column);
    EXPECT_EQ(EntryBuzzes(0), 2);
    // Player 0 comes in too: a third, on port 0 again.
    PlayerObjectWorks[0]->pos.x = 10;
    column->exec(column);
    column->exec(column);
    EXPECT_EQ(WindInsideMask(column), 3);
    EXPECT_EQ(EntryBuzzes(0), 3);
    EXPECT_EQ(EntryBuzzes(1), 0);
}

// The slight vibration of a floating player: "VibSlightExec_stg16" pulses at
// its steps 0, 20 and 40 (strength 2, value 20) and ends at 60.
TEST_F(Wind16Test, AFloatingPlayerBarelyRisingStartsTheSlightVibration) {
    // The player stands at 50 when the column loads (its height of the
    // previous step).
    MakePlayer(0, {0, 50, 0}, 10);
    Task* column = MakeColumn({0, 0, 0}, 100, 300, 100);
    works_[0].motion.frame = 0.0f;  // a cylinder: the motion at its first frame
    PlayerObjectWorks[0]->pos.y = 51.5f;
    column->exec(column);
    Task* vib = stagetest::FindTask(2, "VibSlightExec_stg16");
    ASSERT_NE(vib, nullptr);
    EXPECT_EQ(vib->exec, &VibSlightExec);
    std::vector<int> pulses;
    int step = 0;
    for (; step < 200 && vib->exec == &VibSlightExec; ++step) {
        ResetSoundCallRecord();
        vib->exec(vib);
        for (const VibrateCall& c : VibrateCallRecord()) {
            EXPECT_EQ(c, (VibrateCall{0, 20, 0, 2}));
            pulses.push_back(step);
        }
    }
    EXPECT_EQ(pulses, (std::vector<int>{0, 20, 40}));
    EXPECT_EQ(step, 60);
    // Mid-motion (frame above 0) the cylinder starts none.
    FreeAllTasks();
    SweepDeferredFree(1);
    MakePlayer(0, {0, 50, 0}, 10);
    column = MakeColumn({0, 0, 0}, 100, 300, 100);
    works_[0].motion.frame = 3.0f;
    column->exec(column);
    EXPECT_EQ(stagetest::FindTask(2, "VibSlightExec_stg16"), nullptr);
    // Nor does a player rising 2 or more a step.
    works_[0].motion.frame = 0.0f;
    PlayerObjectWorks[0]->pos.y += 2.0f;
    column->exec(column);
    EXPECT_EQ(stagetest::FindTask(2, "VibSlightExec_stg16"), nullptr);
    // Two steps later, barely rising, it starts one.
    PlayerObjectWorks[0]->pos.y += 1.0f;
    column->exec(column);
    EXPECT_NE(stagetest::FindTask(2, "VibSlightExec_stg16"), nullptr);
}

// ---- The limits ----

TEST_F(Wind16Test, AStillPlayerAbove1110IsHeldThereAndTheRiseCappedAt3) {
    Task* column = MakeColumn({0, 0, 0}, 100, 1200, 100);
    MakePlayer(0, {0, 1150, 0});
    Velocity(0)->velocity = {0, 5.0f, 0};
    column->exec(column);
    EXPECT_EQ(PlayerObjectWorks[0]->pos.y, 1110.0f);
    EXPECT_EQ(Velocity(0)->velocity.y, 3.0f);
    // Rising 5 a step wants action 8.
    EXPECT_EQ(PlayerObjectWorks[0]->nextAction, 8);
    EXPECT_NE(PlayerObjectWorks[0]->flags & kPlayerFlagActionRequest, 0);
    // Below the limit the player is left where it is.
    PlayerObjectWorks[0]->pos.y = 1000;
    column->exec(column);
    EXPECT_EQ(PlayerObjectWorks[0]->pos.y, 1000.0f);
}

// 30 steps of rising (action 6) inside ask for action 8.
TEST_F(Wind16Test, ThirtyRisingStepsAskForTheSoar) {
    Task* column = MakeColumn({0, 0, 0}, 100, 1000, 100);
    MakePlayer(0, {0, 100, 0}, 6);
    for (int step = 1; step < 30; ++step) {
        column->exec(column);
        ASSERT_EQ(PlayerObjectWorks[0]->flags & kPlayerFlagActionRequest, 0) << step;
    }
    column->exec(column);
    EXPECT_EQ(PlayerObjectWorks[0]->nextAction, 8);
    EXPECT_NE(PlayerObjectWorks[0]->flags & kPlayerFlagActionRequest, 0);
}

// ---- The cone ----

// r0 200, r1 100, H 1000 from the ground: the narrowing ends at 600, so the
// apex lies 200 x 600 / 100 = 1,200 up (not 2,000, as its full height would
// give); at height 300 the radius is 200 x 900 / 1,200 = 150. From 600 up the
// column is a cylinder of radius 180 (flag clear).
TEST_F(Wind16Test, AColumnWhoseTopPasses600IsAConeOnlyUpTo600) {
    Task* column = MakeColumn({0, 0, 0}, 200, 1000, 100);
    EXPECT_FLOAT_EQ(WindConeApexHeight(column), 1200.0f);
    struct Case {
        VxVector at;
        bool inside;
    } const cases[] = {
        {{149, 300, 0}, true}, {{0, 300, 151}, false}, {{160, 300, 0}, false},
        {{179, 650, 0}, true}, {{0, 650, 181}, false}, {{179, 599, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.at.x << " " << c.at.y << " " << c.at.z);
        EXPECT_EQ(IsInsideWindColumn(column, c.at), c.inside);
        MakePlayer(0, c.at);
        column->exec(column);
        EXPECT_EQ(WindInsideMask(column), c.inside ? 1 : 0);
    }
    // A column whose top stays below 600 narrows over its height: 200 x 500 /
    // 100 = 1,000.
    Task* low = MakeColumn({0, 0, 0}, 200, 500, 100);
    EXPECT_FLOAT_EQ(WindConeApexHeight(low), 1000.0f);
    EXPECT_TRUE(IsInsideWindColumn(low, {0, 400, 119}));  // 200 x 600 / 1,000 = 120
    EXPECT_FALSE(IsInsideWindColumn(low, {0, 400, 121}));
}

// In a cone the push drifts toward the apex: (u.x / u.y, u.z / u.y) x lift x
// 2.5 for the unit vector u from the player to (0, 1200, 0).
TEST_F(Wind16Test, AConeDriftsThePlayerTowardItsAxis) {
    Task* column = MakeColumn({0, 0, 0}, 200, 1000, 100);
    MakePlayer(0, {100, 300, -50});
    column->exec(column);
    const double lift = 1.0 * (1.5 - 0.3) * 0.175;
    EXPECT_NEAR(Velocity(0)->push.x, -100.0 / 900.0 * lift * 2.5, 1e-5);
    EXPECT_NEAR(Velocity(0)->push.z, 50.0 / 900.0 * lift * 2.5, 1e-5);
    EXPECT_NEAR(Velocity(0)->push.y, 0.175, 1e-6);
    // Above 600 no drift.
    PlayerObjectWorks[0]->pos.y = 700;
    column->exec(column);
    EXPECT_EQ(Velocity(0)->push.x, 0.0f);
    EXPECT_EQ(Velocity(0)->push.z, 0.0f);
}

// ---- The rocks ----

TEST_F(Wind16Test, OverTenThousandStepsNoColumnHoldsMoreThan250RocksOr150Fragments) {
    effecttest::StartParticleCore();
    crt::srand(16);
    Task* column = MakeColumn({0, 0, 0}, 150, 8000, 100);
    MakePlayer(0, {3000, 0, 0});
    vxPushMatrix();
    SeeEverything();
    int most = 0, mostFragments = 0, mostWhole = 0;
    for (int step = 0; step < 10000; ++step) {
        column->exec(column);
        int fragments = 0;
        const int n = ListLength(column, &fragments);
        ASSERT_EQ(n, WindRockCount(column)) << step;
        ASSERT_EQ(fragments, WindFragmentCount(column)) << step;
        ASSERT_LE(n, 250) << step;
        ASSERT_LE(fragments, 150) << step;
        ASSERT_LE(n - fragments, 100) << step;
        most = std::max(most, n);
        mostFragments = std::max(mostFragments, fragments);
        mostWhole = std::max(mostWhole, n - fragments);
    }
    vxPopMatrix();
    // The caps were pressed against: whole rocks up to 100, fragments up to 150.
    EXPECT_EQ(mostWhole, 100);
    EXPECT_EQ(mostFragments, 150);
    EXPECT_GE(most, 240);
    EXPECT_GT(ParticlesInUse(), 0) << "one-player rocks throw dust";
}

// An always-active column throws no rocks.
TEST_F(Wind16Test, AnAlwaysActiveColumnThrowsNoRocks) {
    crt::srand(3);
    Task* column = MakeColumn({0, 0, 0}, 150, 400, 100, true);
    for (int step = 0; step < 500; ++step) column->exec(column);
    EXPECT_EQ(WindRockCount(column), 0);
    EXPECT_EQ(WindRockList(column), nullptr);
}

// A split makes the table's fragments (3 in two-player play) at the rock's
// points, each moving as its point moved from the previous pose to this one;
// the rock is gone.
TEST_F(Wind16Test, ASplitMakesFiveFragmentsOrThreeInTwoPlayerPlay) {
    for (int players = 1; players <= 2; ++players) {
        SCOPED_TRACE(players);
        TwoPlayerMode = players == 2 ? 1 : 0;
        Task* column = MakeColumn({0, 0, 0}, 150, 400, 100);
        const VxVector at{10, 50, 0};
        FlyingRock* rock = SpawnFlyingRock(&at, column);
        ASSERT_NE(rock, nullptr);
        rock->sizeClass = 1;
        rock->scale = {1, 1, 1};
        rock->angles = {0, 0, 0};
        vxIdentityMatrix(rock->previousMatrix);
        vxTranslate(rock->previousMatrix, 10, 48, 0);
        vxIdentityMatrix(rock->matrix);
        vxTranslate(rock->matrix, 10, 50, 1);
        SplitFlyingRock(rock);
        const int want = players == 2 ? 3 : 5;
        int fragments = 0;
        EXPECT_EQ(ListLength(column, &fragments), want);
        EXPECT_EQ(fragments, want);
        EXPECT_EQ(WindFragmentCount(column), want);
        EXPECT_EQ(WindRockCount(column), want);
        std::vector<int> sizes;
        for (const FlyingRock* f = WindRockList(column); f != nullptr; f = f->next) {
            sizes.push_back(f->sizeClass);
            EXPECT_FLOAT_EQ(f->velocity.x, 0.0f);
            EXPECT_FLOAT_EQ(f->velocity.y, 2.0f);
            EXPECT_FLOAT_EQ(f->velocity.z, 1.0f);
            EXPECT_FLOAT_EQ(f->acceleration.y, 0.1f);
            // A point of the rock: within its reach of the rock's centre.
            const float dx = f->pos.x - 10, dy = f->pos.y - 50, dz = f->pos.z - 1;
            EXPECT_LE(std::sqrt(dx * dx + dy * dy + dz * dz), 6.0f);
            EXPECT_GT(std::sqrt(dx * dx + dy * dy + dz * dz), 1.0f);
        }
        for (int s : sizes) {
            EXPECT_GE(s, 3);
            EXPECT_LE(s, 5);
        }
        FreeAllTasks();
        SweepDeferredFree(1);
    }
}

// Seeded two-player play: fragments come only three at a time (no chips) and
// no dust rises; the same seed in one-player play chips (a fragment count
// that is no multiple of 5 at some step) and throws dust.
TEST_F(Wind16Test, TwoPlayerRocksNeitherChipNorThrowDust) {
    effecttest::StartParticleCore();
    for (int players = 2; players >= 1; --players) {
        SCOPED_TRACE(players);
        ClearAllParticles();
        TwoPlayerMode = players == 2 ? 1 : 0;
        crt::srand(7);
        Task* column = MakeColumn({0, 0, 0}, 150, 2000, 100);
        MakePlayer(0, {3000, 0, 0});
        MakePlayer(1, {3000, 0, 100});
        vxPushMatrix();
        SeeEverything();
        // Freed blocks are not swept during the run, so a rock's address is
        // never reused: a fragment not seen in the step before is new.
        int splitsSeen = 0, oddCounts = 0;
        std::set<const FlyingRock*> seen;
        for (int step = 0; step < 6000; ++step) {
            column->exec(column);
            std::set<const FlyingRock*> now;
            int made = 0;
            for (const FlyingRock* r = WindRockList(column); r != nullptr; r = r->next) {
                if (!r->fragment) continue;
                now.insert(r);
                if (seen.count(r) == 0) ++made;
            }
            seen.swap(now);
            if (made == 0) continue;
            if (made % (players == 2 ? 3 : 5) == 0) ++splitsSeen;
            else ++oddCounts;
        }
        vxPopMatrix();
        EXPECT_GT(splitsSeen, 0);
        if (players == 2) {
            EXPECT_EQ(oddCounts, 0) << "no chips";
            EXPECT_EQ(ParticlesInUse(), 0) << "no dust";
        } else {
            EXPECT_GT(oddCounts, 0) << "chips";
            EXPECT_GT(ParticlesInUse(), 0) << "dust";
        }
        FreeAllTasks();
        SweepDeferredFree(1);
    }
}

// The column's destructor frees every rock and both its matrices and clears
// the slots it kept them in; the task's free then gives every block back.
TEST_F(Wind16Test, TheDestructorFreesTheRocksAndTheirMatricesAndClearsTheSlots) {
    const size_t before = GameBlocksHeld();
    Task* column = MakeColumn({0, 0, 0}, 150, 400, 100);
    ASSERT_NE(column, nullptr);
    const size_t withColumn = GameBlocksHeld();
    std::vector<const void*> blocks;
    for (int i = 0; i < 12; ++i) {
        const VxVector at{float(i), 20, 0};
        FlyingRock* r = SpawnFlyingRock(&at, column);
        ASSERT_NE(r, nullptr);
        r->sizeClass = 1;
    }
    SplitFlyingRock(WindRockList(column));
    FlyingRock* whole = WindRockList(column);
    while (whole != nullptr && whole->fragment) whole = whole->next;
    ASSERT_NE(whole, nullptr);
    ChipFlyingRock(whole);
    EXPECT_EQ(WindRockCount(column), 11 + 5 + 1);
    EXPECT_EQ(WindFragmentCount(column), 5 + 1);
    for (const FlyingRock* r = WindRockList(column); r != nullptr; r = r->next) {
        blocks.push_back(r);
        blocks.push_back(r->matrix);
        blocks.push_back(r->previousMatrix);
    }
    EXPECT_EQ(blocks.size(), 17u * 3u);
    for (const void* b : blocks) EXPECT_TRUE(IsLiveGameBlock(static_cast<const uint8_t*>(b) - sizeof(uint32_t)));
    SweepDeferredFree(1);  // the split rock's blocks
    const size_t withRocks = GameBlocksHeld();
    EXPECT_EQ(withRocks, withColumn + blocks.size());
    column->destructor(column);
    EXPECT_EQ(column->spare[0], 0u);
    EXPECT_EQ(column->spare[1], 0u);
    EXPECT_EQ(column->objectWork->spare, 0);
    EXPECT_EQ(WindRockList(column), nullptr);
    SweepDeferredFree(1);
    EXPECT_EQ(GameBlocksHeld(), withRocks - blocks.size());
    for (const void* b : blocks) EXPECT_FALSE(IsLiveGameBlock(static_cast<const uint8_t*>(b) - sizeof(uint32_t)));
    column->destructor = &EmptyFunction;
    FreeTask(column);
    SweepDeferredFree(1);
    EXPECT_EQ(GameBlocksHeld(), before);
}

// The rocks leave one by one as they fade above the top: alpha falls 1/15 a
// step there, and a rock goes at its first step below 0.
TEST_F(Wind16Test, ARockAboveTheTopFadesOutAtOneFifteenthAStep) {
    Task* column = MakeColumn({0, 0, 0}, 150, 100, 100);
    const VxVector at{0, 150, 0};
    FlyingRock* rock = SpawnFlyingRock(&at, column);
    ASSERT_NE(rock, nullptr);
    // The step on which 1 less 1/15 a step first falls below 0.
    int want = 0;
    for (float alpha = 1.0f; alpha >= 0.0f; alpha -= 1.0f / 15.0f) ++want;
    ASSERT_GE(want, 15);
    ASSERT_LE(want, 16);
    int steps = 0;
    while (WindRockCount(column) > 0 && steps < 100) {
        StepFlyingRock(WindRockList(column));
        ++steps;
    }
    EXPECT_EQ(steps, want);
    EXPECT_EQ(WindRockList(column), nullptr);
}

// ---- Drawing ----

TEST_F(Wind16Test, TheRocksAreDrawnWithTheirOwnModelsAtTheirPlaces) {
    // Squares of vertex colours, as the rock models are (so a fading rock's
    // tint reaches them).
    modeltest::ColourChunkSquare red(1.0f, 0xDC1E1Eu);
    modeltest::ColourChunkSquare green(1.0f, 0x1EDC1Eu);
    Stg16DataOverride[int(Stg16Data::FlyingRockModel)] = &red.node;
    Stg16DataOverride[int(Stg16Data::FlyingFragment3)] = &green.node;
    Task* column = MakeColumn({0, -50, 0}, 150, 400, 100);
    const VxVector at{0, 0, 0};
    FlyingRock* whole = SpawnFlyingRock(&at, column);
    ASSERT_NE(whole, nullptr);
    whole->scale = {0.5f, 0.5f, 0.5f};
    vxIdentityMatrix(whole->matrix);
    vxTranslate(whole->matrix, -1.5f, 0.0f, 0.0f);
    // A fragment of size 3 beside it, split off another rock.
    FlyingRock* other = SpawnFlyingRock(&at, column);
    ASSERT_NE(other, nullptr);
    other->sizeClass = 1;
    SplitFlyingRock(other);
    FlyingRock* piece = nullptr;
    for (FlyingRock* r = WindRockList(column); r != nullptr; r = r->next)
        if (r->fragment && r->sizeClass == 3) piece = r;
    ASSERT_NE(piece, nullptr);
    // Only the whole rock and this fragment stay.
    for (FlyingRock* r = WindRockList(column); r != nullptr;) {
        FlyingRock* next = r->next;
        if (r != whole && r != piece) FreeFlyingRock(r);
        r = next;
    }
    ASSERT_EQ(WindRockCount(column), 2);
    piece->scale = {0.5f, 0.5f, 0.5f};
    vxIdentityMatrix(piece->matrix);
    vxTranslate(piece->matrix, 1.5f, 0.0f, 0.0f);
    ClearFrame();
    column->display(column);
    const std::vector<uint8_t> frame = Frame();
    int x = 0, y = 0;
    Project(-1.5f, 0.0f, &x, &y);
    EXPECT_TRUE(modeltest::Near(Pixel(frame, x, y), 0xFFDC1E1Eu, 12)) << std::hex << Pixel(frame, x, y);
    Project(1.5f, 0.0f, &x, &y);
    EXPECT_TRUE(modeltest::Near(Pixel(frame, x, y), 0xFF1EDC1Eu, 12)) << std::hex << Pixel(frame, x, y);
    // The half size shows: 0.7 from the centre is past the half-size quad.
    Project(-1.5f, 0.7f, &x, &y);
    EXPECT_EQ(Pixel(frame, x, y) & 0x00FFFFFFu, 0u) << std::hex << Pixel(frame, x, y);
    Project(0.0f, 0.0f, &x, &y);
    EXPECT_EQ(Pixel(frame, x, y) & 0x00FFFFFFu, 0u);
    // Fading (alpha 0.5) the whole rock is drawn tinted with its alpha: the
    // square's strips do not blend, so its colour stays and its alpha is
    // halved; the fragment beside it keeps its full alpha.
    whole->alpha = 0.5f;
    ClearFrame();
    column->display(column);
    const std::vector<uint8_t> faded = Frame();
    Project(-1.5f, 0.0f, &x, &y);
    const uint32_t fading = Pixel(faded, x, y);
    EXPECT_TRUE(modeltest::Near(fading | 0xFF000000u, 0xFFDC1E1Eu, 12)) << std::hex << fading;
    EXPECT_NEAR(double(fading >> 24), 127.5, 3.0) << std::hex << fading;
    Project(1.5f, 0.0f, &x, &y);
    EXPECT_EQ(Pixel(faded, x, y) >> 24, 0xFFu) << std::hex << Pixel(faded, x, y);
    // Once the column's destructor ran nothing is drawn.
    column->destructor(column);
    ClearFrame();
    column->display(column);
    const std::vector<uint8_t> empty = Frame();
    Project(-1.5f, 0.0f, &x, &y);
    EXPECT_EQ(Pixel(empty, x, y) & 0x00FFFFFFu, 0u);
}

// Without its models a rock draws as a plain box.
TEST_F(Wind16Test, ARockWithoutItsModelDrawsAPlainBox) {
    Task* column = MakeColumn({0, -50, 0}, 150, 400, 100);
    const VxVector at{0, 0, 0};
    FlyingRock* rock = SpawnFlyingRock(&at, column);
    ASSERT_NE(rock, nullptr);
    rock->scale = {0.1f, 0.1f, 0.1f};
    vxIdentityMatrix(rock->matrix);
    ClearFrame();
    column->display(column);
    const std::vector<uint8_t> frame = Frame();
    int x = 0, y = 0;
    Project(0.0f, 0.0f, &x, &y);
    EXPECT_NE(Pixel(frame, x, y) & 0x00FFFFFFu, 0u);
    Project(0.0f, 1.2f, &x, &y);
    EXPECT_EQ(Pixel(frame, x, y) & 0x00FFFFFFu, 0u);
}

}  // namespace
