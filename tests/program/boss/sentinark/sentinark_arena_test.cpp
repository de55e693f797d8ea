// The guard-robot arenas over the sample tree: each runs 600 frames with its
// init steps in its own order, its object list (52, 46, 45 rows), its default
// lights, its sound table and its arena limit (the box and the round arena);
// the music is only stored while a mini event holds it; the flying robot's
// red tint pulses every 64 frames (pixels); the body shapes' levels switch
// between harmful and harmless.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "src/boss/sentinark/sentinark.h"
#include "src/boss/sentinark/grobo_quorravel.h"
#include "src/boss/sentinark/grobo_robot.h"
#include "src/boss/sentinark/grobo_tundrel.h"
#include "src/boss/sentinark/grobo_vorlesk.h"
#include "src/boss/common/boss_common.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/memory.h"
#include "src/kernel/mode.h"
#include "src/kernel/sequence.h"
#include "src/kernel/stage_session.h"
#include "src/kernel/task.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/object/objects.h"
#include "src/object/set.h"
#include "src/object/stage_lights.h"
#include "src/player/player.h"
#include "src/sound/adx.h"
#include "src/sound/sound.h"
#include "src/frontend/story.h"
#include "src/stagecommon/object_list.h"
#include "src/stagecommon/road_lights.h"
#include "tests/support/first_stage_module_scene.h"
#include "tests/support/model_scene.h"
#include "tests/support/stage_frame.h"

namespace {

struct SentinarkArenaCase {
    int32_t stage;
    const ModeDescriptor* mode;
    const char* descriptor;
    uint32_t rows;
    std::vector<int32_t> steps;
};

const std::vector<SentinarkArenaCase>& SentinarkArenaCases() {
    static const std::vector<SentinarkArenaCase> cases = {
        {60, &BossTundrelMode, "TUNDREL ", 52, {1, 2, 3, 4, 7, 8, 12, 9, 10, 11, 13, 5, 6, 15, 16}},
        {61, &BossVorleskMode, "BOSS0   ", 46, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}},
        {62, &BossQuorMode, "QUORRAV ", 45, {1, 2, 3, 4, 5, 6, 7, 9, 10, 12, 11, 13, 16, 17, 14, 15}},
    };
    return cases;
}

bool SentinarkSameLight(const StageLight& a, const StageLight& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

class SentinarkArenaTest : public stagetest::FirstStageModuleScene {
protected:
    void TearDown() override {
        MiniEventPending = 0;
        StoryNumber = 0;
        FirstStageModuleScene::TearDown();
    }
    bool Start(const SentinarkArenaCase& c) {
        WriteMessageSystemTables();
        return StartStageAsSession(c.stage, c.mode);
    }
};

TEST_F(SentinarkArenaTest, EachArenaRunsSixHundredFramesAfterItsInitSteps) {
    for (const SentinarkArenaCase& c : SentinarkArenaCases()) {
        SCOPED_TRACE(c.stage);
        ASSERT_TRUE(Start(c));
        EXPECT_EQ(std::string(CurrentMode->name, 8), c.descriptor);
        EXPECT_EQ(std::vector<int32_t>(SentinarkInitLog, SentinarkInitLog + SentinarkInitLogCount), c.steps);
        ASSERT_NE(SetObjectList, nullptr);
        EXPECT_EQ(SetObjectList->count, c.rows);
        for (uint32_t i = 0; i < SetObjectList->count; ++i) EXPECT_EQ(SetObjectList->rows[i].level, 2) << i;
        ASSERT_NE(CurrentLandTable, nullptr);
        ASSERT_NE(StageModeTask, nullptr);
        // The mode task's first frame runs the exec-setup.
        stagetest::StageFrames(1);
        ASSERT_NE(StageModeTask, nullptr);
        EXPECT_EQ(StageModeTask->exec, c.stage == 60 ? &RoundArenaExec : &BoxArenaExec);
        EXPECT_EQ(StageModeTask->display3, c.stage == 62 ? &DisplayQuorArenaTint : nullptr);
        {
            stagetest::UndrawnFrames undrawn;
            stagetest::StageFrames(600);
        }
        // The player stays inside the arena all the while.
        ASSERT_NE(PlayerObjectWorks[0], nullptr);
        const VxVector p = PlayerObjectWorks[0]->pos;
        if (c.stage == 60) EXPECT_LE(std::sqrt(p.x * p.x + p.z * p.z), 120.001f);
        else EXPECT_TRUE(std::fabs(p.x) <= 200.0f && std::fabs(p.z) <= 175.0f);
        EXPECT_EQ(SentinarkArenaNow, c.stage - 60);
        UnloadStage();
        EXPECT_EQ(SentinarkArenaNow, -1);
        EXPECT_EQ(LandManagerTask, nullptr);
    }
}

// The sample tree carries each robot's tree, model points and motion table:
// every arena's first frame makes its robot with them, and unloading the
// stage frees it.
TEST_F(SentinarkArenaTest, EachArenaOfTheSampleTreeMakesItsRobotWithItsTree) {
    Task** const slots[3] = {&BossTundrelTask, &BossVorleskTask, &BossQuorravelTask};
    for (const SentinarkArenaCase& c : SentinarkArenaCases()) {
        SCOPED_TRACE(c.stage);
        ASSERT_TRUE(Start(c));
        stagetest::StageFrames(1);
        Task* robot = *slots[c.stage - 60];
        ASSERT_NE(robot, nullptr);
        BossWork* w = GroboBossWorkOf(robot);
        ASSERT_NE(w, nullptr);
        ASSERT_NE(w->motion, nullptr);
        EXPECT_NE(w->motion->table, nullptr);
        if (c.stage == 62) {
            EXPECT_NE(QuorravelWorkOf(robot), nullptr);
        } else {
            GroboRobotCore* core = GroboWalkerCore(robot);
            ASSERT_NE(core, nullptr);
            EXPECT_NE(core->data.tree, nullptr);
            EXPECT_NE(core->data.model, nullptr);
            EXPECT_NE(core->gunNode, nullptr);
        }
        UnloadStage();
        EXPECT_EQ(*slots[c.stage - 60], nullptr);
    }
}

TEST_F(SentinarkArenaTest, TheListsOpenWithTheCommonRowsAndEndWithEachArenasOwn) {
    const ObjectList* lists[3] = {SentinarkObjectList(0), SentinarkObjectList(1), SentinarkObjectList(2)};
    for (const ObjectList* l : lists) ASSERT_NE(l, nullptr);
    EXPECT_EQ(lists[0]->count, 52u);
    EXPECT_EQ(lists[1]->count, 46u);
    EXPECT_EQ(lists[2]->count, 45u);
    const char* const common[] = {
        "SAMPLE S",  "SAMPLE M", "SAMPLE L", "SAMPLESW", "LIGHT SW",  "MODMOD",   "RING",    "RINGLINE",   "RINGCIRC",
        "SPRINGA",   "SPRINGB",  "3SPRING",  "KASOKU",   "SAVEPOINT", "SWITCH",   "ITEMBOX", "ITEMBOXAIR", "BALLOON",
        "IRONBALL2", "BIGJUMP",  "ROCKETK",  "MISSSILE", "BUNCHIN",   "POMUPIPE", "ORI",     "CONTWOOD",   "CONTIRON",
        "SKULL",     "UDREEL",   "GOALRING", "GEMSTONE", "DYNAMITE",  "LEVUPDAI"};
    for (const ObjectList* l : lists) {
        for (int i = 0; i < 33; ++i) EXPECT_STREQ(l->rows[i].name, common[i]) << i;
        EXPECT_STREQ(l->rows[41].name, "SOAP SW");
        EXPECT_STREQ(l->rows[42].name, "STOPLSD");
        EXPECT_STREQ(l->rows[43].name, "EFFOBJ0");
        for (uint32_t i = 0; i < l->count; ++i) EXPECT_EQ(l->rows[i].level, 2);
    }
    EXPECT_STREQ(lists[1]->rows[44].name, "MSGER");
    EXPECT_STREQ(lists[1]->rows[45].name, "DMYOBJ");
    EXPECT_STREQ(lists[2]->rows[44].name, "MSGER");
    // Tundrel's stage-17 props: work flags 2, flags 1 and stage 17's ranges
    // (800, 1000, 900, 800, 800, 900, 1200 squared); the message row as ever.
    struct Prop {
        const char* name;
        float range;
    };
    const Prop props[8] = {{"SB_S", 800}, {"CARKAZ", 1000}, {"GLIGHT2", 900}, {"ROBJ", 800},
                           {"MSGER", 0},  {"GLIGHT", 800},  {"TREEST", 900},  {"SIGNBOARDS", 1200}};
    for (int i = 0; i < 8; ++i) {
        const ObjectListRow& row = lists[0]->rows[44 + i];
        SCOPED_TRACE(props[i].name);
        EXPECT_STREQ(row.name, props[i].name);
        if (props[i].range == 0) continue;
        EXPECT_EQ(row.workFlags, 2);
        EXPECT_EQ(row.flags, 1);
        EXPECT_EQ(row.rangeSquared, props[i].range * props[i].range);
    }
    EXPECT_EQ(lists[0]->rows[46].load, &ObjectGLight2);
    EXPECT_EQ(lists[0]->rows[49].load, &ObjectGLight17);
    EXPECT_EQ(SentinarkObjectList(3), nullptr);
}

TEST_F(SentinarkArenaTest, TheDefaultLightsTakeTheirSlotsBeforeTheLightFile) {
    // Light files of one record: the file replaces slot 0 only, the defaults
    // stay in the slots after it (Quorravel reads no light file).
    const fixture::LightRecordSpec own{{1.0f, 0.0f, 0.0f}, 0.25f, 0.75f, {0.0f, 1.0f, 0.0f}};
    for (const char* name : {"stg60_light.bin", "stg61_light.bin"})
        tree_->Write(std::string("resource/gd_PC/") + name, fixture::LightFileBytes({own}));
    const StageLight fromFile = {{1.0f, 0.0f, 0.0f}, 0.25f, 0.75f, {0.0f, 1.0f, 0.0f}};
    const StageLight a = {{0.0f, 0.707f, 0.707f}, 0.5f, 1.0f, {1.0f, 1.0f, 1.0f}};
    const StageLight b = {{0.0f, 0.707f, 0.707f}, 0.2f, 0.5f, {0.5f, 0.5f, 0.5f}};
    const StageLight cl = {{0.0f, 0.707f, 0.707f}, 1.0f, 0.0f, {1.0f, 0.0f, 0.0f}};
    for (const SentinarkArenaCase& c : SentinarkArenaCases()) {
        SCOPED_TRACE(c.stage);
        ClearStageLightTables();
        ASSERT_TRUE(Start(c));
        const int third = c.stage == 60 ? 8 : 3;
        EXPECT_TRUE(SentinarkSameLight(StageLights[0], c.stage == 62 ? a : fromFile));
        EXPECT_TRUE(SentinarkSameLight(StageLights[1], b));
        EXPECT_TRUE(SentinarkSameLight(StageLights[2], a));
        EXPECT_TRUE(SentinarkSameLight(StageLights[third], a));
        EXPECT_TRUE(SentinarkSameLight(StageLights[4], cl));
        // Tundrel leaves slot 3 alone, the others slot 8.
        EXPECT_FALSE(SentinarkSameLight(StageLights[c.stage == 60 ? 3 : 8], a));
        EXPECT_EQ(StageLightIndexes.defaultIndex, 0);
        EXPECT_EQ(StageLightIndexes.player[0], 0);
        EXPECT_EQ(StageLightIndexes.player[1], 0);
        EXPECT_EQ(StageLightIndexes.objectIndex, 2);
        UnloadStage();
    }
}

TEST_F(SentinarkArenaTest, TheSoundTableHasTwentyRowsOfSlotFive) {
    const SeTable* t = SentinarkSeTable();
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->count, 20u);
    for (int n = 0; n < 20; ++n) {
        SCOPED_TRACE(n);
        const SeEntry& e = t->rows[n];
        EXPECT_EQ(e.slot, 5);
        EXPECT_EQ(e.cue, n);
        EXPECT_EQ(e.flags, 0);
        EXPECT_EQ(e.priority, n == 4 ? 2 : 0);
        const uint16_t range = (n >= 4 && n <= 6) ? 1600 : (n >= 9 && n <= 11) ? 800 : 0;
        EXPECT_EQ(e.range, range);
    }
}

TEST_F(SentinarkArenaTest, TheModeTaskKeepsPlayerZeroInsideTheArena) {
    struct Move {
        int32_t stage;
        VxVector from, to;
    };
    // (120, 0, 5) is 120.104 from the centre: onto the circle at 120 along it.
    const float k = 120.0f / std::sqrt(120.0f * 120.0f + 25.0f);
    const Move moves[] = {
        {61, {250.0f, 3.0f, -190.0f}, {200.0f, 3.0f, -175.0f}},
        {62, {250.0f, 3.0f, -190.0f}, {200.0f, 3.0f, -175.0f}},
        {61, {-230.0f, 7.0f, 180.0f}, {-200.0f, 7.0f, 175.0f}},
        {62, {150.0f, 0.0f, -100.0f}, {150.0f, 0.0f, -100.0f}},
        {60, {0.0f, 0.0f, 130.0f}, {0.0f, 0.0f, 120.0f}},
        {60, {120.0f, 0.0f, 5.0f}, {120.0f * k, 0.0f, 5.0f * k}},
        {60, {50.0f, 0.0f, -60.0f}, {50.0f, 0.0f, -60.0f}},
    };
    for (const Move& m : moves) {
        SCOPED_TRACE(testing::Message() << m.stage << " (" << m.from.x << ", " << m.from.z << ")");
        ASSERT_TRUE(Start(SentinarkArenaCases()[size_t(m.stage - 60)]));
        stagetest::StageFrames(1);
        ASSERT_NE(StageModeTask, nullptr);
        ASSERT_NE(PlayerObjectWorks[0], nullptr);
        PlayerObjectWorks[0]->pos = m.from;
        StageModeTask->exec(StageModeTask);
        const VxVector p = PlayerObjectWorks[0]->pos;
        EXPECT_NEAR(p.x, m.to.x, 1e-3f);
        EXPECT_EQ(p.y, m.to.y);
        EXPECT_NEAR(p.z, m.to.z, 1e-3f);
        UnloadStage();
    }
}

TEST_F(SentinarkArenaTest, TheRoundArenaNormalisesInThreeDimensions) {
    // Above the floor the 3D length is used: (0, 90, 160) goes to z = 120 x
    // 160 / sqrt(90^2 + 160^2), inside the circle.
    ObjectWork player{};
    player.pos = {0.0f, 90.0f, 160.0f};
    ClampPlayerToRoundArena(&player);
    EXPECT_EQ(player.pos.y, 90.0f);
    EXPECT_NEAR(player.pos.z, 120.0f * 160.0f / std::sqrt(90.0f * 90.0f + 160.0f * 160.0f), 1e-3f);
    ClampPlayerToRoundArena(nullptr);
    ClampPlayerToBoxArena(nullptr);
}

TEST_F(SentinarkArenaTest, WithAMiniEventPendingTheMusicIsOnlyStored) {
    SoundOffFlag = 0;
    BgmEnabled = 1;
    ObjectWork player{};
    PlayerObjectWorks[0] = &player;
    for (bool pending : {false, true}) {
        SCOPED_TRACE(pending);
        CreateAdxTask();
        ASSERT_NE(GetAdxTaskWork(), nullptr);
        SetBgm("");
        // Stage 19 has a mini event for the hero (character 0).
        StoryNumber = pending ? 1 : 0;
        MiniEventPending = pending ? 1 : 0;
        CurrentStage = 19;
        ASSERT_EQ(IsMiniEventPending(), pending ? 1 : 0);
        ResetSoundCallRecord();
        InitBossVorleskStage();
        std::vector<std::string> music;
        for (const std::string& call : SoundCallSequence())
            if (call == "FadeInBgm" || call == "RequestBgm" || call == "PlayBgm") music.push_back(call);
        if (pending) {
            EXPECT_EQ(music, (std::vector<std::string>{"FadeInBgm", "RequestBgm"}));
            EXPECT_EQ(RequestedBgmName(), "boss_01.adx");
            EXPECT_EQ(CurrentBgmName(), "");
        } else {
            EXPECT_EQ(music, (std::vector<std::string>{"FadeInBgm", "RequestBgm", "PlayBgm"}));
            EXPECT_EQ(CurrentBgmName(), "boss_01.adx");
        }
        FreeBossVorleskStage();
        FreeAllTasks();
        SweepDeferredFree(1);
    }
    PlayerObjectWorks[0] = nullptr;
}

TEST_F(SentinarkArenaTest, TheBodyShapesSwitchBetweenHarmfulAndHarmless) {
    Task* robot = CreateTaskWithWorks(kTaskWorkObject, 2, &EmptyFunction, "SentinarkShapes");
    ASSERT_NE(robot, nullptr);
    // Strength bytes with damage classes in the top bits, which stay (bit 4,
    // the damage of the last pass, is the collision pass's).
    CollisionShape shapes[3] = {};
    shapes[0].strength = 0xA1;
    shapes[1].strength = 0x62;
    shapes[2].strength = 0x0F;
    ASSERT_EQ(CollisionInit(robot, shapes, 3, 3), 1);
    MakeRobotBodyHarmless(robot);
    const CollisionShape* s = robot->objectWork->collision->shapes;
    EXPECT_EQ(s[0].strength, 0xAC);
    EXPECT_EQ(s[1].strength, 0x6C);
    EXPECT_EQ(s[2].strength, 0x0C);
    // Each level masked to two bits.
    const uint8_t levels[3][2] = {{1, 0}, {3, 2}, {6, 5}};
    RestoreShapeLevels(robot, levels);
    EXPECT_EQ(s[0].strength, 0xA1);
    EXPECT_EQ(s[1].strength, 0x6B);
    EXPECT_EQ(s[2].strength, 0x06);
    FreeTask(robot);
}

TEST_F(SentinarkArenaTest, PlacingAfterALossWaitsForTheLoss) {
    Task* robot = CreateTaskWithWorks(kTaskWorkObject, 2, &EmptyFunction, "SentinarkPlace");
    ASSERT_NE(robot, nullptr);
    robot->objectWork->pos = {10.0f, 2.0f, 3.0f};
    robot->objectWork->ang.y = 0x1234;
    const VxVector point = {-85.0f, 0.0f, 40.0f};
    StageResultBytes[0] = 0;
    EXPECT_EQ(PlaceRobotAfterLoss(robot, &point), 0);
    EXPECT_EQ(robot->objectWork->pos.x, 10.0f);
    EXPECT_EQ(robot->objectWork->ang.y, 0x1234);
    // Cleared is no loss either.
    StageResultBytes[0] = 1;
    StageEnded = 1;
    EXPECT_EQ(PlaceRobotAfterLoss(robot, &point), 0);
    EXPECT_EQ(robot->objectWork->pos.x, 10.0f);
    // Lost: the robot stands at the point.
    StageEnded = 0;
    EXPECT_EQ(PlaceRobotAfterLoss(robot, &point), 1);
    EXPECT_EQ(robot->objectWork->pos.x, -85.0f);
    EXPECT_EQ(robot->objectWork->pos.z, 40.0f);
    StageResultBytes[0] = 0;
    FreeTask(robot);
}

// ---- The flying robot's tint, by pixels

class SentinarkTintTest : public modeltest::ModelScene {
protected:
    uint32_t TintAt(uint32_t frame) {
        vxBeginFrame();
        ClearFrame();
        SessionLogicSteps = frame;
        DisplayQuorArenaTint(nullptr);
        return Pixel(Frame(), 320, 240) & 0x00FFFFFFu;
    }
};

int SentinarkChannel(uint32_t rgb, int shift) { return int((rgb >> shift) & 0xFFu); }

TEST_F(SentinarkTintTest, TheTintPulsesRedEverySixtyFourFrames) {
    // Over black the tint shows as its colour times its alpha: 0x30FF0000 at
    // |sin| = 1 (frames 32, 96: angle 0x4000, 0xC000) gives red 48; 0x0EFF3010
    // at sin 0 (frames 0, 64) red 14, green 48 x 14 / 255 = 2.6, blue 0.9.
    for (uint32_t f : {32u, 96u, 160u}) {
        const uint32_t c = TintAt(f);
        EXPECT_NEAR(SentinarkChannel(c, 16), 48, 2) << f;
        EXPECT_LE(SentinarkChannel(c, 8), 1) << f;
        EXPECT_LE(SentinarkChannel(c, 0), 1) << f;
    }
    for (uint32_t f : {0u, 64u, 128u}) {
        const uint32_t c = TintAt(f);
        EXPECT_NEAR(SentinarkChannel(c, 16), 14, 2) << f;
        EXPECT_NEAR(SentinarkChannel(c, 8), 3, 2) << f;
        EXPECT_LE(SentinarkChannel(c, 0), 2) << f;
    }
    // Half way between (frame 16, |sin| = 0.7071): the alpha 0x30 + (0x0E - 0x30)
    // x 0.2929 = 38 gives red about 38.
    EXPECT_NEAR(SentinarkChannel(TintAt(16), 16), 38, 3);
    EXPECT_EQ(TintAt(16), TintAt(80));
}

}  // namespace
