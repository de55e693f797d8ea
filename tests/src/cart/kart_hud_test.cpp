// The kart HUD and background drawn off-screen: the time limit's seconds and
// digits, the blank marks of an unrecorded time, the rank suffixes, the lap
// counter's cap, the story, one- and two-player layouts at their places, the
// memory course's hidden best time, the time-extension banner on a 4:3
// screen, the backdrop's colour cycle and its working copy of a grid that is
// not square, and the distant view. Texture 18 of `texlist_course` is the
// sample tree's atlas, each HUD frame in a colour of its own, so a probe
// tells which frame lies under a pixel.
#include "src/cart/kart_hud.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "port/qtx_datadll.h"
#include "port/shell_state.h"
#include "port/vx_chunk.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/camera/camera.h"
#include "src/cart/kart.h"
#include "src/cart/kart_drive.h"
#include "src/cart/kart_mode.h"
#include "src/cart/kart_race.h"
#include "src/frontend/advertise.h"
#include "src/frontend/hud.h"
#include "src/frontend/hud_windows.h"
#include "src/kernel/hud_state.h"
#include "src/kernel/memory.h"
#include "src/kernel/save_record.h"
#include "src/kernel/screen_viewport.h"
#include "src/kernel/stage_hooks.h"
#include "src/kernel/task.h"
#include "src/kernel/texture.h"
#include "src/kernel/world_freeze.h"
#include "tests/support/low_object.h"
#include "tests/support/object_kernel_hooks.h"
#include "tests/support/resource_tree.h"
#include "tests/support/screen_scene.h"
#include "tools/fixture/model_writer.h"
#include "tools/fixture/module_model_writers.h"
#include "tools/fixture/pe_writer.h"
#include "tools/fixture/sample_kart.h"
#include "tools/fixture/sample_kart_hud.h"
#include "tools/fixture/sample_stage_files.h"

namespace {

// Static: the texture records are referred to through 32-bit references.
VxTexTableEntry gHudTextureTable[kVxTextureTableSize];
VxTexInfo gHudTexturePool[kVxTextureTableSize];

// A kart the test owns behind a task (its user work).
struct HudTestKart {
    Task* task = nullptr;
    KartWork work{};
};

class KartHudTest : public screentest::ScreenScene {
protected:
    void SetUp() override {
        ScreenScene::SetUp();
        if (HasFatalFailure()) return;
        InstallAllocatorTable();
        hooks_.Install();
        FreeAllTasks();
        SweepDeferredFree(1);
        vxInitTextureTable(gHudTextureTable);
        vxInitTextureInfoPool(gHudTexturePool);
        vxLoadedTextureCount = 0;
        tree_ = std::make_unique<testtree::ResourceTree>();
        fixture::PeDataModuleBuilder b;
        b.Export("texlist_course",
                 fixture::AddTexlist(b, fixture::NumberedNames("kcourse_", fixture::kSampleCourseTextures)));
        tree_->WriteData("DLL/Win32/Data_DLL.dll", b.Build());
        tree_->WriteData("prs/course.pak", fixture::SampleKartCoursePack());
        ASSERT_EQ(LoadDataModule(), 1);
        course_ = static_cast<VxTexlist*>(QTX_GetDataDllSymbol("texlist_course"));
        ASSERT_NE(course_, nullptr);
        ASSERT_GT(LoadTexlistFile("course", course_), 0);
        savedDigits_ = HudDigitTexlist;
        // The number records step by the digit list's width: the course list
        // stands in (its textures 0-9 as the digits).
        HudDigitTexlist = course_;
        KartMode = KartModeGlobals{};
        KartMode.playerCount = 1;
        KartMode.courseType = 2;
        KartRace = KartRaceGlobals{};
        for (auto& player : KartRace.lapTimes)
            for (auto& lap : player) lap[0] = -1;
        KartHudBestTime[0] = -1;
        KartBoostReady[0] = KartBoostReady[1] = 0;
        for (StageHook& h : StageHooks) h = nullptr;
        ResetKartHudHooks();
        StageHooks[4] = reinterpret_cast<StageHook>(&GetKartWindowPicture);
        StageHooks[5] = reinterpret_cast<StageHook>(&GetKartNumberMark);
        HudMargin = 40.0f;
        HudDigitOffset = kHudDigitOffset;
        savedCamera_ = CameraCurrent;
        CameraCurrent = -1;
        savedPath_ = KartCoursePath;
        savedCounter_ = StageFrameCounter;
    }
    void TearDown() override {
        for (auto& k : karts_)
            if (k->task != nullptr) k->task->userWork = nullptr;
        FreeAllTasks();
        SweepDeferredFree(1);
        ReleaseKartBackground();
        KartDistantViewModel = nullptr;
        KartBackdropModel = nullptr;
        HudDigitTexlist = savedDigits_;
        ReleaseHudTexts();
        for (StageHook& h : StageHooks) h = nullptr;
        if (course_ != nullptr) vxReleaseTexlist(course_);
        vxReleaseAllTextures();
        ReleaseDataModule();
        tree_.reset();
        KartMode = KartModeGlobals{};
        KartMode.firstExec = 1;
        KartRace = KartRaceGlobals{};
        CameraCurrent = savedCamera_;
        KartCoursePath = savedPath_;
        StageFrameCounter = savedCounter_;
        ScreenWidth = 640.0f;
        ScreenHeight = 480.0f;
        HudMargin = 40.0f;
        hooks_.Restore();
        ScreenScene::TearDown();
    }
    HudTestKart& Kart(int slot, int rank, int bestLaps) {
        karts_.push_back(std::make_unique<HudTestKart>());
        HudTestKart& k = *karts_.back();
        k.task = CreateTaskWithWorks(kTaskWorkObject, 2, EmptyFunction, "kart");
        k.task->userWork = reinterpret_cast<TaskUserWork*>(&k.work);
        k.work.spawn.player = 1;
        k.work.spawn.slot = k.work.slot = slot;
        k.work.rank = rank;
        k.work.bestLaps = bestLaps;
        KartMode.karts[slot] = k.task;
        return k;
    }
    // One HUD frame: the viewport over the whole screen, cleared, the HUD.
    std::vector<uint8_t> DrawHud() {
        ResetScreenViewport();
        ClearFrame();
        HudMargin = 40.0f;  // as the ring counter of the frame before leaves it
        DrawKartLayout(nullptr);
        return Frame();
    }
    // The HUD frame whose colour a pixel shows, or -1 (black or no frame's).
    static int FrameAt(uint32_t p) {
        if ((p & 0x00FFFFFFu) == 0) return -1;
        for (int f = 0; f < kKartHudFrames; ++f)
            if (screentest::NearColor(p | 0xFF000000u, fixture::SampleKartHudFrameColour(f), 12)) return f;
        return -2;
    }
    int At(const std::vector<uint8_t>& frame, int x, int y) const { return FrameAt(Pixel(frame, x, y)); }

    std::unique_ptr<testtree::ResourceTree> tree_;
    VxTexlist* savedDigits_ = nullptr;
    VxTexlist* course_ = nullptr;
    std::vector<std::unique_ptr<HudTestKart>> karts_;
    sampletest::ObjectKernelHooks hooks_;
    int32_t savedCamera_ = -1;
    KartCourse savedPath_{};
    uint32_t savedCounter_ = 0;
};

constexpr int kLabel = 2, kBlank = 30;

// ---- The time limit (story layout at (16, 64), margin 40)

TEST_F(KartHudTest, TheTimeLimitShowsWholeSecondsRoundedUpClampedAndNoTensDigitUnderTen) {
    KartMode.story = 1;
    KartMode.courseType = 0;
    struct Case {
        int32_t framesLeft;
        int tens;  // -1: no tens digit
        int ones;
    };
    const Case cases[] = {{1, -1, 1},   {60, -1, 1}, {61, -1, 2},  {0, -1, 0},   {-5, -1, 0},   {-600, -1, 0},
                          {540, -1, 9}, {541, 1, 0}, {5880, 9, 8}, {5881, 9, 9}, {99999, 9, 9}, {1200, 2, 0}};
    for (const Case& c : cases) {
        KartRace.timeLimit = c.framesLeft;
        const std::vector<uint8_t> f = DrawHud();
        EXPECT_EQ(At(f, 56 + 30, 64 + 10), 3) << c.framesLeft;  // the label
        EXPECT_EQ(At(f, 56 + 60 + 15, 64 + 20), c.tens < 0 ? -1 : 7 + c.tens) << c.framesLeft;
        EXPECT_EQ(At(f, 56 + 100 + 10, 64 + 20), 7 + c.ones) << c.framesLeft;
        EXPECT_EQ(At(f, 56 + 140 + 25, 64 + 16 + 5), 4) << c.framesLeft;  // the unit
    }
}

// ---- Clock groups

TEST_F(KartHudTest, AnUnrecordedTimeShowsTwoBlankMarksInEachOfItsThreeGroups) {
    // One player: the digits drop 5 below the record's y; scale 0.5: a mark is
    // 12.5 x 4.5, the second 8 (half the digit width) after the first.
    const int8_t none[3] = {-1, 0, 0};
    const KartHudPos pos{100, 200, 0};
    ResetScreenViewport();
    ClearFrame();
    DrawKartClock(&pos, none);
    std::vector<uint8_t> f = Frame();
    for (int g = 0; g < 3; ++g) {
        const int x = 140 + 37 * g, y = 200 + 5 + 2;
        EXPECT_EQ(At(f, x + 3, y), kBlank) << g;
        EXPECT_EQ(At(f, x + 8 + 10, y), kBlank) << g;
        EXPECT_EQ(At(f, x + 8 + 16, y), -1) << g;  // past the second mark
    }
    EXPECT_FLOAT_EQ(HudDigitOffset, kHudDigitOffset) << "put back after the clock";
    // A recorded time draws digits, never a mark.
    const int8_t some[3] = {1, 2, 3};
    ResetScreenViewport();
    ClearFrame();
    DrawKartClock(&pos, some);
    f = Frame();
    for (int g = 0; g < 3; ++g) EXPECT_NE(At(f, 140 + 37 * g + 3, 207), kBlank) << g;
    // Two players: no drop.
    KartMode.playerCount = 2;
    ResetScreenViewport();
    ClearFrame();
    DrawKartClock(&pos, none);
    f = Frame();
    EXPECT_EQ(At(f, 143, 202), kBlank);
    EXPECT_EQ(At(f, 143, 207), -1);
}

// ---- Rank and laps (one-player race: rank at (0, 116), laps at (460, 96))

TEST_F(KartHudTest, RanksOneToThreeTakeTheirOwnSuffixFourToSixTheSharedOne) {
    HudTestKart& k = Kart(0, 1, 0);
    const int suffix[7] = {0, 18, 19, 20, 21, 21, 21};
    for (int r = 1; r <= 6; ++r) {
        k.work.rank = r;
        const std::vector<uint8_t> f = DrawHud();
        EXPECT_EQ(At(f, 66 + 70, 136 + 9), 29) << r;          // the plate at (x + 26, y + 20)
        EXPECT_EQ(At(f, 66 + 18, 110 + 17), 21 + r) << r;     // the numeral at (x + 26, y - 6)
        EXPECT_EQ(At(f, 116 + 15, 126 + 9), suffix[r]) << r;  // the suffix at (x + 76, y + 10)
    }
}

TEST_F(KartHudTest, TheLapCounterStopsAtThreeOfThree) {
    // Margin negated: x = 460 + 40 = 500, less 5 % (25) = 475, drawn at 475 - 40.
    HudTestKart& k = Kart(0, 1, 0);
    const int shown[] = {1, 2, 3, 3, 3, 1};
    const int laps[] = {0, 1, 2, 3, 7, -2};
    for (int i = 0; i < 6; ++i) {
        k.work.bestLaps = laps[i];
        const std::vector<uint8_t> f = DrawHud();
        EXPECT_EQ(At(f, 435 + 20, 96 + 7), kLabel) << laps[i];
        EXPECT_EQ(At(f, 495 + 8, 88 + 14), 7 + shown[i]) << laps[i];
        EXPECT_EQ(At(f, 525 + 14, 88 + 14), 17) << laps[i];
        EXPECT_EQ(At(f, 555 + 16, 88 + 14), 10) << laps[i];
    }
}

// ---- Layouts

TEST_F(KartHudTest, TheLayoutsPutTheirItemsAtTheirPlaces) {
    struct Probe {
        int x, y, frame;
    };
    struct Case {
        const char* name;
        int story, players;
        std::vector<Probe> probes;
    };
    // Labels and records from the layouts, plus the margin (40, or -40 where
    // a one-player layout negates it); unrecorded times show blank marks at
    // x + margin + 3, y + 5 + 2 (one player) or y + 2 (two players).
    const Case cases[] = {
        {"story, one player",
         1,
         1,
         {{56 + 30, 40 + 7, 0},
          {420 + 20, 37 + 7, kLabel},
          {420 + 20, 53 + 7, kLabel},
          {480 + 3, 40 + 7, kBlank},
          {480 + 3, 56 + 7, kBlank},
          {500 + 20, 32 + 7, -1},
          {420 + 20, 69 + 7, -1}}},
        {"story, two players",
         1,
         2,
         {{56 + 30, 40 + 7, 0},
          {500 + 20, 32 + 7, kLabel},
          {500 + 20, 48 + 7, kLabel},
          {560 + 3, 40 + 2, kBlank},
          {560 + 3, 56 + 2, kBlank}}},
        {"one-player race",
         0,
         1,
         {{56 + 30, 47 + 10, 0},
          {56 + 30, 63 + 10, 1},
          {132 + 3, 64 + 7, kBlank},
          {420 + 20, 39 + 7, kLabel},
          {420 + 20, 55 + 7, kLabel},
          {420 + 20, 71 + 7, kLabel},
          {480 + 3, 40 + 7, kBlank},
          {480 + 3, 56 + 7, kBlank},
          {480 + 3, 72 + 7, kBlank},
          {66 + 70, 136 + 9, 29}}},
        {"two-player race",
         0,
         2,
         // Lap counters: x = 460 - 40 = 420, less 21, drawn at 399 + 40.
         {{56 + 30, 40 + 7, 0},
          {56 + 30, 280 + 7, 0},
          {82 + 78, 128 + 9, 29},
          {82 + 78, 372 + 9, 29},
          {439 + 20, 48 + 7, kLabel},
          {439 + 20, 296 + 7, kLabel},
          {420 + 20, 39 + 7, -1},
          {500 + 20, 32 + 7, -1},
          {480 + 3, 45, -1},
          {480 + 3, 63, -1},
          {56 + 30, 63 + 10, -1}}},
    };
    for (const Case& c : cases) {
        FreeAllTasks();
        SweepDeferredFree(1);
        karts_.clear();
        KartMode.story = c.story;
        KartMode.courseType = c.story != 0 ? 0 : 2;
        KartMode.playerCount = c.players;
        KartRace.timeLimit = 3600;
        Kart(0, 1, 0);
        if (c.players == 2) Kart(1, 2, 0);
        const std::vector<uint8_t> f = DrawHud();
        for (const Probe& p : c.probes) EXPECT_EQ(At(f, p.x, p.y), p.frame) << c.name << " at " << p.x << ", " << p.y;
    }
    // The HUD-off flag hides everything.
    KartRace.hudOff = 1;
    const std::vector<uint8_t> off = DrawHud();
    EXPECT_EQ(At(off, 56 + 30, 40 + 7), -1);
}

TEST_F(KartHudTest, AMemoryCourseWithTheVariantFlagHidesTheBestTime) {
    Kart(0, 1, 0);
    struct Case {
        int type, variant;
        bool shown;
    };
    for (const Case& c : {Case{5, 1, false}, Case{5, 0, true}, Case{2, 1, true}, Case{3, 0, true}}) {
        KartMode.courseType = c.type;
        KartMode.variantFlag = c.variant;
        const std::vector<uint8_t> f = DrawHud();
        EXPECT_EQ(At(f, 56 + 30, 63 + 10), c.shown ? 1 : -1) << c.type << "/" << c.variant;
        EXPECT_EQ(At(f, 132 + 3, 64 + 7), c.shown ? kBlank : -1) << c.type << "/" << c.variant;
        EXPECT_EQ(At(f, 56 + 30, 47 + 10), 0) << "the clock's label stays";
    }
}

TEST_F(KartHudTest, CreatingTheHudClearsTheOffFlagAndCopiesTheBestTimeOnce) {
    KartRace.hudOff = 1;
    KartMode.courseType = 3;
    KartRaceMenuSelection = 1;
    uint8_t* record = SaveGameData + save_offset::kKartRecords + 13;
    const uint8_t saved[3] = {record[0], record[1], record[2]};
    record[0] = 1, record[1] = 2, record[2] = 3;
    Task* t = CreateKartLayout();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(KartRace.hudOff, 0);
    EXPECT_EQ(KartHudBestTime[0], 1);
    EXPECT_EQ(KartHudBestTime[1], 2);
    EXPECT_EQ(KartHudBestTime[2], 3);
    record[0] = 9;
    t->exec(t);
    ASSERT_NE(t->display4, nullptr);
    EXPECT_EQ(KartHudBestTime[0], 1) << "copied when created, not later";
    std::memcpy(record, saved, 3);
    KartRaceMenuSelection = 0;
}

TEST_F(KartHudTest, TheBoostWindowsFollowTheBoostReadyFlagsUntilTheFinish) {
    Kart(0, 1, 0);
    KartBoostReady[0] = 1;
    KartBoostReady[1] = 0;
    DrawHud();
    EXPECT_EQ(KartBoostWindows[0].shown, 1);
    EXPECT_EQ(KartBoostWindows[1].shown, 0);
    KartBoostReady[1] = 1;
    KartRace.finished = 1;
    DrawHud();
    EXPECT_EQ(KartBoostWindows[0].shown, 0);
    EXPECT_EQ(KartBoostWindows[1].shown, 0);
    KartBoostReady[0] = KartBoostReady[1] = 0;
}

// ---- The time-extension banner on a 4:3 screen (c = 0)

TEST_F(KartHudTest, OnFourThreeTheBannersSitAt351LessXAndXLess50PlusTheMargin) {
    struct Case {
        float x, y;
    };
    for (const Case& c : {Case{300.0f, 200.0f}, Case{350.0f, 120.0f}}) {
        ResetScreenViewport();
        ClearFrame();
        DrawTimeExtensionAt(c.x, c.y);
        const std::vector<uint8_t> f = Frame();
        const int x6 = 351 - int(c.x) + 40, x5 = int(c.x) - 50 + 40, y = int(c.y);
        // Frame 6 first (one lower), frame 5 over it.
        EXPECT_EQ(At(f, x6 + 5, y + 1 + 18), 6) << c.x;
        EXPECT_EQ(At(f, x6 + 5, y), -1) << c.x;
        EXPECT_EQ(At(f, x6 - 3, y + 10), -1) << c.x;
        EXPECT_EQ(At(f, x5 + 248, y + 10), 5) << c.x;
        EXPECT_EQ(At(f, x5 + 256, y + 10), -1) << c.x;
        EXPECT_EQ(At(f, x5 + 5, y + 10), 5) << c.x;
    }
}

TEST_F(KartHudTest, TheHooksGiveTheWindowPictureAndTheBlankMarkOverTheCourseList) {
    HudHookPicture p{};
    GetKartWindowPicture(&p);
    EXPECT_FLOAT_EQ(p.left, 0.0f);
    EXPECT_FLOAT_EQ(p.top, 219.0f / 256.0f);
    EXPECT_FLOAT_EQ(p.right, 55.0f / 256.0f);
    EXPECT_FLOAT_EQ(p.bottom, 255.0f / 256.0f);
    EXPECT_EQ(p.texlist, course_);
    EXPECT_EQ(p.texture, 18);
    GetKartNumberMark(&p);
    EXPECT_FLOAT_EQ(p.left, 3.0f / 256.0f);
    EXPECT_FLOAT_EQ(p.top, 190.0f / 256.0f);
    EXPECT_FLOAT_EQ(p.right, 28.0f / 256.0f);
    EXPECT_FLOAT_EQ(p.bottom, 199.0f / 256.0f);
}

// ---- The backdrop

// A chunk model of `n` type-35 vertices: a grid of rows at z = -1 - row (the
// camera looks down from above), row r coloured by `rowColour`; any vertex
// past the g x g grid is a triangle to the right in its own colour. A texture
// chunk comes first in the polygon list.
struct Backdrop {
    lowtest::LowVector<uint32_t> vwords;
    lowtest::LowVector<uint16_t> pwords;
    lowtest::LowObject<VxChunkModel> model;
    Backdrop(int n, int g, const std::vector<uint32_t>& rowColour, uint32_t restColour, float right = 12.0f) {
        std::vector<fixture::ChunkVertex> v;
        std::vector<uint32_t> colours;
        for (int r = 0; r < g; ++r)
            for (int i = 0; i < g; ++i) {
                const float x = -12.0f + (right + 12.0f) * float(i) / float(g - 1);
                v.push_back({{x, 0.0f, -9.0f + 18.0f * float(r) / float(g - 1)}, {0, 1, 0}});
                colours.push_back(Rgba(rowColour[size_t(r)]));
            }
        for (int e = g * g; e < n; ++e) {
            const int k = e - g * g;
            v.push_back({{4.0f + 6.0f * float(k % 2), 0.0f, -4.0f + 8.0f * float(k / 2)}, {0, 1, 0}});
            colours.push_back(Rgba(restColour));
        }
        vwords = lowtest::ToLow(fixture::VertexChunkList().Colors(0, v, colours).Finish());
        fixture::PolygonChunkList p;
        p.Texture(0);
        std::vector<fixture::StripVertex> strips;
        std::vector<int16_t> lengths;
        for (int r = 0; r + 1 < g; ++r) {
            for (int i = 0; i < g; ++i) {
                strips.push_back({uint16_t(r * g + i)});
                strips.push_back({uint16_t((r + 1) * g + i)});
            }
            lengths.push_back(int16_t(2 * g));
        }
        if (n - g * g >= 3) {
            for (int e = g * g; e < g * g + 3; ++e) strips.push_back({uint16_t(e)});
            lengths.push_back(3);
        }
        pwords = lowtest::ToLow(p.Strips(64, 0, lengths, strips).Finish());
        pwords[1] = uint16_t(pwords[1] | 0x4000u);  // a flag bit of the texture word
        model->vlist = reinterpret_cast<int32_t*>(vwords.data());
        model->plist = reinterpret_cast<int16_t*>(pwords.data());
        model->r = 0.0f;
    }
    static uint32_t Rgba(uint32_t argb) { return (argb << 8) | (argb >> 24); }
};

class KartBackdropTest : public KartHudTest {
protected:
    void SetUp() override {
        KartHudTest::SetUp();
        if (HasFatalFailure()) return;
        // From 60 above the plane the camera looks straight down; the plane
        // lies at the fall height, scaled by 4 round the camera's x and z.
        VxView view{0.0f, 0.0f, 0.0f, 0.0f, -1.0f, -0.0001f, 0, 10922};
        vxSetView(&view);
        KartCoursePath.fallHeight = -60.0f;
        vxSetCullMode(0);
    }
    std::vector<uint8_t> DrawAt(uint32_t frame) {
        StageFrameCounter = frame;
        ClearFrame();
        DrawBackdrop();
        return Frame();
    }
};

TEST_F(KartBackdropTest, AHundredVertexBackdropCyclesItsColoursInFiveHundredFrames) {
    const std::vector<uint32_t> rows = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFF00u, 0xFFFF00FFu,
                                        0xFF00FFFFu, 0xFF800000u, 0xFF008000u, 0xFF000080u, 0xFFFFFFFFu};
    Backdrop b(100, 10, rows, 0);
    KartBackdropModel = b.model.get();
    EXPECT_EQ(KartBackdropGrid(100), 10);
    const int32_t* own = b.model->vlist.get();
    const std::vector<uint8_t> start = DrawAt(1000);
    ASSERT_NE(Pixel(start, 320, 240) & 0x00FFFFFFu, 0u) << "the backdrop is in sight";
    EXPECT_EQ(b.model->vlist.get(), own) << "the model's own vertices are put back";
    const std::vector<uint8_t> again = DrawAt(1500);
    const std::vector<uint8_t> half = DrawAt(1250);
    const std::vector<uint8_t> next = DrawAt(1050);
    int same = 0, changedHalf = 0, changedNext = 0;
    for (int y = 60; y < 420; y += 40)
        for (int x = 200; x < 440; x += 40) {
            same += Pixel(start, x, y) == Pixel(again, x, y) ? 1 : 0;
            changedHalf += screentest::NearColor(Pixel(start, x, y), Pixel(half, x, y), 20) ? 0 : 1;
            changedNext += screentest::NearColor(Pixel(start, x, y), Pixel(next, x, y), 20) ? 0 : 1;
        }
    EXPECT_EQ(same, 9 * 6) << "500 frames on, the colours are back";
    EXPECT_GT(changedHalf, 9 * 6 / 2);
    EXPECT_GT(changedNext, 9 * 6 / 2) << "50 frames on, each row shows the next row's colour";
    // One step per two frames through 20 textures, the flag bits kept.
    DrawAt(47);
    EXPECT_EQ(uint16_t(b.pwords[1]), 0x4000u | 3u);
    DrawAt(41 + 40);
    EXPECT_EQ(uint16_t(b.pwords[1]), 0x4000u | 0u);
}

TEST_F(KartBackdropTest, AGridThatIsNotSquareKeepsTheRestOfItsVerticesAndItsEndWord) {
    // 12 vertices: a 3 x 3 grid and three more, a green triangle of their own.
    Backdrop b(12, 3, {0xFFFF0000u, 0xFF0000FFu, 0xFFFFFFFFu}, 0xFF00FF00u, 0.0f);
    KartBackdropModel = b.model.get();
    EXPECT_EQ(KartBackdropGrid(12), 3);
    for (uint32_t frame : {0u, 75u, 149u}) {
        const std::vector<uint8_t> f = DrawAt(frame);
        // The triangle (x 16-40, z -16-16 after the scale, right of the grid).
        float xy[2];
        const VxVector at{22.0f, -60.0f, -4.0f};
        vxProjectPoint(xy, &at);
        EXPECT_TRUE(screentest::NearColor(Pixel(f, int(xy[0]), int(xy[1])), 0xFF00FF00u, 8))
            << frame << ": " << std::hex << Pixel(f, int(xy[0]), int(xy[1]));
    }
    // The copy: every word of the chunk (its 12 vertices as they are, the
    // grid's colours aside), then the end word.
    const int32_t* copy = RebuildKartBackdrop(b.model.get(), 0);
    ASSERT_NE(copy, nullptr);
    const int32_t* src = reinterpret_cast<const int32_t*>(b.vwords.data());
    EXPECT_EQ(copy[0], src[0]);
    EXPECT_EQ(copy[1], src[1]);
    for (int w = 2 + 9 * 4; w < 2 + 12 * 4; ++w) EXPECT_EQ(copy[w], src[w]) << w;
    EXPECT_EQ(copy[2 + 12 * 4] & 0xFF, kVxChunkEnd);
    // 0 vertices: nothing to recolour, nothing divided by zero.
    EXPECT_EQ(KartBackdropGrid(0), 0);
    EXPECT_EQ(KartBackdropGrid(-4), 0);
}

// ---- The distant view

TEST_F(KartHudTest, TheDistantViewDrawsUnfoggedUnculledAtTheFallHeightPlus350) {
    // A square straight ahead at z -5, a sphere the cull would drop (radius
    // 0 far behind); the texture chunk takes the variant's word.
    fixture::PolygonChunkList p;
    p.Texture(1);
    lowtest::LowVector<uint32_t> vwords = lowtest::ToLow(fixture::VertexChunkList()
                                                             .Colors(0,
                                                                     {{{-1, 1, -5}, {0, 0, 1}},
                                                                      {{-1, -1, -5}, {0, 0, 1}},
                                                                      {{1, 1, -5}, {0, 0, 1}},
                                                                      {{1, -1, -5}, {0, 0, 1}}},
                                                                     std::vector<uint32_t>(4, 0xFF8000FFu))
                                                             .Finish());
    lowtest::LowVector<uint16_t> pwords = lowtest::ToLow(p.Strips(64, 0, {4}, {{0}, {1}, {2}, {3}}).Finish());
    pwords[1] = 0x4001;
    lowtest::LowObject<VxChunkModel> model;
    model->vlist = reinterpret_cast<int32_t*>(vwords.data());
    model->plist = reinterpret_cast<int16_t*>(pwords.data());
    model->center[2] = 1000.0f;
    model->r = 0.0f;
    lowtest::LowObject<VxObject> node;
    node->model = model.get();
    node->scl[0] = node->scl[1] = node->scl[2] = 1.0f;
    KartDistantViewModel = node.get();
    // Thick red fog over everything.
    vxFogSettings.mode = 2;
    vxFogSettings.start = 0.0f;
    vxFogSettings.end = 1.0f;
    vxFogSettings.color = 0xFF0000FFu;
    vxFogSettings.enable = 1;
    vxFogSettings.lock = 0;
    vxApplyFog();
    VxDrawFlags |= kVxDrawCull;
    struct Case {
        float fall;
        bool seen;
    };
    for (const Case& c : {Case{-350.0f, true}, Case{-340.0f, false}}) {
        KartCoursePath.fallHeight = c.fall;
        ClearFrame();
        DrawDistantView();
        const std::vector<uint8_t> f = Frame();
        if (c.seen)
            EXPECT_TRUE(screentest::NearColor(Pixel(f, 320, 240), 0xFFFF8000u, 8)) << std::hex << Pixel(f, 320, 240);
        else EXPECT_EQ(Pixel(f, 320, 240) & 0x00FFFFFFu, 0u);
        EXPECT_NE(VxDrawFlags & kVxDrawCull, 0u) << "the flags are put back";
        EXPECT_EQ(vxFogSettings.enable, 1) << "the fog is put back";
    }
    vxFogSettings.enable = 0;
    vxApplyFog();
    VxDrawFlags &= ~kVxDrawCull;
    // The exec writes the variant with bit 14 as the texture word.
    BackgroundVariant = 2;
    bgExec(nullptr);
    EXPECT_EQ(uint16_t(pwords[1]), 0x4002u);
    BackgroundVariant = 1;
    bgExec(nullptr);
    EXPECT_EQ(uint16_t(pwords[1]), 0x4001u);
    KartDistantViewModel = nullptr;
}

}  // namespace
