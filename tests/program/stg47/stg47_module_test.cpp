// Stage 47's module over the sample tree in two-player play: the init's
// module steps in their order and the free's, each free leaving the hooks,
// the compound's motion slots (86, 189), the fog and the land as it found
// them, no block left after 600 split-screen frames; the battle stream asked
// for at phase 0, step 12; the breakable wall: three quick hits break it no
// faster than one hit, then one 10 frames later, then another 10 frames
// later (effects 2, 2, 3 at the wall); a touched wall whose first partner
// has no task, no ObjectWork or another kind byte than 6 takes no hit; the
// look of scale Z 1, -1 and 3 is the second, of 0 and 2 the first (by
// pixels); a broken wall loaded again is undrawn (pixels) and has no
// collision.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <list>
#include <string>
#include <utility>
#include <vector>

#include "port/vx_view.h"
#include "src/camera/camera.h"
#include "src/kernel/fade.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/memory.h"
#include "src/kernel/mode.h"
#include "src/kernel/task.h"
#include "src/land/c_colli.h"
#include "src/boss/common/boss_land_object.h"
#include "src/land/land.h"
#include "src/object/ef_fog.h"
#include "src/object/objects.h"
#include "src/object/set.h"
#include "src/player/player.h"
#include "src/player/playersub.h"
#include "src/sound/sound.h"
#include "src/stagecommon/stage_execs.h"
#include "src/stagecommon/stage_skeleton.h"
#include "src/stg47/stg47.h"
#include "src/stg47/stg47_data.h"
#include "tests/support/first_stage_module_scene.h"
#include "tests/support/level_tasks.h"
#include "tests/support/stage_frame.h"
#include "tools/fixture/sample_stage47.h"

namespace stg47_module_test {

struct Rgb {
    int r, g, b;
};
Rgb Channels(uint32_t c) { return {int((c >> 16) & 0xFF), int((c >> 8) & 0xFF), int(c & 0xFF)}; }
bool RedWall(uint32_t c) {
    const Rgb p = Channels(c);
    return p.r > p.b + 60 && p.r > 60;
}
bool BlueWall(uint32_t c) {
    const Rgb p = Channels(c);
    return p.b > p.r + 60 && p.b > 60;
}

class Stg47ModuleTest : public stagetest::FirstStageModuleScene {
protected:
    // The stage started, then `frames` frames run (the placements' tasks
    // are made on the first and loaded on the second).
    bool Start(int frames = 2) {
        WriteMessageSystemTables();
        if (!StartStageAsSession(47, &Stg47Mode, true)) return false;
        stagetest::UndrawnFrames undrawn;
        stagetest::StageFrames(frames);
        return true;
    }
    // The wall the sample placed at x (z -250), loaded (its load run here
    // while the start pose holds the objects), or null.
    static Task* WallAt(float x) {
        Task* first = TaskLevelHeads[2];
        Task* t = first;
        while (t != nullptr) {
            if (t->objectWork != nullptr && t->exec == &stg47::ObjectWall && std::fabs(t->objectWork->pos.x - x) < 0.5f)
                t->exec(t);
            if (t->objectWork != nullptr && t->exec == &stg47::ObjectWallExec &&
                std::fabs(t->objectWork->pos.x - x) < 0.5f)
                return t;
            t = t->next;
            if (t == first) break;
        }
        return nullptr;
    }
    // A task with its ObjectWork of the kind at the origin.
    Task* Hitter(uint8_t kind) {
        Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, &EmptyFunction, "hitter");
        if (t != nullptr && t->objectWork != nullptr) t->objectWork->kind = kind;
        return t;
    }
    // One exec of the wall, touched by `by` (null: untouched) first.
    static void Exec(Task* wall, Task* by, bool touched) {
        if (CollisionRecord* c = wall->objectWork->collision) {
            c->flags = uint16_t(touched ? c->flags | kCollisionTouched : c->flags & ~kCollisionTouched);
            c->hits[0].partner = by;
        }
        wall->exec(wall);
    }
    // A shot from the test camera with the objects shown (the start pose
    // hides them), the stage's own cameras and fade set aside.
    std::vector<uint8_t> ShootWalls() {
        const uint8_t hide = HideObjectsMode;
        const int32_t cameras = CameraCountInUse;
        HideObjectsMode = 0;
        CameraCountInUse = 0;
        FadeColour = 0;
        std::vector<uint8_t> shot = ShootFromTestCamera(kEye, kLook);
        HideObjectsMode = hide;
        CameraCountInUse = cameras;
        return shot;
    }
    uint32_t WallPixel(const std::vector<uint8_t>& shot, float x) const {
        return PixelOfWorldPoint(shot, kEye, kLook, {x, 25.0f, -243.0f});
    }
    // Above and behind the players, looking down at the walls' middle.
    static constexpr VxVector kEye = {0.0f, 120.0f, 200.0f};
    static constexpr VxVector kLook = {0.0f, -95.0f, -443.0f};
};

TEST_F(Stg47ModuleTest, TheModuleStepsRunInOrderAndTheFreeLeavesTheStageAsFound) {
    const ModeTableRow* row = FindModeRow("stg47");
    ASSERT_NE(row, nullptr);
    CurrentMode = nullptr;
    row->prolog();
    EXPECT_EQ(CurrentMode, &Stg47Mode);
    CurrentMode = nullptr;
    EXPECT_EQ(std::string(Stg47Mode.name, 8), "STG47   ");

    for (int id : {86, 189}) ASSERT_EQ(CharacterMotionAt(id), nullptr) << id;
    vxSetClipRange(-2.0f, -9000.0f);
    const uint8_t landReady = LandReady;
    StageStepLog().clear();
    ASSERT_TRUE(Start(0));
    std::vector<std::string> want;
    for (int n = 1; n <= kModuleInitSteps; ++n) want.push_back("init " + std::to_string(n));
    EXPECT_EQ(StageStepLog(), want);
    ASSERT_NE(SetObjectList, nullptr);
    ASSERT_EQ(SetObjectList->count, 89u);
    EXPECT_EQ(SetObjectList->rows[kStg47RowWall].load, &stg47::ObjectWall);
    EXPECT_EQ(SetObjectList->rows[kStg47RowWall].rangeSquared, 640000.0f);
    for (int ring : {0, 33, 34, 85}) EXPECT_EQ(SetObjectList->rows[ring].load, SetObjectList->rows[0].load) << ring;
    EXPECT_EQ(stagetest::CountTasks(0, "BgmStart"), 1);
    Task* bg = stagetest::FindTask(1, "BgExec");
    ASSERT_NE(bg, nullptr);
    EXPECT_EQ(bg->display, &stg47::Stage47BgDisplay);
    EXPECT_STREQ(stagecommon::BattleStreamName, kStg47BattleStream);
    for (int id : {86, 189}) {
        ASSERT_NE(CharacterMotionAt(id), nullptr) << id;
        EXPECT_EQ(CharacterMotionTable[id].nodeCount, 33) << id;
    }
    for (int slot : {0, 2, 10}) EXPECT_NE(CommonObjectHooks[slot], nullptr) << slot;
    EXPECT_NE(FogTask, nullptr);
    EXPECT_EQ(vxFogSettings.enable, 0);
    EXPECT_EQ(vxClipNear, 3.0f);
    EXPECT_EQ(vxClipFar, 50000.0f);
    EXPECT_EQ(LandReady, landReady) << "the stage does not mark the land ready";
    EXPECT_NE(LandManagerTask, nullptr);
    {
        stagetest::UndrawnFrames undrawn;
        stagetest::StageFrames(600);
    }
    ASSERT_NE(PlayerObjectWorks[0], nullptr);
    ASSERT_NE(PlayerObjectWorks[1], nullptr);
    EXPECT_NE(WallAt(fixture::kStage47Walls[0].x), nullptr);
    StageStepLog().clear();
    UnloadStage();
    want.clear();
    for (int n = 1; n <= kModuleFreeSteps; ++n) want.push_back("free " + std::to_string(n));
    EXPECT_EQ(StageStepLog(), want);
    for (int slot : {0, 2, 10}) EXPECT_EQ(CommonObjectHooks[slot], nullptr) << slot;
    for (int id : {86, 189}) EXPECT_EQ(CharacterMotionAt(id), nullptr) << id;
    EXPECT_EQ(vxFogSettings.enable, 0);
    EXPECT_EQ(LandManagerTask, nullptr);
    EXPECT_EQ(LandReady, landReady);
    EXPECT_EQ(vxClipNear, 2.0f);
    EXPECT_EQ(vxClipFar, 9000.0f);
    EXPECT_EQ(stagecommon::BattleStreamName, nullptr);
    EXPECT_EQ(stagecommon::BattleMusicPhase, stagecommon::kBattleMusicPhase);
    EXPECT_EQ(stagecommon::BattleMusicStep, stagecommon::kBattleMusicStep);
    EXPECT_EQ(GameBlocksHeld(), 0u);
}

// While both players hold the start pose: phase 0 below step 12 or a
// negative phase stops the music, (0, 12) fades it in and asks for
// "btl_hb.adx", later steps and phases do nothing.
TEST_F(Stg47ModuleTest, TheBattleStreamStartsAtPhaseZeroStepTwelve) {
    ASSERT_TRUE(Start());
    Task* music = stagetest::FindTask(0, "BgmStart");
    ASSERT_NE(music, nullptr);
    const int16_t savedState = SequenceState;
    SequenceState = 16;
    struct Case {
        int32_t phase, step;
        std::vector<std::string> calls;
    };
    const std::vector<Case> cases = {{-1, 40, {"StopBgm"}}, {0, 11, {"StopBgm"}}, {0, 12, {"FadeInBgm", "RequestBgm"}},
                                     {0, 13, {}},           {1, 0, {}},           {2, 57, {}}};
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
        if (!c.calls.empty() && c.calls.back() == "RequestBgm") EXPECT_EQ(CurrentBgmName(), kStg47BattleStream);
    }
    SequenceState = savedState;
    UnloadStage();
}

// A hit every frame: the first counts at once (state 1 from the next frame),
// the second only once the damaged wall has stood 10 frames (frame 11, state
// 2 from frame 12), the third 10 frames after that (frame 22, broken from
// frame 23); the effects at the wall: 2, 2, then 3 as it breaks, each one
// PlaySoundEffectAt call; the broken wall's solid and land node are gone and
// its placement's saved byte is 3.
TEST_F(Stg47ModuleTest, QuickHitsBreakAWallNoFasterThanOneHitThenTenFramesThenTenFrames) {
    ASSERT_TRUE(Start());
    Task* wall = WallAt(fixture::kStage47Walls[0].x);
    ASSERT_NE(wall, nullptr);
    ASSERT_NE(wall->objectWork->collision, nullptr);
    ASSERT_NE(TaskLandObject(wall), nullptr) << "the standing wall is solid";
    Task* by = Hitter(stg47::kWallHitterKind);
    ASSERT_NE(by, nullptr);
    std::vector<int> hitFrames;
    std::vector<uint8_t> states;
    // The effect started on each hit under the wall's key, and its volume
    // offset.
    std::vector<std::pair<int32_t, int>> effects;
    const uint32_t owner = SoundOwnerKey(wall->objectWork);
    for (int f = 0; f < 30; ++f) {
        StopOwnerSoundEffects(owner);
        ResetSoundCallRecord();
        Exec(wall, by, true);
        states.push_back(wall->objectWork->action);
        if (SoundCallCount("PlaySoundEffectAt") > 0) hitFrames.push_back(f);
        for (const SoundChannel& c : SoundChannels)
            if ((c.state & kChannelUsed) != 0 && c.owner == owner) effects.push_back({c.effect, c.volumeOffset});
    }
    EXPECT_EQ(effects, (std::vector<std::pair<int32_t, int>>{{2, 125}, {2, 125}, {3, 125}}));
    for (int f = 0; f < 30; ++f) {
        const int want = f == 0 ? 0 : f <= 11 ? 1 : f <= 22 ? 2 : 3;
        EXPECT_EQ(states[size_t(f)], want) << "frame " << f;
    }
    EXPECT_EQ(hitFrames, (std::vector<int>{0, 11, 22}));
    EXPECT_EQ(TaskLandObject(wall), nullptr);
    ASSERT_NE(wall->setEntry, nullptr);
    EXPECT_EQ(wall->setEntry->savedByte, stg47::kWallBroken);
    FreeTask(by);
    UnloadStage();
}

// A touched wall counts a hit only through a first partner that is a task
// with an ObjectWork of kind 6: none, a task without its ObjectWork and one
// of kind 5 leave it intact for 30 frames; a task of kind 6 then damages it.
TEST_F(Stg47ModuleTest, ATouchedWallWithoutAPartnerOfKindSixTakesNoHit) {
    ASSERT_TRUE(Start());
    Task* wall = WallAt(fixture::kStage47Walls[1].x);
    ASSERT_NE(wall, nullptr);
    Task* workless = CreateTaskWithWorks(0, 2, &EmptyFunction, "workless");
    ASSERT_NE(workless, nullptr);
    ASSERT_EQ(workless->objectWork, nullptr);
    Task* other = Hitter(5);
    struct Case {
        const char* what;
        Task* by;
    } const cases[] = {{"no partner", nullptr}, {"no ObjectWork", workless}, {"kind 5", other}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetSoundCallRecord();
        for (int f = 0; f < 30; ++f) Exec(wall, c.by, true);
        EXPECT_EQ(wall->objectWork->action, stg47::kWallIntact);
        EXPECT_EQ(wall->objectWork->nextAction, stg47::kWallNoRequest);
        EXPECT_EQ(SoundCallCount("PlaySoundEffectAt"), 0);
    }
    Task* by = Hitter(stg47::kWallHitterKind);
    Exec(wall, by, true);
    Exec(wall, nullptr, false);
    EXPECT_EQ(wall->objectWork->action, stg47::kWallDamaged);
    FreeTask(by);
    FreeTask(other);
    FreeTask(workless);
    UnloadStage();
}

// The sample's walls of scale Z 0, 1, -1, 2 and 3 seen from the front: the
// first look's colour (red) for 0 and 2, the second's (blue) for 1, -1, 3.
TEST_F(Stg47ModuleTest, ScaleZOneMinusOneAndThreeShowTheSecondLookZeroAndTwoTheFirst) {
    for (const auto& [z, look] : {std::pair{0.0f, 0}, {1.0f, 1}, {-1.0f, 1}, {2.0f, 0}, {3.0f, 1}, {4.9f, 0}})
        EXPECT_EQ(stg47::WallLook(z), look) << z;
    ASSERT_TRUE(Start());
    for (const fixture::Stage47WallPlace& w : fixture::kStage47Walls) ASSERT_NE(WallAt(w.x), nullptr) << w.x;
    const std::vector<uint8_t> shot = ShootWalls();
    sampletest::DumpPicturesWhenAsked("KORVALE_STG47_PICTURES", {&shot});
    for (const fixture::Stage47WallPlace& w : fixture::kStage47Walls) {
        SCOPED_TRACE(w.scaleZ);
        const uint32_t c = WallPixel(shot, w.x);
        const bool second = (int(std::fabs(w.scaleZ)) % 2) == 1;
        EXPECT_EQ(BlueWall(c), second) << std::hex << c;
        EXPECT_EQ(RedWall(c), !second) << std::hex << c;
    }
    UnloadStage();
}

// A wall broken and loaded again from its placement: state 3, no collision
// record, no land node, nothing drawn where it stood (the backdrop shows).
TEST_F(Stg47ModuleTest, ABrokenWallReloadsUndrawnAndWithoutCollision) {
    ASSERT_TRUE(Start());
    const float x = fixture::kStage47Walls[0].x;
    Task* wall = WallAt(x);
    ASSERT_NE(wall, nullptr);
    EXPECT_TRUE(RedWall(WallPixel(ShootWalls(), x)));
    Task* by = Hitter(stg47::kWallHitterKind);
    for (int f = 0; f < 30; ++f) Exec(wall, by, true);
    ASSERT_EQ(wall->objectWork->action, stg47::kWallBroken);
    FreeTask(by);
    // Loaded again from the same placement.
    SetObjectSlot* slot = wall->setEntry;
    ASSERT_NE(slot, nullptr);
    const VxVector at = wall->objectWork->pos;
    FreeTask(wall);
    Task* again = CreateTaskWithWorks(kTaskWorkObject, 2, &stg47::ObjectWall, "WALL");
    ASSERT_NE(again, nullptr);
    again->objectWork->pos = at;
    again->setEntry = slot;
    slot->task = again;
    again->exec(again);
    EXPECT_EQ(again->exec, &stg47::ObjectWallExec);
    EXPECT_EQ(again->objectWork->action, stg47::kWallBroken);
    EXPECT_EQ(again->objectWork->collision, nullptr);
    EXPECT_EQ(TaskLandObject(again), nullptr);
    again->exec(again);
    EXPECT_EQ(again->objectWork->action, stg47::kWallBroken);
    const uint32_t c = WallPixel(ShootWalls(), x);
    EXPECT_FALSE(RedWall(c)) << std::hex << c;
    EXPECT_FALSE(BlueWall(c)) << std::hex << c;
    UnloadStage();
}

}  // namespace stg47_module_test
