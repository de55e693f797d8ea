// Barriers and invincibility: the invincibility's 1,261 frames, its refusal of
// a second and its end on a stage clear; a hit on a barrier holder costs no
// rings and the next one does; the thunder barrier over the normal one
// replaces it with a fresh sound; where and how large the barrier sits on a
// walker and on others; the ring pull of the thunder barrier; and the drawn
// barrier piece by pixels.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "platform/crt.h"
#include "port/vx_view.h"
#include "src/land/c_colli.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/memory.h"
#include "src/object/o_barrier.h"
#include "src/object/o_ring.h"
#include "src/object/objects.h"
#include "src/kernel/particlecore.h"
#include "src/player/player.h"
#include "src/player/player_actions.h"
#include "src/player/player_powerup.h"
#include "src/player/playerload.h"
#include "src/player/score.h"
#include "src/kernel/sequence.h"
#include "src/sound/sound.h"
#include "src/kernel/task.h"
#include "tests/support/model_scene.h"

namespace {

std::vector<Task*> BarrierLiveTasksNamed(const char* name) {
    std::vector<Task*> out;
    for (Task* head : TaskLevelHeads) {
        if (head == nullptr) continue;
        Task* t = head;
        do {
            if (t->name != nullptr && std::string(t->name) == name && t->exec != FreeTask) out.push_back(t);
            t = t->next;
        } while (t != nullptr && t != head);
    }
    return out;
}

int Children(const Task* t) {
    int n = 0;
    if (t->child == nullptr) return 0;
    const Task* c = t->child;
    do {
        if (c->exec != FreeTask) ++n;
        c = c->next;
    } while (c != nullptr && c != t->child);
    return n;
}

SeEntry g_barrierRows[64];
const SeTable g_barrierTable{64, g_barrierRows};

int BarrierChannelsPlaying(int32_t effect) {
    int n = 0;
    for (const SoundChannel& c : SoundChannels) n += (c.state & kChannelUsed) != 0 && c.effect == effect;
    return n;
}

class BarrierTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        InitPlayerCommon();
        CurrentStage = 10;
        TwoPlayerMode = 0;
        StageEnded = 0;
        ResetStageCounters();
        CollisionResetAll();
        crt::srand(7);
        ASSERT_NE(LoadTestCharacter(0, 0, "VantuExec"), nullptr);
        work_ = PlayerWorks[0];
        PlayerObjectWorks[0]->pos = {0, 0, 0};
        for (SeEntry& e : g_barrierRows) e = SeEntry{0, 10, 0, 0, 1, 0};
        savedTable_ = SoundEffectTables[8];
        SoundEffectTables[8] = &g_barrierTable;
        savedReady_ = SoundReady;
        SoundReady = 1;
        SoundOffFlag = 0;
        SoundPauseFlag = 0;
        for (SoundChannel& c : SoundChannels) c = SoundChannel{};
    }
    void TearDown() override {
        FreeAllTasks();
        for (int p = 0; p < kPlayerSlotCount; ++p) ReleasePlayerWork(p);
        FreePlayerCommon();
        SweepDeferredFree(1);
        for (SoundChannel& c : SoundChannels) c = SoundChannel{};
        SoundEffectTables[8] = savedTable_;
        SoundReady = savedReady_;
        StageEnded = 0;
        CurrentStage = 0;
    }
    // One logic step of the effect level.
    void Step() {
        ExecTaskLevel(3);
        SweepDeferredFree(0);
    }
    PlayerWork* work_ = nullptr;
    const SeTable* savedTable_ = nullptr;
    uint8_t savedReady_ = 0;
};

TEST_F(BarrierTest, InvincibilityLastsExactly1261FramesAndRefusesASecondMeanwhile) {
    work_->status = 0x0004;  // another bit, kept throughout
    GivePlayerInvincibility(0);
    ASSERT_EQ(work_->status & kPlayerStatusInvincible, kPlayerStatusInvincible);
    const std::vector<Task*> tasks = BarrierLiveTasksNamed("Muteki");
    ASSERT_EQ(tasks.size(), 1u);
    Task* muteki = tasks[0];
    for (int frame = 1; frame <= 1261; ++frame) {
        if (frame == 600) {
            // A second invincibility is refused: one task, the first one's count goes on.
            GivePlayerInvincibility(0);
            EXPECT_EQ(BarrierLiveTasksNamed("Muteki").size(), 1u);
            // The task sets the bit again every frame it runs.
            work_->status = uint16_t(work_->status & ~kPlayerStatusInvincible);
        }
        Step();
        ASSERT_NE(work_->status & kPlayerStatusInvincible, 0) << frame;
    }
    Step();  // frame 1,262: the counter read 1,261
    EXPECT_EQ(work_->status, 0x0004);
    EXPECT_TRUE(BarrierLiveTasksNamed("Muteki").empty());
    (void)muteki;
}

TEST_F(BarrierTest, InvincibilityThrowsTwoRaysFirstThenOneAndTwoByTurns) {
    GivePlayerInvincibility(0);
    Task* muteki = BarrierLiveTasksNamed("Muteki").at(0);
    // A ray lives 17 frames: before any ends, the count grows 2, 3, 5, 6, 8.
    const int want[] = {2, 3, 5, 6, 8};
    for (int w : want) {
        Step();
        EXPECT_EQ(Children(muteki), w);
    }
}

TEST_F(BarrierTest, StageClearEndsTheInvincibilityAtOnce) {
    GivePlayerInvincibility(0);
    for (int i = 0; i < 10; ++i) Step();
    ASSERT_NE(work_->status & kPlayerStatusInvincible, 0);
    StageEnded = 1;
    Step();
    EXPECT_EQ(work_->status & kPlayerStatusInvincible, 0);
    EXPECT_TRUE(BarrierLiveTasksNamed("Muteki").empty());
}

TEST_F(BarrierTest, HitOnABarrierHolderCostsNoRingsAndTheNextHitHurts) {
    for (CommonObjectHook& hook : CommonObjectHooks) hook = nullptr;
    FillCommonObjectHooks();
    CreateParticleCoreTask();
    ExecTaskLevel(1);
    GivePlayerNBarrier(0);
    Task* barrier = BarrierLiveTasksNamed("NBarrier").at(0);
    for (int i = 0; i < 40; ++i) Step();
    EXPECT_GT(Children(barrier), 0);  // about one piece in five frames, each 31 frames
    AddRings(0, 7);
    PlayerObjectWorks[0]->action = 1;
    PlayerObjectWorks[0]->flags = kPlayerFlagDamaged;
    EXPECT_EQ(CheckPlayerDamage(PlayerObjectWorks[0], PlayerWorks[0]), 1);
    EXPECT_EQ(work_->status & kPlayerStatusBarriers, 0);
    EXPECT_EQ(LiveCounters.rings[0], 7);
    Step();  // the barrier and its pieces are gone a frame later
    EXPECT_TRUE(BarrierLiveTasksNamed("NBarrier").empty());
    PlayerObjectWorks[0]->action = 1;
    PlayerObjectWorks[0]->flags = kPlayerFlagDamaged;
    EXPECT_EQ(CheckPlayerDamage(PlayerObjectWorks[0], PlayerWorks[0]), 1);
    EXPECT_EQ(LiveCounters.rings[0], 0);
    ReleaseCommonObjectHooks();
}

TEST_F(BarrierTest, ThunderBarrierOverTheNormalOneReplacesItAndSoundsAgain) {
    GivePlayerNBarrier(0);
    EXPECT_EQ(BarrierChannelsPlaying(kBarrierSound), 1);
    for (int i = 0; i < 5; ++i) Step();
    GivePlayerTBarrier(0);
    EXPECT_EQ(BarrierChannelsPlaying(kBarrierSound), 2);
    EXPECT_EQ(work_->status & kPlayerStatusBarriers, kPlayerStatusTBarrier);
    Step();
    EXPECT_TRUE(BarrierLiveTasksNamed("NBarrier").empty());
    EXPECT_EQ(BarrierLiveTasksNamed("TBarrier").size(), 1u);
    // Taking the one held already plays nothing.
    GivePlayerTBarrier(0);
    EXPECT_EQ(BarrierChannelsPlaying(kBarrierSound), 2);
}

TEST_F(BarrierTest, BarrierSitsOnTheWalkersHeadAt26TimesAndOnOthersBodyAt12Times) {
    struct Case {
        int8_t character;
        float factor;
        int node;
    } const cases[] = {{6, 2.6f, 2}, {7, 2.6f, 2}, {0, 1.2f, 1}, {4, 1.2f, 1}};
    work_->draw.nodes[1] = {1.0f, 2.0f, 3.0f};    // body point
    work_->draw.nodes[2] = {-4.0f, 15.0f, 6.0f};  // head point
    PlayerObjectWorks[0]->scale = {1.5f, 1.5f, 1.5f};
    GivePlayerNBarrier(0);
    Task* barrier = BarrierLiveTasksNamed("NBarrier").at(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.character));
        work_->characterId = c.character;
        barrier->display3(barrier);
        const ObjectWork* o = barrier->objectWork;
        EXPECT_FLOAT_EQ(o->scale.x, 1.5f * c.factor);
        EXPECT_EQ(o->pos.x, work_->draw.nodes[c.node].x);
        EXPECT_EQ(o->pos.y, work_->draw.nodes[c.node].y);
        EXPECT_EQ(o->pos.z, work_->draw.nodes[c.node].z);
    }
}

TEST_F(BarrierTest, ThunderBarrierPullsRingsWithin50AndTheyFollowOncePulled) {
    GivePlayerTBarrier(0);
    auto placed = [](VxVector at) {
        Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, Ring, "RING");
        t->objectWork->pos = at;
        t->objectWork->ang.x = 1;  // hangs in mid-air
        return t;
    };
    Task* near = placed({49.0f, 0.0f, 0.0f});
    Task* far = placed({0.0f, 0.0f, -51.0f});
    ExecTaskLevel(2);  // start
    ExecTaskLevel(2);
    EXPECT_LT(near->objectWork->pos.x, 49.0f);
    EXPECT_EQ(far->objectWork->pos.z, -51.0f);
    // Once pulled, it follows the player beyond 50.
    PlayerObjectWorks[0]->pos = {-300.0f, 0.0f, 0.0f};
    const float before = near->objectWork->pos.x;
    ExecTaskLevel(2);
    EXPECT_LT(near->objectWork->pos.x, before);
    // Without the barrier (a hit took it) a ring not yet pulled stays.
    work_->status = 0;
    PlayerObjectWorks[0]->pos = {0.0f, 0.0f, 0.0f};
    ExecTaskLevel(2);
    EXPECT_EQ(far->objectWork->pos.z, -51.0f);
}

TEST_F(BarrierTest, TexturesFollowTheirSequences) {
    // The normal barrier's ping-pong: n08 down to n01, then n01 up to n08.
    const uint32_t ages[] = {0, 1, 2, 14, 15, 16, 18, 30, 32};
    const uint32_t want[] = {7, 7, 6, 0, 0, 0, 1, 7, 7};
    for (size_t i = 0; i < sizeof ages / sizeof ages[0]; ++i) EXPECT_EQ(NBarrierTexture(ages[i]), want[i]) << ages[i];
    EXPECT_STREQ(kBarrierTextureNames[NBarrierTexture(0)], "barria_n08");
    EXPECT_STREQ(kBarrierTextureNames[TBarrierBoltTexture(15)], "barria_t08");
    EXPECT_STREQ(kBarrierTextureNames[kBarrierTexMuteki + MutekiRayTexture(9)], "muteki02");
    EXPECT_STREQ(kBarrierTextureNames[kBarrierTexMutekiBall], "mutekiball");
    EXPECT_STREQ(kBarrierTextureNames[38], "flame10");
}

TEST_F(BarrierTest, ProminenceSparksNeverSitBetweenTheTwoElevationBands) {
    const VxVector at{10.0f, 20.0f, 30.0f};
    for (int i = 0; i < 300; ++i) {
        Task* t = CreateTProminence(nullptr, &at, 15.0f);
        ASSERT_NE(t, nullptr);
        const int32_t a = t->objectWork->ang.x;
        EXPECT_TRUE((a >= 0 && a <= 14336) || (a >= -28671 && a <= -14337)) << a;
        const VxVector& p = t->objectWork->pos;
        const float dx = p.x - at.x, dy = p.y - at.y, dz = p.z - at.z;
        EXPECT_NEAR(std::sqrt(dx * dx + dy * dy + dz * dz), 15.0f, 1e-3f);
        FreeTask(t);
    }
}

// The barrier drawn off-screen: a piece turned by no angle is the white cap
// above the player's body point, 1.2 times the player's scale.
class BarrierDrawTest : public modeltest::ModelScene {
protected:
    void SetUp() override {
        ModelScene::SetUp();
        InstallAllocatorTable();
        FreeAllTasks();
        crt::srand(11);
        object_.scale = {1.0f, 1.0f, 1.0f};
        work_.characterId = 0;
        work_.status = kPlayerStatusNBarrier;
        work_.draw.nodes[1] = {0.0f, -4.0f, -15.0f};  // the body point, depth 20
        PlayerObjectWorks[0] = &object_;
        PlayerWorks[0] = &work_;
    }
    void TearDown() override {
        FreeAllTasks();
        PlayerObjectWorks[0] = nullptr;
        PlayerWorks[0] = nullptr;
        SweepDeferredFree(1);
        ModelScene::TearDown();
    }
    static void ProjectWorld(float x, float y, float z, int* px, int* py) {
        const float depth = 5.0f - z;
        Project(x * 5.0f / depth, y * 5.0f / depth, px, py);
    }
    ObjectWork object_{};
    PlayerWork work_{};
};

TEST_F(BarrierDrawTest, PieceIsAWhiteCapAboveTheBodyPoint) {
    Task* barrier = StartNBarrier(0);
    ASSERT_NE(barrier, nullptr);
    for (int i = 0; i < 60 && barrier->child == nullptr; ++i) ExecTaskLevel(3);
    ASSERT_NE(barrier->child, nullptr);
    // Every piece upright, so that they all draw the same cap.
    Task* c = barrier->child;
    do {
        c->objectWork->ang = {0, 0, 0};
        c = c->next;
    } while (c != barrier->child);
    ClearFrame();
    Display3TaskList(TaskLevelHeads[3]);
    const auto frame = Frame();
    // The cap (radius 6 x 1.2) spans heights 4.23 to 7.2 above the point and
    // 5.8 to each side at its rim.
    struct Spot {
        float x, y;
        bool white;
    } const spots[] = {{0.0f, 5.8f, true},  {2.5f, 5.0f, true},  {-2.5f, 5.0f, true},
                       {0.0f, 2.0f, false}, {0.0f, 8.5f, false}, {8.0f, 5.0f, false}};
    for (const Spot& s : spots) {
        int px, py;
        ProjectWorld(s.x, -4.0f + s.y, -15.0f, &px, &py);
        const uint32_t got = Pixel(frame, px, py);
        if (s.white) EXPECT_TRUE(modeltest::Near(got, 0xFFFFFFFFu, 8)) << s.x << "," << s.y << " " << std::hex << got;
        else EXPECT_TRUE(modeltest::Near(got, 0xFF000000u, 8)) << s.x << "," << s.y << " " << std::hex << got;
    }
    // Without its bit (a hit in this frame) the barrier ends, and the next
    // frame draws nothing.
    work_.status = 0;
    ExecTaskLevel(3);
    ExecTaskLevel(3);
    SweepDeferredFree(0);
    ClearFrame();
    Display3TaskList(TaskLevelHeads[3]);
    const auto after = Frame();
    int px, py;
    ProjectWorld(0.0f, 1.8f, -15.0f, &px, &py);
    EXPECT_TRUE(modeltest::Near(Pixel(after, px, py), 0xFF000000u)) << std::hex << Pixel(after, px, py);
}

}  // namespace
