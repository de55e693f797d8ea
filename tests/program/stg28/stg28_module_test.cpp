// Stage 28's module: the zone table at its edges, the clip task's word from
// the first player, the lamps' blink read back by pixels, the distant scene
// only in its two zones (pixels), the fog left alone while locked off, the
// object list's telling columns, and whole runs of the stage over the sample
// tree that hand the motion slots back and leave no block, with and without
// a data module.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "port/qtx_datadll.h"
#include "port/qtx_path.h"
#include "port/vx_chunk.h"
#include "port/vx_dlist.h"
#include "port/vx_state.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/camera/camera.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/memory.h"
#include "src/kernel/mode.h"
#include "src/kernel/sequence.h"
#include "src/kernel/stage_session.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "src/land/land.h"
#include "src/object/ef_fog.h"
#include "src/object/set.h"
#include "src/object/stage_lights.h"
#include "src/player/player.h"
#include "src/player/playersub.h"
#include "src/stagecommon/chamber_objects_data.h"
#include "src/stagecommon/chamber_sandglass.h"
#include "src/stagecommon/chamber_timed_door.h"
#include "src/stagecommon/chamber_warp_pad.h"
#include "src/stagecommon/fire_kinds.h"
#include "src/stagecommon/fortress_chimneys.h"
#include "src/stagecommon/fortress_neon.h"
#include "src/stagecommon/fortress_walls.h"
#include "src/stagecommon/global_light_switch.h"
#include "src/stagecommon/object_list.h"
#include "src/stagecommon/stage_helpers.h"
#include "src/stagecommon/stage_skeleton.h"
#include "src/stg28/blocks_boards.h"
#include "src/stg28/iron_bar28.h"
#include "src/stg28/key.h"
#include "src/stg28/key_door.h"
#include "src/stg28/rings_awnings.h"
#include "src/stg28/scenery28.h"
#include "src/stg28/snake_fire.h"
#include "src/stg28/stg28.h"
#include "tests/support/level_tasks.h"
#include "tests/support/low_object.h"
#include "tests/support/player_slots.h"
#include "tests/support/sample_scene.h"
#include "tests/support/stage_frame.h"
#include "tools/fixture/model_writer.h"
#include "tools/fixture/sample_stage28.h"

namespace {

using stagetest::CountTasks;

// ---- The zone table ----

// Each row at its edge and just past it: the bounds are inclusive (z >= ...,
// x >= -2150) except x < -850, which is strict.
TEST(Stg28ZoneTest, EachPointGivesItsZoneAtTheEdges) {
    struct Case {
        float x, z;
        uint32_t mask;
    } const cases[] = {
        {0, 500, 0x2},         {0, -4000, 0x2},         {0, -4000.5f, 0x4},     {-2150, -8650, 0x4},
        {-2151, -8650, 0x8},   {-2150, -8650.5f, 0x10}, {-5000, -5000, 0x8},    {0, -9600, 0x10},
        {0, -9601, 0x20},      {0, -11600, 0x20},       {0, -11601, 0x40},      {0, -13600, 0x40},
        {0, -13601, 0x80},     {0, -15900, 0x80},       {0, -15901, 0x100},     {-3000, -18550, 0x100},
        {-851, -18551, 0x200}, {-851, -20000, 0x200},   {-850, -18551, 0x400},  {-851, -20001, 0x400},
        {0, -21790, 0x400},    {0, -21791, 0x800},      {-3000, -21791, 0x800}, {-3000, -30000, 0x800},
    };
    for (const Case& c : cases) EXPECT_EQ(stg28::GetStage28ZoneMask(c.x, c.z), c.mask) << c.x << ", " << c.z;
}

// The clip task writes the first screen's word from player 0's position and
// leaves it while there is no player 0; the second screen's is never written.
TEST(Stg28ZoneTest, TheClipTaskFollowsTheFirstPlayer) {
    sampletest::PlayerSlotsAside slots;
    slots.Take(true, false);
    const uint32_t saved[2] = {LandVisibilityMask[0], LandVisibilityMask[1]};
    ObjectWork player{};
    PlayerObjectWorks[0] = &player;
    LandVisibilityMask[1] = 0x12345678u;
    player.pos = {-2151.0f, 30.0f, -8650.0f};
    stg28::BgClip(nullptr);
    EXPECT_EQ(LandVisibilityMask[0], 0x8u);
    player.pos = {0.0f, 30.0f, -22000.0f};
    stg28::BgClip(nullptr);
    EXPECT_EQ(LandVisibilityMask[0], 0x800u);
    EXPECT_EQ(LandVisibilityMask[1], 0x12345678u);
    PlayerObjectWorks[0] = nullptr;
    LandVisibilityMask[0] = 0x4u;
    stg28::BgClip(nullptr);
    EXPECT_EQ(LandVisibilityMask[0], 0x4u);
    slots.Restore();
    LandVisibilityMask[0] = saved[0];
    LandVisibilityMask[1] = saved[1];
}

// c = f mod 60: alpha trunc(c x 0.25 x 255) below 5, trunc((59 - c) / 54 x
// 255) from 5 on, over white.
TEST(Stg28LampTest, TheBlinkRisesInFiveFramesAndFadesOverTheRest) {
    struct Case {
        uint32_t frame, alpha;
    } const cases[] = {{0, 0},   {1, 63},   {2, 127}, {4, 255},  {5, 255},
                       {6, 250}, {32, 127}, {59, 0},  {64, 255}, {120, 0}};
    for (const Case& c : cases) EXPECT_EQ(stg28::Stage28LampColour(c.frame), (c.alpha << 24) | 0xFFFFFFu) << c.frame;
}

// ---- Pictures over the sample tree ----

int Stg28Channel(uint32_t argb, int shift) { return int((argb >> shift) & 0xFF); }

class Stg28PictureTest : public sampletest::SampleTreeScene {
protected:
    void SetUp() override {
        SampleTreeScene::SetUp();
        if (HasFatalFailure()) return;
        savedMask_ = LandVisibilityMask[0];
        savedFrame_ = StageFrameCounter;
        savedFog_ = vxFogSettings;
    }
    void TearDown() override {
        LandVisibilityMask[0] = savedMask_;
        StageFrameCounter = savedFrame_;
        vxFogSettings = savedFog_;
        SampleTreeScene::TearDown();
    }
    uint32_t Shoot(const VxVector& eye, const VxVector& look, const VxVector& p) {
        ClearFrame();
        PlaceTestCamera(eye, look);
        stg28::Stage28BgDisplay(nullptr);
        const std::vector<uint8_t> picture = Frame();
        int px = 0, py = 0;
        ProjectWorldPoint(eye, look, p, &px, &py);
        EXPECT_TRUE(px >= 0 && px < 640 && py >= 0 && py < 480);
        if (px < 0 || px >= 640 || py < 0 || py >= 480) return 0xDEADBEEFu;
        return Pixel(picture, px, py);
    }
    bool ShowsColour(uint32_t p, uint32_t rgba) const {
        return std::abs(Stg28Channel(p, 16) - int(rgba >> 24)) <= 4 &&
               std::abs(Stg28Channel(p, 8) - int((rgba >> 16) & 0xFF)) <= 4 &&
               std::abs(Stg28Channel(p, 0) - int((rgba >> 8) & 0xFF)) <= 4;
    }
    static bool Dark(uint32_t p) { return Stg28Channel(p, 16) + Stg28Channel(p, 8) + Stg28Channel(p, 0) <= 6; }

    uint32_t savedMask_ = 0, savedFrame_ = 0;
    VxFogSettings savedFog_{};
};

// The first lamp, seen from in front in zone 0x400: its colour at c = 4 and
// 5 of each cycle (opaque), nothing at c = 0 and 59 (clear); in another zone
// no lamp is drawn.
TEST_F(Stg28PictureTest, TheLampsAreOpaqueAtFourAndFiveAndClearAtNoughtAndFiftyNine) {
    const float* l = stg28::kStage28LampPositions[0];
    const VxVector lamp{l[0] + 5.0f, l[1] + 5.0f, l[2]};
    const VxVector eye{l[0], l[1], l[2] + 150.0f};
    const VxVector look{0.0f, 0.0f, -1.0f};
    vxFogSettings.lock = 1;  // the pictures without fog
    LandVisibilityMask[0] = 0x400u;
    for (uint32_t frame : {4u, 5u, 64u, 125u}) {
        StageFrameCounter = frame;
        EXPECT_TRUE(ShowsColour(Shoot(eye, look, lamp), fixture::kStage28LampColour)) << frame;
    }
    for (uint32_t frame : {0u, 59u, 120u}) {
        StageFrameCounter = frame;
        EXPECT_TRUE(Dark(Shoot(eye, look, lamp))) << frame;
    }
    StageFrameCounter = 4;
    for (uint32_t mask : {0x200u, 0x800u, 0x20u}) {
        LandVisibilityMask[0] = mask;
        EXPECT_TRUE(Dark(Shoot(eye, look, lamp))) << mask;
    }
}

// The distant scene shows in zones 0x20 and 0x40 (or a word holding either)
// and in no other.
TEST_F(Stg28PictureTest, TheDistantSceneShowsOnlyInItsTwoZones) {
    const float* b = stg28::kStage28BackgroundAt;
    const VxVector point{b[0] + 30.0f, b[1] + 20.0f, b[2]};
    const VxVector eye{b[0], b[1], b[2] + 1200.0f};
    const VxVector look{0.0f, 0.0f, -1.0f};
    vxFogSettings.lock = 1;
    StageFrameCounter = 4;
    for (uint32_t mask : {0x20u, 0x40u, 0x60u, 0x420u}) {
        LandVisibilityMask[0] = mask;
        EXPECT_TRUE(ShowsColour(Shoot(eye, look, point), fixture::kStage28BackgroundColour)) << mask;
    }
    for (uint32_t mask : {0x10u, 0x80u, 0x400u, 0x2u}) {
        LandVisibilityMask[0] = mask;
        EXPECT_TRUE(Dark(Shoot(eye, look, point))) << mask;
    }
}

// Unlocked, the display turns the fog off for the distant scene and puts
// the stored fog back after it (the fog register holds the stored mode);
// locked off, the fog register is not touched.
TEST_F(Stg28PictureTest, WithFogLockedOffTheFogIsNotChanged) {
    const float sentinel[4] = {1.0f, 123.0f, 456.0f, 0.0f};
    const float colour[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    LandVisibilityMask[0] = 0x420u;
    vxFogSettings.mode = 2;
    vxFogSettings.start = 300.0f;
    vxFogSettings.end = 900.0f;
    vxFogSettings.enable = 1;
    vxFogSettings.lock = 1;
    vxport::SetFogParameters(colour, int(sentinel[0]), sentinel[1], sentinel[2]);
    stg28::Stage28BgDisplay(nullptr);
    const float* r = vxport::PixelRegister(50);
    EXPECT_FLOAT_EQ(r[0], 1.0f);
    EXPECT_FLOAT_EQ(r[1], 123.0f);
    EXPECT_FLOAT_EQ(r[2], 456.0f);
    vxFogSettings.lock = 0;
    stg28::Stage28BgDisplay(nullptr);
    r = vxport::PixelRegister(50);
    EXPECT_FLOAT_EQ(r[0], 2.0f);
    EXPECT_FLOAT_EQ(r[1], 300.0f);
    EXPECT_FLOAT_EQ(r[2], 900.0f);
    EXPECT_EQ(vxFogSettings.enable, 1);
}

// ---- Whole stages over the sample tree ----

class Stg28RunTest : public sampletest::SampleTreeScene {
protected:
    void Begin() {
        SetNamedStageMode("stg28", 28);
        CurrentStage = 28;
        DemoMode = 0;
        TwoPlayerMode = 0;
        PlayerCharacter[0] = 0;
        ResetCharacterTables();
        PrepareGameSequence();
        ASSERT_TRUE(LoadStageMode());
        ASSERT_NE(CurrentMode, nullptr);
        EXPECT_EQ(std::memcmp(CurrentMode->name, "STG28   ", 8), 0);
    }
    void End() {
        EndStageSession();
        UnloadStageMode();
        ResetStageSession();
        SequenceState = 0;
        FreeAllTasks();
        for (int frame = 0; frame < 10; ++frame) SweepDeferredFree(0);
        SweepDeferredFree(1);
        vxUnlockFog();
    }
};

// 600 frames of "stg28": the stage's tasks made, the motion slots filled
// where empty (one another module holds stays), the fog file's fog on; after
// the free the slots are empty again, the other module's kept, and no block
// is left.
TEST_F(Stg28RunTest, SixHundredFramesHandTheMotionSlotsBackAndLeaveNoBlock) {
    Begin();
    if (HasFatalFailure()) return;
    CharacterMotionEntry before[fixture::kStage28MotionCount];
    for (int i = 0; i < fixture::kStage28MotionCount; ++i)
        before[i] = CharacterMotionTable[fixture::kStage28MotionIds[i]];
    static uint8_t foreign[64];
    int foreignId = -1;
    for (int i = 0; i < fixture::kStage28MotionCount && foreignId < 0; ++i)
        if (before[i].motion == nullptr) foreignId = fixture::kStage28MotionIds[i];
    ASSERT_GE(foreignId, 0);
    CharacterMotionTable[foreignId].motion = reinterpret_cast<VxMotion*>(foreign);
    CharacterMotionTable[foreignId].nodeCount = 7;
    InitStageMode();
    EXPECT_NE(LandManagerTask, nullptr);
    EXPECT_NE(SetObjectTask, nullptr);
    EXPECT_EQ(CountTasks(0, "BgClip"), 1);
    EXPECT_EQ(CountTasks(1, "BgExec"), 1);
    for (int i = 0; i < fixture::kStage28MotionCount; ++i) {
        const int id = fixture::kStage28MotionIds[i];
        if (id == foreignId || before[i].motion != nullptr) {
            EXPECT_EQ(CharacterMotionTable[id].motion,
                      id == foreignId ? reinterpret_cast<VxMotion*>(foreign) : before[i].motion)
                << id;
            continue;
        }
        EXPECT_NE(CharacterMotionTable[id].motion, nullptr) << id;
        EXPECT_EQ(CharacterMotionTable[id].nodeCount, 62) << id;
    }
    EXPECT_EQ(StageFrameNow.fog.farDistance, fixture::kStage28FogFar);
    EXPECT_EQ(vxFogSettings.enable, 1);
    const void* initBlocks[] = {StageFrameNow.setData, SetObjectTask, LandManagerTask, StageFrameNow.backgroundTask};
    StartStageMode();
    SequenceState = 16;
    stagetest::StageFrames(600);
    ASSERT_NE(PlayerObjectWorks[0], nullptr);
    EXPECT_EQ(LandVisibilityMask[0],
              stg28::GetStage28ZoneMask(PlayerObjectWorks[0]->pos.x, PlayerObjectWorks[0]->pos.z));
    End();
    for (const void* b : initBlocks)
        if (b != nullptr) EXPECT_FALSE(IsLiveGameBlock(static_cast<const uint8_t*>(b) - 4));
    EXPECT_EQ(GameBlocksHeld(), 0u);
    for (int i = 0; i < fixture::kStage28MotionCount; ++i) {
        const int id = fixture::kStage28MotionIds[i];
        if (id == foreignId || before[i].motion != nullptr) continue;
        EXPECT_EQ(CharacterMotionTable[id].motion, nullptr) << id;
        EXPECT_EQ(CharacterMotionTable[id].nodeCount, 0) << id;
    }
    EXPECT_EQ(CharacterMotionTable[foreignId].motion, reinterpret_cast<VxMotion*>(foreign));
    CharacterMotionTable[foreignId] = {};
}

// Locked off, the init's fog step leaves the fog register as it was.
TEST_F(Stg28RunTest, WithFogLockedOffTheInitLeavesTheFog) {
    Begin();
    if (HasFatalFailure()) return;
    const float colour[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    vxLockFogOff();
    vxport::SetFogParameters(colour, 3, 11.0f, 22.0f);
    InitStageMode();
    const float* r = vxport::PixelRegister(50);
    EXPECT_FLOAT_EQ(r[0], 3.0f);
    EXPECT_FLOAT_EQ(r[1], 11.0f);
    EXPECT_FLOAT_EQ(r[2], 22.0f);
    End();
    EXPECT_EQ(GameBlocksHeld(), 0u);
}

// The init runs the frame's 21 steps and the free its 11, each in its
// order: the texture tables go before the set data, the stage motions last.
TEST_F(Stg28RunTest, InitAndFreeRunTheirStepsInOrder) {
    Begin();
    if (HasFatalFailure()) return;
    StageStepLog().clear();
    InitStageMode();
    End();
    std::vector<std::string> expected;
    for (int n = 1; n <= 21; ++n) expected.push_back("init " + std::to_string(n));
    for (int n = 1; n <= 11; ++n) expected.push_back("free " + std::to_string(n));
    EXPECT_EQ(StageStepLog(), expected);
    EXPECT_STREQ(StageFreeStepName(7), "Texture lists");
    EXPECT_STREQ(StageFreeStepName(9), "Set data");
    EXPECT_EQ(GameBlocksHeld(), 0u);
}

// The light and fog files replace the built-in lights and fill the fog
// record; without them light B (diffuse 0.5, ambient 0.43) stands in entry
// 1 and light A (1.0, 0.45) in entries 2 and 3, both along (0.3, 0.1, 1.0),
// and the fog record is the no-fog one; the stage still runs.
TEST_F(Stg28RunTest, WithoutTheLightAndFogFilesTheBuiltInLightsStand) {
    Begin();
    if (HasFatalFailure()) return;
    InitStageMode();
    EXPECT_FLOAT_EQ(StageLights[0].diffuse, 0.9f);  // the sample file's light
    EXPECT_EQ(StageFrameNow.fog.farDistance, fixture::kStage28FogFar);
    End();
    const std::filesystem::path data = std::filesystem::path(tree_->Root()) / "resource" / "gd_PC";
    ASSERT_TRUE(std::filesystem::remove(data / "stg28_light.bin"));
    ASSERT_TRUE(std::filesystem::remove(data / "stg28_fog.bin"));
    QTX_FlushPathCache();
    Begin();
    if (HasFatalFailure()) return;
    InitStageMode();
    struct Want {
        int entry;
        float diffuse, ambient;
    } const wants[] = {{1, 0.5f, 0.43f}, {2, 1.0f, 0.45f}, {3, 1.0f, 0.45f}};
    for (const Want& w : wants) {
        const StageLight& l = StageLights[w.entry];
        EXPECT_FLOAT_EQ(l.diffuse, w.diffuse) << w.entry;
        EXPECT_FLOAT_EQ(l.ambient, w.ambient) << w.entry;
        EXPECT_FLOAT_EQ(l.dir[0], 0.3f) << w.entry;
        EXPECT_FLOAT_EQ(l.dir[1], 0.1f) << w.entry;
        EXPECT_FLOAT_EQ(l.dir[2], 1.0f) << w.entry;
    }
    EXPECT_GE(StageFrameNow.fog.farDistance, kFogOffDistance);
    StartStageMode();
    SequenceState = 16;
    stagetest::StageFrames(60);
    End();
    EXPECT_EQ(GameBlocksHeld(), 0u);
}

// Without a data module the stage starts with the land off, runs and frees
// again.
// A white chunk quad (half size 0.4 at z = 0, both sides, unlit) textured
// with texture 0 of the current list.
struct Stg28ModuleTexturedQuad {
    lowtest::LowVector<uint32_t> vwords;
    lowtest::LowVector<uint16_t> pwords;
    lowtest::LowObject<VxChunkModel> modelRecord;
    VxChunkModel& model = *modelRecord;
    Stg28ModuleTexturedQuad() {
        const float w = 0.4f;
        const std::vector<fixture::ChunkVertex> v = {
            {{-w, w, 0}, {0, 0, 1}}, {{-w, -w, 0}, {0, 0, 1}}, {{w, w, 0}, {0, 0, 1}}, {{w, -w, 0}, {0, 0, 1}}};
        vwords =
            lowtest::ToLow(fixture::VertexChunkList().Colors(0, v, std::vector<uint32_t>(4, 0xFFFFFFFFu)).Finish());
        const std::vector<fixture::StripVertex> corners = {{0, 0, 0}, {1, 0, 255}, {2, 255, 0}, {3, 255, 255}};
        std::vector<fixture::StripVertex> both = corners;
        both.insert(both.end(), corners.begin(), corners.end());
        pwords =
            lowtest::ToLow(fixture::PolygonChunkList().Texture(0).Strips(65, kVxStripNoLight, {4, -4}, both).Finish());
        model.vlist = reinterpret_cast<int32_t*>(vwords.data());
        model.plist = reinterpret_cast<int16_t*>(pwords.data());
        model.r = 1.0f;
    }
};

constexpr float kStg28ModuleQuadHigh = 5000.0f;
Stg28ModuleTexturedQuad* gStg28ModuleQuad = nullptr;
VxTexlist* gStg28ModuleQuadList = nullptr;

void Stg28ModuleQuadDisplay(Task*) {
    if (gStg28ModuleQuad == nullptr || vxPushMatrix() == 0) return;
    vxTranslate(vxCurrentMatrix(), 0.0f, kStg28ModuleQuadHigh, 0.0f);
    vxSetTexlist(gStg28ModuleQuadList);
    vxClearDisplayListCache();
    vxResetChunkDrawState();
    vxDrawChunkModel(&gStg28ModuleQuad->model);
    vxPopMatrix();
}

// The stage's init binds every texture list its objects draw with to the
// stage pack: its own and those of the pieces it shares with other stages
// (the wall's, the chimneys' and their flames', the neon's, the timed doors'
// rows). Each of the sample's separate lists then shows the pack's texture
// (all of one colour) on a white quad, where a list of the same name that no
// table bound does not.
TEST_F(Stg28RunTest, TheSharedPiecesListsAreBoundByTheInit) {
    Begin();
    if (HasFatalFailure()) return;
    InitStageMode();
    std::vector<std::pair<std::string, VxTexlist*>> lists;
    auto take = [&](StageDataFinds& finds, int32_t item) {
        const char* name = finds.Name(item);
        ASSERT_NE(name, nullptr);
        lists.emplace_back(name, static_cast<VxTexlist*>(QTX_GetDataDllSymbol(name)));
    };
    StageDataFinds& walls = FortressWallFinds(FortressWallStage::Stage28);
    for (FortressWallData item : {FortressWallData::Texlist0, FortressWallData::Texlist1}) take(walls, int32_t(item));
    StageDataFinds& chimneys = FortressChimneyFinds(FortressChimneyStage::Stage28);
    for (int32_t i = 0; i < kChimneyModels; ++i) take(chimneys, int32_t(FortressChimneyData::ChimneyTexlist0) + i);
    for (int32_t i = 0; i < kChimneyFlames; ++i) take(chimneys, int32_t(FortressChimneyData::FlameTexlist0) + i);
    StageDataFinds& neon = FortressNeonFinds(FortressNeonStage::Stage28);
    for (FortressNeonData item : {FortressNeonData::BaseTexlist, FortressNeonData::TubeTexlist})
        take(neon, int32_t(item));
    // The stage's own lists beside them.
    take(Stg28Finds(), int32_t(Stg28Data::IronBarRodTexlist));
    take(Stg28Finds(), int32_t(Stg28Data::KeyTexlist1));
    // The timed doors' rows: each row's door list.
    StageDataFinds& chambers = ChamberObjFinds(kChamberStage28);
    const auto* rows = static_cast<const chamber::TimedDoorModelRow*>(
        QTX_GetDataDllSymbol(chambers.Name(int32_t(ChamberObjData::DoorModels))));
    ASSERT_NE(rows, nullptr);
    for (int32_t r = 0; r < chamber::kDoorMostKinds * chamber::kDoorVariants; ++r)
        lists.emplace_back("door row " + std::to_string(r), rows[r].doorTexlist.get());

    // A list of the pack texture's name that no table bound.
    ASSERT_NE(lists[0].second, nullptr);
    lowtest::LowVector<VxTexName> unboundNames(1);
    unboundNames[0].name = lists[0].second->textures[0].name;
    unboundNames[0].globalIndex = -1;
    VxTexlist unbound{unboundNames.data(), 1};
    Stg28ModuleTexturedQuad quad;
    // The quad is drawn by a task's display among the stage's tasks, 5 in
    // front of the test camera high above the fortress.
    gStg28ModuleQuad = &quad;
    Task* drawer = CreateTaskWithWorks(0, 1, &EmptyFunction, "quad");
    ASSERT_NE(drawer, nullptr);
    drawer->display = &Stg28ModuleQuadDisplay;
    const VxVector eye{0.0f, kStg28ModuleQuadHigh, 5.0f}, look{0.0f, 0.0f, -1.0f};
    // The pictures without fog.
    const VxFogSettings savedFog = vxFogSettings;
    vxFogSettings.enable = 0;
    vxFogSettings.lock = 1;
    auto drawWith = [&](VxTexlist* list) {
        gStg28ModuleQuadList = list;
        return PixelOfWorldPoint(ShootFromTestCamera(eye, look), eye, look, {0.0f, kStg28ModuleQuadHigh, 0.0f});
    };
    const uint32_t want = fixture::kStage28ObjectTextureColour;
    for (size_t i = 0; i < lists.size(); ++i) {
        const auto& [name, list] = lists[i];
        SCOPED_TRACE(name);
        ASSERT_NE(list, nullptr);
        // The sample gives every item a list of its own.
        for (size_t j = 0; j < i; ++j) ASSERT_NE(lists[j].second, list) << lists[j].first;
        // The unbound list draws otherwise: the picture tells them apart.
        const uint32_t before = drawWith(&unbound);
        EXPECT_GT(std::abs(Stg28Channel(before, 8) - int(want >> 8 & 0xFF)) +
                      std::abs(Stg28Channel(before, 0) - int(want & 0xFF)),
                  40)
            << std::hex << before;
        const uint32_t got = drawWith(list);
        EXPECT_NEAR(Stg28Channel(got, 16), int(want >> 16 & 0xFF), 6) << std::hex << got;
        EXPECT_NEAR(Stg28Channel(got, 8), int(want >> 8 & 0xFF), 6) << std::hex << got;
        EXPECT_NEAR(Stg28Channel(got, 0), int(want & 0xFF), 6) << std::hex << got;
    }
    // The distant scene's and the lamps' lists take the background pack's
    // textures (all white) alike.
    for (Stg28Data item : {Stg28Data::BackgroundTexlist, Stg28Data::LampTexlist}) {
        SCOPED_TRACE(Stg28Finds().Name(item));
        auto* list = static_cast<VxTexlist*>(QTX_GetDataDllSymbol(Stg28Finds().Name(item)));
        ASSERT_NE(list, nullptr);
        unboundNames[0].name = list->textures[0].name;
        const uint32_t before = drawWith(&unbound);
        EXPECT_LT(Stg28Channel(before, 8) + Stg28Channel(before, 0), 2 * 230) << std::hex << before;
        const uint32_t got = drawWith(list);
        for (int shift : {16, 8, 0}) EXPECT_GE(Stg28Channel(got, shift), 247) << std::hex << got;
    }
    vxFogSettings = savedFog;
    FreeTask(drawer);
    gStg28ModuleQuad = nullptr;
    End();
}

TEST_F(Stg28RunTest, WithoutADataModuleTheLandIsOffAndTheStageStillRuns) {
    ReleaseDataModule();
    CurrentStage = 28;
    TwoPlayerMode = 0;
    const uint32_t blocks = GameBlocksHeld();
    stg28::Stg28Mode.init();
    EXPECT_EQ(LandManagerTask, nullptr);
    EXPECT_NE(SetObjectTask, nullptr);
    EXPECT_EQ(CountTasks(0, "BgClip"), 1);
    for (int step = 0; step < 30; ++step) {
        stg28::Stg28Mode.exec();
        for (int32_t level = 0; level <= 5; ++level) ExecTaskLevel(level);
        SweepDeferredFree(0);
    }
    stg28::Stg28Mode.free();
    EXPECT_EQ(SetObjectTask, nullptr);
    FreeAllTasks();
    SweepDeferredFree(1);
    EXPECT_EQ(CharacterMotionTable[192].motion, nullptr);
    EXPECT_EQ(GameBlocksHeld(), blocks);
}

// ---- The object list ----

TEST(Stg28ObjectListTest, TheRowsCarryTheirTellingColumns) {
    const ObjectList* list = stg28::Stage28ObjectList();
    ASSERT_EQ(list->count, 95u);
    struct Row {
        int index;
        const char* name;
        uint8_t work;
        uint16_t flags;
        float range;
    } const rows[] = {
        {15, "RING   ", 0x02, 0x10, 0},
        {19, "CONTWOOD", 0x02, 0, 0},
        {27, "SOLIDBOX", 0x02, 0, 0},
        {59, "E PATH", 0x02, 0x05, 1000},
        {65, "IRONBAR", 0x02, 0x01, 1000},
        {66, "WALL", 0x02, 0x01, 1000},
        {67, "KEY", 0x03, 0x04, 0},
        {68, "KEYHOLE", 0x06, 0x01, 1000},
        {69, "KEYDOOR", 0x07, 0x01, 1000},
        {70, "SANDGLASS", 0x07, 0x01, 9999},
        {71, "DOOR", 0x07, 0x01, 9999},
        {72, "CHIMNEY", 0x02, 0x01, 5000},
        {73, "NEON", 0x02, 0x01, 1000},
        {79, "AWNING", 0x02, 0x01, 1000},
        {80, "EYE", 0x02, 0x01, 1500},
        {81, "LIGHT", 0x02, 0, 0},
        {85, "WARP", 0x02, 0, 0},
        {86, "PYRAMID", 0x03, 0, 0},
        {87, "SNAKESTATUE", 0x02, 0x01, 1500},
        {88, "SHIP", 0x02, 0x01, 5000},
        {92, "SNAKEDISH2", 0x02, 0x01, 1000},
        {93, "G LIGHT SW", 0x02, 0x01, 1000},
        {94, "LINKLINK", 0x02, 0, 0},
    };
    for (const Row& r : rows) {
        const ObjectListRow& row = list->rows[r.index];
        EXPECT_STREQ(row.name, r.name) << r.index;
        EXPECT_EQ(row.workFlags, r.work) << r.index;
        EXPECT_EQ(row.flags, r.flags) << r.index;
        EXPECT_EQ(row.rangeSquared, r.range * r.range) << r.index;
    }
    // 9999 squared as the row holds it.
    EXPECT_EQ(list->rows[70].rangeSquared, 99980000.0f);
    for (uint32_t i = 0; i < list->count; ++i) {
        EXPECT_EQ(list->rows[i].level, 2) << i;
        EXPECT_NE(list->rows[i].load, nullptr) << i;
    }
    // Row 59 loads as the ring; rows 65 to 92 bind the stage's own kinds and
    // the shared copies (sandglass, door, fire pot, warp, wall, chimney,
    // neon), none the range-only placeholder; row 93 is the shared switch.
    EXPECT_EQ(list->rows[59].load, FindObjectLoadFunction("RING"));
    struct Bound {
        int index;
        TaskCallback load;
    } const bound[] = {
        {65, &stg28::LoadIronBar28},     {66, &LoadFortressWall28},      {67, &stg28::LoadKey},
        {68, &stg28::LoadKeyhole},       {69, &stg28::LoadKeyDoor},      {70, &ObjectSandglass28},
        {71, &ObjectTimedDoor28},        {72, &LoadFortressChimney28},   {73, &LoadFortressNeon28},
        {74, &LoadObjectFirePotStage28}, {75, &stg28::LoadTorchCup},     {76, &stg28::LoadSneakHead},
        {77, &stg28::LoadSneakRail},     {78, &stg28::LoadBlock28},      {79, &stg28::LoadAwning},
        {80, &stg28::LoadEye},           {81, &stg28::LoadObjLight},     {82, &stg28::LoadWindmill},
        {83, &stg28::LoadWeed},          {84, &stg28::LoadSnakeDish},    {85, &LoadObjectWarpVolume},
        {86, &stg28::LoadPyramid28},     {87, &stg28::LoadSnakeStatue},  {88, &stg28::LoadShip},
        {89, &stg28::LoadHangRing},      {90, &stg28::LoadSpiderWeb},    {91, &stg28::LoadBoard28},
        {92, &stg28::LoadSnakeDish2},    {93, &ObjectGlobalLightSwitch},
    };
    for (const Bound& b : bound) EXPECT_EQ(list->rows[b.index].load, b.load) << b.index;
    for (int i = 65; i <= 92; ++i) EXPECT_NE(list->rows[i].load, CheckRangeOutExec) << i;
}

}  // namespace
