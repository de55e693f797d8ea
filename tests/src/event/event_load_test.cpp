// The event loader on generated event files in a throw-away resource tree.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "port/shell_state.h"
#include "port/vx_motion.h"
#include "port/vx_texlist.h"
#include "src/event/event_load.h"
#include "src/event/event_movie.h"
#include "src/kernel/memory.h"
#include "src/kernel/mode.h"
#include "src/frontend/save_data.h"
#include "src/frontend/story.h"
#include "src/kernel/tint.h"
#include "support/resource_tree.h"
#include "tools/fixture/event_file_writer.h"
#include "tools/fixture/prs_compress.h"

namespace {

int32_t S32(const uint8_t* p) {
    int32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
int16_t S16(const uint8_t* p) {
    int16_t v;
    std::memcpy(&v, p, 2);
    return v;
}
uint8_t* Ptr(const uint8_t* p) { return reinterpret_cast<uint8_t*>(uintptr_t(uint32_t(S32(p)))); }

fixture::MotionSpec PositionAngle(uint32_t frames) {
    fixture::MotionSpec m;
    m.frameCount = frames;
    m.type = 0x0003;
    m.trackInfo = 2;
    std::vector<fixture::MotionTrack> node(2);
    node[0].kind = fixture::KeyKind::Vector;
    node[0].keys = {fixture::VectorKey(0, 1.0f, 2.0f, 3.0f)};
    node[1].kind = fixture::KeyKind::Angle3;
    node[1].keys = {fixture::Angle3Key(0, 0, 0x4000, 0)};
    m.nodes = {node};
    return m;
}

fixture::EventSceneSpec SceneOfCuts(int32_t firstCut, int32_t secondCut) {
    fixture::EventSceneSpec spec;
    fixture::EventTreeSpec tree;
    fixture::ChunkModelSpec model;
    model.vertexWords = {0x00010029u, 0x3F800000u, 0x000000FFu};
    model.polygonWords = {0x00FFu};
    tree.models = {model};
    fixture::ObjectNodeSpec node;
    node.model = 0;
    tree.nodes = {node};
    spec.trees = {tree};
    fixture::EventSceneRecordSpec scene0, cut1, cut2;
    fixture::EventEntitySpec floor;
    floor.tree = 0;
    scene0.entities = {floor};  // motion number 0
    scene0.frames = firstCut + secondCut;
    cut1.entities = {floor};
    cut1.entities[0].motion = 2;
    cut1.cameras = {1};
    cut1.frames = firstCut;
    cut2.cameras = {1};
    cut2.frames = secondCut;
    spec.scenes = {scene0, cut1, cut2};
    spec.textures = {"ev_floor"};
    spec.textureSizes = {{64, 64}};
    return spec;
}

std::vector<uint8_t> Zeros(size_t n) { return std::vector<uint8_t>(n, 0); }

class EventLoad : public ::testing::Test {
public:
    void SetUp() override {
        InstallAllocatorTable();
        SweepDeferredFree(1);
        blocks_ = GameBlocksHeld();
        TextLanguage = 1;
        VoiceLanguage = 1;
        EventLoaderState = 0;
        EventStartDelay = 3;  // not the first scene event since start-up
        std::memset(StoryFlags, 0, StoryFlagCount);
        SaveGameData[0x3493] = 0;
        SaveGameData[0x3494] = 0;
        std::memset(EventMovie.name, 0, sizeof EventMovie.name);
    }
    void TearDown() override {
        ReleaseEventLoad();
        SetAllocationFailureAfter(-1);
        SweepDeferredFree(1);
        EXPECT_EQ(GameBlocksHeld(), blocks_);
    }
    void Prs(const std::string& name, const std::vector<uint8_t>& bytes) {
        tree_.WriteData("EVENT/" + name, PrsCompress(bytes));
    }
    void Raw(const std::string& name, const std::vector<uint8_t>& bytes) { tree_.WriteData("EVENT/" + name, bytes); }
    void Queue(std::initializer_list<int16_t> events) {
        int i = 0;
        for (int16_t e : events) EventQueue[i++] = e;
        for (; i < 4; ++i) EventQueue[i] = -1;
        EventQueuePos = 0;
    }
    // Calls LoadEvent until it gives something else than -1 (at most 10 calls).
    int32_t Load(int* waits = nullptr) {
        int32_t r = -1;
        int n = 0;
        for (; n < 10 && (r = LoadEvent()) == -1; ++n) {}
        if (waits != nullptr) *waits = n;
        return r;
    }
    // Event 5: captions, three timelines, texture list, scene of cuts of 100
    // and 50 frames, motion file.
    void WriteEvent(int event, int32_t firstCut = 100, int32_t secondCut = 50) {
        char prefix[16];
        std::snprintf(prefix, sizeof prefix, "e%04d", event);
        const std::string e = prefix;
        Prs("evmesH1.prs", fixture::BuildCaptionFile({{event, {"ABC"}}}));
        fixture::EventTimelineWriter neutral, english, japanese;
        neutral.SoundCue(0, 5, 1, -1, -1);
        english.CaptionTiming(0, -1, 120);
        english.SoundCue(0, 20, -1, -1, 7);              // a voice only
        english.SoundCue(1, 30, 2, -1, -1);              // an effect
        english.SoundCue(2, 35, -1, -1, 8, "bgm_ev05");  // music and a voice
        japanese.SoundCue(0, 40, -1, -1, 11);
        japanese.SoundCue(1, 50, -1, -1, 12);
        Prs(e + "_0.prs", neutral.bytes());
        Prs(e + "_1.prs", english.bytes());
        Prs(e + "_j.prs", japanese.bytes());
        Prs(e + "texlist.prs", fixture::BuildEventTexlistFile({"ev_floor", "ev_wall"}));
        Prs(e + ".prs", fixture::BuildEventScene(SceneOfCuts(firstCut, secondCut)).image.bytes());
        Raw(e + "motion.bin", fixture::BuildEventMotionFile({PositionAngle(30), PositionAngle(80)}));
    }
    const uint8_t* SoundCue(int i) { return EventTimelineBuffer() + 0x800 + 72 * i; }

    testtree::ResourceTree tree_;
    size_t blocks_ = 0;
};

TEST_F(EventLoad, FirstSceneEventWaitsThreeViewingsThenLoadsEverything) {
    WriteEvent(5);
    Queue({5});
    EventStartDelay = 0;  // the first scene event after start-up
    for (int call = 0; call < 4; ++call) EXPECT_EQ(LoadEvent(), -1) << "call " << call;
    ASSERT_EQ(LoadEvent(), 5);
    EXPECT_EQ(StoryFlags[5], 3);
    EXPECT_EQ(CurrentEvent, 5);
    EXPECT_EQ(EventQueuePos, 1);
    EXPECT_EQ(EventLoaderState, 0);
    EXPECT_EQ(EventTimelineLanguage(), 1);

    const uint8_t* header = EventSceneHeader();
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(S32(header + 8), 2);
    const uint8_t* scenes = Ptr(header);
    ASSERT_NE(scenes, nullptr);
    EXPECT_EQ(S32(scenes + 0x1C), 150);
    EXPECT_EQ(S32(scenes + 32 + 0x1C), 100);
    EXPECT_EQ(S32(scenes + 64 + 0x1C), 50);
    // Motion number 0 stays null; cut 1's entity has motion 2 (80 frames).
    const uint8_t* entity0 = Ptr(scenes);
    EXPECT_EQ(S32(entity0 + 4), 0);
    const auto* motion = reinterpret_cast<const VxMotion*>(Ptr(Ptr(scenes + 32) + 4));
    ASSERT_NE(motion, nullptr);
    EXPECT_EQ(motion->frameCount, 80u);
    EXPECT_EQ(motion->trackInfo, 2u);
    const auto* camera = reinterpret_cast<const VxMotion*>(Ptr(Ptr(scenes + 64 + 8)));
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->frameCount, 30u);
    // The texture list of the texture-list file replaces the scene's own.
    VxTexlist* list = EventTexlist();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(Ptr(header + 4), reinterpret_cast<uint8_t*>(list));
    ASSERT_EQ(list->count, 2u);
    EXPECT_STREQ(static_cast<const char*>(list->textures[1].name), "ev_wall");
    // The caption file is in the caption buffer.
    EXPECT_GT(EventCaptionLength(), 12u);
    EXPECT_EQ(S32(EventConsoleBlock() + kEventSceneBufferSize), int32_t(__builtin_bswap32(5)));
    // The English timeline, converted.
    EXPECT_EQ(S32(EventTimelineBuffer()), -1);
    EXPECT_EQ(S32(EventTimelineBuffer() + 4), 120);
    EXPECT_EQ(S32(SoundCue(0)), 20);
    EXPECT_EQ(S16(SoundCue(0) + 6), 7);
}

TEST_F(EventLoad, VoicesOfAnotherLanguageGoIntoTheTextLanguagesEmptyCues) {
    WriteEvent(5);
    Queue({5});
    VoiceLanguage = 0;
    ASSERT_EQ(Load(), 5);
    // Cue 0 carried only a voice: emptied, then the first "_j" voice took it.
    EXPECT_EQ(S32(SoundCue(0)), 40);
    EXPECT_EQ(S16(SoundCue(0) + 6), 11);
    // The effect cue keeps its frame and effect, without a voice.
    EXPECT_EQ(S32(SoundCue(1)), 30);
    EXPECT_EQ(int8_t(SoundCue(1)[4]), 2);
    EXPECT_EQ(S16(SoundCue(1) + 6), -1);
    // The music cue keeps its frame and name and loses its voice.
    EXPECT_EQ(S32(SoundCue(2)), 35);
    EXPECT_EQ(S16(SoundCue(2) + 6), -1);
    EXPECT_STREQ(reinterpret_cast<const char*>(SoundCue(2) + 8), "bgm_ev05");
    // The second voice went into the first cue still empty.
    EXPECT_EQ(S32(SoundCue(3)), 50);
    EXPECT_EQ(S16(SoundCue(3) + 6), 12);
    EXPECT_EQ(S32(SoundCue(4)), 0);
}

TEST_F(EventLoad, JapaneseTextReadsTheJTimelineOverTheNeutralOne) {
    WriteEvent(5);
    Prs("evmesH0.prs", fixture::BuildCaptionFile({{5, {"J"}}}));
    Queue({5});
    TextLanguage = 0;
    VoiceLanguage = 0;
    ASSERT_EQ(Load(), 5);
    EXPECT_EQ(S32(SoundCue(0)), 40);
    EXPECT_EQ(S16(SoundCue(0) + 6), 11);
    EXPECT_EQ(EventTimelineLanguage(), 0);
}

TEST_F(EventLoad, Event360LoadsTheFilesOf361) {
    WriteEvent(361, 77, 10);
    Queue({360});
    ASSERT_EQ(Load(), 361);
    EXPECT_EQ(EventQueue[0], 361);
    EXPECT_EQ(StoryFlags[361], 1);
    ASSERT_NE(EventSceneHeader(), nullptr);
    EXPECT_EQ(S32(Ptr(EventSceneHeader()) + 32 + 0x1C), 77);
}

TEST_F(EventLoad, MovieEventsPlayAtOnceWithTheirSubstitutions) {
    struct Case {
        int16_t queued;
        uint8_t unlock3493, unlock3494;
        int32_t played;
        const char* movie;
    };
    const Case cases[] = {
        {429, 0, 1, 430, "e0430_m.sfd"},
        {429, 0, 0, 429, "e0429_m.sfd"},
        {532, 1, 0, 430, "e0430_m.sfd"},
        {450, 1, 1, 450, "e0450_m.sfd"},
    };
    for (const Case& c : cases) {
        std::memset(EventMovie.name, 0, sizeof EventMovie.name);
        SaveGameData[0x3493] = c.unlock3493;
        SaveGameData[0x3494] = c.unlock3494;
        Queue({c.queued});
        int waits = 0;
        EXPECT_EQ(Load(&waits), c.played) << c.queued;
        EXPECT_EQ(waits, 1);
        // The blocking player started the event's movie (here without a movie
        // player it ends at once) and is over.
        EXPECT_STREQ(EventMovie.name, c.movie) << c.queued;
        EXPECT_EQ(MoviePlayingFlag, 0);
    }
}

TEST_F(EventLoad, ViewCountersStopAt200AndOnlyBelowEvent610) {
    for (int i = 0; i < 250; ++i) {
        Queue({450});
        ASSERT_EQ(Load(), 450);
    }
    EXPECT_EQ(StoryFlags[450], 200);
    // Event 700 has no counter: nothing of the save data changes.
    const std::vector<uint8_t> before(SaveGameData, SaveGameData + kSaveGameDataSize);
    const std::vector<uint8_t> flags(StoryFlags, StoryFlags + StoryFlagCount);
    Queue({700});
    EXPECT_EQ(Load(), 700);
    EXPECT_EQ(std::vector<uint8_t>(SaveGameData, SaveGameData + kSaveGameDataSize), before);
    EXPECT_EQ(std::vector<uint8_t>(StoryFlags, StoryFlags + StoryFlagCount), flags);
}

TEST_F(EventLoad, SubstitutionsTouchOnlyTheFourQueueEntries) {
    Queue({450, 451, 452, 429});
    SaveGameData[0x3494] = 1;
    for (int32_t expected : {450, 451, 452, 430}) ASSERT_EQ(Load(), expected);
    EXPECT_EQ(EventQueuePos, 4);
    // A further call reads no fifth entry.
    EXPECT_EQ(LoadEvent(), -1);
    EXPECT_EQ(CurrentEvent, -1);
}

// Every fault of the load gives -2 and leaves no block and no scene.
TEST_F(EventLoad, FilesThatDoNotFitOrLeaveTheirImageFailTheLoad) {
    struct Case {
        const char* what;
        void (*spoil)(EventLoad&);
    };
    static const std::vector<uint8_t> bigScene = [] {
        std::vector<uint8_t> scene = fixture::BuildEventScene(SceneOfCuts(100, 50)).image.bytes();
        scene.resize(5500000, 0);
        return scene;
    }();
    const Case cases[] = {
        {"caption over 1 MiB", [](EventLoad& t) { t.Prs("evmesH1.prs", Zeros(kEventCaptionBufferSize + 4)); }},
        {"timeline over its buffer", [](EventLoad& t) { t.Prs("e0005_0.prs", Zeros(kEventTimelineBufferSize + 4)); }},
        {"texture list over 12,288 bytes", [](EventLoad& t) { t.Prs("e0005texlist.prs", Zeros(12292)); }},
        {"scene over its buffer", [](EventLoad& t) { t.Prs("e0005.prs", Zeros(kEventSceneBufferSize + 32)); }},
        {"scene and motion file over the buffer",
         [](EventLoad& t) {
             t.Prs("e0005.prs", bigScene);
             t.Raw("e0005motion.bin", Zeros(100000));
         }},
        {"compressed file over 2 MB", [](EventLoad& t) { t.Raw("e0005.prs", Zeros(kEventFileBufferSize + 64)); }},
        {"scene pointer outside the image",
         [](EventLoad& t) {
             fixture::EventSceneImage b = fixture::BuildEventScene(SceneOfCuts(100, 50));
             b.image.PutRaw(b.entities[0], 0x81FFFFF0u);
             t.Prs("e0005.prs", b.image.bytes());
         }},
        {"motion number past the table",
         [](EventLoad& t) {
             fixture::EventSceneSpec spec = SceneOfCuts(100, 50);
             spec.scenes[2].cameras = {3};
             t.Prs("e0005.prs", fixture::BuildEventScene(spec).image.bytes());
         }},
        {"texture name past the list",
         [](EventLoad& t) {
             std::vector<uint8_t> list = fixture::BuildEventTexlistFile({"ev_floor"});
             list[12] = 0x7F;  // the first entry's name offset
             t.Prs("e0005texlist.prs", list);
         }},
        {"broken compressed image",
         [](EventLoad& t) {
             t.Raw("e0005_1.prs", {0x00, 0x00, 0x00});
         }},
    };
    for (const Case& c : cases) {
        WriteEvent(5);
        c.spoil(*this);
        Queue({5});
        EXPECT_EQ(Load(), -2) << c.what;
        EXPECT_EQ(EventLoaderState, 0) << c.what;
        EXPECT_EQ(EventSceneHeader(), nullptr) << c.what;
        EXPECT_EQ(EventTexlist(), nullptr) << c.what;
        SweepDeferredFree(1);
        EXPECT_EQ(GameBlocksHeld(), blocks_) << c.what;
    }
    // The unspoilt files load.
    WriteEvent(5);
    Queue({5});
    EXPECT_EQ(Load(), 5);
}

TEST_F(EventLoad, NoMemoryForTheTextureListFailsTheLoad) {
    WriteEvent(5);
    Queue({5});
    EXPECT_EQ(LoadEvent(), -1);
    EXPECT_EQ(LoadEvent(), -1);
    SetAllocationFailureAfter(0);
    EXPECT_EQ(LoadEvent(), -2);
    SetAllocationFailureAfter(-1);
    EXPECT_EQ(EventSceneHeader(), nullptr);
}

TEST_F(EventLoad, MissingFilesAreReadAsNothing) {
    Queue({7});
    EXPECT_EQ(Load(), 7);
    EXPECT_EQ(EventSceneHeader(), nullptr);
    EXPECT_EQ(EventTexlist(), nullptr);
}

}  // namespace
