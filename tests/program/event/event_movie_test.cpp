// Event movies on the off-screen device with the movie library unthreaded (a
// virtual 60 Hz clock pumped once a pass by a level-0 task): the bridge's
// path and results, the blocking loop's endings (the end of the movie, Start
// on pad 0, a quit, a restart, the frame limit, a movie that cannot play), its
// side bars and the movie overlay, and the texture and effect movie tasks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cri/adx/adxm.h"
#include "cri/adx/adxt.h"
#include "cri/audio/stream_decoders.h"
#include "cri/sofdec/mwply.h"
#include "cri/sofdec/sfd.h"
#include "platform/win_debug.h"
#include "platform/win_window.h"
#include "port/pad.h"
#include "port/qtx_file.h"
#include "port/qtx_movie.h"
#include "port/render/deferred_release.h"
#include "port/render/frame_end.h"
#include "port/shell_state.h"
#include "port/vx_texlist.h"
#include "src/event/event_mode.h"
#include "src/frontend/advertise.h"
#include "src/event/event_movie.h"
#include "src/event/event_scene.h"
#include "src/event/event_timeline.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/memory.h"
#include "src/kernel/sequence.h"
#include "src/kernel/task.h"
#include "src/kernel/tint.h"
#include "src/object/stage_lights.h"
#include "support/debug_lines.h"
#include "support/game_dir.h"
#include "support/reference_decoder.h"
#include "support/screen_scene.h"
#include "tools/fixture/blocks_movie_writer.h"
#include "tools/fixture/event_movie_writer.h"
#include "tools/fixture/prs_compress.h"

namespace {

using Ostrel::RenderCore::RenderTexture;

uint64_t gEvmTicks = 0;
uint64_t EvmClock() { return gEvmTicks * 1000; }

// One 60 Hz tick of the unthreaded library: the decode server while it has
// work, then 800 samples of output.
void EvmPump() {
    ++gEvmTicks;
    for (int i = 0; i < 16 && MWSFSVR_IdleThrdProc(nullptr) == 1; ++i) {}
    std::vector<float> out(800 * 2);
    ADXT_RenderOutput(out.data(), 800, 2);
}

// The passes of the blocking loop as the level-0 test task sees them.
int gEvmPass = 0;
std::function<void(int)> gEvmOnPass;
void EvmPumpTask(Task*) {
    EvmPump();
    ++gEvmPass;
    if (gEvmOnPass) gEvmOnPass(gEvmPass);
}

// The frames as presented: read back just before each present.
std::function<void()> gEvmOnPresent;
void EvmPresentHook() {
    if (gEvmOnPresent) gEvmOnPresent();
}

void EvmWrite(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The builder's movies, made once: 300 pictures of 160 x 120 (the blocking
// loop's), and the DC-only blocks movie (exact levels).
const fixture::MuxedMovie& Movie300() {
    static const fixture::MuxedMovie m = fixture::MakeEventMovie(160, 120, 300);
    return m;
}
const fixture::MuxedMovie& BlocksMovie() {
    static const fixture::MuxedMovie m = fixture::MakeBlocksMovie();
    return m;
}

// A texel of a movie texture as 0xAARRGGBB (the device's copy).
uint32_t EvmTexel(RenderTexture* t, int x, int y) {
    auto* tex = t != nullptr ? static_cast<IDirect3DBaseTexture9*>(t->native) : nullptr;
    D3DLOCKED_RECT lr{};
    if (tex == nullptr || FAILED(tex->LockRect(0, 0, &lr, nullptr, D3DLOCK_READONLY))) return 0;
    uint32_t v;
    std::memcpy(&v, static_cast<const uint8_t*>(lr.pBits) + y * lr.Pitch + x * 4, 4);
    tex->UnlockRect(0, 0);
    return v | 0xFF000000u;
}

uint32_t AddColours(uint32_t a, uint32_t b) {
    uint32_t out = 0xFF000000u;
    for (int s = 0; s < 24; s += 8) out |= std::min(255u, ((a >> s) & 0xFF) + ((b >> s) & 0xFF)) << s;
    return out;
}

class EventMovieScreen : public screentest::ScreenScene {
protected:
    void SetUp() override {
        ScreenScene::SetUp();
        EnterSampleGameDir();
        InstallAllocatorTable();
        FreeAllTasks();
        win::ResetMessageQueue();
        StartLibrary();
        gEvmPass = 0;
        gEvmOnPass = nullptr;
        gEvmOnPresent = nullptr;
        vxFrameHooks.drawNowLoadingOverlay = EvmPresentHook;
        NowLoadingOverlayActive = 1;
        ClearColour = 0xFF3060C0u;
        CurrentEvent = 400;
        EventRestartRequest = 0;
        MovieOverlayFlag = 0;
        PauseOwner = 0;
        VoiceLanguage = 0;
        std::memset(PadStates, 0, sizeof PadStates);
        stagetest::DebugLines.clear();
        win::SetDebugOutputSink(stagetest::CaptureDebugLine, nullptr);
    }
    void TearDown() override {
        win::SetDebugOutputSink(nullptr, nullptr);
        FreeEventMovieTasks();
        FreeEventMovieWork();
        FreeAllTasks();
        gEvmOnPass = nullptr;
        gEvmOnPresent = nullptr;
        vxFrameHooks.drawNowLoadingOverlay = nullptr;
        NowLoadingOverlayActive = 0;
        NestedLoopFrame = nullptr;
        SetPlaybackScene(nullptr);
        DestroyMovieManager();
        StopSoundFramework();
        sfd_SetTimerSource(nullptr, 0);
        win::ResetMessageQueue();
        EventRestartRequest = 0;
        CurrentEvent = -1;
        ScreenScene::TearDown();
    }
    // The scene at another size, back in the game folder (the scene's start
    // goes to the shaders' folder) with the debug lines caught.
    void Restart(int w, int h) {
        DestroyMovieManager();
        StopSoundFramework();
        StartScene(w, h);
        EnterSampleGameDir();
        StartLibrary();
        win::SetDebugOutputSink(stagetest::CaptureDebugLine, nullptr);
        vxFrameHooks.drawNowLoadingOverlay = EvmPresentHook;
        NowLoadingOverlayActive = 1;
    }
    // The sound framework unthreaded on the virtual clock and the movie manager.
    void StartLibrary() {
        gEvmTicks = 0;
        sfd_SetTimerSource(EvmClock, 60000);
        StartSoundFramework(nullptr, false, SoundOutput::None);
        criAudio_InstallStreamDecoders();
        ASSERT_TRUE(GetMovieManager()->manager->Initialize(nullptr, nullptr));
    }
    void Movie(const std::string& name, const fixture::MuxedMovie& m) { EvmWrite("resource/gd_PC/" + name, m.file); }
    // The loop with the pump task at level 0; returns the passes it ran.
    int Play(const char* name) {
        Task* pump = CreateTask(0, EvmPumpTask, "eventMovieTestPump");
        gEvmPass = 0;
        PlayMovieBlocking(name, 0, 17);
        FreeTask(pump);
        return gEvmPass;
    }
    // What the loop said of its ending ("ended after N passes", ...).
    std::string Ending(const std::string& name) {
        const std::vector<std::string> lines = stagetest::DebugLinesAfter("event movie " + name + ": ");
        return lines.empty() ? std::string() : lines.back();
    }
};

// ---------------------------------------------------------------- bridge

TEST(EventMovieBridge, NamesBecomePathsOfTheMovieFolder) {
    struct Case {
        const char* name;
        const char* path;  // null: refused
    };
    const Case cases[] = {
        {"op360jp.m1v", "./resource/gd_PC/op360jp.sfd"},
        {"OP360JP.M1V", "./resource/gd_PC/op360jp.sfd"},
        {"e0400_m.sfd", "./resource/gd_PC/e0400_m.sfd"},
        {"a.m1v.b", "./resource/gd_PC/a.m1sfd"},  // the last three characters give way, whatever they are
        {"../up.sfd", nullptr},
        {"sub/a.sfd", nullptr},
        {"sub\\a.sfd", nullptr},
        {"c:a.sfd", nullptr},
        {"", nullptr},
        {"abcdefghijklmnopqrstuvwxyz012345", "./resource/gd_PC/abcdefghijklmnopqrstuvwxyz012345"},  // 32
        {"abcdefghijklmnopqrstuvwxyz0123456", nullptr},                                             // 33
    };
    for (const Case& c : cases) {
        char path[64] = "untouched";
        EXPECT_EQ(MakeMoviePath(c.name, path, sizeof path), c.path != nullptr) << c.name;
        EXPECT_STREQ(path, c.path != nullptr ? c.path : "untouched") << c.name;
    }
}

TEST(EventMovieBridge, TheRectangleDepthAvoidsTheDivisionAtMinusOne) {
    EXPECT_FLOAT_EQ(MovieRectDepth(-10000.0f), -1.0f / -9999.0f);
    EXPECT_FLOAT_EQ(MovieRectDepth(-3.0f), 0.5f);
    EXPECT_EQ(MovieRectDepth(-1.0f), 0.0f);
    EXPECT_EQ(MovieRectDepth(1.0f), 0.0f);
    EXPECT_EQ(MovieRectDepth(0.0f), 0.0f);
}

TEST(EventMovieBridge, StatusesMapAsTheCallersPollThem) {
    const int32_t expected[][2] = {{-1, 4}, {0, 0}, {1, 1}, {2, 0}, {3, 2}, {4, 3}, {5, 2}, {6, 4}, {-7, 4}};
    for (const auto& e : expected) EXPECT_EQ(MapMovieState(e[0]), e[1]) << e[0];
}

TEST_F(EventMovieScreen, OpenMovieFileOpensTheSfdOfAnM1vNameAndHasNoPlayerToOpenWith) {
    Movie("op360jp.sfd", BlocksMovie());
    ResetEventMovieWork();
    ASSERT_NE(EventMovie.player, nullptr);
    EXPECT_EQ(GetMovieManager()->current, EventMovie.player);
    EXPECT_EQ(OpenMovieFile("op360jp.m1v", 640, 480), 1);
    EXPECT_EQ(EventMovie.player->GetState(), kMovieOpened);
    CloseMovie();
    EXPECT_EQ(OpenMovieFile("op360us.m1v", 640, 480), 0);  // no such file
    EXPECT_EQ(OpenMovieFile("../op360jp.m1v", 640, 480), 0);
    FreeEventMovieWork();
    EXPECT_EQ(GetMovieManager()->current, nullptr);
    EXPECT_EQ(OpenMovieFile("op360jp.m1v", 640, 480), -1);
}

// A player the work holds that never played is released when the work is
// reset again: the manager keeps no forgotten players.
TEST_F(EventMovieScreen, ResettingTheWorkReleasesItsUnplayedPlayer) {
    auto* manager = static_cast<QTXMovieManagerImpl*>(GetMovieManager()->manager);
    ResetEventMovieWork();
    QTXMoviePlayer* first = EventMovie.player;
    ResetEventMovieWork();
    manager->Update();
    EXPECT_FALSE(manager->Owns(first));
    EXPECT_TRUE(manager->Owns(EventMovie.player));
}

// "event:N[+N...][:F]": up to four event numbers of 0 to 799, then the frames.
TEST(EventScript, TakesUpToFourEventNumbers) {
    struct Case {
        const char* text;
        bool ok;
        int32_t events[4];
        int32_t after;
    };
    const Case cases[] = {
        {"event:400", true, {400, -1, -1, -1}, 60},
        {"event:12+400+0+799:30", true, {12, 400, 0, 799}, 30},
        {"event:1+2+3+4+5", false, {}, 0},
        {"event:800", false, {}, 0},
        {"event:-1", false, {}, 0},
        {"event:", false, {}, 0},
        {"event:5++6", false, {}, 0},
        {"event:x", false, {}, 0},
    };
    for (const Case& c : cases) {
        FrontEndScript script;
        ASSERT_EQ(ParseFrontEndScript(c.text, &script), c.ok) << c.text;
        if (!c.ok) continue;
        EXPECT_EQ(script.kind, FrontEndScript::Event) << c.text;
        for (int i = 0; i < 4; ++i) EXPECT_EQ(script.events[i], c.events[i]) << c.text << " " << i;
        EXPECT_EQ(script.afterFrames, c.after) << c.text;
    }
}

// ---------------------------------------------------------------- the blocking loop

// 300 pictures at 29.97 a second on the 60 Hz clock: the loop runs until the
// player reports the end, MoviePlayingFlag set on every pass and clear after;
// the screen is cleared once after the loop (the last picture does not stay).
TEST_F(EventMovieScreen, AMovieEventPlaysToItsEndThenTheScreenIsCleared) {
    REQUIRE_REFERENCE_DECODER();
    Movie("e0400_m.sfd", Movie300());
    int flagged = 0;
    gEvmOnPass = [&](int) { flagged += MoviePlayingFlag; };
    const int passes = Play("e0400_m.sfd");
    // 300 pictures of 1001/30000 s: 10.01 s, 600 ticks, and a few to start.
    EXPECT_GE(passes, 600);
    EXPECT_LE(passes, 640);
    EXPECT_EQ(flagged, passes);
    EXPECT_EQ(MoviePlayingFlag, 0);
    EXPECT_EQ(Ending("e0400_m.sfd"), "ended after " + std::to_string(passes) + " passes");
    EXPECT_EQ(GetMovieManager()->current, nullptr);
    const auto frame = Frame();
    for (int x : {0, 320, 639})
        for (int y : {0, 240, 479}) EXPECT_EQ(Pixel(frame, x, y), ClearColour) << x << "," << y;
}

// Start newly pressed on pad 1, 2 or 3 does nothing; on pad 0 it ends the loop
// in that pass. A restart request ends it too.
TEST_F(EventMovieScreen, StartOnPadZeroOrARestartRequestEndsTheLoop) {
    REQUIRE_REFERENCE_DECODER();
    Movie("e0400_m.sfd", Movie300());
    gEvmOnPass = [](int pass) {
        if (pass == 20)
            for (int pad = 1; pad < 4; ++pad) PadStates[pad].pressed |= 0x0008u;
        if (pass == 60) PadStates[0].pressed |= 0x0008u;
    };
    EXPECT_EQ(Play("e0400_m.sfd"), 60);
    EXPECT_EQ(Ending("e0400_m.sfd"), "skipped after 60 passes");
    gEvmOnPass = [](int pass) {
        if (pass == 30) EventRestartRequest = 1;
    };
    EXPECT_EQ(Play("e0400_m.sfd"), 30);
    EXPECT_EQ(Ending("e0400_m.sfd"), "restart after 30 passes");
    EXPECT_EQ(MoviePlayingFlag, 0);
}

// A quit message ends the loop in the pass that finds it and is posted again
// for the main loop; the headless frame limit posts one itself.
TEST_F(EventMovieScreen, AQuitEndsTheLoopAndReachesTheMainLoop) {
    REQUIRE_REFERENCE_DECODER();
    Movie("e0400_m.sfd", Movie300());
    gEvmOnPass = [](int pass) {
        if (pass == 40) win::PostQuitMessage(0);
    };
    EXPECT_EQ(Play("e0400_m.sfd"), 40);
    EXPECT_EQ(Ending("e0400_m.sfd"), "quit after 41 passes");
    win::Msg msg{};
    ASSERT_TRUE(win::PeekMessage(&msg));
    EXPECT_EQ(win::GetMessage(&msg), 0);
    // The frame limit: reached in the 25th pass.
    static int counted;
    counted = 0;
    NestedLoopFrame = [] { return ++counted >= 25; };
    gEvmOnPass = nullptr;
    EXPECT_EQ(Play("e0400_m.sfd"), 24);
    EXPECT_EQ(Ending("e0400_m.sfd"), "quit after 25 passes");
    ASSERT_TRUE(win::PeekMessage(&msg));
    EXPECT_EQ(win::GetMessage(&msg), 0);
}

// A missing or broken movie ends the loop at once (no pass), said once.
TEST_F(EventMovieScreen, AMissingOrBrokenMovieEndsTheLoopAtOnce) {
    std::vector<uint8_t> broken(8192, 0x5A);
    EvmWrite("resource/gd_PC/e0401_m.sfd", broken);
    for (const char* name : {"e0499_m.sfd", "e0401_m.sfd"}) {
        stagetest::DebugLines.clear();
        EXPECT_EQ(Play(name), 0) << name;
        EXPECT_EQ(stagetest::SaidContaining(std::string("event movie ") + name + ": cannot open it"), 1) << name;
        EXPECT_EQ(MoviePlayingFlag, 0);
        EXPECT_EQ(GetMovieManager()->current, nullptr);
    }
}

// A movie whose file goes after it was opened: the stream cannot start, the
// player reports its error state and the loop ends in that pass, said once.
TEST_F(EventMovieScreen, AStreamThatBreaksAfterTheOpenEndsTheLoopAsAPlayerFailure) {
    Movie("e0402_m.sfd", BlocksMovie());
    gEvmOnPresent = [] { std::filesystem::remove("resource/gd_PC/e0402_m.sfd"); };
    const int passes = Play("e0402_m.sfd");
    ASSERT_GE(passes, 1);
    EXPECT_LE(passes, 10);  // the movie runs 32 pictures: well over 60 passes
    EXPECT_EQ(Ending("e0402_m.sfd"), "the player failed after " + std::to_string(passes) + " passes");
    EXPECT_EQ(stagetest::SaidContaining("event movie e0402_m.sfd: "), 1);
    EXPECT_EQ(stagetest::SaidContaining("the player failed"), 1);
    EXPECT_EQ(MoviePlayingFlag, 0);
    EXPECT_EQ(GetMovieManager()->current, nullptr);
}

// A player that passes every call on to the manager's own and notes the
// now-loading overlay flag as the file is opened.
class NotingMoviePlayer final : public QTXMoviePlayer {
public:
    explicit NotingMoviePlayer(QTXMoviePlayer* inner) : inner_(inner) {}
    QTXMoviePlayer* inner_;
    std::vector<int32_t> overlayAtOpen;
    void Reset() override { inner_->Reset(); }
    void Close() override { inner_->Close(); }
    void Update() override { inner_->Update(); }
    bool OpenFile(const char* path, const QTXMovieParams* params) override {
        overlayAtOpen.push_back(NowLoadingOverlayActive);
        return inner_->OpenFile(path, params);
    }
    bool OpenMemory(const void* image, int32_t size, const QTXMovieParams* params) override {
        return inner_->OpenMemory(image, size, params);
    }
    void CloseHandle() override { inner_->CloseHandle(); }
    bool Play(int32_t loopFlags) override {
        overlayAtOpen.push_back(NowLoadingOverlayActive);
        return inner_->Play(loopFlags);
    }
    bool Pause() override { return inner_->Pause(); }
    bool Resume() override { return inner_->Resume(); }
    bool Stop() override { return inner_->Stop(); }
    float GetTimeMs() override { return inner_->GetTimeMs(); }
    float GetDuration() override { return inner_->GetDuration(); }
    float GetVolume() override { return inner_->GetVolume(); }
    void SetVolume(float v) override { inner_->SetVolume(v); }
    int32_t GetState() override { return inner_->GetState(); }
    int32_t GetLoop() override { return inner_->GetLoop(); }
    RenderTexture* GetTexture() override { return inner_->GetTexture(); }
    void SetAudioChannel(int32_t channel) override { inner_->SetAudioChannel(channel); }
    bool PlaySeamless(const char* const* paths, int32_t count) override { return inner_->PlaySeamless(paths, count); }
    bool PlayLoop() override { return inner_->PlayLoop(); }
    void SetSeamlessRestart(bool on) override { inner_->SetSeamlessRestart(on); }
};

// The manager's own, handing out noting players (kept until the test's end).
class NotingMovieManager final : public QTXMovieManager {
public:
    explicit NotingMovieManager(QTXMovieManager* inner) : inner_(inner) {}
    QTXMovieManager* inner_;
    std::vector<std::unique_ptr<NotingMoviePlayer>> players;
    bool Initialize(void* instance, void* window) override { return inner_->Initialize(instance, window); }
    void Finalize() override { inner_->Finalize(); }
    void Update() override { inner_->Update(); }
    QTXMoviePlayer* CreateMovie() override {
        QTXMoviePlayer* inner = inner_->CreateMovie();
        if (inner == nullptr) return nullptr;
        players.push_back(std::make_unique<NotingMoviePlayer>(inner));
        return players.back().get();
    }
    bool ReleaseMovie(QTXMoviePlayer* player) override {
        for (const auto& p : players)
            if (p.get() == player) return inner_->ReleaseMovie(p->inner_);
        return inner_->ReleaseMovie(player);
    }
};

// Starting a movie holds the now-loading overlay off while its file opens and
// its play starts, and puts the overlay flag back as it was after.
TEST_F(EventMovieScreen, TheNowLoadingOverlayIsHeldOffWhileTheMovieStarts) {
    Movie("ev0board.sfd", BlocksMovie());
    QTXMovieHolder* holder = GetMovieManager();
    QTXMovieManager* own = holder->manager;
    NotingMovieManager noting(own);
    holder->manager = &noting;
    for (int32_t before : {1, 0}) {
        NowLoadingOverlayActive = before;
        EXPECT_EQ(StartEventMovie("ev0board.m1v"), 1);
        ASSERT_FALSE(noting.players.empty());
        EXPECT_EQ(noting.players.back()->overlayAtOpen, (std::vector<int32_t>{0, 0})) << before;
        EXPECT_EQ(NowLoadingOverlayActive, before);
        EXPECT_EQ(GetMovieManager()->current->GetState(), kMoviePlaying);
        FreeEventMovieWork();
    }
    holder->manager = own;
    NowLoadingOverlayActive = 1;
}

// ---------------------------------------------------------------- side bars and the overlay

// At 1280 x 720 the 640 x 480 screen is 960 pixels wide from x = 160: event
// 409's bars (106.7 units) fill both margins in black; event 400 has none (the
// frame's clear colour shows there). On a 4:3 window the movie fills it all.
TEST_F(EventMovieScreen, EventFourHundredNineHasBlackBarsOnAWideWindow) {
    Movie("e0400_m.sfd", BlocksMovie());
    struct Case {
        int width, height;
        int32_t event;
        bool bars;
    };
    for (const Case& c : {Case{1280, 720, 409, true}, Case{1280, 720, 400, false}, Case{640, 480, 409, false}}) {
        Restart(c.width, c.height);
        CurrentEvent = c.event;
        std::vector<uint8_t> shot;
        uint32_t texel = 0, leftTexel = 0, rightTexel = 0;
        gEvmOnPresent = [&] {
            QTXMoviePlayer* p = GetMovieManager()->current;
            if (!shot.empty() || p == nullptr || p->GetTexture() == nullptr || gEvmPass < 8) return;
            shot = Frame();
            texel = EvmTexel(p->GetTexture(), 3, 124);
            leftTexel = EvmTexel(p->GetTexture(), 0, 120);
            rightTexel = EvmTexel(p->GetTexture(), 319, 120);
        };
        gEvmOnPass = [](int pass) {
            if (pass == 12) PadStates[0].pressed |= 0x0008u;
        };
        Play("e0400_m.sfd");
        ASSERT_FALSE(shot.empty()) << c.event << " " << Ending("e0400_m.sfd");
        const uint32_t margin = c.bars ? 0xFF000000u : ClearColour;
        if (c.width == 1280) {
            for (int x : {0, 80, 157, 1123, 1200, 1279})
                for (int y : {10, 360, 710})
                    EXPECT_TRUE(screentest::NearColor(Pixel(shot, x, y), margin)) << c.event << " " << x << "," << y;
            // Just inside the picture (units 0 and 639, 1.5 pixels a unit, 3 a
            // texel) the movie shows: the bars end at the screen's edges.
            for (uint32_t t : {leftTexel, rightTexel}) {
                ASSERT_FALSE(screentest::NearColor(t, 0xFF000000u, 12)) << std::hex << t;
                ASSERT_FALSE(screentest::NearColor(t, ClearColour, 12)) << std::hex << t;
            }
            EXPECT_TRUE(screentest::NearColor(Pixel(shot, 161, 361), leftTexel, 4))
                << c.event << " " << std::hex << Pixel(shot, 161, 361) << " " << leftTexel;
            EXPECT_TRUE(screentest::NearColor(Pixel(shot, 1118, 361), rightTexel, 4))
                << c.event << " " << std::hex << Pixel(shot, 1118, 361) << " " << rightTexel;
        } else {
            // A texel of the movie's left column (2 x 2 pixels) at the window's left edge.
            EXPECT_TRUE(screentest::NearColor(Pixel(shot, 7, 249), texel, 4)) << std::hex << Pixel(shot, 7, 249);
        }
    }
}

// On an 853 x 480 window the 640 x 480 screen starts half a pixel into a
// column (a margin of 106.5 pixels): a 640 x 480 picture still shows texel for
// pixel, on whole pixels, each pixel one texel as the texture holds it.
TEST_F(EventMovieScreen, OnAWindowOfAnOddMarginEachTexelShowsOnAPixelOfItsOwn) {
    REQUIRE_REFERENCE_DECODER();
    static const fixture::MuxedMovie movie = fixture::MakeEventMovie(640, 480, 30);
    ASSERT_FALSE(movie.file.empty());
    Movie("e0400_m.sfd", movie);
    Restart(853, 480);
    std::vector<uint8_t> shot;
    std::vector<uint32_t> texels;
    gEvmOnPresent = [&] {
        QTXMoviePlayer* p = GetMovieManager()->current;
        if (!shot.empty() || p == nullptr || p->GetTexture() == nullptr || gEvmPass < 8) return;
        shot = Frame();
        for (int y : {0, 101, 240, 479})
            for (int x = 0; x < 640; ++x) texels.push_back(EvmTexel(p->GetTexture(), x, y));
    };
    gEvmOnPass = [](int pass) {
        if (pass == 12) PadStates[0].pressed |= 0x0008u;
    };
    Play("e0400_m.sfd");
    ASSERT_FALSE(shot.empty()) << Ending("e0400_m.sfd");
    // The picture's left edge on a whole pixel next to 106.5: 106 or 107.
    int placed = -1;
    for (int left : {106, 107}) {
        int wrong = 0;
        size_t i = 0;
        for (int y : {0, 101, 240, 479})
            for (int x = 0; x < 640; ++x) wrong += ((Pixel(shot, left + x, y) ^ texels[i++]) & 0xFFFFFFu) != 0;
        if (wrong == 0) placed = left;
    }
    EXPECT_NE(placed, -1) << "no whole-pixel place shows every texel as it is";
    // And the picture's texels differ from their neighbours somewhere in those
    // rows (a uniform picture would show the same anywhere).
    int edges = 0;
    for (size_t i = 1; i < texels.size(); ++i) edges += i % 640 != 0 && texels[i] != texels[i - 1];
    EXPECT_GT(edges, 100);
}

// Event 409 with the overlay flag: the overlay's plate (its texture's solid
// colour) stands over every movie frame at the screen's centre, its frame
// 0.0, 0.5, 1.0 ... a pass, light 0 set as the overlay asks; afterwards the
// overlay and its textures are gone.
TEST_F(EventMovieScreen, TheMovieOverlayDrawsOverEachFrame) {
    Movie("e0400_m.sfd", BlocksMovie());
    ASSERT_TRUE(fixture::WriteMovieOverlay("resource/gd_PC/EVENT"));
    Restart(1280, 720);
    screentest::SolidTexlist table(0xFF000000u);  // the texture table the textures load into
    CurrentEvent = 409;
    MovieOverlayFlag = 1;
    std::vector<float> frames;
    float light[8] = {};
    std::vector<uint8_t> shot;
    // "ferrinPlainTex" holds one texture: loaded while the movie plays, released after.
    const int32_t texturesBefore = vxLoadedTextureCount;
    int32_t texturesDuring = -1;
    gEvmOnPass = [&](int pass) {
        frames.push_back(MovieOverlayFrame());
        std::memcpy(light, &StageLights[0], sizeof light);
        if (pass == 5) texturesDuring = vxLoadedTextureCount;
        if (pass == 10) PadStates[0].pressed |= 0x0008u;
    };
    gEvmOnPresent = [&] {
        if (gEvmPass == 6) shot = Frame();
    };
    QTX_ChangeDataDir("EVENT");
    Play("e0400_m.sfd");
    QTX_ChangeDataDir("..");
    MovieOverlayFlag = 0;
    ASSERT_EQ(frames.size(), 10u);
    for (size_t i = 0; i < frames.size(); ++i) EXPECT_FLOAT_EQ(frames[i], 0.5f * float(i)) << i;
    const float expected[8] = {1.0f, 1.0f, 1.0f, 1.0f, 0.4f, 1.0f, 1.0f, 1.0f};
    for (int i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(light[i], expected[i]) << i;
    ASSERT_FALSE(shot.empty());
    // The plate spans 40 units either side at 200 units: well over the centre.
    for (int dx : {-20, 0, 20})
        EXPECT_TRUE(screentest::NearColor(Pixel(shot, 640 + dx, 360), fixture::kMovieOverlayColour, 4))
            << std::hex << Pixel(shot, 640 + dx, 360);
    EXPECT_TRUE(screentest::NearColor(Pixel(shot, 40, 360), 0xFF000000u));  // the bar
    EXPECT_FALSE(MovieOverlayLoaded());
    EXPECT_EQ(texturesDuring, texturesBefore + 1);
    EXPECT_EQ(vxLoadedTextureCount, texturesBefore);
}

// An overlay whose pointer leaves the file, or that expands past its room, is
// refused (said), and the movie still plays.
TEST_F(EventMovieScreen, ABadOverlayIsRefusedAndTheMoviePlays) {
    Movie("e0400_m.sfd", BlocksMovie());
    std::vector<uint8_t> outside = fixture::BuildMovieOverlay();
    const uint32_t wild = fixture::kMovieOverlayBase + uint32_t(outside.size()) + 64;
    for (int i = 0; i < 4; ++i) outside[4 + i] = uint8_t(wild >> (24 - 8 * i));  // the object tree
    std::vector<uint8_t> huge = fixture::BuildMovieOverlay();
    huge.resize(size_t(kMovieOverlayCapacity) + 4096, 0);
    for (const auto* image : {&outside, &huge}) {
        EvmWrite("resource/gd_PC/EVENT/ferrinPlain.prs", PrsCompress(*image));
        stagetest::DebugLines.clear();
        EXPECT_FALSE(LoadMovieOverlay());
        EXPECT_EQ(stagetest::SaidContaining("movie overlay ferrinPlain.prs"), 1);
        EXPECT_FALSE(MovieOverlayLoaded());
    }
    CurrentEvent = 409;
    MovieOverlayFlag = 1;
    gEvmOnPass = [](int pass) {
        if (pass == 8) PadStates[0].pressed |= 0x0008u;
    };
    QTX_ChangeDataDir("EVENT");
    EXPECT_EQ(Play("e0400_m.sfd"), 8);
    QTX_ChangeDataDir("..");
    MovieOverlayFlag = 0;
    EXPECT_EQ(Ending("e0400_m.sfd"), "skipped after 8 passes");
}

// ---------------------------------------------------------------- movie tasks

class EventMovieTasks : public EventMovieScreen {
protected:
    void SetUp() override {
        EventMovieScreen::SetUp();
        Movie("ev0board.sfd", BlocksMovie());
        file_ = EventSceneFile{};
        file_.texlist = list_.list();
        SetPlaybackScene(&file_);
    }
    // One frame: the library's tick, the task levels, the display passes.
    void Step() {
        EvmPump();
        ExecAllTaskLevels();
        DisplayAllTasks();
    }
    VxTexTableEntry* Entry() { return const_cast<VxTexTableEntry*>(vxBindableEntry(list_.list()->textures[0])); }

    screentest::SolidTexlist list_{0xFF208040u};
    EventSceneFile file_{};
};

// A kind-2 movie: from the first converted picture entry 0 names the player's
// texture; after the end the entry's record and 32 bytes of its texture
// object are as they were, and the task is gone.
TEST_F(EventMovieTasks, ATextureMovieShowsOnItsEntryAndPutsItBackAfterTheEnd) {
    ASSERT_NE(Entry(), nullptr);
    ASSERT_NE(Entry()->info, nullptr);
    const VxTexTableEntry record = *Entry();
    uint8_t object[32];
    std::memcpy(object, Entry()->info, sizeof object);
    Task* task = CreateTextureMovie("ev0board.m1v", 0);
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(TextureMovieTask, task);
    QTXMoviePlayer* player = GetMovieManager()->current;
    ASSERT_NE(player, nullptr);
    int shown = 0, steps = 0;
    while (TextureMovieTask != nullptr && steps++ < 400) {
        Step();
        RenderTexture* picture = TextureMovieTask != nullptr ? player->GetTexture() : nullptr;
        if (picture == nullptr) continue;
        ++shown;
        EXPECT_EQ(Entry()->info->desc.texture, picture) << steps;
        EXPECT_EQ(Entry()->info->desc.width, 640);
        EXPECT_EQ(Entry()->info->desc.height, 480);
        EXPECT_EQ(Entry()->info->desc.formatCode, 6u);
        EXPECT_EQ(Entry()->info->desc.flags, 0x10000u);
    }
    EXPECT_EQ(TextureMovieTask, nullptr);
    // The pictures from the second on, one a step (the last ones may end the
    // movie before a display pass shows them).
    EXPECT_GE(shown, fixture::kBlocksMovieFrames - 4);
    EXPECT_EQ(std::memcmp(Entry(), &record, sizeof record), 0);
    EXPECT_EQ(std::memcmp(Entry()->info, object, sizeof object), 0);
    EXPECT_EQ(GetMovieManager()->current, nullptr);
}

// One movie task at a time; cues whose entry or name are unsound make none.
TEST_F(EventMovieTasks, ASecondCueWhileOneLivesAndUnsoundCuesMakeNoTask) {
    EXPECT_EQ(CreateTextureMovie("ev0board.m1v", 1), nullptr);  // past the list's one entry
    EXPECT_EQ(CreateTextureMovie("ev0board.m1v", -1), nullptr);
    EXPECT_EQ(CreateTextureMovie("../ev0board.m1v", 0), nullptr);
    EXPECT_EQ(CreateEffectMovie("x/ev0board.m1v", 0, 0, 1.0f, 1), nullptr);
    EXPECT_EQ(TextureMovieTask, nullptr);
    EXPECT_EQ(EffectMovieTask, nullptr);
    Task* first = CreateEffectMovie("ev0board.m1v", 0, 0, 1.0f, 1);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(CreateEffectMovie("ev0board.m1v", 0, 0, 1.0f, 1), nullptr);
    EXPECT_EQ(CreateTextureMovie("ev0board.m1v", 0), nullptr);
    EXPECT_EQ(EffectMovieTask, first);
}

// An entry whose texture failed to load (a record without an object): the
// movie saves and restores the record alone.
TEST_F(EventMovieTasks, AnEntryWithoutATextureObjectKeepsItsRecordOnly) {
    VxTexInfo* info = Entry()->info;
    Entry()->info = nullptr;
    const VxTexTableEntry record = *Entry();
    ASSERT_NE(CreateTextureMovie("ev0board.m1v", 0), nullptr);
    for (int i = 0; i < 20; ++i) Step();
    FreeEventMovieTasks();
    EXPECT_EQ(std::memcmp(Entry(), &record, sizeof record), 0);
    Entry()->info = info;
}

// Kind 1 draws additively at the cue's x and y: each pixel is the screen's
// colour plus the texel; left of x and above y the screen is untouched. While
// the pause byte is set nothing is drawn and the texture entry is not updated,
// but the players run on.
TEST_F(EventMovieTasks, AnEffectMovieDrawsAdditivelyAtItsPlaceButNotWhilePaused) {
    ASSERT_NE(CreateEffectMovie("ev0board.m1v", 100, 40, 1.0f, 1), nullptr);
    QTXMoviePlayer* player = GetMovieManager()->current;
    int guard = 0;
    while (player->GetTexture() == nullptr && guard++ < 60) Step();
    ASSERT_NE(player->GetTexture(), nullptr);
    const uint32_t ground = 0xFF402010u;
    ClearFrame(ground);
    DisplayAllTasks();
    auto frame = Frame();
    // The 320 x 240 picture over 640 x 480: a texel is 2 x 2 pixels.
    for (int tx : {4, 60, 200})
        for (int ty : {4, 100, 200}) {
            const uint32_t want = AddColours(ground, EvmTexel(player->GetTexture(), tx, ty));
            EXPECT_TRUE(screentest::NearColor(Pixel(frame, 100 + 2 * tx + 1, 40 + 2 * ty + 1), want, 4))
                << tx << "," << ty << " " << std::hex << Pixel(frame, 100 + 2 * tx + 1, 40 + 2 * ty + 1) << " " << want;
        }
    EXPECT_EQ(Pixel(frame, 98, 200), ground);
    EXPECT_EQ(Pixel(frame, 300, 38), ground);
    // Paused: nothing drawn, the player's clock goes on.
    PauseOwner = 1;
    const float before = player->GetTimeMs();
    for (int i = 0; i < 10; ++i) Step();
    EXPECT_GT(player->GetTimeMs(), before);
    ClearFrame(ground);
    DisplayAllTasks();
    frame = Frame();
    EXPECT_EQ(Pixel(frame, 300, 200), ground);
    PauseOwner = 0;
}

TEST_F(EventMovieTasks, APausedSceneLeavesTheTextureEntryAlone) {
    const VxTexTableEntry record = *Entry();
    PauseOwner = 1;
    ASSERT_NE(CreateTextureMovie("ev0board.m1v", 0), nullptr);
    QTXMoviePlayer* player = GetMovieManager()->current;
    for (int i = 0; i < 20; ++i) Step();
    EXPECT_NE(player->GetTexture(), nullptr);
    EXPECT_EQ(std::memcmp(Entry(), &record, sizeof record), 0);
    PauseOwner = 0;
    Step();
    EXPECT_EQ(Entry()->info->desc.texture, player->GetTexture());
}

// Cue kinds 5 and 6 (and stage hooks 10 to 12) pause, resume and stop the
// current movie; hook 11 gives its mapped status.
TEST_F(EventMovieTasks, PauseResumeAndTheStageHooksActOnTheCurrentMovie) {
    ASSERT_NE(CreateEffectMovie("ev0board.m1v", 0, 0, 1.0f, 1), nullptr);
    QTXMoviePlayer* player = GetMovieManager()->current;
    for (int i = 0; i < 5; ++i) Step();
    EXPECT_EQ(player->GetState(), kMoviePlaying);
    EXPECT_EQ(MovieHookStatus(), 2);
    PauseCurrentMovie();
    EXPECT_EQ(player->GetState(), kMoviePaused);
    ResumeCurrentMovie();
    EXPECT_EQ(player->GetState(), kMoviePlaying);
    MovieHookPause(1);
    EXPECT_EQ(player->GetState(), kMoviePaused);
    MovieHookPause(0);
    EXPECT_EQ(player->GetState(), kMoviePlaying);
    MovieHookStop();
    EXPECT_EQ(player->GetState(), kMovieStopped);
    EXPECT_EQ(MovieHookStatus(), 0);
    FreeEventMovieTasks();
    EXPECT_EQ(MovieHookStatus(), 4);  // no movie
}

// The event's clean-up frees a live movie task: its entry is written back and
// its player closed and released.
TEST_F(EventMovieTasks, TheEventsCleanUpFreesALiveMovieTask) {
    const VxTexTableEntry record = *Entry();
    ASSERT_NE(CreateTextureMovie("ev0board.m1v", 0), nullptr);
    auto* manager = static_cast<QTXMovieManagerImpl*>(GetMovieManager()->manager);
    QTXMoviePlayer* player = GetMovieManager()->current;
    for (int i = 0; i < 20; ++i) Step();
    ASSERT_NE(Entry()->info->desc.texture, nullptr);
    EventEndCleanup();
    EXPECT_EQ(TextureMovieTask, nullptr);
    EXPECT_EQ(std::memcmp(Entry(), &record, sizeof record), 0);
    EXPECT_EQ(GetMovieManager()->current, nullptr);
    manager->Update();
    EXPECT_FALSE(manager->Owns(player));
}

// Movie cues on the timeline: an effect movie (300 pictures) starts at frame
// 10, a kind-5 cue at frame 30 pauses it (its clock stands still), a kind-6
// cue at frame 50 resumes it.
TEST_F(EventMovieTasks, TimelineCuesPauseAndResumeTheCurrentMovie) {
    REQUIRE_REFERENCE_DECODER();
    Movie("ev0long.sfd", Movie300());
    std::vector<uint8_t> timeline(0x3A800, 0);
    struct Detach {
        ~Detach() { SetPlaybackTimeline(nullptr); }
    } detach;
    auto* cues = reinterpret_cast<TimelineMovieCue*>(timeline.data() + kTimelineMovieOffset);
    cues[0].frame = 10;
    cues[0].kind = 1;
    std::memcpy(cues[0].name, "ev0long.m1v", 11);
    cues[1].frame = 30;
    cues[1].kind = 5;
    cues[2].frame = 50;
    cues[2].kind = 6;
    SetPlaybackTimeline(timeline.data());
    SetEventTimelineCaption(nullptr);
    ResetEventTimeline();
    SceneFrame = 0.0f;
    std::vector<int32_t> states(61, -99);
    std::vector<float> times(61, -1.0f);
    for (int frame = 1; frame <= 60; ++frame) {
        PrevSceneFrame = SceneFrame;
        SceneFrame = float(frame);
        StepEventTimeline();
        Step();
        QTXMoviePlayer* p = EffectMovieTask != nullptr ? GetMovieManager()->current : nullptr;
        if (p == nullptr) continue;
        states[frame] = p->GetState();
        times[frame] = p->GetTimeMs();
    }
    EXPECT_EQ(states[9], -99);  // no movie before its cue
    for (int f : {20, 29}) EXPECT_EQ(states[f], kMoviePlaying) << f;
    for (int f : {30, 40, 49}) EXPECT_EQ(states[f], kMoviePaused) << f;
    EXPECT_EQ(times[49], times[31]);
    for (int f : {50, 60}) EXPECT_EQ(states[f], kMoviePlaying) << f;
    EXPECT_GT(times[29], times[20]);
    EXPECT_GT(times[60], times[50]);
}

// Closing a movie queues the bridge's frame-texture record alone for release:
// it lives through nine presents and goes on the tenth; the player's texture
// is the player's to delete (not queued).
TEST_F(EventMovieTasks, ClosingQueuesOnlyTheFrameRecordForTenPresents) {
    vxFlushDeferredReleases();
    ASSERT_NE(CreateTextureMovie("ev0board.m1v", 0), nullptr);
    QTXMoviePlayer* player = GetMovieManager()->current;
    VxTexInfo* record = nullptr;
    for (int i = 0; i < 30 && record == nullptr; ++i) {
        Step();
        if (player->GetTexture() != nullptr && Entry()->info->desc.texture == player->GetTexture())
            record = Entry()->info;
    }
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(vxDeferredReleaseCount(), 0);
    FreeEventMovieTasks();
    EXPECT_EQ(vxDeferredReleaseCount(), 1);
    EXPECT_NE(Entry()->info, record);  // the entry has its own record back
    for (int i = 0; i < 9; ++i) vxPresentFrame();
    // Still held (read here, it would be a use after free if it were gone).
    EXPECT_EQ(record->desc.flags, 0x10000u);
    EXPECT_EQ(record->desc.width, 640);
    EXPECT_EQ(vxDeferredReleaseCount(), 1);
    vxPresentFrame();
    EXPECT_EQ(vxDeferredReleaseCount(), 0);
    // The manager deletes the released player and its texture once.
    GetMovieManager()->manager->Update();
    EXPECT_FALSE(static_cast<QTXMovieManagerImpl*>(GetMovieManager()->manager)->Owns(player));
}

}  // namespace
