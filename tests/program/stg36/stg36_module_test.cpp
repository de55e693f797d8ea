// Stage 36's module over its sample data: the init's and the free's steps in
// their order and what the free leaves as it was, the twelve areas, the
// floor piece solid only in area 0x200, the two area messages, and the
// ambience loops heard through the sound calls and channels.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "port/qtx_datadll.h"
#include "port/vx_motion.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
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
#include "src/object/objects.h"
#include "src/object/set.h"
#include "src/object/stage_lights.h"
#include "src/object/stage_messages.h"
#include "src/player/player.h"
#include "src/player/playersub.h"
#include "src/sound/adx.h"
#include "src/sound/sound.h"
#include "src/stagecommon/section_backdrop.h"
#include "src/stagecommon/stage_motions.h"
#include "src/stagecommon/stage_skeleton.h"
#include "src/stg36/stg36.h"
#include "tests/support/level_tasks.h"
#include "tests/support/stage_module_test.h"
#include "tools/fixture/pe_writer.h"
#include "tools/fixture/sample_stage36.h"

namespace {

using stagetest::CountTasks;
using stagetest::Said;

VxTexTableEntry g_stg36Textures[kVxTextureTableSize];
VxTexInfo g_stg36TexturePool[kVxTextureTableSize];

void Stg36OtherHook() {}

std::vector<std::string> Stg36Steps(const char* kind, const std::vector<int>& steps) {
    std::vector<std::string> want;
    for (int n : steps) want.push_back(std::string(kind) + " " + std::to_string(n));
    return want;
}

class Stg36ModuleTest : public stagetest::StageModuleTest {
protected:
    void SetUp() override {
        StageModuleTest::SetUp();
        vxInitTextureTable(g_stg36Textures);
        vxInitTextureInfoPool(g_stg36TexturePool);
        CurrentStage = 36;
        TwoPlayerMode = 0;
        DemoMode = 0;
        MiniEventPending = 0;
        StageStepLog().clear();
        for (CommonObjectHook& hook : CommonObjectHooks) hook = nullptr;
        ResetCharacterTables();
        savedMask_ = LandVisibilityMask[0];
        savedFrame_ = StageFrameCounter;
        savedMode_ = StageModeTask;
        StageModeTask = nullptr;
        WorldFreeze = 0;
    }
    void TearDown() override {
        PlayerObjectWorks[0] = nullptr;
        for (CommonObjectHook& hook : CommonObjectHooks) hook = nullptr;
        ResetCharacterTables();
        LandVisibilityMask[0] = savedMask_;
        StageFrameCounter = savedFrame_;
        StageModeTask = savedMode_;
        vxUnlockFog();
        StageModuleTest::TearDown();
    }
    std::string Data() const { return tree_.Root() + "/resource/gd_PC"; }
    void WriteStage() {
        WriteCommonMessages();
        fixture::PeDataModuleBuilder b;
        ASSERT_TRUE(fixture::WriteSampleStage36(b, Data(), nullptr));
        tree_.Write("resource/gd_PC/DLL/Win32/Data_DLL.dll", b.Build());
        ASSERT_EQ(LoadDataModule(), 1);
    }
    // Player 0 at a point, for the clip task.
    void StandAt(float x, float y, float z) {
        player_.pos = {x, y, z};
        PlayerObjectWorks[0] = &player_;
    }
    ObjectWork player_{};
    uint32_t savedMask_ = 0, savedFrame_ = 0;
    Task* savedMode_ = nullptr;
};

// "stg36" selects the module; the init runs the frame's steps in the
// section's order (the music right after the lights, no stage motions) and
// the free its eight (no player poses, no motions). The hooks it filled are
// emptied again, a hook and a motion slot other code filled stay, the fog
// is not held, and no block the stage made is left.
TEST_F(Stg36ModuleTest, InitAndFreeRunTheSectionsStepsAndLeaveWhatWasThere) {
    WriteStage();
    const auto other = reinterpret_cast<CommonObjectHook>(&Stg36OtherHook);
    CommonObjectHooks[7] = other;
    static VxMotion otherMotionRecord{};
    VxMotion* otherMotion = &otherMotionRecord;
    CharacterMotionTable[182].motion = otherMotion;
    const size_t heldBefore = GameBlocksHeld();
    ASSERT_NO_FATAL_FAILURE(stagetest::SelectModeRowAndInit("stg36", Stg36Mode, "STG36   "));
    EXPECT_EQ(StageStepLog(), Stg36Steps("init", {1, 2, 3, 4, 5, 6, 7, 17, 8, 9, 10, 12, 13, 14, 15, 16, 18, 19}));
    EXPECT_EQ(Said("stg36 init: 2 Land\n"), 1);
    EXPECT_NE(LandManagerTask, nullptr);
    EXPECT_NE(SetObjectTask, nullptr);
    EXPECT_EQ(ObjLightManagerTask, nullptr);
    EXPECT_EQ(CountTasks(0, "BgClip"), 1);
    EXPECT_EQ(CountTasks(1, "BgExec"), 1);
    EXPECT_EQ(LandReady, 1);
    EXPECT_EQ(vxFogSettings.enable, 0);
    EXPECT_EQ(vxFogSettings.lock, 0);
    EXPECT_NE(CommonObjectHooks[0], nullptr);
    EXPECT_NE(CommonObjectHooks[2], nullptr);
    EXPECT_NE(CommonObjectHooks[10], nullptr);
    EXPECT_EQ(CommonObjectHooks[7], other);
    EXPECT_EQ(CommonObjectHooks[9], nullptr);
    EXPECT_GT(StageMessageCount, 22);
    EXPECT_TRUE(SoundBankLoaded("se_ac_cc_t.mlt"));
    for (int id = 183; id <= 187; ++id) EXPECT_EQ(CharacterMotionTable[id].motion, nullptr) << id;

    StageStepLog().clear();
    CurrentMode->free();
    EXPECT_EQ(StageStepLog(), Stg36Steps("free", {1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(LandManagerTask, nullptr);
    EXPECT_EQ(SetObjectTask, nullptr);
    EXPECT_EQ(ParticleCoreTaskPtr, nullptr);
    EXPECT_EQ(LandReady, 0);
    EXPECT_EQ(vxFogSettings.lock, 0);
    for (int slot : {0, 2, 9, 10}) EXPECT_EQ(CommonObjectHooks[slot], nullptr) << slot;
    EXPECT_EQ(CommonObjectHooks[7], other);
    EXPECT_EQ(CharacterMotionTable[182].motion, otherMotion);
    CharacterMotionTable[182].motion = nullptr;
    CurrentMode = nullptr;
    FreeAllTasks();
    SweepDeferredFree(1);
    EXPECT_EQ(GameBlocksHeld(), heldBefore);
}

// The areas, first match: at and just past each edge; z = -2140 exactly is
// not area 0x200.
TEST_F(Stg36ModuleTest, EachPlaceGivesItsOneArea) {
    struct AreaCase {
        float x, y, z;
        uint32_t area;
    } const cases[] = {
        {0, 0, -2140.5f, 0x200},
        {0, 0, -2140, 0x8},
        {0, 0, 0, 0x2},
        {0, 0, -100, 0x2},
        {0, 0, -100.5f, 0x4},
        {0, 0, -400, 0x4},
        {-450, 0, -401, 0x8},
        {-451, 0, -770, 0x10},
        {-451, 0, -1020, 0x20},
        {-451, -487, -900, 0x20},
        {-451, -488, -900, 0x400},
        {-1090, 0, -1021, 0x40},
        {-1091, 0, -1021, 0x80},
        {-1091, -1201, -1500, 0x800},
        {-1890, -1201, -1500, 0x800},
        {-1891, -1201, -1500, 0x100},
        {-1891, 0, -2140, 0x100},
    };
    for (const AreaCase& c : cases)
        EXPECT_EQ(Stage36AreaAt(c.x, c.y, c.z), c.area) << c.x << ", " << c.y << ", " << c.z;
    // The clip task writes player 0's area and keeps the one it replaced.
    StandAt(0, 0, -50);
    Stage36BgClip(nullptr);
    EXPECT_EQ(LandVisibilityMask[0], 0x2u);
    StandAt(-1000, 0, -2140);
    Stage36BgClip(nullptr);
    EXPECT_EQ(LandVisibilityMask[0], 0x40u);
    EXPECT_EQ(Stage36PreviousArea, 0x2u);
}

// The floor piece: entered in the land's dynamic list, taking part in land
// collision only while the area is 0x200; with no free land node it never
// exists.
TEST_F(Stg36ModuleTest, TheFloorPieceIsSolidOnlyInArea0x200) {
    WriteStage();
    Task* floor = CreateStage36Floor();
    ASSERT_NE(floor, nullptr);
    const auto* node = reinterpret_cast<const LandObjectNode*>(floor->spare[0]);
    ASSERT_NE(node, nullptr);
    EXPECT_FLOAT_EQ(node->node.pos[0], -1991.0f);
    EXPECT_FLOAT_EQ(node->node.pos[1], -1229.0f);
    EXPECT_FLOAT_EQ(node->node.pos[2], -2500.0f);
    EXPECT_EQ(node->node.flags & 1u, 0u);
    for (uint32_t area : {0x2u, 0x100u, 0x800u, 0x200u, 0x300u, 0x80u}) {
        LandVisibilityMask[0] = area;
        ExecTaskLevel(2);
        EXPECT_EQ(FindDynamicCollisionOwner(&node->node) == floor, (area & 0x200u) != 0) << std::hex << area;
    }
    FreeTask(floor);
    SweepDeferredFree(1);
    EXPECT_EQ(Stage36FloorTask, nullptr);

    std::vector<LandObjectNode*> taken;
    while (LandObjectNode* n = AllocLandObject()) taken.push_back(n);
    floor = CreateStage36Floor();
    ASSERT_NE(floor, nullptr);
    EXPECT_EQ(floor->spare[0], 0u);
    LandVisibilityMask[0] = 0x200;
    ExecTaskLevel(2);
    FreeTask(floor);
    SweepDeferredFree(1);
    for (LandObjectNode* n : taken) FreeLandObject(n);
}

// Message 21 on the way from area 0x4 into 0x8 and message 22 from 0x100 into
// 0x200, each once; other ways into those areas show nothing.
TEST_F(Stg36ModuleTest, TheAreaMessagesShowOnceEach) {
    WriteStage();
    Stage36MessageShown[0] = Stage36MessageShown[1] = 0;
    Stage36PreviousArea = 0;
    Task* bg = CreateTaskWithWorks(kTaskWorkObject, 1, &Stage36BgExec, "BgExec");
    ASSERT_NE(bg, nullptr);
    bg->destructor = &Stage36BgRelease;
    auto frame = [&](float x, float y, float z) {
        StandAt(x, y, z);
        Stage36BgClip(nullptr);
        const int before = CountTasks(2, "MsgerDmyTaskExec");
        Stage36BgExec(bg);
        return CountTasks(2, "MsgerDmyTaskExec") - before;
    };
    EXPECT_EQ(frame(0, 0, -50), 0);   // 0x2
    EXPECT_EQ(frame(0, 0, -500), 0);  // 0x2 -> 0x8
    EXPECT_EQ(frame(0, 0, -300), 0);  // 0x4
    EXPECT_EQ(frame(0, 0, -500), 1);  // 0x4 -> 0x8
    EXPECT_EQ(frame(0, 0, -300), 0);
    EXPECT_EQ(frame(0, 0, -500), 0);       // once
    EXPECT_EQ(frame(-1500, 0, -1500), 0);  // 0x80
    EXPECT_EQ(frame(-1500, 0, -2200), 0);  // 0x80 -> 0x200
    EXPECT_EQ(frame(-1900, 0, -2000), 0);  // 0x100
    EXPECT_EQ(frame(-1900, 0, -2200), 1);  // 0x100 -> 0x200
    EXPECT_EQ(frame(-1900, 0, -2000), 0);
    EXPECT_EQ(frame(-1900, 0, -2200), 0);
    FreeAllTasks();
    SweepDeferredFree(1);
}

// The ambience: the set-up plays the opening voice; each frame the mode task
// plays loop 20 at a steady 25 in the areas exactly 0x80 and 0x800, else the
// pulsing loop 21, and for its first 150 frames the start loop 22 (owner +
// 1) at 25. The calls come in that order; a pause plays nothing and holds
// the counter.
TEST_F(Stg36ModuleTest, TheLoopsPlayByAreaAndTheStartLoopFor150Frames) {
    InitSound();
    SoundEffectTables[0] = Stg36SeTable();
    Task* mode = CreateTaskWithWorks(kTaskWorkObject, 2, &EmptyFunction, "mode");
    StageModeTask = mode;
    ResetSoundCallRecord();
    Stage36ExecSetup();
    EXPECT_EQ(LastVoiceRequested(), 1757);
    const uint32_t owner = SoundOwnerKey(mode);
    auto channel = [&](int effect, uint32_t who) -> const SoundChannel* {
        for (const SoundChannel& c : SoundChannels)
            if ((c.state & kChannelUsed) && c.effect == effect && c.owner == who) return &c;
        return nullptr;
    };
    // The area's loop, then the start loop while it lasts (the volume
    // settings are not calls of the record).
    const std::vector<std::string> withStart = {"PlaySoundEffectTimed", "PlaySoundEffectTimed"};
    const std::vector<std::string> alone = {"PlaySoundEffectTimed"};
    StageFrameCounter = 120;  // sin(120 x 136.5333) = 1: the hum's offset is 30
    for (int f = 0; f < 160; ++f) {
        LandVisibilityMask[0] = f < 40 ? 0x80u : 0x2u;
        ResetSoundCallRecord();
        Stage36Exec();
        EXPECT_EQ(SoundCallSequence(), f < 150 ? withStart : alone) << f;
        if (f == 10) {
            const SoundChannel* steady = channel(20, owner);
            ASSERT_NE(steady, nullptr);
            EXPECT_EQ(steady->volumeOffset, 25);
            const SoundChannel* start = channel(22, owner + 1);
            ASSERT_NE(start, nullptr);
            EXPECT_EQ(start->volumeOffset, 25);
        }
        if (f == 41) {
            const SoundChannel* hum = channel(21, owner);
            ASSERT_NE(hum, nullptr);
            EXPECT_EQ(hum->volumeOffset, 30);
        }
        if (f == 155) {
            // The start loop is no longer renewed: only the area's loop plays on.
            StopAllSoundEffects();
        }
        if (f == 156) {
            EXPECT_NE(channel(21, owner), nullptr);
            EXPECT_EQ(channel(22, owner + 1), nullptr);
        }
    }
    EXPECT_EQ(Stage36StartLoopFrames, 150);
    // Mixed masks are not "exactly": the hum.
    StopAllSoundEffects();
    LandVisibilityMask[0] = 0x880;
    Stage36Exec();
    EXPECT_EQ(channel(20, owner), nullptr);
    EXPECT_NE(channel(21, owner), nullptr);
    // Paused: nothing is played and the counter holds.
    StopAllSoundEffects();
    Stage36StartLoopFrames = 10;
    SequenceState = 17;
    ResetSoundCallRecord();
    Stage36Exec();
    EXPECT_TRUE(SoundCallSequence().empty());
    EXPECT_EQ(Stage36StartLoopFrames, 10);
    SequenceState = 0;
    StopAllSoundEffects();
    SoundEffectTables[0] = nullptr;
    ExitSound();
    FreeAllTasks();
    SweepDeferredFree(1);
}

}  // namespace

// The two light-blade fans sample their blades in passes of eight, pass q
// starting q x n x L / passes frames later (L = 40, the sample blade's
// frames): the fan of area 0x38 (spread 90: 9 blades) in three passes, the
// one of area 0x440 (spread -180: 18 blades) in four. Sample time s =
// t + q x n x L / passes + 5j lands on blade (s / L) mod n.
TEST_F(Stg36ModuleTest, TheFansSampleThreeAndFourPasses) {
    WriteStage();
    ASSERT_NO_FATAL_FAILURE(stagetest::SelectModeRowAndInit("stg36", Stg36Mode, "STG36   "));
    Task* bg = StageFrameNow.backgroundTask;
    ASSERT_NE(bg, nullptr);
    constexpr uint32_t kL = 40;
    auto expected = [](uint32_t t, uint32_t n, uint32_t passes) {
        std::vector<int32_t> want;
        for (uint32_t q = 0; q < passes; ++q)
            for (uint32_t j = 0; j < 8; ++j) want.push_back(int32_t(((t + q * n * kL / passes + 5 * j) / kL) % n));
        return want;
    };
    const struct { uint32_t area, blades, passes; } fans[] = {{0x38u, 9, 3}, {0x440u, 18, 4}};
    SectionDrawLogOn = true;
    for (const auto& fan : fans) {
        for (uint32_t t : {0u, 37u, 1234u}) {
            SCOPED_TRACE(testing::Message() << std::hex << fan.area << std::dec << " t " << t);
            StageFrameCounter = t;
            LandVisibilityMask[0] = fan.area;
            SectionDrawLog().clear();
            Stage36BgDisplay(bg);
            std::vector<int32_t> blades;
            for (const SectionDraw& d : SectionDrawLog())
                if (d.kind == SectionDrawKind::Blade) blades.push_back(d.index);
            EXPECT_EQ(blades, expected(t, fan.blades, fan.passes));
        }
    }
    SectionDrawLogOn = false;
    SectionDrawLog().clear();
    CurrentMode->free();
    CurrentMode = nullptr;
    FreeAllTasks();
    SweepDeferredFree(1);
}
