// Stage 24's piston machine and updraft zones, through the stage's rows 69,
// 70 and 84 with stand-in players: MACHINE's pistons step 12 every 12 frames
// (A 0, -12, -24, -36, -24, -12, 0; B one step behind), piston A drawn white
// on the step frame and black from the fifth frame after it (pixels of the
// plain stand-ins); WIND's zone reaches any depth below its position and
// none above, WIND2's of scale y 50 ends 50 below and 50 above; the zones'
// half width and depth along their own axes; a player rising faster than 1
// is not caught while a push already running goes on; a push lasts 9 frames
// after the last frame inside, (0, 0.4, 0) with action 8 requested; player
// 1 keeps a timer of its own.
#include <gtest/gtest.h>

#include <cstdint>
#include <list>
#include <vector>

#include "port/vx_dlist.h"
#include "port/vx_mesh.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/vx_sortqueue.h"
#include "src/kernel/world_freeze.h"
#include "src/object/set.h"
#include "src/player/player.h"
#include "src/stagecommon/object_list.h"
#include "src/stg24/machine_wind.h"
#include "src/stg24/stg24.h"
#include "src/stg24/stg24_hatch_data.h"
#include "tests/support/effect_scene.h"
#include "tests/support/moving_players.h"
#include "tests/support/player_slots.h"
#include "tests/support/stage_object_probes.h"

namespace {

TaskCallback MachineRow(int row) { return Stage24ObjectList()->rows[row].load; }

class Stg24MachineWindTest : public effecttest::EffectDrawScene {
protected:
    void SetUp() override {
        EffectDrawScene::SetUp();
        if (HasFatalFailure()) return;
        held_ = GameBlocksHeld();
        slots_.Take(true, false);
        savedFrame_ = StageFrameCounter;
        StageFrameCounter = 0;
        VxMeshPassMask = 3;
        VxMeshTranslucentVertexColor = 0;
        ASSERT_NE(CreateEpTask(16, nullptr), nullptr);
        for (auto& o : Stg24HatchDataOverride) o = nullptr;
    }
    void TearDown() override {
        FreeAllTasks();
        SweepDeferredFree(1);
        for (int p = 0; p < 2; ++p) {
            PlayerObjectWorks[p] = nullptr;
            PlayerVelocityWorks[p] = nullptr;
            PlayerWorks[p] = nullptr;
            PlayerTasks[p] = nullptr;
        }
        for (auto& o : Stg24HatchDataOverride) o = nullptr;
        StageFrameCounter = savedFrame_;
        slots_.Restore();
        EXPECT_EQ(GameBlocksHeld(), held_);
        EffectDrawScene::TearDown();
    }
    // A placement kept loaded, loaded once.
    Task* Loaded(int row, VxVector at, VxVector scale = {0, 0, 0}, VxAngle3 ang = {0, 0, 0}) {
        Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, MachineRow(row), "stg24");
        if (t == nullptr) return nullptr;
        SetObjectSlot& slot = placements_.emplace_back();
        slot.flags = kSetSlotLoaded | kSetSlotActive | kSetSlotKeepLoaded;
        slot.task = t;
        slot.unloadRangeSquared = 1.0e12f;
        t->setEntry = &slot;
        t->objectWork->pos = at;
        t->objectWork->ang = ang;
        t->objectWork->scale = scale;
        t->exec(t);
        return t;
    }
    Task* Player(int p, VxVector at, float rise = 0.0f) {
        Task* t = players_.Make(p, at);
        if (t != nullptr) PlayerVelocityOf(t->velocityWork)->velocity.y = rise;
        return t;
    }
    // Whether the player was pushed this frame (the push and the request
    // cleared for the next).
    static bool Pushed(int p) {
        PlayerVelocity* v = PlayerVelocityOf(PlayerVelocityWorks[p]);
        ObjectWork* o = PlayerObjectWorks[p];
        const bool pushed = o->nextAction == 8 && v->push.y == 0.4f && v->push.x == 0.0f && v->push.z == 0.0f;
        v->push = {0.0f, 0.0f, 0.0f};
        o->nextAction = 0;
        o->flags = uint16_t(o->flags & ~0x1000);
        return pushed;
    }
    // The colour (0xRRGGBB) where the world point (x, y) at `depth` in front
    // of the camera lands.
    uint32_t At(const std::vector<uint8_t>& frame, float x, float y, float depth) const {
        int px = 0, py = 0;
        Project(x * 5.0f / depth, y * 5.0f / depth, &px, &py);
        return Pixel(frame, px, py) & 0x00FFFFFFu;
    }
    std::vector<uint8_t> Draw(Task* t) {
        vxClearDisplayListCache();
        ClearFrame();
        t->display(t);
        DrawSortQueue();
        return Frame();
    }

    size_t held_ = 0;
    uint32_t savedFrame_ = 0;
    sampletest::PlayerSlotsAside slots_;
    stagetest::MovingPlayers players_;
    std::list<SetObjectSlot> placements_;
};

// ---- MACHINE ----

TEST_F(Stg24MachineWindTest, ThePistonsStepTwelveEveryTwelveFrames) {
    Player(0, {0.0f, 0.0f, 0.0f});
    Task* t = Loaded(84, {0.0f, 0.0f, 0.0f});
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->exec, &stg24::ObjectMachineExec);
    EXPECT_EQ(t->objectWork->scale.x, 0.0f);
    EXPECT_EQ(t->objectWork->scale.y, -12.0f);
    const float a[] = {-12, -24, -36, -24, -12, 0, -12, -24, -36};
    const float b[] = {-24, -36, -24, -12, 0, -12, -24, -36, -24};
    for (size_t step = 0; step < std::size(a); ++step) {
        SCOPED_TRACE(step);
        const float beforeA = t->objectWork->scale.x, beforeB = t->objectWork->scale.y;
        for (int f = 1; f <= 11; ++f) {
            t->exec(t);
            ASSERT_EQ(t->objectWork->scale.x, beforeA) << "frame " << f;
            ASSERT_EQ(t->objectWork->scale.y, beforeB);
        }
        t->exec(t);
        EXPECT_EQ(t->objectWork->scale.x, a[step]);
        EXPECT_EQ(t->objectWork->scale.y, b[step]);
        EXPECT_EQ(t->objectWork->spare, 0) << "the timer starts again";
    }
}

// Piston A (the plain stand-in at x 20 less its offset) white on the step
// frame like piston B, half grey two frames on (1 - 2 x 2 / 10 = 0.6), black
// from the fifth frame.
TEST_F(Stg24MachineWindTest, PistonAFlashesWhiteOnEachStepAndFadesToBlackInFive) {
    constexpr float kDepth = 300.0f;
    Player(0, {0.0f, 0.0f, 0.0f});
    Task* t = Loaded(84, {0.0f, 0.0f, 5.0f - kDepth});
    ASSERT_NE(t, nullptr);
    for (int f = 0; f < 12; ++f) t->exec(t);  // the first step: A -12, B -24
    ASSERT_EQ(t->objectWork->scale.x, -12.0f);
    const float ax = 20.0f + 12.0f, bx = 20.0f + 24.0f, y = 8.0f;
    struct Case {
        int frames;  // execs after the last case
        int timer;
    };
    int lit = 0;
    for (const Case& c : {Case{0, 0}, Case{2, 2}, Case{3, 5}, Case{3, 8}}) {
        SCOPED_TRACE(c.timer);
        for (int f = 0; f < c.frames; ++f) t->exec(t);
        ASSERT_EQ(t->objectWork->spare, c.timer);
        const std::vector<uint8_t> frame = Draw(t);
        const int pistonB = int(At(frame, bx, y, kDepth) & 0xFF);
        const int pistonA = int(At(frame, ax, y, kDepth) & 0xFF);
        EXPECT_GT(pistonB, 60) << "piston B is drawn plain";
        if (c.timer == 0) {
            EXPECT_NEAR(pistonA, pistonB, 6) << "white on the step frame";
            lit = pistonA;
        } else if (c.timer == 2) {
            EXPECT_NEAR(pistonA, int(0.6f * float(lit)), 8);
        } else {
            EXPECT_LE(pistonA, 4) << "black from the fifth frame";
        }
    }
}

// ---- WIND and WIND2 ----

// Player 0 placed at each point for one frame, then taken far away until
// the zone's push has run out.
TEST_F(Stg24MachineWindTest, WindReachesAnyDepthBelowAndWind2EndsFiftyAboveAndBelow) {
    const VxVector at = {0.0f, 100.0f, 0.0f};
    const int32_t yaw = 0x4000;
    struct Case {
        int row;
        VxVector local;  // in the zone's frame
        bool inside;
    };
    const Case cases[] = {
        {69, {0.0f, -1.0f, 0.0f}, true},     {69, {0.0f, -5000.0f, 0.0f}, true}, {69, {0.0f, 1.0f, 0.0f}, false},
        {69, {49.0f, -10.0f, 0.0f}, true},   {69, {51.0f, -10.0f, 0.0f}, false}, {69, {0.0f, -10.0f, 29.0f}, true},
        {69, {0.0f, -10.0f, 31.0f}, false},  {70, {0.0f, -49.0f, 0.0f}, true},   {70, {0.0f, -51.0f, 0.0f}, false},
        {70, {0.0f, 49.0f, 0.0f}, true},     {70, {0.0f, 51.0f, 0.0f}, false},   {70, {-49.0f, 0.0f, -29.0f}, true},
        {70, {-49.0f, 0.0f, -31.0f}, false},
    };
    Player(0, {5000.0f, 0.0f, 0.0f});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row * 100000 + int(c.local.x) * 1000 + int(c.local.y) * 10 + int(c.local.z));
        Task* zone = Loaded(c.row, at, {50.0f, 50.0f, 30.0f}, {0, yaw, 0});
        ASSERT_NE(zone, nullptr);
        ASSERT_EQ(zone->exec, &stg24::ObjectWindExec);
        EXPECT_EQ(zone->objectWork->nextAction, c.row == 70 ? 1 : 0);
        PlayerObjectWorks[0]->pos = stagetest::Turned(at, yaw, c.local.x, c.local.y, c.local.z);
        zone->exec(zone);
        EXPECT_EQ(Pushed(0), c.inside);
        FreeTask(zone);
        SweepDeferredFree(1);
    }
}

TEST_F(Stg24MachineWindTest, APushLastsNineFramesAndAFastRiserIsNotCaught) {
    Task* zone = Loaded(69, {0.0f, 100.0f, 0.0f}, {50.0f, 0.0f, 50.0f});
    ASSERT_NE(zone, nullptr);
    Task* hero = Player(0, {0.0f, 50.0f, 0.0f}, 1.5f);
    ASSERT_NE(hero, nullptr);
    PlayerVelocity* v = PlayerVelocityOf(hero->velocityWork);
    // Rising 1.5: not caught.
    for (int f = 0; f < 5; ++f) {
        zone->exec(zone);
        EXPECT_FALSE(Pushed(0)) << f;
    }
    // Rising 1: caught; one frame inside, then out: 9 pushes in all.
    v->velocity.y = 1.0f;
    std::vector<bool> pushes;
    for (int f = 0; f < 12; ++f) {
        if (f == 1) hero->objectWork->pos = {500.0f, 50.0f, 0.0f};
        zone->exec(zone);
        pushes.push_back(Pushed(0));
    }
    EXPECT_EQ(pushes, (std::vector<bool>{true, true, true, true, true, true, true, true, true, false, false, false}));
    // A push running goes on while the player rises fast inside, but the
    // count does not start again.
    hero->objectWork->pos = {0.0f, 50.0f, 0.0f};
    v->velocity.y = 0.0f;
    zone->exec(zone);
    ASSERT_TRUE(Pushed(0));
    v->velocity.y = 3.0f;
    int more = 0;
    for (int f = 0; f < 20; ++f) {
        zone->exec(zone);
        if (Pushed(0)) ++more;
    }
    EXPECT_EQ(more, 8);
}

TEST_F(Stg24MachineWindTest, PlayerOneHasATimerOfItsOwn) {
    Task* zone = Loaded(70, {0.0f, 0.0f, 0.0f}, {50.0f, 50.0f, 50.0f});
    ASSERT_NE(zone, nullptr);
    Player(0, {1000.0f, 0.0f, 0.0f});
    Player(1, {0.0f, 0.0f, 0.0f});
    zone->exec(zone);
    EXPECT_FALSE(Pushed(0));
    EXPECT_TRUE(Pushed(1));
    EXPECT_EQ(stg24::WindPushTimer(zone, 0), 0);
    EXPECT_EQ(stg24::WindPushTimer(zone, 1), 8);
    PlayerObjectWorks[1]->pos = {1000.0f, 0.0f, 0.0f};
    PlayerObjectWorks[0]->pos = {0.0f, 0.0f, 0.0f};
    zone->exec(zone);
    EXPECT_TRUE(Pushed(0));
    EXPECT_TRUE(Pushed(1));
    EXPECT_EQ(stg24::WindPushTimer(zone, 0), 8);
    EXPECT_EQ(stg24::WindPushTimer(zone, 1), 7);
}

}  // namespace
