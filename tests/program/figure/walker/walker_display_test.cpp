// The walker's drawing checked off-screen by pixels: the health gauge's
// fraction bar, frame and fill in one- and two-player play; the body that
// blinks while invulnerable and the body points its display leaves behind;
// the blast shells' alphas, families and the stage's fireball hook; the lock
// cursors' pop-up scale; missing models skipped; the third pass's canopy and
// muzzle flash, the special glow and the alternatives' bodies.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/character_stage.h"
#include "port/render/render_device.h"
#include "port/render/vertex_stream.h"
#include "port/shell_state.h"
#include "port/vx_pointlight.h"
#include "src/land/c_colli.h"
#include "port/vx_texlist.h"
#include "port/vx_object.h"
#include "port/vx_view.h"
#include "src/figure/commoneffect/powder.h"
#include "src/figure/walker/walker_display.h"
#include "src/figure/walker/walker_gun.h"
#include "src/figure/walker/walker_work.h"
#include "src/kernel/game_flow.h"
#include "src/frontend/hud.h"
#include "src/kernel/memory.h"
#include "src/object/stage_lights.h"
#include "src/player/player_actions.h"
#include "src/player/player.h"
#include "src/player/playerload.h"
#include "src/player/playersub.h"
#include "src/kernel/screen_viewport.h"
#include "src/kernel/sequence.h"
#include "src/kernel/stage_session.h"
#include "src/kernel/task.h"
#include "tests/support/low_object.h"
#include "tests/support/model_scene.h"
#include "tests/support/screen_scene.h"
#include "tools/fixture/sample_walker_files.h"

namespace {

constexpr uint32_t kWalkerDisplayBackground = 0xFF202080u;  // neither black nor a gauge colour
constexpr uint32_t kWalkerDisplayBarYellow = 0xFFFFC000u;

uint32_t WalkerDisplayRgb(uint32_t argb) { return argb & 0xFFFFFFu; }

// Two scientist's walkers in player slots 0 and 1 (tasks with their records),
// one motion row drawing body 248, and the gauge's frame (transparent) and
// fill (white) textures under their global indexes.
struct WalkerRig {
    PlayerMotionRow rows[kWalkerGrimboltRowCount]{};
    Task* tasks[2] = {};
    std::unique_ptr<WalkerWork> walkers[2];
    std::unique_ptr<screentest::SolidTexlist> gaugeFrame, gaugeFill;

    void Make() {
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        ResetCharacterTables();
        ClearStageLightTables();
        ResetStageLightState();
        SetStageLightRecord(0, &kNeutralStageLight);
        HudVisible = 1;
        StageEnded = 0;
        TimeStopOwner = 0;
        TwoPlayerMode = 0;
        DisplayFlag1 = 0;
        CurrentViewportIndex = 0;
        SessionLogicSteps = 100;
        for (auto& row : rows) row = PlayerMotionRow{-1, -1, 3, 0, 1.0f, 1.0f};
        rows[0].modelSlot = kWalkerGrimboltBody;
        for (int p = 0; p < 2; ++p) {
            tasks[p] = CreateTaskWithWorks(kTaskWorkObject, 1, EmptyFunction, "GrimboltWalker");
            ASSERT_NE(tasks[p], nullptr);
            walkers[p] = std::make_unique<WalkerWork>();
            WalkerWork& w = *walkers[p];
            w.player.playerNumber = int8_t(p);
            w.player.characterId = kWalkerIdGrimbolt;
            w.player.kind = kWalkerIdGrimbolt;
            w.player.health = 10.0f;
            w.player.motion.rows = rows;
            tasks[p]->userWork = reinterpret_cast<TaskUserWork*>(&w);
            ObjectWork* o = tasks[p]->objectWork;
            o->kind = 1;
            o->scale = {1.0f, 1.0f, 1.0f};
            o->ang = {0, 0x8000, 0};  // 0x8000 - Y = 0: the body's axes are the world's
        }
        gaugeFrame = std::make_unique<screentest::SolidTexlist>(0x00000000u, 5033 - 700);
        gaugeFill = std::make_unique<screentest::SolidTexlist>(0xFFFFFFFFu, 3340 - 700);
    }
    void Free() {
        if (tasks[0] == nullptr) return;
        for (Task*& t : tasks) {
            if (t != nullptr) t->userWork = nullptr;
            t = nullptr;
        }
        FreeAllTasks();
        SweepDeferredFree(1);
        ResetCharacterTables();
        gaugeFrame.reset();
        gaugeFill.reset();
        TwoPlayerMode = 0;
        TimeStopOwner = 0;
        FireballDrawHook = nullptr;
    }
};

// Pixels of one colour (RGB within the tolerance) on row y from x0 to x1
// (exclusive), and the first and last column of it on the row (-1: none).
template <class Scene>
int CountRow(const Scene& scene, const std::vector<uint8_t>& frame, int y, int x0, int x1, uint32_t argb,
             int tolerance = 3) {
    int n = 0;
    for (int x = std::max(0, x0); x < x1; ++x)
        if (modeltest::Near(WalkerDisplayRgb(scene.PixelAt(frame, x, y)), WalkerDisplayRgb(argb), tolerance)) ++n;
    return n;
}

class WalkerDisplayTest : public modeltest::ModelScene {
public:
    uint32_t PixelAt(const std::vector<uint8_t>& frame, int x, int y) const { return Pixel(frame, x, y); }

protected:
    void SetUp() override {
        ModelScene::SetUp();
        if (HasFatalFailure()) return;
        ScreenWidth = 640.0f;
        ScreenHeight = 480.0f;
        ResetScreenViewport();
        rig_.Make();
        if (HasFatalFailure()) return;
        for (int p = 0; p < 2; ++p) {
            tasks_[p] = rig_.tasks[p];
            walkers_[p] = rig_.walkers[p].get();
        }
        rows_ = rig_.rows;
    }
    void TearDown() override {
        rig_.Free();
        ModelScene::TearDown();
    }
    void Clear() {
        device->Clear(Ostrel::RenderCore::kClearTarget | Ostrel::RenderCore::kClearDepth, kWalkerDisplayBackground,
                      1.0f, 0);
        vxResetVertexStream();
    }
    int CountRow(const std::vector<uint8_t>& frame, int y, int x0, int x1, uint32_t argb, int tolerance = 3) const {
        return ::CountRow(*this, frame, y, x0, std::min(640, x1), argb, tolerance);
    }
    std::pair<int, int> Span(const std::vector<uint8_t>& frame, int y, uint32_t argb) const {
        int first = -1, last = -1;
        for (int x = 0; x < 640; ++x)
            if (modeltest::Near(WalkerDisplayRgb(Pixel(frame, x, y)), WalkerDisplayRgb(argb), 3)) {
                if (first < 0) first = x;
                last = x;
            }
        return {first, last};
    }
    std::vector<uint8_t> DrawGauges() {
        Clear();
        for (Task* t : tasks_) DisplayWalkerHealthGauge(t);
        return Frame();
    }

    WalkerRig rig_;
    Task* tasks_[2] = {};
    WalkerWork* walkers_[2] = {};
    PlayerMotionRow* rows_ = nullptr;
};

// ---- Health gauge ----

// Health 7.25: a quarter of the 152-pixel bar (38 pixels) in 0xFFFFC000 from
// x 244, the other 114 black, on the bar's rows 419-423; a whole number shows
// it all black.
TEST_F(WalkerDisplayTest, FractionBarShowsTheHealthFraction) {
    tasks_[1]->objectWork->kind = 0;  // one gauge only
    struct Case {
        float health;
        int yellow, black;
    };
    for (const Case c : {Case{7.25f, 38, 114}, Case{3.0f, 0, 152}, Case{0.5f, 76, 76}}) {
        SCOPED_TRACE(c.health);
        walkers_[0]->player.health = c.health;
        const auto frame = DrawGauges();
        for (int y = 419; y <= 423; ++y) {
            EXPECT_EQ(CountRow(frame, y, 244, 244 + c.yellow, kWalkerDisplayBarYellow), c.yellow) << y;
            EXPECT_EQ(CountRow(frame, y, 0, 640, kWalkerDisplayBarYellow), c.yellow) << y;
            EXPECT_EQ(CountRow(frame, y, 244 + c.yellow, 396, 0xFF000000u, 0), c.black) << y;
            EXPECT_EQ(CountRow(frame, y, 0, 640, 0xFF000000u, 0), c.black) << y;
        }
        // Rows outside the bar keep the background there.
        EXPECT_EQ(CountRow(frame, 418, 244, 396, kWalkerDisplayBackground), 152);
        EXPECT_EQ(CountRow(frame, 424, 244, 396, kWalkerDisplayBackground), 152);
    }
}

// The fill (rows 426-435) grows with health over the maximum (10, or 12 with
// the extra shield) and takes its colour by health.
TEST_F(WalkerDisplayTest, FillLengthAndColourFollowHealth) {
    tasks_[1]->objectWork->kind = 0;
    struct Case {
        float health;
        uint32_t upgrades;
        int first, last;  // the span of the fill colour on a fill row (-1: none)
        uint32_t colour;
    };
    const Case cases[] = {
        {10.0f, 0, 244, 395, 0xFF00FFFFu},                                         // all 152 pixels
        {10.0f, kPlayerUpgradeScientistWalkerExtraShield, 244, 370, 0xFF00FFFFu},  // 10 / 12 x 152 = 126.7
        {11.0f, kPlayerUpgradeScientistWalkerExtraShield, 244, 382, 0xFF2244FFu},  // 11 / 12 x 152 = 139.3
        {5.0f, 0, 244, 319, 0xFFFFFF00u},                                          // 76 pixels
        {1.5f, 0, 244, 266, 0xFFFF0000u},                                          // 22.8 pixels
        {0.0f, 0, -1, -1, 0xFF000000u},                                            // empty
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.health);
        walkers_[0]->player.health = c.health;
        walkers_[0]->player.upgrades = c.upgrades;
        const auto frame = DrawGauges();
        for (int y : {426, 430, 435}) {
            const auto span = Span(frame, y, c.colour);
            EXPECT_EQ(span.first, c.first) << y;
            EXPECT_EQ(span.second, c.last) << y;
        }
        EXPECT_EQ(CountRow(frame, 436, 0, 640, kWalkerDisplayBackground), 640);
        if (c.first < 0) EXPECT_EQ(CountRow(frame, 430, 0, 640, kWalkerDisplayBackground), 640);
    }
}

// A tree without the gauge's two pictures still shows the bar: the frame is
// left out and the fill drawn in its colour alone.
TEST_F(WalkerDisplayTest, GaugeWithoutItsPicturesStillShowsTheBar) {
    tasks_[1]->objectWork->kind = 0;
    rig_.gaugeFrame.reset();
    rig_.gaugeFill.reset();
    walkers_[0]->player.health = 7.25f;
    const auto frame = DrawGauges();
    EXPECT_EQ(CountRow(frame, 420, 0, 640, kWalkerDisplayBarYellow), 38);
    EXPECT_EQ(CountRow(frame, 420, 0, 640, 0xFF000000u, 0), 114);
    const auto span = Span(frame, 430, 0xFF00FFFFu);  // 7.25 / 10 x 152 = 110.2
    EXPECT_EQ(span.first, 244);
    EXPECT_EQ(span.second, 353);  // up to x 354.2: the last pixel centre inside is 353.5
    EXPECT_EQ(CountRow(frame, 418, 0, 640, kWalkerDisplayBackground), 640);
}

// Two-player play on a 4:3 window (width over height below 1.6): player 0's
// bar from x 130 and player 1's from 358.
TEST_F(WalkerDisplayTest, TwoPlayerGaugesMoveInwardOnNarrowWindows) {
    TwoPlayerMode = 1;
    walkers_[0]->player.health = 4.5f;  // half of each bar in yellow
    walkers_[1]->player.health = 4.5f;
    const auto frame = DrawGauges();
    for (int y : {419, 423}) {
        EXPECT_EQ(CountRow(frame, y, 130, 130 + 76, kWalkerDisplayBarYellow), 76);
        EXPECT_EQ(CountRow(frame, y, 358, 358 + 76, kWalkerDisplayBarYellow), 76);
        EXPECT_EQ(CountRow(frame, y, 0, 640, kWalkerDisplayBarYellow), 152);
    }
}

// The same on windows of their own size: the 640 x 480 layout fills the
// window's height and is centred at a 4:3 width, so layout x lands on pixel
// (width - 4 / 3 height) / 2 + x height / 480. Below 1.6 (1.5) the bars start
// at layout x 130 and 358, from 1.6 up at 100 and 388.
class WalkerWideGaugeTest : public screentest::ScreenScene {
public:
    uint32_t PixelAt(const std::vector<uint8_t>& frame, int x, int y) const { return Pixel(frame, x, y); }

protected:
    void SetUp() override {}
    void TearDown() override {
        rig_.Free();
        ScreenScene::TearDown();
    }
    WalkerRig rig_;
};

TEST_F(WalkerWideGaugeTest, TwoPlayerGaugesByWindowShape) {
    struct Case {
        int width, height;
        float left0, left1;
    };
    for (const Case c :
         {Case{720, 480, 130.0f, 358.0f}, Case{768, 480, 100.0f, 388.0f}, Case{1280, 720, 100.0f, 388.0f}}) {
        SCOPED_TRACE(c.width);
        StartScene(c.width, c.height);
        if (HasFatalFailure()) return;
        rig_.Make();
        ResetScreenViewport();
        TwoPlayerMode = 1;
        rig_.walkers[0]->player.health = 4.5f;
        rig_.walkers[1]->player.health = 4.5f;
        ClearFrame(kWalkerDisplayBackground);
        for (Task* t : rig_.tasks) DisplayWalkerHealthGauge(t);
        const auto frame = Frame();
        const float k = float(c.height) / 480.0f;
        const float offset = (float(c.width) - float(c.height) * 4.0f / 3.0f) / 2.0f;
        const int y = int(421.0f * k);
        for (const float left : {c.left0, c.left1}) {
            const int x0 = int(std::ceil(offset + left * k)), x1 = int(std::floor(offset + (left + 76.0f) * k));
            EXPECT_GE(CountRow(*this, frame, y, x0 + 1, x1 - 1, kWalkerDisplayBarYellow), x1 - x0 - 2) << left;
            EXPECT_EQ(CountRow(*this, frame, y, x0 - 3, x0 - 1, kWalkerDisplayBarYellow), 0) << left;
        }
        EXPECT_NEAR(CountRow(*this, frame, y, 0, c.width, kWalkerDisplayBarYellow), 152.0f * k, 2.0f);
        rig_.Free();  // its textures go with this scene's device
    }
}

// The gauge is a HUD item of a player-controlled walker: hidden without the
// HUD, after the stage ends, in a time stop, for a walker of another kind,
// and (with the own-view flag) in the other player's view.
TEST_F(WalkerDisplayTest, GaugeDrawsOnlyWhereTheHudShowsIt) {
    tasks_[1]->objectWork->kind = 0;
    walkers_[0]->player.health = 7.25f;
    ASSERT_EQ(CountRow(DrawGauges(), 420, 0, 640, kWalkerDisplayBarYellow), 38);
    HudVisible = 0;
    EXPECT_EQ(CountRow(DrawGauges(), 420, 0, 640, kWalkerDisplayBarYellow), 0);
    HudVisible = 1;
    StageEnded = 1;
    EXPECT_EQ(CountRow(DrawGauges(), 420, 0, 640, kWalkerDisplayBarYellow), 0);
    StageEnded = 0;
    TimeStopOwner = 1;
    EXPECT_EQ(CountRow(DrawGauges(), 420, 0, 640, kWalkerDisplayBarYellow), 0);
    TimeStopOwner = 0;
    tasks_[0]->objectWork->kind = 3;
    EXPECT_EQ(CountRow(DrawGauges(), 420, 0, 640, kWalkerDisplayBarYellow), 0);
    tasks_[0]->objectWork->kind = 1;
    DisplayFlag1 = 1;
    CurrentViewportIndex = 1;
    EXPECT_EQ(CountRow(DrawGauges(), 420, 0, 640, kWalkerDisplayBarYellow), 0);
    CurrentViewportIndex = 0;
    EXPECT_EQ(CountRow(DrawGauges(), 420, 0, 640, kWalkerDisplayBarYellow), 38);
    DisplayFlag1 = 0;
}

// ---- Blast shells ----

// The shells' data: 27 vertices each, 13 transparent, 12 full and 2 half;
// the scientist's set mixes yellow with green, the fox pilot's yellow with
// orange; bounding radii 9.13, 7.35, 9.48 and 9.37.
TEST_F(WalkerDisplayTest, ShellMeshesHaveTheirKindsColoursAndRadii) {
    int kinds[3] = {};
    for (int v = 0; v < kWalkerBlastVertices; ++v) ++kinds[WalkerBlastVertexKind(v)];
    EXPECT_EQ(kinds[kWalkerShellClear], 13);
    EXPECT_EQ(kinds[kWalkerShellFull], 12);
    EXPECT_EQ(kinds[kWalkerShellHalf], 2);
    const float radii[4] = {9.13f, 7.35f, 9.48f, 9.37f};
    for (int set = 0; set < 2; ++set)
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(set * 4 + i);
            EXPECT_FLOAT_EQ(WalkerBlastMesh(set, i)->r, radii[i]);
            int yellow = 0, other = 0;
            for (int v = 0; v < kWalkerBlastVertices; ++v) {
                const uint32_t rgb = WalkerBlastVertexRgb(set, i, v);
                if (rgb == 0xFFFF00u) ++yellow;
                else if (rgb == (set == 0 ? 0x00E371u : 0xFF8000u)) ++other;
            }
            EXPECT_GT(yellow, 0);
            EXPECT_GT(other, 0);
            EXPECT_EQ(yellow + other, kWalkerBlastVertices);
        }
}

// The brightest red of one yellow shell drawn additively onto black is its
// full vertices' alpha: 255 up to radius 25 of 50, then falling to 48 at
// radius 41, and 48 beyond.
TEST_F(WalkerDisplayTest, ShellAlphaFallsFrom255To48BetweenRadius25And41) {
    struct Case {
        float radius;
        int alpha;
    };
    // (0.82 - q) x 207 / 0.32 + 48 at q = 0.66: 151.5, truncated.
    for (const Case c : {Case{10.0f, 255}, Case{25.0f, 255}, Case{33.0f, 151}, Case{41.0f, 48}, Case{48.0f, 48}}) {
        SCOPED_TRACE(c.radius);
        ClearFrame();
        ASSERT_EQ(vxPushMatrix(), 1);
        vxTranslate(vxCurrentMatrix(), 0.0f, 0.0f, -100.0f);
        DrawWalkerBlastPetal(WalkerBlastMesh(0, 0), c.radius, c.radius / 50.0f);
        vxPopMatrix();
        const auto frame = Frame();
        int maxRed = 0, lit = 0;
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x) {
                const uint32_t p = Pixel(frame, x, y);
                maxRed = std::max(maxRed, int((p >> 16) & 0xFF));
                if ((p & 0xFFFFFF) != 0) ++lit;
            }
        EXPECT_NEAR(maxRed, c.alpha, 2);
        EXPECT_GT(lit, 100);
    }
}

uint32_t g_hookCalls = 0;
float g_hookRadius = 0.0f, g_hookFade = 0.0f;
void RecordFireball(float radius, float fade) {
    ++g_hookCalls;
    g_hookRadius = radius;
    g_hookFade = fade;
}

// A blast of the scientist's walker shows green among its yellow, one of the
// fox pilot's walker orange and no green; the stage's fireball hook is
// called with the radius and its fraction of the final radius.
TEST_F(WalkerDisplayTest, BlastDrawsItsFamilysShellsAndCallsTheFireballHook) {
    Task* blast = CreateChildTask(kTaskWorkObject, EmptyFunction, tasks_[0]);
    ASSERT_NE(blast, nullptr);
    ObjectWork* o = blast->objectWork;
    o->pos = {0.0f, 0.0f, -150.0f};
    o->scale = {20.0f, 50.0f, 0.0f};  // radius 20 of 50
    o->character = 3;
    auto classify = [&](int* green, int* orange, int* lit) {
        ClearFrame();
        DisplayWalkerBlast(blast);
        const auto frame = Frame();
        *green = *orange = *lit = 0;
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x) {
                const uint32_t p = Pixel(frame, x, y);
                const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
                if ((p & 0xFFFFFF) != 0) ++*lit;
                if (g > r + 40 && b > 20) ++*green;
                if (r > g + 40 && b < 20) ++*orange;
            }
    };
    int green = 0, orange = 0, lit = 0;
    EXPECT_EQ(FireballDrawHook, nullptr);
    classify(&green, &orange, &lit);
    EXPECT_GT(lit, 500);
    EXPECT_GT(green, 0);
    EXPECT_EQ(orange, 0);
    walkers_[0]->player.characterId = kWalkerIdFerrin;
    classify(&green, &orange, &lit);
    EXPECT_GT(orange, 0);
    EXPECT_EQ(green, 0);
    FireballDrawHook = RecordFireball;
    g_hookCalls = 0;
    classify(&green, &orange, &lit);
    EXPECT_EQ(g_hookCalls, 1u);
    EXPECT_FLOAT_EQ(g_hookRadius, 20.0f);
    EXPECT_FLOAT_EQ(g_hookFade, 0.4f);
}

// ---- The body ----

class WalkerBodyTest : public WalkerDisplayTest {
protected:
    void SetUp() override {
        WalkerDisplayTest::SetUp();
        if (HasFatalFailure()) return;
        // Body 248: root 249 at the origin; torso 251 one up, drawn as a
        // yellow quad; below the torso the sight 271 and the launcher base
        // 264 two to the right. Launcher 266 with its muzzle node 265 three
        // back along X.
        auto node = [](float x, float y, float z, void* model) {
            VxObject n{};
            n.flags = kVxNodeNoScale;
            n.model = model;
            n.pos[0] = x;
            n.pos[1] = y;
            n.pos[2] = z;
            n.scl[0] = n.scl[1] = n.scl[2] = 1.0f;
            return n;
        };
        body_ = node(0, 0, 0, nullptr);
        root_ = node(0, 0, 0, nullptr);
        torso_ = node(0, 1, 0, &quad_.model);
        sight_ = node(0, 0.5f, 0, nullptr);
        launcherBase_ = node(2, 0, 0, nullptr);
        launcher_ = node(0, 0, 0, nullptr);
        muzzle_ = node(-3, 0, 0, nullptr);
        body_.child = &root_;
        root_.child = &torso_;
        torso_.child = &sight_;
        sight_.sibling = &launcherBase_;
        launcher_.child = &muzzle_;
        CharacterModelTable[248].object = &body_;
        CharacterModelTable[249].object = &root_;
        CharacterModelTable[251].object = &torso_;
        CharacterModelTable[271].object = &sight_;
        CharacterModelTable[264].object = &launcherBase_;
        CharacterModelTable[266].object = &launcher_;
        CharacterModelTable[265].object = &muzzle_;
        tasks_[0]->objectWork->pos = {0.0f, -1.0f, 0.0f};  // the torso's quad at the view's centre
    }
    int YellowAtCentre() {
        ClearFrame();
        DisplayWalkerGrimbolt(tasks_[0]);
        const auto frame = Frame();
        int n = 0;
        for (int y = 200; y < 280; ++y) n += CountRow(frame, y, 280, 360, 0xFFFFFF00u, 12);
        return n;
    }
    modeltest::ColourQuad quad_{255, 255, 0};
    // The tree's nodes refer to each other through 32-bit references: below 4 GiB.
    lowtest::LowVector<VxObject> nodes_ = lowtest::LowVector<VxObject>(7);
    VxObject &body_ = nodes_[0], &root_ = nodes_[1], &torso_ = nodes_[2], &sight_ = nodes_[3],
             &launcherBase_ = nodes_[4], &launcher_ = nodes_[5], &muzzle_ = nodes_[6];
};

// While the invulnerability countdown runs, the body is hidden in the steps
// with bit 1 set (two steps shown, two hidden), except in the walker's own
// time stop; another player's time stop hides it whatever the countdown.
TEST_F(WalkerBodyTest, BodyBlinksWhileInvulnerable) {
    ObjectWork* o = tasks_[0]->objectWork;
    for (int16_t timer : {0, 1, 2, 3, 4, 5, 6, 7}) {
        SCOPED_TRACE(timer);
        PlayerImmunityTimer(o) = timer;
        const int yellow = YellowAtCentre();
        if ((timer & 2) == 0) EXPECT_GT(yellow, 100);
        else EXPECT_EQ(yellow, 0);
    }
    PlayerImmunityTimer(o) = 2;
    TimeStopOwner = 1;  // its own
    EXPECT_GT(YellowAtCentre(), 100);
    PlayerImmunityTimer(o) = 0;
    TimeStopOwner = 2;  // the other player's
    EXPECT_EQ(YellowAtCentre(), 0);
}

// One display leaves the body points behind for the next step's exec: the
// bullet muzzle at the launcher's muzzle node (position + torso 1 up +
// launcher base 2 along X + muzzle 3 back: (p.x - 1, p.y + 1, p.z)), the
// bullet direction along the muzzle's -X, the root and body centre, and the
// aim line 800 along the sight's -Z.
TEST_F(WalkerBodyTest, DisplayLeavesTheBodyPointsBehind) {
    ObjectWork* o = tasks_[0]->objectWork;
    o->pos = {10.0f, -1.0f, -20.0f};
    WalkerWork* w = walkers_[0];
    const VxVector before = WalkerPoint(w, kWalkerBulletMuzzle);
    EXPECT_FLOAT_EQ(before.x, 0.0f);
    DisplayWalkerGrimbolt(tasks_[0]);
    auto expectNear = [](const VxVector& v, float x, float y, float z) {
        EXPECT_NEAR(v.x, x, 1e-3f);
        EXPECT_NEAR(v.y, y, 1e-3f);
        EXPECT_NEAR(v.z, z, 1e-3f);
    };
    expectNear(WalkerPoint(w, kWalkerBulletMuzzle), 9.0f, 0.0f, -20.0f);
    expectNear(WalkerPoint(w, kWalkerBulletDirection), -1.0f, 0.0f, 0.0f);
    expectNear(WalkerPoint(w, kWalkerRootPoint), 10.0f, -1.0f, -20.0f);
    expectNear(WalkerPoint(w, kWalkerBodyCentre), 10.0f, 0.0f, -20.0f);
    expectNear(WalkerPoint(w, kWalkerForward), 1.0f, 0.0f, 0.0f);
    expectNear(WalkerPoint(w, kWalkerSightOrigin), 10.0f, 0.5f, -20.0f);
    expectNear(WalkerPoint(w, kWalkerAimLine), 0.0f, 0.0f, -800.0f);
    // The walker moved: the next display follows it.
    o->pos = {-5.0f, 2.0f, 3.0f};
    DisplayWalkerGrimbolt(tasks_[0]);
    expectNear(WalkerPoint(w, kWalkerBulletMuzzle), -6.0f, 3.0f, 3.0f);
}

// Missing models, motions and rows are skipped: a walker whose files did not
// load draws nothing and leaves its points as they were.
TEST_F(WalkerBodyTest, MissingModelsAreSkipped) {
    WalkerWork* w = walkers_[0];
    ResetCharacterTables();
    EXPECT_EQ(YellowAtCentre(), 0);
    EXPECT_FLOAT_EQ(WalkerPoint(w, kWalkerBulletMuzzle).x, 0.0f);
    w->player.motion.rows = nullptr;
    EXPECT_EQ(YellowAtCentre(), 0);
    w->player.upgrades = 0xFFFFFFFFu;  // every part asked for, none loaded
    w->specialGlow = 0.5f;
    w->cannonFrame = 3.0f;
    w->player.motion.rows = rows_;
    EXPECT_EQ(YellowAtCentre(), 0);
    DisplayWalkerGrimboltExtras(tasks_[0]);
    DisplayWalkerShade(tasks_[0]);
}

// The hover flames of the third pass: in the hover motion (127) the first
// child of flame model 283 is drawn at both jet nodes, scaled by (a, b, 1)
// with a = F[(counter + 3) & 7] and b = F[counter & 7], F = 1.0, 1.38, 0.95,
// 1.25, 1.05, 0.85, 1.15, 0.7. The flame here is a green quad 0.8 wide, 5 from
// the camera (320 / tan 30 degrees / 5 = 110.85 pixels a unit); the jets sit
// 1.5 left and right of the view's centre.
TEST_F(WalkerBodyTest, HoverFlamesAtBothJetsScaledByTheFrameTable) {
    modeltest::ColourQuad green(0, 255, 0);
    auto node = [](float x, float y, void* model) {
        VxObject n{};
        n.flags = kVxNodeNoScale;
        n.model = model;
        n.pos[0] = x;
        n.pos[1] = y;
        n.scl[0] = n.scl[1] = n.scl[2] = 1.0f;
        return n;
    };
    // Nodes below 4 GiB (they refer to each other through 32-bit references).
    lowtest::LowVector<VxObject> nodes{node(-1.5f, 1.0f, nullptr), node(1.5f, 1.0f, nullptr), node(0, 0, nullptr),
                                       node(0, 0, &green.model)};
    VxObject &jet1 = nodes[0], &jet2 = nodes[1], &flame = nodes[2], &flameQuad = nodes[3];
    flame.child = &flameQuad;
    launcherBase_.sibling = &jet1;
    jet1.sibling = &jet2;
    jet1.pos[1] = jet2.pos[1] = 0.0f;  // under the torso (1 up): the view's centre row
    CharacterModelTable[273].object = &jet1;
    CharacterModelTable[275].object = &jet2;
    CharacterModelTable[283].object = &flame;
    rows_[127].modelSlot = kWalkerGrimboltBody;
    const float unit = 320.0f / std::tan(3.14159265f / 6.0f) / 5.0f;
    auto measure = [&](int* left, int* right, int* height) {
        ClearFrame();
        DisplayWalkerGrimbolt(tasks_[0]);
        DisplayWalkerGrimboltExtras(tasks_[0]);
        const auto frame = Frame();
        *left = CountRow(frame, 240, 0, 320, 0xFF00FF00u, 12);
        *right = CountRow(frame, 240, 320, 640, 0xFF00FF00u, 12);
        const int column = 320 - int(1.5f * unit);
        *height = 0;
        for (int y = 0; y < 480; ++y)
            if (modeltest::Near(WalkerDisplayRgb(Pixel(frame, column, y)), 0x00FF00u, 12)) ++*height;
    };
    int left = 0, right = 0, height = 0;
    walkers_[0]->player.motion.current = 127;
    struct Case {
        uint32_t counter;
        float a, b;
    };
    for (const Case c : {Case{0, 1.25f, 1.0f}, Case{5, 1.0f, 0.85f}, Case{4, 0.7f, 1.05f}}) {
        SCOPED_TRACE(c.counter);
        SessionLogicSteps = c.counter;
        measure(&left, &right, &height);
        EXPECT_NEAR(left, 0.8f * c.a * unit, 2.0f);
        EXPECT_NEAR(right, 0.8f * c.a * unit, 2.0f);
        EXPECT_NEAR(height, 0.8f * c.b * unit, 2.0f);
    }
    walkers_[0]->player.motion.current = 0;  // not hovering: no flames
    measure(&left, &right, &height);
    EXPECT_EQ(left + right, 0);
    CharacterModelTable[273].object = nullptr;
    CharacterModelTable[275].object = nullptr;
    CharacterModelTable[283].object = nullptr;
    launcherBase_.sibling = nullptr;
}

// ---- Third-pass parts, the special glow and the alternatives ----

// The variants a case draws: character kind, body, root, torso, turret base,
// launcher base, canopy, glow and close-attack limb ids.
struct VariantIds {
    const char* name;
    int8_t kind;
    int16_t body, root, torso, turret, launcher, canopy, glow, limb;
};
constexpr VariantIds kScientist = {"scientist's walker", kWalkerIdGrimbolt, 248, 249, 251, 256, 264, 462, 291, 268};
constexpr VariantIds kFirstAlternative = {
    "first alternative", kWalkerKindFerrinAlt, 450, 442, 444, 447, 448, 460, 458, 451};
constexpr VariantIds kSecondAlternative = {
    "second alternative", kWalkerKindGrimboltAlt, 473, 465, 467, 470, 471, 461, 481, 474};

// A quad of half width 0.4 facing the camera: one colour and alpha, or
// white under texture 0 of the current list.
// The model and its chunk lists lie below 4 GiB; the quad is not copied.
struct PartQuad {
    lowtest::LowVector<uint32_t> vwords;
    lowtest::LowVector<uint16_t> pwords;
    lowtest::LowObject<VxChunkModel> modelRecord;
    VxChunkModel& model = *modelRecord;
    PartQuad(uint8_t r, uint8_t g, uint8_t b, uint8_t a, bool textured) {
        const float w = 0.4f;
        vwords = lowtest::ToLow(fixture::VertexChunkList()
                                    .Normals(0, {{{-w, w, 0}, {0, 0, 1}},
                                                 {{-w, -w, 0}, {0, 0, 1}},
                                                 {{w, w, 0}, {0, 0, 1}},
                                                 {{w, -w, 0}, {0, 0, 1}}})
                                    .Finish());
        fixture::PolygonChunkList list;
        list.Material(r, g, b, a);
        if (textured) list.Texture(0, 0x3000).Strips(65, 0, {4}, {{0, 0, 0}, {1, 0, 255}, {2, 255, 0}, {3, 255, 255}});
        else list.Strips(64, 0, {4}, {{0}, {1}, {2}, {3}});
        pwords = lowtest::ToLow(list.Finish());
        model.vlist = reinterpret_cast<int32_t*>(vwords.data());
        model.plist = reinterpret_cast<int16_t*>(pwords.data());
    }
};

VxObject PartNode(float x, float y, float z, void* model) {
    VxObject n{};
    n.flags = kVxNodeNoScale;
    n.model = model;
    n.pos[0] = x;
    n.pos[1] = y;
    n.pos[2] = z;
    n.scl[0] = n.scl[1] = n.scl[2] = 1.0f;
    return n;
}

// The body fixture's tree (body, root, torso with its yellow quad one up,
// sight, launcher base two along X) also under a variant's ids, with a turret
// base half a unit up and one back from the torso.
class WalkerPartsTest : public WalkerBodyTest {
protected:
    void SetUp() override {
        WalkerBodyTest::SetUp();
        if (HasFatalFailure()) return;
        turret_ = PartNode(0, 0.5f, -1.0f, nullptr);
        launcherBase_.sibling = &turret_;
        common_ = std::make_unique<screentest::SolidTexlist>(kCommonColour, 1);
        own_ = std::make_unique<screentest::SolidTexlist>(kOwnColour, 2);
        walkers_[0]->commonTexlist = common_->list();
        walkers_[0]->texlist = own_->list();
    }
    void TearDown() override {
        walkers_[0]->commonTexlist = nullptr;
        walkers_[0]->texlist = nullptr;
        WalkerBodyTest::TearDown();
        common_.reset();
        own_.reset();
    }
    void Use(const VariantIds& v) {
        walkers_[0]->player.kind = v.kind;
        walkers_[0]->player.characterId = v.kind;
        rows_[0].modelSlot = v.body;
        CharacterModelTable[v.body].object = &body_;
        CharacterModelTable[v.root].object = &root_;
        CharacterModelTable[v.torso].object = &torso_;
        CharacterModelTable[v.turret].object = &turret_;
        CharacterModelTable[v.launcher].object = &launcherBase_;
    }
    // The main display (which keeps the node matrices), then the third pass
    // alone on a cleared frame.
    std::vector<uint8_t> ThirdPass(void (*display)(Task*), void (*extras)(Task*)) {
        ClearFrame();
        display(tasks_[0]);
        ClearFrame();
        extras(tasks_[0]);
        return Frame();
    }
    static constexpr uint32_t kCommonColour = 0xFF2060E0u, kOwnColour = 0xFFE04020u;
    std::unique_ptr<screentest::SolidTexlist> common_, own_;
    lowtest::LowObject<VxObject> turretNode_;
    VxObject& turret_ = *turretNode_;
};

using DisplayFn = void (*)(Task*);
struct VariantDisplays {
    const VariantIds* ids;
    DisplayFn display, extras;
};
const VariantDisplays kCanopyVariants[] = {
    {&kScientist, DisplayWalkerGrimbolt, DisplayWalkerGrimboltExtras},
    {&kFirstAlternative, DisplayWalkerFerrinAlt, DisplayWalkerFerrinAltExtras},
    {&kSecondAlternative, DisplayWalkerGrimboltAlt, DisplayWalkerGrimboltAltExtras},
};

// The canopy (462, 460 or 461 by variant) is drawn in the third pass with the
// common walker list: a quad under texture 0 at the root shows the common
// list's colour, not the variant's own list's. It is hidden while the walker
// blinks and in another player's time stop. The fox pilot's walker has none:
// 462 in its tables draws nothing for it.
TEST_F(WalkerPartsTest, CanopyDrawsWithTheCommonList) {
    PartQuad canopyQuad(255, 255, 255, 255, true);
    lowtest::LowObject<VxObject> canopyNode(PartNode(0, 0, 0, &canopyQuad.model));
    VxObject& canopy = *canopyNode;
    // The root is at the body's place (0, -1, 0), 110.85 pixels a unit below
    // the centre: the quad there spans rows 307 to 395.
    auto probe = [&](const std::vector<uint8_t>& frame) { return WalkerDisplayRgb(Pixel(frame, 320, 240 + 111)); };
    for (const VariantDisplays& v : kCanopyVariants) {
        SCOPED_TRACE(v.ids->name);
        Use(*v.ids);
        CharacterModelTable[v.ids->canopy].object = &canopy;
        ObjectWork* o = tasks_[0]->objectWork;
        const auto shown = ThirdPass(v.display, v.extras);
        EXPECT_TRUE(modeltest::Near(probe(shown), WalkerDisplayRgb(kCommonColour), 12)) << std::hex << probe(shown);
        PlayerImmunityTimer(o) = 2;  // blinking
        EXPECT_EQ(probe(ThirdPass(v.display, v.extras)), 0u);
        PlayerImmunityTimer(o) = 0;
        TimeStopOwner = 2;  // the other player's
        EXPECT_EQ(probe(ThirdPass(v.display, v.extras)), 0u);
        TimeStopOwner = 0;
        CharacterModelTable[v.ids->canopy].object = nullptr;
    }
    // The fox pilot's walker: its tables draw no canopy even where 462 is.
    walkers_[0]->player.kind = kWalkerIdFerrin;
    walkers_[0]->player.characterId = kWalkerIdFerrin;
    CharacterModelTable[294].object = &root_;
    CharacterModelTable[462].object = &canopy;
    CharacterModelTable[460].object = &canopy;
    CharacterModelTable[461].object = &canopy;
    rows_[0].modelSlot = 293;
    CharacterModelTable[293].object = &body_;
    EXPECT_EQ(probe(ThirdPass(DisplayWalkerFerrin, DisplayWalkerFerrinExtras)), 0u);
}

// With the bazooka and a heavy gun angle between 1 and 0x7FFF, the third pass
// draws the muzzle flash at the launcher base pushed back along X by
// 1 - cos(angle): models 281 and 279 on odd frame counters, 282 and 280 on
// even ones. The flash quads sit 3 before the launcher base (which is at
// world x 2), 0.6 above and below the view's centre: at angle 0x4000 the
// flash's x is 2 - 3 + 1 = 0 (column 320); at 0x2000, 1 - cos 45 degrees
// = 0.2929 puts it at -0.7071 (320 - 78.4); at 0x6000 at +0.7071.
TEST_F(WalkerPartsTest, BazookaMuzzleFlashAlternatesItsModelsAndRecoils) {
    modeltest::ColourQuad red(255, 0, 0), green(0, 255, 0), blue(0, 0, 255), white(255, 255, 255);
    lowtest::LowVector<VxObject> flashes{PartNode(-3, 0.6f, 0, &red.model), PartNode(-3, -0.6f, 0, &green.model),
                                         PartNode(-3, 0.6f, 0, &blue.model), PartNode(-3, -0.6f, 0, &white.model)};
    VxObject &flash281 = flashes[0], &flash279 = flashes[1], &flash282 = flashes[2], &flash280 = flashes[3];
    CharacterModelTable[281].object = &flash281;
    CharacterModelTable[279].object = &flash279;
    CharacterModelTable[282].object = &flash282;
    CharacterModelTable[280].object = &flash280;
    const float unit = 320.0f / std::tan(3.14159265f / 6.0f) / 5.0f;
    const int upper = 240 - int(0.6f * unit), lower = 240 + int(0.6f * unit);
    struct Case {
        uint32_t upgrades;
        int32_t angle;
        uint32_t counter;
        uint32_t top, bottom;  // 0: nothing
        float x;               // the flash's world x
    };
    const uint32_t bazooka = kPlayerUpgradeScientistWalkerBazooka;
    const float r = 0.70710678f;
    for (const Case c :
         {Case{bazooka, 0x4000, 1, 0xFF0000u, 0x00FF00u, 0.0f}, Case{bazooka, 0x4000, 2, 0x0000FFu, 0xFFFFFFu, 0.0f},
          Case{bazooka, 0x2000, 7, 0xFF0000u, 0x00FF00u, -r}, Case{bazooka, 0x6000, 8, 0x0000FFu, 0xFFFFFFu, r},
          Case{bazooka, 1, 3, 0xFF0000u, 0x00FF00u, -1.0f}, Case{bazooka, 0x7FFF, 3, 0xFF0000u, 0x00FF00u, 1.0f},
          Case{bazooka, 0, 1, 0, 0, 0.0f}, Case{bazooka, 0x8000, 1, 0, 0, 0.0f}, Case{0, 0x4000, 1, 0, 0, 0.0f}}) {
        SCOPED_TRACE(std::to_string(c.angle) + " at " + std::to_string(c.counter));
        walkers_[0]->player.upgrades = c.upgrades;
        walkers_[0]->heavyGunAngle = c.angle;
        SessionLogicSteps = c.counter;
        const auto frame = ThirdPass(DisplayWalkerGrimbolt, DisplayWalkerGrimboltExtras);
        for (const auto& [row, colour] : std::vector<std::pair<int, uint32_t>>{{upper, c.top}, {lower, c.bottom}}) {
            SCOPED_TRACE(row);
            const std::pair<int, int> span = colour != 0 ? Span(frame, row, colour) : std::pair<int, int>{-1, -1};
            if (colour == 0) {
                for (const uint32_t any : {0xFF0000u, 0x00FF00u, 0x0000FFu, 0xFFFFFFu})
                    EXPECT_EQ(CountRow(frame, row, 0, 640, any), 0);
                continue;
            }
            ASSERT_GE(span.first, 0);
            EXPECT_NEAR((span.first + span.second) / 2.0f, 320.0f + c.x * unit, 2.0f);
            EXPECT_NEAR(span.second - span.first + 1, 0.8f * unit, 2.0f);
        }
    }
    for (int id : {279, 280, 281, 282}) CharacterModelTable[id].object = nullptr;
}

// While the special glow is above 0 the glow model is drawn at the torso with
// the colour offset (glow, 1, 1, 1) added to its material: its colour turns
// white and its alpha (0 in this model) becomes the glow, drawn translucent
// below 1.0. Over the torso's yellow quad: at 1.0 white, at 0.5 half white
// over yellow (255, 255, 128), at 0.25 (255, 255, 64), at 0 nothing (yellow).
// Each variant draws its own glow model (291, 458, 481).
TEST_F(WalkerPartsTest, SpecialGlowTurnsItsModelWhiteWithTheGlowAsAlpha) {
    PartQuad glowQuad(0, 0, 255, 0, false);
    lowtest::LowObject<VxObject> glowNode(PartNode(0, 0, 1.0f, &glowQuad.model));  // in front of the torso's quad
    VxObject& glow = *glowNode;
    struct Case {
        float glow;
        uint32_t rgb;
    };
    for (const VariantDisplays& v : kCanopyVariants) {
        SCOPED_TRACE(v.ids->name);
        Use(*v.ids);
        CharacterModelTable[v.ids->glow].object = &glow;
        for (const Case c :
             {Case{1.0f, 0xFFFFFFu}, Case{0.5f, 0xFFFF80u}, Case{0.25f, 0xFFFF40u}, Case{0.0f, 0xFFFF00u}}) {
            SCOPED_TRACE(c.glow);
            walkers_[0]->specialGlow = c.glow;
            ClearFrame();
            v.display(tasks_[0]);
            const auto frame = Frame();
            EXPECT_TRUE(modeltest::Near(WalkerDisplayRgb(Pixel(frame, 320, 240)), c.rgb, 6))
                << std::hex << Pixel(frame, 320, 240);
        }
        walkers_[0]->specialGlow = 0.0f;
        CharacterModelTable[v.ids->glow].object = nullptr;
    }
}

// The alternatives have no gun chain: their turret base gives the homing
// muzzle, the gun direction (its -X), the gun up (its -Y) and the beam muzzle
// (10 along its -X), their launcher base the bullet muzzle and direction.
// Their bodies draw with the hook of their own ids, and the close-attack limb
// (451, 474) is drawn from the root while the requested motion is 180, not
// while it is the scientist's 128.
TEST_F(WalkerPartsTest, AlternativesTakeTheirPointsFromTurretAndLauncherBases) {
    const struct {
        const VariantIds* ids;
        DisplayFn display;
    } cases[] = {{&kFirstAlternative, DisplayWalkerFerrinAlt}, {&kSecondAlternative, DisplayWalkerGrimboltAlt}};
    auto expectNear = [](const VxVector& v, float x, float y, float z) {
        EXPECT_NEAR(v.x, x, 1e-3f);
        EXPECT_NEAR(v.y, y, 1e-3f);
        EXPECT_NEAR(v.z, z, 1e-3f);
    };
    modeltest::ColourQuad magenta(255, 0, 255);
    lowtest::LowObject<VxObject> limbNode(PartNode(-1.5f, 1.0f, 0, &magenta.model));
    VxObject& limb = *limbNode;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ids->name);
        Use(*c.ids);
        CharacterModelTable[c.ids->limb].object = &limb;
        WalkerWork* w = walkers_[0];
        for (int i = 0; i <= kWalkerBulletDirection; ++i) WalkerPoint(w, i) = {0.0f, 0.0f, 0.0f};
        w->gunUp = {0.0f, 0.0f, 0.0f};
        ObjectWork* o = tasks_[0]->objectWork;
        o->pos = {0.0f, -1.0f, 0.0f};
        ClearFrame();
        c.display(tasks_[0]);
        const auto frame = Frame();
        int yellow = 0;
        for (int y = 200; y < 280; ++y) yellow += CountRow(frame, y, 280, 360, 0xFFFFFF00u, 12);
        EXPECT_GT(yellow, 100) << "the body";
        EXPECT_EQ(CountRow(frame, 240, 0, 640, 0xFFFF00FFu, 12), 0) << "no limb outside the close attack";
        // Torso at (0, 0, 0); turret base (0, 0.5, -1); launcher base (2, 0, 0).
        expectNear(WalkerPoint(w, kWalkerHomingMuzzle), 0.0f, 0.5f, -1.0f);
        expectNear(WalkerPoint(w, kWalkerGunDirection), -1.0f, 0.0f, 0.0f);
        expectNear(w->gunUp, 0.0f, -1.0f, 0.0f);
        expectNear(WalkerPoint(w, kWalkerBeamMuzzle), -10.0f, 0.5f, -1.0f);
        expectNear(WalkerPoint(w, kWalkerBeamDirection), -1.0f, 0.0f, 0.0f);
        expectNear(WalkerPoint(w, kWalkerBulletMuzzle), 2.0f, 0.0f, 0.0f);
        expectNear(WalkerPoint(w, kWalkerBulletDirection), -1.0f, 0.0f, 0.0f);
        expectNear(WalkerPoint(w, kWalkerBodyCentre), 0.0f, 0.0f, 0.0f);
        expectNear(WalkerPoint(w, kWalkerRootPoint), 0.0f, -1.0f, 0.0f);
        // The close attack: the limb 1.5 left of the root, one up (the
        // view's centre row).
        for (const int16_t requested : {int16_t(180), int16_t(128)}) {
            SCOPED_TRACE(requested);
            w->player.motion.requested = requested;
            ClearFrame();
            c.display(tasks_[0]);
            const auto attack = Frame();
            const int seen = CountRow(attack, 240, 0, 320, 0xFFFF00FFu, 12);
            if (requested == 180) EXPECT_NEAR(seen, 88.7f, 2.0f);
            else EXPECT_EQ(seen, 0);
        }
        w->player.motion.requested = 0;
        CharacterModelTable[c.ids->limb].object = nullptr;
    }
}

// ---- Lock cursors and homing shots ----

class WalkerLockDisplayTest : public WalkerDisplayTest {
protected:
    void SetUp() override {
        WalkerDisplayTest::SetUp();
        if (HasFatalFailure()) return;
        // Player 0 is a walker whose common list ("WALKTEX") holds one red
        // texture: entry 0, the cursor.
        tasks_[0]->exec = GrimboltWalker;  // never run here: it marks the task as a walker
        PlayerTasks[0] = tasks_[0];
        PlayerWorks[0] = &walkers_[0]->player;
        walkTex_ = std::make_unique<screentest::SolidTexlist>(0xFFFF0000u, 1);
        walkers_[0]->commonTexlist = walkTex_->list();
        marker_ = CreateChildTask(kTaskWorkObject, WalkerLockExec, tasks_[0]);
        ASSERT_NE(marker_, nullptr);
        marker_->userWork = reinterpret_cast<TaskUserWork*>(&lock_);
        lock_.player = 0;
        lock_.targetPoint = {0.0f, 0.0f, -95.0f};  // 100 in front of the camera: the screen's centre
    }
    void TearDown() override {
        if (marker_ != nullptr) marker_->userWork = nullptr;
        PlayerTasks[0] = nullptr;
        PlayerWorks[0] = nullptr;
        walkers_[0]->commonTexlist = nullptr;
        WalkerDisplayTest::TearDown();
        walkTex_.reset();
    }
    // The width of the colour's run on row y (0 when absent).
    int Width(const std::vector<uint8_t>& frame, int y, uint32_t argb, int tolerance = 12) const {
        int first = -1, last = -1;
        for (int x = 0; x < 640; ++x)
            if (modeltest::Near(WalkerDisplayRgb(Pixel(frame, x, y)), WalkerDisplayRgb(argb), tolerance)) {
                if (first < 0) first = x;
                last = x;
            }
        return first < 0 ? 0 : last - first + 1;
    }
    std::unique_ptr<screentest::SolidTexlist> walkTex_;
    Task* marker_ = nullptr;
    WalkerLock lock_{};
};

// A new cursor (32 x 32) pops up at three times its size in cursor frame 1
// and shrinks back: 2.0, 1.7, 1.4, 1.2, 1.1 and its own size from frame 7.
TEST_F(WalkerLockDisplayTest, NewCursorPopsUpThreeTimesItsSize) {
    const float scale[8] = {1.0f, 3.0f, 2.0f, 1.7f, 1.4f, 1.2f, 1.1f, 1.0f};
    for (int16_t frame = 0; frame <= 7; ++frame) {
        SCOPED_TRACE(frame);
        lock_.cursorFrame = frame;
        ClearFrame();
        DisplayWalkerLockCursor(marker_);
        const auto image = Frame();
        EXPECT_NEAR(Width(image, 240, 0xFFFF0000u), 32.0f * scale[frame], 1.5f);
        // Centred on the target's point.
        EXPECT_TRUE(modeltest::Near(WalkerDisplayRgb(Pixel(image, 320, 240)), 0xFF0000u, 12));
    }
}

// The cursor is a HUD item: hidden without the HUD, in the stage's first five
// steps, in a time stop, without the walker's common list and for a target
// behind the camera.
TEST_F(WalkerLockDisplayTest, CursorDrawsOnlyWhereItIsSeen) {
    lock_.cursorFrame = 7;
    auto drawn = [&] {
        ClearFrame();
        DisplayWalkerLockCursor(marker_);
        return Width(Frame(), 240, 0xFFFF0000u);
    };
    ASSERT_NEAR(drawn(), 32, 1);
    HudVisible = 0;
    EXPECT_EQ(drawn(), 0);
    HudVisible = 1;
    SessionLogicSteps = 4;
    EXPECT_EQ(drawn(), 0);
    SessionLogicSteps = 5;
    EXPECT_NEAR(drawn(), 32, 1);
    TimeStopOwner = 1;
    EXPECT_EQ(drawn(), 0);
    TimeStopOwner = 0;
    lock_.targetPoint = {0.0f, 0.0f, 20.0f};  // behind the camera at z 5
    EXPECT_EQ(drawn(), 0);
    lock_.targetPoint = {0.0f, 0.0f, -95.0f};
    walkers_[0]->commonTexlist = nullptr;
    EXPECT_EQ(drawn(), 0);
}

// A homing shot is a 32 x 32 square facing the camera, drawn additively:
// 200 in front of the camera it spans 32 / 200 x 320 / tan 30 degrees = 88.7
// pixels. Its texture (3) lies past the end of this one-entry list, so it
// draws untextured (white) instead of reading past the list.
TEST_F(WalkerLockDisplayTest, HomingShotFacesTheCameraAndDrawsUntexturedPastAShortList) {
    marker_->display = DisplayWalkerHomingShot;
    marker_->exec = WalkerHomingShotExec;
    marker_->objectWork->pos = {0.0f, 0.0f, -195.0f};
    lock_.targetPoint = {0.0f, 0.0f, 20.0f};  // its cursor behind the camera: not drawn
    const float expected = 32.0f / 200.0f * 320.0f / std::tan(3.14159265f / 6.0f);
    ClearFrame();
    DisplayWalkerHomingShot(marker_);
    const auto image = Frame();
    EXPECT_NEAR(Width(image, 240, 0xFFFFFFFFu), expected, 2.0f);
    EXPECT_EQ(Width(image, 240, 0xFFFF0000u, 3), 0);
    int column = 0;
    for (int y = 0; y < 480; ++y)
        if (modeltest::Near(WalkerDisplayRgb(Pixel(image, 320, y)), 0xFFFFFFu, 12)) ++column;
    EXPECT_NEAR(column, expected, 2.0f);
    // Additive: drawn over grey it brightens to white; the blend is put back
    // afterwards, so a second shot draws the same.
    DisplayWalkerHomingShot(marker_);
    EXPECT_NEAR(Width(Frame(), 240, 0xFFFFFFFFu), expected, 2.0f);
    // A list of four entries: entry 3 (green) is the shot's picture; with the
    // power gun the shot takes entry 51, past the end: untextured again.
    screentest::SolidTexlist green(0xFF00FF00u, 2);
    lowtest::LowVector<VxTexName> names{walkTex_->list()->textures[0], walkTex_->list()->textures[0],
                                        walkTex_->list()->textures[0], green.list()->textures[0]};
    VxTexlist four{names.data(), 4};
    walkers_[0]->commonTexlist = &four;
    ClearFrame();
    DisplayWalkerHomingShot(marker_);
    auto picture = Frame();
    EXPECT_NEAR(Width(picture, 240, 0xFF00FF00u), expected, 2.0f);
    EXPECT_EQ(Width(picture, 240, 0xFFFF0000u, 3), 0);
    walkers_[0]->player.upgrades = kPlayerUpgradeScientistWalkerPowerGun;
    ClearFrame();
    DisplayWalkerHomingShot(marker_);
    picture = Frame();
    EXPECT_NEAR(Width(picture, 240, 0xFFFFFFFFu), expected, 2.0f);
    EXPECT_EQ(Width(picture, 240, 0xFF00FF00u, 3), 0);
    walkers_[0]->commonTexlist = walkTex_->list();
}

// With a valid target the lock tag follows 32 pixels to the right of the
// cursor (26 x 26, centred at x 352 at frame 7); in this one-entry list the
// tag's texture (1) lies past the end, so it is drawn as an untextured white
// square. A target whose first shape carries flag 0x800000 shows no tag.
TEST_F(WalkerLockDisplayTest, TagFollowsAValidTargetAndDrawsUntexturedPastAShortList) {
    Task* target = CreateTaskWithWorks(kTaskWorkObject, 2, WalkerLockExec, "target");
    ASSERT_NE(target, nullptr);
    const CollisionShape shape{0, 0, 0x70, 0, 0, {0.0f, 0.0f, 0.0f}, 5.0f, 0.0f, 0.0f, 0, 0, 0};
    ASSERT_GE(CollisionInit(target, &shape, 1, 2), 0);
    ASSERT_NE(target->objectWork->collision, nullptr);
    lock_.target = target;
    lock_.cursorFrame = 7;
    VxTexlist* digits = HudDigitTexlist;
    HudDigitTexlist = nullptr;  // the number left out: the tag alone beside the cursor
    ClearFrame();
    DisplayWalkerLockCursor(marker_);
    auto image = Frame();
    int first = -1, white = 0;
    for (int x = 0; x < 640; ++x)
        if (modeltest::Near(WalkerDisplayRgb(Pixel(image, x, 240)), 0xFFFFFFu, 12)) {
            if (first < 0) first = x;
            ++white;
        }
    EXPECT_NEAR(white, 26, 1);
    EXPECT_NEAR(first, 352 - 13, 1);
    EXPECT_NEAR(Width(image, 240, 0xFFFF0000u), 32, 1);
    target->objectWork->collision->shapes[0].flags |= 0x800000u;
    ClearFrame();
    DisplayWalkerLockCursor(marker_);
    image = Frame();
    EXPECT_EQ(Width(image, 240, 0xFFFFFFFFu), 0);
    EXPECT_NEAR(Width(image, 240, 0xFFFF0000u), 32, 1);
    HudDigitTexlist = digits;
    lock_.target = nullptr;
}

// The lock number is 1 + the valid markers before this one in its list; from
// 10 up it shows two digits 24 pixels apart. The newest valid lock's number
// is tinted red (colour offset (1, 2, 0, 0)), the others white ((1, 2, 2, 2)).
// Here the cursor is red, the tag blue and every digit white: at frame 7 the
// digits are 26 wide from x 355 (one digit) or 355 to 405 (two).
TEST_F(WalkerLockDisplayTest, LockNumbersCountValidMarkersAndTintTheNewest) {
    Task* target = CreateTaskWithWorks(kTaskWorkObject, 2, WalkerLockExec, "target");
    Task* gone = CreateTaskWithWorks(kTaskWorkObject, 2, WalkerLockExec, "invalid target");
    ASSERT_NE(target, nullptr);
    ASSERT_NE(gone, nullptr);
    const CollisionShape valid{0, 0, 0x70, 0, 0, {0.0f, 0.0f, 0.0f}, 5.0f, 0.0f, 0.0f, 0, 0, 0};
    CollisionShape invalid = valid;
    invalid.flags = 0x800000u;
    ASSERT_GE(CollisionInit(target, &valid, 1, 2), 0);
    ASSERT_GE(CollisionInit(gone, &invalid, 1, 2), 0);
    screentest::SolidTexlist blue(0xFF0000FFu, 4), white(0xFFFFFFFFu, 5);
    lowtest::LowVector<VxTexName> walkNames{walkTex_->list()->textures[0], blue.list()->textures[0]};
    VxTexlist walkTex{walkNames.data(), 2};
    walkers_[0]->commonTexlist = &walkTex;
    lowtest::LowVector<VxTexName> digitNames(10, white.list()->textures[0]);
    VxTexlist digits{digitNames.data(), 10};
    VxTexlist* savedDigits = HudDigitTexlist;
    HudDigitTexlist = &digits;
    constexpr int kMarkers = 11;
    Task* markers[kMarkers];
    WalkerLock locks[kMarkers]{};
    for (int i = 0; i < kMarkers; ++i) {
        markers[i] = CreateChildTask(kTaskWorkObject, WalkerLockExec, tasks_[0]);
        ASSERT_NE(markers[i], nullptr);
        markers[i]->userWork = reinterpret_cast<TaskUserWork*>(&locks[i]);
        locks[i].targetPoint = {0.0f, 0.0f, -95.0f};
        locks[i].cursorFrame = 7;
        locks[i].target = target;
    }
    for (int i = 0; i < kMarkers; ++i) {
        locks[i].previous = i > 0 ? markers[i - 1] : nullptr;
        locks[i].next = i + 1 < kMarkers ? markers[i + 1] : nullptr;
    }
    locks[4].target = gone;   // not counted
    locks[10].target = gone;  // the last in the list, but not valid: marker 9 is the newest
    struct Span {
        int first = -1, last = -1;
    };
    auto digitSpan = [&](int marker, uint32_t rgb) {
        ClearFrame();
        DisplayWalkerLockCursor(markers[marker]);
        const auto image = Frame();
        Span span;
        for (int x = 337; x < 640; ++x)  // right of the red cursor (304-335)
            if (modeltest::Near(WalkerDisplayRgb(Pixel(image, x, 240)), rgb, 12)) {
                if (span.first < 0) span.first = x;
                span.last = x;
            }
        return span;
    };
    // Marker 0: number 1, one white digit.
    Span s0 = digitSpan(0, 0xFEFEFEu);
    EXPECT_NEAR(s0.first, 355, 1);
    EXPECT_NEAR(s0.last, 380, 1);
    EXPECT_EQ(digitSpan(0, 0xFE0000u).first, -1);
    // Marker 9: number 9 (marker 4 is not counted), the newest: one red digit.
    Span s9 = digitSpan(9, 0xFE0000u);
    EXPECT_NEAR(s9.first, 355, 1);
    EXPECT_NEAR(s9.last, 380, 1);
    EXPECT_EQ(digitSpan(9, 0xFEFEFEu).first, -1);
    // With marker 4 valid again marker 9 is the tenth: two red digits.
    locks[4].target = target;
    Span s10 = digitSpan(9, 0xFE0000u);
    EXPECT_NEAR(s10.first, 355, 1);
    EXPECT_NEAR(s10.last, 404, 1);
    // A marker whose own target is not valid shows the cursor alone.
    EXPECT_EQ(digitSpan(10, 0x0000FFu).first, -1);
    EXPECT_EQ(digitSpan(10, 0xFEFEFEu).first, -1);
    for (Task* m : markers) m->userWork = nullptr;
    HudDigitTexlist = savedDigits;
    walkers_[0]->commonTexlist = walkTex_->list();
}

// ---- Over the sample tree's walker files ----

// The scientist's walker loaded from the sample files: a body tree (upright
// panels of colour (200, 200, 40), 20 tall) with one child node per role,
// and the gun (262, barrels 257 and 259) and launcher (266, muzzle 265) as
// trees of their own. The files place the turret base at (0, 18, 0), the
// launcher base at (-2, 20, 4), barrel 257 at (-4, 0, 0) in the gun, the
// muzzle at (-3, 0, 0) in the launcher, and the sight at (-4, 18, 0) turned a
// quarter turn so that its aim line looks along the walker's heading (-X).
class WalkerSampleDrawTest : public modeltest::ModelScene {
protected:
    void SetUp() override {
        ModelScene::SetUp();
        if (HasFatalFailure()) return;
        std::string error;
        ASSERT_TRUE(fixture::WriteSampleWalkerFiles("resource/gd_PC", &error)) << error;
        chartest::BeginCharacterStage();
        CurrentStage = 10;
        TwoPlayerMode = 0;
        TimeStopOwner = 0;
        task_ = LoadWalkerGrimbolt(0);
        ASSERT_NE(task_, nullptr);
        walker_ = WalkerOf(task_);
        ASSERT_NE(walker_, nullptr);
        o_ = task_->objectWork;
        o_->ang = {0, 0x8000, 0};
        o_->scale = {1.0f, 1.0f, 1.0f};
        o_->pos = {3.0f, -10.0f, -60.0f};
    }
    void TearDown() override {
        FreeAllTasks();
        for (int p = 0; p < kPlayerSlotCount; ++p) ReleasePlayerWork(p);
        FreePlayerCommon();
        SweepDeferredFree(1);
        ResetPointLights();
        vxReleaseAllTextures();
        ModelScene::TearDown();
    }
    Task* task_ = nullptr;
    WalkerWork* walker_ = nullptr;
    ObjectWork* o_ = nullptr;
};

// One display draws the body and leaves the muzzles where the files put their
// nodes: the next shot starts at the bullet muzzle, not at the origin. The
// walker faces its heading unturned (Y angle 0x8000).
TEST_F(WalkerSampleDrawTest, OneDisplayLeavesTheMuzzlesAtTheirNodes) {
    ClearFrame();
    DisplayWalkerGrimbolt(task_);
    const auto frame = Frame();
    int body = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            if (modeltest::Near(WalkerDisplayRgb(Pixel(frame, x, y)), 0xC8C828u, 16)) ++body;
    EXPECT_GT(body, 1000);
    auto expectAt = [&](int row, float x, float y, float z) {
        const VxVector& v = WalkerPoint(walker_, row);
        EXPECT_NEAR(v.x, o_->pos.x + x, 1e-3f) << row;
        EXPECT_NEAR(v.y, o_->pos.y + y, 1e-3f) << row;
        EXPECT_NEAR(v.z, o_->pos.z + z, 1e-3f) << row;
    };
    expectAt(kWalkerBulletMuzzle, -5.0f, 20.0f, 4.0f);
    // The gun's first node is stretched 3.0 along X (no recoil): barrel 257
    // lands at 3 x -4 from the turret base.
    expectAt(kWalkerHomingMuzzle, -12.0f, 18.0f, 0.0f);
    expectAt(kWalkerSightOrigin, -4.0f, 18.0f, 0.0f);
    const VxVector& aim = WalkerPoint(walker_, kWalkerAimLine);
    EXPECT_NEAR(aim.x, -800.0f, 1e-2f);
    EXPECT_NEAR(aim.y, 0.0f, 1e-2f);
    EXPECT_NEAR(aim.z, 0.0f, 1e-2f);
    // With the gun half-recoiled (recoil angle 0x4000: cos 0) the stretch is
    // 3.0 - 0.5 = 2.5.
    walker_->recoilAngle = 0x4000;
    DisplayWalkerGrimbolt(task_);
    expectAt(kWalkerHomingMuzzle, -10.0f, 18.0f, 0.0f);
}

// The shade pass registers the walker's shade as one point light of range 50
// at its position, and none in another player's time stop.
TEST_F(WalkerSampleDrawTest, ShadeAddsOnePointLightOfRange50) {
    ASSERT_NE(walker_->player.draw.shadeTarget, nullptr);
    ResetPointLights();
    DisplayWalkerShade(task_);
    ASSERT_EQ(PointLightCount, 1);
    EXPECT_FLOAT_EQ(PointLights[0].range, 50.0f);
    EXPECT_EQ(PointLights[0].matrix, &walker_->player.draw.shadeMatrix);
    ResetPointLights();
    TimeStopOwner = 2;
    DisplayWalkerShade(task_);
    EXPECT_EQ(PointLightCount, 0);
    TimeStopOwner = 0;
}

// The shade's light goes with the walker's work (its texture and matrix are
// freed with it), before the next frame's display empties the list: a light
// of another owner placed after it stays, and a model drawn near both binds
// only that one.
TEST_F(WalkerSampleDrawTest, TheShadeLightGoesWithTheWalkersWork) {
    ResetPointLights();
    DisplayWalkerShade(task_);
    ASSERT_EQ(PointLightCount, 1);
    VxMatrix other;
    vxIdentityMatrix(&other);
    VxTexBinding otherBinding{};
    const VxVector at = o_->pos;
    ASSERT_NE(AddPointLight(&at, 1, 50.0f, &otherBinding, nullptr, &other), nullptr);
    FreeTask(task_);
    SweepDeferredFree(1);
    ReleasePlayerWork(0);
    task_ = nullptr;
    o_ = nullptr;
    walker_ = nullptr;
    ASSERT_EQ(PointLightCount, 1);
    EXPECT_EQ(PointLights[0].matrix, &other);
    EnableNearPointLights(&at, 1.0f);
    EXPECT_EQ(SelectedPointLightCount, 1);
    if (SelectedPointLightCount == 1) EXPECT_EQ(SelectedPointLights[0].matrix, &other);
    DisablePointLights();
}

}  // namespace
