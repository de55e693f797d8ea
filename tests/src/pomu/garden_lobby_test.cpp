// The lobby: its ground and gates by the open gardens, the dark gate's quiet
// first frames, the exit question (message 49, the yes/no box at (120, 240),
// width 120; yes leaves the garden, no asks again only once the player has
// stepped out) and the box's rows and users.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/land/c_colli.h"
#include "src/player/player.h"
#include "src/player/player_input.h"
#include "port/shell_state.h"
#include "src/pomu/al_warn.h"
#include "src/pomu/garden_lobby.h"
#include "src/pomu/menu/choice_box.h"
#include "src/pomu/pomu_mode.h"
#include "src/pomu/pomu_standins.h"
#include "tests/support/object_kernel_hooks.h"
#include "tests/support/resource_tree.h"
#include "tools/fixture/sample_garden_text.h"

namespace {

std::vector<int32_t> g_modeEffects;
std::vector<int32_t> g_boxEffects;
void NoteModeEffect(int32_t e) { g_modeEffects.push_back(e); }
void NoteBoxEffect(int32_t e) { g_boxEffects.push_back(e); }

std::vector<std::string> LevelTaskNames(int level) {
    std::vector<std::string> names;
    Task* head = TaskLevelHeads[level];
    if (head == nullptr) return names;
    Task* t = head;
    do {
        if (t->name != nullptr) names.emplace_back(t->name);
        t = t->next;
    } while (t != nullptr && t != head);
    return names;
}

const CollisionShape kPlayerBody = {0, kShapeSphere, 0x00, 0, 0, {0.0f, 0.0f, 0.0f}, 1.0f, 0.0f, 0.0f, 0, 0, 0};

class LobbyTest : public ::testing::Test {
protected:
    void SetUp() override {
        hooks_.Install();
        InstallAllocatorTable();
        FreeAllTasks();
        CollisionResetAll();
        std::memset(GardenSaveData, 0, sizeof GardenSaveData);
        ResetGardenStandIns();
        g_modeEffects.clear();
        g_boxEffects.clear();
        savedModeEffect_ = AL_EffectPlayer;
        savedBoxEffect_ = ChoiceBoxEffectPlayer;
        AL_EffectPlayer = NoteModeEffect;
        ChoiceBoxEffectPlayer = NoteBoxEffect;
        AL_CurrentArea = AL_NextArea = kAreaLobby;
        AL_PreviousArea = kAreaNeutralGarden;
        AL_ModeTask = nullptr;
        std::memset(ChoiceBoxes, 0, sizeof ChoiceBoxes);
        ChoiceBoxUsers = 0;
        ChoiceBoxTask = nullptr;
        MenuPressed[0] = 0;
        PlayerControlEnabled[0] = 1;
        playerObject_ = nullptr;
        PlayerObjectWorks[0] = nullptr;
    }
    void TearDown() override {
        FreeAllTasks();
        PlayerObjectWorks[0] = nullptr;
        AL_EffectPlayer = savedModeEffect_;
        ChoiceBoxEffectPlayer = savedBoxEffect_;
        MenuPressed[0] = 0;
        PlayerControlEnabled[0] = 1;
        AL_CurrentArea = AL_NextArea = AL_PreviousArea = kAreaNone;
        SweepDeferredFree(1);
        hooks_.Restore();
    }
    void SetFlags(uint32_t flags) {
        for (int i = 0; i < 4; ++i) GardenSaveData[kGardenFlagWordOffset + i] = uint8_t(flags >> (8 * i));
    }
    // A player of class 0 with a sphere of radius 1 at the point.
    void PlacePlayer(const VxVector& at) {
        if (player_ == nullptr) {
            player_ = CreateTaskWithWorks(kTaskWorkObject, 1, EmptyFunction, "test player");
            ASSERT_NE(player_, nullptr);
            ASSERT_NE(CollisionInit(player_, &kPlayerBody, 1, 0), 0);
            playerObject_ = player_->objectWork;
            PlayerObjectWorks[0] = playerObject_;
        }
        playerObject_->pos = at;
    }
    // One frame: the gate's exec, the player's registration, the collision pass.
    void Frame(Task* gate) {
        if (ChoiceBoxTask != nullptr) ChoiceBoxTask->exec(ChoiceBoxTask);
        if (AL_MsgWarnTask != nullptr) AL_MsgWarnTask->exec(AL_MsgWarnTask);
        gate->exec(gate);
        if (player_ != nullptr) CollisionRegister(player_);
        CollisionPass();
    }

    Task* player_ = nullptr;
    ObjectWork* playerObject_ = nullptr;
    void (*savedModeEffect_)(int32_t) = nullptr;
    void (*savedBoxEffect_)(int32_t) = nullptr;
    sampletest::ObjectKernelHooks hooks_;
};

TEST_F(LobbyTest, TheGroundAndTheGatesFollowTheOpenGardens) {
    struct Case {
        uint32_t flags;
        const char* module;
        std::vector<std::string> gates;
    };
    const std::string exit = "ALO_LobbyExitExecutor", neut = "ALO_LobbyGateNeutExecutor",
                      hero = "ALO_LobbyGateHeroExecutor", dark = "ALO_LobbyGateDarkExecutor",
                      kinder = "ALO_LobbyGateKinderExecutor";
    const Case cases[] = {
        {0x00, "PomuStgLobby000", {exit, neut}},
        {0x04, "PomuStgLobby00K", {exit, neut, kinder}},
        {0x10, "PomuStgLobbyH0K", {exit, neut, hero}},
        {0x14, "PomuStgLobbyH0K", {exit, neut, hero, kinder}},
        {0x40, "PomuStgLobby0DK", {exit, neut, dark}},
        {0x50, "PomuStgLobbyHDK", {exit, neut, hero, dark}},
        {0x54, "PomuStgLobbyHDK", {exit, neut, hero, dark, kinder}},
        {0x02, "PomuStgLobby000", {exit, neut}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        FreeAllTasks();
        SetFlags(c.flags);
        AL_LoadModuleByName("PomuStgLobby", 1);
        ASSERT_NE(AL_LobbyMasterTask, nullptr);
        AL_LobbyMasterTask->exec(AL_LobbyMasterTask);
        ASSERT_NE(AL_CurrentModuleRow, nullptr);
        EXPECT_STREQ(AL_CurrentModuleRow->name, c.module);
        std::vector<std::string> gates;
        for (const std::string& n : LevelTaskNames(2))
            if (n.rfind("ALO_Lobby", 0) == 0) gates.push_back(n);
        // In creation order: exit, Neut, Hero, Dark, kindergarten.
        EXPECT_EQ(gates, c.gates);
    }
}

TEST_F(LobbyTest, TheMasterTakesTheBoxOnItsSecondFrameAndGivesItBackAtTheEnd) {
    AL_LoadModuleByName("PomuStgLobby", 1);
    Task* master = AL_LobbyMasterTask;
    ASSERT_NE(master, nullptr);
    master->exec(master);
    EXPECT_EQ(ChoiceBoxTask, nullptr);
    master->exec(master);
    EXPECT_EQ(master->objectWork->action, 4);
    ASSERT_NE(ChoiceBoxTask, nullptr);
    EXPECT_STREQ(ChoiceBoxTask->name, "FExec");
    EXPECT_EQ(ChoiceBoxUsers, 1);
    master->exec(master);
    EXPECT_EQ(ChoiceBoxUsers, 1);
    Task* box = ChoiceBoxTask;
    FreeTask(master);
    EXPECT_EQ(ChoiceBoxUsers, 0);
    EXPECT_EQ(ChoiceBoxTask, nullptr);
    EXPECT_EQ(box->exec, &FreeTask);
}

TEST_F(LobbyTest, TheDarkGateIgnoresAPlayerInsideItForElevenFrames) {
    struct Case {
        Task* (*create)(const VxVector*);
        int32_t gate;
        int changeOnExec;  // the exec that asks for the change
        int32_t area;
    };
    // A gate reads the hits of the pass after its first registration: the
    // neutral gate on its second exec; the dark gate registers first on its
    // twelfth, so it sends the player on its thirteenth.
    const Case cases[] = {{ALO_CreateLobbyGateNeut, kLobbyGateNeut, 2, kAreaNeutralGarden},
                          {ALO_CreateLobbyGateDark, kLobbyGateDark, 13, kAreaDarkGarden}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.area);
        FreeAllTasks();
        player_ = nullptr;
        CollisionResetAll();
        AL_CurrentArea = AL_NextArea = kAreaLobby;
        const AL_LobbyGateRow& row = AL_LobbyGates[c.gate];
        Task* gate = c.create(&row.position);
        ASSERT_NE(gate, nullptr);
        // Inside the trigger: 20 in front of the gate along its own -z, 15 up.
        const float s = vxSin(row.angleY), co = vxCos(row.angleY);
        PlacePlayer({row.position.x - 20.0f * s, row.position.y + 15.0f, row.position.z - 20.0f * co});
        int changedOn = 0;
        for (int exec = 1; exec <= 20 && changedOn == 0; ++exec) {
            Frame(gate);
            if (AL_NextArea != kAreaLobby) changedOn = exec;
        }
        EXPECT_EQ(changedOn, c.changeOnExec);
        EXPECT_EQ(AL_NextArea, c.area);
    }
}

class LobbyExitTest : public LobbyTest {
protected:
    void SetUp() override {
        LobbyTest::SetUp();
        // The warning texts in English: message 49 is the question.
        savedLanguage_ = TextLanguage;
        TextLanguage = 1;
        std::vector<std::string> texts(50, "-");
        texts[kLobbyExitMessage] = "Leave?";
        for (const char* folder : {"Message/", "MessageK/"})
            tree_.WriteData(std::string(folder) + "MsgAlWarn_e.prs", fixture::GardenMessageFile(texts));
        AL_MsgWarnCreate();
        ASSERT_NE(AL_MsgWarnFile, nullptr);
        ASSERT_TRUE(AL_ChoiceBoxAcquire());
        exit_ = ALO_CreateLobbyExit(&AL_LobbyGates[kLobbyGateExit].position);
        ASSERT_NE(exit_, nullptr);
        PlacePlayer({0.0f, 4.0f, 0.0f});  // in the inner sphere
    }
    // Runs frames until the gate's state is `state` (at most 30).
    bool RunUntil(uint8_t state) {
        for (int i = 0; i < 30; ++i) {
            Frame(exit_);
            if (exit_->objectWork->action == state) return true;
        }
        return false;
    }
    void Press(uint32_t bits) {
        MenuPressed[0] = bits;
        Frame(exit_);
        MenuPressed[0] = 0;
    }
    void TearDown() override {
        AL_MsgWarnRelease();
        TextLanguage = savedLanguage_;
        LobbyTest::TearDown();
    }
    Task* exit_ = nullptr;
    testtree::ResourceTree tree_;
    int8_t savedLanguage_ = 0;
};

TEST_F(LobbyExitTest, TheQuestionOpensTheBoxAtItsPlaceAndYesLeavesTheGarden) {
    ASSERT_TRUE(RunUntil(kLobbyExitAsking));
    // Warning window 0 at (120, 120), 400 x 98, shows message 49 ("Leave?":
    // six glyphs, one a frame) before the box opens.
    const AL_MsgWarnRecord& warning = AL_MsgWarnRecords[0];
    EXPECT_EQ(warning.open, 1);
    EXPECT_EQ(warning.shown, 1);
    EXPECT_FLOAT_EQ(warning.x, 120.0f);
    EXPECT_FLOAT_EQ(warning.y, 120.0f);
    EXPECT_FLOAT_EQ(warning.width, 400.0f);
    EXPECT_FLOAT_EQ(warning.height, 98.0f);
    ASSERT_NE(warning.window, nullptr);
    ASSERT_EQ(warning.window->itemCount, 2);
    EXPECT_EQ(warning.window->items[1].type, uint32_t(kAL_MsgItemText));
    EXPECT_EQ(warning.window->items[1].text.text->text.count, 6);
    EXPECT_EQ(PlayerControlEnabled[0], 0);
    EXPECT_EQ(AL_GardenMenuActive, 1);
    int asked = 0;
    for (; asked < 30 && exit_->objectWork->action == kLobbyExitAsking; ++asked) Frame(exit_);
    EXPECT_EQ(asked, 7);  // the show item, then six glyphs: the box opens on the last
    EXPECT_EQ(warning.window->lineCount, 1);
    ASSERT_EQ(exit_->objectWork->action, kLobbyExitChoosing);
    const ChoiceBox& box = ChoiceBoxes[0];
    EXPECT_EQ(box.open, 1);
    EXPECT_FLOAT_EQ(box.x, 120.0f);
    EXPECT_FLOAT_EQ(box.y, 240.0f);
    EXPECT_FLOAT_EQ(box.width, 120.0f);
    EXPECT_EQ(box.answer, 0);
    // While it asks the player is held in the gate.
    playerObject_->pos = {5.0f, 4.0f, 0.0f};
    Frame(exit_);
    EXPECT_NEAR(playerObject_->pos.x, 4.0f, 1e-5f);
    EXPECT_TRUE(g_modeEffects.empty());
    // Row 0 confirmed: the garden is left.
    Press(kChoiceBoxConfirm);
    EXPECT_EQ(g_boxEffects, std::vector<int32_t>{0x1007});
    EXPECT_EQ(box.open, 0);
    Frame(exit_);
    EXPECT_EQ(g_modeEffects, std::vector<int32_t>{0x8012});
    EXPECT_EQ(AL_NextArea, kAreaNone);
    EXPECT_EQ(AL_PreviousArea, kAreaLobby);
    EXPECT_EQ(PlayerControlEnabled[0], 1);
    EXPECT_EQ(AL_GardenMenuActive, 0);
    EXPECT_EQ(exit_->objectWork->action, kLobbyExitReady);
    EXPECT_EQ(AL_MsgWarnRecords[0].open, 0);
    EXPECT_EQ(AL_MsgWarnClosed, 1);
}

TEST_F(LobbyExitTest, NoAsksAgainOnlyAfterThePlayerHasLeftTheOuterSphere) {
    ASSERT_TRUE(RunUntil(kLobbyExitChoosing));
    // Up on row 0 does nothing; down moves to row 1; down on row 1 does nothing.
    Press(kChoiceBoxUp);
    EXPECT_EQ(ChoiceBoxes[0].answer, 0);
    EXPECT_TRUE(g_boxEffects.empty());
    Press(kChoiceBoxDown);
    EXPECT_EQ(ChoiceBoxes[0].answer, 1);
    Press(kChoiceBoxDown);
    EXPECT_EQ(ChoiceBoxes[0].answer, 1);
    EXPECT_EQ(g_boxEffects, std::vector<int32_t>{0x8000});
    Press(kChoiceBoxUp);
    EXPECT_EQ(ChoiceBoxes[0].answer, 0);
    Press(kChoiceBoxDown);
    Press(kChoiceBoxConfirm);
    Frame(exit_);
    EXPECT_TRUE(g_modeEffects.empty());
    EXPECT_EQ(AL_NextArea, kAreaLobby);
    EXPECT_EQ(exit_->objectWork->action, kLobbyExitReady);
    EXPECT_EQ(PlayerControlEnabled[0], 1);
    // Still in the gate, and then only out of the inner sphere but inside the
    // outer one (14.3): no new question.
    for (int i = 0; i < 10; ++i) Frame(exit_);
    EXPECT_EQ(exit_->objectWork->action, kLobbyExitReady);
    playerObject_->pos = {10.0f, 4.0f, 0.0f};
    for (int i = 0; i < 10; ++i) Frame(exit_);
    EXPECT_NE(exit_->objectWork->flags & kLobbyExitDeclined, 0);
    // Out of the outer sphere, then back in the middle: asked again.
    playerObject_->pos = {0.0f, 4.0f, 16.0f};
    for (int i = 0; i < 3; ++i) Frame(exit_);
    EXPECT_EQ(exit_->objectWork->flags & kLobbyExitDeclined, 0);
    playerObject_->pos = {0.0f, 4.0f, 0.0f};
    EXPECT_TRUE(RunUntil(kLobbyExitAsking));
}

TEST_F(LobbyExitTest, TheGateStaysOutOfTheCollisionOnItsFirstFramesAfterTheGardensFirstEntry) {
    // Previous area 0 or less (the garden's first entry): the gate is in no
    // collision pass while it waits (timer 0 to 6), so a player standing in
    // it shows no hit; from the frame it is ready it is. After another area
    // it is in every pass.
    struct Case {
        int32_t previous;
        int firstHitFrame;
    };
    const Case cases[] = {{kAreaNone, 7}, {0, 7}, {kAreaNeutralGarden, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.previous);
        FreeTask(exit_);
        AL_PreviousArea = c.previous;
        exit_ = ALO_CreateLobbyExit(&AL_LobbyGates[kLobbyGateExit].position);
        ASSERT_NE(exit_, nullptr);
        int first = 0;
        for (int i = 1; i <= 12 && first == 0; ++i) {
            Frame(exit_);
            if (CollisionGetHitCount(exit_) > 0) first = i;
        }
        EXPECT_EQ(first, c.firstHitFrame);
    }
}

TEST_F(LobbyTest, TheBoxTaskLivesWhileAnyUserHoldsIt) {
    ASSERT_TRUE(AL_ChoiceBoxAcquire());
    Task* box = ChoiceBoxTask;
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(AL_ChoiceBoxAcquire());
    EXPECT_EQ(ChoiceBoxTask, box);
    AL_ChoiceBoxRelease();
    EXPECT_EQ(ChoiceBoxTask, box);
    EXPECT_EQ(box->exec, &FExec);
    AL_ChoiceBoxRelease();
    EXPECT_EQ(ChoiceBoxTask, nullptr);
    EXPECT_EQ(box->exec, &FreeTask);
}

}  // namespace
