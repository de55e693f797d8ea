// The sample tree's crumble models and the quicksand's texture animation,
// seen off-screen: a hit foothold, while it sinks and settles, draws its
// crumble model (in the crumble colour, not the block's) whose quarters move
// apart and sink over the crumble motion; the arena's quicksand changes colour
// as its animation steps through the sand's frames.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "port/vx_math.h"
#include "src/boss/golem/boss_golem.h"
#include "src/boss/golem/golem.h"
#include "src/boss/golem/golem_foothold.h"
#include "src/kernel/game_flow.h"
#include "src/land/land.h"
#include "src/kernel/memory.h"
#include "src/player/player.h"
#include "src/kernel/screen_viewport.h"
#include "src/kernel/stage_session.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "support/player_slots.h"
#include "tests/support/sample_scene.h"
#include "tools/fixture/sample_boss_golem.h"
#include "tools/fixture/sample_golem_footholds.h"

namespace {

uint32_t GolemCrumbleSandRgb(const uint8_t (&c)[3]) {
    return 0xFF000000u | uint32_t(c[0]) << 16 | uint32_t(c[1]) << 8 | c[2];
}
bool Dark(uint32_t p) { return ((p >> 16) & 0xFF) < 40 && ((p >> 8) & 0xFF) < 40 && (p & 0xFF) < 40; }

class GolemCrumbleTest : public sampletest::SampleTreeScene {
protected:
    void SetUp() override {
        SampleTreeScene::SetUp();
        if (HasFatalFailure()) return;
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        LandInitBuffers();
        ObjectFreezeFlag = 0;
        StageLostFlag = 0;
        FootholdLookOverride = nullptr;
        slots_.Take(true, false);
    }
    void TearDown() override {
        FreeAllTasks();
        SweepDeferredFree(1);
        LandFreeBuffers();
        slots_.Restore();
        SampleTreeScene::TearDown();
    }
    // The pixel of a point given relative to the foothold's top centre (its
    // yaw is 0 in sector 0, so foothold axes are world axes there).
    uint32_t At(const std::vector<uint8_t>& frame, const Task* f, float dx, float dy, float dz) {
        const VxVector& o = f->objectWork->pos;
        int px = 0, py = 0;
        ProjectWorldPoint(eye_, look_, {o.x + dx, o.y + dy, o.z + dz}, &px, &py);
        return Pixel(frame, px, py);
    }
    // Runs the foothold's exec until its action is `action` (at most `limit` steps).
    static bool RunUntil(Task* f, uint8_t action, int limit) {
        for (int i = 0; i < limit; ++i) {
            f->exec(f);
            if (f->objectWork->action == action) return true;
        }
        return false;
    }
    // Above and in front of a foothold standing at (x, 200, z), looking down at it.
    void AimAt(const VxVector& p) {
        eye_ = {p.x, p.y + 250.0f, p.z + 240.0f};
        look_ = {0.0f, -250.0f, -240.0f};
    }

    VxVector eye_{};
    VxVector look_{};
    sampletest::PlayerSlotsAside slots_;
};

// A quarter's top centre relative to the foothold at a point of the crumble
// motion (0 first frame, 1 last): outward along x and z, lower by the sink.
struct Place {
    float x, y, z;
};
Place QuarterTop(float progress) {
    const float out = fixture::kGolemCrumbleQuarterHalf + fixture::kGolemCrumbleSpread * progress;
    return {out, -fixture::kGolemCrumbleSink * progress, out};
}

TEST_F(GolemCrumbleTest, AHitFootholdDrawsItsCrumbleModelWhoseQuartersMoveApartAndSink) {
    struct Case {
        int variant;
        int sector;
        const uint8_t (*crumble)[3];
    } const cases[] = {
        {0, 0, &fixture::kGolemCrumbleEvenColour},
        {0, 3, &fixture::kGolemCrumbleOddColour},
        {1, 0, &fixture::kGolemCrumbleEvenColour},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("variant " + std::to_string(c.variant) + " sector " + std::to_string(c.sector));
        CreateFootholds(c.variant);
        // Only the foothold under test is drawn.
        for (int s = 0; s < kGolemSectors; ++s)
            if (s != c.sector && GolemFootholds[s] != nullptr) FreeTask(GolemFootholds[s]);
        SweepDeferredFree(1);
        Task* f = GolemFootholds[c.sector];
        ASSERT_NE(f, nullptr);
        // Sector 3 stands a quarter turn round (yaw 0x4000): its +x quarter
        // lies toward -z in the world, so the sector is sampled through its
        // own axes.
        const int32_t yaw = f->objectWork->ang.y;
        const float s = vxSin(yaw), co = vxCos(yaw);
        auto world = [&](const Place& p) { return Place{p.x * co + p.z * s, p.y, -p.x * s + p.z * co}; };
        AimAt(f->objectWork->pos);

        const Place first = world(QuarterTop(0.0f)), last = world(QuarterTop(1.0f));
        std::vector<uint8_t> picture = ShootFromTestCamera(eye_, look_);
        const uint32_t standing = At(picture, f, first.x, first.y, first.z);
        EXPECT_TRUE(modeltest::Near(standing, GolemCrumbleSandRgb(fixture::kGolemFootholdColour), 16))
            << std::hex << standing;

        HitFoothold(c.sector);
        ASSERT_TRUE(RunUntil(f, kFootholdSinking, 80));
        picture = ShootFromTestCamera(eye_, look_);
        const uint32_t sinking = At(picture, f, first.x, first.y, first.z);
        EXPECT_TRUE(modeltest::Near(sinking, GolemCrumbleSandRgb(*c.crumble), 16)) << std::hex << sinking;
        EXPECT_FALSE(modeltest::Near(sinking, GolemCrumbleSandRgb(fixture::kGolemFootholdColour), 16))
            << std::hex << sinking;
        // Not yet moved: where the quarter ends up there is nothing.
        EXPECT_TRUE(Dark(At(picture, f, last.x, last.y, last.z))) << std::hex << At(picture, f, last.x, last.y, last.z);

        // The last frame of the motion: the quarter has left its place.
        ASSERT_TRUE(RunUntil(f, kFootholdSettling, 200));
        const AshibaWork* w = FootholdWorkOf(f);
        while (w->crumbleFrame < float(fixture::kGolemCrumbleFrames - 1)) f->exec(f);
        ASSERT_EQ(f->objectWork->action, kFootholdSettling);
        picture = ShootFromTestCamera(eye_, look_);
        const uint32_t moved = At(picture, f, last.x, last.y, last.z);
        EXPECT_TRUE(modeltest::Near(moved, GolemCrumbleSandRgb(*c.crumble), 16)) << std::hex << moved;
        const uint32_t left = At(picture, f, first.x, first.y, first.z);
        EXPECT_TRUE(Dark(left)) << std::hex << left;

        // Settled: the whole block again.
        f->exec(f);
        ASSERT_EQ(f->objectWork->action, kFootholdStanding);
        picture = ShootFromTestCamera(eye_, look_);
        const uint32_t again = At(picture, f, first.x, first.y, first.z);
        EXPECT_TRUE(modeltest::Near(again, GolemCrumbleSandRgb(fixture::kGolemFootholdColour), 16))
            << std::hex << again;

        FreeAllTasks();
        SweepDeferredFree(1);
    }
}

class GolemSandTest : public sampletest::SampleTreeScene {
protected:
    void TearDown() override {
        SessionLogicSteps = saved_;
        EndStageSession();
        UnloadStageMode();
        ResetStageSession();
        FreeAllTasks();
        SampleTreeScene::TearDown();
    }
    // The arena's background display alone, drawn at a frame count from above
    // the point (the stage's own camera and other tasks left out), and the
    // point's colour.
    uint32_t SandAt(uint32_t step, bool hero) {
        SessionLogicSteps = step;
        ClearFrame();
        SetScreenViewport(&FullScreenViewportRecord);
        ApplyScreenViewport(0);
        PlaceTestCamera(kEye, kLook);
        if (hero) GolemBgDisplay(nullptr);
        else GolemeBgDisplay(nullptr);
        const std::vector<uint8_t> picture = Frame();
        sampletest::DumpPicturesWhenAsked("KORVALE_GOLEM_SAND_PICTURE", {&picture});
        int px = 0, py = 0;
        ProjectWorldPoint(kEye, kLook, kPoint, &px, &py);
        return Pixel(picture, px, py) | 0xFF000000u;
    }
    // The sand frame shown at a frame count: the time is the negated count
    // halved, the frame the time over the divisor, the texture the first
    // frame's plus the frame modulo the frame count.
    static uint32_t ExpectedColour(uint32_t step) {
        const uint32_t time = (0u - step) / 2;
        return fixture::kGolemSandFrameColours[(time / fixture::kGolemSandFrameDivisor) % fixture::kGolemSandFrames];
    }

    // A point of the pit between the golem and the ring, seen from above it.
    static constexpr VxVector kPoint = {-110.0f, fixture::kGolemQuicksandTop, 40.0f};
    static constexpr VxVector kEye = {-110.0f, 100.0f, 50.0f};
    static constexpr VxVector kLook = {0.0f, -98.0f, -10.0f};
    uint32_t saved_ = SessionLogicSteps;
};

// One stage start per program: here an arena started after another one in
// the same program draws its background black, so both displays are drawn
// over the scientist-side arena's lists (the two arenas' archives hold the
// same textures); the hero-side display differs only in drawing the sand
// additively.
TEST_F(GolemSandTest, TheSandStepsThroughItsFramesOnBothSides) {
    ASSERT_TRUE(StartStageDemo("boss_golemE", 67, 7));
    // Steps 0, 16, 48 and 80 show the first, fourth, second and fourth frames.
    for (bool hero : {false, true}) {
        SCOPED_TRACE(hero ? "hero side" : "scientist side");
        std::vector<uint32_t> seen;
        for (uint32_t step : {0u, 16u, 48u, 80u}) {
            const uint32_t got = SandAt(step, hero);
            seen.push_back(got);
            // Over the cleared (black) frame the additive draw shows the
            // texture's colour too.
            EXPECT_TRUE(modeltest::Near(got, ExpectedColour(step), 16))
                << "step " << step << ": " << std::hex << got << " want " << ExpectedColour(step);
        }
        EXPECT_FALSE(modeltest::Near(seen[0], seen[1], 40));
        EXPECT_FALSE(modeltest::Near(seen[1], seen[2], 40));
    }
}

}  // namespace
