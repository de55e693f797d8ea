// The save point: a pass stores the restart point with its sound and talk
// request and gives the ring bonus by the ring count; no save point in
// mission 3; the lamps spin with the passing speed (the other way when passed
// backwards) and swing back to rest; a gate passed before loads lit and at
// rest; the race gate number; and the passing time drawn off-screen at y 430,
// blinking for 120 frames and then steady, with the HUD's edge offset by the
// screen's shape.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "platform/crt.h"
#include "port/shell_state.h"
#include "src/frontend/hud.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/memory.h"
#include "src/kernel/particlecore.h"
#include "src/kernel/screen_viewport.h"
#include "src/kernel/task.h"
#include "src/land/c_colli.h"
#include "src/object/o_savepoint.h"
#include "src/object/set.h"
#include "src/object/talk_request.h"
#include "src/player/player.h"
#include "src/player/player_flags.h"
#include "src/player/playerload.h"
#include "src/player/score.h"
#include "src/player/stage_clear.h"
#include "src/sound/sound.h"
#include "src/stagecommon/object_list.h"
#include "tests/support/level_tasks.h"
#include "tests/support/screen_scene.h"

namespace {

SeEntry g_savepointRows[64];
const SeTable g_savepointTable{64, g_savepointRows};

bool SavepointPlaying(int32_t effect) {
    for (const SoundChannel& c : SoundChannels)
        if ((c.state & kChannelUsed) != 0 && c.effect == effect) return true;
    return false;
}

class SavePointTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        InitPlayerCommon();
        CurrentStage = 10;
        MissionNumber = 0;
        TwoPlayerMode = 0;
        ParticleFreeze = 0;
        MessengerTalkRequests[0] = MessengerTalkRequests[1] = 0;
        ResetStageCounters();
        StageRingTotal = HudStageRingTotal = 100;
        ClearRestartPoint(0);
        ClearRestartPoint(1);
        CollisionResetAll();
        crt::srand(5);
        for (SeEntry& e : g_savepointRows) e = SeEntry{0, 10, 0, 0, 1, 0};
        savedTable_ = SoundEffectTables[1];
        SoundEffectTables[1] = &g_savepointTable;
        savedReady_ = SoundReady;
        SoundReady = 1;
        SoundOffFlag = 0;
        SoundPauseFlag = 0;
        for (SoundChannel& c : SoundChannels) c = SoundChannel{};
        ASSERT_NE(LoadTestCharacter(0, 0, "VantuExec"), nullptr);
        player_ = PlayerTasks[0];
        PlayerObjectWorks[0]->pos = {0, 0, 0};
        CreateParticleCoreTask();
        ExecTaskLevel(1);
        std::memset(&slot_, 0, sizeof slot_);
        slot_.flags = kSetSlotActive | kSetSlotLoaded;
        slot_.unloadRangeSquared = kSetUnloadRangeSquared;
    }
    void TearDown() override {
        FreeAllTasks();
        for (int p = 0; p < kPlayerSlotCount; ++p) ReleasePlayerWork(p);
        FreePlayerCommon();
        SweepDeferredFree(1);
        for (SoundChannel& c : SoundChannels) c = SoundChannel{};
        SoundEffectTables[1] = savedTable_;
        SoundReady = savedReady_;
        CurrentStage = 0;
        MissionNumber = 0;
        TwoPlayerMode = 0;
    }
    Task* PlacedGate(VxVector at, int32_t angleY) {
        Task* t = CreateTaskWithWorks(kTaskWorkObject | kTaskWorkAux | kTaskWorkUser, 2,
                                      FindObjectLoadFunction("SAVEPOINT"), "SAVEPOINT");
        t->objectWork->pos = at;
        t->objectWork->ang.y = angleY;
        t->setEntry = &slot_;
        return t;
    }
    void Step(bool playerTouches) {
        ExecTaskLevel(2);
        if (playerTouches) CollisionRegister(player_);
        CollisionPass();
    }
    // The player inside the gate's box, moving at `speed` toward +z with angle Y `yaw`.
    void PlacePlayer(const VxVector& gate, int32_t yaw, float speed) {
        PlayerObjectWorks[0]->pos = {gate.x, gate.y + 2.0f, gate.z + 1.0f};
        PlayerObjectWorks[0]->ang = {0, yaw, 0};
        PlayerVelocityOf(PlayerVelocityWorks[0])->velocity = {0.0f, 0.0f, speed};
    }
    // Load, then a frame with the player in the box, then the frame that takes it.
    Task* Pass(int32_t yaw, float speed, int32_t angleY = 0) {
        const VxVector at{0.0f, 0.0f, 0.0f};
        Task* gate = PlacedGate(at, angleY);
        PlacePlayer(at, yaw, speed);
        Step(false);
        Step(true);
        Step(true);
        return gate;
    }

    Task* player_ = nullptr;
    SetObjectSlot slot_{};
    const SeTable* savedTable_ = nullptr;
    uint8_t savedReady_ = 0;
};

TEST_F(SavePointTest, ItLoadsWaitingWithItsShapeLampsAndSlotFlag) {
    SweepDeferredFree(1);
    const size_t held = GameBlocksHeld();
    Task* gate = PlacedGate({5.0f, 0.0f, 0.0f}, 0x4000);
    ASSERT_NE(FindObjectLoadFunction("SAVEPOINT"), &PlaceholderObjectExec);
    Step(false);
    EXPECT_EQ(gate->objectWork->action, kSavePointWaiting);
    SavePointRecord* r = SavePointRecordOf(gate);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->tilt, 0x4000);
    EXPECT_EQ(r->yaw, -0x4000);
    EXPECT_EQ(gate->display, &DisplaySavePoint);
    EXPECT_EQ(gate->display3, &DisplaySavePointTime);
    EXPECT_EQ(gate->destructor, &FreeSavePointRecord);
    EXPECT_NE(slot_.flags & kSetSlotProtected, 0);
    const CollisionRecord* c = gate->objectWork->collision;
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->collisionClass, 4);
    const CollisionShape& s = c->shapes[0];
    EXPECT_EQ(s.form, 3);
    EXPECT_EQ(s.classMask, 0xB0);
    EXPECT_EQ(s.strength, 0xE0);
    EXPECT_EQ(s.centre.y, 6.0f);
    EXPECT_EQ(s.centre.z, 1.0f);
    EXPECT_EQ(s.a, 12.0f);
    EXPECT_EQ(s.b, 4.0f);
    EXPECT_EQ(s.c, 0.5f);
    // The lamps at (-15, 9.8, 0) and (15, 9.8, 0) of the gate turned a quarter about Y.
    ASSERT_NE(r->lamps[0], nullptr);
    ASSERT_NE(r->lamps[1], nullptr);
    EXPECT_NEAR(r->lamps[0]->objectWork->pos.x, 5.0f, 1e-4);
    EXPECT_NEAR(r->lamps[0]->objectWork->pos.y, 9.8f, 1e-4);
    EXPECT_NEAR(std::fabs(r->lamps[0]->objectWork->pos.z), 15.0f, 1e-4);
    EXPECT_NEAR(r->lamps[0]->objectWork->pos.z, -r->lamps[1]->objectWork->pos.z, 1e-4);
    // Each frame the lamps take the gate's angles with the tilt and the yaw.
    Step(false);
    EXPECT_EQ(r->lamps[0]->objectWork->ang.x, 0x4000);
    EXPECT_EQ(r->lamps[0]->objectWork->ang.y, 0x4000 + 0x4000);
    EXPECT_EQ(r->lamps[1]->objectWork->ang.y, 0x4000 - 0x4000);
    // Freed, it gives back its record, its lamps and its works.
    FreeTask(gate);
    SweepDeferredFree(1);
    EXPECT_EQ(GameBlocksHeld(), held);
}

// The ring bonus by the ring count of the passing player (rings, shield
// before; then rings, the shield bits and the stage ring total after).
TEST_F(SavePointTest, APassStoresTheRestartPointAndGivesTheRingBonus) {
    struct Case {
        int32_t rings;
        uint16_t status;
        int32_t wantRings;
        uint16_t wantShield;
        int32_t wantTotal;
        bool speedUp;
    } const cases[] = {
        {95, 0, 95, kPlayerStatusNBarrier, 100, false},
        {95, kPlayerStatusNBarrier, 95, kPlayerStatusTBarrier, 100, false},
        {90, kPlayerStatusTBarrier, 90, kPlayerStatusTBarrier, 100, false},
        {85, 0, 85, 0, 100, true},
        {65, 0, 85, 0, 120, false},
        {45, 0, 55, 0, 110, false},
        {20, 0, 25, 0, 105, false},
        {19, 0, 19, 0, 100, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rings);
        FreeAllTasks();
        SweepDeferredFree(1);
        ASSERT_NE(LoadTestCharacter(0, 0, "VantuExec"), nullptr);
        player_ = PlayerTasks[0];
        PlayerObjectWorks[0]->pos = {0, 0, 0};
        CollisionResetAll();
        for (SoundChannel& ch : SoundChannels) ch = SoundChannel{};
        slot_.flags = kSetSlotActive | kSetSlotLoaded;
        MessengerTalkRequests[0] = 0;
        ClearRestartPoint(0);
        StageRingTotal = HudStageRingTotal = 100;
        LiveCounters.rings[0] = HudCounters.rings[0] = c.rings;
        LiveCounters.minutes = 3;
        LiveCounters.seconds = 27;
        PlayerWorks[0]->status = c.status;
        Task* gate = Pass(0x4000, 2.0f);
        ASSERT_EQ(gate->objectWork->action, kSavePointSpinning);
        EXPECT_EQ(RestartPoints[0].checkpoint, 0);
        EXPECT_EQ(RestartPoints[0].position[1], 2.0f);
        EXPECT_EQ(RestartPoints[0].position[2], 1.0f);
        EXPECT_NE(slot_.flags & kSetSlotState, 0);
        EXPECT_TRUE(SavepointPlaying(0x1001));
        EXPECT_EQ(MessengerTalkRequests[0], 3);
        EXPECT_EQ(LiveCounters.rings[0], c.wantRings);
        EXPECT_EQ(PlayerWorks[0]->status & kPlayerStatusBarriers, c.wantShield);
        EXPECT_EQ(StageRingTotal, c.wantTotal);
        EXPECT_EQ(HudStageRingTotal, c.wantTotal);
        EXPECT_EQ(stagetest::CountTasks(2, "PlayerSpeedUp"), c.speedUp ? 1 : 0);
        const SavePointRecord* r = SavePointRecordOf(gate);
        EXPECT_EQ(r->minutes[0], 3);
        EXPECT_EQ(r->seconds[0], 27);
        EXPECT_EQ(r->timers[0], 300);
        // Later contacts do nothing more.
        for (SoundChannel& ch : SoundChannels) ch = SoundChannel{};
        MessengerTalkRequests[0] = 0;
        const int32_t rings = LiveCounters.rings[0];
        Step(true);
        Step(true);
        EXPECT_FALSE(SavepointPlaying(0x1001));
        EXPECT_EQ(MessengerTalkRequests[0], 0);
        EXPECT_EQ(LiveCounters.rings[0], rings);
        EXPECT_EQ(r->timers[0], 298);
    }
}

TEST_F(SavePointTest, InMissionThreeThereIsNoSavePoint) {
    MissionNumber = 3;
    Task* gate = PlacedGate({0, 0, 0}, 0);
    Step(false);
    EXPECT_EQ(gate->exec, &FreeTask);
    EXPECT_EQ(SavePointRecordOf(gate), nullptr);
    EXPECT_EQ(slot_.flags & (kSetSlotActive | kSetSlotLoaded), 0);
}

// The spin: |v| x 10 degrees in angle units (3 x 1820.4445 = 5461), positive
// when the player faces the gate's way, negative when he passes backwards.
TEST_F(SavePointTest, TheLampsSpinWithThePassingSpeedAndComeToRest) {
    for (int32_t way : {1, -1}) {
        SCOPED_TRACE(way);
        FreeAllTasks();
        SweepDeferredFree(1);
        ASSERT_NE(LoadTestCharacter(0, 0, "VantuExec"), nullptr);
        player_ = PlayerTasks[0];
        PlayerObjectWorks[0]->pos = {0, 0, 0};
        CollisionResetAll();
        slot_.flags = kSetSlotActive | kSetSlotLoaded;
        Task* gate = Pass(way > 0 ? 0x4000 : 0xC000, 3.0f);
        SavePointRecord* r = SavePointRecordOf(gate);
        ASSERT_EQ(gate->objectWork->action, kSavePointSpinning);
        EXPECT_EQ(r->spinSpeed, way * 5461);
        Step(false);
        EXPECT_EQ(r->yaw, -0x4000 + way * 5461);
        EXPECT_EQ(r->spinSpeed, way * 5433);  // trunc(5461 x 0.995)
        EXPECT_EQ(r->tiltSpeed, 0);
        EXPECT_EQ(r->lit, 1.0f);
        // The spin dies by 0.995 a frame; the first frame below 3640 the
        // heads start to swing back from 0x4000: t = 18386 - 16384 = 2002.
        int32_t s = 5433, frames = 0;
        while (s >= 3640) {
            s = static_cast<int32_t>(static_cast<float>(s) * 0.995f);
            ++frames;
        }
        for (int32_t f = 1; f < frames; ++f) Step(false);
        EXPECT_EQ(r->tiltSpeed, 0);
        EXPECT_EQ(r->tilt, 0x4000);
        Step(false);
        EXPECT_EQ(r->spinSpeed, way * s);
        EXPECT_EQ(r->tiltSpeed, static_cast<int32_t>(static_cast<float>(3640 - s) * 2002.0f * -0.1f / 8192.0f));
        // As the spin dies further the heads swing back down.
        int32_t swing = 0;
        while (r->tiltSpeed == 0 && swing++ < 1000) Step(false);
        EXPECT_LT(r->tiltSpeed, 0);
        const int32_t tilt = r->tilt;
        Step(false);
        EXPECT_LT(r->tilt, tilt);
        int32_t guard = 0;
        while (gate->objectWork->action == kSavePointSpinning && guard++ < 20000) Step(false);
        EXPECT_EQ(gate->objectWork->action, kSavePointAtRest);
        EXPECT_EQ(r->spinSpeed, 0);
        EXPECT_EQ(r->tiltSpeed, 0);
        EXPECT_LE(std::abs(r->tilt), 0x4000);
    }
}

TEST_F(SavePointTest, AGatePassedBeforeLoadsLitAndAtRest) {
    slot_.flags |= kSetSlotState;
    Task* gate = PlacedGate({0, 0, 0}, 0);
    Step(false);
    EXPECT_EQ(gate->objectWork->action, kSavePointAtRest);
    SavePointRecord* r = SavePointRecordOf(gate);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->tilt, 0);
    Step(false);
    EXPECT_EQ(r->lit, 1.0f);
    // It cannot be passed again.
    PlacePlayer({0, 0, 0}, 0x4000, 2.0f);
    Step(true);
    Step(true);
    EXPECT_FALSE(SavepointPlaying(0x1001));
    EXPECT_EQ(RestartPoints[0].checkpoint, -1);
}

TEST_F(SavePointTest, TheRaceGateNumberComesFromAngleYsLowByte) {
    struct Case {
        uint8_t twoPlayers;
        int8_t character;
        int32_t want;
    } const cases[] = {{1, 0, 7}, {1, 1, 7}, {1, 2, 0}, {0, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.want);
        TwoPlayerMode = c.twoPlayers;
        PlayerWorks[0]->characterId = c.character;
        Task* gate = PlacedGate({0, 0, 0}, 0x1207);
        Step(false);
        EXPECT_EQ(gate->objectWork->character, c.want);
        FreeTask(gate);
    }
    PlayerWorks[0]->characterId = 0;
}

// ---- The passing time, off-screen ----

class SavePointTimeDrawTest : public screentest::ScreenScene {
protected:
    void SetUp() override {
        ScreenScene::SetUp();
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        TwoPlayerMode = 0;
        ScreenWidth = 640.0f;
        ScreenHeight = 480.0f;
        CurrentViewportIndex = 0;
        ActiveViewportCount = 1;
        HudMargin = 40.0f;
        HudDigitOffset = kHudDigitOffset;
        HudDigitTexlist = nullptr;
        vxSetBackBufferSize(640.0f, 480.0f);
        ResetScreenViewport();
        gate_ = CreateTaskWithWorks(kTaskWorkObject, 2, &EmptyFunction, "SAVEPOINT");
        ASSERT_NE(gate_, nullptr);
        record_ = AllocSavePointRecord(gate_);
        ASSERT_NE(record_, nullptr);
        gate_->destructor = &FreeSavePointRecord;
        gate_->objectWork->action = kSavePointSpinning;
        record_->minutes[0] = 12;
        record_->seconds[0] = 34;
    }
    void TearDown() override {
        FreeAllTasks();
        SweepDeferredFree(1);
        ReleaseHudTexts();
        ScreenWidth = 640.0f;
        ScreenHeight = 480.0f;
        ResetScreenViewport();
        ScreenScene::TearDown();
    }
    std::vector<uint8_t> Draw(int32_t timer) {
        record_->timers[0] = timer;
        ClearFrame(0xFF000000u);
        DisplaySavePointTime(gate_);
        return Frame();
    }
    // The lit pixels' bounds within rows y0-y1 (left -1 when none).
    struct Bounds {
        int left = -1, right = -1, top = -1, bottom = -1;
    };
    Bounds Lit(const std::vector<uint8_t>& frame) const {
        Bounds b;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const uint32_t p = Pixel(frame, x, y);
                if (((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF) < 200) continue;
                if (b.left < 0 || x < b.left) b.left = x;
                if (x > b.right) b.right = x;
                if (b.top < 0 || y < b.top) b.top = y;
                if (y > b.bottom) b.bottom = y;
            }
        return b;
    }

    Task* gate_ = nullptr;
    SavePointRecord* record_ = nullptr;
};

TEST_F(SavePointTimeDrawTest, TheTimeShowsAtTheBottomRightBlinkingThenSteady) {
    // Shown unless (300 - timer) / 10 is 1, 3, 5, 7, 9 or 11.
    struct Case {
        int32_t timer;
        bool shown;
    } const cases[] = {{300, true},  {291, true},  {290, false}, {281, false}, {280, true}, {270, false}, {200, true},
                       {190, false}, {181, false}, {180, true},  {100, true},  {1, true},   {0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.timer);
        const Bounds b = Lit(Draw(c.timer));
        if (!c.shown) {
            EXPECT_EQ(b.left, -1);
            continue;
        }
        ASSERT_GE(b.left, 0);
        // x = 640 - 135 = 505 with the edge offset -10 of a 4:3 screen; y 430.
        EXPECT_GE(b.left, 495);
        EXPECT_LT(b.left, 520);
        EXPECT_GE(b.top, 430);
        EXPECT_LT(b.top, 450);
        EXPECT_LT(b.bottom, 480);
        EXPECT_GT(b.right, 560);  // the seconds 64 further on
    }
    EXPECT_EQ(HudMargin, 40.0f);  // the edge offset put back
}

TEST_F(SavePointTimeDrawTest, AWideScreenMovesItByTheWideEdgeOffset) {
    const Bounds narrow = Lit(Draw(300));
    // width / height 1.78: the offset is 80. (The screen viewport scales y by
    // the height, x stays as it is.)
    ScreenHeight = 360.0f;
    const Bounds wide = Lit(Draw(300));
    ASSERT_GE(narrow.left, 0);
    ASSERT_GE(wide.left, 0);
    EXPECT_EQ(wide.left - narrow.left, 90);
    EXPECT_EQ(HudMargin, 40.0f);
}

TEST_F(SavePointTimeDrawTest, NothingShowsInTwoPlayerPlayOrBeforeAPass) {
    TwoPlayerMode = 1;
    EXPECT_EQ(Lit(Draw(300)).left, -1);
    TwoPlayerMode = 0;
    gate_->objectWork->action = kSavePointWaiting;
    EXPECT_EQ(Lit(Draw(300)).left, -1);
    gate_->objectWork->action = kSavePointAtRest;
    EXPECT_GE(Lit(Draw(300)).left, 0);
}

}  // namespace
