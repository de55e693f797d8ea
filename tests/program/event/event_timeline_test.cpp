// The event timeline on a timeline buffer and a scene built in memory: cues
// fire once as the clock passes their frames, the fades approach their
// targets, mode-2 lights interpolate, voices come from the event voice table,
// music and movie names reach the sound layer and the movie tasks as plain
// names, and the file's counts and kinds are bounded.
#include "src/event/event_timeline.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "port/shell_state.h"
#include "port/vx_motion.h"
#include "port/vx_texlist.h"
#include "src/event/event_effects.h"
#include "src/event/event_movie.h"
#include "src/event/event_scene.h"
#include "src/frontend/message_window.h"
#include "src/sound/sound.h"
#include "src/kernel/stage_session.h"
#include "src/frontend/staff_roll.h"
#include "src/kernel/task.h"
#include "src/kernel/text_surface.h"
#include "src/kernel/tint.h"
#include "tests/support/low_object.h"
#include "tests/support/still_motion.h"
#include "tests/support/play_session.h"

namespace {

class Timeline : public ::testing::Test {
protected:
    void SetUp() override {
        testplay::ResetPlaySession();
        buffer.assign(0x3A800, 0);
        scenes.assign(3, EventScene{});
        std::memset(&file, 0, sizeof(file));
        file.scenes = reinterpret_cast<uint8_t*>(scenes.data());
        file.lastScene = 2;
        scenes[0].length = 400;
        scenes[1].length = 100;
        scenes[2].length = 300;
        SetPlaybackTimeline(buffer.data());
        SetPlaybackScene(&file);
        SetEventTimelineCaption(nullptr);
        CurrentEvent = 5;
        TextLanguage = 0;
        ResetSoundCallRecord();
        ResetEventTimeline();
        ResetSceneClock();
    }
    void TearDown() override {
        SetPlaybackTimeline(nullptr);
        SetPlaybackScene(nullptr);
        SetEventTimelineCaption(nullptr);
        TextLanguage = 0;
        FreeAllTasks();
        testplay::ResetPlaySession();
    }
    template <typename T>
    T& Cue(size_t offset, size_t index) {
        return reinterpret_cast<T*>(buffer.data() + offset)[index];
    }
    // One step of the clock from `from` to `from + 0.5`, then the timeline.
    void StepAt(float from) {
        PrevSceneFrame = from;
        SceneFrame = from + 0.5f;
        SelectSceneCut();
        StepEventTimeline();
    }
    std::vector<uint8_t> buffer;
    lowtest::LowVector<EventScene> scenes;  // the file's scene list: below 4 GiB
    EventSceneFile file;
};

struct EventStart {
    int32_t event;
    int32_t firstRow;
    int32_t firstVoice;
};

TEST(EventVoiceTableRows, RowsAreNumberedInKeyOrderAndEachEventStartsAtItsRow) {
    for (int32_t k = 0; k < kEventVoiceRows; ++k) {
        ASSERT_EQ(EventVoiceTable[k].voice, k);
        if (k > 0) ASSERT_LT(EventVoiceTable[k - 1].key, EventVoiceTable[k].key) << k;
    }
    EXPECT_EQ(EventVoiceTable[kEventVoiceRows].key, -1);
    // First rows and first voice numbers as the event list gives them.
    const EventStart starts[] = {{0, 0, 10},     {2, 12, 10},    {4, 52, 12},    {25, 234, 10},  {30, 283, 10},
                                 {100, 305, 10}, {127, 525, 11}, {203, 600, 10}, {206, 669, 11}, {210, 699, 10}};
    for (const EventStart& s : starts) {
        EXPECT_EQ(EventVoiceTable[s.firstRow].key, s.event * 1000 + s.firstVoice) << s.event;
        if (s.firstRow > 0) EXPECT_LT(EventVoiceTable[s.firstRow - 1].key / 1000, s.event) << s.event;
    }
    // The last row: event 210, voice 210.
    EXPECT_EQ(EventVoiceTable[719].key, 210210);
    EXPECT_EQ(FindEventVoice(2061), 18);
    EXPECT_EQ(FindEventVoice(4052), 56);
    EXPECT_EQ(FindEventVoice(2070), -1);
}

TEST_F(Timeline, VoiceCue61OfEvent2PlaysVoice18AndAMissingKeyPlaysNothing) {
    CurrentEvent = 2;
    ResetEventTimeline();
    SetLastVoiceRequested(-1);
    auto& cue = Cue<TimelineSoundCue>(kTimelineSoundOffset, 0);
    cue.frame = 10;
    cue.effect = -1;
    cue.staffRoll = -1;
    cue.voice = 61;
    StepAt(9.5f);
    EXPECT_EQ(LastVoiceRequested(), 18);
    SetLastVoiceRequested(-1);
    cue.voice = 64;  // no row 2064
    cue.frame = 20;
    StepAt(19.5f);
    EXPECT_EQ(LastVoiceRequested(), -1);
}

TEST_F(Timeline, ACueFiresOnceOnTheStepThatReachesItsFrame) {
    auto& cue = Cue<TimelineAfterImageCue>(kTimelineAfterImageOffset, 3);
    cue.frame = 10;
    cue.duration = 30;
    cue.lifetime = 12;
    std::memset(cue.slots, 0xFF, sizeof(cue.slots));
    cue.slots[0] = 7;
    StepAt(9.0f);  // 9.0 to 9.5
    EXPECT_EQ(EventAfterImageSwitches[7].active, 0);
    StepAt(9.5f);  // 9.5 to 10.0
    EXPECT_EQ(EventAfterImageSwitches[7].active, 1);
    EXPECT_EQ(EventAfterImageSwitches[7].lifetime, 12);
    EXPECT_EQ(EventAfterImageSwitches[7].duration, 30);
    EventAfterImageSwitches[7] = EventAfterImageSwitch{0, 0, 0, 0};
    StepAt(10.0f);  // 10.0 to 10.5
    EXPECT_EQ(EventAfterImageSwitches[7].active, 0);
    // A cue at frame 1 fires on the first step after the reset (0.5 to 1.0).
    cue.frame = 1;
    StepAt(0.5f);
    EXPECT_EQ(EventAfterImageSwitches[7].active, 1);
}

// Every step puts the play frame counter back to 0, whether a cue fires or not.
TEST_F(Timeline, EveryStepPutsThePlayFrameCounterBackTo0) {
    auto& fade = Cue<TimelineScreenCue>(kTimelineScreenOffset, 0);
    fade.frame = 10;
    fade.kind = 1;
    fade.colour = 0xFF000000u;
    for (float from : {0.5f, 9.5f, 123.0f}) {
        SessionLogicSteps = 4321;
        StepAt(from);
        EXPECT_EQ(SessionLogicSteps, 0u) << from;
    }
}

TEST_F(Timeline, AKind1FadeFromBlackToClearTakes85Steps) {
    auto& set = Cue<TimelineScreenCue>(kTimelineScreenOffset, 0);
    set.frame = 1;
    set.kind = 2;
    set.colour = 0xFF000000u;
    auto& fade = Cue<TimelineScreenCue>(kTimelineScreenOffset, 1);
    fade.frame = 2;
    fade.kind = 1;
    fade.colour = 0x00000000u;
    StepAt(0.5f);
    EXPECT_EQ(EventFadeColour, 0xFF000000u);
    float clock = 1.5f;
    int steps = 0;
    do {
        StepAt(clock);
        clock += 0.5f;
        ++steps;
    } while (EventFadeColour != 0 && steps < 200);
    // The step 1.5 to 2.0 sets the target and takes the first 3 off: 255 / 3 steps.
    EXPECT_EQ(steps, 85);
    // Second colour: kind 6 moves only the target, each channel by 3 a step.
    auto& second = Cue<TimelineScreenCue>(kTimelineScreenOffset, 2);
    second.frame = 300;
    second.kind = 6;
    second.colour = 0x00102030u;
    StepAt(299.5f);
    EXPECT_EQ(EventSecondColour, 0x00030303u);
}

TEST_F(Timeline, AMode2LightTrackGivesTheMeanOfItsCuesHalfWay) {
    auto& a = Cue<TimelineLightCue>(kTimelineLightOffset, kTimelineLightCount + 4);  // track 1
    auto& b = Cue<TimelineLightCue>(kTimelineLightOffset, kTimelineLightCount + 9);
    a.frame = 100;
    a.kind = 2;
    b.frame = 200;
    b.kind = 2;
    for (int k = 0; k < 10; ++k) {
        a.settings[k] = float(k);
        b.settings[k] = float(10 * k + 4);
    }
    StepAt(99.5f);
    EXPECT_EQ(EventLightModes[1], 2);
    EXPECT_FLOAT_EQ(EventLights[1].ambientColour[2], 9.0f);
    StepAt(149.5f);
    const float* s = &EventLights[1].direction[0];
    for (int k = 0; k < 10; ++k) EXPECT_FLOAT_EQ(s[k], (float(k) + float(10 * k + 4)) / 2.0f) << k;
    // Track 0 was not touched.
    EXPECT_EQ(EventLightModes[0], 1);
    EXPECT_FLOAT_EQ(EventLights[0].colour[0], 0.0f);
}

TEST_F(Timeline, MusicNamesAreUsedOnlyAsPlainNamesAndADashFadesOut) {
    struct Case {
        const char* music;  // 16 bytes copied
        int fadeOut, setBgm;
        const char* name;
    };
    const Case cases[] = {
        {"-", 1, 0, ""},
        {"stg05", 0, 1, "stg05"},
        {"abcdefghijklmnop", 0, 1, "abcdefghijklmnop"},  // all 16 bytes, no terminator
        {"../../save", 0, 0, ""},
        {"sub/stg05", 0, 0, ""},
        {" stg05", 0, 0, ""},
    };
    int32_t frame = 10;
    for (const Case& c : cases) {
        ResetSoundCallRecord();
        auto& cue = Cue<TimelineSoundCue>(kTimelineSoundOffset, 0);
        std::memset(&cue, 0, sizeof(cue));
        cue.frame = frame;
        cue.effect = cue.staffRoll = -1;
        cue.voice = -1;
        std::memcpy(cue.music, c.music, std::strlen(c.music) < 16 ? std::strlen(c.music) : 16);
        cue.jingle[16 - 1] = 'x';  // a jingle starting with 0 is none
        StepAt(float(frame) - 0.5f);
        EXPECT_EQ(SoundCallCount("FadeOutBgm"), c.fadeOut) << c.music;
        EXPECT_EQ(SoundCallCount("SetBgm"), c.setBgm) << c.music;
        EXPECT_EQ(SoundCallCount("PlayBgm"), c.setBgm) << c.music;
        EXPECT_EQ(SoundCallCount("PlayJingleThenBgm"), 0) << c.music;
        if (c.setBgm != 0) EXPECT_EQ(CurrentBgmName(), c.name);
        frame += 10;
    }
    // A jingle with a separator is refused, a plain one played.
    auto& cue = Cue<TimelineSoundCue>(kTimelineSoundOffset, 1);
    cue.frame = 500;
    cue.effect = cue.staffRoll = -1;
    cue.voice = -1;
    std::memcpy(cue.jingle, "..\\jingle", 9);
    ResetSoundCallRecord();
    StepAt(499.5f);
    EXPECT_EQ(SoundCallCount("PlayJingleThenBgm"), 0);
    std::memset(cue.jingle, 0, sizeof(cue.jingle));
    std::memcpy(cue.jingle, "jingle_a", 8);
    cue.frame = 600;
    StepAt(599.5f);
    EXPECT_EQ(SoundCallCount("PlayJingleThenBgm"), 1);
}

TEST_F(Timeline, TheStaffRollSpeedComesFromItsLengthAndALengthOf0KeepsTheDefault) {
    CurrentEvent = 210;
    ResetEventTimeline();
    auto& cue = Cue<TimelineSoundCue>(kTimelineSoundOffset, 0);
    cue.frame = 10;
    cue.effect = -1;
    cue.voice = -1;
    cue.staffRoll = 0;
    StepAt(9.5f);
    const float defaultSpeed = RollSpeed;
    EXPECT_TRUE(defaultSpeed == 2.3004f || defaultSpeed == 2.1709f) << defaultSpeed;
    FreeAllTasks();
    cue.frame = 20;
    cue.staffRoll = 2;  // 20 seconds: 22560 / 1200
    StepAt(19.5f);
    EXPECT_FLOAT_EQ(RollSpeed, 18.8f);
    FreeAllTasks();
    // Other events have no staff roll.
    RollSpeed = 0.0f;
    CurrentEvent = 5;
    ResetEventTimeline();
    cue.frame = 30;
    StepAt(29.5f);
    EXPECT_EQ(RollSpeed, 0.0f);
}

TEST_F(Timeline, MovieCuesStartOnlyPlainNamesAndTheEnglishOpeningIsRenamed) {
    FreeEventMovieTasks();
    // A texture movie whose name leaves the movie folder starts nothing.
    auto& other = Cue<TimelineMovieCue>(kTimelineMovieOffset, 1);
    other.frame = 10;
    other.kind = 2;
    other.slot = 0;
    std::memcpy(other.name, "../up.m1v", 9);
    StepAt(9.5f);
    EXPECT_EQ(TextureMovieTask, nullptr);
    EXPECT_EQ(EffectMovieTask, nullptr);
    // In English the opening's "jp" cut plays as "us".
    auto& cue = Cue<TimelineMovieCue>(kTimelineMovieOffset, 0);
    cue.frame = 20;
    cue.kind = 1;
    cue.position = int32_t(uint32_t(uint16_t(-20)) << 16 | 100u);  // x 100, y -20
    cue.depth = 2.0f;
    std::memcpy(cue.name, "op360jp.m1v", 11);
    TextLanguage = 1;
    StepAt(19.5f);
    EXPECT_NE(EffectMovieTask, nullptr);
    EXPECT_STREQ(EventMovie.name, "op360us.m1v");
    FreeEventMovieTasks();
    // In Japanese the name stays.
    std::memcpy(cue.name, "op360jp.m1v", 11);
    cue.frame = 30;
    TextLanguage = 0;
    StepAt(29.5f);
    EXPECT_NE(EffectMovieTask, nullptr);
    EXPECT_STREQ(EventMovie.name, "op360jp.m1v");
    FreeEventMovieTasks();
}

// What an effect-movie task keeps of its cue, four words in its user work:
// the place, the depth and the cue's kind.
struct TimelineEffectMovieKept {
    int32_t x, y;
    float depth;
    int32_t kind;
};

// A movie cue's float is the effect movie's depth: 1.0 when it is 0.0, else
// its negative; the place comes from the one 32-bit word (x the low half, y
// the high half, both signed), the kind as the cue gives it.
TEST_F(Timeline, AnEffectMovieCuesFloatBecomesItsDepthAndItsWordItsPlace) {
    struct Case {
        float cueFloat;
        int8_t kind;
        int16_t x, y;
        float depth;
    } const cases[] = {
        {0.0f, 1, 100, -20, 1.0f},
        {2.0f, 3, -7, 12, -2.0f},
        {1.0f, 4, 0, 0, -1.0f},
        {-0.5f, 1, -320, 240, 0.5f},
    };
    auto& cue = Cue<TimelineMovieCue>(kTimelineMovieOffset, 0);
    int32_t frame = 10;
    for (const Case& c : cases) {
        FreeEventMovieTasks();
        cue = TimelineMovieCue{};
        cue.frame = frame;
        cue.kind = c.kind;
        cue.position = int32_t(uint32_t(uint16_t(c.y)) << 16 | uint16_t(c.x));
        cue.depth = c.cueFloat;
        std::memcpy(cue.name, "ev0board.m1v", 12);
        StepAt(float(frame) - 0.5f);
        ASSERT_NE(EffectMovieTask, nullptr) << c.cueFloat;
        const auto* kept = TaskUserWorkAs<TimelineEffectMovieKept>(EffectMovieTask);
        ASSERT_NE(kept, nullptr);
        EXPECT_EQ(kept->depth, c.depth) << c.cueFloat;
        EXPECT_EQ(kept->x, c.x) << c.cueFloat;
        EXPECT_EQ(kept->y, c.y) << c.cueFloat;
        EXPECT_EQ(kept->kind, c.kind) << c.cueFloat;
        frame += 10;
    }
    FreeEventMovieTasks();
}

TEST_F(Timeline, ParticleCuesUseTheirCutsLocatorsAndIgnoreKindsWithoutSpawner) {
    lowtest::StillMotion locator(5.0f, 6.0f, 7.0f);
    lowtest::LowVector<Ref32<VxMotion>> locators{&locator.motion};
    scenes[2].locators = locators.data();
    scenes[2].locatorCount = 1;
    auto& flare = Cue<TimelineParticleCue>(kTimelineParticleOffset, 0);
    flare.frame = 150;  // in cut 2
    flare.kind = 8;
    flare.locator = 0;
    auto& outside = Cue<TimelineParticleCue>(kTimelineParticleOffset, 1);
    outside.frame = 150;
    outside.kind = 17;
    outside.locator = 1;  // past the cut's one locator
    auto& none = Cue<TimelineParticleCue>(kTimelineParticleOffset, 2);
    none.frame = 150;
    none.kind = 16;
    none.locator = 0;
    auto& sprite = Cue<TimelineParticleCue>(kTimelineParticleOffset, 3);
    sprite.frame = 150;
    sprite.kind = 17;
    sprite.locator = 0;
    sprite.size = 4.0f;
    sprite.velocity[0] = 2.0f;
    sprite.velocity[1] = 9.0f;
    sprite.velocity[2] = 1.5f;
    // The scene's list of five textures and their sizes.
    lowtest::LowObject<VxTexlist> list(VxTexlist{nullptr, 5});
    lowtest::LowVector<int16_t> sizes(10, 16);
    file.texlist = list.get();
    file.textureSizes = sizes.data();
    StepAt(149.5f);
    EXPECT_EQ(SceneCut, 2);
    EXPECT_EQ(EventLensFlareOn, 1);
    EXPECT_FLOAT_EQ(EventLensFlarePosition.x, 5.0f);
    EXPECT_FLOAT_EQ(EventLensFlarePosition.z, 7.0f);
    // The sprite takes the first slot at the cut's locator; the cue whose
    // locator lies past the list takes none.
    EXPECT_EQ(EventSprite3DSlots[0].id, 9);
    EXPECT_EQ(EventSprite3DSlots[0].animation, 2);
    EXPECT_EQ(EventSprite3DSlots[0].texture, 4);
    EXPECT_EQ(EventSprite3DSlots[0].cut, 2);
    EXPECT_EQ(EventSprite3DSlots[0].locator, 0);
    EXPECT_FLOAT_EQ(EventSprite3DSlots[0].scale, 1.5f);
    EXPECT_FLOAT_EQ(EventSprite3DSlots[0].startFrame, 150.0f);
    EXPECT_EQ(EventSprite3DSlots[1].id, 0);
    EXPECT_EQ(EventParticleSpawners[16], nullptr);
    EXPECT_NE(EventParticleSpawners[15], nullptr);
    // In cut 1 (no locators) the flare cue does nothing; kind 9 turns it off.
    flare.frame = 50;
    auto& off = Cue<TimelineParticleCue>(kTimelineParticleOffset, 4);
    off.frame = 60;
    off.kind = 9;
    EventLensFlarePosition = VxVector{0, 0, 0};
    StepAt(49.5f);
    EXPECT_FLOAT_EQ(EventLensFlarePosition.x, 0.0f);
    StepAt(59.5f);
    EXPECT_EQ(EventLensFlareOn, 0);
}

// The open window of type 2 among the level-0 tasks, or null.
const MessageWindow* SubtitleWindow() {
    Task* head = TaskLevelHeads[0];
    Task* t = head;
    for (int i = 0; t != nullptr && i < 1000; ++i) {
        if (const MessageWindow* w = MessageWindowOf(t); w != nullptr && w->type == 2) return w;
        t = t->next;
        if (t == head) break;
    }
    return nullptr;
}

TEST_F(Timeline, CaptionRowsBeyondTheTimingTableAreNotRead) {
    StartMessageSystem();
    // The entry's rows {u32, ptr text} with 32-bit text pointers, and the texts,
    // below 4 GiB as in the caption buffer.
    lowtest::LowVector<char> texts(300 * 8, 0);
    lowtest::LowVector<uint8_t> rows(300 * 8, 0);
    for (size_t i = 0; i < 300; ++i) {
        std::snprintf(texts.data() + 8 * i, 8, "row %zu", i);
        const Ref32<const char> p = texts.data() + 8 * i;
        std::memcpy(rows.data() + 8 * i + 4, &p, sizeof(p));
    }
    uint8_t entry[12] = {};
    const int32_t event = 5, count = 300;
    const Ref32<uint8_t> rowPtr = rows.data();
    std::memcpy(entry, &event, 4);
    std::memcpy(entry + 4, &rowPtr, 4);
    std::memcpy(entry + 8, &count, 4);
    SetEventTimelineCaption(entry);
    ResetEventTimeline();
    // The timing table has 256 rows; the file's row count is larger. Timing
    // words past the table belong to the sound cues: give one a frame.
    auto& sound = Cue<TimelineSoundCue>(kTimelineSoundOffset, 0);
    sound.frame = 40;  // read as row 256's frame if the count were trusted
    sound.effect = sound.staffRoll = -1;
    sound.voice = -1;
    auto& timing = Cue<TimelineCaptionTiming>(kTimelineCaptionOffset, 5);
    timing.frame = 20;
    timing.frames = 60;
    const int32_t before = OpenMessageWindowCount();
    StepAt(19.5f);
    EXPECT_EQ(OpenMessageWindowCount(), before + 1);
    // The subtitle window: 60 frames, 30 units lower, no box.
    const MessageWindow* w = SubtitleWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->frames, 60);
    EXPECT_EQ(w->yOffset, 30);
    ASSERT_NE(w->surface, nullptr);
    EXPECT_EQ(w->surface->boxColor, 0u);
    StepAt(39.5f);
    EXPECT_EQ(OpenMessageWindowCount(), before + 1);
    StopMessageSystem();
}

}  // namespace
