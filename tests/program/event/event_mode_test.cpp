// The event mode: the typed caption, the side bars on wide windows, and whole
// queues played headless over generated event files (load, caption, play,
// skip, replay, follow-up movie, the save after a second in the save state).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/win_time.h"
#include "port/pad.h"
#include "port/qtx_timer.h"
#include "port/shell_state.h"
#include "port/vx_object.h"
#include "port/vx_view.h"
#include "src/frontend/advertise.h"
#include "src/event/event_load.h"
#include "src/event/event_mode.h"
#include "src/event/event_movie.h"
#include "src/event/event_scene.h"
#include "src/sound/adx.h"
#include "src/event/event_timeline.h"
#include "src/kernel/game_flow.h"
#include "src/frontend/hud.h"
#include "src/kernel/memory.h"
#include "src/kernel/mode.h"
#include "src/object/stage_lights.h"
#include "src/frontend/save_data.h"
#include "src/kernel/sequence.h"
#include "src/sound/sound.h"
#include "src/kernel/stage_session.h"
#include "src/kernel/task.h"
#include "support/low_object.h"
#include "support/resource_tree.h"
#include "support/screen_scene.h"
#include "tools/fixture/event_file_writer.h"
#include "tools/fixture/prs_compress.h"

namespace {

// ---------------------------------------------------------------- side bars

TEST(EventSideBars, WidthIsTheWideningOfAFourByThreeScreenForTheListedEventsOnly) {
    struct Case {
        int32_t event;
        float width, height;
        float bar;
    };
    const Case cases[] = {
        {21, 1280, 720, (1280.0f / 720.0f * 0.75f - 1.0f) * 320.0f},  // 106.67
        {409, 1920, 1080, (16.0f / 9.0f * 0.75f - 1.0f) * 320.0f},    // the table's last entry
        {22, 1280, 720, 0.0f},                                        // not listed
        {21, 640, 480, 0.0f},                                         // 4:3
        {21, 1280, 1024, 0.0f},                                       // narrower than 4:3
        {21, 0, 0, 0.0f},                                             // no window size
    };
    for (const Case& c : cases)
        EXPECT_NEAR(EventSideBarWidth(c.event, c.width, c.height), c.bar, 1e-3f)
            << c.event << " " << c.width << "x" << c.height;
    EXPECT_NEAR(EventSideBarWidth(21, 1280, 720), 106.667f, 1e-3f);
    for (int32_t e : {21, 24, 25, 100, 101, 126, 128, 129, 203, 205, 206, 360, 361, 409})
        EXPECT_EQ(IsSideBarEvent(e), 1) << e;
    for (int32_t e : {0, 20, 22, 102, 208, 362, 408, 410}) EXPECT_EQ(IsSideBarEvent(e), 0) << e;
}

class EventSideBarPixels : public screentest::ScreenScene {};

// At 1280 x 720 the 640 x 480 screen is 960 pixels wide from x = 160; a bar of
// 106.7 units is 160 pixels: the bars fill both margins, the screen between
// them keeps what was drawn.
TEST_F(EventSideBarPixels, EventTwentyOneIsFramedByBlackBarsOnASixteenByNineWindow) {
    StartScene(1280, 720);
    ClearFrame(0xFFFFFFFFu);
    CurrentEvent = 21;
    DrawEventSideBars();
    const auto frame = Frame();
    for (int x : {0, 80, 158})
        for (int y : {20, 360, 700})
            EXPECT_TRUE(screentest::NearColor(Pixel(frame, x, y), 0xFF000000u)) << x << "," << y;
    for (int x : {1122, 1200, 1279}) EXPECT_TRUE(screentest::NearColor(Pixel(frame, x, 360), 0xFF000000u)) << x;
    for (int x : {162, 640, 1118}) EXPECT_TRUE(screentest::NearColor(Pixel(frame, x, 360), 0xFFFFFFFFu)) << x;
}

TEST_F(EventSideBarPixels, NoBarsForAnUnlistedEventOrAFourByThreeWindow) {
    struct Case {
        int width, height;
        int32_t event;
    };
    for (const Case& c : {Case{1280, 720, 22}, Case{640, 480, 21}}) {
        StartScene(c.width, c.height);
        ClearFrame(0xFFFFFFFFu);
        CurrentEvent = c.event;
        DrawEventSideBars();
        const auto frame = Frame();
        for (int x : {0, 60, c.width / 2, c.width - 60, c.width - 1})
            EXPECT_TRUE(screentest::NearColor(Pixel(frame, x, c.height / 2), 0xFFFFFFFFu))
                << c.width << "x" << c.height << " event " << c.event << " x " << x;
    }
    CurrentEvent = -1;
}

// ---------------------------------------------------------------- caption text

TEST(EventCaptionText, UnitsArePausesLineBreaksAndTwoByteCharacters) {
    struct Case {
        const char* text;
        int32_t units;
        const char* visible;
        int32_t total;
    };
    const Case cases[] = {
        {"\x82\xA0\x82\xA2\x82\xA4", 1, "\x82\xA0", 3},
        {"\x82\xA0\x82\xA2\x82\xA4", 3, "\x82\xA0\x82\xA2\x82\xA4", 3},
        {"\x82\xA0\x07\x82\xA2", 2, "\x82\xA0", 3},  // the pause takes a count, shows nothing
        {"\x82\xA0\x07\x82\xA2", 3, "\x82\xA0\x82\xA2", 3},
        {"AB\nCD", 2, "AB\n", 3},
        {"AB\nCD", 9, "AB\nCD", 3},
        {"ABC", 5, "AB", 2},  // a lead byte without its second byte ends the text
        {"", 1, "", 0},
    };
    for (const Case& c : cases) {
        char out[kEventCaptionTextSize];
        EXPECT_EQ(BuildCaptionText(c.text, c.units, out, sizeof out), c.total) << c.text;
        EXPECT_STREQ(out, c.visible) << c.text << " units " << c.units;
    }
}

// A caption longer than the visible buffer is cut at 255 bytes: nothing is
// written past the buffer.
TEST(EventCaptionText, ALongCaptionStopsAtTheBuffersEnd) {
    std::string text;
    for (int i = 0; i < 300; ++i) text += "\x82\xA0";
    struct Guarded {
        char out[kEventCaptionTextSize];
        char guard[16];
    } g;
    std::memset(g.guard, 0x5A, sizeof g.guard);
    EXPECT_EQ(BuildCaptionText(text.c_str(), 300, g.out, sizeof g.out), 300);
    EXPECT_EQ(std::strlen(g.out), 254u);  // whole two-byte characters only
    for (char c : g.guard) EXPECT_EQ(c, 0x5A);
}

// A host-order caption entry {event, rows, count} with rows {0, text} and a
// caption timing table, as the loader leaves them: the rows and texts lie below
// 4 GiB (the entry's pointers are 32-bit words), one 16-byte text slot a row.
struct CaptionFixture {
    static constexpr size_t kSlot = 16;
    lowtest::LowVector<char> texts;
    lowtest::LowVector<uint32_t> rows;
    uint32_t entry[3];
    std::vector<int32_t> timing = std::vector<int32_t>(2 * 256, 0);
    CaptionFixture(size_t count, const char* text) : texts(count * kSlot, 0) {
        for (size_t i = 0; i < count; ++i) {
            SetText(i, text);
            rows.push_back(0);
            rows.push_back(Ref32<const char>(texts.data() + kSlot * i).word());
        }
        entry[0] = 5;
        entry[1] = Ref32<const uint32_t>(rows.data()).word();
        entry[2] = uint32_t(count);
    }
    void SetText(size_t row, const char* text) { std::snprintf(texts.data() + kSlot * row, kSlot, "%s", text); }
    const uint8_t* Entry() const { return reinterpret_cast<const uint8_t*>(entry); }
    const uint8_t* Timeline() const { return reinterpret_cast<const uint8_t*>(timing.data()); }
};

TEST(EventCaption, TheFirstRowTimedMinusOneWithinTheFirst256RowsIsTyped) {
    CaptionFixture f(300, "\x82\xA0");
    f.SetText(2, "\x82\xA2");
    f.timing[2 * 2] = -1;
    f.timing[2 * 2 + 1] = 100;
    ASSERT_TRUE(StartEventCaption(f.Entry(), f.Timeline()));
    EXPECT_EQ(StepEventCaption(), 0);
    EXPECT_STREQ(EventCaptionText(), "\x82\xA2");

    // Only a row beyond the timing table's 256 is marked: no caption.
    f.timing[2 * 2] = 0;
    EXPECT_FALSE(StartEventCaption(f.Entry(), f.Timeline()));
    EXPECT_FALSE(EventCaptionActive());
    EXPECT_EQ(StepEventCaption(), 1);
    // No entry: no caption.
    EXPECT_FALSE(StartEventCaption(nullptr, f.Timeline()));
}

// Three two-byte characters: typed at frames 1, 9 and 17 with the typing
// sound, complete through frame 32, gone for 7 frames, the end reported on
// frame 39 (so the scene plays from frame 40). A full-width space is typed
// without the sound.
TEST(EventCaption, ThreeCharactersTypeEveryEighthFrameAndEndOnFrameThirtyNine) {
    struct Case {
        const char* text;
        std::vector<int> soundFrames;
    };
    const Case cases[] = {{"\x82\xA0\x82\xA2\x82\xA4", {1, 9, 17}}, {"\x82\xA0\x81\x40\x82\xA4", {1, 17}}};
    for (const Case& c : cases) {
        CaptionFixture f(1, c.text);
        f.timing[0] = -1;
        f.timing[1] = 100;
        ASSERT_TRUE(StartEventCaption(f.Entry(), f.Timeline()));
        ResetSoundCallRecord();
        SoundPauseFlag = 0;
        std::vector<int> sounds;
        int end = 0, lastShown = 0;
        for (int frame = 1; frame <= 60 && end == 0; ++frame) {
            const int before = SoundCallCount("PlaySoundEffect");
            if (StepEventCaption() != 0) end = frame;
            if (SoundCallCount("PlaySoundEffect") > before) sounds.push_back(frame);
            if (std::strlen(EventCaptionText()) > 0) lastShown = frame;
            if (frame == 8) {
                EXPECT_EQ(std::string(EventCaptionText()), std::string(c.text, 2));
            }
            if (frame == 17 || frame == 32) {
                EXPECT_STREQ(EventCaptionText(), c.text) << frame;
            }
        }
        EXPECT_EQ(sounds, c.soundFrames) << c.text;
        EXPECT_EQ(lastShown, 32);
        EXPECT_EQ(end, 39);
    }
}

// The story script's Start press: "skip@P" with P at least 1, stories only.
TEST(EventSkipScript, OnlyAStoryTakesAStartPressFrame) {
    struct Case {
        const char* text;
        bool ok;
        int32_t skip;
    };
    const Case cases[] = {{"story:1:skip@10", true, 10}, {"story:1:5:skip@3", true, 3}, {"story:1:skip@0", false, 0},
                          {"story:1:skip@x", false, 0},  {"stage:3:skip@10", false, 0}, {"story:1", true, 0}};
    for (const Case& c : cases) {
        FrontEndScript script;
        EXPECT_EQ(ParseFrontEndScript(c.text, &script), c.ok) << c.text;
        if (c.ok) EXPECT_EQ(script.skipFrame, c.skip) << c.text;
    }
}

// A mode named on the command line plays as its stage: "stgNN" as NN, a boss
// mode as its boss stage (so a demo of it reads that stage's demo file), any
// other name as stage 0.
TEST(NamedModeScript, ABossModePlaysAsItsBossStage) {
    const struct {
        const char* text;
        int32_t stage;
    } cases[] = {{"demo:boss_golem", 64}, {"demo:boss_golemE", 67}, {"mode:boss_brute", 60},
                 {"demo:stg13", 13},      {"mode:boss_golemX", 0},  {"demo:cart", 0}};
    for (const auto& c : cases) {
        FrontEndScript script;
        ASSERT_TRUE(ParseFrontEndScript(c.text, &script)) << c.text;
        EXPECT_EQ(script.value, c.stage) << c.text;
    }
}

// ---------------------------------------------------------------- whole queues

fixture::MotionSpec PositionAngle(uint32_t frames) {
    fixture::MotionSpec m;
    m.frameCount = frames;
    m.type = 0x0003;
    m.trackInfo = 2;
    std::vector<fixture::MotionTrack> node(2);
    node[0].kind = fixture::KeyKind::Vector;
    node[0].keys = {fixture::VectorKey(0, 0.0f, 0.0f, 0.0f)};
    node[1].kind = fixture::KeyKind::Angle3;
    node[1].keys = {fixture::Angle3Key(0, 0, 0, 0)};
    m.nodes = {node};
    return m;
}

// Scene 0 of `length` frames with one static entity; one cut of the same
// length with a camera motion.
fixture::EventSceneSpec OneCutScene(int32_t length) {
    fixture::EventSceneSpec spec;
    fixture::EventTreeSpec tree;
    fixture::ChunkModelSpec model;
    model.vertexWords = {0x000000FFu};
    model.polygonWords = {0x00FFu};
    tree.models = {model};
    fixture::ObjectNodeSpec node;
    node.model = 0;
    tree.nodes = {node};
    spec.trees = {tree};
    fixture::EventSceneRecordSpec scene0, cut1;
    fixture::EventEntitySpec entity;
    entity.tree = 0;
    scene0.entities = {entity};
    scene0.frames = length;
    cut1.cameras = {1};
    cut1.frames = length;
    spec.scenes = {scene0, cut1};
    return spec;
}

class EventModeRun : public ::testing::Test {
public:
    void SetUp() override {
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        blocks_ = GameBlocksHeld();
        TextLanguage = 1;
        VoiceLanguage = 1;
        EventLoaderState = 0;
        EventStartDelay = 3;
        std::memset(StoryFlags, 0, StoryFlagCount);
        std::memset(&PadStates[0], 0, sizeof PadStates[0]);
        std::memset(EventMovie.name, 0, sizeof EventMovie.name);
        ActiveSaveSlot = -1;
        StoryNumber = 1;
        StoryStep = 4;
        nowMs_ = 1000;
        win::SetTestClock(int64_t(nowMs_) * 1000000);
        // The frame timer counts from now (an earlier test's clock ran further).
        QTXFrameTimer::GetInstance()->Reset();
    }
    void TearDown() override {
        win::SetTestClock(-1);
        std::memset(&PadStates[0], 0, sizeof PadStates[0]);
        FreeAllTasks();
        SweepDeferredFree(1);
        EXPECT_EQ(GameBlocksHeld(), blocks_);
    }
    void Prs(const std::string& name, const std::vector<uint8_t>& bytes) {
        tree_.WriteData("EVENT/" + name, PrsCompress(bytes));
    }
    // An event of one cut of `length` frames; with a caption of three
    // two-byte characters when asked.
    void WriteEvent(int event, int32_t length, bool caption) {
        char prefix[16];
        std::snprintf(prefix, sizeof prefix, "e%04d", event);
        const std::string e = prefix;
        fixture::EventTimelineWriter timeline;
        if (caption) {
            const char* file = event < 100 ? "evmesH1.prs" : event < 200 ? "evmesD1.prs" : "evmesL1.prs";
            Prs(file, fixture::BuildCaptionFile({{event, {"\x82\xA0\x82\xA2\x82\xA4"}}}));
            timeline.CaptionTiming(0, -1, 100);
        }
        Prs(e + "_0.prs", timeline.bytes());
        Prs(e + "texlist.prs", fixture::BuildEventTexlistFile({"ev_floor"}));
        Prs(e + ".prs", fixture::BuildEventScene(OneCutScene(length)).image.bytes());
        tree_.WriteData("EVENT/" + e + "motion.bin", fixture::BuildEventMotionFile({PositionAngle(uint32_t(length))}));
    }
    void Queue(std::initializer_list<int32_t> events) {
        int i = 0;
        for (int32_t e : events) EventQueue[i++] = e;
        for (; i < 4; ++i) EventQueue[i] = -1;
    }
    // One frame of the main state machine's event state: the frame timer
    // moves 16 ms on.
    int32_t Frame() {
        nowMs_ += 16;
        win::SetTestClock(int64_t(nowMs_) * 1000000);
        const int32_t r = EventExec();
        PadStates[0].pressed = 0;
        return r;
    }
    // Frames until EventExec returns non-zero (at most `limit`); the frames
    // spent in each state go to `inState` (by state number 0-7).
    int32_t RunToEnd(int limit, int* frames = nullptr, std::vector<int>* inState = nullptr) {
        if (inState != nullptr) inState->assign(8, 0);
        for (int n = 1; n <= limit; ++n) {
            const int32_t state = EventState;
            const int32_t r = Frame();
            if (inState != nullptr && state >= 0 && state < 8) ++(*inState)[size_t(state)];
            if (r != 0) {
                if (frames != nullptr) *frames = n;
                return r;
            }
        }
        return 0;
    }

    testtree::ResourceTree tree_;
    size_t blocks_ = 0;
    int64_t nowMs_ = 0;
};

// {5}: the caption types for 39 frames, the scene of 301 frames plays 599
// logic steps, the mode waits more than a second in the save state, saves once,
// advances the story step and returns 1; EventFree leaves no block behind.
TEST_F(EventModeRun, ASceneEventTypesItsCaptionPlaysToItsLastFrameSavesOnceAndMovesTheStoryOn) {
    WriteEvent(5, 301, true);
    Queue({5});
    const uint32_t saves = SaveCount;
    EventInit();
    std::vector<int> inState;
    int frames = 0;
    ASSERT_EQ(RunToEnd(3000, &frames, &inState), 1);
    EXPECT_EQ(inState[2], 39);   // caption frames, the last reporting the end
    EXPECT_EQ(inState[3], 599);  // one logic step a frame: 0.5 + 599 x 0.5 = 300
    EXPECT_EQ(inState[4], 1);
    // Save state: more than 1000 ms at 16 ms a frame is 63 frames (1008 ms).
    EXPECT_EQ(inState[7], 63);
    EXPECT_EQ(SaveCount, saves + 1);
    EXPECT_EQ(StoryStep, 5);
    EXPECT_EQ(StoryFlags[5], 1);                  // viewed once
    EXPECT_STREQ(EventMovie.name, "sample.sfd");  // no movie started since the mode's start
    EventFree();
}

// {28}: the follow-up movie e0428_m.sfd plays after the scene, the emblems are
// updated instead of a save, the story step advances. Start does not end it.
TEST_F(EventModeRun, EventTwentyEightPlaysItsFollowUpMovieAndEndsWithoutASave) {
    WriteEvent(28, 21, false);
    Queue({28});
    const uint32_t saves = SaveCount;
    EventInit();
    for (int i = 0; i < 8; ++i) {
        PadStates[0].pressed = 0x0008;
        ASSERT_EQ(Frame(), 0);
    }
    EXPECT_EQ(EventState, 3);  // Start does not skip event 28
    int frames = 0;
    ASSERT_EQ(RunToEnd(200, &frames), 1);
    // The blocking player started the follow-up movie (without a movie player
    // here it ends at once).
    EXPECT_STREQ(EventMovie.name, "e0428_m.sfd");
    EXPECT_EQ(MoviePlayingFlag, 0);
    EXPECT_EQ(SaveCount, saves);
    EXPECT_EQ(StoryStep, 5);
    EventFree();
}

// A movie event first in the queue is played by the loader; the queue then
// ends in the save state, which saves after more than a second.
TEST_F(EventModeRun, AMovieEventEndsInTheSaveState) {
    Queue({450});
    const uint32_t saves = SaveCount;
    EventInit();
    int guard = 0;
    while (EventState != 7 && guard++ < 20) ASSERT_EQ(Frame(), 0);
    ASSERT_EQ(EventState, 7);
    EXPECT_EQ(SaveCount, saves);
    EXPECT_STREQ(EventMovie.name, "e0450_m.sfd");
    const int64_t entered = nowMs_;
    int frames = 0;
    ASSERT_EQ(RunToEnd(200, &frames), 1);
    EXPECT_GT(nowMs_ - entered, 1000);
    EXPECT_LE(nowMs_ - entered, 1000 + 16 + 16);
    EXPECT_EQ(SaveCount, saves + 1);
    EventFree();
}

// A scene event without its files has nothing to play: the queue goes on at
// once, here to the save state.
TEST_F(EventModeRun, AnEventWithoutASceneFileEndsAtOnce) {
    Queue({7});
    EventInit();
    int guard = 0;
    while (EventState != 7 && guard++ < 10) ASSERT_EQ(Frame(), 0);
    EXPECT_EQ(EventState, 7);
    EXPECT_LE(guard, 4);
    EventFree();
}

// Start ends event 100 at once and the next queued event loads; during event
// 210 it does nothing.
TEST_F(EventModeRun, StartEndsEventOneHundredButNotTwoHundredTen) {
    WriteEvent(100, 201, false);
    WriteEvent(210, 41, false);
    Queue({100, 210});
    EventInit();
    while (EventState != 3) ASSERT_EQ(Frame(), 0);
    ASSERT_EQ(Frame(), 0);
    PadStates[0].pressed = 0x0008;
    ASSERT_EQ(Frame(), 0);
    EXPECT_EQ(EventState, 4);
    ASSERT_EQ(Frame(), 0);
    EXPECT_EQ(EventState, 0);  // the next event loads
    while (EventState != 3) ASSERT_EQ(Frame(), 0);
    EXPECT_EQ(CurrentEvent, 210);
    PadStates[0].pressed = 0x0008;
    ASSERT_EQ(Frame(), 0);
    EXPECT_EQ(EventState, 3);
    std::vector<int> inState;
    ASSERT_EQ(RunToEnd(400, nullptr, &inState), 1);
    EXPECT_EQ(inState[3], 78);  // the rest of event 210's 79 steps
    EventFree();
}

// At 50 Hz every fifth frame of play runs one logic step more: the scene clock
// and the timeline (a fade moving 3 a step) go twice as far on frames 5, 10,
// ..., and the 599 steps of a 301-frame scene take 500 frames.
TEST_F(EventModeRun, AtFiftyHertzEveryFifthFrameOfPlayStepsTwice) {
    fixture::EventTimelineWriter timeline;
    timeline.ScreenCue(0, 1, 1, 0xFF000000u);  // fade toward black from frame 1
    Prs("e0005_0.prs", timeline.bytes());
    Prs("e0005texlist.prs", fixture::BuildEventTexlistFile({"ev_floor"}));
    Prs("e0005.prs", fixture::BuildEventScene(OneCutScene(301)).image.bytes());
    tree_.WriteData("EVENT/e0005motion.bin", fixture::BuildEventMotionFile({PositionAngle(301)}));
    struct Case {
        uint8_t rateMode;
        int steps[10];  // logic steps of the first ten frames of play
        int playFrames;
    };
    for (const Case& c : {Case{0, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, 599}, Case{2, {1, 1, 1, 1, 2, 1, 1, 1, 1, 2}, 500}}) {
        Queue({5});
        EventInit();
        FrameRateMode = c.rateMode;
        int guard = 0;
        while (EventState != 3 && guard++ < 20) ASSERT_EQ(Frame(), 0);
        ASSERT_EQ(EventState, 3);
        for (int i = 0; i < 10; ++i) {
            const float clock = SceneFrame;
            const uint32_t alpha = EventFadeColour >> 24;
            ASSERT_EQ(Frame(), 0);
            EXPECT_EQ(SceneFrame - clock, 0.5f * float(c.steps[i])) << int(c.rateMode) << " frame " << i + 1;
            EXPECT_EQ((EventFadeColour >> 24) - alpha, 3u * uint32_t(c.steps[i]))
                << int(c.rateMode) << " frame " << i + 1;
        }
        std::vector<int> inState;
        ASSERT_EQ(RunToEnd(3000, nullptr, &inState), 1);
        EXPECT_EQ(10 + inState[3], c.playFrames) << int(c.rateMode);
        EventFree();
        FrameRateMode = 0;
    }
}

// What the mode sets around an event and puts back after it: the stage light
// tables cleared and the five stage lights off; sphere culling off (the rest
// of the graphics control word kept) until the mode ends; the display-pass
// code 2 and the event input byte 1 from loading until the end of the event;
// the pause byte cleared before the save; at the end the HUD's status byte 1,
// the sound status byte 0, no listener at the event camera, and the music
// stopped when a track was started.
TEST_F(EventModeRun, TheModeSetsItsStateBytesAndPutsThemBackAtTheEnd) {
    WriteEvent(5, 21, false);
    struct Case {
        uint32_t musicHandle;
        int stops;
    };
    for (const Case& c : {Case{0, 0}, Case{1, 1}}) {
        Queue({5});
        StageLights[3].diffuse = 0.7f;
        StageLightOverrides[5].flags = kLightOverrideUse;
        VxActiveLightMask = 0x1F;
        VxDrawFlags = kVxDrawCull | kVxDrawColorAdd;
        HudStatusByte = 0;
        SoundStatusByte = 1;
        EventInputByte = 0;
        DisplayPassCode = 0;
        SoundListeners[0] = VxVector{1.0f, 2.0f, 3.0f};
        const uint32_t saves = SaveCount;
        EventInit();
        EXPECT_EQ(StageLights[3].diffuse, 0.0f);
        EXPECT_EQ(StageLightOverrides[5].flags, 0u);
        EXPECT_EQ(VxActiveLightMask & 0x1Fu, 0u);
        EXPECT_EQ(VxDrawFlags, uint32_t(kVxDrawColorAdd));
        ASSERT_EQ(Frame(), 0);  // loading
        EXPECT_EQ(DisplayPassCode, 2);
        EXPECT_EQ(EventInputByte, 1);
        int guard = 0;
        while (EventState != 3 && guard++ < 20) ASSERT_EQ(Frame(), 0);
        ASSERT_EQ(Frame(), 0);
        EXPECT_EQ(EventInputByte, 1);  // playing
        while (EventState != 7 && guard++ < 200) ASSERT_EQ(Frame(), 0);
        ASSERT_EQ(EventState, 7);
        EXPECT_EQ(EventInputByte, 0);  // the event's end
        PauseOwner = 3;
        ASSERT_EQ(RunToEnd(200), 1);
        EXPECT_EQ(PauseOwner, 0);
        EXPECT_EQ(SaveCount, saves + 1);
        ASSERT_NE(GetAdxTaskWork(), nullptr);
        GetAdxTaskWork()->musicHandle = c.musicHandle;
        ResetSoundCallRecord();
        EventFree();
        EXPECT_EQ(SoundCallCount("StopBgm"), c.stops) << c.musicHandle;
        EXPECT_EQ(HudStatusByte, 1);
        EXPECT_EQ(SoundStatusByte, 0);
        EXPECT_EQ(VxDrawFlags, uint32_t(kVxDrawCull | kVxDrawColorAdd));
        EXPECT_EQ(SoundListeners[0].x, 0.0f);
        EXPECT_EQ(SoundListeners[0].y, 0.0f);
        EXPECT_EQ(SoundListeners[0].z, 0.0f);
    }
    VxDrawFlags = 0;
    HudStatusByte = 0;
    EventInputByte = 0;
    DisplayPassCode = 0;
}

// The read-error screen's replay request ends the event, steps the queue back
// and plays it again from its start.
TEST_F(EventModeRun, ARestartRequestReplaysTheEvent) {
    WriteEvent(5, 41, false);
    Queue({5});
    EventInit();
    while (EventState != 3) ASSERT_EQ(Frame(), 0);
    for (int i = 0; i < 10; ++i) ASSERT_EQ(Frame(), 0);
    EventRestartRequest = 1;
    ASSERT_EQ(Frame(), 0);
    EXPECT_EQ(EventState, 4);
    ASSERT_EQ(Frame(), 0);
    EXPECT_EQ(EventState, 5);
    ASSERT_EQ(Frame(), 0);
    EXPECT_EQ(EventState, 0);
    EXPECT_EQ(EventRestartRequest, 0);
    std::vector<int> inState;
    ASSERT_EQ(RunToEnd(400, nullptr, &inState), 1);
    EXPECT_EQ(inState[3], 79);  // the whole event again
    EXPECT_EQ(StoryFlags[5], 2);
    EventFree();
}

}  // namespace
