// Stage 24's module over the sample tree's stage 24: the "stg24" row selects
// it; a 600-frame run frees cleanly and gives motion slot 86 back as it was;
// without the data module's records the stage runs with the land off, said
// once; the object list's rows; the manager's reactor within 1500 of its
// point; the story voices; and the force fields the exec applies.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/win_debug.h"
#include "port/vx_chunk.h"
#include "port/vx_motion.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/land/c_colli.h"
#include "src/kernel/game_flow.h"
#include "src/land/land.h"
#include "src/kernel/memory.h"
#include "src/kernel/mode.h"
#include "src/object/ef_fog.h"
#include "src/object/o_asioto.h"
#include "src/stagecommon/object_list.h"
#include "src/object/stage_lights.h"
#include "src/object/stage_messages.h"
#include "src/object/objects.h"
#include "src/kernel/particlecore.h"
#include "src/player/player.h"
#include "src/player/player_miss.h"
#include "src/player/playersub.h"
#include "src/player/score.h"
#include "src/object/set.h"
#include "src/sound/sound.h"
#include "src/stagecommon/stage_skeleton.h"
#include "src/stg24/stg24.h"
#include "src/stagecommon/capsule_bomb.h"
#include "src/stagecommon/ditch.h"
#include "src/stagecommon/laser_fence.h"
#include "src/stagecommon/station_shutter.h"
#include "src/stagecommon/security_cameras.h"
#include "src/stagecommon/sliding_container.h"
#include "src/stg24/lamps24.h"
#include "src/stg24/hatches.h"
#include "src/stg24/machine_wind.h"
#include "src/stg24/o_gun.h"
#include "src/stg24/o_reactor.h"
#include "src/stg24/o_tank.h"
#include "src/stg24/stg24_bg.h"
#include "src/kernel/task.h"
#include "src/kernel/vx_sortqueue.h"
#include "src/kernel/world_freeze.h"
#include "tests/support/land_scene.h"
#include "tests/support/debug_lines.h"
#include "tests/support/level_tasks.h"
#include "tests/support/stage_module_test.h"
#include "tools/fixture/sample_stage24.h"
#include "tools/fixture/stage_files_writer.h"
#include "tests/support/low_object.h"

namespace {

using stagetest::CountTasks;

VxTexTableEntry g_textureTable[kVxTextureTableSize];
VxTexInfo g_texturePool[kVxTextureTableSize];

using stagetest::CaptureDebugLine;
using stagetest::DebugLines;
using stagetest::SaidContaining;

void RingDefault() {}
void PanelDefault() {}

class Stg24Test : public stagetest::StageModuleTest {
protected:
    void SetUp() override {
        StageModuleTest::SetUp();
        vxInitTextureTable(g_textureTable);
        vxInitTextureInfoPool(g_texturePool);
        CurrentStage = 24;
        TwoPlayerMode = 0;
        DemoMode = 0;
        MiniEventPending = 0;
        StoryNumber = 0;
        StageFrameCounter = 0;
        StageStepLog().clear();
        SetLastVoiceRequested(-1);
        for (CommonObjectHook& hook : CommonObjectHooks) hook = nullptr;
        saved_[0] = CommonObjectHookDefaults[kHookRingLoss];
        saved_[1] = CommonObjectHookDefaults[kHookItemPanel];
        CommonObjectHookDefaults[kHookRingLoss] = reinterpret_cast<CommonObjectHook>(&RingDefault);
        CommonObjectHookDefaults[kHookItemPanel] = reinterpret_cast<CommonObjectHook>(&PanelDefault);
        ResetCharacterTables();
    }
    void TearDown() override {
        for (CommonObjectHook& hook : CommonObjectHooks) hook = nullptr;
        CommonObjectHookDefaults[kHookRingLoss] = saved_[0];
        CommonObjectHookDefaults[kHookItemPanel] = saved_[1];
        for (int p = 0; p < 2; ++p) {
            PlayerTasks[p] = nullptr;
            PlayerObjectWorks[p] = nullptr;
            PlayerWorks[p] = nullptr;
        }
        CurrentDeathZoneTask = nullptr;
        StoryNumber = 0;
        ResetCharacterTables();
        vxUnlockFog();
        StageModuleTest::TearDown();
    }
    std::string Data() const { return tree_.Root() + "/resource/gd_PC"; }
    void WriteStage(const fixture::Stage24Leave& leave = {}) {
        WriteCommonMessages();
        fixture::PeDataModuleBuilder b;
        ASSERT_TRUE(fixture::WriteSampleStage24(b, Data(), nullptr, leave));
        tree_.Write("resource/gd_PC/DLL/Win32/Data_DLL.dll", b.Build());
        ASSERT_EQ(LoadDataModule(), 1);
    }
    // A stand-in player: a task with an ObjectWork at p.
    ObjectWork* MakePlayer(int p, const VxVector& at) {
        Task* t = CreateTaskWithWorks(kTaskWorkObject, 1, &EmptyFunction, "player");
        if (t == nullptr) return nullptr;
        t->objectWork->pos = at;
        // One sphere at the position: the collision centre is the position.
        static const CollisionShape kBody = {0, kShapeSphere, 0, 0, 0, {0, 0, 0}, 5, 0, 0, 0, 0, 0};
        CollisionInit(t, &kBody, 1, 0);
        PlayerTasks[p] = t;
        PlayerObjectWorks[p] = t->objectWork;
        return t->objectWork;
    }
    // One headless frame: the mode's exec, then every task level.
    void Frame() {
        Stage24Exec();
        ExecAllTaskLevels();
        ++StageFrameCounter;
    }
    void Free() {
        FreeStage24();
        FreeAllTasks();
        SweepDeferredFree(1);
    }
    CommonObjectHook saved_[2] = {};
};

TEST_F(Stg24Test, TheRowSelectsTheModuleAndAFullRunFreesCleanly) {
    WriteStage();
    // Slot 86 empty: the stage's motion goes in and comes out again.
    ASSERT_EQ(CharacterMotionTable[86].motion, nullptr);
    size_t heldBefore = 0;
    ASSERT_NO_FATAL_FAILURE(stagetest::SelectModeRowAndInit("stg24", Stage24Mode, "STG24   ", &heldBefore));
    EXPECT_EQ(StageStepLog().size(), 21u);
    EXPECT_NE(LandManagerTask, nullptr);
    // The sorted land lit by its point lights, chosen by each entry's height.
    EXPECT_NE(EpTask, nullptr);
    EXPECT_EQ(LandPointLightMode, 1);
    EXPECT_EQ(LandHeightLights, 1);
    EXPECT_NE(SetObjectTask, nullptr);
    EXPECT_NE(ParticleCoreTaskPtr, nullptr);
    EXPECT_EQ(CountTasks(1, "BgExec"), 1);
    ASSERT_NE(CharacterMotionTable[86].motion, nullptr);
    EXPECT_EQ(CharacterMotionTable[86].nodeCount, 33);
    EXPECT_EQ(CommonObjectHooks[kHookRingLoss], reinterpret_cast<CommonObjectHook>(&RingDefault));
    EXPECT_NE(HintBoxMessageTable, nullptr);
    EXPECT_EQ(vxFogSettings.enable, 1);
    EXPECT_NE(FogTask, nullptr);
    // The light file's record replaces light 0.
    EXPECT_FLOAT_EQ(StageLights[0].diffuse, fixture::kStage24LightDiffuse);
    // The fog file's far distance is in the stage's record.
    EXPECT_FLOAT_EQ(Stage24Fog()->farDistance, fixture::kStage24FogFar);

    // A player walking from the start through the reactor's reach and back
    // out: the reactor is made and freed on the way.
    ObjectWork* hero = MakePlayer(0, {fixture::kStage24Start[0], fixture::kStage24Start[1], fixture::kStage24Start[2]});
    ASSERT_NE(hero, nullptr);
    void* reactorWork = nullptr;
    int made = 0;
    for (int f = 0; f < 600; ++f) {
        hero->pos.x = fixture::kStage24Start[0] - (f < 300 ? 2.0f * float(f) : 2.0f * float(600 - f));
        Frame();
        Task* child = Stage24Manager != nullptr ? Stage24Manager->child : nullptr;
        if (child != nullptr && child->objectWork != reactorWork) {
            ++made;
            reactorWork = child->objectWork;
        }
    }
    // The walk keeps 1000 or more from the point: within 1500 the manager
    // makes the reactor, which frees itself at once with no viewer within 410,
    // so it is made again and again.
    EXPECT_GT(made, 100);
    ASSERT_NE(Stage24Manager, nullptr);
    EXPECT_EQ(Stage24Manager->child, nullptr) << "freed again once the player walked back out";
    ASSERT_NE(Stage24BgTask, nullptr);

    CurrentMode->free();
    EXPECT_EQ(CharacterMotionTable[86].motion, nullptr) << "slot 86 is back as it was";
    EXPECT_EQ(CharacterMotionTable[86].nodeCount, 0);
    EXPECT_EQ(CommonObjectHooks[kHookRingLoss], nullptr);
    EXPECT_EQ(HintBoxMessageTable, nullptr);
    EXPECT_EQ(vxFogSettings.enable, 0);
    EXPECT_EQ(FogTask, nullptr);
    EXPECT_EQ(LandManagerTask, nullptr);
    EXPECT_EQ(SetObjectTask, nullptr);
    PlayerTasks[0] = nullptr;
    PlayerObjectWorks[0] = nullptr;
    FreeAllTasks();
    SweepDeferredFree(1);
    EXPECT_EQ(GameBlocksHeld(), heldBefore) << "no block of the stage is left";
    EXPECT_EQ(Stage24BgTask, nullptr);
    EXPECT_EQ(Stage24Manager, nullptr);
    CurrentMode = nullptr;
}

TEST_F(Stg24Test, AMotionAnotherModulePutInSlot86Stays) {
    WriteStage();
    lowtest::LowObject<VxMotion> theirsRecord;  // below 4 GiB: motion tables may refer in 32 bits
    VxMotion& theirs = *theirsRecord;
    CharacterMotionTable[86] = {86, 5, &theirs};
    InitStage24();
    EXPECT_EQ(CharacterMotionTable[86].motion, &theirs);
    EXPECT_EQ(CharacterMotionTable[86].nodeCount, 5);
    for (int f = 0; f < 5; ++f) Frame();
    Free();
    EXPECT_EQ(CharacterMotionTable[86].motion, &theirs);
    EXPECT_EQ(CharacterMotionTable[86].nodeCount, 5);
}

TEST_F(Stg24Test, WithoutItsDataModuleRecordsTheStageRunsWithTheLandOff) {
    fixture::Stage24Leave leave;
    leave.land = true;
    leave.stageData = true;
    leave.uvRecords = true;
    WriteStage(leave);
    for (int round = 0; round < 2; ++round) {
        InitStage24();
        EXPECT_EQ(StageStepLog().size(), 21u);
        EXPECT_EQ(LandManagerTask, nullptr);
        EXPECT_NE(SetObjectTask, nullptr);
        EXPECT_EQ(Stage24DataNow.landUv, nullptr);
        EXPECT_EQ(Stage24DataNow.uvCount, 0);
        EXPECT_EQ(CharacterMotionTable[86].motion, nullptr);
        for (int f = 0; f < 10; ++f) Frame();
        EXPECT_NE(Stage24BgTask, nullptr);
        EXPECT_NE(Stage24Manager, nullptr);
        Free();
        StageStepLog().clear();
    }
    EXPECT_EQ(SaidContaining("objLandTable0024 is not in the data module: the land is off"), 2) << "said by each start";
    EXPECT_EQ(SaidContaining("objLandTable0024_uv is not in the data module"), 1) << "said once";
    EXPECT_EQ(SaidContaining("objLandTable0024_Poison is not in the data module"), 1);
    EXPECT_EQ(SaidContaining("uvcd_stg24 or its count is not in the data module"), 1);
    EXPECT_EQ(SaidContaining("stg24: korvaleStg24SkyA"), 1);
    EXPECT_EQ(SaidContaining("stage data korvaleStg24SkyA is not in the data module"), 1);
    EXPECT_EQ(SaidContaining("the stage motion is not in the stage data"), 1);
}

TEST_F(Stg24Test, WithoutADataModuleTheStageRunsAndFreesCleanly) {
    ReleaseDataModule();
    const size_t heldBefore = GameBlocksHeld();
    InitStage24();
    EXPECT_EQ(StageStepLog().size(), 21u);
    EXPECT_EQ(LandManagerTask, nullptr);
    EXPECT_EQ(Stage24DataNow.landPoison, nullptr);
    EXPECT_EQ(Stage24DataNow.skyA, nullptr);
    MakePlayer(0, kStage24ReactorPoint);
    for (int f = 0; f < 10; ++f) Frame();
    ASSERT_NE(Stage24Manager, nullptr);
    EXPECT_NE(Stage24Manager->child, nullptr) << "the reactor needs no stage data";
    PlayerTasks[0] = nullptr;
    PlayerObjectWorks[0] = nullptr;
    Free();
    EXPECT_EQ(GameBlocksHeld(), heldBefore);
    EXPECT_EQ(Stage24Manager, nullptr);
    EXPECT_EQ(Stage24BgTask, nullptr);
}

// The pad's strip words: vertex j's (index, u, v) from the first entry on.
int16_t PadU(const Stage24UvRecord& r, int j) {
    return r.node->chunkModel()->plist[fixture::kStage24UvFirstEntry + 3 * j + 1];
}
int16_t PadV(const Stage24UvRecord& r, int j) {
    return r.node->chunkModel()->plist[fixture::kStage24UvFirstEntry + 3 * j + 2];
}

TEST_F(Stg24Test, TheBackgroundScrollsTheLandUVsAtFourTimeUnitsAFrame) {
    WriteStage();
    InitStage24();
    ASSERT_EQ(Stage24DataNow.uvCount, 1);
    ASSERT_NE(Stage24BgTask, nullptr);
    const Stage24UvRecord& r = Stage24DataNow.uvRecords[0];
    // The animation's frame is 4 x the stage frame (one time unit a frame);
    // its u step 1 a frame, wrapping after 512.
    for (uint32_t counter : {5u, 200u}) {
        SCOPED_TRACE(counter);
        StageFrameCounter = counter;
        stg24::BgExec(Stage24BgTask);
        const int step = int((4u * counter) % 512u) * fixture::kStage24UvScrollStep;
        for (int j = 0; j < 4; ++j) {
            EXPECT_EQ(PadU(r, j), fixture::kStage24PadUVs[j][0] + step) << j;
            EXPECT_EQ(PadV(r, j), fixture::kStage24PadUVs[j][1]) << j;
        }
    }
    Free();
}

TEST_F(Stg24Test, AUvRecordWritingPastItsModelLeavesTheLandUnanimated) {
    fixture::Stage24Leave leave;
    leave.unsoundUvRecord = true;
    WriteStage(leave);
    for (int round = 0; round < 2; ++round) {
        InitStage24();
        EXPECT_EQ(Stage24DataNow.uvCount, 0);
        for (int f = 0; f < 3; ++f) Frame();
        Free();
    }
    EXPECT_EQ(SaidContaining("a record of uvcd_stg24 does not fit the data module"), 1) << "said once";
}

TEST_F(Stg24Test, WithoutLightAndFogFilesTheDefaultsHold) {
    WriteStage();
    std::filesystem::remove(Data() + "/stg24_light.bin");
    std::filesystem::remove(Data() + "/stg24_fogA.bin");
    InitStage24();
    // Light A (1.0, 0.45) in slots 0, 2 and 3; light B (0.5, 0.43) in slot 1;
    // both turned (0.3, 0.1, 1.0), white.
    for (int slot : {0, 2, 3}) {
        SCOPED_TRACE(slot);
        EXPECT_FLOAT_EQ(StageLights[slot].diffuse, 1.0f);
        EXPECT_FLOAT_EQ(StageLights[slot].ambient, 0.45f);
        EXPECT_FLOAT_EQ(StageLights[slot].dir[0], 0.3f);
        EXPECT_FLOAT_EQ(StageLights[slot].dir[1], 0.1f);
        EXPECT_FLOAT_EQ(StageLights[slot].dir[2], 1.0f);
    }
    EXPECT_FLOAT_EQ(StageLights[1].diffuse, 0.5f);
    EXPECT_FLOAT_EQ(StageLights[1].ambient, 0.43f);
    EXPECT_FLOAT_EQ(Stage24Fog()->farDistance, 100000.0f) << "no fog";
    Free();
}

TEST_F(Stg24Test, TheObjectListKeepsItsRows) {
    const ObjectList* list = Stage24ObjectList();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count, 93u);
    struct Case {
        int row;
        const char* name;
        uint8_t workFlags;
        uint16_t flags;
        float range;
    };
    const Case cases[] = {
        {0, "RING", 0x02, 0x0010, 0},
        {8, "SAVEPOINT", 0x0E, 0, 0},
        {14, "GOALRING", 0x02, 0x0001, 1100},
        {18, "DYNAMITE", 0x02, 0x0005, 400},
        {25, "MSGER", 0x03, 0x0001, 300},
        {53, "EFLENSF0", 0x02, 0x0002, 0},
        {59, "E PATH", 0x02, 0x0005, 700},
        {63, "STOPLOCKON", 0x02, 0x0001, 800},
        {64, nullptr, 0x02, 0x0004, 800},
        {65, "BRIDGE", 0x06, 0x0001, 800},
        {72, "DORYOKURO", 0x06, 0x0001, 1000},
        {73, "SHUTTER", 0x02, 0, 0},
        {79, "CAPSULEBOMB_FAR", 0x02, 0x0001, 1200},
        {85, "LAZER", 0x06, 0, 0},
        {86, nullptr, 0x02, 0x0004, 0},
        {92, "STEPB_FAR", 0x06, 0x0001, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        const ObjectListRow& r = list->rows[c.row];
        if (c.name != nullptr) {
            EXPECT_STREQ(r.name, c.name);
        }
        EXPECT_EQ(r.workFlags, c.workFlags);
        EXPECT_EQ(r.level, 2);
        EXPECT_EQ(r.flags, c.flags);
        EXPECT_FLOAT_EQ(r.rangeSquared, c.range * c.range);
        EXPECT_NE(r.load, nullptr);
    }
    // The hatches, the updrafts and the machine.
    EXPECT_EQ(list->rows[66].load, &stg24::LoadObjectHatchA);
    EXPECT_EQ(list->rows[67].load, &stg24::LoadObjectHatchB);
    EXPECT_EQ(list->rows[69].load, &stg24::LoadObjectWind);
    EXPECT_EQ(list->rows[70].load, &stg24::LoadObjectWind2);
    EXPECT_EQ(list->rows[84].load, &stg24::LoadObjectMachine);
    // The cameras, the lamps and the sliding container.
    EXPECT_EQ(list->rows[77].load, &LoadObjectCamV);
    EXPECT_EQ(list->rows[78].load, &LoadObjectCamH);
    EXPECT_EQ(list->rows[80].load, &stg24::LoadObjectOrangeLamp);
    EXPECT_EQ(list->rows[81].load, &stg24::LoadObjectBlueLamp);
    EXPECT_EQ(list->rows[82].load, &LoadObjectSlidingContainer);
    // The bridges and decorations have their loaders.
    for (int row : {65, 71, 75}) EXPECT_NE(list->rows[row].load, &PlaceholderObjectExec) << row;
    // The ditch and the laser fence are the shared ones.
    EXPECT_EQ(list->rows[83].load, &LoadDitch);
    EXPECT_EQ(list->rows[85].load, &LoadLaserFence);
    // The reactor, the shutter (both distances) and the unmanned gun.
    EXPECT_EQ(list->rows[72].load, &stg24::LoadObjectReactor);
    EXPECT_EQ(list->rows[73].load, &station_shutter::LoadObjectShutter24);
    EXPECT_EQ(list->rows[90].load, &station_shutter::LoadObjectShutter24);
    EXPECT_EQ(list->rows[74].load, &stg24::LoadObjectUnmannedGun);
    // The capsule bomb (both distances) and the tank.
    EXPECT_EQ(list->rows[79].load, &LoadObjectCapsuleBomb);
    EXPECT_EQ(list->rows[89].load, &LoadObjectCapsuleBomb);
    EXPECT_EQ(list->rows[88].load, &stg24::LoadObjectTank);
    EXPECT_EQ(list->rows[0].load, FindObjectLoadFunction("RING"));
}

TEST_F(Stg24Test, TheReactorIsMadeWithin1500OfItsPointAndFreedBeyond) {
    Stage24Exec();
    ASSERT_NE(Stage24Manager, nullptr);
    Task* manager = Stage24Manager;
    const VxVector& r = kStage24ReactorPoint;
    // Along x from the reactor point: 1499 is within, 1501 beyond.
    ObjectWork* hero = MakePlayer(0, {r.x + 1501.0f, r.y, r.z});
    ASSERT_NE(hero, nullptr);
    stg24::ObjSetManExec(manager);
    EXPECT_EQ(manager->child, nullptr);
    hero->pos.x = r.x + 1499.0f;
    stg24::ObjSetManExec(manager);
    Task* reactor = manager->child;
    ASSERT_NE(reactor, nullptr);
    ASSERT_NE(reactor->objectWork, nullptr);
    EXPECT_FLOAT_EQ(reactor->objectWork->pos.x, -5.7805f);
    EXPECT_FLOAT_EQ(reactor->objectWork->pos.y, -1786.0f);
    EXPECT_FLOAT_EQ(reactor->objectWork->pos.z, -9150.0f);
    EXPECT_EQ(reactor->objectWork->ang.x, 0);
    EXPECT_EQ(reactor->objectWork->ang.y, 0);
    EXPECT_EQ(reactor->objectWork->ang.z, 0);
    // No viewer within 410 of it: its loader frees it at once (the manager
    // makes another on a later frame).
    EXPECT_EQ(reactor->exec, &stg24::LoadObjectReactor);
    ExecAllTaskLevels();
    EXPECT_EQ(reactor->exec, &FreeTask);
    ExecAllTaskLevels();
    EXPECT_EQ(manager->child, nullptr);
    // With the hero at the point it stays, the one reactor.
    hero->pos.x = r.x;
    stg24::ObjSetManExec(manager);
    reactor = manager->child;
    ASSERT_NE(reactor, nullptr);
    for (int i = 0; i < 5; ++i) ExecAllTaskLevels();
    EXPECT_EQ(manager->child, reactor);
    EXPECT_EQ(reactor->exec, &stg24::ReactorExec);
    // Beyond 1500: its exec becomes the free, and the next pass frees it.
    hero->pos.x = r.x + 1501.0f;
    stg24::ObjSetManExec(manager);
    EXPECT_EQ(reactor->exec, &FreeTask);
    ExecAllTaskLevels();
    EXPECT_EQ(manager->child, nullptr);
    // Back within reach: a new one.
    hero->pos.x = r.x;
    stg24::ObjSetManExec(manager);
    EXPECT_NE(manager->child, nullptr);
    // Without player 0 there is none.
    PlayerTasks[0] = nullptr;
    PlayerObjectWorks[0] = nullptr;
    stg24::ObjSetManExec(manager);
    ExecAllTaskLevels();
    EXPECT_EQ(manager->child, nullptr);
}

// The manager's voice requests frame by frame over `frames` frames.
std::vector<std::pair<int, int>> VoicesOver(Task* manager, int frames) {
    std::vector<std::pair<int, int>> heard;
    for (int f = 0; f < frames; ++f) {
        SetLastVoiceRequested(-1);
        stg24::ObjSetManExec(manager);
        if (LastVoiceRequested() != -1) heard.push_back({f, LastVoiceRequested()});
    }
    return heard;
}

TEST_F(Stg24Test, StoryVoicesPlay205AndThen206239FramesLaterOnceEach) {
    Stage24Exec();
    Task* manager = Stage24Manager;
    ASSERT_NE(manager, nullptr);
    const VxVector& v = kStage24VoicePoint;
    // Far from the reactor, beside the voice point: 149 away in x-z, 29 above.
    ObjectWork* hero = MakePlayer(0, {v.x + 100.0f, v.y + 29.0f, v.z + 111.0f});
    ASSERT_NE(hero, nullptr);
    StoryNumber = 3;
    const auto heard = VoicesOver(manager, 12000);
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[0], std::make_pair(0, 205));
    EXPECT_EQ(heard[1], std::make_pair(239, 206));
    EXPECT_EQ(manager->objectWork->spare, 10000) << "the counter stops at 10000";
}

TEST_F(Stg24Test, StoryVoicesNeedStoryModeAndPlayer0AtThePoint) {
    const VxVector& v = kStage24VoicePoint;
    struct Case {
        const char* what;
        uint8_t story;
        int player;
        VxVector at;
        bool plays;
    };
    const Case cases[] = {
        {"at the point, story", 1, 0, v, true},
        {"at the point, no story", 0, 0, v, false},
        {"player 1 at the point", 1, 1, v, false},
        {"151 away in x-z", 1, 0, {v.x + 151.0f, v.y, v.z}, false},
        {"31 above", 1, 0, {v.x, v.y + 31.0f, v.z}, false},
        {"31 below", 1, 0, {v.x, v.y - 31.0f, v.z}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FreeAllTasks();
        SweepDeferredFree(1);
        for (int p = 0; p < 2; ++p) {
            PlayerTasks[p] = nullptr;
            PlayerObjectWorks[p] = nullptr;
        }
        Stage24Manager = nullptr;
        Stage24Exec();
        ASSERT_NE(Stage24Manager, nullptr);
        // Player 0 always exists; in the player-1 case he stands far away.
        MakePlayer(0, c.player == 0 ? c.at : VxVector{5000.0f, 0.0f, 5000.0f});
        if (c.player == 1) MakePlayer(1, c.at);
        StoryNumber = c.story;
        const auto heard = VoicesOver(Stage24Manager, 300);
        if (c.plays) {
            ASSERT_EQ(heard.size(), 2u);
            EXPECT_EQ(heard[0].second, 205);
            EXPECT_EQ(heard[1].first - heard[0].first, 239);
            EXPECT_EQ(heard[1].second, 206);
        } else {
            EXPECT_TRUE(heard.empty());
        }
    }
}

// A force field of the test: the flags and vector it gives every point.
uint32_t gFieldFlags = 0;
VxVector gFieldVector = {0, 0, 0};
void TestField(Task*, const VxVector*, ForceFieldResult* result) {
    result->flags |= gFieldFlags;
    result->vector = gFieldVector;
}

TEST_F(Stg24Test, ForceFieldsMoveBothPlayersAndADrawnInPlayerMissesOnlyWhenNoneRuns) {
    Task* field = CreateTask(1, &EmptyFunction, "field");
    ASSERT_NE(field, nullptr);
    RegisterForceField(field, &TestField);
    ObjectWork* p0 = MakePlayer(0, {100.0f, 0.0f, 0.0f});
    ObjectWork* p1 = MakePlayer(1, {-100.0f, 0.0f, 0.0f});
    ASSERT_NE(p0, nullptr);
    ASSERT_NE(p1, nullptr);

    // Flag 2: moved by the vector (both players).
    gFieldFlags = 2;
    gFieldVector = {3.0f, -1.0f, 2.0f};
    Stage24Exec();
    EXPECT_FLOAT_EQ(p0->pos.x, 103.0f);
    EXPECT_FLOAT_EQ(p0->pos.y, -1.0f);
    EXPECT_FLOAT_EQ(p0->pos.z, 2.0f);
    EXPECT_FLOAT_EQ(p1->pos.x, -97.0f);

    // Flag 8: a miss under the death zones' task, only while none runs.
    Task* zones = CreateTaskWithWorks(kTaskWorkObject, 1, &EmptyFunction, "zones");
    ASSERT_NE(zones, nullptr);
    CurrentDeathZoneTask = zones;
    gFieldFlags = 8;
    Stage24Exec();
    ASSERT_NE(zones->child, nullptr) << "a miss started";
    Task* miss = zones->child;
    Stage24Exec();
    EXPECT_EQ(zones->child, miss) << "no second miss while one runs";

    // Without the death zones' task nothing starts.
    FreeTask(miss);
    SweepDeferredFree(1);
    ASSERT_EQ(zones->child, nullptr);
    CurrentDeathZoneTask = nullptr;
    Stage24Exec();
    EXPECT_EQ(zones->child, nullptr);

    // Flag 0: nothing moves.
    CurrentDeathZoneTask = zones;
    gFieldFlags = 0;
    const VxVector before = p0->pos;
    Stage24Exec();
    EXPECT_FLOAT_EQ(p0->pos.x, before.x);
    EXPECT_EQ(zones->child, nullptr);
    UnregisterForceField(field);
    CurrentDeathZoneTask = nullptr;
}

TEST_F(Stg24Test, AFieldThatMovesAndLiftsDoesBoth) {
    Task* field = CreateTask(1, &EmptyFunction, "field");
    ASSERT_NE(field, nullptr);
    RegisterForceField(field, &TestField);
    ObjectWork* p0 = MakePlayer(0, {10.0f, 20.0f, 30.0f});
    ASSERT_NE(p0, nullptr);
    static PlayerWork work{};
    work = PlayerWork{};
    work.physics.bodyHeight = 12.5f;
    PlayerWorks[0] = &work;
    gFieldFlags = 2 | 4;
    gFieldVector = {-3.0f, 0.0f, 1.0f};
    Stage24Exec();
    EXPECT_FLOAT_EQ(p0->pos.x, 7.0f);
    EXPECT_FLOAT_EQ(p0->pos.y, 32.5f) << "lifted by the physics height";
    EXPECT_FLOAT_EQ(p0->pos.z, 31.0f);
    UnregisterForceField(field);
    PlayerWorks[0] = nullptr;
}

TEST_F(Stg24Test, APlayerDownAlreadyStartsNoMiss) {
    Task* field = CreateTask(1, &EmptyFunction, "field");
    ASSERT_NE(field, nullptr);
    RegisterForceField(field, &TestField);
    MakePlayer(0, {0.0f, 0.0f, 0.0f});
    static PlayerWork work{};
    work = PlayerWork{};
    work.status = kPlayerStatusMissed;
    PlayerWorks[0] = &work;
    Task* zones = CreateTaskWithWorks(kTaskWorkObject, 1, &EmptyFunction, "zones");
    ASSERT_NE(zones, nullptr);
    CurrentDeathZoneTask = zones;
    gFieldFlags = 8;
    Stage24Exec();
    EXPECT_EQ(zones->child, nullptr);
    UnregisterForceField(field);
    CurrentDeathZoneTask = nullptr;
    PlayerWorks[0] = nullptr;
}

TEST_F(Stg24Test, TheTextureSequencesOfTheTwoLandSets) {
    const int uv[18] = {0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 4, 4, 3, 3, 2, 2, 1, 1};
    for (uint32_t f = 0; f < 18; ++f) {
        EXPECT_EQ(Stage24UvTexture(f), uv[f]) << f;
        EXPECT_EQ(Stage24UvTexture(f + 18), uv[f]) << f;
    }
    for (uint32_t f = 0; f < 26; ++f) EXPECT_EQ(Stage24PoisonTexture(f), int(f / 2)) << f;
    EXPECT_EQ(Stage24PoisonTexture(26), 0);
    // The counter's wrap (h of 0xFFFFFFFF / 2 = 2147483647 mod 9 = 1).
    EXPECT_EQ(Stage24UvTexture(0xFFFFFFFFu), 1);
}

}  // namespace
