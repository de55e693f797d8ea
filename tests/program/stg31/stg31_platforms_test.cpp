// Stage 31's platforms, by tables worked out here: ASHIBA's slide (parameter
// 1 of 1.0 slides as 0.0; parameter 2 of 0 slides at 0.1 toward -X; the
// offsets at f = 0, h/2, h and 3h/2 with h = trunc((|p3| + 10) / |s|) in
// single precision; a half period of 0 stands at its placement), the riders'
// records equal to each frame's move, the drop (player 0 only: 60 frames of
// waiting, then 0.8 a frame down); FALLASHIBA's 11 standing frames in a row
// (a gap starts the count again) with effect 0x01, the collision front q = c
// - (100 - |d|) x 1.5 with z counted double, the pieces' front (the centre
// after 150 frames), the removal for good after 1,201 frames, nothing set off
// without player 0; the destructors' work slots.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <list>
#include <vector>

#include "port/qtx_datadll.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/memory.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/land/land_ground.h"
#include "src/object/set.h"
#include "src/player/player.h"
#include "src/sound/sound.h"
#include "src/stg31/platforms31.h"
#include "src/stg31/stg31_data.h"
#include "support/object_step_frame.h"
#include "tests/support/level_tasks.h"
#include "tests/support/model_scene.h"
#include "tests/support/platform_riders.h"
#include "tests/support/scenery_scene.h"
#include "tools/fixture/module_model_writers.h"
#include "tools/fixture/pe_writer.h"

namespace {

class Stg31PlatformTest : public ::testing::Test, protected platformtest::PlatformRiders {
protected:
    void SetUp() override {
        frame_.Begin(kStart);
        LandInitBuffers();
        InitSound();
        SoundEffectTables[0] = &kTable;
        SoundListeners[0] = VxVector{0, 0, 0};
        for (auto& o : Stg31DataOverride) o = nullptr;
        Stg31DataOverride[int(Stg31Data::AshibaTemplate)] = &ashiba_.node;
        Stg31DataOverride[int(Stg31Data::FallAshibaTemplate)] = &bridge_.node;
    }
    void TearDown() override {
        for (auto& o : Stg31DataOverride) o = nullptr;
        for (int p = 0; p < 2; ++p) {
            PlayerObjectWorks[p] = nullptr;
            PlayerWorks[p] = nullptr;
            PlayerTasks[p] = nullptr;
        }
        StopAllSoundEffects();
        SoundEffectTables[0] = nullptr;
        ExitSound();
        FreeAllTasks();
        SweepDeferredFree(1);
        LandFreeBuffers();
        frame_.End();
    }
    static void Step() {
        ExecTaskLevel(2);
        SweepDeferredFree(0);
        ++GlobalFrameCounter;
    }
    void Player(int p, VxVector at) {
        MakePlayer(p, at);
        PlayerTasks[p] = players_[p];
    }
    // An ASHIBA placement with its parameters; its platform made.
    Task* Ashiba(VxVector at, float p1, float p2, float p3, int16_t angY = 0) {
        Task* t = PlaceKept(&stg31::LoadAshiba, kTaskWorkObject, {0, angY, 0}, at, {p1, p2, p3});
        if (t == nullptr) return nullptr;
        Step();  // the placement's child
        Step();  // the child's first exec
        return t;
    }
    static Task* PlatformOf(Task* placement) { return placement->child; }
    Task* Bridge(VxVector at) {
        Task* t = PlaceKept(&stg31::LoadFallAshiba, kTaskWorkObject | kTaskWorkAux, {0, 0, 0}, at, {0, 0, 0});
        if (t != nullptr) Step();
        return t;
    }

    static constexpr uint32_t kStart = 3000;  // a frame counter not a multiple of any period here
    static constexpr SeEntry kRows[2] = {{5, 10, 0, 0, 0, 0}, {5, 10, 0, 0, 1, 0}};
    static constexpr SeTable kTable{2, kRows};
    sampletest::ObjectStepFrame frame_;
    scenerytest::SolidSquare ashiba_{40.0f, 0.0f, 56.0f};
    scenerytest::SolidSquare bridge_{90.0f, 2.0f, 95.0f};
};

// The slide worked out in single precision as the platform works it: s =
// p2 + 0.1 (above 0) or p2 - 0.1, h = trunc((|p3| + 10) / |s|), k = f mod 2h
// (s > 0) or 2h - f mod 2h, the offset s k below h, else s (2h - k).
float WorkedSlide(float p2, float p3, uint32_t f, int32_t* halfOut) {
    const float s = p2 > 0.0f ? p2 + 0.1f : p2 - 0.1f;
    const int32_t h = int32_t((std::fabs(p3) + 10.0f) / std::fabs(s));
    *halfOut = h;
    if (h == 0) return 0.0f;
    const uint32_t m = f % uint32_t(2 * h);
    const int32_t k = s > 0.0f ? int32_t(m) : 2 * h - int32_t(m);
    return k < h ? s * float(k) : s * float(2 * h - k);
}

TEST_F(Stg31PlatformTest, AshibaSlidesByItsHalfPeriod) {
    struct Case {
        float p1, p2, p3;
        int32_t half;
        float atQuarter, atHalf;  // the offsets at f = h/2 and h (f = 0: none)
    } const cases[] = {
        {0.0f, 1.0f, 50.0f, 54, 29.7f, 59.4f},      // s 1.1, R 60
        {1.0f, 1.0f, 50.0f, 54, 29.7f, 59.4f},      // mode 1 slides as 0
        {0.0f, 0.0f, 50.0f, 600, -30.0f, -60.0f},   // 0.1 a frame toward -X
        {0.0f, -2.0f, -30.0f, 19, -18.9f, -39.9f},  // s -2.1, R 40
    };
    for (const Case& c : cases) {
        const VxVector at = {100.0f, 20.0f, -50.0f};
        FreeAllTasks();
        SweepDeferredFree(1);
        Task* t = Ashiba(at, c.p1, c.p2, c.p3);
        ASSERT_NE(t, nullptr);
        ASSERT_NE(PlatformOf(t), nullptr);
        int32_t h = 0;
        WorkedSlide(c.p2, c.p3, 0, &h);
        ASSERT_EQ(h, c.half) << c.p2;
        ASSERT_EQ(stg31::AshibaHalfPeriod(c.p3, stg31::AshibaSpeed(c.p2)), c.half);
        const uint32_t frames[] = {0u, uint32_t(c.half / 2), uint32_t(c.half), uint32_t(3 * c.half / 2)};
        // Whole periods on from the start frame, so that f mod 2h is each of them.
        const uint32_t base = (kStart / uint32_t(2 * c.half) + 2) * uint32_t(2 * c.half);
        for (uint32_t f : frames) {
            GlobalFrameCounter = base + f;
            Step();
            int32_t unused = 0;
            const float want = WorkedSlide(c.p2, c.p3, f, &unused);
            const VxVector& p = PlatformOf(t)->objectWork->pos;
            EXPECT_NEAR(p.x - at.x, want, 1e-3f) << c.p1 << " " << c.p2 << " f " << f;
            EXPECT_EQ(p.y, at.y);
            EXPECT_EQ(p.z, at.z);
        }
        int32_t unused = 0;
        EXPECT_NEAR(WorkedSlide(c.p2, c.p3, uint32_t(c.half / 2), &unused), c.atQuarter, 1e-3f);
        EXPECT_NEAR(WorkedSlide(c.p2, c.p3, uint32_t(c.half), &unused), c.atHalf, 1e-3f);
    }
}

// A speed beyond its reach gives a half period of 0 frames: the platform
// stands at its placement (the period would divide by zero).
TEST_F(Stg31PlatformTest, AshibaWithAHalfPeriodOfNoFramesStandsAtItsPlacement) {
    const VxVector at = {0.0f, 5.0f, 0.0f};
    Task* t = Ashiba(at, 0.0f, 100.0f, 0.0f);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(stg31::AshibaHalfPeriod(0.0f, stg31::AshibaSpeed(100.0f)), 0);
    for (int i = 0; i < 10; ++i) {
        Step();
        const VxVector& p = PlatformOf(t)->objectWork->pos;
        EXPECT_EQ(p.x, at.x);
        EXPECT_EQ(p.z, at.z);
    }
}

// Turned by its angle y the slide keeps its length and height.
TEST_F(Stg31PlatformTest, AshibaSlidesAlongItsTurnedAxis) {
    const VxVector at = {0.0f, 5.0f, 0.0f};
    Task* t = Ashiba(at, 0.0f, 1.0f, 50.0f, 0x4000);
    ASSERT_NE(t, nullptr);
    GlobalFrameCounter = 108 * 100 + 27;
    Step();
    const VxVector& p = PlatformOf(t)->objectWork->pos;
    EXPECT_NEAR(std::sqrt(p.x * p.x + p.z * p.z), 29.7f, 1e-3f);
    EXPECT_NEAR(p.x, 0.0f, 1e-3f);
    EXPECT_EQ(p.y, at.y);
}

// Every frame the riders' records hold the platform's move of that frame,
// through the slide's turns.
TEST_F(Stg31PlatformTest, AshibaHandsEachMoveToItsRiders) {
    Player(0, {0, 500, 0});
    Task* t = Ashiba({0, 0, 0}, 0.0f, 1.0f, 50.0f);
    ASSERT_NE(t, nullptr);
    Task* platform = PlatformOf(t);
    for (int i = 0; i < 120; ++i) {
        const VxVector before = platform->objectWork->pos;
        Step();
        const VxVector& now = platform->objectWork->pos;
        const LandCarryRecord* carry = LandCarryOf(platform, 0);
        ASSERT_NE(carry, nullptr);
        EXPECT_NEAR(carry->positionChange.x, now.x - before.x, 1e-4f) << i;
        EXPECT_EQ(carry->positionChange.y, 0.0f);
    }
}

// Mode 2: player 1 on it sets nothing off; player 0 standing starts the
// count: 60 frames of waiting at the placement, then down 0.8 a frame (the
// riders' records with it).
TEST_F(Stg31PlatformTest, AshibaDropsSixtyFramesAfterPlayerZeroStands) {
    Player(0, {0, 500, 0});
    Player(1, {0, 500, 0});
    const VxVector at = {50.0f, 10.0f, 0.0f};
    Task* t = Ashiba(at, 2.0f, 0.0f, 0.0f);
    ASSERT_NE(t, nullptr);
    Task* platform = PlatformOf(t);
    StandOn(1, platform);
    for (int i = 0; i < 100; ++i) Step();
    EXPECT_EQ(platform->objectWork->pos.y, at.y);
    EXPECT_EQ(platform->objectWork->spare, 0);
    StandOn(0, platform);
    Step();
    StepOff(0, {0, 500, 0});
    for (int i = 0; i < 60; ++i) {
        Step();
        ASSERT_EQ(platform->objectWork->pos.y, at.y) << i;
    }
    for (int k = 1; k <= 40; ++k) {
        Step();
        EXPECT_NEAR(platform->objectWork->pos.y, at.y - 0.8f * float(k), 1e-3f) << k;
        EXPECT_NEAR(LandCarryOf(platform, 0)->positionChange.y, -0.8f, 1e-4f) << k;
    }
}

// ---- FALLASHIBA ----

// Ten frames standing, one off, ten again: still whole; the eleventh in a
// row starts the collapse with effect 0x01 (one channel).
TEST_F(Stg31PlatformTest, TheBridgeCollapsesOnTheEleventhStandingFrameInARow) {
    Player(0, {0, 2, 0});
    Task* b = Bridge({0, 0, 0});
    ASSERT_NE(b, nullptr);
    for (int i = 0; i < 10; ++i) {
        StandOn(0, b);
        Step();
    }
    StepOff(0, {0, 2, 0});
    Step();
    for (int i = 0; i < 10; ++i) {
        StandOn(0, b);
        Step();
    }
    EXPECT_EQ(b->objectWork->action, 0);
    EXPECT_EQ(ChannelsOf(0x01), 0);
    Step();
    EXPECT_EQ(b->objectWork->action, 1);
    EXPECT_EQ(ChannelsOf(0x01), 1);
}

// Player 1 alone sets nothing off; without player 0 nothing starts.
TEST_F(Stg31PlatformTest, WithoutPlayerZeroTheBridgeStaysWhole) {
    Player(1, {0, 2, 0});
    Task* b = Bridge({0, 0, 0});
    ASSERT_NE(b, nullptr);
    StandOn(1, b);
    for (int i = 0; i < 50; ++i) Step();
    EXPECT_EQ(b->objectWork->action, 0);
    EXPECT_EQ(ChannelsOf(0x01), 0);
}

// The collision stays tested for player 0 while q = c - (100 - |(dx, 0,
// 2 dz)|) x 1.5 <= 0 at his place (turned into the bridge's frame).
TEST_F(Stg31PlatformTest, TheGroundUnderPlayerZeroGoesWithTheCollapseFront) {
    Player(0, {0, 2, 0});
    Task* b = Bridge({0, 0, 0});
    ASSERT_NE(b, nullptr);
    for (int i = 0; i < 11; ++i) {
        StandOn(0, b);
        Step();
    }
    ASSERT_EQ(b->objectWork->action, 1);
    StepOff(0, {0, 2, 0});
    // Cases in rising collapse frames c (the frame's count before it runs).
    struct Case {
        int c;
        float x, z;
    } const cases[] = {{1, 0, 0},   {5, 80, 20},   {39, 60, 0}, {41, 75, 0}, {43, 0, 30},
                       {45, 0, 37}, {60, -50, 10}, {149, 0, 0}, {151, 0, 0}};
    int c = 0;
    for (const Case& k : cases) {
        while (c < k.c) {
            Step();
            ++c;
        }
        PlayerObjectWorks[0]->pos = {k.x, 2.0f, k.z};
        // The frame counts c up first, then tests the front at c + 1.
        const double l = std::sqrt(double(k.x) * k.x + 4.0 * double(k.z) * k.z);
        const bool solid = double(c + 1) - (100.0 - l) * 1.5 <= 0.0;
        Step();
        ++c;
        EXPECT_EQ((b->objectWork->flags & 0x100) != 0, solid) << k.c << " " << k.x << " " << k.z;
    }
}

// The pieces' front: a piece at |(x, y, 2 z)| 100 or more falls at once, the
// centre after 150 frames; the fall's height y + 0.5 e - 0.15 e^2.
TEST_F(Stg31PlatformTest, ThePiecesFallFromTheEndsInward) {
    EXPECT_LE(stg31::FallAshibaFront(150, {0, 0, 0}), 0.0f);
    EXPECT_GT(stg31::FallAshibaFront(151, {0, 0, 0}), 0.0f);
    EXPECT_GT(stg31::FallAshibaFront(1, {100, 0, 0}), 0.0f);
    EXPECT_GT(stg31::FallAshibaFront(1, {0, 0, 50}), 0.0f);
    EXPECT_LE(stg31::FallAshibaFront(1, {0, 0, 49}), 0.0f);
    EXPECT_NEAR(stg31::FallAshibaPieceHeight(3.0f, 10.0f), 3.0f + 5.0f - 15.0f, 1e-4f);
}

// After 1,200 frames of collapse the bridge stands; on the 1,201st its slot
// loses its active and loaded bits and it is freed, never to respawn.
TEST_F(Stg31PlatformTest, TheBridgeIsGoneForGoodAfterTwelveHundredAndOneFrames) {
    Player(0, {0, 2, 0});
    Task* b = Bridge({0, 0, 0});
    ASSERT_NE(b, nullptr);
    SetObjectSlot* slot = b->setEntry;
    for (int i = 0; i < 11; ++i) {
        StandOn(0, b);
        Step();
    }
    StepOff(0, {0, 500, 0});
    for (int i = 0; i < 1200; ++i) Step();
    EXPECT_EQ(stg31::FallAshibaCollapseFrame(b), 1200);
    EXPECT_EQ(b->exec, &stg31::FallAshibaExec);
    Step();
    EXPECT_EQ(slot->flags & (kSetSlotActive | kSetSlotLoaded), 0);
    Step();
    SweepDeferredFree(1);
    EXPECT_EQ(stagetest::CountTasks(2, "PLATFORM"), 0);
}

// The bridge tests its range only when it loads: one collapsing while every
// player is far beyond its range goes on collapsing and is not taken away
// (to come back whole when a player returns).
TEST_F(Stg31PlatformTest, ACollapsingBridgeOutOfRangeGoesOnCollapsing) {
    Player(0, {0, 2, 0});
    Task* b = Bridge({0, 0, 0});
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(b->exec, &stg31::FallAshibaExec);
    SetObjectSlot* slot = b->setEntry;
    slot->flags = uint16_t(slot->flags & ~kSetSlotKeepLoaded);
    slot->unloadRangeSquared = 900.0f * 900.0f;
    for (int i = 0; i < 11; ++i) {
        StandOn(0, b);
        Step();
    }
    ASSERT_EQ(b->objectWork->action, 1);
    StepOff(0, {5000, 2, 0});
    for (int i = 0; i < 20; ++i) Step();
    ASSERT_EQ(stagetest::CountTasks(2, "PLATFORM"), 1);
    EXPECT_EQ(b->exec, &stg31::FallAshibaExec);
    EXPECT_EQ(stg31::FallAshibaCollapseFrame(b), 20);
}

// The destructors remove the node copy and clear the work slot that held it.
TEST_F(Stg31PlatformTest, TheDestructorsClearTheirWorkSlots) {
    Task* t = Ashiba({0, 0, 0}, 3.0f, 0.0f, 0.0f);
    Task* b = Bridge({300, 0, 0});
    ASSERT_NE(t, nullptr);
    ASSERT_NE(b, nullptr);
    Task* platform = PlatformOf(t);
    ASSERT_NE(platform->velocityWork, nullptr);
    ASSERT_NE(b->velocityWork, nullptr);
    stg31::AshibaPlatformDestructor(platform);
    stg31::FallAshibaDestructor(b);
    EXPECT_EQ(platform->velocityWork, nullptr);
    EXPECT_EQ(b->velocityWork, nullptr);
    // A second run finds nothing to free.
    stg31::AshibaPlatformDestructor(platform);
    stg31::FallAshibaDestructor(b);
}

// ---- The bridge's pieces drawn from the data module ----

// Two pieces in the data module: a red box at x = -1, and at x = +1 a node
// whose model record starts in the module's last four bytes and runs past its
// end. While collapsing, the red piece is drawn and the other is left out
// (nothing is read beyond the module).
class Stg31BridgeDrawTest : public modeltest::ModelScene {
protected:
    void SetUp() override {
        ModelScene::SetUp();
        for (auto& o : Stg31DataOverride) o = nullptr;
    }
    void TearDown() override {
        for (auto& o : Stg31DataOverride) o = nullptr;
        ReleaseDataModule();
        ModelScene::TearDown();
    }
    // The module with the second piece's model at data offset `strayModel`.
    static bool Load(uint32_t strayModel) {
        fixture::PeDataModuleBuilder b;
        b.AddWords({0});  // offset 0 would read as "no sibling"
        const uint32_t stray = fixture::AddModuleNode(b, 0, 1.0f, 0.0f, 0.0f);
        b.SetPointer(stray + 4, strayModel);
        const uint32_t red = fixture::AddBoxesMesh(b, {{-0.4f, 0.4f, -0.4f, 0.4f, -0.4f, 0.4f}}, 0xFFFF0000u);
        const uint32_t first = fixture::AddModuleNode(b, red, -1.0f, 0.0f, 0.0f, 0, stray);
        b.Export(Stg31Finds().Name(Stg31Data::FallAshibaPieces), first);
        const std::vector<uint8_t> image = b.Build();
        std::filesystem::create_directories("resource/gd_PC/DLL/Win32");
        std::ofstream("resource/gd_PC/DLL/Win32/Data_DLL.dll", std::ios::binary)
            .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
        return LoadDataModule() == 1;
    }
};

TEST_F(Stg31BridgeDrawTest, APieceWhoseModelRunsPastTheDataModuleIsLeftOut) {
    // First the module's size, then the same module with the stray model in
    // its last four bytes.
    ASSERT_TRUE(Load(4));
    size_t size = 0;
    ASSERT_NE(DataModuleImage(&size), nullptr);
    ASSERT_TRUE(Load(uint32_t(size) - fixture::PeDataModuleBuilder::kDataRva - 4));
    size_t again = 0;
    const uint8_t* base = DataModuleImage(&again);
    ASSERT_EQ(again, size);
    const VxObject* pieces = Stg31Finds().Node(Stg31Data::FallAshibaPieces);
    ASSERT_NE(pieces, nullptr);
    ASSERT_NE(pieces->sibling.get(), nullptr);
    ASSERT_EQ(static_cast<const uint8_t*>(pieces->sibling->model.get()), base + size - 4);
    ObjectWork o{};
    o.spare = 1;  // the first frame of the collapse: both pieces in place
    Task t{};
    t.objectWork = &o;
    ClearFrame();
    stg31::FallAshibaDisplay(&t);
    const std::vector<uint8_t> frame = Frame();
    int lx = 0, rx = 0, y = 0;
    Project(-1.0f, 0.0f, &lx, &y);
    Project(1.0f, 0.0f, &rx, &y);
    const uint32_t left = Pixel(frame, lx, y) & 0xFFFFFFu, right = Pixel(frame, rx, y) & 0xFFFFFFu;
    EXPECT_GT((left >> 16) & 0xFF, 100u) << std::hex << left;
    EXPECT_LT((left >> 8) & 0xFF, 40u) << std::hex << left;
    EXPECT_EQ(right, 0u) << std::hex << right;
}

}  // namespace
