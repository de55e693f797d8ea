// The second final boss's drawings, off-screen over records of our own: the
// body drawn at the boss's place, its marked nodes' world points (offsets
// included, nested nodes through their parents) and the kept frames
// relative to the boss recorded while it draws, the root never recorded;
// the weak point drawn at its place only while it is out (a plain box
// without its model); the sample tree's body records its 27 marked nodes
// where the fixture builder put them; the time-warning glow hidden before
// the third minute, half opaque at 3:00 and whole from the fourth.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "port/qtx_datadll.h"
#include "port/vx_object.h"
#include "port/vx_view.h"
#include "src/boss/last2/last2_body.h"
#include "src/boss/last2/last2_data.h"
#include "src/boss/last2/last2_manager.h"
#include "src/boss/last2/last2_weak.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "src/object/stage_lights.h"
#include "src/player/score.h"
#include "tests/support/colour_chunk_square.h"
#include "tests/support/effect_scene.h"
#include "tests/support/low_object.h"
#include "tests/support/resource_tree.h"
#include "tools/fixture/pe_writer.h"
#include "tools/fixture/sample_stage66_body.h"

namespace last2_draw_test {

constexpr uint32_t kBodyRgb = 0x30C060;

int R(uint32_t c) { return int(c >> 16 & 0xFF); }
int G(uint32_t c) { return int(c >> 8 & 0xFF); }
int B(uint32_t c) { return int(c & 0xFF); }
bool Dark(uint32_t c) { return R(c) < 20 && G(c) < 20 && B(c) < 20; }
bool BodyColour(uint32_t c) {
    return std::abs(R(c) - R(kBodyRgb)) < 16 && std::abs(G(c) - G(kBodyRgb)) < 16 && std::abs(B(c) - B(kBodyRgb)) < 16;
}

// The body: a square of the body's colour (half 0.4) at the root; node A at
// (0.5, 0.1, 0) below it, node B at (-0.3, 0.2, 0) below A.
struct Body {
    modeltest::ColourChunkSquare square{0.4f, kBodyRgb};
    lowtest::LowObject<VxObject> a, b;
    lowtest::LowVector<BL2NodePointRow> rows{kBL2NodePointCount};
    lowtest::LowVector<uint32_t> motions = lowtest::LowVector<uint32_t>(4, 0u);
    Body() {
        for (VxObject* n : {&*a, &*b}) n->scl[0] = n->scl[1] = n->scl[2] = 1.0f;
        a->pos[0] = 0.5f;
        a->pos[1] = 0.1f;
        b->pos[0] = -0.3f;
        b->pos[1] = 0.2f;
        square.node.child = &*a;
        a->child = &*b;
        for (BL2NodePointRow& r : rows) r = {nullptr, {0.0f, 0.0f, 0.0f}, -1};
        rows[0] = {&*a, {0.1f, 0.0f, 0.0f}, 0};
        rows[3] = {&*b, {0.0f, 0.0f, 0.0f}, 4};
        rows[5] = {&square.node, {0.0f, 0.0f, 0.0f}, 2};  // the root: never recorded
    }
};

class Last2DrawTest : public effecttest::EffectDrawScene {
protected:
    void SetUp() override {
        EffectDrawScene::SetUp();
        if (HasFatalFailure()) return;
        WorldFreeze = 0;
        manager_ = PlayersManagerWork{};
        savedManager_ = PlayersManager;
        PlayersManager = &manager_;
        Last2DataOverride[int(Last2Data::BodyTree)] = &body_.square.node;
        Last2DataOverride[int(Last2Data::BodyNodes)] = body_.rows.data();
        Last2DataOverride[int(Last2Data::BodyMotions)] = body_.motions.data();
    }
    void TearDown() override {
        FreeAllTasks();
        SweepDeferredFree(1);
        for (const void*& o : Last2DataOverride) o = nullptr;
        PlayersManager = savedManager_;
        if (moduleLoaded_) ReleaseDataModule();
        EffectDrawScene::TearDown();
    }
    uint32_t At(const std::vector<uint8_t>& frame, float x, float y) {
        int px = 0, py = 0;
        Project(x, y, &px, &py);
        return Pixel(frame, px, py) & 0x00FFFFFFu;
    }

    Body body_;
    bool moduleLoaded_ = false;
    PlayersManagerWork manager_{};
    PlayersManagerWork* savedManager_ = nullptr;
};

TEST_F(Last2DrawTest, TheBodyDrawsAndRecordsItsNodePointsAndFrames) {
    Task* boss = CreateLastBoss2();
    ASSERT_NE(boss, nullptr);
    boss->objectWork->pos = {0.25f, 0.0f, 0.0f};
    const VxVector untouched = {-7.0f, -7.0f, -7.0f};
    for (VxVector& p : BL2NodePoints) p = untouched;
    for (VxMatrix& f : BL2NodeFrames) f = VxMatrix{};
    ClearFrame();
    DisplayLastBoss2(boss);
    const std::vector<uint8_t> frame = Frame();
    // The square spans x from -0.15 to 0.65 about the boss at 0.25.
    EXPECT_TRUE(BodyColour(At(frame, 0.25f, 0.0f))) << std::hex << At(frame, 0.25f, 0.0f);
    EXPECT_TRUE(BodyColour(At(frame, 0.6f, -0.3f)));
    EXPECT_TRUE(Dark(At(frame, -0.4f, 0.0f)));
    EXPECT_TRUE(Dark(At(frame, 0.9f, 0.0f)));
    struct Point {
        int row;
        VxVector world;
    } const points[] = {
        {0, {0.25f + 0.5f + 0.1f, 0.1f, 0.0f}},  // A plus its offset
        {3, {0.25f + 0.5f - 0.3f, 0.3f, 0.0f}},  // B through A
    };
    for (const Point& p : points) {
        SCOPED_TRACE(p.row);
        EXPECT_NEAR(BL2NodePoints[p.row].x, p.world.x, 1e-4f);
        EXPECT_NEAR(BL2NodePoints[p.row].y, p.world.y, 1e-4f);
        EXPECT_NEAR(BL2NodePoints[p.row].z, p.world.z, 1e-4f);
    }
    EXPECT_EQ(BL2NodePoints[5].x, untouched.x);
    EXPECT_EQ(BL2NodePoints[1].x, untouched.x);
    // The kept frames: the nodes' world matrices less the boss's place
    // (unturned: the boss's angles and the model's quarter turn cancel).
    struct Kept {
        int frame;
        float x, y;
    } const kept[] = {{0, 0.5f, 0.1f}, {4, 0.2f, 0.3f}};
    for (const Kept& k : kept) {
        SCOPED_TRACE(k.frame);
        const VxMatrix& m = BL2NodeFrames[k.frame];
        EXPECT_NEAR(m.m[0][3], k.x, 1e-4f);
        EXPECT_NEAR(m.m[1][3], k.y, 1e-4f);
        EXPECT_NEAR(m.m[2][3], 0.0f, 1e-4f);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) EXPECT_NEAR(m.m[i][j], i == j ? 1.0f : 0.0f, 1e-4f);
    }
    // The root's row is skipped: frame 2 stays as it was.
    EXPECT_EQ(BL2NodeFrames[2].m[0][0], 0.0f);
}

TEST_F(Last2DrawTest, TheWeakPointDrawsAtItsPlaceOnlyWhileOut) {
    // A far view, so that the plain box (half 12) shows as a small block.
    VxView view{0.0f, 0.0f, 400.0f, 0.0f, 0.0f, -1.0f, 0, 10922};
    vxSetView(&view);
    Task* boss = CreateLastBoss2();
    ASSERT_NE(boss, nullptr);
    Task* weak = LastBoss2WeakPoint();
    ASSERT_NE(weak, nullptr);
    ArmWeakPoint(weak, 0);
    for (int i = 0; i < 50; ++i) WeakPointExec(weak);
    ASSERT_EQ(weak->objectWork->action, kWeakPointOpen);
    // Its frame moved so that the place lands at (40, 30, 0).
    WeakPointWork* w = WeakPointWorkOf(weak);
    const WeakPointPlace& place = kWeakPointPlaces[w->slot];
    VxVector before;
    WeakPointPlacePoint(0, w->slot, &before);
    VxMatrix& f = BL2NodeFrames[place.frame];
    f.m[0][3] += 40.0f - before.x;
    f.m[1][3] += 30.0f - before.y;
    f.m[2][3] += 0.0f - before.z;
    VxVector at;
    WeakPointPlacePoint(0, w->slot, &at);
    ASSERT_NEAR(at.x, 40.0f, 1e-3f);
    ASSERT_NEAR(at.y, 30.0f, 1e-3f);
    ASSERT_NEAR(at.z, 0.0f, 1e-3f);
    ClearFrame();
    DisplayWeakPoint(weak);
    std::vector<uint8_t> frame = Frame();
    // Project works at depth 5: scale the place onto that depth.
    const float k = 5.0f / 400.0f;
    EXPECT_FALSE(Dark(At(frame, 40.0f * k, 30.0f * k))) << std::hex << At(frame, 40.0f * k, 30.0f * k);
    EXPECT_TRUE(Dark(At(frame, -40.0f * k, -30.0f * k)));
    // Hidden: nothing drawn.
    weak->objectWork->action = kWeakPointHidden;
    ClearFrame();
    DisplayWeakPoint(weak);
    frame = Frame();
    EXPECT_TRUE(Dark(At(frame, 40.0f * k, 30.0f * k)));
}

TEST_F(Last2DrawTest, TheSampleBodyRecordsItsMarkedNodesWhereTheyStand) {
    for (const void*& o : Last2DataOverride) o = nullptr;
    {
        fixture::PeDataModuleBuilder b;
        b.Export("sample_tree_version", b.AddWords({1}));
        ASSERT_TRUE(fixture::WriteSampleStage66Body(b, ""));
        testtree::ResourceTree tree;
        tree.Write("resource/gd_PC/DLL/Win32/Data_DLL.dll", b.Build());
        ASSERT_EQ(LoadDataModule(), 1);
        moduleLoaded_ = true;
    }
    VxView view{0.0f, 0.0f, 800.0f, 0.0f, 0.0f, -1.0f, 0, 10922};
    vxSetView(&view);
    // The body's light (slot 8): all ambient.
    const StageLight saved = StageLights[8];
    StageLights[8] = {{0.0f, -1.0f, 0.0f}, 0.0f, 1.0f, {1.0f, 1.0f, 1.0f}};
    Task* boss = CreateLastBoss2();
    ASSERT_NE(boss, nullptr);
    ClearFrame();
    DisplayLastBoss2(boss);
    const std::vector<uint8_t> frame = Frame();
    StageLights[8] = saved;
    // The block's colour: its blue above its red above its green.
    const uint32_t c = At(frame, 0.0f, 0.0f);
    EXPECT_TRUE(B(c) > R(c) && R(c) > G(c) && G(c) > 20) << std::hex << c;
    // Beyond the block's half of 90 at depth 800: nothing.
    const float k = 5.0f / 800.0f;
    EXPECT_TRUE(Dark(At(frame, 200.0f * k, 0.0f)));
    for (int n = 0; n < fixture::kBoss66MarkedNodes; ++n) {
        SCOPED_TRACE(n);
        const VxVector want = fixture::Boss66NodePlace(n);
        EXPECT_NEAR(BL2NodePoints[n].x, want.x, 1e-3f);
        EXPECT_NEAR(BL2NodePoints[n].y, want.y, 1e-3f);
        EXPECT_NEAR(BL2NodePoints[n].z, want.z, 1e-3f);
        if (n < kBL2NodeFrameCount) {
            EXPECT_NEAR(BL2NodeFrames[n].m[0][3], want.x, 1e-3f);
            EXPECT_NEAR(BL2NodeFrames[n].m[1][3], want.y, 1e-3f);
            EXPECT_NEAR(BL2NodeFrames[n].m[2][3], want.z, 1e-3f);
        }
    }
}

TEST_F(Last2DrawTest, TheTimeWarningGlowShowsFromTheThirdMinute) {
    modeltest::ColourChunkSquare glow{10.0f, 0xF0A040};
    Last2DataOverride[int(Last2Data::GlowTree)] = &glow.node;
    VxView view{-300.0f, -120.0f, 400.0f, 0.0f, 0.0f, -1.0f, 0, 10922};
    vxSetView(&view);
    Task* boss = CreateLastBoss2();
    ASSERT_NE(boss, nullptr);
    Task* g = boss->child;
    while (g != nullptr && g->exec != &LastBoss2GlowExec) g = g->next == boss->child ? nullptr : g->next;
    ASSERT_NE(g, nullptr);
    const uint8_t savedMinutes = LiveCounters.minutes, savedSeconds = LiveCounters.seconds;
    struct Case {
        uint8_t minutes, seconds;
        bool shown;
    } const cases[] = {{1, 30, false}, {2, 30, false}, {3, 0, true}, {4, 0, true}};
    uint32_t full = 0, third = 0;
    for (const Case& k : cases) {
        SCOPED_TRACE(int(k.minutes));
        LiveCounters.minutes = k.minutes;
        LiveCounters.seconds = k.seconds;
        LastBoss2GlowExec(g);
        ClearFrame();
        DisplayLastBoss2Glow(g);
        const uint32_t c = At(Frame(), 0.0f, 0.0f);
        EXPECT_EQ(!Dark(c), k.shown) << std::hex << c;
        if (k.minutes == 3) third = c;
        if (k.minutes == 4) full = c;
    }
    LiveCounters.minutes = savedMinutes;
    LiveCounters.seconds = savedSeconds;
    // At 3:00 it is half as opaque as from the fourth minute.
    EXPECT_LT(R(third), R(full));
    EXPECT_NEAR(R(full), 0xF0, 12);
    EXPECT_NEAR(G(full), 0xA0, 12);
    EXPECT_NEAR(B(full), 0x40, 12);
}

}  // namespace last2_draw_test
