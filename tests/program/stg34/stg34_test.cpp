// Stage 34's module on the later stages' frame: the nineteen init steps and
// ten free steps in their order and what each leaves behind, the rules each
// step keeps (hooks and motion slots other code filled, the two built-in
// lights beyond a short light file, the background's model lists, a tree
// without a data module), the music's fade-in, the opening message, the
// object list, and the stage drawn off-screen from the sample tree.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/win_debug.h"
#include "port/qtx_datadll.h"
#include "port/shell_state.h"
#include "port/vx_motion.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/sound/adx.h"
#include "src/land/c_colli.h"
#include "src/camera/camera.h"
#include "src/kernel/fade.h"
#include "src/kernel/game_flow.h"
#include "src/land/land.h"
#include "src/land/landcoll.h"
#include "src/kernel/memory.h"
#include "src/frontend/message_window.h"
#include "src/kernel/mode.h"
#include "src/object/o_msger.h"
#include "src/stagecommon/object_list.h"
#include "src/object/stage_lights.h"
#include "src/object/stage_messages.h"
#include "src/object/objects.h"
#include "src/kernel/particlecore.h"
#include "src/player/player.h"
#include "src/player/player_input.h"
#include "src/player/playersub.h"
#include "src/kernel/screen_viewport.h"
#include "src/kernel/sequence.h"
#include "src/object/set.h"
#include "src/sound/sound.h"
#include "src/kernel/stage_session.h"
#include "src/stagecommon/stage_motions.h"
#include "src/stagecommon/stage_skeleton.h"
#include "src/stg34/last_kit_objects.h"
#include "src/stg34/stg34.h"
#include "src/kernel/task.h"
#include "src/kernel/text_surface.h"
#include "tests/support/land_scene.h"
#include "tests/support/sample_scene.h"
#include "tests/support/debug_lines.h"
#include "tests/support/level_tasks.h"
#include "tests/support/stage_module_test.h"
#include "tools/fixture/sample_garden.h"
#include "tools/fixture/sample_stage34.h"
#include "tools/fixture/stage_files_writer.h"
#include "tests/support/low_object.h"
#include "tests/support/stage_frame.h"

namespace {

using stagetest::CountTasks;

VxTexTableEntry g_textureTable[kVxTextureTableSize];
VxTexInfo g_texturePool[kVxTextureTableSize];

using stagetest::CaptureDebugLine;
using stagetest::DebugLines;
using stagetest::Said;

void OtherModuleHook() {}
void RingDefault() {}
void PanelDefault() {}

std::vector<std::string> Steps(const char* kind, int count) {
    std::vector<std::string> want;
    for (int n = 1; n <= count; ++n) want.push_back(std::string(kind) + " " + std::to_string(n));
    return want;
}

class Stg34FrameTest : public stagetest::StageModuleTest {
protected:
    void SetUp() override {
        StageModuleTest::SetUp();
        vxInitTextureTable(g_textureTable);
        vxInitTextureInfoPool(g_texturePool);
        CurrentStage = 34;
        TwoPlayerMode = 0;
        DemoMode = 0;
        MiniEventPending = 0;
        StageStepLog().clear();
        for (CommonObjectHook& hook : CommonObjectHooks) hook = nullptr;
        savedDefaults_[0] = CommonObjectHookDefaults[kHookRingLoss];
        savedDefaults_[1] = CommonObjectHookDefaults[kHookItemPanel];
        CommonObjectHookDefaults[kHookRingLoss] = reinterpret_cast<CommonObjectHook>(&RingDefault);
        CommonObjectHookDefaults[kHookItemPanel] = reinterpret_cast<CommonObjectHook>(&PanelDefault);
        ResetCharacterTables();
    }
    void TearDown() override {
        for (CommonObjectHook& hook : CommonObjectHooks) hook = nullptr;
        CommonObjectHookDefaults[kHookRingLoss] = savedDefaults_[0];
        CommonObjectHookDefaults[kHookItemPanel] = savedDefaults_[1];
        ResetCharacterTables();
        vxUnlockFog();
        StageModuleTest::TearDown();
    }
    std::string Data() const { return tree_.Root() + "/resource/gd_PC"; }
    void WriteStage(const fixture::Stage34Leave& leave = {}) {
        // The common table the stage's table loads with.
        WriteCommonMessages();
        fixture::PeDataModuleBuilder b;
        ASSERT_TRUE(fixture::WriteSampleStage34(b, Data(), nullptr, leave));
        tree_.Write("resource/gd_PC/DLL/Win32/Data_DLL.dll", b.Build());
        ASSERT_EQ(LoadDataModule(), 1);
    }
    void Free() {
        FreeStage34();
        FreeAllTasks();
        SweepDeferredFree(1);
    }
    CommonObjectHook savedDefaults_[2] = {};
};

// (First of the file: the debug output says a missing name once per run.)
// A tree whose data module lacks the stage-data names (music, death zones,
// paths, motion list) runs the stage all the same, saying each missing name
// once however often it is asked.
TEST_F(Stg34FrameTest, WithoutTheStageDataNamesTheStageRunsSayingSoOnce) {
    fixture::Stage34Leave leave;
    leave.stageData = true;
    WriteStage(leave);
    for (int round = 0; round < 2; ++round) {
        InitStage34();
        EXPECT_EQ(StageStepLog().size(), 19u);
        Stage34SetupRuns = 0;
        Stage34ExecSetup();
        EXPECT_NE(LandManagerTask, nullptr);
        EXPECT_EQ(CharacterMotionTable[200].motion, nullptr);
        Free();
        StageStepLog().clear();
    }
    for (const char* name :
         {"korvaleMusic0034", "korvaleDeathZones0034", "korvalePaths0034", "korvaleStageMotions0034"}) {
        int lines = 0;
        for (const std::string& l : DebugLines) lines += l.find(name) != std::string::npos ? 1 : 0;
        EXPECT_EQ(lines, 1) << name;
    }
}

// "stg34" selects the module's descriptor; its init runs the nineteen steps
// in order, each said with the stage's prefix, and its free the ten; while the
// stage stands its land manager, placements, background clip and background
// tasks, motions 200 and 202 (62 nodes), fog held off and the land ready are
// there; after the free none of it is, and a second free does nothing.
TEST_F(Stg34FrameTest, InitAndFreeRunTheirStepsInOrder) {
    WriteStage();
    // The "stg34" row's prolog selects the module.
    const ModeTableRow* row = FindModeRow("stg34");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->prolog, &Stg34Select);
    ASSERT_NO_FATAL_FAILURE(stagetest::SelectModeRowAndInit("stg34", Stg34Mode, "STG34   "));
    EXPECT_EQ(StageStepLog(), Steps("init", 19));
    EXPECT_EQ(Said("stg34 init: 1 Background clip\n"), 1);
    EXPECT_EQ(Said("stg34 init: 2 Land\n"), 1);
    EXPECT_EQ(Said("stg34 init: 3 Texture lists\n"), 1);
    EXPECT_EQ(Said("stg34 init: 11 Stage motions\n"), 1);
    EXPECT_EQ(Said("stg34 init: 13 Fog\n"), 1);
    EXPECT_EQ(Said("stg34 init: 17 Music fade-in\n"), 1);
    EXPECT_EQ(Said("stg34 init: 19 Land ready\n"), 1);
    EXPECT_NE(LandManagerTask, nullptr);
    EXPECT_NE(SetObjectTask, nullptr);
    EXPECT_NE(ParticleCoreTaskPtr, nullptr);
    EXPECT_NE(ObjLightManagerTask, nullptr);
    EXPECT_EQ(CountTasks(0, "BgClip"), 1);
    EXPECT_EQ(CountTasks(1, "BgExec"), 1);
    EXPECT_EQ(LandReady, 1);
    EXPECT_EQ(vxFogSettings.lock, 1);
    EXPECT_EQ(vxFogSettings.mode, 0);
    for (int16_t id : {200, 202}) {
        EXPECT_NE(CharacterMotionTable[id].motion, nullptr) << id;
        EXPECT_EQ(CharacterMotionTable[id].nodeCount, 62) << id;
    }
    EXPECT_EQ(CharacterMotionTable[201].motion, nullptr);
    EXPECT_GT(StageMessageCount, 21);
    // Slot 0 the window opener, slots 4-13 cleared.
    EXPECT_NE(StageHooks[0], nullptr);
    for (int i = 4; i < kStageHookCount; ++i) EXPECT_EQ(StageHooks[i], nullptr) << i;

    StageStepLog().clear();
    CurrentMode->free();
    EXPECT_EQ(StageStepLog(), Steps("free", 10));
    EXPECT_EQ(Said("stg34 free: 9 Player poses\n"), 1);
    EXPECT_EQ(Said("stg34 free: 10 Stage motions\n"), 1);
    EXPECT_EQ(LandManagerTask, nullptr);
    EXPECT_EQ(SetObjectTask, nullptr);
    EXPECT_EQ(ParticleCoreTaskPtr, nullptr);
    EXPECT_EQ(ObjLightManagerTask, nullptr);
    EXPECT_EQ(LandReady, 0);
    EXPECT_EQ(vxFogSettings.lock, 0);
    EXPECT_EQ(StageMessageCount, -1);
    EXPECT_EQ(CharacterMotionTable[200].motion, nullptr);
    EXPECT_EQ(CharacterMotionTable[202].motion, nullptr);
    EXPECT_EQ(CommonObjectHooks[kHookRingLoss], nullptr);
    EXPECT_EQ(CommonObjectHooks[kHookItemPanel], nullptr);
    StageStepLog().clear();
    CurrentMode->free();
    EXPECT_TRUE(StageStepLog().empty());
    CurrentMode = nullptr;
    FreeAllTasks();
    SweepDeferredFree(1);
}

// The frame's rules, case by case: a hook slot or a motion slot that other
// code filled keeps it through the init and the free, while an empty one takes
// the stage's and is emptied again.
TEST_F(Stg34FrameTest, SlotsOtherCodeFilledSurviveTheStage) {
    WriteStage();
    const auto other = reinterpret_cast<CommonObjectHook>(&OtherModuleHook);
    lowtest::LowObject<VxMotion> theirsRecord;  // below 4 GiB: motion tables may refer in 32 bits
    VxMotion& theirs = *theirsRecord;
    struct Case {
        bool ringsTaken, panelTaken, motion200Taken;
    } const cases[] = {{false, false, false}, {true, false, true}, {false, true, false}, {true, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.ringsTaken) + std::to_string(c.panelTaken) + std::to_string(c.motion200Taken));
        for (CommonObjectHook& hook : CommonObjectHooks) hook = nullptr;
        ResetCharacterTables();
        if (c.ringsTaken) CommonObjectHooks[kHookRingLoss] = other;
        if (c.panelTaken) CommonObjectHooks[kHookItemPanel] = other;
        if (c.motion200Taken) CharacterMotionTable[200] = {200, 5, &theirs};
        InitStage34();
        EXPECT_EQ(CommonObjectHooks[kHookRingLoss],
                  c.ringsTaken ? other : reinterpret_cast<CommonObjectHook>(&RingDefault));
        EXPECT_EQ(CommonObjectHooks[kHookItemPanel],
                  c.panelTaken ? other : reinterpret_cast<CommonObjectHook>(&PanelDefault));
        if (c.motion200Taken) {
            EXPECT_EQ(CharacterMotionTable[200].motion, &theirs);
            EXPECT_EQ(CharacterMotionTable[200].nodeCount, 5);
        } else {
            EXPECT_NE(CharacterMotionTable[200].motion, nullptr);
            EXPECT_EQ(CharacterMotionTable[200].nodeCount, 62);
        }
        EXPECT_EQ(CharacterMotionTable[202].nodeCount, 62);
        Free();
        EXPECT_EQ(CommonObjectHooks[kHookRingLoss], c.ringsTaken ? other : nullptr);
        EXPECT_EQ(CommonObjectHooks[kHookItemPanel], c.panelTaken ? other : nullptr);
        EXPECT_EQ(CharacterMotionTable[200].motion, c.motion200Taken ? &theirs : nullptr);
        EXPECT_EQ(CharacterMotionTable[202].motion, nullptr);
        EXPECT_EQ(CharacterMotionTable[202].nodeCount, 0);
    }
}

// The sample's light file holds one record: slot 0 is the file's, slot 1 is
// light B and slots 2 and 3 light A, beyond the file's reach.
TEST_F(Stg34FrameTest, TheBuiltInLightsStayBeyondAShortLightFile) {
    WriteStage();
    InitStage34();
    EXPECT_FLOAT_EQ(StageLights[0].diffuse, fixture::kStage34LightFileDiffuse);
    EXPECT_FLOAT_EQ(StageLights[0].ambient, fixture::kStage34LightFileAmbient);
    // Light B: 0.5 and 0.43; light A: 1.0 and 0.45; both along (0.3, 0.1, 1.0).
    EXPECT_FLOAT_EQ(StageLights[1].diffuse, 0.5f);
    EXPECT_FLOAT_EQ(StageLights[1].ambient, 0.43f);
    for (int slot : {2, 3}) {
        EXPECT_FLOAT_EQ(StageLights[slot].diffuse, 1.0f) << slot;
        EXPECT_FLOAT_EQ(StageLights[slot].ambient, 0.45f) << slot;
        EXPECT_FLOAT_EQ(StageLights[slot].dir[0], 0.3f) << slot;
        EXPECT_FLOAT_EQ(StageLights[slot].dir[2], 1.0f) << slot;
    }
    EXPECT_EQ(StageLightIndexes.defaultIndex, 0);
    EXPECT_EQ(StageLightIndexes.objectIndex, 2);
    Free();
}

// The background's texture list is loaded either way; its model list takes
// the background's texture only when the data module has "nbgTexlists_stg34"
// (said once when it lacks it). The free takes the textures back.
TEST_F(Stg34FrameTest, BackgroundTexturesGoToTheModelListsOnlyWhenTheyExist) {
    for (bool withLists : {true, false}) {
        SCOPED_TRACE(withLists);
        DebugLines.clear();
        fixture::Stage34Leave leave;
        leave.modelLists = !withLists;
        WriteStage(leave);
        auto* background = static_cast<VxTexlist*>(QTX_GetDataDllSymbol("texlist_bgtex34"));
        ASSERT_NE(background, nullptr);
        const auto models = static_cast<TexlistTable>(QTX_GetDataDllSymbol("nbgTexlists_stg34"));
        EXPECT_EQ(models != nullptr, withLists);
        InitStage34();
        EXPECT_NE(background->textures[0].entry, nullptr);
        if (withLists) {
            ASSERT_NE(models[0], nullptr);
            ASSERT_NE(models[0][0], nullptr);
            EXPECT_NE(models[0][0]->textures[0].entry, nullptr);
        }
        EXPECT_EQ(Said("stg34: nbgTexlists_stg34 is not in the data module: the background's textures go to no "
                       "model\n"),
                  withLists ? 0 : 1);
        Free();
        if (withLists) {
            EXPECT_EQ(models[0][0]->textures[0].entry, nullptr);
        }
        ReleaseDataModule();
    }
}

// Without a data module the stage starts all the same: every step runs, no
// land manager is made (said once), and the free undoes what was made.
TEST_F(Stg34FrameTest, WithoutADataModuleTheStageStarts) {
    ReleaseDataModule();
    Stg34Select();
    ASSERT_EQ(CurrentMode, &Stg34Mode);
    CurrentMode->init();
    EXPECT_EQ(StageStepLog(), Steps("init", 19));
    EXPECT_EQ(LandManagerTask, nullptr);
    EXPECT_NE(SetObjectTask, nullptr);
    EXPECT_EQ(LandReady, 1);
    EXPECT_EQ(Said("stg34: objLandTable0034 is not in the data module: the stage has no land\n"), 1);
    EXPECT_EQ(CharacterMotionTable[200].motion, nullptr);
    StageStepLog().clear();
    CurrentMode->free();
    EXPECT_EQ(StageStepLog(), Steps("free", 10));
    EXPECT_EQ(SetObjectTask, nullptr);
    CurrentMode = nullptr;
    FreeAllTasks();
    SweepDeferredFree(1);
}

// The free stands the players down: player 0 leaves his action for standing,
// player 1, in action 54 while he holds the time stop, keeps it.
TEST_F(Stg34FrameTest, APlayerPosingInHisOwnTimeStopKeepsItThroughTheFree) {
    WriteStage();
    PlayerWork work[2]{};
    ObjectWork object[2]{};
    PlayerVelocityWork velocity[2]{};
    PlayerMotionRow rows[2][40]{};
    for (int p = 0; p < 2; ++p) {
        work[p].playerNumber = static_cast<int8_t>(p);
        work[p].surfaceAttributes = 0x0100;
        work[p].motion.rows = rows[p];
    }
    InitStage34();
    // The players exist only once the stage is built.
    for (int p = 0; p < 2; ++p) {
        PlayerWorks[p] = &work[p];
        PlayerObjectWorks[p] = &object[p];
        PlayerVelocityWorks[p] = &velocity[p];
    }
    object[0].action = 20;
    object[1].action = 54;
    work[1].motion.requested = 30;
    TimeStopOwner = 2;
    FreeStage34();
    EXPECT_EQ(object[0].action, 0);
    EXPECT_EQ(object[1].action, 54);
    EXPECT_EQ(work[1].motion.requested, 30);
    EXPECT_EQ(work[0].motion.flags & 4, 4);
    EXPECT_EQ(work[1].motion.flags & 4, 4);
    TimeStopOwner = 0;
    for (int p = 0; p < 2; ++p) {
        PlayerWorks[p] = nullptr;
        PlayerObjectWorks[p] = nullptr;
        PlayerVelocityWorks[p] = nullptr;
    }
    FreeAllTasks();
    SweepDeferredFree(1);
}

// The music's fade-in at init: silent at once, aiming at 0 dB, 5.5 dB lower
// in mono.
TEST_F(Stg34FrameTest, TheMusicFadesInFromSilenceToItsTarget) {
    WriteStage();
    // The voice archive's load ends at once.
    AdxVoiceLoadStatus = []() -> int32_t { return 4; };
    for (int mono : {0, 1}) {
        SCOPED_TRACE(mono);
        CreateAdxTask();
        AdxTaskWork* w = GetAdxTaskWork();
        ASSERT_NE(w, nullptr);
        w->level = -300;
        w->targetLevel = -300;
        w->requestedState = 0;
        SoundMonoOutput = uint8_t(mono);
        InitStage34();
        EXPECT_EQ(w->level, -999);
        EXPECT_EQ(w->targetLevel, mono ? -55 : 0);
        EXPECT_EQ(w->requestedState, kBgmFadingIn);
        Free();
        SoundMonoOutput = 0;
    }
    AdxVoiceLoadStatus = nullptr;
    VoiceArchiveLanguage = 0xFF;
}

// The opening message, by the message table: 22 entries open entry 21 for 600
// frames; 21 entries, or entry 21 unset, the messenger's default text. The
// set-up runs once: the mode task's exec is the stage's afterwards.
TEST_F(Stg34FrameTest, TheOpeningMessageIsEntryTwentyOneOrTheDefaultText) {
    auto widthOf = [](const char* text) {
        TextSurface* s = CreateTextSurface(text, TextLanguage, -1, -1);
        const int w = s != nullptr ? s->textWidth : -1;
        if (s != nullptr) FreeTextSurface(s);
        return w;
    };
    struct Case {
        int entries;
        bool entry21Set;
        const char* want;
    } const cases[] = {
        {22, true, fixture::kStage34OpeningText},
        {21, true, kMessengerStagePlaceholder},
        {22, false, kMessengerStagePlaceholder},
    };
    StartMessageSystem();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entries * 10 + c.entry21Set);
        WriteStage();
        std::vector<std::optional<std::string>> entries;
        for (int i = 0; i < c.entries; ++i) entries.push_back("note " + std::to_string(i));
        if (c.entries > 21)
            entries[21] = c.entry21Set ? std::optional<std::string>(fixture::kStage34OpeningText) : std::nullopt;
        for (const char* folder : {"Message", "MessageK"})
            for (char letter : std::string("jefsgi"))
                tree_.Write(std::string("resource/gd_PC/") + folder + "/mh0034" + letter + ".prs",
                            fixture::MessageTableFile(entries));
        InitStage34();
        Task modeTask{};
        modeTask.exec = nullptr;
        Task* savedModeTask = StageModeTask;
        StageModeTask = &modeTask;
        EXPECT_EQ(Stage34ExecSetup(), 0);
        StageModeTask = savedModeTask;
        EXPECT_NE(modeTask.exec, nullptr);
        EXPECT_EQ(CountTasks(2, "MsgerDmyTaskExec"), 1);
        ASSERT_NE(CurrentMessageWindow, nullptr);
        const MessageWindow* window = MessageWindowOf(CurrentMessageWindow);
        ASSERT_NE(window, nullptr);
        ASSERT_NE(window->surface, nullptr);
        EXPECT_EQ(window->type, 1);
        EXPECT_EQ(window->frames, 600);
        EXPECT_EQ(window->surface->textWidth, widthOf(c.want)) << (GetStageMessage(21) ? GetStageMessage(21) : "-");
        EXPECT_NE(widthOf(fixture::kStage34OpeningText), widthOf(kMessengerStagePlaceholder));
        // Called again, the set-up is not repeated: no second message.
        Stage34ExecSetup();
        EXPECT_EQ(CountTasks(2, "MsgerDmyTaskExec"), 1);
        EXPECT_EQ(Stage34SetupRuns, 1);
        CloseAllMessageWindows();
        Free();
        ReleaseDataModule();
    }
    StopMessageSystem();
}

// The object list: 83 rows at level 2 with the stage's work flags, flags and
// ranges; the rows of this stage family's own objects only keep to their
// range for now.
TEST_F(Stg34FrameTest, TheObjectListKeepsItsRows) {
    const ObjectList* list = Stg34ObjectList();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count, 83);
    struct Row {
        int index;
        const char* name;
        uint8_t workFlags;
        uint16_t flags;
        float rangeSquared;
        bool placeholder;
    } const rows[] = {
        {0, "RING   ", 0x02, 0x0010, 0.0f, false},
        {6, "BIGJUMP   ", 0x06, 0, 0.0f, false},
        {8, "SAVEPOINT", 0x0e, 0, 0.0f, false},
        {10, "ITEMBOX   ", 0x02, 0x0030, 0.0f, false},
        {25, "MSGER", 0x03, 0, 0.0f, false},
        {28, "DMYOBJ", 0x02, 0x0002, 0.0f, false},
        {37, "BRAKDAI", 0x06, 0x0001, 1000000.0f, false},
        {59, "E PATH", 0x02, 0x0005, 1000000.0f, false},
        {62, "G LIGHT SW", 0x02, 0x0001, 1000000.0f, false},
        {67, "BLOCK", 0x0e, 0x0001, 360000.0f, false},
        {71, "DMYOBJ", 0x02, 0, 0.0f, false},
        {74, "LAZER", 0x06, 0, 0.0f, false},
        {76, "CC SWITCH", 0x02, 0x0002, 0.0f, false},
        {80, "E GLOMM", 0x02, 0x0005, 562500.0f, false},
        {82, "NOINPCOL", 0x02, 0x0001, 1000000.0f, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.index);
        const ObjectListRow& row = list->rows[r.index];
        EXPECT_STREQ(row.name, r.name);
        EXPECT_EQ(row.level, 2);
        EXPECT_EQ(row.workFlags, r.workFlags);
        EXPECT_EQ(row.flags, r.flags);
        EXPECT_EQ(row.rangeSquared, r.rangeSquared);
        if (r.placeholder) {
            EXPECT_EQ(row.load, &PlaceholderObjectExec);
        }
    }
    // The rings, item boxes and the messenger are the program's own objects.
    for (int i : {0, 10, 25}) EXPECT_NE(list->rows[i].load, &PlaceholderObjectExec) << i;
    // The shared last-stage objects load through their own functions.
    const struct {
        int index;
        TaskCallback load;
    } kit[] = {{62, &ObjectGlobalLightSwitch},
               {65, &ObjectElepil},
               {66, &ObjectElepil2},
               {67, &ObjectBlock},
               {68, &ObjectBlock2},
               {69, &ObjectShutter},
               {70, &ObjectStep},
               {74, &ObjectLaserBarrier},
               {75, &ObjectStepB},
               {76, &ObjectTimeSwitch}};
    for (const auto& k : kit) EXPECT_EQ(list->rows[k.index].load, k.load) << k.index;
}

// ---- The stage drawn from the sample tree ----

struct Stg34Rgb {
    int r, g, b;
};
Stg34Rgb Stg34Channels(uint32_t c) { return {int((c >> 16) & 0xFF), int((c >> 8) & 0xFF), int(c & 0xFF)}; }

class Stg34PictureTest : public sampletest::SampleTreeScene {};

// Played as the session plays "mode:stg34": loaded by name, set up, 600
// logic steps headless; then an off-screen frame from above the start shows
// the floor's colour and the orange block ahead, and the opening message's
// window over them. After the unload no block the init made is held, the
// hooks and motion slots are back as before, fog is no longer held.
TEST_F(Stg34PictureTest, TheStageShowsItsLandAndTheOpeningMessage) {
    StartMessageSystem();
    SetNamedStageMode("stg34", 34);
    CurrentStage = 34;
    DemoMode = 0;
    TwoPlayerMode = 0;
    PlayerCharacter[0] = 0;
    for (CommonObjectHook& hook : CommonObjectHooks) hook = nullptr;
    ResetCharacterTables();
    StageStepLog().clear();
    PrepareGameSequence();
    ASSERT_TRUE(LoadStageMode());
    ASSERT_EQ(CurrentMode, &Stg34Mode);
    InitStageMode();
    EXPECT_EQ(StageStepLog(), Steps("init", 19));
    const void* initBlocks[] = {StageFrameNow.setData,        SetObjectTask,       LandManagerTask,
                                StageFrameNow.backgroundTask, ParticleCoreTaskPtr, ObjLightManagerTask};
    StartStageMode();
    for (int step = 0; step < 600; ++step) {
        stagetest::StageFrame();
        if (step == 0) {
            EXPECT_EQ(Stage34SetupRuns, 1);
            ASSERT_NE(CurrentMessageWindow, nullptr);
        }
    }
    EXPECT_EQ(Stage34SetupRuns, 1);
    ASSERT_NE(PlayerObjectWorks[0], nullptr);

    // A picture with the window open: reopen the opening message for it (600
    // frames have closed the first).
    CreateMessenger(1, nullptr, nullptr, 0, kStg34OpeningMessage);
    ASSERT_NE(CurrentMessageWindow, nullptr);
    // Its text written out over the next frames.
    stagetest::StageFrames(120);
    ASSERT_NE(CurrentMessageWindow, nullptr);
    const TextSurface* surface = MessageWindowOf(CurrentMessageWindow)->surface;
    ASSERT_NE(surface, nullptr);
    // From beyond the blocks, looking back towards the start (-z: the way the
    // land's range test takes a camera without angles to look).
    const VxVector eye{-150.0f, 160.0f, 800.0f};
    const VxVector look{150.0f, -160.0f, -500.0f};
    const int32_t cameras = CameraCountInUse;
    CameraCountInUse = 0;
    FadeColour = 0;
    auto shoot = [&] { return ShootFromTestCamera(eye, look); };
    const std::vector<uint8_t> withWindow = shoot();
    const int boxX = surface->x, boxY = surface->y, boxW = surface->width, boxH = surface->height;
    CloseAllMessageWindows();
    SweepDeferredFree(0);
    const std::vector<uint8_t> landOnly = shoot();
    CameraCountInUse = cameras;
    sampletest::DumpPicturesWhenAsked("KORVALE_STG34_PICTURE", {&withWindow, &landOnly});

    // The floor between the camera and the blocks.
    int px = 0, py = 0;
    ProjectWorldPoint(eye, look, {-100.0f, 0.0f, 500.0f}, &px, &py);
    ASSERT_TRUE(px >= 0 && px < 640 && py >= 0 && py < 480);
    const Stg34Rgb floor = Stg34Channels(Pixel(landOnly, px, py));
    EXPECT_GT(floor.g, floor.r + 60) << std::hex << Pixel(landOnly, px, py);
    EXPECT_GT(floor.b, floor.r + 50) << std::hex << Pixel(landOnly, px, py);
    // The first block's face towards the camera.
    ProjectWorldPoint(eye, look,
                      {0.0f, fixture::kStage34BlockHeight / 2, fixture::kStage34BlockZ + fixture::kStage34BlockHalf},
                      &px, &py);
    ASSERT_TRUE(px >= 0 && px < 640 && py >= 0 && py < 480);
    const Stg34Rgb block = Stg34Channels(Pixel(landOnly, px, py));
    EXPECT_GT(block.r, block.g + 40) << std::hex << Pixel(landOnly, px, py);
    EXPECT_GT(block.r, block.b + 80) << std::hex << Pixel(landOnly, px, py);
    // The window: its text's box differs from the land there in many pixels,
    // and the two pictures agree away from it.
    ASSERT_GT(boxW, 0);
    ASSERT_GT(boxH, 0);
    int changedInside = 0, changedOutside = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            const bool inside = x >= boxX && x < boxX + boxW && y >= boxY && y < boxY + boxH;
            const bool margin = x >= boxX - 24 && x < boxX + boxW + 24 && y >= boxY - 24 && y < boxY + boxH + 24;
            const bool changed = Pixel(withWindow, x, y) != Pixel(landOnly, x, y);
            if (inside && changed) ++changedInside;
            if (!margin && changed) ++changedOutside;
        }
    EXPECT_GT(changedInside, boxW * boxH / 4);
    EXPECT_EQ(changedOutside, 0);
    // The letters themselves are white over the land: the window is not hidden
    // by the depth the land leaves behind, nor drawn over by the land.
    int whiteInside = 0;
    for (int y = boxY; y < boxY + boxH; ++y)
        for (int x = boxX; x < boxX + boxW; ++x) {
            const Stg34Rgb c = Stg34Channels(Pixel(withWindow, x, y));
            if (c.r > 235 && c.g > 235 && c.b > 235) ++whiteInside;
        }
    EXPECT_GT(whiteInside, 40);

    EndStageSession();
    UnloadStageMode();
    ResetStageSession();
    FreeAllTasks();
    for (int frame = 0; frame < 10; ++frame) SweepDeferredFree(0);
    for (const void* b : initBlocks) {
        if (b == nullptr) continue;
        EXPECT_FALSE(IsLiveGameBlock(static_cast<const uint8_t*>(b) - 4));
    }
    SweepDeferredFree(1);
    EXPECT_EQ(GameBlocksHeld(), 0u);
    EXPECT_EQ(CommonObjectHooks[kHookRingLoss], nullptr);
    EXPECT_EQ(CommonObjectHooks[kHookItemPanel], nullptr);
    EXPECT_EQ(CharacterMotionTable[200].motion, nullptr);
    EXPECT_EQ(CharacterMotionTable[202].motion, nullptr);
    EXPECT_EQ(vxFogSettings.lock, 0);
    StopMessageSystem();
}

}  // namespace
