// Stage 8's module over the sample tree: the init and free steps in their
// order, 600 frames of one and two players (the clear colour every frame, the
// probe height, the hook slots, one breath a player), the object list and the
// effect table, the colour switches as radio buttons, the hint voices, the
// height miss, the fog records chosen by the background, the two-player land
// rule and its undoing, the refusal without the land table and a stage
// without its stage data.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/win_debug.h"
#include "port/qtx_datadll.h"
#include "port/vx_view.h"
#include "src/camera/camera.h"
#include "src/figure/brakkon/hunt_manager.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/memory.h"
#include "src/kernel/mode.h"
#include "src/kernel/particlecore.h"
#include "src/kernel/sequence.h"
#include "src/kernel/stage_session.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "src/land/land.h"
#include "src/object/ef_fog.h"
#include "src/object/ef_ground.h"
#include "src/object/o_gemstone.h"
#include "src/object/o_switch.h"
#include "src/object/objects.h"
#include "src/object/set.h"
#include "src/object/stage_messages.h"
#include "src/player/player.h"
#include "src/player/player_flags.h"
#include "src/player/player_input.h"
#include "src/player/player_miss.h"
#include "src/player/score.h"
#include "src/sound/sound.h"
#include "src/stagecommon/object_list.h"
#include "src/stagecommon/stage_skeleton.h"
#include "src/stg08/cash_box.h"
#include "src/stg08/container.h"
#include "src/stg08/gas_tank.h"
#include "src/stg08/money.h"
#include "src/stg08/security_laser.h"
#include "src/stg08/stg08.h"
#include "src/stg08/stg08_data.h"
#include "src/stg08/zones.h"
#include "tests/support/debug_lines.h"
#include "tests/support/first_stage_module_scene.h"
#include "tests/support/height_miss.h"
#include "tests/support/level_tasks.h"
#include "tests/support/sample_scene.h"
#include "tests/support/stage_exit.h"
#include "tests/support/stage_frame.h"
#include "tools/fixture/pe_writer.h"
#include "tools/fixture/sample_stage8.h"
#include "tools/fixture/stage_files_writer.h"

namespace {

using stagetest::CountTasks;

void Stg08ModuleOtherHook() {}

class Stg08ModuleTest : public stagetest::FirstStageModuleScene {
protected:
    void SetUp() override {
        FirstStageModuleScene::SetUp();
        Stg08SwitchColour = 0;
    }
    void TearDown() override {
        Stg08SwitchColour = 0;
        FirstStageModuleScene::TearDown();
    }

    // Stage 8 loaded, initialised and started as the session does, the hero
    // as player 0 (and player 1 in two-player play).
    bool StartStage(bool twoPlayer = false) { return StartStageAsSession(8, &Stg08Mode, twoPlayer); }
    // The tree's data module written again from stage 8's writer alone.
    void RewriteDataModule(const fixture::Stage8Leave& leave) {
        RewriteDataModuleWith(fixture::WriteSampleStage8, leave);
    }
    // The data module's land table entries' attribute words, in order.
    static std::vector<uint32_t> LandAttributes() {
        std::vector<uint32_t> out;
        const auto* table = static_cast<const LandTable*>(QTX_GetDataDllSymbol("objLandTable0008"));
        if (table == nullptr) return out;
        for (int i = 0; i < table->entryCount; ++i) out.push_back(table->entries.get()[i].attributes);
        return out;
    }
};

// ---- The steps

// The init runs the frame's steps 1 to 18 in order, each said under its name;
// the free its steps 1 to 10. The stage's messages, hint-box texts, hint key
// table and piece paths are there while it runs and gone after; the
// background task is the stage's; the probe height is 50 while the stage runs
// and 150 after it.
TEST_F(Stg08ModuleTest, InitAndFreeRunTheirStepsInOrder) {
    ASSERT_EQ(ParticleLightHeightMargin, 150.0f);
    WriteMessageSystemTables();
    ASSERT_TRUE(StartStage());
    stagetest::ExpectStepsSaidInOrder("stg08", true);
    EXPECT_EQ(SoundCallCount("FadeInBgm"), 1);
    EXPECT_NE(StageMessageTable, nullptr);
    EXPECT_NE(HintBoxMessageTable, nullptr);
    ASSERT_NE(HuntHintRows, nullptr);
    EXPECT_EQ(HuntHintRowCount, 8);
    ASSERT_NE(HuntPiecePaths, nullptr);
    EXPECT_EQ(HuntPiecePaths->count, 8);
    EXPECT_EQ(CountTasks(1, "BgExec"), 1);
    EXPECT_EQ(Stg08BgTask, stagetest::FindTask(1, "BgExec"));
    EXPECT_EQ(ParticleLightHeightMargin, 50.0f);
    EXPECT_EQ(LandHeightLights, 1);
    // The fog read and held off.
    EXPECT_EQ(vxFogSettings.enable, 0);
    EXPECT_EQ(Stg08FogA()->colour & 0xFFFFFFu, fixture::kStage8FogAColour);
    EXPECT_EQ(Stg08FogB()->colour & 0xFFFFFFu, fixture::kStage8FogBColour);

    StageStepLog().clear();
    stagetest::DebugLines.clear();
    EndStage();
    stagetest::ExpectStepsSaidInOrder("stg08", false);
    EXPECT_EQ(StageMessageTable, nullptr);
    EXPECT_EQ(HintBoxMessageTable, nullptr);
    EXPECT_EQ(HuntHintRows, nullptr);
    EXPECT_EQ(Stg08BgTask, nullptr);
    EXPECT_EQ(ParticleLightHeightMargin, 150.0f);
}

// 600 frames of one player and of two: the clear colour (0x5A, 0x82, 0x82)
// is the stage's from the init on and every frame after (the background's
// exec, tested below, sets it each frame it runs); the probe height stays 50; only the hook slots 0, 2,
// 3 and 4 are filled (with the common routines), and the free empties them;
// each player has one breath task.
TEST_F(Stg08ModuleTest, SixHundredFramesKeepTheClearColourHooksAndBreath) {
    for (const bool two : {false, true}) {
        SCOPED_TRACE(two ? "two players" : "one player");
        ClearColour = 0xFF000000u;
        ASSERT_TRUE(StartStage(two));
        EXPECT_EQ(ClearColour, 0x005A8282u);
        int wrongColour = 0;
        {
            stagetest::UndrawnFrames undrawn;
            for (int f = 0; f < 600; ++f) {
                stagetest::StageFrame();
                if (ClearColour != 0x005A8282u) ++wrongColour;
            }
        }
        EXPECT_EQ(wrongColour, 0);
        EXPECT_EQ(ParticleLightHeightMargin, 50.0f);
        for (int slot = 0; slot < kCommonObjectHookCount; ++slot) {
            SCOPED_TRACE(slot);
            if (slot == 0 || (slot >= 2 && slot <= 4))
                EXPECT_EQ(CommonObjectHooks[slot], CommonObjectHookDefaults[slot]);
            else EXPECT_EQ(CommonObjectHooks[slot], nullptr);
        }
        EXPECT_EQ(CountTasks(1, "WhiteBreathExec"), two ? 2 : 1);
        EXPECT_NE(GroundEffectTasks[kGroundWhiteBreath][0], nullptr);
        EXPECT_EQ(GroundEffectTasks[kGroundWhiteBreath][1] != nullptr, two);
        EndStage();
        for (int slot = 0; slot < kCommonObjectHookCount; ++slot) EXPECT_EQ(CommonObjectHooks[slot], nullptr) << slot;
        EXPECT_EQ(ParticleLightHeightMargin, 150.0f);
    }
}

// A routine another module put in slot 2 stays, through the init and the
// free; slot 1 is never touched.
TEST_F(Stg08ModuleTest, TheInitFillsOnlyItsEmptyHookSlots) {
    const auto other = reinterpret_cast<CommonObjectHook>(&Stg08ModuleOtherHook);
    CommonObjectHooks[1] = other;
    CommonObjectHooks[2] = other;
    ASSERT_TRUE(StartStage());
    EXPECT_EQ(CommonObjectHooks[0], CommonObjectHookDefaults[0]);
    EXPECT_EQ(CommonObjectHooks[1], other);
    EXPECT_EQ(CommonObjectHooks[2], other);
    EXPECT_EQ(CommonObjectHooks[3], CommonObjectHookDefaults[3]);
    EXPECT_EQ(CommonObjectHooks[4], CommonObjectHookDefaults[4]);
    EndStage();
    for (int slot = 0; slot < kCommonObjectHookCount; ++slot)
        EXPECT_EQ(CommonObjectHooks[slot], slot == 1 || slot == 2 ? other : nullptr) << slot;
}

// ---- The object list, the effect table

// 85 rows at level 2 with the stage's names (trailing blanks kept), work
// flags, row flags and ranges; the stage's own objects take this folder's
// loaders, "REDLAMP" only keeps to its range, the others the common loaders.
TEST(Stg08ModuleListTest, TheRowsCarryTheStagesNamesFlagsAndRanges) {
    const char* const names[85] = {
        "RING   ",
        "RING_LINEAR",
        "RING_CIRCLE",
        "SPRA   ",
        "SPRB   ",
        "3SPRING",
        "BIGJUMP   ",
        "KASOKU ",
        "SAVEPOINT",
        "SWITCH   ",
        "ITEMBOX   ",
        "ITEMBOXAIR   ",
        "ITEMBOXBALLOON",
        "LEVUPDAI",
        "GOALRING",
        "GEMSTONE",
        "UDREEL",
        "ORI",
        "DYNAMITE",
        "CONTWOOD",
        "CONTIRON",
        "ROCKET   ",
        "ROCKETMISSSILE",
        "SCHBOX",
        "HINTBOX",
        "MSGER",
        "SSS",
        "SOLIDBOX",
        "DMYOBJ",
        "SOAP SW",
        "SKULL",
        "PSKULL",
        "POMUPIPE",
        "MINIMAL",
        "WSMMLS",
        "CONTPOMU",
        "STOPLSD",
        "BRKDAI",
        "VAZEDID",
        "KDWARPHOLE",
        "KDDOOR",
        "KDITEMBOX",
        "KDDRNGL",
        "KDDRNGC",
        "KDSPRING",
        "KDSPRINGB",
        "SPHERE",
        "CCYL",
        "CCUBE",
        "CWALL",
        "CCIRCLE",
        "MODMOD ",
        "EFFOBJ0",
        "EFLENSF0",
        "BUNCHIN",
        "IRONBALL2",
        "E DOSK",
        "E OLB",
        "E UZ",
        "E VIRLA",
        "PANELAREA",
        "LAZER",
        "TANK",
        "BOMBE",
        "CASHBOX",
        "FUN",
        "WIND",
        "REDLAMP",
        "LIGHT",
        "CONT",
        "PIC",
        "FOGSW",
        "MONEY",
        "MOX THE CAT",
        "LINKLINK",
        "E PATH",
        "E GOLD",
        "DOBJF",
        "WIND2",
        "SG_ITEMBOX",
        "SG_RING",
        "SG_SPRA",
        "SG_SPRB",
        "SG_SEARCHBOX",
        "STAGE",
    };
    struct Rule {
        std::vector<int> rows;
        uint16_t flags;
        float range;
    } const rules[] = {
        {{1, 2, 42, 43}, 0x0021, 90000},
        {{10, 11, 12, 41}, 0x0031, 90000},
        {{15}, 0x0085, 90000},
        {{39, 56, 57, 58, 59, 64, 73}, 0x0005, 90000},
        {{75}, 0x0005, 1000000},
        {{76}, 0x0005, 40000},
        {{53}, 0x0002, 90000},
        {{16, 19, 20, 27, 35, 54, 71}, 0x0001, 360000},
        {{17, 23, 65}, 0x0001, 250000},
        {{25}, 0x0001, 62500},
        {{31, 67, 68}, 0x0001, 40000},
        {{37, 62, 69}, 0x0001, 640000},
        {{60, 66, 77, 78, 84}, 0x0001, 1000000},
        {{61}, 0x0001, 1440000},
    };
    const std::vector<std::string> workThree = {"MSGER", "SSS", "PSKULL", "PIC"};
    const std::vector<std::string> workSix = {"BIGJUMP   ", "ROCKET   ", "ROCKETMISSSILE", "BRKDAI",
                                              "VAZEDID",    "KDDOOR",    "BUNCHIN",        "CASHBOX",
                                              "CONT",       "DOBJF",     "STAGE"};
    const ObjectList* list = Stg08ObjectList();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count, 85u);
    for (int i = 0; i < 85; ++i) {
        const ObjectListRow& row = list->rows[i];
        SCOPED_TRACE(std::to_string(i) + " " + names[i]);
        ASSERT_NE(row.name, nullptr);
        EXPECT_STREQ(row.name, names[i]);
        EXPECT_EQ(row.level, 2);
        EXPECT_NE(row.load, nullptr);
        uint16_t flags = 0x0001;
        float range = 90000;
        for (const Rule& r : rules)
            for (int at : r.rows)
                if (at == i) flags = r.flags, range = r.range;
        EXPECT_EQ(row.flags, flags);
        EXPECT_EQ(row.rangeSquared, range);
        uint8_t work = 2;
        if (std::string(names[i]) == "SAVEPOINT") work = 14;
        for (const std::string& n : workThree)
            if (n == names[i]) work = 3;
        for (const std::string& n : workSix)
            if (n == names[i]) work = 6;
        EXPECT_EQ(row.workFlags, work);
    }
    struct Own {
        int row;
        TaskCallback load;
    } const own[] = {{60, PanelAreaLoad}, {61, LazerLoad}, {62, TankLoad},  {63, BombeLoad},
                     {64, CashboxLoad},   {65, FunLoad},   {66, WindLoad},  {67, PlaceholderObjectExec},
                     {68, LightLoad},     {69, ContLoad},  {70, PicLoad},   {71, FogSwitchLoad},
                     {72, MoneyLoad},     {77, DobjfLoad}, {78, Wind2Load}, {84, StagePlatformLoad}};
    for (const Own& o : own) EXPECT_EQ(list->rows[o.row].load, o.load) << o.row;
    // Common objects by their names without the trailing blanks.
    const std::pair<int, const char*> common[] = {{0, "RING"},    {9, "SWITCH"},  {14, "GOALRING"},
                                                  {56, "E DOSK"}, {75, "E PATH"}, {80, "SG_RING"}};
    for (const auto& [row, name] : common) EXPECT_EQ(list->rows[row].load, FindObjectLoadFunction(name)) << row;
}

// The effect table: 0x00 cue 0 of slot 5, 0x01-0x03 cues 1-3 of slot 5, 0x04
// cue 51 of slot 5, 0x05 cue 0 and 0x06 cue 1 of slot 6, at the default range.
TEST(Stg08ModuleListTest, TheEffectTableHoldsSevenRows) {
    const SeTable* table = Stg08SeTable();
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->count, 7u);
    const int slots[7] = {5, 5, 5, 5, 5, 6, 6};
    const int cues[7] = {0, 1, 2, 3, 51, 0, 1};
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(table->rows[i].slot, slots[i]);
        EXPECT_EQ(table->rows[i].cue, cues[i]);
        EXPECT_EQ(table->rows[i].range, 0);
    }
}

// ---- The colour switches

// Channels 1 to 3 are the switches of colours 0 to 2. The highest switch on
// other than the current colour's becomes the colour; then the colour's
// switch is on, the others off, all three marked changed. While the mode
// task's action byte is set the switches are left as they are.
TEST_F(Stg08ModuleTest, TheColourSwitchesAreRadioButtons) {
    ASSERT_TRUE(StartStage());
    stagetest::StageFrames(3);
    ASSERT_NE(StageModeTask, nullptr);
    ASSERT_NE(StageModeTask->objectWork, nullptr);
    struct Case {
        const char* what;
        int32_t colour;
        uint8_t on[3];
        int32_t want;
    } const cases[] = {
        {"the third pressed", 0, {1, 0, 1}, 2},
        {"the second and third in one frame", 0, {1, 1, 1}, 2},
        {"the first and second over the third", 2, {1, 1, 1}, 1},
        {"only the current one on", 1, {0, 1, 0}, 1},
        {"all off", 1, {0, 0, 0}, 1},
        {"the first pressed", 2, {1, 0, 0}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Stg08SwitchColour = c.colour;
        for (int i = 0; i < 3; ++i) SwitchChannelStates[i + 1] = c.on[i];
        stagetest::DebugLines.clear();
        Stg08Exec();
        EXPECT_EQ(Stg08SwitchColour, c.want);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(SwitchChannelStates[i + 1], i == c.want ? 3 : 2) << "switch " << i;
        EXPECT_EQ(stagetest::Said("stg08: colour " + std::to_string(c.want) + "\n"), c.want != c.colour ? 1 : 0);
    }
    // Held by the mode task's action byte.
    StageModeTask->objectWork->action = 1;
    Stg08SwitchColour = 0;
    SwitchChannelStates[1] = 0;
    SwitchChannelStates[2] = 0;
    SwitchChannelStates[3] = 1;
    Stg08Exec();
    EXPECT_EQ(Stg08SwitchColour, 0);
    EXPECT_EQ(SwitchChannelStates[1], 0);
    EXPECT_EQ(SwitchChannelStates[3], 1);
    StageModeTask->objectWork->action = 0;
    EndStage();
}

// The colour outlives the play: a new init keeps it, and the first frame
// shows it on its switch.
TEST_F(Stg08ModuleTest, TheColourIsKeptOverANewInit) {
    ASSERT_TRUE(StartStage());
    stagetest::StageFrames(2);
    SwitchChannelStates[3] = 1;
    Stg08Exec();
    ASSERT_EQ(Stg08SwitchColour, 2);
    EndStage();
    ASSERT_TRUE(StartStage());
    stagetest::StageFrames(2);
    EXPECT_EQ(Stg08SwitchColour, 2);
    EXPECT_EQ(SwitchChannelStates[3] & 1, 1);
    EXPECT_EQ(SwitchChannelStates[1] & 1, 0);
    EndStage();
}

// ---- The hint voices

// The voice due for the story state: only in one-player play outside
// missions and demos; 2019 at 0'00"10; while the stage is not cleared 2020 to
// 2023 at 1 to 4 minutes and 2024 at 4'55"00.
TEST_F(Stg08ModuleTest, TheHintVoicesFollowTheClock) {
    struct Case {
        uint8_t two, mission, demo, ended;
        uint8_t m, s, f;
        int32_t want;
    } const cases[] = {
        {0, 0, 0, 0, 0, 0, 10, 2019}, {0, 0, 0, 1, 0, 0, 10, 2019}, {0, 0, 0, 0, 0, 0, 9, -1},
        {0, 0, 0, 0, 1, 0, 0, 2020},  {0, 0, 0, 0, 2, 0, 0, 2021},  {0, 0, 0, 0, 3, 0, 0, 2022},
        {0, 0, 0, 0, 4, 0, 0, 2023},  {0, 0, 0, 0, 4, 55, 0, 2024}, {0, 0, 0, 0, 3, 55, 0, -1},
        {0, 0, 0, 0, 5, 0, 0, -1},    {0, 0, 0, 0, 1, 0, 1, -1},    {0, 0, 0, 1, 1, 0, 0, -1},
        {0, 0, 0, 1, 4, 55, 0, -1},   {1, 0, 0, 0, 0, 0, 10, -1},   {0, 1, 0, 0, 0, 0, 10, -1},
        {0, 0, 1, 0, 1, 0, 0, -1},
    };
    const StageCounters saved = LiveCounters;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.m) + "'" + std::to_string(c.s) + "\"" + std::to_string(c.f) +
                     (c.two ? " two" : "") + (c.mission ? " mission" : "") + (c.demo ? " demo" : "") +
                     (c.ended ? " ended" : ""));
        TwoPlayerMode = c.two;
        MissionNumber = c.mission;
        DemoMode = c.demo;
        StageEnded = c.ended;
        LiveCounters.minutes = c.m;
        LiveCounters.seconds = c.s;
        LiveCounters.frames = c.f;
        EXPECT_EQ(Stg08HintVoiceDue(), c.want);
    }
    LiveCounters = saved;
    TwoPlayerMode = MissionNumber = DemoMode = StageEnded = 0;
}

// The voice is asked once a play however many frames its moment lasts; a new
// play asks it again.
TEST_F(Stg08ModuleTest, AHintVoiceIsAskedOnceAPlay) {
    for (int play = 0; play < 2; ++play) {
        SCOPED_TRACE(play);
        ASSERT_TRUE(StartStage());
        LiveCounters.minutes = 0;
        LiveCounters.seconds = 0;
        LiveCounters.frames = 10;
        ResetSoundCallRecord();
        SetLastVoiceRequested(-1);
        for (int i = 0; i < 3; ++i) Stg08Exec();
        EXPECT_EQ(SoundCallCount("PlayVoice"), 1);
        EXPECT_EQ(LastVoiceRequested(), 2019);
        LiveCounters.minutes = 1;
        LiveCounters.frames = 0;
        Stg08Exec();
        Stg08Exec();
        EXPECT_EQ(SoundCallCount("PlayVoice"), 2);
        EXPECT_EQ(LastVoiceRequested(), 2020);
        EndStage();
    }
}

// ---- The height miss

// Below -1,100 a player misses (a miss task under the death-zone watcher);
// at -1,100 he does not; nor when already missing, nor while a miss runs;
// and a second frame below makes no second miss.
TEST_F(Stg08ModuleTest, APlayerBelowTheBuildingMissesOnce) {
    ASSERT_TRUE(StartStage());
    stagetest::StageFrames(5);
    ASSERT_NO_FATAL_FAILURE(stagetest::ExpectHeightMissCases(-1100.0f, -1100.5f, &Stg08Exec));
    // The miss runs: the next frames start none.
    Stg08Exec();
    Stg08Exec();
    EXPECT_EQ(stagetest::ChildCount(CurrentDeathZoneTask), 1);
    EndStage();
}

// ---- The background

// Each frame the background sets the clear colour and gives the fog manager
// fog A, or fog B while bit 0 of its next-action byte is set, with no blend;
// in the stage's first five frames it clears that byte. The fog task applies
// the record in its next run: the far distances of the two files.
TEST_F(Stg08ModuleTest, TheBackgroundChoosesTheFogByItsBit) {
    ASSERT_TRUE(StartStage());
    stagetest::StageFrames(8);
    ASSERT_NE(Stg08BgTask, nullptr);
    ASSERT_NE(FogWorkerTask, nullptr);
    ObjectWork* bg = Stg08BgTask->objectWork;
    ASSERT_NE(bg, nullptr);
    const uint32_t savedFrame = StageFrameCounter;
    struct Case {
        uint32_t frame;
        uint8_t next;
        bool fogB;
    } const cases[] = {{100, 0, false}, {100, 1, true}, {101, 3, true}, {102, 2, false}, {4, 1, false}, {5, 1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.frame) + " next " + std::to_string(c.next));
        StageFrameCounter = c.frame;
        bg->nextAction = c.next;
        FogControl.b = Stg08FogA();
        FogControl.blend = 0.5f;
        ClearColour = 0;
        Stg08BgExec(Stg08BgTask);
        EXPECT_EQ(ClearColour, 0x005A8282u);
        EXPECT_EQ(FogControl.a, c.fogB ? Stg08FogB() : Stg08FogA());
        EXPECT_EQ(FogControl.b, nullptr);
        EXPECT_EQ(FogControl.blend, 0.0f);
        if (c.frame < 5) EXPECT_EQ(bg->nextAction, 0);
        FogTaskExec(FogWorkerTask);
        EXPECT_EQ(vxFogSettings.end, c.fogB ? fixture::kStage8FogBFar : fixture::kStage8FogAFar);
    }
    StageFrameCounter = savedFrame;
    EndStage();
}

// ---- The two-player land

// The rule by height (the split at -210): an entry with a bit of 0x60000000
// is made solid below the split and not above; else, without bit 0x200, it is
// drawn below and not above; an entry with 0x200 alone keeps its word.
TEST(Stg08ModuleLandTest, TheTwoPlayerRuleSetsSolidOrDrawnByHeight) {
    struct Case {
        float y;
        uint32_t attributes;
        uint32_t want;
    } const cases[] = {
        {0.0f, 0x20000001u, 0x20000000u},    {-300.0f, 0x20000000u, 0x20000001u}, {-209.9f, 0x40000001u, 0x40000000u},
        {-210.0f, 0x60000000u, 0x60000001u}, {0.0f, 0x60000201u, 0x60000200u},    {0.0f, 0x80000000u, 0x00000000u},
        {-300.0f, 0x00000001u, 0x80000001u}, {-210.0f, 0x00000000u, 0x80000000u}, {0.0f, 0x80000200u, 0x80000200u},
        {-300.0f, 0x00000200u, 0x00000200u}, {500.0f, 0x80002001u, 0x00002001u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.y) + " " + std::to_string(c.attributes));
        LandEntry e{};
        e.centreY = c.y;
        e.attributes = c.attributes;
        EXPECT_EQ(Stg08TwoPlayerAttributes(e), c.want);
    }
}

// In two-player play the data module's own table is changed while the stage
// runs (the upper floor neither drawn nor solid, the lower as it was, the
// pillars with 0x200 untouched); the free gives the words back, so a
// one-player play that follows sees the table as the data module holds it.
TEST_F(Stg08ModuleTest, TheTwoPlayerLandIsUndoneByTheFree) {
    const std::vector<uint32_t> original = LandAttributes();
    const std::vector<uint32_t> want = {fixture::kStage8DrawnAttributes,  fixture::kStage8DrawnAttributes,
                                        fixture::kStage8PillarAttributes, fixture::kStage8PillarAttributes,
                                        fixture::kStage8SolidAttributes,  fixture::kStage8SolidAttributes};
    ASSERT_EQ(original, want);
    ASSERT_TRUE(StartStage(true));
    const std::vector<uint32_t> twoPlayer = {0u,
                                             fixture::kStage8DrawnAttributes,
                                             fixture::kStage8PillarAttributes,
                                             fixture::kStage8PillarAttributes,
                                             fixture::kStage8SolidAttributes & ~1u,
                                             fixture::kStage8SolidAttributes};
    EXPECT_EQ(LandAttributes(), twoPlayer);
    EndStage();
    EXPECT_EQ(LandAttributes(), original);
    ASSERT_TRUE(StartStage(false));
    EXPECT_EQ(LandAttributes(), original);
    EndStage();
}

// ---- The refusal, the stage without its data

// Without "objLandTable0008" the stage's row refuses the mode, said in the
// debug output, and nothing is built: the session goes back to the title.
TEST_F(Stg08ModuleTest, WithoutTheLandTableTheModeIsRefused) {
    ASSERT_NO_FATAL_FAILURE(ExpectModeRefusedWithout(
        fixture::WriteSampleStage8, fixture::Stage8Leave{.landTable = true}, 8, "stg08", "objLandTable0008"));
}

// Without the stage data the stage still builds and plays: the objects stand
// as plain shapes, and what is missing is said once however many frames
// run, over two plays.
TEST_F(Stg08ModuleTest, WithoutTheStageDataTheStageStillPlays) {
    ASSERT_NO_FATAL_FAILURE(RewriteDataModule({.stageData = true}));
    for (int play = 0; play < 2; ++play) {
        ASSERT_TRUE(StartStage());
        stagetest::StageFrames(10);
        EXPECT_EQ(StageStepLog().size(), 18u);
        EndStage();
        StageStepLog().clear();
    }
    EXPECT_EQ(stagetest::SaidContaining("stg08: the hint key table is not in the stage data"), 1);
    stagetest::ExpectPlainShapesSaidOnce(true);
}

}  // namespace
