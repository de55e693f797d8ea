// Stage 43's hazards over the task kernel: "LAZER" waits scale y frames (its
// count must exceed it), charges 0.9 a frame to 10, holds 10 frames and fires
// from (0, 45, scale x + 15) along (0, 0, scale z + 1) turned by its heading
// (and the beam by its yaw), cools 10 frames and lets its glow fall 1.5 a
// frame to 0 before it waits again; broken, it scores 20 and stays wrecked,
// and loaded again from its slot it starts wrecked, fires nothing and scores
// nothing. Meteors count a hit once whatever its frames run on, burst at the
// fourth (15 fragments, 20 points), at once when a player rams them (player
// 0's pad rumbles 6 / 20), and a large "METEOBULLET2" at the second (10).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <list>
#include <string>
#include <vector>

#include "platform/crt.h"
#include "port/vx_chunk.h"
#include "port/vx_mesh.h"
#include "port/vx_object.h"
#include "src/enemy/enemy_laser.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/memory.h"
#include "src/kernel/particlecore.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/object/crash3d.h"
#include "src/object/enemy_work.h"
#include "src/object/o_break.h"
#include "src/object/set.h"
#include "src/player/player.h"
#include "src/player/score.h"
#include "src/sound/sound.h"
#include "src/stg43/stg43_data.h"
#include "src/stg43/turrets43.h"
#include "tests/support/low_object.h"
#include "tests/support/plain_sound_table.h"
#include "tests/support/stage_draw_scene.h"

namespace stg43_turrets_test {

using D = Stg43Data;

int CountHazardDebris() {
    int n = 0;
    for (const CrashDebris* d = CrashDebrisList(); d != nullptr; d = d->next) ++n;
    return n;
}

// The lasers a task has fired (its children that are lasers).
std::vector<Task*> Beams(Task* t) {
    std::vector<Task*> out;
    if (t->child == nullptr) return out;
    Task* c = t->child;
    do {
        if (c->exec == &EnemyLaserExecutor) out.push_back(c);
        c = c->next;
    } while (c != t->child);
    return out;
}

Task* FirstChild(Task* t, TaskCallback not_) {
    if (t->child == nullptr) return nullptr;
    Task* c = t->child;
    do {
        if (c->exec != not_) return c;
        c = c->next;
    } while (c != t->child);
    return nullptr;
}

class Stg43HazardsTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        CollisionResetAll();
        sound_.Start({0, 1, 4, 8}, 64);
        crt::srand(43);
        ResetSoundCallRecord();
        CreateParticleCoreTask();
        ExecTaskLevel(1);
        CurrentStage = 43;
        FreezeByte = 0;
        StageFrameCounter = 0;
        for (const void*& o : Stg43DataOverride) o = nullptr;
        // One mesh piece for the turret's table, and its fragment.
        uint32_t one = 1;
        std::memcpy(turretPieces_.data(), &one, 4);
        CrashPiece p{};
        p.model = meshPiece_.get();
        std::memcpy(turretPieces_.data() + 4, &p, sizeof p);
        Stg43DataOverride[int(D::TurretPieces)] = turretPieces_.data();
        fragmentNode_->model = meshPiece_.get();
        Stg43DataOverride[int(D::TurretFragment)] = fragmentNode_.get();
        for (auto* n : {pieceA_.get(), pieceB_.get(), pieceC_.get()}) n->model = chunkPiece_.get();
        Stg43DataOverride[int(D::MeteorPieceA)] = pieceA_.get();
        Stg43DataOverride[int(D::MeteorPieceB)] = pieceB_.get();
        Stg43DataOverride[int(D::MeteorPieceC)] = pieceC_.get();
        attack_ = CreateTaskWithWorks(kTaskWorkObject, 1, &EmptyFunction, "attack");
        const CollisionShape s = {0, kShapeSphere, 0, 0, 0, {0, 0, 0}, 5.0f, 0, 0, 0, 0, 0};
        CollisionInit(attack_, &s, 1, 1);
        attack_->objectWork->pos = {0.0f, 9000.0f, 0.0f};
        player_ = CreateTaskWithWorks(kTaskWorkObject, 1, &EmptyFunction, "player");
        CollisionInit(player_, &s, 1, 0);
        player_->objectWork->kind = 1;
        player_->objectWork->pos = {0.0f, 9000.0f, 0.0f};
        PlayerTasks[0] = player_;
        PlayerObjectWorks[0] = player_->objectWork;
        score0_ = LiveCounters.score;
    }
    void TearDown() override {
        StopAllSoundEffects();
        sound_.Stop();
        for (const void*& o : Stg43DataOverride) o = nullptr;
        PlayerTasks[0] = nullptr;
        PlayerObjectWorks[0] = nullptr;
        FreeAllTasks();
        SweepDeferredFree(1);
        CurrentStage = 0;
        StageFrameCounter = 0;
    }
    Task* Place(TaskCallback load, VxVector pos, VxAngle3 ang, VxVector scale, SetObjectSlot* reuse = nullptr) {
        SetObjectSlot& slot = reuse != nullptr ? *reuse : slots_.emplace_back();
        Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, load, "placement");
        t->objectWork->pos = pos;
        t->objectWork->ang = ang;
        t->objectWork->scale = scale;
        slot.flags = kSetSlotKeepLoaded | kSetSlotLoaded | kSetSlotActive;
        slot.task = t;
        slot.unloadRangeSquared = 640000.0f;
        t->setEntry = &slot;
        t->exec(t);
        return t;
    }
    void Put(Task* t, Task* partner) {
        for (CollisionHit& h : t->objectWork->collision->hits)
            if (h.partnerShape == 0xFF) {
                h = {0, 0, 0, partner};
                return;
            }
    }
    void Step() {
        ExecTaskLevel(2);
        if (Task* head = TaskLevelHeads[2]) {
            Task* t = head;
            do {
                if (t->objectWork != nullptr && t->objectWork->collision != nullptr)
                    for (CollisionHit& h : t->objectWork->collision->hits) h = {0xFF, 0xFF, 0, nullptr};
                t = t->next;
            } while (t != head);
        }
        SweepDeferredFree(1);
        ++StageFrameCounter;
    }
    soundtest::PlainSoundTables sound_;
    std::list<SetObjectSlot> slots_;
    Task* attack_ = nullptr;
    Task* player_ = nullptr;
    int32_t score0_ = 0;
    lowtest::LowObject<VxMeshModel> meshPiece_;
    lowtest::LowObject<VxChunkModel> chunkPiece_;
    lowtest::LowObject<VxObject> fragmentNode_, pieceA_, pieceB_, pieceC_;
    lowtest::LowVector<uint8_t> turretPieces_ = lowtest::LowVector<uint8_t>(4 + sizeof(CrashPiece));
};

// The turret's rhythm: with a wait of 5 the count exceeds it at the 6th
// frame; 12 frames of charge bring the glow to 10.8 (11 give 9.9); 10 of
// hold: the beam at frame 28. Cooling: 10 frames, then 7 of falling glow
// (10 - 7 x 1.5 < 0): waiting again from frame 46, the next beam at 73.
TEST_F(Stg43HazardsTest, ATurretWaitsChargesHoldsAndFiresOnItsRhythm) {
    // A viewer near enough to keep the beams loaded.
    player_->objectWork->pos = {0.0f, 300.0f, 0.0f};
    Task* t = Place(&stg43::ObjectLaserTurret, {0.0f, 0.0f, 0.0f}, {0, 0, 0}, {0.0f, 5.0f, 9.0f});
    ASSERT_EQ(t->exec, &stg43::LaserTurretExec);
    std::vector<int> fired;
    size_t seen = 0;
    for (int f = 1; f <= 100; ++f) {
        Step();
        const size_t now = Beams(t).size();
        if (now > seen) fired.push_back(f);
        seen = now;
    }
    EXPECT_EQ(fired, (std::vector<int>{28, 73}));
    EXPECT_EQ(LiveCounters.score, score0_);
}

// The beam leaves from (0, 45, scale x + 15) turned by the heading, along
// (0, 0, scale z + 1) turned by the heading and the beam's yaw (the low byte
// of angle x times 256).
TEST_F(Stg43HazardsTest, TheBeamLeavesTheMuzzleTurnedByTheTurret) {
    const struct {
        int32_t angX, angY;
        VxVector origin, velocity;
    } cases[] = {
        {0x0000, 0x0000, {100.0f, 45.0f, 25.0f}, {0.0f, 0.0f, 8.0f}},
        {0x0000, 0x4000, {125.0f, 45.0f, 0.0f}, {8.0f, 0.0f, 0.0f}},
        {0x0040, 0x4000, {125.0f, 45.0f, 0.0f}, {0.0f, 0.0f, -8.0f}},
        {0x00C0, 0x0000, {100.0f, 45.0f, 25.0f}, {-8.0f, 0.0f, 0.0f}},
    };
    player_->objectWork->pos = {100.0f, 300.0f, 0.0f};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.angX) + " " + std::to_string(c.angY));
        Task* t = Place(&stg43::ObjectLaserTurret, {100.0f, 0.0f, 0.0f}, {c.angX, c.angY, 0}, {10.0f, 0.0f, 7.0f});
        for (int f = 0; f < 40 && Beams(t).empty(); ++f) Step();
        ASSERT_EQ(Beams(t).size(), 1u);
        Task* beam = Beams(t)[0];
        const EnemyWork* e = GetEnemyWork(beam);
        ASSERT_NE(e, nullptr);
        EXPECT_NEAR(e->home.x, c.origin.x, 0.01f);
        EXPECT_NEAR(e->home.y, c.origin.y, 0.01f);
        EXPECT_NEAR(e->home.z, c.origin.z, 0.01f);
        EXPECT_NEAR(e->velocity.x, c.velocity.x, 0.01f);
        EXPECT_NEAR(e->velocity.y, c.velocity.y, 0.01f);
        EXPECT_NEAR(e->velocity.z, c.velocity.z, 0.01f);
        FreeTask(t);
        SweepDeferredFree(1);
    }
}

TEST_F(Stg43HazardsTest, AWreckedTurretReloadsWreckedFiresNothingAndScoresNothing) {
    SetObjectSlot slot{};
    Task* t = Place(&stg43::ObjectLaserTurret, {0.0f, 0.0f, 0.0f}, {0, 0, 0}, {0.0f, 200.0f, 9.0f}, &slot);
    Task* part = FirstChild(t, &FreeTask);
    ASSERT_NE(part, nullptr) << "its target part";
    part->objectWork->flags |= kBreakablePartHitFlag;
    Step();
    Step();
    EXPECT_EQ(t->objectWork->action, stg43::kTurretDestroyed);
    EXPECT_EQ(LiveCounters.score, score0_ + 20);
    EXPECT_EQ(CountHazardDebris(), 1 + 12) << "the one piece and 12 fragments";
    for (int f = 0; f < 50; ++f) Step();
    EXPECT_EQ(LiveCounters.score, score0_ + 20) << "scored once";
    EXPECT_TRUE(Beams(t).empty());
    // Unloaded and loaded again from its slot.
    FreeTask(t);
    SweepDeferredFree(1);
    EXPECT_NE(slot.savedByte, 0);
    const int debris = CountHazardDebris();
    Task* again = Place(&stg43::ObjectLaserTurret, {0.0f, 0.0f, 0.0f}, {0, 0, 0}, {0.0f, 5.0f, 9.0f}, &slot);
    EXPECT_EQ(again->objectWork->action, stg43::kTurretDestroyed);
    EXPECT_EQ(FirstChild(again, &FreeTask), nullptr) << "no part";
    for (int f = 0; f < 200; ++f) {
        Step();
        ASSERT_TRUE(Beams(again).empty()) << f;
    }
    EXPECT_EQ(TaskLevelHeads[3] != nullptr && TaskLevelHeads[3]->exec == &EnemyLaserExecutor, false);
    EXPECT_EQ(LiveCounters.score, score0_ + 20);
    EXPECT_LE(CountHazardDebris(), debris) << "no new pieces";
    EXPECT_EQ(again->objectWork->action, stg43::kTurretDestroyed);
}

// Hits on the frames listed; the hits counted (a hit resets the three-frame
// cool-down, so a run of hits on following frames counts once).
TEST_F(Stg43HazardsTest, AMeteorCountsAHitOnceOverFollowingFrames) {
    const struct {
        std::vector<int> frames;
        int counted;
    } cases[] = {
        {{1}, 1}, {{1, 2}, 1}, {{1, 2, 3, 4, 5, 6}, 1}, {{1, 5}, 2}, {{1, 4}, 1}, {{1, 3, 5, 7}, 1}, {{1, 5, 9}, 3},
    };
    for (const auto& c : cases) {
        Task* m = Place(&stg43::ObjectMeteor, {0.0f, 0.0f, 0.0f}, {0, 0, 0}, {0.0f, 0.0f, 0.0f});
        ASSERT_EQ(m->exec, &stg43::Meteor43Exec);
        for (int f = 1; f <= 10; ++f) {
            for (int h : c.frames)
                if (h == f) Put(m, attack_);
            Step();
        }
        EXPECT_EQ(m->objectWork->nextAction, c.counted) << c.frames.size() << " hits";
        EXPECT_EQ(m->exec, &stg43::Meteor43Exec);
        FreeTask(m);
        SweepDeferredFree(1);
    }
}

// The hits it takes to burst each kind, the fragments thrown, 20 points.
TEST_F(Stg43HazardsTest, MeteorsBurstAfterTheirHitsIntoTheirFragments) {
    const struct {
        TaskCallback load;
        float scaleX;
        int hits, fragments;
    } cases[] = {
        {&stg43::ObjectMeteor, 0.0f, 4, 15},  {&stg43::ObjectMeteor, 3.0f, 4, 15},
        {&stg43::ObjectMeteor2, 0.5f, 4, 15}, {&stg43::ObjectMeteor2, 1.0f, 2, 10},
        {&stg43::ObjectMeteor2, 4.0f, 2, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.scaleX) + (c.load == &stg43::ObjectMeteor2 ? " METEOBULLET2" : " METEOBULLET"));
        const int debris0 = CountHazardDebris();
        const int32_t score0 = LiveCounters.score;
        Task* m = Place(c.load, {0.0f, 0.0f, 0.0f}, {0, 0, 0}, {c.scaleX, 0.0f, 0.0f});
        SetObjectSlot& slot = slots_.back();
        for (int k = 1; k <= c.hits; ++k) {
            ASSERT_NE(m->exec, &FreeTask) << "before hit " << k;
            Put(m, attack_);
            Step();
            for (int f = 0; f < 4 && k < c.hits; ++f) Step();
        }
        EXPECT_EQ(m->exec, &FreeTask);
        EXPECT_EQ(CountHazardDebris() - debris0, c.fragments);
        EXPECT_EQ(LiveCounters.score, score0 + 20);
        EXPECT_EQ(slot.flags & (kSetSlotActive | kSetSlotLoaded), 0);
        m->setEntry = nullptr;
        SweepDeferredFree(1);
    }
}

TEST_F(Stg43HazardsTest, ARammedMeteorBurstsAtOnce) {
    for (TaskCallback load : {&stg43::ObjectMeteor, &stg43::ObjectMeteor2}) {
        ResetSoundCallRecord();
        const int debris0 = CountHazardDebris();
        const int32_t score0 = LiveCounters.score;
        Task* m = Place(load, {0.0f, 0.0f, 0.0f}, {0, 0, 0}, {2.0f, 0.0f, 0.0f});
        Step();
        ASSERT_EQ(m->exec, &stg43::Meteor43Exec);
        Put(m, player_);
        Step();
        EXPECT_EQ(m->exec, &FreeTask) << "no hit counted before";
        EXPECT_EQ(CountHazardDebris() - debris0, load == &stg43::ObjectMeteor ? 15 : 10);
        EXPECT_EQ(LiveCounters.score, score0 + 20);
        const std::vector<VibrateCall>& rumble = VibrateCallRecord();
        ASSERT_EQ(rumble.size(), 1u);
        EXPECT_EQ(rumble[0].player, 0);
        EXPECT_EQ(rumble[0].value, 20);
        EXPECT_EQ(rumble[0].strength, 6);
        m->setEntry = nullptr;
        SweepDeferredFree(1);
    }
}

}  // namespace stg43_turrets_test

namespace stg43_turrets_test {

class Stg43MeteorDrawTest : public stagetest::StageDrawScene<Stg43DataOverride> {
protected:
    void SetUp() override {
        StageDrawScene::SetUp();
        if (HasFatalFailure()) return;
        CurrentStage = 43;
        for (D item : {D::Meteor, D::MeteorSmall, D::MeteorLarge}) Stg43DataOverride[int(item)] = &rock_.node;
        attack_ = CreateTaskWithWorks(kTaskWorkObject, 1, &EmptyFunction, "attack");
        const CollisionShape s = {0, kShapeSphere, 0, 0, 0, {0, 0, 0}, 5.0f, 0, 0, 0, 0, 0};
        CollisionInit(attack_, &s, 1, 1);
    }
    void TearDown() override {
        FreeAllTasks();
        SweepDeferredFree(1);
        CurrentStage = 0;
        StageDrawScene::TearDown();
    }
    SetObjectSlot slot_{};
    Task* attack_ = nullptr;
    stagetest::ColourQuadNode rock_{-1.0f, 1.0f, -1.0f, 1.0f, 255, 255, 255};
};

// A hit flashes "METEOBULLET" from white toward (255, 32, 32), the flash
// fading x 0.98 a frame from 1 (0.98 after the hit's own frame); a
// "METEOBULLET2" is never tinted.
TEST_F(Stg43MeteorDrawTest, AHitMeteorFlashesRedAndFades) {
    for (TaskCallback load : {&stg43::ObjectMeteor, &stg43::ObjectMeteor2}) {
        const bool first = load == &stg43::ObjectMeteor;
        SCOPED_TRACE(first ? "METEOBULLET" : "METEOBULLET2");
        Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, load, "meteor");
        ASSERT_NE(t, nullptr);
        slot_.flags = kSetSlotKeepLoaded | kSetSlotLoaded | kSetSlotActive;
        t->setEntry = &slot_;
        t->exec(t);
        ASSERT_EQ(t->exec, &stg43::Meteor43Exec);
        EXPECT_TRUE(modeltest::Near(At(Draw(&stg43::Meteor43Display, t), 0.0f, 0.0f), 0xFFFFFFu, 4)) << "unhit";
        t->objectWork->collision->hits[0] = {0, 0, 0, attack_};
        t->exec(t);
        t->objectWork->collision->hits[0] = {0xFF, 0xFF, 0, nullptr};
        for (int n = 1; n <= 30; ++n) {
            if (n == 1 || n == 10 || n == 30) {
                const double flash = std::pow(0.98, double(n));
                const int gb = int(std::lround(255.0 - 223.0 * flash));
                const uint32_t want = first ? (0xFF0000u | uint32_t(gb) << 8 | uint32_t(gb)) : 0xFFFFFFu;
                const uint32_t got = At(Draw(&stg43::Meteor43Display, t), 0.0f, 0.0f);
                EXPECT_TRUE(modeltest::Near(got, want, 4)) << n << " " << std::hex << got;
            }
            t->exec(t);
        }
        t->setEntry = nullptr;
        FreeTask(t);
        SweepDeferredFree(1);
    }
}

}  // namespace stg43_turrets_test
