// Stage 54's module over the sample tree in two-player play: the init's
// module steps in their order and the free's, the land run on a copy of the
// table's header with draw distance 10,000 (the data module's table left as
// written), each free leaving the hooks, the fortress's motion slots (192 to
// 198, 86), the fog and the land as found and no block after 600
// split-screen frames; the masks by the x/z table; the four invisible walls
// with their camera areas, freed with their tasks; the music at (1, 57),
// stopped at (2, 0) and (1, 56), nothing at (1, 58); the ship: scale Z 1 no
// collision, 0 or 2 collides; scale Y -1 stands, -2 runs backwards; its
// engine 85 within 750, -24 at 1,499, none from 1,500 (the channel's volume
// and the ordered sound calls); the flames beyond 1,000 or behind the camera
// skipped and those in front drawn (pixels), neighbours 5 pictures apart, a
// chain shorter than 153 drawn to its end.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "port/vx_object.h"
#include "port/vx_view.h"
#include "src/boss/common/boss_land_object.h"
#include "src/camera/camera.h"
#include "src/kernel/fade.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/memory.h"
#include "src/kernel/mode.h"
#include "src/kernel/stage_session.h"
#include "src/kernel/task.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/object/ef_fog.h"
#include "src/object/objects.h"
#include "src/object/set.h"
#include "src/object/stage_lights.h"
#include "src/player/player.h"
#include "src/player/playersub.h"
#include "src/sound/sound.h"
#include "src/stagecommon/stage_execs.h"
#include "src/stagecommon/stage_skeleton.h"
#include "src/stg54/stg54.h"
#include "src/stg54/stg54_data.h"
#include "tests/support/fire_kinds_scene.h"
#include "tests/support/first_stage_module_scene.h"
#include "tests/support/level_tasks.h"
#include "tests/support/stage_frame.h"
#include "tools/fixture/sample_stage54.h"

namespace stg54_module_test {

constexpr int kMotionIds[] = {192, 193, 194, 195, 196, 197, 198, 86};

bool Orange(uint32_t c) {
    const int r = int((c >> 16) & 0xFF), g = int((c >> 8) & 0xFF), b = int(c & 0xFF);
    return r > 150 && r > b + 80 && g > b + 20;
}

const SoundChannel* Playing(uint32_t owner, int32_t effect) {
    for (const SoundChannel& c : SoundChannels)
        if ((c.state & kChannelUsed) != 0 && c.owner == owner && c.effect == effect) return &c;
    return nullptr;
}

class Stg54ModuleTest : public stagetest::FirstStageModuleScene {
protected:
    void TearDown() override {
        for (const void*& o : Stg54DataOverride) o = nullptr;
        stagetest::FirstStageModuleScene::TearDown();
    }
    bool Start() {
        WriteMessageSystemTables();
        return StartStageAsSession(54, &Stg54Mode, true);
    }
    // A ship placed at the origin with its own placement slot (range 5,000).
    Task* Ship(float scaleY, float scaleZ) {
        Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, &stg54::ObjectShip, "ship");
        if (t == nullptr || t->objectWork == nullptr) return nullptr;
        SetObjectSlot& slot = slots_.emplace_back();
        slot.flags = kSetSlotLoaded | kSetSlotActive;
        slot.task = t;
        slot.unloadRangeSquared = 25000000.0f;
        t->setEntry = &slot;
        t->objectWork->pos = {0.0f, 0.0f, 0.0f};
        t->objectWork->scale = {0.0f, scaleY, scaleZ};
        t->exec(t);
        return t;
    }
    static void PlayersAt(float d0, float d1) {
        PlayerObjectWorks[0]->pos = {0.0f, d0 * 0.6f, d0 * 0.8f};
        PlayerObjectWorks[1]->pos = {d1, 0.0f, 0.0f};
    }
    // A shot from the test camera with the objects shown (the start pose
    // hides them), the stage's own cameras and fade set aside.
    std::vector<uint8_t> Shoot(const VxVector& eye, const VxVector& look) {
        const uint8_t hide = HideObjectsMode;
        const int32_t cameras = CameraCountInUse;
        HideObjectsMode = 0;
        CameraCountInUse = 0;
        FadeColour = 0;
        std::vector<uint8_t> shot = ShootFromTestCamera(eye, look);
        HideObjectsMode = hide;
        CameraCountInUse = cameras;
        return shot;
    }
    std::list<SetObjectSlot> slots_;
};

TEST_F(Stg54ModuleTest, TheModuleStepsRunInOrderAndTheFreeLeavesTheStageAsFound) {
    const ModeTableRow* row = FindModeRow("stg54");
    ASSERT_NE(row, nullptr);
    CurrentMode = nullptr;
    row->prolog();
    EXPECT_EQ(CurrentMode, &Stg54Mode);
    CurrentMode = nullptr;
    EXPECT_EQ(std::string(Stg54Mode.name, 8), "STG54   ");

    for (int id : kMotionIds) ASSERT_EQ(CharacterMotionAt(id), nullptr) << id;
    const uint8_t landReady = LandReady;
    const LandTable* data = LookUpStageLand(kStg54Stage);
    ASSERT_NE(data, nullptr);
    const float written = data->drawDistance;
    StageStepLog().clear();
    ASSERT_TRUE(Start());
    std::vector<std::string> want;
    for (int n = 1; n <= kModuleInitSteps; ++n) want.push_back("init " + std::to_string(n));
    EXPECT_EQ(StageStepLog(), want);
    ASSERT_NE(SetObjectList, nullptr);
    ASSERT_EQ(SetObjectList->count, 73u);
    EXPECT_EQ(SetObjectList->rows[kStg54RowShip].load, &stg54::ObjectShip);
    EXPECT_EQ(SetObjectList->rows[kStg54RowShip].rangeSquared, 25000000.0f);
    // The land runs on the copy; the data module's header is as written.
    ASSERT_NE(CurrentLandTable, nullptr);
    EXPECT_NE(CurrentLandTable, data);
    EXPECT_EQ(CurrentLandTable->drawDistance, 10000.0f);
    EXPECT_EQ(CurrentLandTable->entries.get(), data->entries.get());
    EXPECT_EQ(data->drawDistance, written);
    EXPECT_EQ(stagetest::CountTasks(0, "BgClip"), 1);
    EXPECT_EQ(stagetest::CountTasks(0, "BgmStart"), 1);
    Task* bg = stagetest::FindTask(1, "BgExec");
    ASSERT_NE(bg, nullptr);
    EXPECT_EQ(bg->display, &stg54::Stage54BgDisplay);
    EXPECT_EQ(bg->display3, &stg54::Stage54BgDisplayGlow);
    for (int id : kMotionIds) EXPECT_NE(CharacterMotionAt(id), nullptr) << id;
    for (int slot : {0, 2}) EXPECT_NE(CommonObjectHooks[slot], nullptr) << slot;
    EXPECT_EQ(vxFogSettings.lock, 1) << "the fog is held off";
    EXPECT_NE(ObjLightManagerTask, nullptr);
    EXPECT_EQ(LandReady, landReady);
    EXPECT_TRUE(stagecommon::BattleMusicStopsInLaterPhases);
    {
        stagetest::UndrawnFrames undrawn;
        stagetest::StageFrames(600);
    }
    ASSERT_NE(PlayerObjectWorks[0], nullptr);
    ASSERT_NE(PlayerObjectWorks[1], nullptr);
    std::vector<CameraAreaEntry*> areas;
    for (Task* wall : stagetest::Tasks(1, "ColiExec")) areas.push_back(stg54::WallCameraArea(wall));
    ASSERT_EQ(areas.size(), 4u);
    StageStepLog().clear();
    UnloadStage();
    want.clear();
    for (int n = 1; n <= kModuleFreeSteps; ++n) want.push_back("free " + std::to_string(n));
    EXPECT_EQ(StageStepLog(), want);
    for (CameraAreaEntry* a : areas) {
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->kind, 0) << "the wall's camera area is free again";
    }
    for (int slot : {0, 2}) EXPECT_EQ(CommonObjectHooks[slot], nullptr) << slot;
    for (int id : kMotionIds) EXPECT_EQ(CharacterMotionAt(id), nullptr) << id;
    EXPECT_EQ(vxFogSettings.lock, 0);
    EXPECT_EQ(LandManagerTask, nullptr);
    EXPECT_EQ(LandReady, landReady);
    EXPECT_EQ(LandVisibilityMask[0], 0xFFFFFFFFu);
    EXPECT_EQ(LandVisibilityMask[1], 0xFFFFFFFFu);
    EXPECT_FALSE(stagecommon::BattleMusicStopsInLaterPhases);
    EXPECT_EQ(stagecommon::BattleStreamName, nullptr);
    EXPECT_EQ(GameBlocksHeld(), 0u);
}

// Once the start's poses have played out in the play sequence, the mode
// task runs the exec-setup once: it leaves the mode task's exec empty, so
// later frames make no more background chimneys.
TEST_F(Stg54ModuleTest, TheExecSetupRunsOnceAndLeavesTheModesExecEmpty) {
    ASSERT_TRUE(Start());
    ASSERT_NE(StageModeTask, nullptr);
    EXPECT_NE(StageModeTask->exec, &EmptyFunction) << "not yet run";
    const int16_t savedState = SequenceState;
    SequenceState = 16;
    {
        stagetest::UndrawnFrames undrawn;
        for (int i = 0; i < 400 && stagetest::FindTask(0, "PoseEffect2PStartMan") != nullptr; ++i)
            stagetest::StageFrames(1);
        EXPECT_EQ(stagetest::FindTask(0, "PoseEffect2PStartMan"), nullptr);
        stagetest::StageFrames(2);
        ASSERT_NE(StageModeTask, nullptr);
        EXPECT_EQ(StageModeTask->exec, &EmptyFunction);
        const int chimneys = stagetest::CountTasks(2, "ChimneyBGExec");
        stagetest::StageFrames(10);
        EXPECT_EQ(stagetest::CountTasks(2, "ChimneyBGExec"), chimneys);
    }
    SequenceState = savedState;
    UnloadStage();
    EXPECT_EQ(GameBlocksHeld(), 0u);
}

// Each viewport's mask from its camera's x and z, the first matching row
// of the table winning.
TEST_F(Stg54ModuleTest, EachViewportsMaskComesFromTheXZTable) {
    struct Case {
        float x, z;
        uint32_t mask;
    } const cases[] = {
        {-1300.0f, 0.0f, 512},  {-1300.0f, 9000.0f, 512}, {0.0f, 4800.0f, 2},      {9900.0f, 4800.0f, 2},
        {0.0f, 6000.0f, 4},     {2000.0f, 7000.0f, 8},    {2000.0f, 8000.0f, 16},  {2000.0f, 9500.0f, 32},
        {7000.0f, 8000.0f, 64}, {8000.0f, 8000.0f, 128},  {9900.0f, 9000.0f, 256}, {-1250.0f, 4900.0f, 4},
    };
    for (const Case& c : cases) EXPECT_EQ(stg54::MaskAt(c.x, c.z), c.mask) << c.x << ", " << c.z;
    ASSERT_TRUE(Start());
    Task* clip = stagetest::FindTask(0, "BgClip");
    ASSERT_NE(clip, nullptr);
    LandViewCameras[0].pos = {-1300.0f, 0.0f, 0.0f};
    LandViewCameras[1].pos = {9900.0f, 0.0f, 9000.0f};
    clip->exec(clip);
    EXPECT_EQ(LandVisibilityMask[0], 512u);
    EXPECT_EQ(LandVisibilityMask[1], 256u);
    LandViewCameras[0].pos = {0.0f, 0.0f, 4800.0f};
    clip->exec(clip);
    EXPECT_EQ(LandVisibilityMask[0], 2u);
    UnloadStage();
}

// The four walls: their cubes (class 4, box, mask 0x77, strength 0x0C,
// flags 0x2000) at the table's places, and a box camera area (kind 17,
// form 3) of the same place and sizes each.
TEST_F(Stg54ModuleTest, TheFourInvisibleWallsStopPlayersAndTheCamera) {
    const float places[4][3] = {{9845.0f, -29000.0f, 13080.0f},
                                {9845.0f, -29000.0f, 9560.0f},
                                {9845.0f, -23500.0f, 11320.0f},
                                {9845.0f, -33070.0f, 11320.0f}};
    const float sizes[4][3] = {
        {15.0f, 8000.0f, 1500.0f}, {15.0f, 8000.0f, 1500.0f}, {15.0f, 4000.0f, 275.0f}, {15.0f, 4000.0f, 275.0f}};
    ASSERT_TRUE(Start());
    std::vector<Task*> walls = stagetest::Tasks(1, "ColiExec");
    ASSERT_EQ(walls.size(), 4u);
    int matched = 0;
    for (Task* w : walls) {
        ASSERT_NE(w->objectWork, nullptr);
        const VxVector p = w->objectWork->pos;
        for (int i = 0; i < 4; ++i) {
            if (p.x != places[i][0] || p.y != places[i][1] || p.z != places[i][2]) continue;
            ++matched;
            SCOPED_TRACE(i);
            const CollisionRecord* c = w->objectWork->collision;
            ASSERT_NE(c, nullptr);
            EXPECT_EQ(c->collisionClass, 4);
            ASSERT_EQ(c->shapeCount, 1);
            EXPECT_EQ(c->shapes[0].form, kShapeBox);
            EXPECT_EQ(c->shapes[0].classMask, 0x77);
            EXPECT_EQ(c->shapes[0].strength, 0x0C);
            EXPECT_EQ(c->shapes[0].flags, 0x2000u);
            EXPECT_EQ(c->shapes[0].a, sizes[i][0]);
            EXPECT_EQ(c->shapes[0].b, sizes[i][1]);
            EXPECT_EQ(c->shapes[0].c, sizes[i][2]);
            const CameraAreaEntry* a = stg54::WallCameraArea(w);
            ASSERT_NE(a, nullptr);
            EXPECT_EQ(a->kind, 17);
            EXPECT_EQ(a->shape, 3);
            EXPECT_EQ(a->centre.x, places[i][0]);
            EXPECT_EQ(a->centre.y, places[i][1]);
            EXPECT_EQ(a->centre.z, places[i][2]);
            EXPECT_EQ(a->halfWidth, sizes[i][0]);
            EXPECT_EQ(a->halfHeight, sizes[i][1]);
            EXPECT_EQ(a->halfDepth, sizes[i][2]);
        }
    }
    EXPECT_EQ(matched, 4);
    UnloadStage();
}

// While both players pose: (1, 57) fades in and asks for "btl_pc.adx";
// (1, 58) and later steps nothing; (1, 56), (2, 0), (0, 99) and a negative
// phase stop the music.
TEST_F(Stg54ModuleTest, TheBattleStreamStartsAtPhaseOneStepFiftySevenAndStopsInOtherPhases) {
    ASSERT_TRUE(Start());
    Task* music = stagetest::FindTask(0, "BgmStart");
    ASSERT_NE(music, nullptr);
    const int16_t savedState = SequenceState;
    SequenceState = 16;
    struct Case {
        int32_t phase, step;
        std::vector<std::string> calls;
    };
    const std::vector<Case> cases = {{1, 57, {"FadeInBgm", "RequestBgm"}},
                                     {1, 58, {}},
                                     {1, 90, {}},
                                     {1, 56, {"StopBgm"}},
                                     {2, 0, {"StopBgm"}},
                                     {0, 99, {"StopBgm"}},
                                     {-1, 3, {"StopBgm"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.phase << ", " << c.step);
        for (int p = 0; p < 2; ++p) PlayerObjectWorks[p]->action = kPlayerActionScriptedPose;
        PoseEffect2PPhase = c.phase;
        PoseEffect2PFrame = c.step;
        ResetSoundCallRecord();
        music->exec(music);
        std::vector<std::string> calls;
        for (const std::string& call : SoundCallSequence())
            if (call == "FadeInBgm" || call == "RequestBgm" || call == "StopBgm") calls.push_back(call);
        EXPECT_EQ(calls, c.calls);
        if (!c.calls.empty() && c.calls.back() == "RequestBgm") EXPECT_EQ(CurrentBgmName(), kStg54BattleStream);
    }
    SequenceState = savedState;
    UnloadStage();
}

// Scale Z 0 and 2 give the ship its land node, 1, -1 and 3 none (odd |Z|).
TEST_F(Stg54ModuleTest, AShipOfOddScaleZHasNoCollisionAndOfEvenScaleZCollides) {
    ASSERT_TRUE(Start());
    for (const auto& [z, solid] : {std::pair{0.0f, true}, {1.0f, false}, {2.0f, true}, {-1.0f, false}, {3.0f, false}}) {
        SCOPED_TRACE(z);
        Task* t = Ship(0.0f, z);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(TaskLandObject(t) != nullptr, solid);
        FreeTask(t);
    }
    UnloadStage();
}

// The motion's frame: scale Y 0 advances 0.667 a frame, -1 stands, -2 runs
// backwards from 0 to 199 and then down by 0.667.
TEST_F(Stg54ModuleTest, AShipOfScaleYMinusOneStandsAndOfMinusTwoRunsBackwards) {
    ASSERT_TRUE(Start());
    struct Case {
        float y;
        float after[3];
    } const cases[] = {
        {0.0f, {0.667f, 1.334f, 2.001f}}, {-1.0f, {0.0f, 0.0f, 0.0f}}, {-2.0f, {199.0f, 198.333f, 197.666f}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.y);
        Task* t = Ship(c.y, 1.0f);
        ASSERT_NE(t, nullptr);
        for (float want : c.after) {
            t->exec(t);
            EXPECT_NEAR(stg54::ShipFrame(t), want, 1e-3f);
        }
        FreeTask(t);
    }
    UnloadStage();
}

// The engine, effect 10 for 15 frames under the ship's own key, at the
// nearer player's distance: 85 within 750, else trunc((1500 - d) / 750 x 110
// - 25): 48 at 1,000, -24 at 1,499; nothing from 1,500 on.
TEST_F(Stg54ModuleTest, TheShipsEngineIsHeardByTheNearerPlayersDistance) {
    ASSERT_TRUE(Start());
    struct Case {
        float d0, d1;
        int volume;  // -1000: not played
    } const cases[] = {{0.0f, 5000.0f, 85},     {750.0f, 5000.0f, 85},     {1000.0f, 5000.0f, 48},
                       {1499.0f, 5000.0f, -24}, {1500.0f, 5000.0f, -1000}, {3000.0f, 5000.0f, -1000},
                       {5000.0f, 1000.0f, 48}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.d0 << ", " << c.d1);
        Task* t = Ship(-1.0f, 1.0f);
        ASSERT_NE(t, nullptr);
        StopSoundEffectId(stg54::kShipEffect);
        PlayersAt(c.d0, c.d1);
        ResetSoundCallRecord();
        t->exec(t);
        const SoundChannel* ch = Playing(SoundOwnerKey(t), stg54::kShipEffect);
        std::vector<std::string> calls;
        for (const std::string& call : SoundCallSequence())
            if (call.rfind("PlaySoundEffect", 0) == 0 || call == "SetSoundEffectVolume") calls.push_back(call);
        if (c.volume == -1000) {
            EXPECT_TRUE(calls.empty());
            EXPECT_EQ(ch, nullptr);
        } else {
            EXPECT_EQ(calls, (std::vector<std::string>{"PlaySoundEffectTimed"}));
            ASSERT_NE(ch, nullptr);
            EXPECT_EQ(ch->volumeOffset, c.volume);
            EXPECT_EQ(ch->life, 15);
        }
        FreeTask(t);
    }
    UnloadStage();
}

// Flames seen from (0, 40, -40) along -z over the stage's own chain: in front
// within 1,000 drawn in the flame's orange, behind the camera or beyond
// 1,000 not; the chain ends at its fourth node, short of 153.
TEST_F(Stg54ModuleTest, FlamesBehindTheCameraOrBeyondAThousandAreSkipped) {
    ASSERT_TRUE(Start());
    const VxVector eye = {0.0f, 40.0f, -40.0f}, look = {0.0f, 0.0f, -1.0f};
    // In front (260 away), behind, beyond (1,140 away), in front (560 away).
    const VxVector at[4] = {
        {0.0f, 40.0f, -300.0f}, {0.0f, 40.0f, 300.0f}, {-300.0f, 40.0f, -1140.0f}, {250.0f, 40.0f, -540.0f}};
    lowtest::LowObject<VxObject> nodes[4];
    for (int i = 0; i < 4; ++i) {
        VxObject& n = *nodes[i];
        n.pos[0] = at[i].x;
        n.pos[1] = at[i].y;
        n.pos[2] = at[i].z;
        n.scl[0] = n.scl[1] = n.scl[2] = 1.0f;
        n.sibling = i < 3 ? &*nodes[i + 1] : nullptr;
    }
    Stg54DataOverride[int(Stg54Data::FlamePoints)] = &*nodes[0];
    const std::vector<uint8_t> shot = Shoot(eye, look);
    sampletest::DumpPicturesWhenAsked("KORVALE_STG54_PICTURES", {&shot});
    EXPECT_TRUE(Orange(PixelOfWorldPoint(shot, eye, look, at[0])))
        << std::hex << PixelOfWorldPoint(shot, eye, look, at[0]);
    EXPECT_TRUE(Orange(PixelOfWorldPoint(shot, eye, look, at[3])))
        << std::hex << PixelOfWorldPoint(shot, eye, look, at[3]);
    EXPECT_FALSE(Orange(PixelOfWorldPoint(shot, eye, look, at[2])));
    // Behind: seen turned round, nothing of it was drawn in the shot ahead;
    // seen from behind it, it is drawn.
    const VxVector back = {0.0f, 0.0f, 1.0f};
    const std::vector<uint8_t> behind = Shoot(eye, back);
    EXPECT_TRUE(Orange(PixelOfWorldPoint(behind, eye, back, at[1])));
    EXPECT_EQ(stg54::FlamesDrawn, 1) << "from behind only the flame at +z is in front";
    // The chain's nodes: the walk stops at the chain's end.
    const VxObject* points[stg54::kFlames] = {};
    EXPECT_EQ(stg54::CollectFlamePoints(&*nodes[0], false, points), 4);
    EXPECT_EQ(points[3], &*nodes[3]);
    UnloadStage();
}

// Flame n shows picture (T - 5 n) mod 16: a flame placed second in the chain
// (after one out of range) shows the picture 5 before the one a flame first
// in the chain shows at the same frame.
TEST_F(Stg54ModuleTest, NeighbouringFlamesAreFivePicturesApart) {
    ASSERT_TRUE(Start());
    firetest::FlameSquare flame(8.0f);
    Stg54DataOverride[int(Stg54Data::FlameModel)] = &flame.node;
    lowtest::LowObject<VxObject> far, near;
    far->pos[2] = -5000.0f;
    near->pos[1] = 40.0f;
    near->pos[2] = -300.0f;
    const VxVector eye = {0.0f, 40.0f, -40.0f}, look = {0.0f, 0.0f, -1.0f};
    for (uint32_t t : {0u, 3u, 17u, 40u}) {
        SCOPED_TRACE(t);
        GlobalFrameCounter = t;
        far->sibling = nullptr;
        Stg54DataOverride[int(Stg54Data::FlamePoints)] = &*near;
        Shoot(eye, look);
        const uint32_t first = flame.Number();
        EXPECT_EQ(first, t % 16u);
        far->sibling = &*near;
        Stg54DataOverride[int(Stg54Data::FlamePoints)] = &*far;
        Shoot(eye, look);
        EXPECT_EQ(flame.Number(), (first + 16u - 5u) % 16u);
    }
    UnloadStage();
}

// The data module's chain is walked to 153 nodes at most: the sample's full
// chain gives 153; a chain of the module that runs on past 153 nodes stops
// there.
TEST_F(Stg54ModuleTest, TheFlameChainIsWalkedForAtMost153Nodes) {
    ASSERT_TRUE(Start());
    const VxObject* first = Stg54Finds().Node(Stg54Data::FlamePoints);
    ASSERT_NE(first, nullptr);
    const VxObject* points[stg54::kFlames] = {};
    EXPECT_EQ(stg54::CollectFlamePoints(first, true, points), fixture::kStage54FlamePoints);
    std::vector<lowtest::LowObject<VxObject>> chain(200);
    for (size_t i = 0; i + 1 < chain.size(); ++i) chain[i]->sibling = &*chain[i + 1];
    EXPECT_EQ(stg54::CollectFlamePoints(&*chain[0], false, points), 153);
    // A program's chain read as the module's: its first node lies outside the
    // module image, so nothing is walked.
    EXPECT_EQ(stg54::CollectFlamePoints(&*chain[0], true, points), 0);
    UnloadStage();
}

}  // namespace stg54_module_test
