// Stage 13's street furniture over the sample tree's data module: the music
// switch's calls and the track it leaves pending when a try ends, the steering
// zone's box and turn, the sign board's picture word, and the props' loads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "port/qtx_datadll.h"
#include "port/vx_angle.h"
#include "port/vx_chunk.h"
#include "src/land/c_colli.h"
#include "src/kernel/game_flow.h"
#include "src/land/land.h"
#include "src/kernel/memory.h"
#include "src/object/comobj.h"
#include "src/player/player.h"
#include "src/player/player_input.h"
#include "src/object/set.h"
#include "src/sound/sound.h"
#include "src/player/stage_clear.h"
#include "src/stagecommon/stage_helpers.h"
#include "src/stagecommon/street_objects.h"
#include "src/kernel/task.h"
#include "support/game_dir.h"
#include "tools/fixture/sample_stage13.h"
#include "tools/fixture/sample_stage13_street.h"
#include "tests/support/low_object.h"
#include "tests/support/player_slots.h"

namespace {

class Stg13StreetTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnterSampleGameDir();
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        ASSERT_EQ(LoadDataModule(), 1);
        baseHeld_ = GameBlocksHeld();
        slots_.Take(true, false);
        for (int p = 0; p < 2; ++p) {
            AnalogInput[p] = {0, 0.0f};
        }
        savedStage_ = CurrentStage;
        savedSequence_ = SequenceState;
        CurrentStage = 13;
        SequenceState = 16;
        DemoMode = 0;
        ClearRestartPoint(0);
        ClearRestartPoint(1);
        SetBgm("");
        ResetSoundCallRecord();
    }
    void TearDown() override {
        FreeAllTasks();
        SweepDeferredFree(1);
        slots_.Restore();
        for (int p = 0; p < 2; ++p) {
            AnalogInput[p] = {0, 0.0f};
        }
        CurrentStage = savedStage_;
        SequenceState = savedSequence_;
        ClearRestartPoint(0);
        ClearRestartPoint(1);
        EXPECT_EQ(GameBlocksHeld(), baseHeld_);
        ReleaseDataModule();
    }

    // Player p as a task with its records and a body sphere (radius 5).
    Task* MakePlayer(int p, VxVector pos) {
        Task* t = CreateTaskWithWorks(kTaskWorkObject | kTaskWorkVelocity, 1, &EmptyFunction, "player");
        if (t == nullptr) return nullptr;
        static const CollisionShape body = {0, kShapeSphere, 0x70, 0, 0, {0, 0, 0}, 5, 0, 0, 0, 0, 0};
        CollisionInit(t, &body, 1, 0);
        t->objectWork->pos = pos;
        PlayerObjectWorks[p] = t->objectWork;
        PlayerVelocityWorks[p] = t->velocityWork;
        playerWorks_[p] = PlayerWork{};
        PlayerWorks[p] = &playerWorks_[p];
        PlayerTasks[p] = t;
        return t;
    }
    static Task* MakeObject(TaskCallback load, const char* name, VxVector pos, VxAngle3 ang = {0, 0, 0},
                            VxVector scale = {0, 0, 0}) {
        Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, load, name);
        if (t == nullptr) return nullptr;
        t->objectWork->pos = pos;
        t->objectWork->ang = ang;
        t->objectWork->scale = scale;
        return t;
    }
    // A music switch at the sample tree's place, loaded.
    Task* MakeSwitch() {
        Task* t = MakeObject(&ObjectAdxChg, "ADXCHG", {fixture::kStage13SwitchX, 0, 0}, {0, 0, 0},
                             {fixture::kStage13SwitchRadius, 0, 0});
        if (t != nullptr) t->exec(t);
        return t;
    }

    size_t baseHeld_ = 0;
    sampletest::PlayerSlotsAside slots_;
    PlayerWork playerWorks_[2]{};
    int16_t savedStage_ = 0;
    int16_t savedSequence_ = 0;
};

// ---- The music switch ----

TEST_F(Stg13StreetTest, CrossingTheSwitchStartsTheSecondThemeOncePerTry) {
    Task* player = MakePlayer(0, {fixture::kStage13SwitchX - 400.0f, 0, 0});
    ASSERT_NE(player, nullptr);
    Task* sw = MakeSwitch();
    ASSERT_NE(sw, nullptr);
    ASSERT_EQ(sw->exec, &MusicSwitchExec);
    EXPECT_EQ(sw->display, &EmptyFunction);

    // In play, before the crossing, only the third theme is made pending.
    for (int i = 0; i < 5; ++i) sw->exec(sw);
    EXPECT_EQ(sw->objectWork->action, kMusicSwitchPlaying);
    EXPECT_EQ(CurrentBgmName(), fixture::kStage13ThemeThree);
    EXPECT_EQ(SoundCallCount("StopBgm"), 0);
    EXPECT_EQ(SoundCallCount("PlayBgm"), 0);

    // Crossing: stop, the second theme, play; once, however long he stays or
    // whether he comes back.
    const VxVector path[] = {{fixture::kStage13SwitchX - 100.0f, 0, 0},
                             {fixture::kStage13SwitchX, 0, 0},
                             {fixture::kStage13SwitchX + 100.0f, 0, 0},
                             {fixture::kStage13SwitchX + 400.0f, 0, 0},
                             {fixture::kStage13SwitchX, 0, 0}};
    for (const VxVector& at : path) {
        player->objectWork->pos = at;
        sw->exec(sw);
        EXPECT_EQ(SoundCallCount("StopBgm"), 1);
        EXPECT_EQ(SoundCallCount("PlayBgm"), 1);
        EXPECT_EQ(CurrentBgmName(), fixture::kStage13ThemeTwo);
        EXPECT_EQ(sw->objectWork->action, kMusicSwitchFired);
    }
    FreeTask(sw);
}

TEST_F(Stg13StreetTest, TheTrackLeftPendingWhenATryEndsFollowsTheCheckpoint) {
    struct Case {
        const char* what;
        bool cross;          // the player crosses the switch before the try ends
        int16_t pointStage;  // player 0's restart point
        int16_t checkpoint;
        int16_t endSequence;  // the game-sequence state when the switch is freed
        const char* pending;
        int16_t checkpointAfter;
    } const cases[] = {
        {"no checkpoint", false, 0, -1, 16, fixture::kStage13ThemeThree, -1},
        {"a checkpoint of this stage", false, 13, 2, 16, fixture::kStage13Music, 2},
        {"a checkpoint of another stage is cleared", false, 5, 1, 16, fixture::kStage13ThemeThree, -1},
        {"fired, no checkpoint", true, 0, -1, 16, fixture::kStage13ThemeThree, -1},
        {"fired, a checkpoint of this stage", true, 13, 0, 16, fixture::kStage13Music, 0},
        {"the stage fading in resets it", false, 0, -1, 7, fixture::kStage13Music, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Task* player = MakePlayer(0, {fixture::kStage13SwitchX - 400.0f, 0, 0});
        ASSERT_NE(player, nullptr);
        SequenceState = 16;
        Task* sw = MakeSwitch();
        ASSERT_NE(sw, nullptr);
        sw->exec(sw);
        if (c.cross) {
            player->objectWork->pos = {fixture::kStage13SwitchX, 0, 0};
            sw->exec(sw);
            player->objectWork->pos = {fixture::kStage13SwitchX + 400.0f, 0, 0};
            sw->exec(sw);
        }
        RestartPoints[0].stage = c.pointStage;
        RestartPoints[0].checkpoint = c.checkpoint;
        SequenceState = c.endSequence;
        FreeTask(sw);
        EXPECT_EQ(CurrentBgmName(), c.pending);
        EXPECT_EQ(RestartPoints[0].checkpoint, c.checkpointAfter);
        FreeTask(player);
        PlayerObjectWorks[0] = nullptr;
        PlayerWorks[0] = nullptr;
        PlayerVelocityWorks[0] = nullptr;
        PlayerTasks[0] = nullptr;
        SweepDeferredFree(1);
    }
}

TEST_F(Stg13StreetTest, ASwitchFreedAfterTheDataIsGoneStillLeavesTheThirdTheme) {
    Task* player = MakePlayer(0, {fixture::kStage13SwitchX - 400.0f, 0, 0});
    ASSERT_NE(player, nullptr);
    Task* sw = MakeSwitch();
    ASSERT_NE(sw, nullptr);
    sw->exec(sw);
    ReleaseDataModule();
    FreeTask(sw);
    EXPECT_EQ(CurrentBgmName(), fixture::kStage13ThemeThree);
    ASSERT_EQ(LoadDataModule(), 1);
}

TEST_F(Stg13StreetTest, StateThirteenResetsTheSwitchSoItCanFireAgain) {
    Task* player = MakePlayer(0, {fixture::kStage13SwitchX, 0, 0});
    ASSERT_NE(player, nullptr);
    Task* sw = MakeSwitch();
    ASSERT_NE(sw, nullptr);
    sw->exec(sw);
    ASSERT_EQ(SoundCallCount("PlayBgm"), 1);
    SequenceState = 13;
    sw->exec(sw);
    EXPECT_EQ(sw->objectWork->action, kMusicSwitchReset);
    SequenceState = 16;
    sw->exec(sw);
    EXPECT_EQ(SoundCallCount("PlayBgm"), 2);
    EXPECT_EQ(sw->objectWork->action, kMusicSwitchFired);
}

TEST_F(Stg13StreetTest, TheBorrowingStageLoadsNoSwitch) {
    CurrentStage = 52;
    Task* player = MakePlayer(0, {fixture::kStage13SwitchX, 0, 0});
    ASSERT_NE(player, nullptr);
    Task* sw = MakeSwitch();
    ASSERT_NE(sw, nullptr);
    for (int i = 0; i < 3; ++i) sw->exec(sw);
    EXPECT_EQ(sw->exec, &ObjectAdxChg);
    EXPECT_EQ(SoundCallCount("StopBgm"), 0);
    EXPECT_EQ(SoundCallCount("PlayBgm"), 0);
    EXPECT_EQ(SoundCallCount("SetBgm"), 0);
}

// ---- The steering zone ----

TEST_F(Stg13StreetTest, TheZoneBoxCountsItsSurfaceAsInside) {
    // Half sizes 2 x (20, 0, 10) = (40, 0, 20), unturned.
    ObjectWork zone{};
    zone.pos = {1000.0f, 50.0f, -200.0f};
    zone.ang = {20, 0, 10};
    struct Case {
        VxVector at;
        bool inside;
    } const cases[] = {
        {{1040.0f, 50.0f, -200.0f}, true},   {{960.0f, 50.0f, -220.0f}, true},    {{1040.01f, 50.0f, -200.0f}, false},
        {{1000.0f, 50.01f, -200.0f}, false}, {{1000.0f, 50.0f, -179.98f}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.at.x + c.at.y + c.at.z);
        EXPECT_EQ(GuidanceContains(&zone, &c.at), c.inside);
    }
    // Turned: angle Y 0x2014 (about 45 degrees; half height 2 x 0x14 = 40).
    // A point 35 along the box's own x lies inside; 35 along its z does not.
    zone.ang = {20, 0x2014, 10};
    const double a = double(0x2014) * 2.0 * 3.14159265358979 / 65536.0;
    const VxVector alongX = {zone.pos.x + float(35.0 * std::cos(a)), 50.0f + 40.0f,
                             zone.pos.z - float(35.0 * std::sin(a))};
    const VxVector alongZ = {zone.pos.x + float(35.0 * std::sin(a)), 50.0f, zone.pos.z + float(35.0 * std::cos(a))};
    EXPECT_TRUE(GuidanceContains(&zone, &alongX));
    EXPECT_FALSE(GuidanceContains(&zone, &alongZ));
}

TEST_F(Stg13StreetTest, ARiderOnTheSurfaceTurnsAtMost3072AFrameAndIsPushedOnceFacing) {
    // The zone at the origin, half sizes 40; the target 500 along +z from the
    // rider on the box's +x face.
    Task* zone = MakeObject(&ObjectGuidance, "GUIDANCE", {0, 0, 0}, {20, 20, 20}, {40.0f, 0, 500.0f});
    ASSERT_NE(zone, nullptr);
    Task* rider = MakePlayer(0, {40.0f, 0, 0});
    ASSERT_NE(rider, nullptr);
    ObjectWork* o = rider->objectWork;
    o->action = 80;
    playerWorks_[0].localSpeed.x = 0.5f;
    const int32_t target = int32_t(std::atan2(500.0, 0.0) * kRadiansToAngle2PlacesF);  // 16383
    int32_t expected = 0;
    float speed = 0.5f;
    zone->exec(zone);  // the load runs the first frame
    for (int frame = 1; frame <= 8; ++frame) {
        SCOPED_TRACE(frame);
        if (frame > 1) zone->exec(zone);
        expected = std::min(expected + 3072, target);
        const int32_t gap = target - expected;
        if (gap <= 6144 && speed < 1.2f) speed += 0.1f;
        EXPECT_EQ(o->ang.y, expected);
        EXPECT_EQ(PlayerVelocityOf(PlayerVelocityWorks[0])->target.y, expected);
        EXPECT_NEAR(playerWorks_[0].localSpeed.x, speed, 1e-5);
    }
    EXPECT_EQ(o->ang.y, target);
}

TEST_F(Stg13StreetTest, ARiderHoldingTheStickIsOnlyPushedExceptInAction82) {
    Task* zone = MakeObject(&ObjectGuidance, "GUIDANCE", {0, 0, 0}, {20, 20, 20}, {0.0f, 0, 500.0f});
    ASSERT_NE(zone, nullptr);
    Task* rider = MakePlayer(0, {0, 0, 0});
    ASSERT_NE(rider, nullptr);
    ObjectWork* o = rider->objectWork;
    AnalogInput[0] = {0, 1.0f};
    struct Case {
        uint8_t action;
        int32_t heading;
        int32_t headingAfter;
        float speedAfter;
    } const cases[] = {
        {80, 0, 0, 0.5f},          // steering, facing away: nothing
        {80, 14000, 14000, 0.6f},  // steering, facing within 6144: pushed only
        {82, 0, 3072, 0.5f},       // action 82 turns anyway
        {75, 14000, 14000, 0.5f},  // not riding: nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.action) * 100000 + c.heading);
        o->action = c.action;
        o->ang.y = c.heading;
        playerWorks_[0].localSpeed.x = 0.5f;
        zone->exec(zone);
        EXPECT_EQ(o->ang.y, c.headingAfter);
        EXPECT_NEAR(playerWorks_[0].localSpeed.x, c.speedAfter, 1e-6);
    }
}

TEST_F(Stg13StreetTest, AZoneOutOfRangeFreesItself) {
    Task* zone = MakeObject(&ObjectGuidance, "GUIDANCE", {0, 0, 0}, {20, 20, 20}, {0, 0, 0});
    ASSERT_NE(zone, nullptr);
    ASSERT_NE(MakePlayer(0, {5000.0f, 0, 0}), nullptr);
    zone->exec(zone);
    EXPECT_EQ(zone->exec, &FreeTask);
}

// ---- The sign board ----

TEST_F(Stg13StreetTest, TheSignBoardWritesItsPictureIntoTheFirstTextureChunk) {
    struct Case {
        int32_t angleX;
        uint16_t wordBefore;
        uint16_t wordAfter;
    } const cases[] = {
        {7, 0xC002, 0xC007},      {0, 0x4009, 0x4005},      {4, 0x0000, 0x0009},
        {5, 0x8003, 0x8005},      {0x01FF, 0xC000, 0xC005},  // low byte 255: 255 mod 5 = 0
        {0x7F03, 0x3FFF, 0x0008},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angleX);
        // Material (type 16, two data words), texture (type 8), a strip, end.
        // The list lies below 4 GiB: the model refers to it in 32 bits.
        lowtest::LowVector<int16_t> plist = {16, 2, 0, 0, 8, int16_t(c.wordBefore), 64, 1, 0, 8, int16_t(c.wordBefore),
                                             255};
        VxChunkModel model{nullptr, plist.data(), {0, 0, 0}, 1.0f};
        EXPECT_EQ(SetFirstStripTexture(&model, SignBoardTexture(c.angleX)), 1);
        EXPECT_EQ(uint16_t(plist[5]), c.wordAfter);
        EXPECT_EQ(uint16_t(plist[10]), c.wordBefore);  // only the first
    }
    // A model without a texture chunk, or one that caches first, is left alone.
    lowtest::LowVector<int16_t> none = {16, 2, 0, 0, 64, 1, 0, 255};
    VxChunkModel plain{nullptr, none.data(), {0, 0, 0}, 1.0f};
    EXPECT_EQ(SetFirstStripTexture(&plain, 7), 0);
    lowtest::LowVector<int16_t> cached = {4, 8, 3, 255};
    VxChunkModel cache{nullptr, cached.data(), {0, 0, 0}, 1.0f};
    EXPECT_EQ(SetFirstStripTexture(&cache, 7), 0);
    EXPECT_EQ(cached[2], 3);
}

TEST_F(Stg13StreetTest, TheSampleSignBoardShowsPictureSevenAfterItsDraw) {
    ASSERT_NE(MakePlayer(0, {fixture::kStage13SignBoardX, 0, fixture::kStage13SignBoardZ}), nullptr);
    Task* board =
        MakeObject(&ObjectSignBoard, "SIGNBOARD", {fixture::kStage13SignBoardX, 0, fixture::kStage13SignBoardZ},
                   {fixture::kStage13SignBoardAngleX, 0, 0});
    ASSERT_NE(board, nullptr);
    board->exec(board);
    ASSERT_EQ(board->display, &SignBoardDisplay);
    auto* model = reinterpret_cast<VxChunkModel*>(board->velocityWork);
    ASSERT_NE(model, nullptr);
    // The sample model's polygon list: material (16, 2 words), then the texture chunk.
    ASSERT_EQ(uint16_t(model->plist[4]) & 0xFF, 8);
    EXPECT_EQ(uint16_t(model->plist[5]) & 0x3FFF, 5);
    board->display(board);
    EXPECT_EQ(uint16_t(model->plist[5]) & 0x3FFF, 7);
}

// ---- Props ----

TEST_F(Stg13StreetTest, PropsBorrowTheirModelsAndFencesCollide) {
    ASSERT_NE(MakePlayer(0, {0, 0, 0}), nullptr);
    struct Case {
        TaskCallback load;
        const char* name;
        int shapes;
        float boxHalfWidth;
    } const cases[] = {
        {&ObjectSblg, "SBLG", 0, 0}, {&ObjectPalm, "PALM", 0, 0},         {&ObjectSlider, "SLIDER", 0, 0},
        {&ObjectBar, "BAR", 0, 0},   {&ObjectFenceS, "FENCES", 2, 20.0f}, {&ObjectFenceL, "FENCEL", 2, 50.0f},
        {&ObjectLamp, "LAMP", 0, 0},
    };
    const size_t held = GameBlocksHeld();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Task* t = MakeObject(c.load, c.name, {10, 0, 10});
        ASSERT_NE(t, nullptr);
        t->exec(t);
        EXPECT_NE(t->velocityWork, nullptr);  // the data's model
        EXPECT_NE(t->auxWork, nullptr);       // its texture list
        EXPECT_EQ(t->destructor, &ForgetBorrowedWorkSlots);
        if (c.shapes == 0) {
            EXPECT_EQ(t->objectWork->collision, nullptr);
        } else {
            ASSERT_NE(t->objectWork->collision, nullptr);
            ASSERT_EQ(t->objectWork->collision->shapeCount, c.shapes);
            const CollisionShape& box = t->objectWork->collision->shapes[0];
            const CollisionShape& rail = t->objectWork->collision->shapes[1];
            EXPECT_EQ(box.form, kShapeBox);
            EXPECT_EQ(box.centre.y, 15.0f);
            EXPECT_EQ(box.a, c.boxHalfWidth);
            EXPECT_EQ(rail.form, kShapeTiltedCylinder);
            EXPECT_EQ(rail.centre.y, 32.0f);
            EXPECT_EQ(rail.b, c.boxHalfWidth);
            EXPECT_EQ(rail.angleZ, 16384);
        }
        FreeTask(t);
        SweepDeferredFree(1);
        EXPECT_EQ(GameBlocksHeld(), held);  // the borrowed model is not freed
    }
}

TEST_F(Stg13StreetTest, APropOutOfRangeFreesItselfOnLoad) {
    ASSERT_NE(MakePlayer(0, {5000.0f, 0, 0}), nullptr);
    Task* t = MakeObject(&ObjectPalm, "PALM", {0, 0, 0});
    ASSERT_NE(t, nullptr);
    t->exec(t);
    EXPECT_EQ(t->exec, &FreeTask);
}

}  // namespace
