// Road fixtures, wind zones and sky objects of stages 13 and 14: the updraft
// zones' boxes, pushes and vibrations, the kind-table row choice, the arrow
// sign's box and lamp chase, the fan's hum, the lamp sign's cycle; then, over
// the sample tree's models, the arrow sign seen only while player 0 stands in
// its box, and the airship's gondola and the lamp sign's lit lamps drawn with
// fog off while the rest is fogged.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "port/pad.h"
#include "port/shell_state.h"
#include "port/vx_view.h"
#include "src/land/c_colli.h"
#include "src/kernel/game_flow.h"
#include "src/land/land.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/memory.h"
#include "src/player/player.h"
#include "src/object/set.h"
#include "src/sound/sound.h"
#include "src/stagecommon/traffic.h"
#include "src/stg13/road_fixtures.h"
#include "src/kernel/task.h"
#include "src/kernel/vx_sortqueue.h"
#include "support/game_dir.h"
#include "tests/support/player_slots.h"
#include "tests/support/low_object.h"
#include "tests/support/sample_scene.h"
#include "tools/fixture/sample_stage13_fixtures.h"

namespace {

class FixturesTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        baseHeld_ = GameBlocksHeld();
        slots_.Take(true, false);
        EnterSampleGameDir();
        InitSound();
        SoundEffectTables[0] = &kTable;
        SoundListeners[0] = VxVector{0, 0, 0};
        ResetSoundCallRecord();
        ObjectFreezeFlag = 0;
        savedTwoPlayer_ = TwoPlayerMode;
    }
    void TearDown() override {
        StopAllSoundEffects();
        SoundEffectTables[0] = nullptr;
        ExitSound();
        FreeAllTasks();
        ObjectFreezeFlag = 0;
        TwoPlayerMode = savedTwoPlayer_;
        slots_.Restore();
        SweepDeferredFree(1);
        EXPECT_EQ(GameBlocksHeld(), baseHeld_);
    }

    Task* MakePlayer(int p, VxVector pos) {
        Task* t = CreateTaskWithWorks(kTaskWorkObject | kTaskWorkVelocity, 1, &EmptyFunction, "player");
        if (t == nullptr) return nullptr;
        t->objectWork->pos = pos;
        PlayerObjectWorks[p] = t->objectWork;
        PlayerVelocityWorks[p] = t->velocityWork;
        playerWorks_[p] = PlayerWork{};
        PlayerWorks[p] = &playerWorks_[p];
        PlayerTasks[p] = t;
        return t;
    }
    static PlayerVelocity* Velocity(int p) { return PlayerVelocityOf(PlayerVelocityWorks[p]); }
    // Clears player p's push request, so the next frame's can be seen.
    static void ClearPush(int p) {
        Velocity(p)->push = {0, 0, 0};
        PlayerObjectWorks[p]->nextAction = 0;
        PlayerObjectWorks[p]->flags = 0;
    }
    static bool Pushed(int p) {
        const VxVector v = Velocity(p)->push;
        return PlayerObjectWorks[p]->nextAction == 8 && v.x == 0.0f && v.y == 0.4f && v.z == 0.0f;
    }
    Task* MakeWind(bool bounded, VxVector at, VxVector scale, int32_t angleY = 0) {
        Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, bounded ? &ObjectWind2 : &ObjectWind, "WIND");
        if (t == nullptr) return nullptr;
        t->objectWork->pos = at;
        t->objectWork->scale = scale;
        t->objectWork->ang.y = angleY;
        // A placement kept loaded: the zone's reach is tested, not its range.
        windSlot_ = SetObjectSlot{};
        windSlot_.flags = kSetSlotKeepLoaded;
        t->setEntry = &windSlot_;
        t->exec(t);  // the load
        return t;
    }

    static constexpr SeEntry kRows[8] = {{5, 10, 0, 0, 0, 0}, {5, 10, 0, 0, 1, 0}, {5, 10, 0, 0, 2, 0},
                                         {5, 10, 0, 0, 3, 0}, {5, 10, 0, 0, 4, 0}, {5, 10, 0, 0, 5, 0},
                                         {5, 10, 0, 0, 6, 0}, {5, 10, 0, 0, 7, 0}};
    static constexpr SeTable kTable{8, kRows};
    static int Channels(int effect, uint32_t owner, int32_t* life = nullptr) {
        int n = 0;
        for (const SoundChannel& c : SoundChannels)
            if ((c.state & kChannelUsed) && c.effect == effect && c.owner == owner) {
                ++n;
                if (life != nullptr) *life = c.life;
            }
        return n;
    }

    size_t baseHeld_ = 0;
    sampletest::PlayerSlotsAside slots_;
    PlayerWork playerWorks_[2]{};
    uint8_t savedTwoPlayer_ = 0;
    SetObjectSlot windSlot_{};
};

// ---- Wind zones ----

// "WIND" reaches down without limit inside its x/z box, and nothing above its
// origin; "WIND2" reaches only within its half height, above and below.
TEST_F(FixturesTest, WindLiftsAnyDistanceBelowWind2OnlyWithinItsHeight) {
    const VxVector origin = {100.0f, 500.0f, -40.0f};
    const VxVector scale = {30.0f, 50.0f, 80.0f};
    struct Case {
        bool bounded;
        float dx, dy, dz;
        bool lifted;
    } const cases[] = {
        {false, 0, -1, 0, true},     {false, 29, -300, -79, true}, {false, 0, -400, 0, true},
        {false, 0, -50000, 0, true}, {false, 0, 0.5f, 0, false},   {false, 30, -10, 0, false},
        {false, 0, -10, 80, false},  {true, 0, -49, 0, true},      {true, -29, 49, 79, true},
        {true, 0, -51, 0, false},    {true, 0, 51, 0, false},      {true, 31, 0, 0, false},
        {true, 0, -400, 0, false},
    };
    for (const Case& c : cases) {
        Task* player = MakePlayer(0, {origin.x + c.dx, origin.y + c.dy, origin.z + c.dz});
        ASSERT_NE(player, nullptr);
        Task* wind = MakeWind(c.bounded, origin, scale);
        ASSERT_NE(wind, nullptr);
        ASSERT_EQ(wind->exec, &ObjectWindExec);
        ResetSoundCallRecord();
        wind->exec(wind);
        EXPECT_EQ(Pushed(0), c.lifted) << c.bounded << " " << c.dx << " " << c.dy << " " << c.dz;
        EXPECT_EQ(SoundCallCount("Vibrate"), c.lifted ? 1 : 0) << c.dy;
        FreeTask(wind);
        FreeTask(player);
        SweepDeferredFree(1);
    }
}

// The zone's frame turns with angle Y: a quarter turn swaps its width and length.
TEST_F(FixturesTest, TheWindBoxTurnsWithItsPlacement) {
    Task* player = MakePlayer(0, {70.0f, -5.0f, 0.0f});
    ASSERT_NE(player, nullptr);
    Task* straight = MakeWind(false, {0, 0, 0}, {20.0f, 0.0f, 100.0f});
    Task* turned = MakeWind(false, {0, 0, 0}, {20.0f, 0.0f, 100.0f}, 0x4000);
    straight->exec(straight);
    EXPECT_FALSE(Pushed(0)) << "70 across a 20-wide zone";
    turned->exec(turned);
    EXPECT_TRUE(Pushed(0)) << "turned, its 100 length runs along x";
}

// Entering vibrates once (38, 1 frame, 2) and pushes for 9 frames from the
// last frame inside; a player rising faster than 1 is not re-armed but the
// frames already running are finished.
TEST_F(FixturesTest, APushRunsNineFramesAndARisingPlayerIsNotRearmed) {
    Task* player = MakePlayer(0, {0.0f, -100.0f, 0.0f});
    ASSERT_NE(player, nullptr);
    // Player 0 on a pad that may rumble.
    const int32_t savedWay = PlayerInputWay[0];
    const uint8_t savedEnabled = VibrationEnabled;
    PlayerInputWay[0] = 1;
    VibrationEnabled = 1;
    DemoMode = 0;
    SoundPauseFlag = 0;
    StopAllVibration();
    Task* wind = MakeWind(false, {0, 0, 0}, {50.0f, 0.0f, 50.0f});
    // Three frames inside: one vibration of one frame, the timer held at 9.
    for (int i = 0; i < 3; ++i) {
        ClearPush(0);
        wind->exec(wind);
        EXPECT_TRUE(Pushed(0));
        EXPECT_EQ(WindTimer(wind->objectWork, 0), 8);
        if (i == 0) EXPECT_EQ(VibrationFramesLeft(0), 1);
    }
    EXPECT_EQ(SoundCallCount("Vibrate"), 1);
    StopAllVibration();
    PlayerInputWay[0] = savedWay;
    VibrationEnabled = savedEnabled;
    // Rising at 1.5 a frame inside: not re-armed, the 8 left run out.
    Velocity(0)->velocity.y = 1.5f;
    int pushes = 0;
    for (int i = 0; i < 12; ++i) {
        ClearPush(0);
        wind->exec(wind);
        if (Pushed(0)) ++pushes;
    }
    EXPECT_EQ(pushes, 8);
    EXPECT_EQ(WindTimer(wind->objectWork, 0), 0);
    EXPECT_EQ(SoundCallCount("Vibrate"), 1);
    // Rising at exactly 1: re-armed, and the pad vibrates again.
    Velocity(0)->velocity.y = 1.0f;
    ClearPush(0);
    wind->exec(wind);
    EXPECT_TRUE(Pushed(0));
    EXPECT_EQ(SoundCallCount("Vibrate"), 2);
    // Leaving: nine pushes in all from the last frame inside.
    player->objectWork->pos.x = 500.0f;
    pushes = 0;
    for (int i = 0; i < 12; ++i) {
        ClearPush(0);
        wind->exec(wind);
        if (Pushed(0)) ++pushes;
    }
    EXPECT_EQ(pushes, 8) << "one of the nine was the frame inside";
}

// Two players in one zone: each his own vibration, push and timer (player 1's
// in the timer byte); the freeze bits hold each player's part.
TEST_F(FixturesTest, TwoPlayersEachGetTheirOwnPushAndTheFreezeBitsHoldThem) {
    TwoPlayerMode = 1;
    MakePlayer(0, {0.0f, -10.0f, 0.0f});
    MakePlayer(1, {10.0f, -20.0f, 5.0f});
    Task* wind = MakeWind(false, {0, 0, 0}, {50.0f, 0.0f, 50.0f});
    wind->exec(wind);
    EXPECT_TRUE(Pushed(0));
    EXPECT_TRUE(Pushed(1));
    EXPECT_EQ(SoundCallCount("Vibrate"), 2);
    EXPECT_EQ(WindTimer(wind->objectWork, 0), 8);
    EXPECT_EQ(WindTimer(wind->objectWork, 1), 8);
    EXPECT_EQ(wind->objectWork->kind, 8);
    // Bit 1 holds player 1 only.
    ObjectFreezeFlag = 2;
    ClearPush(0);
    ClearPush(1);
    wind->exec(wind);
    EXPECT_TRUE(Pushed(0));
    EXPECT_FALSE(Pushed(1));
    EXPECT_EQ(WindTimer(wind->objectWork, 1), 8);
    // Bit 0 holds player 0 only.
    ObjectFreezeFlag = 1;
    ClearPush(0);
    ClearPush(1);
    wind->exec(wind);
    EXPECT_FALSE(Pushed(0));
    EXPECT_TRUE(Pushed(1));
}

// ---- Static kind-table objects ----

struct Rows {
    lowtest::LowVector<StaticObjectRow> rows;  // below 4 GiB: the table refers to them in 32 bits
    StaticObjectTable table{};
    explicit Rows(uint32_t count, uint32_t display = kStaticDisplaySign) : rows(count) {
        for (uint32_t i = 0; i < count; ++i) rows[i] = {0, nullptr, nullptr, nullptr, 0, display, 0, {0, 0, 0}};
        table = {rows.empty() ? nullptr : rows.data(), count};
    }
};

// The row is angle X's low byte, at most count - 1, stored back; the rest of
// the angle stays; a table of no rows loads nothing.
TEST_F(FixturesTest, TheRowIsAngleXsLowByteLimitedToTheTable) {
    MakePlayer(0, {0, 0, 0});
    Rows one(1), three(3, kStaticDisplayBackdrop), none(0);
    none.table.rows = one.rows.data();
    struct Case {
        const StaticObjectTable* table;
        int32_t angleX;
        int32_t want;
    } const cases[] = {
        {&one.table, 0, 0},
        {&one.table, 5, 0},
        {&one.table, 0x1207, 0x1200},
        {&three.table, 2, 2},
        {&three.table, 0x03FF, 0x0302},
        {&three.table, 1, 1},
    };
    for (const Case& c : cases) {
        Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, &EmptyFunction, "STATIC");
        t->objectWork->ang.x = c.angleX;
        ObjectStaticObject(t, c.table);
        EXPECT_EQ(t->objectWork->ang.x, c.want) << std::hex << c.angleX;
        ASSERT_NE(StaticObjectRowOf(t), nullptr);
        EXPECT_EQ(StaticObjectRowOf(t), &c.table->rows[c.want & 0xFF]);
        EXPECT_EQ(t->exec, &ObjectStaticObjectExec);
        EXPECT_EQ(t->display, c.table == &one.table ? &ObjectStaticSignDisplay : &ObjectStaticBackdropDisplay);
        FreeTask(t);
    }
    // A row that keeps its own placement matrix holds it until the task is
    // freed (the tear-down finds no block left).
    Rows kept(1);
    kept.rows[0].flags = kStaticKeepMatrix;
    Task* k = CreateTaskWithWorks(kTaskWorkObject, 2, &EmptyFunction, "STATIC");
    ObjectStaticObject(k, &kept.table);
    EXPECT_NE(k->spare[1], 0u);
    FreeTask(k);
    Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, &EmptyFunction, "STATIC");
    t->objectWork->ang.x = 3;
    ObjectStaticObject(t, &none.table);
    EXPECT_EQ(StaticObjectRowOf(t), nullptr);
    EXPECT_EQ(t->display, nullptr);
    EXPECT_NE(t->exec, &ObjectStaticObjectExec);
    FreeTask(t);
}

// The sign is shown (action 0) only while player 0 is strictly inside
// |x| < 60, |y| < 30, |z| < 130 of its turned frame.
TEST_F(FixturesTest, TheSignsBoxIsStrictAndTurnsWithThePlacement) {
    Task* player = MakePlayer(0, {1000.0f, 20.0f, -300.0f});
    Rows one(1);
    Task* sign = CreateTaskWithWorks(kTaskWorkObject, 2, &EmptyFunction, "SARROW");
    sign->objectWork->pos = {1000.0f, 20.0f, -300.0f};
    sign->objectWork->ang.y = 0x4000;  // its z runs along world x
    ObjectStaticObject(sign, &one.table);
    struct Case {
        float dx, dy, dz;
        int action;
    } const cases[] = {
        {129.0f, 29.0f, 59.0f, 0}, {-129.0f, -29.0f, -59.0f, 0},
        {130.0f, 0, 0, 1},         {0, 30.0f, 0, 1},
        {0, 0, 60.0f, 1},          {59.0f, 0, 0, 0},
        {0, 0, 129.0f, 1},         {0, -31.0f, 0, 1},
    };
    for (const Case& c : cases) {
        player->objectWork->pos = {1000.0f + c.dx, 20.0f + c.dy, -300.0f + c.dz};
        sign->exec(sign);
        EXPECT_EQ(sign->objectWork->action, c.action) << c.dx << " " << c.dy << " " << c.dz;
    }
}

// The chase: lamp 2 - k lights over 8 frames of each 30-frame step k of the
// 90-frame cycle while the lamp after it fades over the same 8 frames.
TEST_F(FixturesTest, TheSignLampsChaseOnANinetyFrameCycle) {
    struct Case {
        uint32_t t;
        float b[3];
    } const cases[] = {
        {0, {1.0f, 0.0f, 0.0f}},  {2, {0.75f, 0.0f, 0.25f}},
        {8, {0.0f, 0.0f, 1.0f}},  {29, {0.0f, 0.0f, 1.0f}},
        {30, {0.0f, 0.0f, 1.0f}}, {36, {0.0f, 0.75f, 0.25f}},
        {60, {0.0f, 1.0f, 0.0f}}, {65, {0.625f, 0.375f, 0.0f}},
        {89, {1.0f, 0.0f, 0.0f}}, {90 * 1000 + 4, {0.5f, 0.0f, 0.5f}},
    };
    for (const Case& c : cases)
        for (int lamp = 0; lamp < 3; ++lamp)
            EXPECT_FLOAT_EQ(SignLampBrightness(c.t, lamp), c.b[lamp]) << c.t << " lamp " << lamp;
    EXPECT_EQ(SignLampColour(1.0f), 0xFFFFFFFFu);
    EXPECT_EQ(SignLampColour(0.0f), 0xFF000000u);
    EXPECT_EQ(SignLampColour(0.5f), 0xFF7F7F7Fu);
}

// ---- Fan ----

// The hum is effect 6 on one channel of the fan's own, 5 frames, renewed
// every frame; frozen, the rotor stops and the hum ends after its 5 frames.
TEST_F(FixturesTest, TheFanHumsAsATimedEffectAndStopsWhenFrozen) {
    MakePlayer(0, {0, 0, 0});
    Task* fan = CreateTaskWithWorks(kTaskWorkObject, 2, &EmptyFunction, "FUN");
    fan->objectWork->pos = {30, 0, 0};
    ObjectFanExec(fan);
    const uint32_t owner = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(fan->objectWork));
    int32_t life = 0;
    for (int i = 1; i <= 10; ++i) {
        ObjectFanExec(fan);
        UpdateSound();
        EXPECT_EQ(Channels(kFanEffect, owner, &life), 1) << i;
    }
    EXPECT_EQ(fan->objectWork->spare, uint16_t(11 * 384));
    EXPECT_EQ(life, 4) << "5 frames, one of them passed";
    ObjectFreezeFlag = 1;
    for (int i = 1; i <= 4; ++i) {
        ObjectFanExec(fan);
        UpdateSound();
        EXPECT_EQ(Channels(kFanEffect, owner), i < 4 ? 1 : 0) << i;
    }
    EXPECT_EQ(fan->objectWork->spare, uint16_t(11 * 384));
}

// ---- Lamp sign ----

// One lamp more every 31 frames; a seventh would light: all dark (mode 1);
// 31 frames later all six lit (count 7); 31 more dark again and filling.
TEST_F(FixturesTest, TheLampSignFillsThenBlinks) {
    MakePlayer(0, {0, 0, 0});
    Task* sign = CreateTaskWithWorks(kTaskWorkObject, 2, &EmptyFunction, "LAMPSIGN");
    sign->objectWork->ang.x = 100;
    ObjectWork* o = sign->objectWork;
    // LoadModelled needs a model; the cycle is the exec's: start it by hand.
    o->nextAction = 0;
    o->kind = 0;
    o->action = 0;
    int frame = 0;
    auto run = [&](int until) {
        while (frame < until) {
            ObjectLampSignExec(sign);
            ++frame;
        }
    };
    for (int k = 1; k <= 6; ++k) {
        run(31 * k - 1);
        EXPECT_EQ(LampSignCount(sign), k - 1) << k;
        run(31 * k);
        EXPECT_EQ(LampSignCount(sign), k) << k;
        EXPECT_EQ(LampSignMode(sign), 0);
        EXPECT_FLOAT_EQ(LampSignFlash(sign), 0.12f) << "restarted on the frame";
    }
    run(31 * 7);
    EXPECT_EQ(LampSignCount(sign), 0);
    EXPECT_EQ(LampSignMode(sign), 1);
    run(31 * 8 - 1);
    EXPECT_EQ(LampSignCount(sign), 0);
    run(31 * 8);
    EXPECT_EQ(LampSignCount(sign), 7);
    run(31 * 8 + 20);
    EXPECT_FLOAT_EQ(LampSignFlash(sign), 1.0f) << "at most 1";
    run(31 * 9);
    EXPECT_EQ(LampSignCount(sign), 0);
    EXPECT_EQ(LampSignMode(sign), 0);
    run(31 * 10);
    EXPECT_EQ(LampSignCount(sign), 1);
    EXPECT_EQ(o->spare, uint16_t(31 * 10 * 100));
    // Frozen: nothing moves.
    ObjectFreezeFlag = 1;
    run(31 * 12);
    EXPECT_EQ(LampSignCount(sign), 1);
    EXPECT_EQ(o->spare, uint16_t(31 * 10 * 100));
}

// ---- Pictures over the sample tree ----

class FixturesPictureTest : public sampletest::SampleTreeScene {
protected:
    void SetUp() override {
        SampleTreeScene::SetUp();
        savedFrame_ = GlobalFrameCounter;
        savedFog_ = vxFogSettings;
        // The stage's sort queue, whose scratch the tinted draws use.
        AllocSortQueue(128);
        player_ = CreateTaskWithWorks(kTaskWorkObject, 1, &EmptyFunction, "player");
        PlayerObjectWorks[0] = player_->objectWork;
        PlayerTasks[0] = player_;
    }
    void TearDown() override {
        FreeAllTasks();
        SweepDeferredFree(1);
        PlayerObjectWorks[0] = nullptr;
        PlayerTasks[0] = nullptr;
        FreeSortQueue();
        GlobalFrameCounter = savedFrame_;
        vxFogSettings = savedFog_;
        vxApplyFog();
        SampleTreeScene::TearDown();
    }
    // One frame of the task's display seen from `eye` along `look`.
    std::vector<uint8_t> Shoot(Task* t, const VxVector& eye, const VxVector& look) {
        PlaceTestCamera(eye, look);
        ClearFrame();
        t->display(t);
        return Frame();
    }
    uint32_t At(const std::vector<uint8_t>& frame, const VxVector& eye, const VxVector& look, const VxVector& p) {
        int px = 0, py = 0;
        ProjectWorldPoint(eye, look, p, &px, &py);
        if (px < 0 || px >= 640 || py < 0 || py >= 480) return 0xDEADBEEFu;
        return Pixel(frame, px, py) & 0xFFFFFFu;
    }
    static bool Near(uint32_t c, int r, int g, int b, int tolerance = 24) {
        return std::abs(int(c >> 16 & 0xFF) - r) <= tolerance && std::abs(int(c >> 8 & 0xFF) - g) <= tolerance &&
               std::abs(int(c & 0xFF) - b) <= tolerance;
    }
    void FullRedFog() {
        vxFogSettings = VxFogSettings{1, 0.0f, 0.001f, 0xFF0000FFu, 1, 0};  // linear, red, full at once
        vxApplyFog();
    }

    Task* player_ = nullptr;
    uint32_t savedFrame_ = 0;
    VxFogSettings savedFog_{};
};

// The sample tree's arrow sign: the cyan board and the lamps of the chase
// show while player 0 stands in its box and nothing shows once he is out.
TEST_F(FixturesPictureTest, TheArrowSignDrawsOnlyWhilePlayer0IsInItsBox) {
    using namespace fixture;
    const VxVector at = {kStage13ArrowSignX, 0.0f, kStage13ArrowSignZ};
    player_->objectWork->pos = {at.x, 0.0f, at.z - 100.0f};
    Task* sign = CreateTaskWithWorks(kTaskWorkObject, 2, &ObjectSarrow, "SARROW");
    sign->objectWork->pos = at;
    sign->exec(sign);
    ASSERT_EQ(sign->exec, &ObjectStaticObjectExec) << "the sample tree's table";
    ASSERT_EQ(sign->display, &ObjectStaticSignDisplay);
    const VxVector eye = {at.x, 40.0f, at.z + 250.0f}, look = {0.0f, 0.0f, -250.0f};
    const VxVector boardMiddle = {at.x - 25.0f, (kStage13ArrowBoardLow + kStage13ArrowBoardHigh) / 2, at.z};
    const VxVector lamp[3] = {{at.x - kStage13ArrowLampGap, kStage13ArrowLampY, at.z + 4.0f},
                              {at.x, kStage13ArrowLampY, at.z + 4.0f},
                              {at.x + kStage13ArrowLampGap, kStage13ArrowLampY, at.z + 4.0f}};
    // Frame 34: lamp 1 half lit, lamp 2 half faded, lamp 0 dark.
    GlobalFrameCounter = 34;
    sign->exec(sign);
    std::vector<uint8_t> frame = Shoot(sign, eye, look);
    EXPECT_TRUE(Near(At(frame, eye, look, boardMiddle), kStage13ArrowBoardColour[0], kStage13ArrowBoardColour[1],
                     kStage13ArrowBoardColour[2]))
        << std::hex << At(frame, eye, look, boardMiddle);
    EXPECT_EQ(At(frame, eye, look, lamp[0]), 0u);
    const uint32_t half1 = At(frame, eye, look, lamp[1]), half2 = At(frame, eye, look, lamp[2]);
    // Frame 8: lamp 2 full, the others dark.
    GlobalFrameCounter = 8;
    frame = Shoot(sign, eye, look);
    EXPECT_EQ(At(frame, eye, look, lamp[0]), 0u);
    EXPECT_EQ(At(frame, eye, look, lamp[1]), 0u);
    const uint32_t full = At(frame, eye, look, lamp[2]);
    EXPECT_TRUE(Near(full, 255, 255, 255)) << std::hex << full;
    // The half-bright lamps are the white lamp at brightness 0.5: plain grey,
    // each channel half of 255.
    for (const uint32_t half : {half1, half2}) {
        const int r = int(half >> 16 & 0xFF), g = int(half >> 8 & 0xFF), b = int(half & 0xFF);
        EXPECT_EQ(r, g) << std::hex << half;
        EXPECT_EQ(g, b) << std::hex << half;
        EXPECT_NEAR(r, 128, 3) << std::hex << half;
    }
    EXPECT_EQ(half1, half2) << "both at brightness 0.5";
    // Player 0 steps out at exactly 130 along the sign's z: nothing is drawn.
    player_->objectWork->pos = {at.x, 0.0f, at.z - 130.0f};
    sign->exec(sign);
    frame = Shoot(sign, eye, look);
    EXPECT_EQ(At(frame, eye, look, boardMiddle), 0u);
    EXPECT_EQ(At(frame, eye, look, lamp[2]), 0u);
    // And back in: shown again.
    player_->objectWork->pos = {at.x + 59.0f, 29.0f, at.z + 129.0f};
    sign->exec(sign);
    frame = Shoot(sign, eye, look);
    EXPECT_TRUE(Near(At(frame, eye, look, boardMiddle), kStage13ArrowBoardColour[0], kStage13ArrowBoardColour[1],
                     kStage13ArrowBoardColour[2]));
}

// The backdrop is its model scaled by (scale Y, scale Z, 1): scale Y 0.5
// halves its width.
TEST_F(FixturesPictureTest, TheBackdropIsScaledByScaleYAndZ) {
    using namespace fixture;
    const VxVector at = {0.0f, 0.0f, 0.0f};
    player_->objectWork->pos = at;
    Task* back = CreateTaskWithWorks(kTaskWorkObject, 2, &ObjectTrback, "TRBACK");
    back->objectWork->pos = at;
    back->objectWork->scale = {0.0f, 0.5f, 1.0f};
    back->exec(back);
    ASSERT_EQ(back->display, &ObjectStaticBackdropDisplay);
    const VxVector eye = {0.0f, 100.0f, 700.0f}, look = {0.0f, 0.0f, -700.0f};
    const std::vector<uint8_t> frame = Shoot(back, eye, look);
    const uint8_t* c = kStage13BackdropColour;
    EXPECT_TRUE(Near(At(frame, eye, look, {140.0f, 100.0f, 0.0f}), c[0], c[1], c[2]))
        << std::hex << At(frame, eye, look, {140.0f, 100.0f, 0.0f});
    EXPECT_EQ(At(frame, eye, look, {160.0f, 100.0f, 0.0f}), 0u) << "beyond half of 300";
    EXPECT_EQ(At(frame, eye, look, {-160.0f, 100.0f, 0.0f}), 0u);
}

// Under a fog that covers everything, the airship's hull is fog-red but its
// gondola keeps its orange; the fog is in force again after the draw.
TEST_F(FixturesPictureTest, TheAirshipsGondolaIsDrawnWithFogOff) {
    using namespace fixture;
    player_->objectWork->pos = {0, 0, 0};
    Task* ship = CreateTaskWithWorks(kTaskWorkObject, 2, &ObjectAirship, "AIRSHIP");
    ship->objectWork->scale.x = 1.0f;  // the large look
    ship->exec(ship);
    ASSERT_EQ(ship->display, &ObjectAirshipDisplay) << "the sample tree's airship";
    const VxVector eye = {0.0f, -10.0f, 400.0f}, look = {0.0f, 0.0f, -400.0f};
    const VxVector hull = {60.0f, 10.0f, 20.0f}, gondola = {0.0f, -kStage14GondolaDrop, 8.0f};
    FullRedFog();
    std::vector<uint8_t> frame = Shoot(ship, eye, look);
    EXPECT_TRUE(Near(At(frame, eye, look, hull), 255, 0, 0)) << std::hex << At(frame, eye, look, hull);
    EXPECT_TRUE(Near(At(frame, eye, look, gondola), kStage14GondolaColour[0], kStage14GondolaColour[1],
                     kStage14GondolaColour[2]))
        << std::hex << At(frame, eye, look, gondola);
    EXPECT_EQ(vxFogSettings.enable, 1);
    EXPECT_EQ(vxShaderSet->fogMode, 1);
    // The hull under no fog is its own silver.
    vxFogSettings.enable = 0;
    vxApplyFog();
    frame = Shoot(ship, eye, look);
    EXPECT_TRUE(Near(At(frame, eye, look, hull), kStage14HullColour[0], kStage14HullColour[1], kStage14HullColour[2]))
        << std::hex << At(frame, eye, look, hull);
    // The gondola rocks: a quarter phase tilts it by 30 degrees about z, so
    // its end (20 out) moves 10 up or down: the point 18 out, 5 below its
    // middle is no longer orange.
    ship->objectWork->spare = 0x4000;
    frame = Shoot(ship, eye, look);
    const uint32_t tilted = At(frame, eye, look, {18.0f, -kStage14GondolaDrop - 6.0f, 8.0f});
    ship->objectWork->spare = 0;
    frame = Shoot(ship, eye, look);
    const uint32_t level = At(frame, eye, look, {18.0f, -kStage14GondolaDrop - 6.0f, 8.0f});
    EXPECT_TRUE(Near(level, kStage14GondolaColour[0], kStage14GondolaColour[1], kStage14GondolaColour[2]))
        << std::hex << level;
    EXPECT_FALSE(Near(tilted, kStage14GondolaColour[0], kStage14GondolaColour[1], kStage14GondolaColour[2]))
        << std::hex << tilted;
}

// Three lamps lit: those drawn white through a covering fog, the unlit three
// fog-red; without fog the unlit ones show their tint.
TEST_F(FixturesPictureTest, TheLampSignsLitLampsAreDrawnWithFogOff) {
    player_->objectWork->pos = {0, 0, 0};
    Task* sign = CreateTaskWithWorks(kTaskWorkObject, 2, &ObjectLampSign, "LAMPSIGN");
    sign->exec(sign);
    ASSERT_EQ(sign->display, &ObjectLampSignDisplay) << "the sample tree's lamp sign";
    for (int i = 0; i < 93; ++i) sign->exec(sign);
    ASSERT_EQ(LampSignCount(sign), 3);
    const VxVector eye = {0.0f, 20.0f, 300.0f}, look = {0.0f, 0.0f, -300.0f};
    auto lamp = [](int i) { return VxVector{-50.0f + 20.0f * float(i), 20.0f, 9.0f}; };
    FullRedFog();
    std::vector<uint8_t> frame = Shoot(sign, eye, look);
    for (int i = 0; i < 6; ++i) {
        const uint32_t c = At(frame, eye, look, lamp(i));
        if (i < 3) EXPECT_TRUE(Near(c, 255, 255, 255)) << i << " " << std::hex << c;
        else EXPECT_TRUE(Near(c, 255, 0, 0)) << i << " " << std::hex << c;
    }
    EXPECT_EQ(vxFogSettings.enable, 1);
    EXPECT_EQ(vxShaderSet->fogMode, 1);
    // Without fog the unlit lamps show their tint: neither white nor dark,
    // all three alike.
    vxFogSettings.enable = 0;
    vxApplyFog();
    frame = Shoot(sign, eye, look);
    const uint32_t unlit = At(frame, eye, look, lamp(3));
    for (int i = 0; i < 6; ++i) {
        const uint32_t c = At(frame, eye, look, lamp(i));
        if (i < 3) {
            EXPECT_TRUE(Near(c, 255, 255, 255)) << i << " " << std::hex << c;
        } else {
            EXPECT_EQ(c, unlit) << i;
            EXPECT_FALSE(Near(c, 255, 255, 255, 40)) << i << " " << std::hex << c;
            EXPECT_FALSE(Near(c, 0, 0, 0, 40)) << i << " " << std::hex << c;
        }
    }
}

}  // namespace

#include "src/kernel/mode.h"
#include "src/stg13/stg13.h"

namespace {

// The sample tree's stage 13 played with player 0 (a stand-in body, not drawn)
// beside its arrow sign: the placement loads the sign and the backdrop, and an
// off-screen frame from the road shows the cyan board and the slate-blue
// backdrop above the far wall; once he walks off, the board is gone.
class FixturesStageTest : public sampletest::SampleTreeScene {
protected:
    void TearDown() override {
        FreeAllTasks();
        SweepDeferredFree(1);
        PlayerObjectWorks[0] = nullptr;
        PlayerTasks[0] = nullptr;
        SampleTreeScene::TearDown();
    }
};

TEST_F(FixturesStageTest, TheSampleStageShowsItsArrowSignAndBackdrop) {
    using namespace fixture;
    Task* player = CreateTaskWithWorks(kTaskWorkObject, 1, &EmptyFunction, "player");
    static const CollisionShape body = {0, kShapeSphere, 0x70, 0, 0, {0, 0, 0}, 5, 0, 0, 0, 0, 0};
    CollisionInit(player, &body, 1, 0);
    player->objectWork->pos = {kStage13ArrowSignX, 0.0f, 0.0f};  // on the hero's line, 100 from the sign
    PlayerObjectWorks[0] = player->objectWork;
    PlayerTasks[0] = player;
    CurrentStage = 13;
    ASSERT_TRUE(LoadModeByName("stg13", 0));
    ASSERT_EQ(CurrentMode, &Stg13Mode);
    CurrentMode->init();
    VxVector* const history = PlayerPositionHistory;
    PlayerPositionHistory = nullptr;
    // From the road just inside its near wall (z 150), looking across it.
    const VxVector eye = {kStage13ArrowSignX, 45.0f, 140.0f};
    const VxVector look = {0.0f, 0.0f, -250.0f};
    auto shoot = [&](int frames) {
        std::vector<uint8_t> picture;
        for (int f = 0; f < frames; ++f) {
            PlaceTestCamera(eye, look);
            ClearFrame();
            ExecAllTaskLevels();
            CurrentMode->exec();
            DisplayAllTasks();
            SweepDeferredFree(0);
        }
        return Frame();
    };
    auto at = [&](const std::vector<uint8_t>& picture, const VxVector& p) {
        int px = 0, py = 0;
        ProjectWorldPoint(eye, look, p, &px, &py);
        if (px < 0 || px >= 640 || py < 0 || py >= 480) return 0xDEADBEEFu;
        return Pixel(picture, px, py) & 0xFFFFFFu;
    };
    auto cyan = [](uint32_t c) {
        const int r = int(c >> 16 & 0xFF), g = int(c >> 8 & 0xFF), b = int(c & 0xFF);
        return g > r + 80 && b > r + 80;
    };
    auto slate = [](uint32_t c) {
        const int r = int(c >> 16 & 0xFF), g = int(c >> 8 & 0xFF), b = int(c & 0xFF);
        return b > r + 30 && b > g + 20;
    };
    const VxVector board = {kStage13ArrowSignX - 10.0f, 35.0f, kStage13ArrowSignZ};
    const VxVector backdrop = {450.0f, 200.0f, kStage13BackdropZ};
    std::vector<uint8_t> picture = shoot(5);
    EXPECT_TRUE(cyan(at(picture, board))) << std::hex << at(picture, board);
    EXPECT_TRUE(slate(at(picture, backdrop))) << std::hex << at(picture, backdrop);
    // Walked 140 along the road: out of the sign's box; the backdrop stays.
    player->objectWork->pos.x += 140.0f;
    picture = shoot(2);
    EXPECT_FALSE(cyan(at(picture, board))) << std::hex << at(picture, board);
    EXPECT_TRUE(slate(at(picture, backdrop))) << std::hex << at(picture, backdrop);
    PlayerPositionHistory = history;
    CurrentMode->free();
    PlayerObjectWorks[0] = nullptr;
    PlayerTasks[0] = nullptr;
}

}  // namespace
