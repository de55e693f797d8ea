// Stage 35's scenery over the sample tree: the panels' ping-pong frames seen
// in pixels (the five textures of the machine archive have colours of their
// own) and in the draw log with the pools' flipbook; the panels of an area
// drawn only while the area is current; the light-blade fan's blade count
// (18 at most, none below a spread of 10, nothing without frames); the chase
// runs' cycles; and the last area (mask 0x80000), where only the pieces of
// masks 0x80000, 0xc0000 and 0xe0000 and the glow are drawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <vector>

#include "port/vx_math.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/memory.h"
#include "src/kernel/stage_session.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "src/land/land.h"
#include "src/player/player.h"
#include "src/stagecommon/section_backdrop.h"
#include "src/stagecommon/stage_skeleton.h"
#include "src/stg35/stg35.h"
#include "src/stg35/stg35_data.h"
#include "tests/support/sample_scene.h"
#include "tools/fixture/sample_stage35.h"

namespace {

class Stg35BackdropTest : public sampletest::SampleTreeScene {
protected:
    void SetUp() override {
        SampleTreeScene::SetUp();
        savedFrame_ = StageFrameCounter;
        WorldFreeze = 0;
        CurrentStage = 35;
        InitStage35();
        SectionDrawLog().clear();
        SectionDrawLogOn = true;
    }
    void TearDown() override {
        SectionDrawLogOn = false;
        SectionDrawLog().clear();
        PlayerObjectWorks[0] = nullptr;
        FreeStage35();
        FreeAllTasks();
        SweepDeferredFree(1);
        StageFrameCounter = savedFrame_;
        LandVisibilityMask[0] = LandVisibilityMask[1] = 0xFFFFFFFFu;
        SampleTreeScene::TearDown();
    }
    // The draw log of one scenery pass at frame t with the mask.
    std::vector<SectionDraw> Pass(uint32_t t, uint32_t mask) {
        StageFrameCounter = t;
        LandVisibilityMask[0] = mask;
        SectionDrawLog().clear();
        Stage35BgDisplay(StageFrameNow.backgroundTask);
        return SectionDrawLog();
    }
    static std::vector<int32_t> Indices(const std::vector<SectionDraw>& log, SectionDrawKind kind) {
        std::vector<int32_t> out;
        for (const SectionDraw& d : log)
            if (d.kind == kind) out.push_back(d.index);
        return out;
    }
    static std::vector<uint32_t> Values(const std::vector<SectionDraw>& log, SectionDrawKind kind) {
        std::vector<uint32_t> out;
        for (const SectionDraw& d : log)
            if (d.kind == kind) out.push_back(d.value);
        return out;
    }
    uint32_t savedFrame_ = 0;
};

// The dominant channel of a pixel (0 red, 1 green, 2 blue; -1 grey or dark).
int Dominant(uint32_t argb) {
    const int r = int(argb >> 16 & 0xFF), g = int(argb >> 8 & 0xFF), b = int(argb & 0xFF);
    if (r > 2 * g && r > 2 * b && r > 60) return 0;
    if (g > 2 * r && b > 2 * r && g > 60 && b > 60) return 3;  // cyan
    return -1;
}

// t = 0: panels texture 0 and pools texture 0; t = 8: panels texture 4; the
// ping-pong runs 0, 1, 2, 3, 4, 3, 2, 1 every two frames and the pools'
// flipbook (t / 2) mod 13. In pixels: the panel of z = 24 (mask 0xe, drawn in
// area 0x2) shows the red texture 0 at t = 0 and the cyan texture 4 at t = 8;
// the one at z = 0 (mask 0x10000) shows only while area 0x10000 is current.
TEST_F(Stg35BackdropTest, PanelsAndPoolsShowTheirFramesAndOnlyInTheirAreas) {
    ASSERT_NE(StageFrameNow.backgroundTask, nullptr);
    const struct {
        uint32_t t, panel, pool;
    } frames[] = {{0, 0, 0}, {2, 1, 1}, {8, 4, 4}, {10, 3, 5}, {14, 1, 7}, {16, 0, 8}, {24, 4, 12}, {26, 3, 0}};
    for (const auto& f : frames) {
        SCOPED_TRACE(f.t);
        const std::vector<SectionDraw> log = Pass(f.t, 0x2u | 0x3800u);
        const std::vector<uint32_t> panels = Values(log, SectionDrawKind::Panel);
        ASSERT_FALSE(panels.empty());
        for (uint32_t v : panels) EXPECT_EQ(v, f.panel);
        const std::vector<uint32_t> pools = Values(log, SectionDrawKind::Pool);
        EXPECT_EQ(pools.size(), 2u) << "the pools of masks 0x3e00 and 0x3800";
        for (uint32_t v : pools) EXPECT_EQ(v, f.pool);
    }

    const VxVector eye = {150.0f, fixture::kStage35PanelY, 12.0f};
    const VxVector look = {1.0f, 0.0f, 0.0f};
    const VxVector panel31 = {fixture::kStage35PanelX, fixture::kStage35PanelY, 1 * fixture::kStage35PanelStep};
    const VxVector panel30 = {fixture::kStage35PanelX, fixture::kStage35PanelY, 0.0f};
    auto shoot = [&](uint32_t t, uint32_t mask) {
        StageFrameCounter = t;
        LandVisibilityMask[0] = mask;
        PlaceTestCamera(eye, look);
        return ShootFromTestCamera(eye, look);
    };
    const std::vector<uint8_t> at0 = shoot(0, 0x2u);
    const std::vector<uint8_t> at8 = shoot(8, 0x2u);
    const std::vector<uint8_t> other = shoot(0, 0x10000u);
    sampletest::DumpPicturesWhenAsked("KORVALE_STG35_PANELS", {&at0, &at8, &other});
    EXPECT_EQ(Dominant(PixelOfWorldPoint(at0, eye, look, panel31)), 0)
        << std::hex << PixelOfWorldPoint(at0, eye, look, panel31);
    EXPECT_EQ(Dominant(PixelOfWorldPoint(at8, eye, look, panel31)), 3)
        << std::hex << PixelOfWorldPoint(at8, eye, look, panel31);
    // Panel 30 (mask 0x10000): absent in area 0x2, red in area 0x10000, where
    // panel 31 (mask 0xe) is absent.
    EXPECT_NE(Dominant(PixelOfWorldPoint(at0, eye, look, panel30)), 0);
    EXPECT_EQ(Dominant(PixelOfWorldPoint(other, eye, look, panel30)), 0);
    EXPECT_NE(Dominant(PixelOfWorldPoint(other, eye, look, panel31)), 0);
}

// The blade fan: n = min(|spread| / 10, 18). A spread of 250 samples 18
// blades, the same as 180; 179 samples 17; 5 draws nothing, nor does a blade
// animation without frames. With a one-frame animation the 32 samples fall on
// the blades (t + 5j + p x (n / 4)) mod n for the four passes p and eight
// steps j, and each sampled blade gets its glow and halo once.
TEST_F(Stg35BackdropTest, TheBladeFanDrawsAtMostEighteenBladesAndNoneBelowTen) {
    const auto* stored =
        static_cast<const SectionAnimModel*>(Stg35Finds().Record(Stg35Data::BeamBlade, sizeof(SectionAnimModel)));
    ASSERT_NE(stored, nullptr);
    SectionBeamFan fan{{stored->object, stored->animation, 1},
                       Stg35Finds().Node(Stg35Data::BeamGlow),
                       Stg35Finds().Node(Stg35Data::BeamHalo)};
    const auto* ramp = static_cast<const uint16_t*>(Stg35Finds().Record(Stg35Data::HueRamp, kHueRampEntries * 2));
    LandVisibilityMask[0] = 0x780u;
    const struct {
        int32_t spread, blades;
    } cases[] = {{250, 18}, {180, 18}, {-250, 18}, {179, 17}, {20, 2}, {10, 1}, {9, 0}, {5, 0}, {0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.spread);
        EXPECT_EQ(BeamFanBlades(c.spread), c.blades);
        for (uint32_t t : {0u, 7u, 1000u}) {
            SectionDrawLog().clear();
            DrawBeamFan(fan, ramp, c.spread, 0x780u, t);
            std::set<int32_t> want;
            for (uint32_t p = 0; p < 4 && c.blades > 0; ++p)
                for (uint32_t j = 0; j < 8; ++j)
                    want.insert(int32_t((t + p * uint32_t(c.blades) / 4 + 5 * j) % uint32_t(c.blades)));
            const std::vector<int32_t> blades = Indices(SectionDrawLog(), SectionDrawKind::Blade);
            EXPECT_EQ(blades.size(), c.blades > 0 ? 32u : 0u);
            EXPECT_EQ(std::set<int32_t>(blades.begin(), blades.end()), want);
            const std::vector<int32_t> glows = Indices(SectionDrawLog(), SectionDrawKind::BladeGlow);
            EXPECT_EQ(std::set<int32_t>(glows.begin(), glows.end()), want);
            EXPECT_EQ(glows.size(), want.size());
            EXPECT_EQ(Indices(SectionDrawLog(), SectionDrawKind::BladeHalo).size(), want.size());
        }
    }
    // Spread 250 and t 0: all eighteen blades are sampled.
    SectionDrawLog().clear();
    DrawBeamFan(fan, ramp, 250, 0x780u, 0);
    const std::vector<int32_t> glows = Indices(SectionDrawLog(), SectionDrawKind::BladeGlow);
    EXPECT_EQ(*std::max_element(glows.begin(), glows.end()), 17);
    // No frames: nothing sampled or drawn.
    fan.blade.frames = 0;
    SectionDrawLog().clear();
    DrawBeamFan(fan, ramp, 250, 0x780u, 0);
    EXPECT_TRUE(SectionDrawLog().empty());
    // Outside its mask the blades are sampled but not drawn; the glows are.
    fan.blade.frames = 1;
    LandVisibilityMask[0] = 0x1u;
    SectionDrawLog().clear();
    DrawBeamFan(fan, ramp, 250, 0x780u, 0);
    EXPECT_TRUE(Indices(SectionDrawLog(), SectionDrawKind::Blade).empty());
    EXPECT_FALSE(Indices(SectionDrawLog(), SectionDrawKind::BladeGlow).empty());
}

// A chase run of n lights repeats every 12n + 48 frames: 15 lights every
// 228, 6 every 120; light i is lit for 60 frames from 12i, rising over 14
// frames and falling over 45 (brightness 255 at 14 frames in).
TEST_F(Stg35BackdropTest, ChaseRunsRepeatEvery12nPlus48Frames) {
    EXPECT_EQ(ChaseCycle(15), 228u);
    EXPECT_EQ(ChaseCycle(6), 120u);
    EXPECT_EQ(ChaseBrightness(14, 0), 255);
    EXPECT_EQ(ChaseBrightness(0, 0), 0);
    EXPECT_EQ(ChaseBrightness(59, 0), 0);
    EXPECT_EQ(ChaseBrightness(60, 0), -1);
    EXPECT_EQ(ChaseBrightness(11, 1), -1);
    EXPECT_EQ(ChaseBrightness(12 + 14, 1), 255);
    const struct {
        Stg35Data run;
        int32_t lights;
    } runs[] = {{Stg35Data::ChaseRun0, 15}, {Stg35Data::ChaseRun4, 6}};
    for (const auto& r : runs) {
        SCOPED_TRACE(r.lights);
        const SectionChaseRun run{Stg35Finds().Node(r.run), {0, 0, 0}};
        ASSERT_NE(run.lights, nullptr);
        const uint32_t cycle = uint32_t(12 * r.lights + 48);
        auto lit = [&](uint32_t t) {
            SectionDrawLog().clear();
            DrawChaseLights(run, fixture::kStage35WarmLight, t);
            return SectionDrawLog();
        };
        for (uint32_t t = 0; t < cycle; t += 7) {
            const std::vector<SectionDraw> a = lit(t), b = lit(t + cycle), c = lit(t + 5 * cycle);
            ASSERT_EQ(a.size(), b.size()) << t;
            ASSERT_EQ(a.size(), c.size()) << t;
            for (size_t i = 0; i < a.size(); ++i) {
                EXPECT_EQ(a[i].index, b[i].index) << t;
                EXPECT_EQ(a[i].value, b[i].value) << t;
                EXPECT_EQ(a[i].value, c[i].value) << t;
            }
        }
        // Half a cycle on, the lit lights differ.
        EXPECT_NE(Indices(lit(20), SectionDrawKind::Chase), Indices(lit(20 + cycle / 2), SectionDrawKind::Chase));
        // At s = 12n + 47 only the last light is lit, near its end.
        EXPECT_EQ(Indices(lit(cycle - 1), SectionDrawKind::Chase), std::vector<int32_t>{r.lights - 1});
    }
}

// In the last area (mask 0x80000) the pass draws only the panels of masks
// 0x80000, 0xc0000 and 0xe0000 (pieces 28, 29, 51, 53 and 54 of the panel
// list), the pool of mask 0xc0000, the rail pulses' far places (0xe0000) and
// the glow under player 0; no fan, blade or chase run. The mirrored chases
// of the first hall are drawn in every area.
TEST_F(Stg35BackdropTest, TheLastAreaDrawsOnlyItsPiecesAndTheGlow) {
    Task* bg = StageFrameNow.backgroundTask;
    ASSERT_NE(bg, nullptr);
    ObjectWork player{};
    player.pos = {0.0f, 0.0f, -3100.0f};
    PlayerObjectWorks[0] = &player;
    LandVisibilityMask[0] = 0x2u;
    Stage35BgExec(bg);  // the glow record is made in a dark area
    ASSERT_NE(FloorGlowOf(bg), nullptr);
    const std::vector<SectionDraw> log = Pass(40, 0x80000u);
    EXPECT_EQ(Indices(log, SectionDrawKind::Panel), (std::vector<int32_t>{28, 29, 51, 53, 54}));
    EXPECT_EQ(Indices(log, SectionDrawKind::Pool), std::vector<int32_t>{3});
    EXPECT_EQ(Indices(log, SectionDrawKind::FloorGlow).size(), 1u);
    EXPECT_EQ(Indices(log, SectionDrawKind::RailPulse).size(), 2u * 2u * 3u * 2u)
        << "two far places, two rails, three pulses, two rail models";
    EXPECT_TRUE(Indices(log, SectionDrawKind::Fan).empty());
    EXPECT_TRUE(Indices(log, SectionDrawKind::Blade).empty());
    EXPECT_TRUE(Indices(log, SectionDrawKind::BladeGlow).empty());
    EXPECT_TRUE(Indices(log, SectionDrawKind::Chase).empty());
    // In area 0x2 the glow and the panels of masks 0x1e, 0x6 and 0xe are
    // drawn, no piece of the last area.
    const std::vector<SectionDraw> first = Pass(40, 0x2u);
    EXPECT_EQ(Indices(first, SectionDrawKind::Panel),
              (std::vector<int32_t>{3, 12, 16, 17, 18, 19, 20, 21, 31, 32, 40, 41}));
    EXPECT_TRUE(Indices(first, SectionDrawKind::Pool).empty());
    EXPECT_EQ(Indices(first, SectionDrawKind::FloorGlow).size(), 1u);
    // Without player 0 no glow.
    PlayerObjectWorks[0] = nullptr;
    EXPECT_TRUE(Indices(Pass(40, 0x80000u), SectionDrawKind::FloorGlow).empty());
}

}  // namespace
