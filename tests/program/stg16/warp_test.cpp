// Stage 16's warps, frame by frame with stand-in players touching the warp:
// only actions 65 to 67 from the tenth motion frame on start one; the screen
// fades out to step 75, where the player is set down at the destination,
// turned and asked for action 15, and fades back in; clock and pause return
// at 116; sparkle rings of 32 at 58 and 66 and of 32 and one at 75 through the
// sparkle hook, none without it; in two-player play player 0 goes first and
// the warping player's number decides who is moved; size codes 0 to 3 give
// 60, 50, 40, 60; and, by pixels, the warp drawn additively at its size in
// its look, the draw state put back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <vector>

#include "port/vx_chunk.h"
#include "port/vx_dlist.h"
#include "port/vx_object.h"
#include "src/boss/common/scaled_draw.h"
#include "src/kernel/fade.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/hud_state.h"
#include "src/kernel/particlecore.h"
#include "src/kernel/stage_session.h"
#include "src/land/c_colli.h"
#include "src/object/objects.h"
#include "src/object/set.h"
#include "src/player/player_flags.h"
#include "src/stg16/stg16_data.h"
#include "src/stg16/warp.h"
#include "tests/support/colour_chunk_square.h"
#include "tests/support/scenery_scene.h"
#include "tests/support/stage_draw_scene.h"

namespace {

std::vector<VxVector> WarpSparkles;

ParticleNode* CountWarpSparkle(const VxVector* position, const VxVector*, float) {
    WarpSparkles.push_back(*position);
    return nullptr;
}

class Stg16WarpRig : public scenerytest::SceneryScene {
protected:
    void SetUp() override {
        SceneryScene::SetUp();
        if (HasFatalFailure()) return;
        for (auto& o : Stg16DataOverride) o = nullptr;
        savedHook_ = CommonObjectHooks[kHookSparkle];
        CommonObjectHooks[kHookSparkle] = reinterpret_cast<CommonObjectHook>(&CountWarpSparkle);
        savedTwo_ = TwoPlayerMode;
        TwoPlayerMode = 0;
        HudClockFlag = 1;
        PauseLocked = 0;
        FadeColour = 0;
        WarpSparkles.clear();
    }
    void TearDown() override {
        CommonObjectHooks[kHookSparkle] = savedHook_;
        TwoPlayerMode = savedTwo_;
        HudClockFlag = 1;
        PauseLocked = 0;
        FadeColour = 0;
        for (auto& o : Stg16DataOverride) o = nullptr;
        SceneryScene::TearDown();
    }
    Task* Warp(uint16_t angleX = 0, uint16_t angleZ = 0) {
        Task* t = Place(&ObjectWarp16, {0.0f, 0.0f, 0.0f}, {angleX, 0, angleZ});
        if (t == nullptr) return nullptr;
        t->objectWork->scale = kTo;
        Step();  // the load
        return t;
    }
    void Ready(int p, uint8_t action, float frame) {
        players_[p]->objectWork->action = action;
        works_[p].motion.frame = frame;
    }
    // Steps until the warp starts, at most n; whether it started.
    bool StepsUntilStarted(Task* warp, int n = 4) {
        for (int i = 0; i < n; ++i) {
            Step();
            if (Warp16Timer(warp) != 0) return true;
        }
        return false;
    }
    static constexpr VxVector kTo = {30.0f, 5.0f, 45.0f};
    CommonObjectHook savedHook_ = nullptr;
    uint8_t savedTwo_ = 0;
};

TEST_F(Stg16WarpRig, OnlyActions65To67FromTheTenthMotionFrameStartAWarp) {
    struct Case {
        uint8_t action;
        float frame;
        bool starts;
    };
    const Case cases[] = {{64, 20.0f, false}, {65, 9.9f, false}, {65, 10.0f, true},  {66, 12.0f, true},
                          {67, 40.0f, true},  {67, 9.0f, false}, {68, 20.0f, false}, {15, 20.0f, false}};
    for (const Case& c : cases) {
        ResetWorld();
        HudClockFlag = 1;
        PauseLocked = 0;
        Task* w = Warp();
        ASSERT_NE(w, nullptr);
        Ready(0, c.action, c.frame);
        EXPECT_EQ(StepsUntilStarted(w), c.starts) << int(c.action) << " " << c.frame;
        EXPECT_EQ(HudClockFlag, c.starts ? 0 : 1);
        EXPECT_EQ(PauseLocked, c.starts ? 1 : 0);
    }
    // In the right action but not touching it: nothing.
    ResetWorld();
    Task* w = Warp();
    Ready(0, 66, 20.0f);
    SetPlayer(0, 66, {0.0f, 0.0f, 60.0f});
    EXPECT_FALSE(StepsUntilStarted(w, 6));
}

// The player stays until step 75, is then at the destination facing 0x4000
// minus the Z angle with action 15 requested; the fade is full black at 75 and
// comes back after it; the clock and the pause return at 116.
TEST_F(Stg16WarpRig, ThePlayerMovesAt75AndClockAndPauseReturnAt116) {
    const uint16_t facing = 0x1234;
    Task* w = Warp(0, facing);
    Ready(0, 65, 10.0f);
    works_[0].actionArgument = 7;
    ASSERT_TRUE(StepsUntilStarted(w));
    ASSERT_EQ(Warp16Timer(w), 1);
    EXPECT_EQ(w->objectWork->nextAction, 0);
    const VxVector from = players_[0]->objectWork->pos;
    int lastAlpha = int(FadeColour >> 24);
    while (Warp16Timer(w) < 74) {
        Step();
        const int alpha = int(FadeColour >> 24);
        EXPECT_GE(alpha, lastAlpha);
        lastAlpha = alpha;
    }
    EXPECT_EQ(lastAlpha, 255);
    EXPECT_EQ(players_[0]->objectWork->pos.x, from.x);
    EXPECT_EQ(players_[0]->objectWork->pos.z, from.z);
    EXPECT_EQ(players_[0]->objectWork->flags & kPlayerFlagActionRequest, 0);
    Step();  // 75
    ASSERT_EQ(Warp16Timer(w), 75);
    const ObjectWork* p = players_[0]->objectWork;
    EXPECT_EQ(p->pos.x, kTo.x);
    EXPECT_EQ(p->pos.y, kTo.y);
    EXPECT_EQ(p->pos.z, kTo.z);
    EXPECT_EQ(uint16_t(p->ang.y), uint16_t(0x4000 - facing));
    EXPECT_EQ(p->ang.x, 0);
    EXPECT_EQ(p->ang.z, 0);
    EXPECT_NE(p->flags & kPlayerFlagActionRequest, 0);
    EXPECT_EQ(p->nextAction, 15);
    EXPECT_EQ(works_[0].actionArgument, 0);
    EXPECT_EQ(FadeColour, 0xFF000000u);
    for (int i = 0; i < 5; ++i) Step();
    EXPECT_LT(int(FadeColour >> 24), 255);
    while (Warp16Timer(w) != 0 && Warp16Timer(w) < 115) {
        Step();
        EXPECT_EQ(HudClockFlag, 0);
        EXPECT_EQ(PauseLocked, 1);
    }
    ASSERT_EQ(Warp16Timer(w), 115);
    Step();
    EXPECT_EQ(Warp16Timer(w), 0);
    EXPECT_EQ(HudClockFlag, 1);
    EXPECT_EQ(PauseLocked, 0);
}

// Rings of 32 at 58 and 66 about the destination (within 1 across, up to 1
// above it), 33 at 75 about the player; nothing at any other step.
TEST_F(Stg16WarpRig, SparkleRingsAt58And66And75) {
    Task* w = Warp();
    Ready(0, 67, 11.0f);
    ASSERT_TRUE(StepsUntilStarted(w));
    std::map<int, std::vector<VxVector>> byStep;
    WarpSparkles.clear();
    while (Warp16Timer(w) != 0) {
        Step();
        const int step = Warp16Timer(w) == 0 ? 116 : Warp16Timer(w);
        if (!WarpSparkles.empty()) byStep[step] = WarpSparkles;
        WarpSparkles.clear();
    }
    ASSERT_EQ(byStep.size(), 3u);
    ASSERT_EQ(byStep[58].size(), 32u);
    ASSERT_EQ(byStep[66].size(), 32u);
    ASSERT_EQ(byStep[75].size(), 33u);
    for (const int step : {58, 66, 75}) {
        for (const VxVector& s : byStep[step]) {
            const float across = std::hypot(s.x - kTo.x, s.z - kTo.z);
            EXPECT_LE(across, 1.0f + 1e-4f) << step;
            EXPECT_GE(s.y, kTo.y - 1e-4f) << step;
            EXPECT_LE(s.y, kTo.y + 1.0f + 1e-4f) << step;
        }
    }
    // The ring spreads about its centre: its mean is near it.
    float mx = 0.0f, mz = 0.0f;
    for (const VxVector& s : byStep[58]) {
        mx += s.x - kTo.x;
        mz += s.z - kTo.z;
    }
    EXPECT_LT(std::hypot(mx, mz) / 32.0f, 0.5f);
}

TEST_F(Stg16WarpRig, NoSparklesWithoutTheHookAndTheWarpStillWorks) {
    CommonObjectHooks[kHookSparkle] = nullptr;
    Task* w = Warp();
    Ready(0, 65, 30.0f);
    ASSERT_TRUE(StepsUntilStarted(w));
    while (Warp16Timer(w) != 0) Step();
    EXPECT_TRUE(WarpSparkles.empty());
    EXPECT_EQ(players_[0]->objectWork->pos.x, kTo.x);
    EXPECT_EQ(players_[0]->objectWork->pos.z, kTo.z);
}

// Two players on the warp: player 0 is tested first; when only player 1 may
// warp, his number is kept and he alone is moved.
TEST_F(Stg16WarpRig, InTwoPlayerPlayTheWarpingPlayersNumberDecidesWhoMoves) {
    TwoPlayerMode = 1;
    MakePlayer(1);
    struct Case {
        uint8_t action0, action1;
        int mover;
    };
    for (const Case c : {Case{65, 66, 0}, Case{20, 66, 1}}) {
        Task* w = Warp();
        ASSERT_NE(w, nullptr);
        SetPlayer(0, c.action0, {0.0f, 0.0f, 0.0f}, 0);
        SetPlayer(0, c.action1, {1.0f, 0.0f, 0.0f}, 1);
        works_[0].motion.frame = 20.0f;
        works_[1].motion.frame = 20.0f;
        ASSERT_TRUE(StepsUntilStarted(w));
        EXPECT_EQ(w->objectWork->nextAction, c.mover);
        while (Warp16Timer(w) != 0) Step();
        const ObjectWork* moved = players_[c.mover]->objectWork;
        const ObjectWork* stayed = players_[1 - c.mover]->objectWork;
        EXPECT_EQ(moved->pos.x, kTo.x);
        EXPECT_EQ(moved->pos.z, kTo.z);
        EXPECT_NE(stayed->pos.x, kTo.x);
        FreeTask(w);
        SweepDeferredFree(0);
    }
}

// Size codes (X angle bits 0-3, mod 3): 60, 50, 40, 60; the cube's centre
// and half sizes are 10 s / 60; the X angle keeps bits 0-4, the Z angle moves
// to the 16-bit word and becomes 0.
TEST_F(Stg16WarpRig, SizeCodesGive60504060) {
    struct Case {
        uint16_t angleX;
        int size;
    };
    const Case cases[] = {{0, 60}, {1, 50}, {2, 40}, {3, 60}, {0x13, 60}, {0x1234, 50}, {0x0F, 60}, {0x0E, 40}};
    for (const Case& c : cases) {
        ResetWorld();
        Task* w = Warp(c.angleX, 0x2345);
        ASSERT_NE(w, nullptr);
        const ObjectWork* o = w->objectWork;
        EXPECT_EQ(o->character, c.size) << c.angleX;
        EXPECT_EQ(o->ang.x, c.angleX & 0x1F);
        EXPECT_EQ(o->ang.z, 0);
        EXPECT_EQ(o->spare, 0x2345);
        ASSERT_NE(o->collision, nullptr);
        const CollisionShape& cube = o->collision->shapes[0];
        const float k = 10.0f * float(c.size) / 60.0f;
        EXPECT_FLOAT_EQ(cube.a, k);
        EXPECT_FLOAT_EQ(cube.b, k);
        EXPECT_FLOAT_EQ(cube.c, k);
        EXPECT_FLOAT_EQ(cube.centre.y, -k);
        EXPECT_EQ(o->collision->collisionClass, 4);
    }
}

// A warp on the other floor than the player stands down at once.
TEST_F(Stg16WarpRig, AWarpOnTheOtherFloorStandsDown) {
    Task* t = Place(&ObjectWarp16, {0.0f, 620.0f, 0.0f});
    Step();
    EXPECT_FALSE(TaskAlive(t));
}

// ---- Drawn ----

class Stg16WarpDraw : public stagetest::StageDrawScene<Stg16DataOverride> {
protected:
    Task* Loaded(uint16_t angleX) {
        Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, &ObjectWarp16, "warp");
        slot_.flags = kSetSlotKeepLoaded | kSetSlotLoaded | kSetSlotActive;
        t->setEntry = &slot_;
        t->objectWork->ang.x = angleX;
        t->exec(t);
        return t;
    }
    // The backdrop behind the warp, then the warp.
    std::vector<uint8_t> Drawn(Task* t) {
        vxClearDisplayListCache();
        ClearFrame();
        vxPushMatrix();
        vxTranslate(vxCurrentMatrix(), 0.0f, 0.0f, -1.0f);
        DrawChunkModelUniformScaled(&backdrop_.model, 1.0f);
        vxPopMatrix();
        const uint32_t flags = VxDrawFlags, blend = VxChunkBlendWord;
        const uint8_t force = VxForceBlend;
        t->display(t);
        EXPECT_EQ(VxDrawFlags, flags);
        EXPECT_EQ(VxChunkBlendWord, blend);
        EXPECT_EQ(VxForceBlend, force);
        return Frame();
    }
    static uint32_t Sum(uint32_t a, uint32_t b) {
        uint32_t out = 0;
        for (int shift = 0; shift < 24; shift += 8) {
            const uint32_t c = std::min<uint32_t>(255u, ((a >> shift) & 0xFF) + ((b >> shift) & 0xFF));
            out |= c << shift;
        }
        return out;
    }
    modeltest::ColourChunkSquare backdrop_{3.0f, 0x404040u};
    modeltest::ColourChunkSquare look0_{1.5f, 0x802000u};
    modeltest::ColourChunkSquare look1_{1.5f, 0x002080u};
    SetObjectSlot slot_{};
};

// Added to what lies behind it, at s / 60 across (size 40: a square of half
// 1.5 covers 1), in the look of bit 4; the draw state is as it was after.
TEST_F(Stg16WarpDraw, TheWarpIsDrawnAdditivelyAtItsSizeInItsLook) {
    Stg16DataOverride[int(Stg16Data::WarpModel0)] = &look0_.node;
    Stg16DataOverride[int(Stg16Data::WarpModel1)] = &look1_.node;
    struct Case {
        uint16_t angleX;
        float half;
        uint32_t colour;
    };
    for (const Case c : {Case{2, 1.0f, 0x802000u}, Case{0, 1.5f, 0x802000u}, Case{0x12, 1.0f, 0x002080u}}) {
        Task* t = Loaded(c.angleX);
        ASSERT_EQ(t->display, &Warp16Display);
        const auto frame = Drawn(t);
        const uint32_t inside = At(frame, c.half - 0.2f, 0.0f);
        EXPECT_TRUE(modeltest::Near(inside, Sum(0x404040u, c.colour), 8)) << std::hex << inside;
        EXPECT_TRUE(modeltest::Near(At(frame, 0.0f, c.half - 0.2f), Sum(0x404040u, c.colour), 8));
        EXPECT_TRUE(modeltest::Near(At(frame, c.half + 0.25f, 0.0f), 0x404040u, 8))
            << std::hex << At(frame, c.half + 0.25f, 0.0f);
        FreeTask(t);
    }
}

}  // namespace
