// Stage 22's small kinds, the piston machine and KAZ3: the ditch's two bars
// step every 11 frames through their cycle, and the stepped bar flashes from
// white to black (pixels); the flicker index is drawn every 4th frame; the
// chase lights of a chain of 2 alternate every 30 frames with an 8-frame
// cross-fade (pixels); a capsule of one frame keeps both copies at the bottom
// (pixels); the piston machine's random start and a piston at 20 extending
// retracting at once; KAZ3 clamps its scale x and writes it back.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <list>
#include <vector>

#include "platform/crt.h"
#include "port/vx_dlist.h"
#include "port/vx_mesh.h"
#include "src/kernel/vx_sortqueue.h"
#include "src/kernel/world_freeze.h"
#include "src/object/set.h"
#include "src/stagecommon/ditch.h"
#include "src/stagecommon/stage_execs.h"
#include "src/stg22/rails_pistons.h"
#include "src/stg22/small_kinds22.h"
#include "src/stg22/stg22_kinds_data.h"
#include "src/land/land.h"
#include "tests/support/effect_scene.h"
#include "tests/support/scenery_scene.h"

namespace {

class Stg22SmallKindsTest : public scenerytest::SceneryScene {
protected:
    void SetUp() override {
        SceneryScene::SetUp();
        if (HasFatalFailure()) return;
        for (auto& o : Stg22KindOverride) o = nullptr;
        DitchModelOverride[0] = DitchModelOverride[1] = nullptr;
        savedFrame_ = StageFrameCounter;
    }
    void TearDown() override {
        StageFrameCounter = savedFrame_;
        FreeEverything();
        SceneryScene::TearDown();
    }
    Task* Loaded(TaskCallback load, VxVector at, VxVector scale = {0, 0, 0}) {
        Task* t = Place(load, at);
        if (t == nullptr) return nullptr;
        t->setEntry->unloadRangeSquared = 1.0e12f;
        t->objectWork->scale = scale;
        t->exec(t);
        return t;
    }
    uint32_t savedFrame_ = 0;
};

// Bar A from 0 and bar B from -9.4, one step every 11th frame: down by 9.4 to
// below -50 (then -37.6 and rising), up by 9.4 to above 0.1 (then -9.4 and
// sinking). Values worked out by hand from that rule.
TEST_F(Stg22SmallKindsTest, TheDitchBarsStepEvery11Frames) {
    Task* t = Loaded(&LoadDitch, {0.0f, 0.0f, 0.0f});
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->exec, &DitchExec);
    EXPECT_FLOAT_EQ(DitchBarA(t), 0.0f);
    EXPECT_FLOAT_EQ(DitchBarB(t), -9.4f);
    const float barA[] = {-9.4f, -18.8f, -28.2f, -37.6f, -47.0f, -37.6f, -28.2f, -18.8f, -9.4f, 0.0f, -9.4f, -18.8f};
    const float barB[] = {-18.8f, -28.2f, -37.6f, -47.0f, -37.6f, -28.2f, -18.8f, -9.4f, 0.0f, -9.4f, -18.8f, -28.2f};
    for (size_t step = 0; step < std::size(barA); ++step) {
        SCOPED_TRACE(step);
        const float beforeA = DitchBarA(t), beforeB = DitchBarB(t);
        for (int f = 1; f <= 10; ++f) {
            t->exec(t);
            ASSERT_EQ(DitchBarA(t), beforeA) << "frame " << f << " of the step";
            ASSERT_EQ(DitchBarB(t), beforeB);
        }
        t->exec(t);
        EXPECT_NEAR(DitchBarA(t), barA[step], 1e-4f);
        EXPECT_NEAR(DitchBarB(t), barB[step], 1e-4f);
    }
}

// The flicker index: every 4th exec a new truncate(r x 100) mod 3, held
// between (LIGHT_A and LIGHT_BCDE alike); LIGHT_BCDE keeps its variant
// clamped to 0..3.
TEST_F(Stg22SmallKindsTest, TheFlickerIndexChangesEveryFourthFrame) {
    for (TaskCallback load : {&stg22::LoadLightA, &stg22::LoadLightBcde}) {
        ResetWorld();
        Task* t = Loaded(load, {0.0f, 0.0f, 0.0f});
        ASSERT_NE(t, nullptr);
        crt::srand(1234);
        std::vector<int> want;
        int index = 0;
        for (int f = 1; f <= 40; ++f) {
            if (f % 4 == 0) index = int(float(crt::rand()) / 32768.0f * 100.0f) % 3;
            want.push_back(index);
        }
        crt::srand(1234);
        for (int f = 1; f <= 40; ++f) {
            t->exec(t);
            EXPECT_EQ(stg22::FlickerIndexOf(t), want[size_t(f - 1)]) << f;
        }
    }
    struct Case {
        float scale;
        int32_t variant, chain;
    };
    for (const Case& c : {Case{-2.0f, 0, 4}, Case{0.0f, 0, 4}, Case{1.7f, 1, 2}, Case{2.0f, 2, 2}, Case{3.0f, 3, 4},
                          Case{9.0f, 3, 4}, Case{1.0e10f, 3, 4}}) {
        EXPECT_EQ(stg22::LightBcdeVariantOf(c.scale), c.variant) << c.scale;
        EXPECT_EQ(stg22::LightBcdeChainCount(c.variant), c.chain) << c.scale;
    }
}

// A piston starts at 0, 10 or 20, at 0.5 + r, extending when r > 0.5 (draws
// in that order per piston, from the same seed); one at 20 extending stays at
// 20 and turns on its first frame, then retracts by its speed.
TEST_F(Stg22SmallKindsTest, PistonsStartAtRandomAndTurnAtTheirEnds) {
    crt::srand(99);
    float speed[kPistonCount], position[kPistonCount];
    uint8_t bits = 0;
    for (int i = 0; i < kPistonCount; ++i) {
        if (float(crt::rand()) / 32768.0f > 0.5f) bits = uint8_t(bits | (1u << i));
        position[i] = float((int(float(crt::rand()) / 32768.0f * 103.0f) % 3) * 10);
        speed[i] = 0.5f + float(crt::rand()) / 32768.0f;
    }
    crt::srand(99);
    Task* t = Place(&LoadPistonMachine, {0.0f, 0.0f, 0.0f});
    ASSERT_NE(t, nullptr);
    t->setEntry->unloadRangeSquared = 1.0e12f;
    t->exec(t);
    const PistonMachineWork* w = PistonMachineOf(t);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(t->objectWork->nextAction, bits);
    for (int i = 0; i < kPistonCount; ++i) {
        EXPECT_FLOAT_EQ(w->position[i], position[i]) << i;
        EXPECT_FLOAT_EQ(w->speed[i], speed[i]) << i;
        EXPECT_GE(w->speed[i], 0.5f);
        EXPECT_LT(w->speed[i], 1.5f);
    }
    // Piston 0 at 20 extending, piston 1 at 0 retracting, piston 2 mid-way.
    auto* rw = const_cast<PistonMachineWork*>(w);
    rw->position[0] = 20.0f, rw->speed[0] = 0.75f;
    rw->position[1] = 0.0f, rw->speed[1] = 1.25f;
    rw->position[2] = 10.0f, rw->speed[2] = 1.0f;
    t->objectWork->nextAction = uint8_t((t->objectWork->nextAction & ~0x7u) | 0x1u | 0x4u);
    t->exec(t);
    EXPECT_FLOAT_EQ(w->position[0], 20.0f);
    EXPECT_EQ(t->objectWork->nextAction & 0x1u, 0u);
    EXPECT_FLOAT_EQ(w->position[1], 0.0f);
    EXPECT_EQ(t->objectWork->nextAction & 0x2u, 0x2u);
    EXPECT_FLOAT_EQ(w->position[2], 11.0f);
    t->exec(t);
    EXPECT_FLOAT_EQ(w->position[0], 19.25f);
    EXPECT_FLOAT_EQ(w->position[1], 1.25f);
    // Every piston keeps within 0..20 over a long run.
    for (int f = 0; f < 500; ++f) {
        t->exec(t);
        for (int i = 0; i < kPistonCount; ++i) {
            ASSERT_GE(w->position[i], 0.0f);
            ASSERT_LE(w->position[i], 20.0f);
        }
    }
}

// KAZ3: a one-entry table, so every scale x is clamped to 0 and written
// back; no collision; the saved byte comes back as the next-action byte, and
// the destructor saves it again.
TEST_F(Stg22SmallKindsTest, Kaz3ClampsItsScaleX) {
    for (const float scale : {0.0f, 3.0f, -2.0f, 0.9f, 250.0f}) {
        SCOPED_TRACE(scale);
        Task* t = Place(&LoadModelObjectKaz3, {0.0f, 0.0f, 0.0f});
        ASSERT_NE(t, nullptr);
        t->setEntry->unloadRangeSquared = 1.0e12f;
        t->setEntry->savedByte = 7;
        t->objectWork->scale = {scale, 0.0f, 0.0f};
        t->exec(t);
        EXPECT_EQ(t->objectWork->scale.x, 0.0f);
        EXPECT_EQ(t->exec, &ModelObjectExec);
        EXPECT_EQ(t->display, &DrawModelObjectEntry);
        EXPECT_EQ(t->objectWork->collision, nullptr);
        EXPECT_EQ(t->objectWork->nextAction, 7);
        t->objectWork->nextAction = 9;
        FreeTask(t);
        SweepDeferredFree(1);
        EXPECT_EQ(slots_.back().savedByte, 9);
    }
}

// ---- Drawing: the kinds' plain stand-ins (no stage data), seen from the
// scene's camera at (0, 0, 5) looking down -z.

class Stg22SmallKindsDrawTest : public effecttest::EffectDrawScene {
protected:
    void SetUp() override {
        EffectDrawScene::SetUp();
        if (HasFatalFailure()) return;
        vxClearDisplayListCache();
        VxMeshPassMask = 3;
        VxMeshTranslucentVertexColor = 0;
        ASSERT_NE(CreateEpTask(16, nullptr), nullptr);
        for (auto& o : Stg22KindOverride) o = nullptr;
        DitchModelOverride[0] = DitchModelOverride[1] = nullptr;
        savedFrame_ = StageFrameCounter;
    }
    void TearDown() override {
        StageFrameCounter = savedFrame_;
        EffectDrawScene::TearDown();
    }
    Task* Loaded(TaskCallback load, VxVector at, VxVector scale = {0, 0, 0}, VxAngle3 ang = {0, 0, 0}) {
        Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, load, "small22");
        if (t == nullptr) return nullptr;
        SetObjectSlot& slot = slots_.emplace_back();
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
    // The colour (0xRRGGBB) where the world point (x, y) at distance `depth`
    // in front of the camera lands.
    uint32_t At(const std::vector<uint8_t>& frame, float x, float y, float depth) const {
        int px = 0, py = 0;
        Project(x * 5.0f / depth, y * 5.0f / depth, &px, &py);
        return Pixel(frame, px, py) & 0x00FFFFFFu;
    }
    static int Grey(uint32_t c) { return int(c & 0xFF); }
    std::vector<uint8_t> Draw(TaskCallback display, Task* t) {
        vxClearDisplayListCache();
        ClearFrame();
        display(t);
        DrawSortQueue();
        return Frame();
    }
    uint32_t savedFrame_ = 0;
    std::list<SetObjectSlot> slots_;
};

// A capsule of one frame a rise (scale x 1, also 0 and below, which count as
// 1) shows both copies at the bottom on every frame; one of 4 frames shows
// its copies at (t mod 4) / 4 x 180 and ((t + 2) mod 4) / 4 x 180.
TEST_F(Stg22SmallKindsDrawTest, ACapsuleOfOneFrameKeepsBothCopiesAtTheBottom) {
    constexpr float kDepth = 300.0f, kBase = -100.0f;
    for (const float n : {1.0f, 0.0f, -3.0f}) {
        Task* t = Loaded(&stg22::LoadCapsule, {0.0f, kBase, 5.0f - kDepth}, {n, 0.0f, 0.0f});
        ASSERT_NE(t, nullptr);
        for (uint32_t f : {0u, 1u, 17u, 90u}) {
            SCOPED_TRACE(f);
            StageFrameCounter = f;
            const std::vector<uint8_t> frame = Draw(&stg22::CapsuleDisplay, t);
            EXPECT_NE(At(frame, 0.0f, kBase + 4.0f, kDepth), 0u);
            for (const float h : {45.0f, 90.0f, 135.0f}) EXPECT_EQ(At(frame, 0.0f, kBase + h + 4.0f, kDepth), 0u) << h;
        }
        FreeTask(t);
        SweepDeferredFree(1);
    }
    Task* t = Loaded(&stg22::LoadCapsule, {0.0f, kBase, 5.0f - kDepth}, {4.0f, 0.0f, 0.0f});
    ASSERT_NE(t, nullptr);
    struct Case {
        uint32_t frame;
        float lit[2];
        float dark;
    };
    for (const Case& c :
         {Case{0, {0.0f, 90.0f}, 135.0f}, Case{1, {45.0f, 135.0f}, 90.0f}, Case{6, {90.0f, 0.0f}, 45.0f}}) {
        SCOPED_TRACE(c.frame);
        StageFrameCounter = c.frame;
        const std::vector<uint8_t> frame = Draw(&stg22::CapsuleDisplay, t);
        EXPECT_NE(At(frame, 0.0f, kBase + c.lit[0] + 4.0f, kDepth), 0u);
        EXPECT_NE(At(frame, 0.0f, kBase + c.lit[1] + 4.0f, kDepth), 0u);
        EXPECT_EQ(At(frame, 0.0f, kBase + c.dark + 4.0f, kDepth), 0u);
    }
}

// LIGHT_BCDE of variant 1 (a chain of 2; plain lamps at x = 0 and 6, 14
// above the light): node 1 lights first, fading in over frames 0-7 (0.125 f)
// while node 0 fades out (0.125 (8 - f)); at frame 30 they swap. The lamp's
// grey is 0x8C times the intensity.
TEST_F(Stg22SmallKindsDrawTest, AChainOfTwoAlternatesEvery30Frames) {
    constexpr float kDepth = 100.0f;
    Task* t = Loaded(&stg22::LoadLightBcde, {0.0f, 0.0f, 5.0f - kDepth}, {1.0f, 0.0f, 0.0f});
    ASSERT_NE(t, nullptr);
    struct Case {
        uint32_t frame;
        float node0, node1;
    };
    const Case cases[] = {{0, 1.0f, 0.0f},    {4, 0.5f, 0.5f},  {10, 0.0f, 1.0f}, {29, 0.0f, 1.0f}, {30, 0.0f, 1.0f},
                          {32, 0.25f, 0.75f}, {45, 1.0f, 0.0f}, {60, 1.0f, 0.0f}, {70, 0.0f, 1.0f}, {100, 1.0f, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame);
        StageFrameCounter = c.frame;
        const std::vector<uint8_t> frame = Draw(&stg22::LightBcdeDisplay, t);
        const float want[2] = {c.node0, c.node1};
        for (int i = 0; i < 2; ++i)
            EXPECT_NEAR(Grey(At(frame, float(i) * 6.0f, 16.0f, kDepth)), int(140.0f * want[i]), 6) << "node " << i;
    }
}

// The ditch's bar A (drawn at z + its offset) flashes white on the step frame
// (as bright as bar B, drawn untinted) and is black from the fifth frame
// after. Seen from the side (the ditch turned a quarter about y, so its z
// runs along the screen's x).
TEST_F(Stg22SmallKindsDrawTest, TheSteppedBarFlashes) {
    constexpr float kDepth = 200.0f;
    Task* t = Loaded(&LoadDitch, {0.0f, 0.0f, 5.0f - kDepth}, {}, {0, 0x4000, 0});
    ASSERT_NE(t, nullptr);
    for (int f = 0; f < 11; ++f) t->exec(t);  // the first step: A -9.4, B -18.8
    ASSERT_NEAR(DitchBarA(t), -9.4f, 1e-4f);
    struct Case {
        int frames;
        bool white;
    };
    for (const Case& c : {Case{0, true}, Case{5, false}, Case{3, false}}) {
        SCOPED_TRACE(c.frames);
        for (int f = 0; f < c.frames; ++f) t->exec(t);
        const std::vector<uint8_t> frame = Draw(&DitchDisplay, t);
        const int barB = Grey(At(frame, -18.8f, 3.0f, kDepth));
        EXPECT_GT(barB, 60);
        EXPECT_NEAR(Grey(At(frame, -9.4f, 3.0f, kDepth)), c.white ? barB : 0, 8);
    }
}

// The rail's model is drawn scaled along x by k + 1 (the plain bar of 20
// standing in for it: 40 wide for k = 1, nothing left of it for k = -1);
// LIGHT_A's by (scale x + 1, scale y + 1, 1) (the plain 10 x 10 lamp: 20 x 15
// for scales 1 and 0.5).
TEST_F(Stg22SmallKindsDrawTest, TheRailAndTheLightAreDrawnScaled) {
    constexpr float kDepth = 100.0f;
    ResetGravity();
    Task* rail = Loaded(&LoadGrindRail, {0.0f, 0.0f, 5.0f - kDepth}, {1.0f, 0.0f, 0.0f});
    ASSERT_NE(rail, nullptr);
    std::vector<uint8_t> frame = Draw(&GrindRailDisplay, rail);
    EXPECT_NE(At(frame, 18.0f, 0.0f, kDepth), 0u);
    EXPECT_NE(At(frame, -18.0f, 0.0f, kDepth), 0u);
    EXPECT_EQ(At(frame, 22.0f, 0.0f, kDepth), 0u);
    rail->objectWork->scale.x = -1.0f;
    frame = Draw(&GrindRailDisplay, rail);
    EXPECT_EQ(At(frame, 0.0f, 0.0f, kDepth), 0u);
    FreeTask(rail);
    SweepDeferredFree(1);

    Task* light = Loaded(&stg22::LoadLightA, {0.0f, 0.0f, 5.0f - kDepth}, {1.0f, 0.5f, 0.0f});
    ASSERT_NE(light, nullptr);
    frame = Draw(&stg22::LightASortedDisplay, light);
    EXPECT_NE(At(frame, 8.0f, 13.0f, kDepth), 0u);
    EXPECT_EQ(At(frame, 12.0f, 5.0f, kDepth), 0u);
    EXPECT_EQ(At(frame, 5.0f, 17.0f, kDepth), 0u);
}

}  // namespace
