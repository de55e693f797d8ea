// The upgrade pedestal: the row chosen by scale X, the touch that records the
// upgrade, saves once and holds the pause lock, the input switch and the stage
// clock exactly while the description window is open, and the empty pedestal of
// an upgrade obtained before.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "src/land/c_colli.h"
#include "src/figure/vantu/vantu.h"
#include "src/camera/camera.h"
#include "src/kernel/game_flow.h"
#include "src/frontend/hud.h"
#include "src/land/land.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/memory.h"
#include "src/frontend/message_window.h"
#include "port/vx_texlist.h"
#include "src/kernel/mode.h"
#include "src/object/o_levelupdai.h"
#include "src/object/stage_messages.h"
#include "src/kernel/particlecore.h"
#include "src/player/player.h"
#include "src/player/player_input.h"
#include "src/player/playerload.h"
#include "src/frontend/save_data.h"
#include "src/kernel/sequence.h"
#include "src/kernel/stage_session.h"
#include "src/kernel/task.h"
#include "tests/support/low_object.h"

namespace {

TEST(UpgradePedestalRow, ScaleXPicksTheRowByItsLowByteModulo28) {
    struct Case {
        float scale;
        int32_t row;
    } const cases[] = {
        {255.9f, 3},                                                  // 255 mod 28
        {28.0f, 0},   {27.9f, 27}, {0.0f, 0}, {3.5f, 3}, {-1.0f, 3},  // low byte 255
        {-30.0f, 2},                                                  // low byte 226
        {300.0f, 16},                                                 // low byte 44
    };
    for (const Case& c : cases) EXPECT_EQ(PedestalRowOf(c.scale), c.row) << c.scale;
    // Row 3 is the rival's shoes: number 16, bit 0x10000; row 0 the hero's unit.
    EXPECT_EQ(UpgradeTable[3].number, 16);
    EXPECT_EQ(UpgradeTable[3].bit, 0x10000u);
    EXPECT_EQ(UpgradeTable[0].number, 4);
    EXPECT_EQ(UpgradeTable[0].bit, 0x10u);
    for (const UpgradeTableRow& r : UpgradeTable) EXPECT_EQ(r.bit, 1u << r.number) << r.name;
}

class UpgradePedestalTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        InitPlayerCommon();
        CurrentStage = 10;
        StageEnded = 0;
        PauseLocked = 0;
        PlayerInputEnabled = 1;
        StageClockStopped = 0;
        ResetGravity();
        CollisionResetAll();
        std::memset(StoryStateBlock, 0, 29);
        ASSERT_NE(LoadVantu(0), nullptr);
        PlayerObjectWorks[0]->pos = {0, 0, 0};
        PlayerWorks[0]->upgrades = 0;
        PlayerWorks[0]->status = 0;
        CreateParticleCoreTask();
        ExecTaskLevel(1);
        // A common message table of 120 entries: the pedestal's text is 50 + row.
        texts_.assign(121, nullptr);
        texts_[53] = "SHOES";
        savedTable_ = CommonMessageTable;
        savedCount_ = CommonMessageCount;
        CommonMessageTable = texts_.data();
        CommonMessageCount = 120;
        StartMessageSystem();
    }
    void TearDown() override {
        StopMessageSystem();
        CommonMessageTable = savedTable_;
        CommonMessageCount = savedCount_;
        FreeAllTasks();
        for (int p = 0; p < kPlayerSlotCount; ++p) ReleasePlayerWork(p);
        FreePlayerCommon();
        SweepDeferredFree(1);
        std::memset(StoryStateBlock, 0, 29);
        PauseLocked = 0;
        PlayerInputEnabled = 1;
        StageClockStopped = 0;
        CurrentStage = 0;
    }
    Task* Pedestal(float scaleX) {
        Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, LevUpDai, "LEVUPDAI");
        t->objectWork->scale.x = scaleX;
        t->objectWork->scale.y = 5.0f;
        ExecTaskLevel(2);  // the load
        return t;
    }
    void Step(bool touch) {
        ExecTaskLevel(2);
        if (touch) CollisionRegister(PlayerTasks[0]);
        CollisionPass();
    }
    std::vector<Ref32<const char>> texts_;
    MessageTable savedTable_ = nullptr;
    int32_t savedCount_ = -1;
};

TEST_F(UpgradePedestalTest, TouchRecordsTheUpgradeSavesOnceAndHoldsTheGameUntilTheWindowCloses) {
    Task* pedestal = Pedestal(255.9f);  // row 3
    EXPECT_EQ(pedestal->objectWork->nextAction, 3);
    EXPECT_EQ(pedestal->objectWork->action, kPedestalWaiting);
    const uint32_t saves = SaveCount;
    Step(true);  // registered with the player on it
    Step(true);  // the touch is read  // touched
    ASSERT_EQ(pedestal->objectWork->action, kPedestalPresenting);
    EXPECT_EQ(ObtainedUpgrades()[16], 1);
    for (int n = 0; n < 29; ++n)
        if (n != 16) EXPECT_EQ(ObtainedUpgrades()[n], 0) << n;
    EXPECT_EQ(PlayerWorks[0]->upgrades, kPlayerUpgradeRivalShoes);
    EXPECT_EQ(SaveCount, saves + 1);
    EXPECT_NE(PlayerWorks[0]->status & kPlayerStatusInvincible, 0);
    LevUpDaiWork* w = LevUpDaiWorkOf(pedestal);
    ASSERT_NE(w->messageWindow, nullptr);
    EXPECT_EQ(CurrentMessageWindow, w->messageWindow);
    const int32_t yaw = CameraEasySetBuffer[0].angleY;
    for (int frame = 0; frame < 5; ++frame) {
        EXPECT_EQ(PauseLocked, 1);
        EXPECT_EQ(PlayerInputEnabled, 0);
        EXPECT_EQ(StageClockStopped, 1);
        Step(true);
        ASSERT_EQ(pedestal->objectWork->action, kPedestalPresenting);
    }
    EXPECT_EQ(CameraEasySetBuffer[0].angleY, yaw + 5 * 128);  // the camera circles
    CloseMessageWindow(w->messageWindow);
    EXPECT_EQ(w->messageWindow, nullptr);
    EXPECT_EQ(PauseLocked, 1);
    Step(true);
    EXPECT_EQ(pedestal->objectWork->action, kPedestalTaken);
    EXPECT_EQ(PauseLocked, 0);
    EXPECT_EQ(PlayerInputEnabled, 1);
    EXPECT_EQ(StageClockStopped, 0);
    EXPECT_EQ(PlayerWorks[0]->status & kPlayerStatusInvincible, 0);  // the bit the pedestal set is cleared
    for (int i = 0; i < 3; ++i) Step(true);
    EXPECT_EQ(SaveCount, saves + 1);            // saved once
    EXPECT_EQ(pedestal->objectWork->spare, 3);  // counting toward 1000
}

TEST_F(UpgradePedestalTest, InvincibilityHeldBeforeTheTouchIsLeftSet) {
    PlayerWorks[0]->status = kPlayerStatusInvincible;
    CommonMessageCount = 10;           // no text: the presentation ends on the next frame
    Task* pedestal = Pedestal(28.0f);  // row 0
    Step(true);                        // registered with the player on it
    Step(true);                        // the touch is read
    ASSERT_EQ(pedestal->objectWork->action, kPedestalPresenting);
    EXPECT_EQ(LevUpDaiWorkOf(pedestal)->messageWindow, nullptr);
    EXPECT_EQ(ObtainedUpgrades()[4], 1);
    EXPECT_EQ(PlayerWorks[0]->upgrades, kPlayerUpgradeHeroRubberUnit);
    Step(false);
    EXPECT_EQ(pedestal->objectWork->action, kPedestalTaken);
    EXPECT_EQ(PlayerWorks[0]->status & kPlayerStatusInvincible, kPlayerStatusInvincible);
    EXPECT_EQ(PauseLocked, 0);
}

TEST_F(UpgradePedestalTest, ObtainedUpgradeStartsTakenAndIsNeverGivenAgain) {
    ObtainedUpgrades()[16] = 1;
    const uint32_t saves = SaveCount;
    Task* pedestal = Pedestal(3.0f);
    EXPECT_EQ(pedestal->objectWork->action, kPedestalTaken);
    EXPECT_EQ(pedestal->objectWork->spare, 1000);
    for (int i = 0; i < 4; ++i) Step(true);
    EXPECT_EQ(pedestal->objectWork->action, kPedestalTaken);
    EXPECT_EQ(pedestal->objectWork->spare, 1000);
    EXPECT_EQ(PlayerWorks[0]->upgrades, 0u);
    EXPECT_EQ(SaveCount, saves);
    EXPECT_EQ(PauseLocked, 0);
}

TEST_F(UpgradePedestalTest, CharacterTexlistIsTheHeroFamilysOwnListForItsIdAndPlayerOnly) {
    auto* vantu = reinterpret_cast<VantuWork*>(PlayerTasks[0]->userWork);
    VxTexlist* const kept = vantu->texlist;
    // The list and its name lie below 4 GiB (32-bit references).
    struct OwnList {
        VxTexName entry{"own", 0, {}};
        VxTexlist list{&entry, 1};
    };
    lowtest::LowObject<OwnList> ownList;
    VxTexlist& own = ownList->list;
    vantu->texlist = &own;
    struct Case {
        int32_t character, player;
        VxTexlist* want;
    } const cases[] = {
        {0, 0, &own},     // the hero on player 0
        {1, 0, nullptr},  // the rival's id: not this player's character
        {0, 1, nullptr},  // no player 1
        {6, 0, nullptr},  // a walker's id
        {0, -1, nullptr}, {0, kPlayerSlotCount, nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetCharacterTexlist(c.character, c.player), c.want) << c.character << " " << c.player;
    // The hero's pedestals (row 1: the shoes) take the list at their load.
    Task* pedestal = Pedestal(1.0f);
    ASSERT_NE(LevUpDaiWorkOf(pedestal), nullptr);
    EXPECT_EQ(LevUpDaiWorkOf(pedestal)->texlist, &own);
    // A player of the common body with the hero's id holds no such record.
    ASSERT_NE(LoadTestCharacter(1, 0, "VantuExec"), nullptr);
    ASSERT_NE(PlayerWorks[1], nullptr);
    EXPECT_EQ(PlayerWorks[1]->characterId, 0);
    EXPECT_EQ(GetCharacterTexlist(0, 1), nullptr);
    vantu->texlist = kept;
}

int CountNotes(int which) {
    int n = 0;
    for (ParticleNode* p = MelodyEmitter(which)->particles; p; p = p->next) ++n;
    return n;
}

TEST_F(UpgradePedestalTest, MelodyPedestalEmitsNotesOnlyWithItsTexturesLoaded) {
    PlayerObjectWorks[0]->pos = {200, 0, 0};  // in range, not on it
    Task* pedestal = Pedestal(18.0f);         // the hero's melody
    ASSERT_EQ(pedestal->objectWork->nextAction, 18);
    GlobalFrameCounter = 600;  // a multiple of 15, 40 and 50
    Step(false);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(CountNotes(k), 0) << k;
    static int dummy = 0;  // any entry within a 32-bit reference's reach
    MelodyTexlist.textures[0].entry = reinterpret_cast<VxTexTableEntry*>(&dummy);
    Step(false);
    EXPECT_EQ(CountNotes(0), 1);
    EXPECT_EQ(CountNotes(1), 1);
    EXPECT_EQ(CountNotes(2) + CountNotes(3), 1);
    GlobalFrameCounter = 615;  // 15 only
    Step(false);
    EXPECT_EQ(CountNotes(0), 2);
    EXPECT_EQ(CountNotes(1), 1);
    MelodyTexlist.textures[0].entry = nullptr;
    GlobalFrameCounter = 0;
}

TEST(MelodyNote, AdvancesToItsLastFrameThenFadesByTwo) {
    ParticleEmitter* a = MelodyEmitter(0);  // frames 4 to 5, step 1
    ParticleNode p{};
    p.frame = 4.0f;
    p.size = 1.0f;
    p.color = 0x0CFFFFFFu;  // alpha 12
    p.velocity = {0.0f, 1.0f, 0.0f};
    EXPECT_EQ(UpdateMelodyNote(a, &p), 1);  // 5 is not below 5: the frame stays
    EXPECT_EQ(p.frame, 4.0f);
    EXPECT_EQ(p.color >> 24, 10u);
    EXPECT_FLOAT_EQ(p.velocity.y, 0.973f - 0.005f);
    EXPECT_FLOAT_EQ(p.size, 1.01f);
    EXPECT_EQ(UpdateMelodyNote(a, &p), 1);
    EXPECT_EQ(p.color >> 24, 8u);
    EXPECT_EQ(UpdateMelodyNote(a, &p), 0);  // below 10
    const uint32_t c = RandomNoteColour();
    EXPECT_GE(c >> 24, 178u);  // 0.7 x 255
}

}  // namespace
