// The messenger: greeting and its stage message, the one-window rule, the
// carrier's talk requests and the leave rule, on a test player and the
// collision pass.
#include "src/object/o_msger.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/crt.h"
#include "src/land/c_colli.h"
#include "port/vx_pointlight.h"
#include "port/shell_state.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/memory.h"
#include "src/frontend/message_window.h"
#include "src/object/o_carry.h"
#include "src/object/stage_messages.h"
#include "src/kernel/particlecore.h"
#include "src/player/player.h"
#include "src/player/playerload.h"
#include "src/kernel/sequence.h"
#include "src/sound/sound.h"
#include "src/kernel/task.h"
#include "src/kernel/text_surface.h"
#include "tests/support/flat_quad.h"
#include "tests/support/model_scene.h"

namespace {

bool Alive(Task* task) {
    for (Task* head : TaskLevelHeads) {
        if (head == nullptr) continue;
        Task* t = head;
        do {
            if (t == task && t->exec != FreeTask) return true;
            t = t->next;
        } while (t != nullptr && t != head);
    }
    return false;
}

class MessengerTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        InitPlayerCommon();
        CurrentStage = 1;
        TwoPlayerMode = 0;
        StageEnded = 0;
        ResultPoseActive = 0;
        ParticleFreeze = 0;
        GlobalFrameCounter = 1;
        CollisionResetAll();
        crt::srand(7);
        InitSound();
        SoundPauseFlag = 0;
        StartMessageSystem();
        MessengerTalkRequests[0] = MessengerTalkRequests[1] = 0;
        // Stage entries: 0 "hi", 1 empty. Common entries: only 78-81 hold text.
        stage_ = {"hi", ""};
        common_.assign(120, "");
        for (int i = 78; i <= 81; ++i) common_[i] = "remark";
        savedStage_ = StageMessageTable;
        savedStageCount_ = StageMessageCount;
        savedCommon_ = CommonMessageTable;
        savedCommonCount_ = CommonMessageCount;
        StageMessageTable = stage_.data();
        StageMessageCount = static_cast<int32_t>(stage_.size());
        CommonMessageTable = common_.data();
        CommonMessageCount = static_cast<int32_t>(common_.size());
        ASSERT_NE(LoadTestCharacter(0, 0, "TestPlayer"), nullptr);
        player_ = PlayerTasks[0];
        PlayerObjectWorks[0]->pos = {0, 0, 0};
    }
    void TearDown() override {
        StopMessageSystem();
        FreeAllTasks();
        for (int p = 0; p < kPlayerSlotCount; ++p) ReleasePlayerWork(p);
        FreePlayerCommon();
        SweepDeferredFree(1);
        StageMessageTable = savedStage_;
        StageMessageCount = savedStageCount_;
        CommonMessageTable = savedCommon_;
        CommonMessageCount = savedCommonCount_;
        ExitSound();
        CurrentStage = 0;
        GlobalFrameCounter = 0;
    }
    Task* Placed(VxVector at, float index) {
        Task* t = CreateTaskWithWorks(kTaskWorkObject | kTaskWorkVelocity, 2, &ObjectMessenger, "ObjectMessenger");
        t->objectWork->pos = at;
        t->objectWork->scale = {index, 0.0f, 0.0f};
        return t;
    }
    // One logic step: the objects' execs, then the collision pass (with the
    // player registered while it touches), the windows and the frame counter.
    void Step(bool touch) {
        ExecTaskLevel(2);
        if (touch) CollisionRegister(player_);
        CollisionPass();
        ExecTaskLevel(0);
        ++GlobalFrameCounter;
    }
    MessengerWork* Work(Task* t) { return reinterpret_cast<MessengerWork*>(t->userWork); }
    // The measured width of a text as a window shows it.
    uint16_t WidthOf(int32_t type, const char* text) {
        Task* w = nullptr;
        OpenMessageWindowEx(type, text, 10, TextLanguage, &w, 0);
        const MessageWindow* m = w != nullptr ? MessageWindowOf(w) : nullptr;
        const uint16_t width = m != nullptr && m->surface != nullptr ? m->surface->textWidth : 0;
        if (w != nullptr) CloseMessageWindow(w);
        return width;
    }
    void Carry(Task* t, bool on) {
        if (on) t->objectWork->flags |= kObjectFlagHeld;
        else t->objectWork->flags &= static_cast<uint16_t>(~kObjectFlagHeld);
        PlayerWorks[0]->carriedObject = on ? t : nullptr;
    }

    std::vector<Ref32<const char>> stage_, common_;
    MessageTable savedStage_ = nullptr, savedCommon_ = nullptr;
    int32_t savedStageCount_ = -1, savedCommonCount_ = -1;
    Task* player_ = nullptr;
};

TEST_F(MessengerTest, RecordIs224BytesAndTheLoadSetsItUp) {
    Task* m = Placed({0, 0, 300}, 0.0f);
    Step(false);
    MessengerWork* w = Work(m);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->spare, -1);
    EXPECT_EQ(w->home.z, 300.0f);
    EXPECT_EQ(w->shade.size, 32u);
    for (Trail* t : w->trails) EXPECT_NE(t, nullptr);
    ASSERT_NE(GetObjectMoveWork(m), nullptr);
    EXPECT_EQ(GetObjectMoveWork(m)->flags & 0x10u, 0x10u);
    EXPECT_EQ(m->exec, &MessengerExec);
}

TEST_F(MessengerTest, TouchGreetsRisesAndOpensTheStageMessageFor600Frames) {
    struct Case {
        float index;
        const char* text;  // what the window must show
    } const cases[] = {
        {0.0f, "hi"}, {-0.7f, "hi"}, {1.0f, kMessengerStagePlaceholder}, {9.0f, kMessengerStagePlaceholder}};
    const uint16_t hiWidth = WidthOf(1, "hi"), placeholderWidth = WidthOf(1, kMessengerStagePlaceholder);
    ASSERT_NE(hiWidth, placeholderWidth);
    for (const Case& c : cases) {
        Task* m = Placed({0, 0, 0}, c.index);
        Step(false);  // load
        ResetSoundCallRecord();
        Step(true);  // the touch is recorded
        Step(true);  // and read: greeting
        EXPECT_EQ(m->objectWork->action, kMsgerGreeting) << c.index;
        EXPECT_EQ(SoundCallCount("PlaySoundEffectAt"), 1) << "0x800B";
        const float y0 = m->objectWork->pos.y;
        int frames = 0;
        while (m->objectWork->action != kMsgerTalking && frames < 1200) {
            Step(false);
            ++frames;
        }
        ASSERT_EQ(m->objectWork->action, kMsgerTalking) << c.index;
        EXPECT_GT(m->objectWork->pos.y, y0 + 1.9f) << "rose first";
        Task* window = Work(m)->window;
        ASSERT_NE(window, nullptr);
        const MessageWindow* mw = MessageWindowOf(window);
        ASSERT_NE(mw, nullptr);
        EXPECT_EQ(mw->type, 1);
        EXPECT_GE(mw->frames, 598);
        EXPECT_LE(mw->frames, 600);
        ASSERT_NE(mw->surface, nullptr);
        EXPECT_EQ(mw->surface->textWidth, c.text == kMessengerStagePlaceholder ? placeholderWidth : hiWidth);
        FreeTask(m);
        Step(false);
    }
}

TEST_F(MessengerTest, WithAnotherWindowOpenATouchStartsNothing) {
    Task* m = Placed({0, 0, 0}, 0.0f);
    Step(false);
    Task* other = nullptr;
    OpenMessageWindowEx(5, "busy", 0, TextLanguage, &other, 0);
    ResetSoundCallRecord();
    for (int i = 0; i < 20; ++i) Step(true);
    EXPECT_EQ(m->objectWork->action, kMsgerHover);
    EXPECT_EQ(SoundCallCount("PlaySoundEffectAt"), 0);
    EXPECT_EQ(CurrentMessageWindow, other);
    CloseMessageWindow(other);
    PlayerObjectWorks[0]->pos = m->objectWork->pos;  // the touches pushed them apart
    for (int i = 0; i < 4 && m->objectWork->action == kMsgerHover; ++i) Step(true);
    EXPECT_EQ(m->objectWork->action, kMsgerGreeting) << "once the window is gone";
    EXPECT_EQ(SoundCallCount("PlaySoundEffectAt"), 1);
}

TEST_F(MessengerTest, CarriedItAnswersTalkRequest1FromCommon78To81) {
    Task* m = Placed({0, 0, 200}, 0.0f);
    Step(false);
    Carry(m, true);
    Step(false);  // first carried frame: a remark from 8 (empty here: the placeholder)
    ASSERT_NE(Work(m)->window, nullptr);
    EXPECT_EQ(MessageWindowOf(Work(m)->window)->type, 1);
    for (int round = 0; round < 8; ++round) {
        MessengerTalkRequests[0] = 1;
        Step(false);
        EXPECT_EQ(MessengerTalkRequests[0], 0);
        ASSERT_NE(Work(m)->window, nullptr);
        const MessageWindow* mw = MessageWindowOf(Work(m)->window);
        EXPECT_EQ(mw->type, 5) << "an entry of 78-81 holds text";
        EXPECT_GE(mw->frames, 119) << "120 frames, one of them run";
        EXPECT_LE(mw->frames, 120);
    }
}

TEST_F(MessengerTest, Request2WithoutAStageRowClearsSilently) {
    CurrentStage = 1;  // no remark row
    EXPECT_EQ(MessengerStageRemark(1), -1);
    EXPECT_EQ(MessengerStageRemark(3), 93);
    EXPECT_EQ(MessengerStageRemark(36), 109);
    EXPECT_EQ(MessengerStageRemark(95), 7);
    Task* m = Placed({0, 0, 200}, 0.0f);
    Step(false);
    Carry(m, true);
    Step(false);
    if (Work(m)->window != nullptr) CloseMessageWindow(Work(m)->window);
    ASSERT_EQ(CurrentMessageWindow, nullptr);
    MessengerTalkRequests[0] = 2;
    Step(false);
    EXPECT_EQ(MessengerTalkRequests[0], 0);
    EXPECT_EQ(CurrentMessageWindow, nullptr);
    // A player who carries none keeps the request.
    Carry(m, false);
    MessengerTalkRequests[0] = 2;
    Step(false);
    EXPECT_EQ(MessengerTalkRequests[0], 2);
}

TEST_F(MessengerTest, LeftFarFromHomeOutOfViewItClimbsAfter1000AndVanishesAfter2000) {
    Task* m = Placed({0, 0, 0}, 0.0f);
    Step(false);
    // Carried 700 away and put down there; the player stays near it (so it is
    // not unloaded) but nothing draws it.
    m->objectWork->pos = {700, 0, 0};
    PlayerObjectWorks[0]->pos = {700, 0, 60};
    Carry(m, true);
    Step(false);
    Carry(m, false);
    float previous = m->objectWork->pos.y;
    int firstClimb = -1;
    for (int frame = 1; frame <= 2100 && Alive(m); ++frame) {
        Step(false);
        if (!Alive(m)) {
            EXPECT_EQ(frame, 2001) << "vanishes after 2000 frames";
            break;
        }
        const float dy = m->objectWork->pos.y - previous;
        previous = m->objectWork->pos.y;
        if (firstClimb < 0 && dy > 4.0f) firstClimb = frame;
        PlayerObjectWorks[0]->pos = {m->objectWork->pos.x, m->objectWork->pos.y, m->objectWork->pos.z + 60};
    }
    EXPECT_EQ(firstClimb, 1001) << "climbs after 1000 frames";
    EXPECT_FALSE(Alive(m));
}

TEST_F(MessengerTest, DrawnFarFromHomeTakes1500Frames) {
    Task* m = Placed({0, 0, 0}, 0.0f);
    Step(false);
    m->objectWork->pos = {500, 0, 0};
    PlayerObjectWorks[0]->pos = {500, 0, 60};
    Carry(m, true);
    Step(false);
    Carry(m, false);
    float previous = m->objectWork->pos.y;
    int firstClimb = -1;
    for (int frame = 1; frame <= 1600; ++frame) {
        m->objectWork->nextAction |= kMsgerDrawn;  // what the display does each frame
        Step(false);
        const float dy = m->objectWork->pos.y - previous;
        previous = m->objectWork->pos.y;
        if (firstClimb < 0 && dy > 4.0f) firstClimb = frame;
        PlayerObjectWorks[0]->pos = {m->objectWork->pos.x, m->objectWork->pos.y, m->objectWork->pos.z + 60};
    }
    EXPECT_EQ(firstClimb, 1501);
}

TEST_F(MessengerTest, CreatedTypesAndUnknownType) {
    EXPECT_EQ(CreateMessenger(3, nullptr, nullptr, 0, 0), nullptr);
    Task* only = CreateMessenger(0, nullptr, nullptr, 0, 0);
    ASSERT_NE(only, nullptr);
    EXPECT_STREQ(only->name, "MsgerDmyTaskExec");
    ASSERT_NE(CurrentMessageWindow, nullptr);
    EXPECT_EQ(MessageWindowOf(CurrentMessageWindow)->type, 5);
    EXPECT_EQ(MessageWindowOf(CurrentMessageWindow)->frames, 600);
    CloseMessageWindow(CurrentMessageWindow);
    Step(false);
    Step(false);
    EXPECT_FALSE(Alive(only)) << "frees itself once its window closed";
    const VxVector at{0, 0, 100};
    Task* flying = CreateMessenger(2, nullptr, &at, 0, 0);
    ASSERT_NE(flying, nullptr);
    EXPECT_EQ(flying->objectWork->action, kMsgerRising);
    EXPECT_EQ(flying->objectWork->scale.y, 1.0f);
    EXPECT_EQ(Work(flying)->extraPartSize, 1.0f);
}

class MessengerDrawTest : public modeltest::ModelScene {
protected:
    void SetUp() override {
        ModelScene::SetUp();
        InstallAllocatorTable();
        FreeAllTasks();
        InitPlayerCommon();
    }
    void TearDown() override {
        MessengerModelOverride = nullptr;
        for (VxChunkModel*& part : MessengerPartOverrides) part = nullptr;
        FreeAllTasks();
        FreePlayerCommon();
        SweepDeferredFree(1);
        ModelScene::TearDown();
    }
};

TEST_F(MessengerDrawTest, BodyModelDrawsAtItsPositionRaisedByItsLimb) {
    modeltest::ColourQuad body(255, 0, 0);  // half width 0.4
    MessengerModelOverride = &body.model;
    const VxVector at{-1.0f, -1.5f, 0.0f};
    Task* m = CreateMessenger(2, nullptr, &at, 0, 0);
    ASSERT_NE(m, nullptr);
    m->objectWork->nextAction = 0;
    MessengerDisplay(m);
    EXPECT_EQ(m->objectWork->nextAction & kMsgerDrawn, kMsgerDrawn);
    auto frame = Frame();
    int px, py;
    Project(-1.0f, -1.4f, &px, &py);  // raised by 2.3 x sin 0 + 0.1
    EXPECT_TRUE(modeltest::Near(Pixel(frame, px, py) | 0xFF000000u, 0xFFFF0000u, 6))
        << std::hex << Pixel(frame, px, py);
    Project(1.0f, -1.4f, &px, &py);
    EXPECT_TRUE(modeltest::Near(Pixel(frame, px, py), 0xFF000000u, 4));
    // A quarter turn of limb 1 raises it 2.3 more.
    ClearFrame();
    reinterpret_cast<MessengerWork*>(m->userWork)->limbAngle1 = 0x4000;
    MessengerDisplay(m);
    frame = Frame();
    Project(-1.0f, 0.9f, &px, &py);
    EXPECT_TRUE(modeltest::Near(Pixel(frame, px, py) | 0xFF000000u, 0xFFFF0000u, 6))
        << std::hex << Pixel(frame, px, py);
    Project(-1.0f, -1.4f, &px, &py);
    EXPECT_TRUE(modeltest::Near(Pixel(frame, px, py), 0xFF000000u, 4));
    // More than 100 behind the view: skipped, and not counted as drawn.
    m->objectWork->pos = {0.0f, 0.0f, 106.0f};  // the camera is at z 5
    m->objectWork->nextAction = 0;
    MessengerDisplay(m);
    EXPECT_EQ(m->objectWork->nextAction & kMsgerDrawn, 0);
}

// The shade: the body seen from straight above (x and z within 1 of the
// messenger, widened 1.1) is given as a projected light that brightens what
// lies below. A grey floor under a messenger whose body covers only the +x,
// -z quarter lights up under that quarter and nowhere else.
TEST_F(MessengerDrawTest, ShadeFallsOnTheFloorUnderTheBodyOnly) {
    // The body: a level quad over x 0.1..0.9 and z -0.9..-0.1.
    auto body = modeltest::FlatQuad::Level(0.1f, 0.9f, -0.9f, -0.1f, 0.0f, 255, 255, 255);
    MessengerModelOverride = &body.model;
    const VxVector at{0.0f, 0.0f, 0.0f};
    Task* m = CreateMessenger(2, nullptr, &at, 0, 0);
    ASSERT_NE(m, nullptr);
    // The floor: a quad drawn facing the camera (x, y from -2 to 2 at depth 5)
    // that stands for the level ground 1 below the messenger: its point (x, y)
    // lies at world (x, -1, y).
    auto floor = modeltest::FlatQuad::Facing(-2.0f, 2.0f, -2.0f, 2.0f, 0.0f, 128, 128, 128);
    VxMatrix floorWorld{};
    floorWorld.m[0][0] = 1.0f;
    floorWorld.m[1][3] = -1.0f;
    floorWorld.m[2][1] = 1.0f;
    auto drawFloor = [&](bool withShade) {
        ResetPointLights();
        if (withShade) MessengerPreDisplay(m);
        const VxVector centre{0.0f, -1.0f, 0.0f};
        EnableNearPointLights(&centre, 3.0f);
        SetPointLightMatrix(&floorWorld);
        ClearFrame();
        vxDrawChunkModel(&floor.model);
        DisablePointLights();
        return Frame();
    };
    auto brightness = [&](const std::vector<uint8_t>& frame, float x, float y) {
        int px, py;
        Project(x, y, &px, &py);
        return static_cast<int>(Pixel(frame, px, py) & 0xFF);
    };
    const auto plain = drawFloor(false);
    const int grey = brightness(plain, 0.5f, -0.5f);
    EXPECT_NEAR(grey, 0x80, 4);
    const auto shaded = drawFloor(true);
    EXPECT_EQ(PointLightCount, 1);
    EXPECT_GT(brightness(shaded, 0.5f, -0.5f), grey + 0x30);  // under the body
    for (const auto& [x, y] : std::vector<std::pair<float, float>>{
             {-0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}, {1.5f, -0.5f}, {0.5f, -1.5f}, {0.0f, 0.0f}})
        EXPECT_NEAR(brightness(shaded, x, y), grey, 4) << x << " " << y;
    // Widened 1.1: the body's edge at x 0.9 reaches 0.99.
    EXPECT_GT(brightness(shaded, 0.95f, -0.5f), grey + 0x30);
    // The frame itself is left as it was: the shade pass draws only into its target.
    ResetPointLights();
    ClearFrame();
    MessengerPreDisplay(m);
    const auto after = Frame();
    EXPECT_EQ(brightness(after, 0.5f, -0.5f), 0);
    // More than 100 behind the view: no shade.
    ResetPointLights();
    m->objectWork->pos = {0.0f, 0.0f, 106.0f};
    MessengerPreDisplay(m);
    EXPECT_EQ(PointLightCount, 0);
}

// The parts drawn in the body's frame (raised 0.1 at limb angle 0): the face
// hidden in states 1 and 4 and blinking in 5 and 6, with its highlight; the
// near detail only within 150 of the camera, the far detail and the extra part
// (scaled by its size, none at or below 0.01) within 200; the propeller turned
// by its angle. Places are checked at depth 5, distances by the colours found
// anywhere in the frame.
TEST_F(MessengerDrawTest, PartsFollowStateFrameDistanceAndSize) {
    using modeltest::FlatQuad;
    auto face = FlatQuad::Facing(-1.0f, 1.0f, 1.0f, 1.8f, 0.0f, 255, 0, 0);
    // The highlight (beside the face here): vertex colours, no material of its own.
    const std::vector<fixture::ChunkVertex> hv = {{{1.2f, 1.8f, 0}, {0, 0, 1}},
                                                  {{1.2f, 1.0f, 0}, {0, 0, 1}},
                                                  {{1.8f, 1.8f, 0}, {0, 0, 1}},
                                                  {{1.8f, 1.0f, 0}, {0, 0, 1}}};
    // The highlight's model and lists lie below 4 GiB (32-bit references).
    const lowtest::LowVector<uint32_t> hvwords =
        lowtest::ToLow(fixture::VertexChunkList().Colors(0, hv, std::vector<uint32_t>(4, 0x0000FFFFu)).Finish());
    const lowtest::LowVector<uint16_t> hpwords =
        lowtest::ToLow(fixture::PolygonChunkList().Blend(4, 5).Strips(64, 0, {4}, {{0}, {1}, {2}, {3}}).Finish());
    lowtest::LowObject<VxChunkModel> highlightRecord;
    VxChunkModel& highlight = *highlightRecord;
    highlight.vlist = const_cast<int32_t*>(reinterpret_cast<const int32_t*>(hvwords.data()));
    highlight.plist = const_cast<int16_t*>(reinterpret_cast<const int16_t*>(hpwords.data()));
    auto nearDetail = FlatQuad::Facing(2.0f, 12.0f, -0.5f, 0.5f, 0.0f, 0, 255, 0);
    auto farDetail = FlatQuad::Facing(-12.0f, -2.0f, -0.5f, 0.5f, 0.0f, 255, 255, 0);
    auto extra = FlatQuad::Facing(-1.0f, 1.0f, -2.0f, -1.0f, 0.0f, 0, 255, 255);
    auto propeller = FlatQuad::Facing(-2.4f, -1.6f, 1.0f, 1.8f, 0.0f, 255, 0, 255);
    MessengerPartOverrides[kMsgerPartFace] = &face.model;
    MessengerPartOverrides[kMsgerPartHighlight] = &highlight;
    MessengerPartOverrides[kMsgerPartNearDetail] = &nearDetail.model;
    MessengerPartOverrides[kMsgerPartFarDetail] = &farDetail.model;
    MessengerPartOverrides[kMsgerPartExtra] = &extra.model;
    MessengerPartOverrides[kMsgerPartPropeller] = &propeller.model;
    const VxVector at{0.0f, 0.0f, 0.0f};
    Task* m = CreateMessenger(2, nullptr, &at, 0, 0);
    ASSERT_NE(m, nullptr);
    auto* w = reinterpret_cast<MessengerWork*>(m->userWork);
    m->objectWork->ang = {0, 0, 0};  // the body's frame is the view's
    constexpr uint32_t kRed = 0xFFFF0000u, kGreen = 0xFF00FF00u, kYellow = 0xFFFFFF00u, kCyan = 0xFF00FFFFu,
                       kMagenta = 0xFFFF00FFu, kBlack = 0xFF000000u;
    // The colour at body point (x, y) of a messenger at depth 5.
    auto colourAt = [&](const std::vector<uint8_t>& frame, float x, float y) {
        int px, py;
        Project(x, y + 0.1f, &px, &py);
        return Pixel(frame, px, py) | 0xFF000000u;
    };
    auto count = [&](const std::vector<uint8_t>& frame, uint32_t rgb) {
        int n = 0;
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x)
                if (modeltest::Near(Pixel(frame, x, y) | 0xFF000000u, rgb, 8)) ++n;
        return n;
    };
    auto draw = [&](uint8_t state, uint32_t frameCounter, float z) {
        m->objectWork->action = state;
        m->objectWork->pos = {0.0f, 0.0f, z};
        GlobalFrameCounter = frameCounter;
        ClearFrame();
        MessengerDisplay(m);
        return Frame();
    };
    // The face and its highlight by state and frame.
    struct FaceCase {
        uint8_t state;
        uint32_t frame;
        bool shown;
    };
    const FaceCase faces[] = {{0, 15, true}, {7, 13, true},  {1, 3, false}, {4, 3, false},
                              {5, 3, true},  {5, 13, false}, {6, 9, true},  {6, 10, false}};
    for (const FaceCase& c : faces) {
        SCOPED_TRACE(testing::Message() << "state " << int(c.state) << " frame " << c.frame);
        const auto frame = draw(c.state, c.frame, 0.0f);
        EXPECT_TRUE(modeltest::Near(colourAt(frame, 0.0f, 1.4f), c.shown ? kRed : kBlack, 8))
            << std::hex << colourAt(frame, 0.0f, 1.4f);
        EXPECT_EQ(colourAt(frame, 1.5f, 1.4f) != kBlack, c.shown)
            << std::hex << colourAt(frame, 1.5f, 1.4f) << " " << colourAt(frame, -2.0f, 1.4f);
    }
    // Detail parts by distance: the messenger 0, 170 and 210 beyond the plane at depth 5.
    struct DistanceCase {
        float z;
        bool nearShown, farShown;
    };
    const DistanceCase distances[] = {{0.0f, true, true}, {-170.0f, false, true}, {-210.0f, false, false}};
    w->extraPartSize = 1.0f;
    for (const DistanceCase& c : distances) {
        SCOPED_TRACE(c.z);
        const auto frame = draw(0, 0, c.z);
        EXPECT_EQ(count(frame, kGreen) > 0, c.nearShown);
        EXPECT_EQ(count(frame, kYellow) > 0, c.farShown);
        EXPECT_EQ(count(frame, kCyan) > 0, c.farShown);
        EXPECT_GT(count(frame, kRed), 0);  // the face at any distance
    }
    // The extra part's size: at half size it reaches only from y -0.5 to -1.
    struct SizeCase {
        float size;
        uint32_t atHalf, atFull;  // at y -0.75 and y -1.75
    };
    const SizeCase sizes[] = {{1.0f, kBlack, kCyan}, {0.5f, kCyan, kBlack}, {0.005f, kBlack, kBlack}};
    for (const SizeCase& c : sizes) {
        SCOPED_TRACE(c.size);
        w->extraPartSize = c.size;
        const auto frame = draw(0, 0, 0.0f);
        EXPECT_TRUE(modeltest::Near(colourAt(frame, 0.0f, -0.75f), c.atHalf, 8))
            << std::hex << colourAt(frame, 0.0f, -0.75f);
        EXPECT_TRUE(modeltest::Near(colourAt(frame, 0.0f, -1.75f), c.atFull, 8))
            << std::hex << colourAt(frame, 0.0f, -1.75f);
    }
    // The propeller: facing the view at angle 0, edge-on at a quarter turn.
    w->propellerAngle = 0;
    EXPECT_TRUE(modeltest::Near(colourAt(draw(0, 0, 0.0f), -2.0f, 1.4f), kMagenta, 8));
    w->propellerAngle = 0x4000;
    EXPECT_TRUE(modeltest::Near(colourAt(draw(0, 0, 0.0f), -2.0f, 1.4f), kBlack, 8));
}

}  // namespace
