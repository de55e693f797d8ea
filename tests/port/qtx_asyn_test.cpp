// The background loader: a long read keeps the loading screen presenting until
// the worker is done, a job that gets no thread runs inline, the overlay's
// counters, the tips packs and the loading-screen pak.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/win_thread.h"
#include "port/app_shell.h"
#include "port/qtx_asyn.h"
#include "port/qtx_file.h"
#include "port/qtx_resource.h"
#include "port/render/frame_end.h"
#include "port/render/vertex_stream.h"
#include "port/vx_math.h"
#include "port/vx_screen2d.h"
#include "port/vx_state.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/main_gc.h"
#include "tests/support/render_fixture.h"
#include "tests/support/resource_tree.h"
#include "tests/support/screen_scene.h"
#include "tools/fixture/resource_writer.h"
#include "tools/fixture/texture_writer.h"

namespace {

std::atomic<int> gPresents{0};
void CountPresent() { gPresents.fetch_add(1); }

class AsynTest : public rendertest::RenderDeviceTest {
protected:
    void SetUp() override {
        rendertest::RenderDeviceTest::SetUp();
        gPresents = 0;
        QTX_LoadingPresentHook = CountPresent;
        LoadingScreenMode = 1;
        FullScreenMode = 0;
        CaptureFrameRequest = 0;
        NowLoadingOverlayActive = 0;
        NowLoadingOverlayCounter = 0;
        ShowTipsPanel = 0;
        TipsReady = 1;
    }
    void TearDown() override {
        win::SetThreadStartFailsForTesting(false);
        QTX_StopBackgroundLoader();
        QTX_LoadingPresentHook = nullptr;
        rendertest::RenderDeviceTest::TearDown();
    }
    uint64_t DevicePresents() const { return d3d->CallCounts().present; }
};

// ---- a 64 MiB read on the worker

constexpr size_t kBigFileBytes = 64u << 20;
constexpr size_t kChunk = 1u << 20;

uint8_t PatternByte(size_t i) { return static_cast<uint8_t>((i * 131u + (i >> 20)) & 0xFF); }

struct BigRead {
    std::thread::id thread;
    size_t bytes = 0;
    bool contentMatches = true;
    int presentsAtFirstChunk = 0;
    int presentsAtEnd = 0;
    bool finished = false;  // the routine's last write; read after the done flag
};

void ReadBigFile(void* argument) {
    auto* job = static_cast<BigRead*>(argument);
    job->thread = std::this_thread::get_id();
    QTXFile file;
    if (!file.Open("./resource/gd_PC/big.bin", QTX_MODE_READ)) return;
    std::vector<uint8_t> chunk(kChunk);
    for (;;) {
        size_t got = 0;
        file.Read(chunk.data(), chunk.size(), &got);
        if (got == 0) break;
        for (size_t i = 0; i < got; i += 4093)
            if (chunk[i] != PatternByte(job->bytes + i)) job->contentMatches = false;
        if (job->bytes == 0) {
            // Let the main thread show that it keeps presenting while the read goes on.
            job->presentsAtFirstChunk = gPresents.load();
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (gPresents.load() < job->presentsAtFirstChunk + 2 && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        job->bytes += got;
    }
    job->presentsAtEnd = gPresents.load();
    // Linger so that a loop returning before the done flag would be caught.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    job->finished = true;
}

TEST_F(AsynTest, ALongReadKeepsTheLoadingScreenPresentingUntilTheWorkerIsDone) {
    testtree::ResourceTree tree;
    std::vector<uint8_t> big(kBigFileBytes);
    for (size_t i = 0; i < big.size(); ++i) big[i] = PatternByte(i);
    tree.WriteData("big.bin", big);
    big.clear();
    big.shrink_to_fit();

    const uint64_t before = DevicePresents();
    BigRead job;
    QTX_AsynDoWithNowLoading(ReadBigFile, &job);

    EXPECT_TRUE(job.finished);  // control came back only once the routine had ended
    EXPECT_NE(job.thread, std::this_thread::get_id());
    EXPECT_EQ(job.bytes, kBigFileBytes);
    EXPECT_TRUE(job.contentMatches);
    EXPECT_GE(job.presentsAtEnd - job.presentsAtFirstChunk, 2);  // more than one present during the read
    EXPECT_GE(DevicePresents() - before, 2u);
    EXPECT_EQ(NowLoadingOverlayActive, 1);
    EXPECT_EQ(NowLoadingOverlayCounter, 0);
    EXPECT_EQ(LoadingRedrawAllowed, 1);
}

TEST_F(AsynTest, TheHeldFrameLoopCapturesTheLastFrameAndPresentsUntilDone) {
    LoadingScreenMode = 0;
    CaptureFrameRequest = 1;
    struct Wait {
        bool finished = false;
    } job;
    QTX_AsynRun(
        [](void* a) {
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (gPresents.load() < 3 && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            static_cast<Wait*>(a)->finished = true;
        },
        &job);
    EXPECT_TRUE(job.finished);
    EXPECT_GE(gPresents.load(), 3);
    EXPECT_EQ(CaptureFrameRequest, 0);
    ASSERT_NE(ScreenCaptureTexture, nullptr);
    EXPECT_TRUE(ScreenCaptureTexture->IsCreated());
}

// ---- no thread

TEST_F(AsynTest, AJobWhoseThreadCannotStartRunsInlineAndTheOverlayFollowsOnFivePresents) {
    QTX_StartBackgroundLoader();
    win::SetThreadStartFailsForTesting(true);
    std::thread::id ranOn;
    const uint64_t before = DevicePresents();
    QTX_AsynDoWithNowLoading([](void* a) { *static_cast<std::thread::id*>(a) = std::this_thread::get_id(); }, &ranOn);
    EXPECT_EQ(ranOn, std::this_thread::get_id());
    // Done before the first poll: the loop drew nothing.
    EXPECT_EQ(DevicePresents(), before);
    EXPECT_EQ(gPresents.load(), 0);
    ASSERT_EQ(NowLoadingOverlayActive, 1);

    // The next presents draw the overlay; in now-loading mode it ends after five.
    const int32_t frameBefore = NowLoadingFrame = 0;
    for (int i = 1; i <= 5; ++i) {
        vxPresentFrame();
        EXPECT_EQ(NowLoadingOverlayActive, i < 5 ? 1 : 0) << "present " << i;
    }
    EXPECT_EQ(NowLoadingFrame, frameBefore + 5);
}

TEST_F(AsynTest, ReadsInsideAJobRunInlineAndFileReadsGoThroughTheLoader) {
    testtree::ResourceTree tree;
    tree.WriteData("small.bin", {1, 2, 3, 4, 5});
    QTX_StartBackgroundLoader();
    struct Nested {
        std::thread::id outer, inner;
        int32_t result = -5;
        uint8_t bytes[8] = {};
    } job;
    QTX_AsynDoWithNowLoading(
        [](void* a) {
            auto* j = static_cast<Nested*>(a);
            j->outer = std::this_thread::get_id();
            QTX_AsynRun([](void* b) { static_cast<Nested*>(b)->inner = std::this_thread::get_id(); }, j);
            int32_t got = 0;
            j->result = QTX_ReadFile("small.bin", j->bytes, sizeof j->bytes, &got);
        },
        &job);
    EXPECT_NE(job.outer, std::this_thread::get_id());
    EXPECT_EQ(job.inner, job.outer);
    EXPECT_EQ(job.result, 0);
    EXPECT_EQ(job.bytes[4], 5);

    // From the main thread the read itself runs on a worker.
    uint8_t bytes[8] = {};
    int32_t got = 0;
    EXPECT_EQ(QTX_ReadFile("small.bin", bytes, sizeof bytes, &got), 0);
    EXPECT_EQ(got, 5);
    EXPECT_FALSE(QTX_InLoadJob());
}

// ---- overlay counters

TEST(LoadingOverlay, TipsChangeEvery180DrawsAndCycleThroughAll13) {
    ShowTipsPanel = 1;
    TipFrame = 0;
    TipIndex = 12;
    TipAnimFrame = 0;
    TipsReady = 0;
    DrawLoadingOverlay();
    EXPECT_EQ(TipIndex, 0);  // 12 + 1 wraps to 0
    EXPECT_EQ(TipFrame, 1);
    EXPECT_EQ(TipAnimFrame, 1);
    std::vector<int32_t> seen{TipIndex};
    for (int draw = 1; draw < 13 * 180; ++draw) {
        const int32_t tip = TipIndex;
        DrawLoadingOverlay();
        if (draw % 180 == 0) {
            EXPECT_EQ(TipIndex, (tip + 1) % 13) << "draw " << draw;
            seen.push_back(TipIndex);
        } else {
            EXPECT_EQ(TipIndex, tip) << "draw " << draw;
        }
    }
    EXPECT_EQ(seen, (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    EXPECT_EQ(TipAnimFrame, (13 * 180) % 24);
    ShowTipsPanel = 0;
    TipsReady = 1;
}

TEST(LoadingOverlay, TheSignCounterRestartsAtTwoPastFourteen) {
    NowLoadingFrame = 13;
    DrawLoadingOverlay();
    EXPECT_EQ(NowLoadingFrame, 14);
    DrawLoadingOverlay();
    EXPECT_EQ(NowLoadingFrame, 2);  // sign frame 1
}

// ---- tips packs and the loading-screen pak

struct TipsCase {
    bool keyboard;
    const char* packName;
};

class TipsTest : public AsynTest, public ::testing::WithParamInterface<TipsCase> {};

TEST_P(TipsTest, LoadLoadingTipsTakesThePackOfTheInputWay) {
    const TipsCase c = GetParam();
    testtree::ResourceTree tree;
    // Only the pack of the expected input way exists.
    tree.WriteData(std::string("QTX/") + c.packName,
                   fixture::TipsPak(2, c.keyboard, fixture::SolidDds(256, 256, 0xFF00FF00u),
                                    fixture::SolidDds(256, 1024, 0xFFFFFFFFu)));
    const int32_t savedWay = PlayerInputWay[0];
    PlayerInputWay[0] = c.keyboard ? 0 : 1;
    QTX_FreeTexture(TipsGuidePicture);
    QTX_FreeTexture(TipsTextPicture);
    TipsGuidePicture = TipsTextPicture = nullptr;
    ShowTipsPanel = 1;
    NowLoadingOverlayActive = 1;

    LoadLoadingTips(2);

    PlayerInputWay[0] = savedWay;
    ASSERT_NE(TipsGuidePicture, nullptr);
    ASSERT_NE(TipsTextPicture, nullptr);
    EXPECT_EQ(TipsGuidePicture->texture->width, 256);
    EXPECT_EQ(TipsTextPicture->texture->height, 1024);
    EXPECT_EQ(ShowTipsPanel, 0);
    EXPECT_EQ(TipsReady, 1);
    EXPECT_EQ(NowLoadingOverlayActive, 0);
    EXPECT_EQ(QTX_CurrentPak, nullptr);  // the pack is closed again

    // Loaded once per run: a later call keeps the pictures it has.
    QTXTexture* guide = TipsGuidePicture;
    LoadLoadingTips(3);
    EXPECT_EQ(TipsGuidePicture, guide);
}

INSTANTIATE_TEST_SUITE_P(InputWays, TipsTest,
                         ::testing::Values(TipsCase{false, "tips2.pak"}, TipsCase{true, "tipsK2.pak"}));

TEST_F(AsynTest, TheLoadingScreenPakGivesTheCaptionOfTheTextLanguage) {
    vxStartPortDrawing();
    testtree::ResourceTree tree;
    std::vector<std::vector<uint8_t>> captions;
    for (int i = 0; i < 6; ++i) captions.push_back(fixture::SolidDds(8 << i % 3, 4, 0xFF000000u | i));
    tree.WriteData("QTX/NowLoading.pak", fixture::NowLoadingPak(captions, fixture::SolidDds(64, 64, 0xFFFFFFFFu)));
    const int8_t savedLanguage = TextLanguage;
    struct Case {
        int8_t language;
        int32_t captionWidth;
    } const cases[] = {{0, 8}, {4, 16}, {5, 32}, {7, 8}};  // any other language: caption 0
    for (const Case& c : cases) {
        TextLanguage = c.language;
        EXPECT_TRUE(QTX_LoadNowLoadingPictures());
        ASSERT_NE(NowLoadingTextures[0], nullptr);
        EXPECT_EQ(NowLoadingTextures[0]->texture->width, c.captionWidth) << int(c.language);
        EXPECT_EQ(NowLoadingTextures[1]->texture->width, 64);
    }
    TextLanguage = savedLanguage;
    tree.Remove("resource/gd_PC/QTX/NowLoading.pak");
    EXPECT_FALSE(QTX_LoadNowLoadingPictures());
    vxStopPortDrawing();
}

// ---- what one redraw shows

// A sheet whose cells of `cell` texels each hold their own colour: 0xFF000000 |
// (column << 16) | (row << 8) | 0x40.
std::vector<uint8_t> CellSheet(int width, int height, int cell) {
    std::vector<uint32_t> px(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            px[static_cast<size_t>(y) * width + x] =
                0xFF000040u | static_cast<uint32_t>(x / cell) << 16 | static_cast<uint32_t>(y / cell) << 8;
    return fixture::DdsArgb8(width, height, px);
}

// The tips sheet: the lines of tip t (30 texels each, tip t from line
// L[t] to L[t + 1]) hold 0xFF800000 | t.
std::vector<uint8_t> TipsSheet() {
    const int starts[14] = {0, 3, 5, 8, 10, 12, 15, 18, 20, 22, 24, 27, 29, 31};
    std::vector<uint32_t> px(256u * 1024u, 0xFF000000u);
    for (int t = 0; t < 13; ++t)
        for (int y = starts[t] * 30; y < starts[t + 1] * 30; ++y)
            for (int x = 0; x < 256; ++x) px[static_cast<size_t>(y) * 256 + x] = 0xFF800000u | static_cast<uint32_t>(t);
    return fixture::DdsArgb8(256, 1024, px);
}

class OverlayScene : public screentest::ScreenScene {};

TEST_F(OverlayScene, TheOverlayShowsTheSignFrameItsCaptionTheGuideFrameAndTheTip) {
    testtree::ResourceTree tree;
    std::vector<std::vector<uint8_t>> captions(6, fixture::SolidDds(256, 64, 0xFF20C020u));
    tree.WriteData("QTX/NowLoading.pak", fixture::NowLoadingPak(captions, CellSheet(64, 64, 16)));
    tree.WriteData("QTX/tips1.pak", fixture::TipsPak(1, false, CellSheet(256, 256, 76), TipsSheet()));
    ASSERT_TRUE(QTX_LoadNowLoadingPictures());
    const int32_t savedWay = PlayerInputWay[0];
    PlayerInputWay[0] = 1;
    QTX_FreeTexture(TipsGuidePicture);
    QTX_FreeTexture(TipsTextPicture);
    TipsGuidePicture = TipsTextPicture = nullptr;
    LoadLoadingTips(1);
    PlayerInputWay[0] = savedWay;
    ASSERT_NE(TipsGuidePicture, nullptr);

    ShowTipsPanel = 1;
    TipsReady = 1;
    TipFrame = 0;
    TipIndex = 4;         // the draw moves on to tip 5
    TipAnimFrame = 9;     // and to guide frame 10: column 1, row 1
    NowLoadingFrame = 5;  // 6 after the draw: sign frame 3, grid cell 2 (column 2, row 0)
    // The world matrix a model left behind must not matter.
    VxMatrix skew{};
    skew.m[0][0] = 3.0f, skew.m[1][1] = 0.5f, skew.m[2][2] = 1.0f, skew.m[0][3] = 40.0f;
    vxLoadPosMatrix(&skew, 0);
    ClearFrame();
    DrawLoadingOverlay();
    vxEndPrimitive();
    const std::vector<uint8_t> frame = Frame();
    struct Probe {
        const char* what;
        int x, y;
        uint32_t color;
    } const probes[] = {
        {"sign cell 2", 340 + 27, 400 + 27, 0xFF020040u},
        {"caption", 403 + 100, 412 + 32, 0xFF20C020u},
        {"guide frame 10", 48 + 38, 330 + 38, 0xFF010140u},
        {"tip 5", 300, 330 + 22, 0xFF800005u},
        {"background", 20, 20, 0xFF000000u},
    };
    for (const Probe& p : probes)
        EXPECT_TRUE(screentest::NearColor(Pixel(frame, p.x, p.y), p.color, 6))
            << p.what << ": " << std::hex << Pixel(frame, p.x, p.y);
    ShowTipsPanel = 0;
    QTX_StopBackgroundLoader();  // frees the tips pictures while their device lives
}

// The back buffer as the loop is about to present it.
IDirect3DDevice9* gGrabDevice = nullptr;
std::vector<uint8_t> gGrabbed;
void GrabBeforePresent() {
    if (gGrabbed.empty()) gGrabbed = rendertest::ReadBackBuffer(gGrabDevice);
    gPresents.fetch_add(1);
}

void WaitForOnePresent(void*) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (gPresents.load() < 1 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TEST_F(OverlayScene, EachLoopRedrawsItsPicture) {
    struct Case {
        const char* what;
        int32_t mode;
        uint32_t topLeft, rest;  // the frame before the load: red top-left quarter on green
    } const cases[] = {{"held frame: the frame presented before the load", 0, 0xFFFF0000u, 0xFF00FF00u},
                       {"now loading: black", 1, 0xFF000000u, 0xFF000000u}};
    const std::vector<uint8_t> red = fixture::SolidDds(4, 4, 0xFFFF0000u);
    gGrabDevice = d3d;
    QTX_LoadingPresentHook = GrabBeforePresent;
    TipsReady = 0;
    ShowTipsPanel = 0;
    for (const Case& c : cases) {
        gGrabbed.clear();
        gPresents = 0;
        LoadingScreenMode = c.mode;
        CaptureFrameRequest = 1;
        ClearFrame(0xFF00FF00u);
        // A red top-left quarter, to see the held picture the right way up.
        QTXTexture quarter{QTX_CreateTextureFromImage(red.data(), red.size(), 0, 0), 0, 0, 0, 0, 0, 0, 0};
        vxBegin2D();
        QTX_DrawTexture2D(&quarter, 0.0f, 0.0f, 320.0f, 240.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0xFFFFFFFFu);
        QTX_AsynRun(WaitForOnePresent, nullptr);
        delete quarter.texture;
        ASSERT_FALSE(gGrabbed.empty()) << c.what;
        for (const auto& [x, y] : {std::pair{320, 240}, std::pair{634, 474}, std::pair{500, 100}})
            EXPECT_TRUE(screentest::NearColor(Pixel(gGrabbed, x, y), c.rest, 6))
                << c.what << " at " << x << "," << y << ": " << std::hex << Pixel(gGrabbed, x, y);
        EXPECT_TRUE(screentest::NearColor(Pixel(gGrabbed, 100, 100), c.topLeft, 6))
            << c.what << ": " << std::hex << Pixel(gGrabbed, 100, 100);
    }
    QTX_LoadingPresentHook = nullptr;
    TipsReady = 1;
    LoadingScreenMode = 1;
}

}  // namespace
