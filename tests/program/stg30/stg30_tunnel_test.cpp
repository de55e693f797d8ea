// Stage 30's background task in the tunnel, driven frame by frame with a
// stand-in player 0 over the sample stage: the fog counter climbs 0 to 30 in
// the tube and the fog task's blend follows it, drops to 0 outside the tunnel
// area and steps down in the area outside the tube; the neutral-fog request
// gives the no-fog record in full; the large block starts only below the
// tunnel's top and nearer than 400; player 1 alone starts nothing; the freeze
// byte holds the tunnel, the streaks and the bursts; streaks and bursts are
// placed as the stage places them, and the tube makes no burst while 15 live.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/win_debug.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/camera/camera.h"
#include "src/kernel/game_flow.h"
#include "src/land/land.h"
#include "src/object/ef_fog.h"
#include "src/object/ef_tint.h"
#include "src/player/player_miss.h"
#include "src/player/player.h"
#include "src/player/playersub.h"
#include "src/stagecommon/stage_skeleton.h"
#include "src/stg30/stg30.h"
#include "src/stg30/stg30_bg.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "tests/support/land_scene.h"
#include "tools/fixture/sample_stage30.h"
#include "tools/fixture/stage_files_writer.h"

namespace {

VxTexTableEntry g_stg30TunnelTextureTable[kVxTextureTableSize];
VxTexInfo g_stg30TunnelTexturePool[kVxTextureTableSize];

// The tunnel's top and bottom as the stage knows them.
constexpr float kP1[3] = {2532.0f, -21343.0f, 11232.0f};
constexpr float kP2[3] = {2532.0f, -26571.0f, 8211.0f};
// Inside the tube: 330 down the tube from its top, 77 off its line.
const VxVector kInTube = {2532.0f, -21590.0f, 11000.0f};

std::vector<Task*> TasksNamed(int level, const char* name) {
    std::vector<Task*> found;
    Task* first = TaskLevelHeads[level];
    if (first == nullptr) return found;
    Task* t = first;
    do {
        if (t->name != nullptr && std::strcmp(t->name, name) == 0) found.push_back(t);
        t = t->next;
    } while (t != nullptr && t != first);
    return found;
}

// Distance from p to the line through P1 and P2, worked out here.
float DistanceToTubeLine(const VxVector& p) {
    const double dx = kP1[0] - kP2[0], dy = kP1[1] - kP2[1], dz = kP1[2] - kP2[2];
    const double px = p.x - kP2[0], py = p.y - kP2[1], pz = p.z - kP2[2];
    const double cx = py * dz - pz * dy, cy = pz * dx - px * dz, cz = px * dy - py * dx;
    return float(std::sqrt(cx * cx + cy * cy + cz * cz) / std::sqrt(dx * dx + dy * dy + dz * dz));
}

void Nothing(Task*) {}

class Stg30TunnelTest : public landtest::LandTestBase {
protected:
    void SetUp() override {
        LandTestBase::SetUp();
        vxInitTextureTable(g_stg30TunnelTextureTable);
        vxInitTextureInfoPool(g_stg30TunnelTexturePool);
        win::SetDebugOutputSink([](const char*, void*) {}, nullptr);
        CurrentStage = 30;
        TwoPlayerMode = 0;
        DemoMode = 0;
        MiniEventPending = 0;
        StageFrameCounter = 1;
        FreezeByte = 0;
        FogRequestBytes[0] = FogRequestBytes[1] = 0;
        ResetCharacterTables();
        WriteCommonMessages();
        fixture::PeDataModuleBuilder b;
        ASSERT_TRUE(fixture::WriteSampleStage30(b, tree_.Root() + "/resource/gd_PC"));
        tree_.Write("resource/gd_PC/DLL/Win32/Data_DLL.dll", b.Build());
        ASSERT_EQ(LoadDataModule(), 1);
        InitStage30();
        bg_ = StageFrameNow.backgroundTask;
        ASSERT_NE(bg_, nullptr);
        camera_ = CameraState{};
        camera_.eye = {100.0f, 200.0f, 300.0f};
        CameraStates[0] = &camera_;
        player_ = CreateTaskWithWorks(kTaskWorkObject, 1, &Nothing, "StandInPlayer");
        ASSERT_NE(player_, nullptr);
        PlayerTasks[0] = player_;
        PlayerObjectWorks[0] = player_->objectWork;
    }
    void TearDown() override {
        PlayerTasks[0] = PlayerTasks[1] = nullptr;
        PlayerObjectWorks[0] = PlayerObjectWorks[1] = nullptr;
        for (CameraState*& c : CameraStates) c = nullptr;
        FreeStage30();
        FreeAllTasks();
        SweepDeferredFree(1);
        FreezeByte = 0;
        FogRequestBytes[0] = FogRequestBytes[1] = 0;
        win::SetDebugOutputSink(nullptr, nullptr);
        ResetCharacterTables();
        vxUnlockFog();
        LandTestBase::TearDown();
    }
    // One frame of the background task; the new tasks it made are counted
    // before they run (the later kinds' stand-ins free themselves then).
    void Step(const VxVector& at) {
        PlayerObjectWorks[0]->pos = at;
        const size_t bursts = TasksNamed(2, "ObjectBurst").size();
        const size_t meteors = TasksNamed(2, "ObjectMeteoFall_stg30").size();
        stg30::BgExec(bg_);
        std::vector<Task*> b = TasksNamed(2, "ObjectBurst"), m = TasksNamed(2, "ObjectMeteoFall_stg30");
        newBursts_.assign(b.begin() + long(bursts), b.end());
        newMeteors_.assign(m.begin() + long(meteors), m.end());
        for (Task* t : newBursts_) bursts_.push_back(*t->objectWork);
        for (Task* t : newMeteors_) meteors_.push_back(*t->objectWork);
        ExecTaskLevel(2);
        SweepDeferredFree(0);
        ++StageFrameCounter;
    }
    int Counter() const { return Stage30FogCounter(bg_); }
    int EntranceBlocks() const {
        int n = 0;
        for (const ObjectWork& o : bursts_) n += o.scale.z == 80.0f ? 1 : 0;
        return n;
    }
    int TubeBursts() const { return int(bursts_.size()) - EntranceBlocks(); }
    // The tube bursts the last frame made.
    int TubeBurstsNow() const {
        int n = 0;
        for (Task* t : newBursts_) n += t->objectWork->scale.z == 80.0f ? 0 : 1;
        return n;
    }

    Task* bg_ = nullptr;
    Task* player_ = nullptr;
    CameraState camera_{};
    std::vector<Task*> newBursts_, newMeteors_;
    std::vector<ObjectWork> bursts_, meteors_;
};

TEST_F(Stg30TunnelTest, InTheTubeTheFogCounterClimbsToThirtyAndTheBlendFollows) {
    for (int k = 1; k <= 30; ++k) {
        Step(kInTube);
        ASSERT_EQ(Counter(), k);
        EXPECT_EQ(FogBlend.a, &Stage30FogA);
        EXPECT_EQ(FogBlend.b, &Stage30FogB);
        EXPECT_FLOAT_EQ(FogBlend.factor, float(k) / 30.0f);
        EXPECT_EQ(FogBlend.busy, 0);
        EXPECT_EQ(FogControl.a, &Stage30FogA);
        EXPECT_EQ(FogControl.b, &Stage30FogB);
        EXPECT_EQ(FogControl.blend, FogBlend.factor);
    }
    Step(kInTube);
    EXPECT_EQ(Counter(), 30);
    EXPECT_EQ(FogBlend.factor, 1.0f) << "exactly 1 after 30 frames";
    // Out of the tunnel area (z beyond 11350): 0 at once.
    Step({2532.0f, -21590.0f, 11400.0f});
    EXPECT_EQ(Counter(), 0);
    EXPECT_EQ(FogBlend.factor, 0.0f);
}

TEST_F(Stg30TunnelTest, InTheAreaOutsideTheTubeTheCounterStepsDown) {
    for (int k = 0; k < 12; ++k) Step(kInTube);
    ASSERT_EQ(Counter(), 12);
    // 968 to the side of the tube's line, still in the area.
    const VxVector aside = {3500.0f, -21590.0f, 11000.0f};
    ASSERT_GT(DistanceToTubeLine(aside), 500.0f);
    for (int k = 11; k >= 0; --k) {
        Step(aside);
        EXPECT_EQ(Counter(), k);
    }
    Step(aside);
    EXPECT_EQ(Counter(), 0);
    // Below the tube's bottom end, on its line: in the area, not in the tube.
    for (int k = 0; k < 3; ++k) Step(kInTube);
    Step({kP2[0], kP2[1] - 2500.0f * 0.866f, kP2[2] - 2500.0f * 0.5f});
    EXPECT_EQ(Counter(), 2);
}

TEST_F(Stg30TunnelTest, TheNeutralFogRequestGivesTheNoFogRecordInFull) {
    for (int which = 0; which < 2; ++which) {
        SCOPED_TRACE(which);
        FogRequestBytes[0] = FogRequestBytes[1] = 0;
        FogRequestBytes[which] = 1;
        Step(kInTube);
        EXPECT_EQ(FogBlend.a, &NoFogData);
        EXPECT_EQ(FogBlend.b, &NoFogData);
        EXPECT_EQ(FogBlend.factor, 1.0f);
        EXPECT_EQ(FogBlend.busy, 0);
        EXPECT_FLOAT_EQ(NoFogData.farDistance, 100000.0f);
    }
    FogRequestBytes[0] = FogRequestBytes[1] = 0;
    Step(kInTube);
    EXPECT_EQ(FogBlend.a, &Stage30FogA);
}

TEST_F(Stg30TunnelTest, TheLargeBlockStartsOnlyBelowTheTopAndNearerThan400) {
    struct Case {
        const char* what;
        VxVector at;
        int blocks;
    };
    const Case cases[] = {
        {"exactly 400 below", {kP1[0], kP1[1] - 400.0f, kP1[2]}, 0},
        {"399 below", {kP1[0], kP1[1] - 399.0f, kP1[2]}, 1},
        {"level with the top", {kP1[0] + 100.0f, kP1[1], kP1[2] - 100.0f}, 0},
        {"above the top", {kP1[0], kP1[1] + 10.0f, kP1[2]}, 0},
        {"below, 300 aside", {kP1[0] + 300.0f, kP1[1] - 10.0f, kP1[2]}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bg_->spare[1] = 0;
        bursts_.clear();
        Step(c.at);
        EXPECT_EQ(EntranceBlocks(), c.blocks);
        EXPECT_EQ(Stage30BurstCoolDown(bg_), c.blocks == 1 ? 79 : 0);
    }
    // A block: P1 + (0, 50, 0), waiting 80 frames.
    bg_->spare[1] = 0;
    bursts_.clear();
    Step({kP1[0], kP1[1] - 100.0f, kP1[2]});
    ASSERT_EQ(EntranceBlocks(), 1);
    const ObjectWork& block = bursts_.front();
    EXPECT_EQ(block.pos.x, kP1[0]);
    EXPECT_EQ(block.pos.y, kP1[1] + 50.0f);
    EXPECT_EQ(block.pos.z, kP1[2]);
    EXPECT_EQ(block.ang.x, 0);
    // While he stays, no second block; after he leaves, the cool-down runs
    // out 79 frames later and the next visit starts one.
    for (int k = 0; k < 40; ++k) Step({kP1[0], kP1[1] - 100.0f, kP1[2]});
    EXPECT_EQ(EntranceBlocks(), 1);
    const VxVector away = {0.0f, 0.0f, 0.0f};
    for (int k = 0; k < 78; ++k) Step(away);
    EXPECT_EQ(Stage30BurstCoolDown(bg_), 1);
    Step(away);
    EXPECT_EQ(Stage30BurstCoolDown(bg_), 0);
    Step({kP1[0], kP1[1] - 100.0f, kP1[2]});
    EXPECT_EQ(EntranceBlocks(), 2);
}

TEST_F(Stg30TunnelTest, PlayerOneAloneStartsNothing) {
    PlayerTasks[1] = player_;
    PlayerObjectWorks[1] = player_->objectWork;
    PlayerTasks[0] = nullptr;
    PlayerObjectWorks[0] = nullptr;
    player_->objectWork->pos = {kP1[0], kP1[1] - 100.0f, kP1[2]};
    for (int k = 0; k < 20; ++k) {
        stg30::BgExec(bg_);
        EXPECT_TRUE(TasksNamed(2, "ObjectBurst").empty());
        ExecTaskLevel(2);
        ++StageFrameCounter;
    }
    EXPECT_EQ(Counter(), 0);
    EXPECT_EQ(Stage30BurstCoolDown(bg_), 0);
}

TEST_F(Stg30TunnelTest, TheFreezeByteHoldsTheTunnelTheStreaksAndTheBursts) {
    for (int k = 0; k < 10; ++k) Step(kInTube);
    ASSERT_EQ(Counter(), 10);
    bg_->spare[1] = 0;
    Step({kP1[0], kP1[1] - 100.0f, kP1[2]});
    const uint32_t coolDown = Stage30BurstCoolDown(bg_);
    ASSERT_EQ(coolDown, 79u);
    bursts_.clear();
    meteors_.clear();
    FreezeByte = 2;
    for (int k = 0; k < 300; ++k) Step(kInTube);
    EXPECT_EQ(Counter(), 11) << "the counter stands";
    EXPECT_EQ(Stage30BurstCoolDown(bg_), int32_t(coolDown)) << "the cool-down stands";
    EXPECT_TRUE(bursts_.empty());
    EXPECT_TRUE(meteors_.empty());
    // Out of the area, frozen: the counter still stands.
    Step({0.0f, 0.0f, 0.0f});
    EXPECT_EQ(Counter(), 11);
    FreezeByte = 0;
    for (int k = 0; k < 300; ++k) Step(kInTube);
    EXPECT_FALSE(meteors_.empty()) << "one chance in 20 a frame";
    EXPECT_GT(TubeBursts(), 0) << "the tube fills again";
}

TEST_F(Stg30TunnelTest, StreaksAndBurstsArePlacedAsTheStagePlacesThem) {
    for (int k = 0; k < 400; ++k) Step(kInTube);
    ASSERT_FALSE(meteors_.empty());
    for (const ObjectWork& m : meteors_) {
        const float dx = m.pos.x - camera_.eye.x, dz = m.pos.z - camera_.eye.z;
        const float across = std::sqrt(dx * dx + dz * dz);
        EXPECT_GE(across, 2999.0f);
        EXPECT_LE(across, 3501.0f);
        EXPECT_FLOAT_EQ(m.pos.y, camera_.eye.y + 2500.0f);
        EXPECT_EQ(m.scale.y, -50.0f);
        EXPECT_LE(std::fabs(m.scale.x), 40.0f);
        EXPECT_LE(std::fabs(m.scale.z), 40.0f);
        EXPECT_EQ(m.ang.z, 100);
    }
    // The entrance block (the first point lies in its zone) is the fifteenth.
    ASSERT_GE(TubeBursts(), kStage30MaxBursts - 1);
    int kinds[4] = {};
    for (const ObjectWork& b : bursts_) {
        if (b.scale.z == 80.0f) continue;
        ASSERT_GE(b.scale.x, 1.0f);
        ASSERT_LE(b.scale.x, 3.0f);
        ++kinds[int(b.scale.x)];
        EXPECT_EQ(b.scale.y, 0.0f);
        EXPECT_GE(b.spare, 300);
        EXPECT_LT(b.spare, 450);
        // On the tube's line 20 up, then up to 75 aside and 30 up.
        EXPECT_LT(DistanceToTubeLine({b.pos.x, b.pos.y - 20.0f, b.pos.z}), 115.0f);
        EXPECT_LE(std::fabs(b.pos.x - kInTube.x), 75.0f + 1.0f);
    }
    for (int k = 1; k <= 3; ++k) EXPECT_GT(kinds[k], 0) << k;
    EXPECT_EQ(CountLiveBursts(), int32_t(TasksNamed(2, "ObjectBurst").size()));
}

// A tube burst a frame while fewer than 15 live, none while 15 do; the
// fragments live their life of 300 to 449 frames, and then new ones come.
// Half way down the tube, far from the entrance block's zone.
TEST_F(Stg30TunnelTest, TheTubeMakesNoBurstWhileFifteenLive) {
    const VxVector midTube = {kP1[0], 0.5f * (kP1[1] + kP2[1]), 0.5f * (kP1[2] + kP2[2])};
    int made = 0, heldBack = 0;
    for (int k = 0; k < 600; ++k) {
        const int32_t live = CountLiveBursts();
        ASSERT_EQ(live, int32_t(TasksNamed(2, "ObjectBurst").size())) << k;
        Step(midTube);
        const int now = TubeBurstsNow();
        if (live < kStage30MaxBursts) {
            EXPECT_EQ(now, 1) << k;
        } else {
            EXPECT_EQ(now, 0) << k;
            ++heldBack;
        }
        made += now;
    }
    EXPECT_GT(heldBack, 200) << "the tube stayed full for a while";
    EXPECT_GT(made, kStage30MaxBursts) << "spent fragments were replaced";
    EXPECT_EQ(EntranceBlocks(), 0);
}

TEST_F(Stg30TunnelTest, WithoutPlayerZeroTheCounterFalls) {
    for (int k = 0; k < 5; ++k) Step(kInTube);
    ASSERT_EQ(Counter(), 5);
    PlayerTasks[0] = nullptr;
    stg30::BgExec(bg_);
    EXPECT_EQ(Counter(), 0);
    EXPECT_EQ(FogBlend.factor, 0.0f);
}

struct Explosion {
    VxVector position;
    float size;
};
std::vector<Explosion> gExplosions;
void RecordExplosion(const VxVector* position, const VxVector*, float size, float) {
    gExplosions.push_back({*position, size});
}

// A miss under way hangs under the death-zone task with the player's number in
// the first byte of its user work: while it runs that player burns, one
// explosion a frame of size 3 to 6.5 at his position; the other player does
// not, nor does anyone once the miss has ended.
TEST_F(Stg30TunnelTest, APlayerMissedByADeathZoneBurnsOneExplosionAFrame) {
    ASSERT_NE(CurrentDeathZoneTask, nullptr);
    Task* other = CreateTaskWithWorks(kTaskWorkObject, 1, &Nothing, "StandInPlayer");
    ASSERT_NE(other, nullptr);
    PlayerTasks[1] = other;
    PlayerObjectWorks[1] = other->objectWork;
    other->objectWork->pos = {50.0f, 60.0f, 70.0f};
    Task* miss = CreateChildTask(kTaskWorkUser, &Nothing, CurrentDeathZoneTask);
    ASSERT_NE(miss, nullptr);
    miss->userWork->data[0] = 1;
    // No camera: no meteor streak, whose trail goes through the same hook.
    CameraStates[0] = nullptr;
    gExplosions.clear();
    ExplosionHook = &RecordExplosion;
    const VxVector at = {10.0f, 20.0f, 30.0f};
    for (int k = 0; k < 12; ++k) Step(at);
    ASSERT_EQ(gExplosions.size(), 12u) << "player 1's miss: one a frame";
    for (const Explosion& e : gExplosions) {
        EXPECT_EQ(e.position.x, 50.0f);
        EXPECT_GE(e.size, 3.0f);
        EXPECT_LT(e.size, 6.5f);
    }
    miss->userWork->data[0] = 0;
    gExplosions.clear();
    for (int k = 0; k < 5; ++k) Step(at);
    ASSERT_EQ(gExplosions.size(), 5u) << "player 0's miss";
    EXPECT_EQ(gExplosions.front().position.y, 20.0f);
    FreeTask(miss);
    SweepDeferredFree(0);
    gExplosions.clear();
    for (int k = 0; k < 5; ++k) Step(at);
    EXPECT_TRUE(gExplosions.empty());
    ExplosionHook = nullptr;
    PlayerTasks[1] = nullptr;
    PlayerObjectWorks[1] = nullptr;
}

}  // namespace
