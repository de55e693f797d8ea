// Stage 45's module over the sample tree in two-player play: the module's
// steps in their order, the set-file pair, the two stage motions, the music
// starter and the background task, 600 split-screen frames, and a free that
// leaves the motion slots, the hooks, the music rule and the game blocks as
// they were; the turning platform's table (standing, the direction, the turn
// a frame, a rider carried about 0.17 a frame, two platforms in step) and
// its glow seen in a frame.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <cstdint>
#include <string>
#include <vector>

#include "port/vx_view.h"
#include "src/camera/camera.h"
#include "src/kernel/fade.h"
#include "src/boss/common/boss_land_object.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/memory.h"
#include "src/kernel/mode.h"
#include "src/kernel/stage_session.h"
#include "src/kernel/task.h"
#include "src/land/land_ground.h"
#include "src/object/objects.h"
#include "src/object/set.h"
#include "src/player/player.h"
#include "src/player/playersub.h"
#include "src/stagecommon/object_list.h"
#include "src/stagecommon/stage_execs.h"
#include "src/stagecommon/stage_skeleton.h"
#include "src/stg45/stg45.h"
#include "tests/support/level_tasks.h"
#include "tests/support/sample_scene.h"
#include "tests/support/stage_frame.h"
#include "tools/fixture/sample_stage45.h"

namespace {

class Stg45ModuleTest : public sampletest::SampleTreeScene {
protected:
    // A platform task of our own at `at` (the row's works), loaded now.
    static Task* Platform(const VxVector& at, int16_t x, int16_t y, int16_t z, float size = 0.0f) {
        Task* t = CreateTaskWithWorks(kTaskWorkObject | kTaskWorkAux, 2, &stg45::ObjectKaiten, "KAITEN");
        if (t == nullptr || t->objectWork == nullptr) return nullptr;
        t->objectWork->pos = at;
        t->objectWork->ang = {x, y, z};
        t->objectWork->scale = {size, 0.0f, 0.0f};
        t->exec(t);
        return t->exec == &stg45::ObjectKaitenExec ? t : nullptr;
    }
    std::vector<uint8_t> Shoot(const VxVector& eye, const VxVector& look) {
        const int32_t cameras = CameraCountInUse;
        CameraCountInUse = 0;
        FadeColour = 0;
        std::vector<uint8_t> frame = ShootFromTestCamera(eye, look);
        CameraCountInUse = cameras;
        return frame;
    }
    static int32_t Yaw(Task* t) { return int32_t(TaskSpareWord32(t, 1)); }
    // The player stands at `at` (both players unless given).
    static void Place(int player, const VxVector& at) { PlayerObjectWorks[player]->pos = at; }
};

// The init's steps (the Module order), what they make, 600 frames in split
// screen, and the free.
TEST_F(Stg45ModuleTest, TheInitRunsTheModuleStepsAndTheFreeLeavesNothing) {
    const ModeTableRow* row = FindModeRow("stg45");
    ASSERT_NE(row, nullptr);
    CurrentMode = nullptr;
    row->prolog();
    EXPECT_EQ(CurrentMode, &Stg45Mode);
    CurrentMode = nullptr;
    EXPECT_EQ(std::string(Stg45Mode.name, 8), "STG45   ");
    for (int id : {138, 189}) ASSERT_EQ(CharacterMotionTable[id].motion, nullptr) << id;
    const CommonObjectHook hooks[3] = {CommonObjectHooks[0], CommonObjectHooks[2], CommonObjectHooks[10]};

    // The 45 rows: the platform's own load, the desert's fires, torch and
    // chimney under their lookup names, none of them the range-only stand-in.
    const ObjectList* list = Stg45ObjectList();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count, 45u);
    EXPECT_EQ(list->rows[kStg45RowKaiten].load, &stg45::ObjectKaiten);
    EXPECT_EQ(list->rows[kStg45RowKaiten].workFlags, 0x06);
    EXPECT_EQ(list->rows[kStg45RowKaiten].rangeSquared, 1000000.0f);
    for (int r : {36, 37, 38, 39, 40, 41, 42, 43, 44}) {
        EXPECT_NE(list->rows[r].load, &PlaceholderObjectExec) << r;
        EXPECT_EQ(list->rows[r].level, 2) << r;
    }
    EXPECT_STREQ(list->rows[44].name, "TAIMATSU");
    StageStepLog().clear();
    ASSERT_TRUE(StartStageAsSession(45, &Stg45Mode, true));
    const std::vector<std::string> want = {"init 1",  "init 2",  "init 3",  "init 4",  "init 5",  "init 6",  "init 7",
                                           "init 8",  "init 9",  "init 10", "init 11", "init 12", "init 13", "init 14",
                                           "init 15", "init 16", "init 17", "init 18", "init 19"};
    EXPECT_EQ(StageStepLog(), want);
    EXPECT_EQ(stagetest::CountTasks(0, "BgmStart"), 1);
    Task* bg = stagetest::FindTask(1, "BgExec");
    ASSERT_NE(bg, nullptr);
    EXPECT_EQ(bg->display, &stg45::Stage45BgDisplay);
    EXPECT_EQ(stagecommon::BattleStreamName, std::string("btl_so.adx"));
    EXPECT_EQ(stagecommon::BattleMusicPhase, 0);
    EXPECT_EQ(stagecommon::BattleMusicStep, 2);
    // The pair of set files by name: the sample's nine placements.
    ASSERT_NE(StageFrameNow.setData, nullptr);
    uint32_t entries = 0;
    std::memcpy(&entries, StageFrameNow.setData, sizeof entries);
    EXPECT_EQ(entries, uint32_t(fixture::Stage45Placements().size()));
    for (int id : {138, 189}) {
        ASSERT_NE(CharacterMotionTable[id].motion, nullptr) << id;
        EXPECT_EQ(CharacterMotionTable[id].nodeCount, 33) << id;
    }
    EXPECT_EQ(LandReady, 0) << "the land is not marked ready";
    EXPECT_NE(ObjLightManagerTask, nullptr);
    EXPECT_EQ(vxClipNear, 3.0f);
    EXPECT_EQ(vxClipFar, 50000.0f);
    {
        stagetest::UndrawnFrames undrawn;
        stagetest::StageFrames(600);
    }
    ASSERT_NE(PlayerObjectWorks[0], nullptr);
    ASSERT_NE(PlayerObjectWorks[1], nullptr);
    // The sample's four platforms are placed (the start pose holds the
    // world still: they are loaded once play runs).
    int platforms = 0;
    for (Task* t : stagetest::Tasks(2, "KAITEN"))
        if (t->exec == &stg45::ObjectKaiten || t->exec == &stg45::ObjectKaitenExec) ++platforms;
    EXPECT_EQ(platforms, 4);
    UnloadStage();
    for (int id : {138, 189}) EXPECT_EQ(CharacterMotionTable[id].motion, nullptr) << id;
    EXPECT_EQ(CommonObjectHooks[0], hooks[0]);
    EXPECT_EQ(CommonObjectHooks[2], hooks[1]);
    EXPECT_EQ(CommonObjectHooks[10], hooks[2]);
    EXPECT_EQ(stagecommon::BattleStreamName, nullptr);
    EXPECT_EQ(stagecommon::BattleMusicStep, stagecommon::kBattleMusicStep);
    EXPECT_EQ(vxFogSettings.enable, 0);
    EXPECT_EQ(GameBlocksHeld(), 0u);
}

// X angle 0 stands at its Y angle and carries nobody; Z 1 with X 100 turns
// -100 a frame (its riders +100); Z 0 the other way.
TEST_F(Stg45ModuleTest, ThePlatformStandsOrTurnsByItsAngles) {
    ASSERT_TRUE(StartStageAsSession(45, &Stg45Mode, true));
    const VxVector at = {0.0f, 0.0f, 0.0f};
    Place(0, {30.0f, 0.0f, 0.0f});
    Place(1, {0.0f, 0.0f, -40.0f});
    struct Case {
        int16_t x, y, z;
        int32_t step;  // the yaw's change a frame (16-bit)
    } const cases[] = {{0, 0x1234, 0, 0}, {0, 0x1234, 1, 0}, {100, 0, 1, -100}, {100, 0, 0, 100}, {182, 7, 0, 182}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y << ", " << c.z);
        GlobalFrameCounter = 1000;
        Task* t = Platform(at, c.x, c.y, c.z);
        ASSERT_NE(t, nullptr);
        int32_t last = Yaw(t);
        EXPECT_EQ(last, (c.step * 1000 + c.y) & 0xFFFF);
        for (int f = 1; f <= 3; ++f) {
            GlobalFrameCounter = 1000u + uint32_t(f);
            t->exec(t);
            EXPECT_EQ((Yaw(t) - last) & 0xFFFF, c.step & 0xFFFF) << f;
            last = Yaw(t);
            for (int p = 0; p < 2; ++p) {
                const LandCarryRecord* r = LandCarryOf(t, p);
                ASSERT_NE(r, nullptr);
                EXPECT_EQ(r->angleChange.y, -c.step) << p;
                if (c.step == 0) {
                    EXPECT_EQ(r->positionChange.x, 0.0f) << p;
                    EXPECT_EQ(r->positionChange.z, 0.0f) << p;
                }
            }
        }
        FreeTask(t);
        SweepDeferredFree(1);
    }
    UnloadStage();
}

// A player 10 out from the centre of a platform turning 182 a frame is moved
// 2 x 10 x sin(pi x 182 / 65536), about 0.17, along the circle (each player
// by his own offset); the carried point stays 10 out.
TEST_F(Stg45ModuleTest, ARiderTenOutIsCarriedAboutPointSeventeenAFrame) {
    ASSERT_TRUE(StartStageAsSession(45, &Stg45Mode, true));
    const VxVector at = {100.0f, 0.0f, 50.0f};
    Place(0, {110.0f, 0.0f, 50.0f});
    Place(1, {100.0f, 0.0f, 60.0f});
    GlobalFrameCounter = 5;
    Task* t = Platform(at, 182, 0, 0);
    ASSERT_NE(t, nullptr);
    GlobalFrameCounter = 6;
    t->exec(t);
    const double chord = 2.0 * 10.0 * std::sin(3.14159265358979 * 182.0 / 65536.0);
    const float off[2][2] = {{10.0f, 0.0f}, {0.0f, 10.0f}};
    for (int p = 0; p < 2; ++p) {
        const LandCarryRecord* r = LandCarryOf(t, p);
        ASSERT_NE(r, nullptr);
        const float dx = r->positionChange.x, dz = r->positionChange.z;
        EXPECT_NEAR(std::sqrt(dx * dx + dz * dz), chord, 0.002) << p;
        EXPECT_NEAR(chord, 0.17, 0.005);
        const float nx = off[p][0] + dx, nz = off[p][1] + dz;
        EXPECT_NEAR(std::sqrt(nx * nx + nz * nz), 10.0f, 0.002f) << p;
        EXPECT_EQ(r->positionChange.y, 0.0f);
    }
    // The two riders are carried differently: each by his own offset.
    EXPECT_GT(std::fabs(LandCarryOf(t, 0)->positionChange.z - LandCarryOf(t, 1)->positionChange.z), 0.1f);
    UnloadStage();
}

// Two platforms of equal settings, loaded at different frames, turn in step:
// the yaw is the clock's, (s x T + Y) mod 65536, also past the wrap of T.
TEST_F(Stg45ModuleTest, TwoPlatformsOfEqualSettingsTurnInStep) {
    ASSERT_TRUE(StartStageAsSession(45, &Stg45Mode, true));
    Place(0, {0.0f, 0.0f, 0.0f});
    Place(1, {0.0f, 0.0f, 0.0f});
    GlobalFrameCounter = 0xFFFFFFF0u;
    Task* a = Platform({50.0f, 0.0f, 0.0f}, 300, 0x0100, 1);
    ASSERT_NE(a, nullptr);
    for (int f = 0; f < 10; ++f) {
        ++GlobalFrameCounter;
        a->exec(a);
    }
    Task* b = Platform({-50.0f, 0.0f, 0.0f}, 300, 0x0100, 1);
    ASSERT_NE(b, nullptr);
    for (int f = 0; f < 40; ++f) {  // across the counter's wrap
        ++GlobalFrameCounter;
        a->exec(a);
        b->exec(b);
        EXPECT_EQ(Yaw(a), Yaw(b)) << f;
        const int64_t want = (int64_t(-300) * int64_t(uint32_t(GlobalFrameCounter)) + 0x100) & 0xFFFF;
        EXPECT_EQ(Yaw(a), int32_t(want)) << f;
    }
    // The child (the second collision part) follows its parent's turn.
    Task* child = a->child;
    ASSERT_NE(child, nullptr);
    child->exec(child);
    EXPECT_EQ(child->exec, &FollowTurntable);
    for (int f = 0; f < 3; ++f) {
        ++GlobalFrameCounter;
        a->exec(a);
        child->exec(child);
        const LandObjectNode* part = TaskLandObject(child);
        ASSERT_NE(part, nullptr);
        EXPECT_EQ(part->node.ang[1], Yaw(a)) << f;
        EXPECT_EQ(child->objectWork->pos.x, a->objectWork->pos.x);
    }
    GlobalFrameCounter = 0;
    UnloadStage();
}

// The glow: the sample's bright green column over a platform, added to
// what lies behind it: seen from a camera in front of the platform, its
// green saturates where the platform stands and falls back without it; over
// the platform's far edge, beside the column, the frame is the same either
// way.
TEST_F(Stg45ModuleTest, ThePlatformsGlowShowsInAFrame) {
    ASSERT_TRUE(StartStageAsSession(45, &Stg45Mode, true));
    const float r = fixture::kStage45PlatformRing;
    const VxVector eye = {0.0f, 80.0f, -r + 400.0f}, look = {0.0f, -0.1f, -1.0f};
    const VxVector column = {0.0f, fixture::kStage45GlowTop * 0.6f, -r};
    const VxVector aside = {fixture::kStage45PlatformHalf * 0.9f, column.y, -r};
    Place(0, {0.0f, 0.0f, -r + 300.0f});
    Place(1, {0.0f, 0.0f, -r + 300.0f});
    Task* platform = Platform({0.0f, 0.0f, -r}, 182, 0, 0);
    ASSERT_NE(platform, nullptr);
    const std::vector<uint8_t> with = Shoot(eye, look);
    FreeTask(platform);
    SweepDeferredFree(1);
    const std::vector<uint8_t> without = Shoot(eye, look);
    auto green = [](uint32_t c) { return int((c >> 8) & 0xFF); };
    const uint32_t lit = PixelOfWorldPoint(with, eye, look, column);
    const uint32_t unlit = PixelOfWorldPoint(without, eye, look, column);
    EXPECT_EQ(green(lit), 255) << std::hex << lit;
    EXPECT_GT(green(lit) - green(unlit), 60) << std::hex << lit << " " << unlit;
    const uint32_t a0 = PixelOfWorldPoint(with, eye, look, aside), a1 = PixelOfWorldPoint(without, eye, look, aside);
    for (int shift : {0, 8, 16})
        EXPECT_NEAR(int((a0 >> shift) & 0xFF), int((a1 >> shift) & 0xFF), 8) << std::hex << a0 << " " << a1;
    UnloadStage();
}

}  // namespace
