// The first final boss's drawings, off-screen: the body posed by its motion
// and the motion's partner, blended by the distance factor (0 the motion, 1
// the partner, 0.5 half way), a partner of another node count left out, the
// body points measured on their nodes (a row whose node is not in the tree
// keeps its point); the water's texture frame is the game's frame counter &
// 15; the defence flash steps its texture frame every two frames to 7 and
// then ends; a spark steps its sprite from 8 to 13 and ends below alpha 0.05.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/win_debug.h"
#include "port/qtx_datadll.h"
#include "port/vx_motionctl.h"
#include "port/vx_object.h"
#include "src/boss/last1/last1.h"
#include "src/boss/last1/last1_data.h"
#include "src/boss/last1/last1_draw.h"
#include "src/boss/last1/last1_flash.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "tests/support/colour_chunk_square.h"
#include "tests/support/debug_lines.h"
#include "tests/support/effect_scene.h"
#include "tests/support/low_object.h"
#include "tests/support/resource_tree.h"
#include "tests/support/still_motion.h"
#include "tools/fixture/pe_writer.h"
#include "tools/fixture/sample_stage65.h"

namespace last1_draw_test {

constexpr uint8_t kBodyR = 230, kBodyG = 200, kBodyB = 40;

int R(uint32_t c) { return int(c >> 16 & 0xFF); }
int G(uint32_t c) { return int(c >> 8 & 0xFF); }
int B(uint32_t c) { return int(c & 0xFF); }
bool Dark(uint32_t c) { return R(c) < 20 && G(c) < 20 && B(c) < 20; }
bool BodyColour(uint32_t c) {
    return std::abs(R(c) - kBodyR) < 12 && std::abs(G(c) - kBodyG) < 12 && std::abs(B(c) - kBodyB) < 12;
}

// A one-node body: a square of the body's colour, 0.4 wide, on a node the
// motions move.
struct OneNodeBody {
    modeltest::ColourChunkSquare square{0.2f, uint32_t(kBodyR) << 16 | uint32_t(kBodyG) << 8 | kBodyB};
    VxObject* root = &square.node;
    lowtest::LowObject<VxObject> stranger;  // a node of no body
    lowtest::StillMotion left{-1.0f, 0.0f, 0.0f};
    lowtest::StillMotion right{1.0f, 0.0f, 0.0f};
    lowtest::StillMotion high{0.0f, 1.0f, 0.0f};
    lowtest::LowVector<BL1PartnerRow> partners{1};
    lowtest::LowVector<BL1NodePointRow> points{kBL1NodePointCount};
    OneNodeBody() {
        partners[0].motion = &left.motion;
        partners[0].partner = &right.motion;
        partners[0].nodeCount = 1;
        points[0].node = root;
        points[0].offset = {0.5f, 0.0f, 0.0f};
        points[1].node = &*stranger;
        points[1].offset = {0.0f, 0.0f, 0.0f};
    }
};

class Last1DrawTest : public effecttest::EffectDrawScene {
protected:
    void SetUp() override {
        EffectDrawScene::SetUp();
        if (HasFatalFailure()) return;
        stagetest::DebugLines.clear();
        win::SetDebugOutputSink(&stagetest::CaptureDebugLine, nullptr);
        savedFrame_ = GlobalFrameCounter;
        WorldFreeze = 0;
        for (VxVector& p : BL1NodePoints) p = {0.0f, 0.0f, 0.0f};
    }
    void TearDown() override {
        FreeAllTasks();
        SweepDeferredFree(1);
        BL1DefendMark = nullptr;
        ReleaseLast1BossTextures();
        ReleaseDataModule();
        GlobalFrameCounter = savedFrame_;
        win::SetDebugOutputSink(nullptr, nullptr);
        EffectDrawScene::TearDown();
    }
    // The body drawn once at the distance factor; the frame.
    std::vector<uint8_t> DrawBody(BL1DrawContext* c, const MotionControl* m, float f) {
        ClearFrame();
        DrawBL1Body(c, m, f, nullptr);
        return Frame();
    }
    uint32_t At(const std::vector<uint8_t>& frame, float x, float y) {
        int px = 0, py = 0;
        Project(x, y, &px, &py);
        return Pixel(frame, px, py) & 0x00FFFFFFu;
    }
    // The arena's items in a module of their own and the boss's packs.
    void LoadArenaItems() {
        fixture::PeDataModuleBuilder b;
        b.Export("sample_tree_version", b.AddWords({1}));
        fixture::AddStage65ArenaItems(b);
        testtree::ResourceTree tree;
        tree.Write("resource/gd_PC/DLL/Win32/Data_DLL.dll", b.Build());
        tree.WriteData("prs/watertex_bosslast1.pak", fixture::Stage65WaterPack());
        tree.WriteData("prs/efftex2_bosslast1.pak", fixture::Stage65Effect2Pack());
        ASSERT_EQ(LoadDataModule(), 1);
        LoadLast1BossTextures();
        ASSERT_NE(BL1WaterTexlist(), nullptr);
    }
    // The centre of the frame, the colour only.
    uint32_t Centre(const std::vector<uint8_t>& frame) { return Pixel(frame, 320, 240) & 0x00FFFFFFu; }
    static uint32_t Rgb(uint32_t argb) { return argb & 0x00FFFFFFu; }

    uint32_t savedFrame_ = 0;
};

TEST_F(Last1DrawTest, TheDistanceFactorBlendsTheMotionTowardItsPartner) {
    OneNodeBody body;
    BL1DrawContext* c = CreateBL1DrawContext(body.root, body.partners.data(), 1);
    ASSERT_NE(c, nullptr);
    MotionControl m{};
    m.motion = &body.left.motion;
    m.frame = 0.0f;
    // The motion stands the square at x = -1, its partner at x = +1.
    struct Case {
        float f;
        float shownAt;
    } const cases[] = {{0.0f, -1.0f}, {1.0f, 1.0f}, {0.5f, 0.0f}, {0.25f, -0.5f}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.f);
        const std::vector<uint8_t> frame = DrawBody(c, &m, k.f);
        for (float x : {-1.0f, -0.5f, 0.0f, 1.0f}) {
            const uint32_t got = At(frame, x, 0.0f);
            if (x == k.shownAt) EXPECT_TRUE(BodyColour(got)) << x << " " << std::hex << got;
            else EXPECT_TRUE(Dark(got)) << x << " " << std::hex << got;
        }
    }
    // A motion without a partner is drawn alone, whatever the factor.
    m.motion = &body.high.motion;
    const std::vector<uint8_t> alone = DrawBody(c, &m, 1.0f);
    EXPECT_TRUE(BodyColour(At(alone, 0.0f, 1.0f)));
    EXPECT_TRUE(Dark(At(alone, 1.0f, 0.0f)));
    FreeBL1DrawContext(c);
    EXPECT_EQ(c, nullptr);
}

TEST_F(Last1DrawTest, ARunningMotionBlendMixesBothPosedMotions) {
    OneNodeBody body;
    BL1DrawContext* c = CreateBL1DrawContext(body.root, body.partners.data(), 1);
    ASSERT_NE(c, nullptr);
    // Outgoing: the motion with its partner at factor 1 (x = +1); incoming:
    // the partnerless motion at (0, 1); half way through the blend: (0.5, 0.5).
    MotionControl m{};
    m.flags = kMotionCtlBlending;
    m.motion = &body.left.motion;
    m.motion2 = &body.high.motion;
    m.blendFactor = 0.5f;
    const std::vector<uint8_t> frame = DrawBody(c, &m, 1.0f);
    EXPECT_TRUE(BodyColour(At(frame, 0.5f, 0.5f))) << std::hex << At(frame, 0.5f, 0.5f);
    EXPECT_TRUE(Dark(At(frame, 1.0f, 0.0f)));
    EXPECT_TRUE(Dark(At(frame, 0.0f, 1.0f)));
    FreeBL1DrawContext(c);
}

TEST_F(Last1DrawTest, APartnerOfAnotherNodeCountIsNotBlended) {
    OneNodeBody body;
    body.partners[0].nodeCount = 2;
    BL1DrawContext* c = CreateBL1DrawContext(body.root, body.partners.data(), 1);
    ASSERT_NE(c, nullptr);
    MotionControl m{};
    m.motion = &body.left.motion;
    for (int i = 0; i < 2; ++i) {
        const std::vector<uint8_t> frame = DrawBody(c, &m, 1.0f);
        EXPECT_TRUE(BodyColour(At(frame, -1.0f, 0.0f)));
        EXPECT_TRUE(Dark(At(frame, 1.0f, 0.0f)));
    }
    EXPECT_EQ(stagetest::SaidContaining("partner motion's node count differs"), 1);
    FreeBL1DrawContext(c);
}

TEST_F(Last1DrawTest, TheBodyPointsFollowTheirNodesAndAMissingNodeKeepsItsPoint) {
    OneNodeBody body;
    BL1DrawContext* c = CreateBL1DrawContext(body.root, body.partners.data(), 1);
    ASSERT_NE(c, nullptr);
    MarkBL1NodePoints(body.root, body.points.data());
    EXPECT_EQ(BL1NodePointIndex(0), 0);
    EXPECT_EQ(BL1NodePointIndex(1), -1);
    EXPECT_EQ(stagetest::SaidContaining("a body point's node is not in the body tree"), 1);
    MotionControl m{};
    m.motion = &body.left.motion;
    // Row 0: 0.5 along the node's x from the node; under the body's world
    // matrix (lifted by 2): the motion's node at -1 gives (-0.5, 2, 0), the
    // partner's at +1 (1.5, 2, 0).
    VxMatrix world;
    vxIdentityMatrix(&world);
    vxTranslate(&world, 0.0f, 2.0f, 0.0f);
    for (float f : {0.0f, 1.0f}) {
        BL1NodePoints[1] = {0.0f, 0.0f, 0.0f};
        ClearFrame();
        DrawBL1Body(c, &m, f, &world);
        EXPECT_NEAR(BL1NodePoints[0].x, f == 0.0f ? -0.5f : 1.5f, 1e-4f);
        EXPECT_NEAR(BL1NodePoints[0].y, 2.0f, 1e-4f);
        EXPECT_NEAR(BL1NodePoints[0].z, 0.0f, 1e-4f);
        EXPECT_EQ(BL1NodePoints[1].x, 0.0f);
        EXPECT_EQ(BL1NodePoints[1].y, 0.0f);
        EXPECT_EQ(BL1NodePoints[1].z, 0.0f);
    }
    FreeBL1DrawContext(c);
}

TEST_F(Last1DrawTest, TheWatersTextureFrameIsTheFrameCounterAndFifteen) {
    LoadArenaItems();
    for (uint32_t frame : {0u, 5u, 15u, 16u, 37u, 1000u}) {
        SCOPED_TRACE(frame);
        GlobalFrameCounter = frame;
        ClearFrame();
        // Looking down on the water: its x-z plane turned to face the camera.
        vxPushMatrix();
        vxRotateX(vxCurrentMatrix(), -0x4000);
        LastBoss1StageDisplay(nullptr);
        vxPopMatrix();
        const uint32_t got = Centre(Frame());
        const uint32_t want = Rgb(fixture::Stage65WaterColour(int(frame & 15u)));
        EXPECT_TRUE(modeltest::Near(got, want, 6)) << std::hex << got << " want " << want;
    }
}

TEST_F(Last1DrawTest, TheFlashStepsItsTextureFrameEveryTwoFramesToSevenThenEnds) {
    LoadArenaItems();
    const VxVector at = {0.0f, 0.0f, 0.0f}, up = {0.0f, 0.0f, 1.0f};
    Task* flash = CreateBL1Defend(&at, &up, 0);
    ASSERT_NE(flash, nullptr);
    EXPECT_EQ(BL1DefendMark, flash);
    // Exec n (from 0) has stepped the count to min(7, n / 2); seven fading
    // frames after the count reached 7 (0.8 down by 0.1 below 0.1) it ends.
    for (int n = 0; n < 40; ++n) {
        SCOPED_TRACE(n);
        if (flash->display == nullptr) {
            EXPECT_EQ(n, 14 + 7);
            break;
        }
        ClearFrame();
        flash->display(flash);
        const uint32_t got = Centre(Frame());
        const int count = std::min(7, n / 2);
        const uint32_t want = Rgb(fixture::Stage65Effect2Colour(count));
        EXPECT_TRUE(modeltest::Near(got, want, 6)) << std::hex << got << " want " << want;
        flash->exec(flash);
    }
    EXPECT_EQ(flash->display, nullptr);
}

TEST_F(Last1DrawTest, ASparkRunsItsSpriteFromEightToThirteenAndEndsBelowAlpha005) {
    LoadArenaItems();
    const VxVector at = {0.0f, 0.0f, 0.0f};
    Task* spark = CreateBL1DefendPika(&at);
    ASSERT_NE(spark, nullptr);
    // The sprite whose colour the pixel shows: the texture of nearest hue.
    auto shown = [&](uint32_t c) {
        int best = -1;
        double bestD = 1e9;
        const double l = std::sqrt(double(R(c)) * R(c) + double(G(c)) * G(c) + double(B(c)) * B(c));
        for (int t = 0; t < fixture::kStage65Effect2Textures; ++t) {
            const uint32_t w = fixture::Stage65Effect2Colour(t);
            const double lw = std::sqrt(double(R(w)) * R(w) + double(G(w)) * G(w) + double(B(w)) * B(w));
            const double d =
                std::fabs(R(c) / l - R(w) / lw) + std::fabs(G(c) / l - G(w) / lw) + std::fabs(B(c) / l - B(w) / lw);
            if (d < bestD) bestD = d, best = t;
        }
        return best;
    };
    // Exec n (from 0) shows sprite min(13, 8 + n / 2) at alpha 1 - 0.06 n;
    // the 16th exec takes the alpha below 0.05 and ends the spark.
    double lastBrightness = 2.0;
    for (int n = 0; n < 30; ++n) {
        SCOPED_TRACE(n);
        if (spark->display == nullptr) {
            EXPECT_EQ(n, 16);
            break;
        }
        ClearFrame();
        spark->display(spark);
        const uint32_t got = Centre(Frame());
        if (n < 12) {
            EXPECT_EQ(shown(got), std::min(13, 8 + n / 2)) << std::hex << got;
        }
        // The fade: against its own texture's brightness the sprite dims.
        const uint32_t own = fixture::Stage65Effect2Colour(std::min(13, 8 + n / 2));
        const double brightness = double(R(got) + G(got) + B(got)) / double(R(own) + G(own) + B(own));
        EXPECT_LE(brightness, lastBrightness + 0.02);
        lastBrightness = brightness;
        spark->exec(spark);
    }
    EXPECT_EQ(spark->display, nullptr);
}

}  // namespace last1_draw_test
